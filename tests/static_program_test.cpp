// The static program (QUILLO_STATIC): one file that needs no library of the
// machine it runs on, still loaded at a random address and with its
// relocations read-only, as the dynamic one is.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/build_setup.h"
#include "support/run_binary.h"

namespace {

// What the program headers and the dynamic section of an ELF64 file say.
struct Linking {
  bool read = false;
  uint16_t type = 0;
  bool interpreter = false;      // PT_INTERP: started by the dynamic loader
  bool relro = false;            // PT_GNU_RELRO
  bool executable_stack = true;  // PT_GNU_STACK with PF_X, or none at all
  bool bind_now = false;         // DF_BIND_NOW or DF_1_NOW
  std::vector<uint64_t> needed;  // DT_NEEDED entries
};

template <typename T>
bool At(const std::string& file, uint64_t offset, T& value) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return true;
}

Linking ReadLinking(const std::string& path) {
  const std::string file = ReadFile(path);
  Linking linking;
  Elf64_Ehdr header;
  if (!At(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    return linking;
  }
  linking.read = true;
  linking.type = header.e_type;
  for (uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program;
    if (!At(file, header.e_phoff + uint64_t{i} * header.e_phentsize, program)) return Linking{};
    if (program.p_type == PT_INTERP) linking.interpreter = true;
    if (program.p_type == PT_GNU_RELRO) linking.relro = true;
    if (program.p_type == PT_GNU_STACK) linking.executable_stack = (program.p_flags & PF_X) != 0;
    if (program.p_type != PT_DYNAMIC) continue;
    for (uint64_t at = program.p_offset; at + sizeof(Elf64_Dyn) <= program.p_offset + program.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      if (!At(file, at, entry) || entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_NEEDED) linking.needed.push_back(entry.d_un.d_val);
      if (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW) != 0) linking.bind_now = true;
      if (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_NOW) != 0) linking.bind_now = true;
    }
  }
  return linking;
}

TEST(StaticProgram, NeedsNoLibraryAndKeepsItsHardening) {
  if (!build_setup::kStaticProgram) GTEST_SKIP() << "this build links the program dynamically (QUILLO_STATIC is off)";
  const Linking linking = ReadLinking(QUILLO_BINARY);
  ASSERT_TRUE(linking.read) << QUILLO_BINARY << " is no ELF64 program";
  EXPECT_FALSE(linking.interpreter) << "the program is started by the dynamic loader";
  EXPECT_TRUE(linking.needed.empty()) << linking.needed.size() << " shared libraries needed";
  EXPECT_EQ(linking.type, ET_DYN) << "not position-independent: always loaded at the same address";
  EXPECT_TRUE(linking.relro);
  EXPECT_TRUE(linking.bind_now);
  EXPECT_FALSE(linking.executable_stack);
}

// The program the Debian package is made from keeps the shared C library.
TEST(StaticProgram, TheDynamicProgramIsStartedByTheLoader) {
  if (build_setup::kStaticProgram) GTEST_SKIP() << "this build links the program statically (QUILLO_STATIC is on)";
  const Linking linking = ReadLinking(QUILLO_BINARY);
  ASSERT_TRUE(linking.read) << QUILLO_BINARY << " is no ELF64 program";
  EXPECT_TRUE(linking.interpreter);
  EXPECT_FALSE(linking.needed.empty());
  EXPECT_FALSE(linking.executable_stack);
}

}  // namespace
