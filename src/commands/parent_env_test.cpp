// The environment editor on hand-made machines: memory control block
// chains and PSPs laid out in the POSIX host's memory image.
#include "commands/parent_env.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/memory.h"
#include "platform/posix/memory_image.h"

namespace {

using namespace std::string_literals;

constexpr uint8_t kM = 0x4D;
constexpr uint8_t kZ = 0x5A;

ShortString Short(const std::string& s) { return ShortString::FromBytes(s.data(), static_cast<int>(s.size())); }

void Mcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t paragraphs) {
  host::PokeByte(mcb, 0, type);
  host::PokeWord(mcb, 1, owner);
  host::PokeWord(mcb, 3, paragraphs);
}

void Psp(uint16_t psp, uint16_t parent, uint16_t environment) {
  host::PokeWord(psp, 0x16, parent);
  host::PokeWord(psp, 0x2C, environment);
}

void PutBytes(uint16_t segment, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    host::PokeByte(segment, static_cast<uint16_t>(i), static_cast<uint8_t>(bytes[i]));
}

std::string GetBytes(uint16_t segment, uint16_t count) {
  std::string bytes;
  for (uint16_t i = 0; i < count; ++i) bytes += static_cast<char>(host::PeekByte(segment, i));
  return bytes;
}

// A block of `size` bytes at segment 0x0200 holding `text`, zeros after it.
EnvBlock LooseBlock(const std::string& text, uint16_t size) {
  ClearMemoryImage(0, 0);
  PutBytes(0x0200, text);
  return EnvBlock{0x0200, size};
}

std::string Padded(std::string text, size_t size) {
  text.resize(size, '\0');
  return text;
}

struct EditCase {
  const char* what;
  std::string before;
  const char* name;
  std::string value;
  bool ok;
  std::string after;
};

TEST(SetEnvVar, EditsOneStringInPlace) {
  const EditCase cases[] = {
      {"new variable after the others", "PATH=C:\\\0\0"s, "cDATE", "01/22/96", true,
       "PATH=C:\\\0CDATE=01/22/96\0\0"s},
      {"replacement moves the string to the end", "CDATE=old\0PATH=x\0\0"s, "CDATE", "new", true,
       "PATH=x\0CDATE=new\0\0"s},
      {"a lower-case name is another variable", "cdate=x\0\0"s, "CDATE", "v", true, "cdate=x\0CDATE=v\0\0"s},
      {"CDATEX is not CDATE", "CDATEX=1\0\0"s, "CDATE", "v", true, "CDATEX=1\0CDATE=v\0\0"s},
      {"text inside a value is not a name", "X=CDATE=1\0\0"s, "CDATE", "v", true, "X=CDATE=1\0CDATE=v\0\0"s},
      {"a name ending in = gets no second one", "\0"s, "cDATE=", "v", true, "CDATE=v\0\0"s},
      {"an empty value removes and closes the gap", "A=1\0CDATE=x\0B=2\0\0"s, "CDATE", "", true,
       "A=1\0B=2\0\0"s},
      {"removing an absent variable clears the tail", "A=1\0\0junk"s, "CDATE", "", true, "A=1\0\0"s},
      {"empty environment", "\0junk"s, "CTIME", "01:05 pm", true, "CTIME=01:05 pm\0\0"s},
      {"the value is stored byte for byte", "\0"s, "q", " a\"b'$c\\d ", true, "Q= a\"b'$c\\d \0\0"s},
      {"empty name", "A=1\0\0"s, "", "v", false, "A=1\0\0"s},
      {"no room keeps the old value", "CDATE=01/01/96\0\0"s, "CDATE", std::string(25, '9'), false,
       "CDATE=01/01/96\0\0"s},
      {"a list that does not end in the block is left alone", std::string(32, 'A'), "CDATE", "", false,
       std::string(32, 'A')},
  };
  for (const EditCase& c : cases) {
    const EnvBlock block = LooseBlock(c.before, 32);
    EXPECT_EQ(SetEnvVar(block, c.name, Short(c.value)), c.ok) << c.what;
    EXPECT_EQ(GetBytes(block.Segment, 32), Padded(c.after, 32)) << c.what;
    // Nothing beyond the block.
    EXPECT_EQ(host::PeekByte(block.Segment, 32), c.before.size() > 32 ? c.before[32] : 0) << c.what;
  }
}

TEST(SetEnvVar, ReplacingTwiceLeavesOneString) {
  const EnvBlock block = LooseBlock("CDATE=a\0B=2\0\0"s, 64);
  ASSERT_TRUE(SetEnvVar(block, "cDATE", "01/22/96"));
  ASSERT_TRUE(SetEnvVar(block, "cDATE", "01/23/96"));
  EXPECT_EQ(GetBytes(block.Segment, 64), Padded("B=2\0CDATE=01/23/96\0\0"s, 64));
}

TEST(SetEnvVar, ClearedBlockIsRefusedAndNothingIsTouched) {
  ClearMemoryImage(0, 0);
  StartAccessTrace();
  EXPECT_FALSE(SetEnvVar(EnvBlock{0, 0}, "CDATE", "x"));
  EXPECT_FALSE(AccessTrace().touched);
}

// Strings of the given lengths (terminators counted) filling a block.
std::string Strings(std::initializer_list<size_t> lengths) {
  std::string text;
  char letter = 'A';
  for (size_t length : lengths) {
    text += std::string(1, letter++) + "=" + std::string(length - 3, 'x') + '\0';
  }
  return text + '\0';
}

TEST(SetEnvVar, RoomNeedsTwoZeroBytesAfterTheLastString) {
  // Size 160, 150 bytes used: a new 8-byte string fits, a 9-byte one does not.
  const std::string used150 = Strings({100, 50});
  ASSERT_EQ(used150.size(), 151u);
  EXPECT_TRUE(SetEnvVar(LooseBlock(used150, 160), "N", "123456"));
  EXPECT_EQ(GetBytes(0x0200, 160), Padded(used150.substr(0, 150) + "N=123456\0"s, 160));
  EXPECT_FALSE(SetEnvVar(LooseBlock(used150, 160), "N", "1234567"));
  EXPECT_EQ(GetBytes(0x0200, 160), Padded(used150, 160));

  // Size 160 with 157 used: a 10-byte string may grow to 12, not to 13.
  const std::string used157 = "V=abcdefgh\0"s + Strings({146}).substr(0, 146) + '\0';
  ASSERT_EQ(used157.size(), 158u);
  EXPECT_TRUE(SetEnvVar(LooseBlock(used157, 160), "V", "abcdefghij"));
  EXPECT_EQ(GetBytes(0x0200, 160), used157.substr(11, 146) + "V=abcdefghij\0\0"s);
  EXPECT_FALSE(SetEnvVar(LooseBlock(used157, 160), "V", "abcdefghijk"));
  EXPECT_EQ(GetBytes(0x0200, 160), Padded(used157, 160));
}

TEST(SetEnvVar, LargeBlocksDoNotWrapTheRoomCheck) {
  // 65,520 bytes with the list ending at the last byte but one: no room,
  // however the sum of the lengths would wrap in 16 bits.
  std::string text = "A=" + std::string(65515, 'x') + '\0' + '\0';
  ClearMemoryImage(0, 0);
  PutBytes(0x1000, text);
  const EnvBlock block{0x1000, 65520};
  EXPECT_EQ(EnvUsedLength(block), 65518);
  StartAccessTrace();
  EXPECT_FALSE(SetEnvVar(block, ShortString::Repeat('N', 200), ShortString::Repeat('v', 200)));
  EXPECT_LT(AccessTrace().highest, 0x10000u + 65520);
  EXPECT_EQ(GetBytes(0x1000, 3), "A=x");
  EXPECT_EQ(host::PeekByte(0x1000, 65518), 0);
}

TEST(FindEnvVar, OffsetOfTheStringAndTheNameMadeReady) {
  const EnvBlock block = LooseBlock("CDATEX=1\0cdate=2\0CDATE=3\0\0"s, 48);
  ShortString name = "cDate";
  EXPECT_EQ(FindEnvVar(block, name), 17);
  EXPECT_EQ(name, ShortString("CDATE="));
  name = "ctime";
  EXPECT_EQ(FindEnvVar(block, name), -1);
  EXPECT_EQ(EnvUsedLength(block), 25);
  uint16_t index = 3;
  SkipEnvString(block, index);
  EXPECT_EQ(index, 8);
  SkipEnvString(block, index);
  EXPECT_EQ(index, 8);
  EXPECT_EQ(EnvUsedLength(LooseBlock("\0"s, 16)), 0);
  EXPECT_EQ(EnvUsedLength(EnvBlock{0, 16}), 0);
}

// A DOS-like machine: the shell's PSP and environment, the program's
// environment and PSP, and the free last block.
constexpr uint16_t kShellMcb = 0x0100;
constexpr uint16_t kShellPsp = 0x0101;
constexpr uint16_t kShellEnv = 0x0112;
constexpr uint16_t kOwnEnv = 0x0123;
constexpr uint16_t kOwnPsp = 0x0134;

void StandardMachine() {
  ClearMemoryImage(kOwnPsp, kShellMcb);
  Mcb(kShellMcb, kM, kShellPsp, 0x10);
  Psp(kShellPsp, kShellPsp, kShellEnv);
  Mcb(kShellEnv - 1, kM, kShellPsp, 0x10);
  Mcb(kOwnEnv - 1, kM, kOwnPsp, 0x10);
  Mcb(kOwnPsp - 1, kM, kOwnPsp, 0x10);
  Psp(kOwnPsp, kShellPsp, kOwnEnv);
  Mcb(kOwnPsp + 0x10, kZ, 0, 0x100);
}

bool SameBlock(const EnvBlock& a, const EnvBlock& b) { return a.Segment == b.Segment && a.Size == b.Size; }

TEST(ParentEnvironment, TheShellsBlockThroughTheParentPsp) {
  StandardMachine();
  EnvBlock block{1, 1};
  ParentEnvironment(block);
  EXPECT_TRUE(SameBlock(block, EnvBlock{kShellEnv, 256}));
  EXPECT_EQ(FindCommandShell(), kShellPsp);
}

TEST(ParentEnvironment, ABlockTheParentDoesNotOwnIsRefused) {
  struct Case {
    const char* what;
    uint8_t type;
    uint16_t owner;
  } cases[] = {{"the last block of the chain", kZ, kShellPsp}, {"another program's block", kM, kOwnPsp}};
  for (const Case& c : cases) {
    StandardMachine();
    Mcb(kShellEnv - 1, c.type, c.owner, 0x10);
    EnvBlock block{1, 1};
    ParentEnvironment(block);
    EXPECT_TRUE(SameBlock(block, EnvBlock{0, 0})) << c.what;
  }
}

TEST(ParentEnvironment, NoEnvironmentFieldMeansTheMasterEnvironment) {
  // The shell that owns the master environment comes first; the program's
  // parent is another program whose environment field is 0.
  StandardMachine();
  const uint16_t other_psp = 0x0150;
  Mcb(kOwnPsp + 0x10, kM, kOwnPsp, 0x0B);
  Mcb(other_psp - 1, kM, other_psp, 0x10);
  Psp(other_psp, kShellPsp, 0);
  Mcb(other_psp + 0x10, kZ, 0, 0x100);
  Psp(kOwnPsp, other_psp, kOwnEnv);
  EnvBlock block;
  ParentEnvironment(block);
  EXPECT_TRUE(SameBlock(block, EnvBlock{kShellEnv, 256}));
  ASSERT_TRUE(SetEnvVar(block, "cDATE", "01/22/96"));
  EXPECT_EQ(GetBytes(kShellEnv, 15), "CDATE=01/22/96"s + '\0');
}

TEST(ProgramEnvironment, TheBlockAfterThePspWhenTheFieldIsZero) {
  StandardMachine();
  // The shell's environment right after its PSP block, not named in the PSP.
  Psp(kShellPsp, kShellPsp, 0);
  EnvBlock block;
  ProgramEnvironment(kShellPsp, block);
  EXPECT_TRUE(SameBlock(block, EnvBlock{kShellEnv, 256}));
  // When another program owns that block there is none.
  Mcb(kShellEnv - 1, kM, kOwnPsp, 0x10);
  ProgramEnvironment(kShellPsp, block);
  EXPECT_TRUE(SameBlock(block, EnvBlock{0, 0}));
  // A PSP that does not own its own block, and PSP 0.
  ProgramEnvironment(kShellEnv, block);
  EXPECT_TRUE(SameBlock(block, EnvBlock{0, 0}));
  ProgramEnvironment(0, block);
  EXPECT_TRUE(SameBlock(block, EnvBlock{0, 0}));
}

TEST(FindCommandShell, ThePspBlockOfTheFirstInterpreterBeforeTheLastBlock) {
  StandardMachine();
  // The first block is the shell's environment, not its PSP block.
  ClearMemoryImage(kOwnPsp, 0x00F0);
  Mcb(0x00F0, kM, kShellPsp, 0x0F);
  Mcb(kShellMcb, kM, kShellPsp, 0x10);
  Psp(kShellPsp, kShellPsp, 0x00F1);
  Mcb(0x0111, kZ, 0, 0x10);
  EXPECT_EQ(FindCommandShell(), kShellPsp);
  // An interpreter in the last block is never examined.
  Mcb(0x00F0, kM, 0x0F00, 0x10);
  Mcb(kShellMcb + 1, kZ, kShellPsp + 1, 0x10);
  Psp(kShellPsp + 1, kShellPsp + 1, 0);
  EXPECT_EQ(FindCommandShell(), 0);
  EnvBlock block{1, 1};
  MasterEnvironment(block);
  EXPECT_TRUE(SameBlock(block, EnvBlock{0, 0}));
}

TEST(FindCommandShell, ADamagedChainEndsTheWalk) {
  // A size that would lead back to the start in 16 bits, and a chain with
  // no "Z" block at all.
  ClearMemoryImage(0, 0x0100);
  Mcb(0x0100, kM, 0x0200, 0xFEFF);
  EXPECT_EQ(FindCommandShell(), 0);
  ClearMemoryImage(0, 0x0100);
  EXPECT_EQ(FindCommandShell(), 0);
}

// Random machines, names and values: every lookup ends, and SetEnvVar
// reads and writes only inside the block it is given.
TEST(ParentEnvironment, RandomMachinesStayInsideTheirBlocks) {
  std::mt19937 random(1996);
  auto any = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
  auto text = [&](int longest, bool printable) {
    std::string s(any(static_cast<uint32_t>(longest) + 1), '\0');
    for (char& c : s) c = static_cast<char>(printable ? 0x20 + any(0x5F) : any(256));
    if (!s.empty() && any(4) == 0) s[any(static_cast<uint32_t>(s.size()))] = '=';
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    const auto base = static_cast<uint16_t>(0x0100 + any(0x40));
    ClearMemoryImage(static_cast<uint16_t>(base + any(0x100)), base);
    // A chain of random blocks, some of them sound, over random bytes.
    for (int i = 0; i < 0x2000; ++i)
      host::PokeByte(static_cast<uint16_t>(base + i / 16), static_cast<uint16_t>(i % 16),
                     static_cast<uint8_t>(any(4) == 0 ? any(256) : 0));
    uint16_t mcb = base;
    for (int i = 0; i < 6; ++i) {
      const auto paragraphs = static_cast<uint16_t>(any(5) == 0 ? random() : any(0x40));
      const auto owner = static_cast<uint16_t>(any(2) == 0 ? mcb + 1 : base + any(0x200));
      Mcb(mcb, i == 5 ? kZ : (any(6) == 0 ? static_cast<uint8_t>(any(256)) : kM), owner, paragraphs);
      if (owner == mcb + 1)
        Psp(owner, static_cast<uint16_t>(any(2) == 0 ? owner : base + any(0x200)),
            static_cast<uint16_t>(any(3) == 0 ? 0 : base + any(0x200)));
      mcb = static_cast<uint16_t>(mcb + paragraphs + 1);
    }
    EnvBlock block;
    if (round % 3 == 0) {
      block = EnvBlock{static_cast<uint16_t>(random()), static_cast<uint16_t>(random())};
    } else if (round % 3 == 1) {
      ParentEnvironment(block);
    } else {
      MasterEnvironment(block);
    }
    const bool printable = round % 2 == 0;
    const ShortString name = Short(text(20, printable));
    const ShortString value = Short(text(any(8) == 0 ? 255 : 16, printable));
    StartAccessTrace();
    const bool ok = SetEnvVar(block, name, value);
    const MemoryAccessTrace trace = AccessTrace();
    if (trace.touched) {
      const uint32_t start = static_cast<uint32_t>(block.Segment) * 16;
      ASSERT_GE(trace.lowest, start) << "round " << round;
      ASSERT_LT(trace.highest, start + block.Size) << "round " << round;
    }
    if (ok && block.Segment != 0) {
      ASSERT_LT(EnvUsedLength(block), block.Size) << "round " << round;
    }
  }
}

// On a sound block, whatever fits is there afterwards, byte for byte.
TEST(SetEnvVar, RandomEditsOfASoundBlockReadBack) {
  std::mt19937 random(22);
  const char* names[] = {"CDATE", "CTIME", "PATH", "cdate", "CDATEX", "COMSPEC"};
  const EnvBlock block = LooseBlock("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\DOS\0\0"s, 160);
  for (int round = 0; round < 2000; ++round) {
    ShortString name = names[random() % 6];
    std::string value(random() % 40, '\0');
    for (char& c : value) c = static_cast<char>(1 + random() % 255);
    const bool ok = SetEnvVar(block, name, Short(value));
    ShortString key = name;
    const int32_t at = FindEnvVar(block, key);
    ASSERT_LT(EnvUsedLength(block), block.Size);
    if (!ok) continue;
    if (value.empty()) {
      ASSERT_EQ(at, -1);
      continue;
    }
    ASSERT_GE(at, 0);
    const std::string stored = GetBytes(block.Segment, 160).substr(static_cast<size_t>(at));
    ASSERT_EQ(stored.substr(0, stored.find('\0')), std::string(reinterpret_cast<const char*>(key.Bytes()),
                                                               static_cast<size_t>(key.Length())) + value);
    // The variable just set is the last string of the list.
    ASSERT_EQ(at + key.Length() + static_cast<int32_t>(value.size()) + 1, EnvUsedLength(block));
  }
}

}  // namespace
