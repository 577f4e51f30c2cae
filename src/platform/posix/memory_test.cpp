// The POSIX memory image: the chain it lays out at start-up, the shell's
// environment file behind it, and how a changed block goes back.
#include "platform/posix/memory_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "support/run_binary.h"

namespace {

using namespace std::string_literals;

// One block as the walk found it, copied out of the image, so later pokes do not show in it. The
// type is 'M' when another block follows and 'Z' for the last; the owner is a PSP segment, or 0
// for free memory.
struct Block {
  uint8_t type;
  uint16_t owner;
  uint16_t segment;  // of the block itself, after its MCB
  uint16_t paragraphs;
};

// The chain from the list of lists up to and including the "Z" block.
std::vector<Block> Chain() {
  uint16_t segment = 0;
  uint16_t offset = 0;
  host::ListOfLists(segment, offset);
  // DOS keeps the segment of the first MCB in the word just before the list of lists.
  uint16_t mcb = host::PeekWord(segment, static_cast<uint16_t>(offset - 2));
  std::vector<Block> chain;
  // The limit ends the walk on a damaged chain that loops. A type other than 'M' ends it as well,
  // so a test that cares checks for the 'Z' itself.
  for (int i = 0; i < 16; ++i) {
    const Block block{host::PeekByte(mcb, 0), host::PeekWord(mcb, 1), static_cast<uint16_t>(mcb + 1),
                      host::PeekWord(mcb, 3)};
    chain.push_back(block);
    if (block.type != 'M') break;
    // The size leaves out the MCB's own paragraph, hence the 1: an MCB at 0x0200 with 2 paragraphs
    // has its block at 0x0201 and the next MCB at 0x0203.
    mcb = static_cast<uint16_t>(mcb + block.paragraphs + 1);
  }
  return chain;
}

std::string BlockBytes(uint16_t segment, uint32_t count) {
  std::string bytes;
  for (uint32_t i = 0; i < count; ++i) bytes += static_cast<char>(host::PeekByte(segment, static_cast<uint16_t>(i)));
  return bytes;
}

// Skips only "." and "..", so a temporary file with a leading dot would still be seen. A directory
// that cannot be opened gives an empty list.
std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
        names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Tells a file written in place (same inode) from one replaced by a rename (another inode). 0
// means that stat failed.
ino_t Inode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class MemoryImage : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a path left set would reach the next test.
  void TearDown() override { unsetenv("QUILLO_SHELL_ENV"); }
  // The variable must be set before the start and stay set afterwards, as the image is built only
  // on its first use.
  void StartWith(const std::string& path) {
    setenv("QUILLO_SHELL_ENV", path.c_str(), 1);
    StartMemoryImage();
  }
};

TEST_F(MemoryImage, WithoutAFileTheShellHasNoEnvironment) {
  unsetenv("QUILLO_SHELL_ENV");
  StartMemoryImage();
  const std::vector<Block> chain = Chain();
  // Shell PSP, program environment, program PSP and free rest; a shell environment would be a
  // fifth block, right after the first.
  ASSERT_EQ(chain.size(), 4u);
  const uint16_t shell = chain[0].segment;
  const uint16_t own = host::OwnPsp();
  EXPECT_EQ(chain[0].owner, shell);  // the shell's PSP block
  // Word 0x16 of a PSP names the parent. The shell is its own parent, which is where a walk up the
  // parents ends.
  EXPECT_EQ(host::PeekWord(shell, 0x16), shell);
  // Word 0x2C of a PSP holds the environment's segment; 0 means there is none.
  EXPECT_EQ(host::PeekWord(shell, 0x2C), 0);
  EXPECT_EQ(chain[1].owner, own);  // the program's environment
  EXPECT_EQ(chain[2].owner, own);  // the program's PSP block
  EXPECT_EQ(chain[2].segment, own);
  EXPECT_EQ(host::PeekWord(own, 0x16), shell);
  EXPECT_EQ(host::PeekWord(own, 0x2C), chain[1].segment);
  EXPECT_EQ(chain[3].type, 'Z');
  EXPECT_EQ(chain[3].owner, 0);
  // The free block reaches exactly to 0xA000, the 640 KB end of conventional memory.
  EXPECT_EQ(chain[3].segment + chain[3].paragraphs, 0xA000);
}

TEST_F(MemoryImage, TheFileIsTheShellsBlockRoundedToParagraphs) {
  const std::string dir = MakeTempDir();
  // The s suffix keeps the embedded NULs; a plain literal would be cut at the first one.
  const std::string file = "PATH=/bin\0CDATE=01/22/96\0\0"s;  // 26 bytes
  WriteFile(dir + "/env", file);
  StartWith(dir + "/env");
  const std::vector<Block> chain = Chain();
  ASSERT_EQ(chain.size(), 5u);
  const uint16_t shell = chain[0].segment;
  EXPECT_EQ(host::PeekWord(shell, 0x2C), chain[1].segment);
  EXPECT_EQ(chain[1].owner, shell);
  // 26 bytes need two paragraphs of 16, and the 6 bytes left over are zero.
  EXPECT_EQ(chain[1].paragraphs, 2);
  EXPECT_EQ(BlockBytes(chain[1].segment, 32), file + std::string(6, '\0'));
  // The program's own copy of it.
  EXPECT_EQ(BlockBytes(host::PeekWord(host::OwnPsp(), 0x2C), 26), file);
  EXPECT_EQ(host::PeekWord(host::OwnPsp(), 0x16), shell);
  EXPECT_EQ(chain[4].type, 'Z');
}

// An empty file is a block of no room: laid out, and left as it was.
TEST_F(MemoryImage, AnEmptyFileIsABlockOfNoParagraphs) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/env", "");
  StartWith(dir + "/env");
  const std::vector<Block> chain = Chain();
  ASSERT_EQ(chain.size(), 5u);
  EXPECT_EQ(host::PeekWord(chain[0].segment, 0x2C), chain[1].segment);
  EXPECT_EQ(chain[1].paragraphs, 0);
  EXPECT_EQ(chain[4].type, 'Z');
  EXPECT_TRUE(FinishMemoryImage());
  EXPECT_EQ(ReadFile(dir + "/env"), "");
}

// Equal text alone would not show that nothing was written, so the inode is compared too.
TEST_F(MemoryImage, AnUnchangedBlockLeavesTheFileAlone) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/env", "A=1\0\0"s);
  const ino_t before = Inode(dir + "/env");
  StartWith(dir + "/env");
  FinishMemoryImage();
  EXPECT_EQ(Inode(dir + "/env"), before);
  EXPECT_EQ(ReadFile(dir + "/env"), "A=1\0\0"s);
}

TEST_F(MemoryImage, AChangedBlockReplacesTheFileWhole) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/env";
  WriteFile(path, "A=1\0\0"s);
  // A mode set explicitly shows that the new file takes over the old one's permissions instead of
  // getting default ones.
  chmod(path.c_str(), 0640);
  const ino_t before = Inode(path);
  StartWith(path);
  const uint16_t env = Chain()[1].segment;
  // Offset 2 is the '1' of "A=1".
  host::PokeByte(env, 2, '7');
  FinishMemoryImage();
  // The 5-byte file comes back as the whole 16-byte paragraph. This difference in size is also
  // what rules out writing in place.
  EXPECT_EQ(ReadFile(path), "A=7\0"s + std::string(12, '\0'));
  EXPECT_NE(Inode(path), before) << "a new file renamed over the old one";
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file may stay behind beside the replaced one.
  EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"env"});
  // Written once: a second finish finds nothing new.
  const ino_t after = Inode(path);
  FinishMemoryImage();
  EXPECT_EQ(Inode(path), after);
}

// A file of exactly the block's size, one name and one page is written
// over its own bytes (the same file, its mode and owner as they were);
// any other goes through a new file, so that a second name of the file
// keeps the old text and a block larger than a page is never half written.
TEST_F(MemoryImage, AWholeBlockIsWrittenInPlaceOnlyWhereThatIsSafe) {
  // 4 bytes and 12 zeros fill one paragraph exactly, so the file and its block have the same size.
  // The large one is a page plus 16 bytes, again whole paragraphs (4112 bytes for a 4096-byte
  // page), so only its length keeps it from being written in place.
  const std::string small = "A=1\0"s + std::string(12, '\0');
  const std::string large = "A=1\0"s + std::string(static_cast<size_t>(sysconf(_SC_PAGESIZE)) + 12, '\0');
  struct Case {
    const char* what;
    std::string old_block;
    bool second_name;
    bool in_place;
  } cases[] = {
      {"a whole block", small, false, true},
      {"a file with a second name", small, true, false},
      {"larger than a page", large, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/env";
    WriteFile(path, c.old_block);
    chmod(path.c_str(), 0604);
    if (c.second_name) {
      // A hard link raises the link count to 2, and WriteInPlace accepts only a count of 1.
      ASSERT_EQ(link(path.c_str(), (dir + "/other").c_str()), 0);
    }
    const ino_t before = Inode(path);
    StartWith(path);
    host::PokeByte(Chain()[1].segment, 2, '7');
    ASSERT_TRUE(FinishMemoryImage());
    std::string new_block = c.old_block;
    new_block[2] = '7';
    EXPECT_EQ(ReadFile(path), new_block);
    // Compares two truths: the inode must stay the same exactly in the cases marked as in place.
    EXPECT_EQ(Inode(path) == before, c.in_place);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (c.second_name) {
      EXPECT_EQ(ReadFile(dir + "/other"), c.old_block);
    }
  }
}

TEST_F(MemoryImage, ALinkStaysALinkToTheFile) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/real", "A=1\0\0"s);
  // The link's target is relative to the link's own directory, so the write-back has to resolve it
  // before it renames anything.
  ASSERT_EQ(symlink("real", (dir + "/link").c_str()), 0);
  StartWith(dir + "/link");
  host::PokeByte(Chain()[1].segment, 2, '2');
  FinishMemoryImage();
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the file.
  ASSERT_EQ(lstat((dir + "/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(dir + "/real").substr(0, 4), "A=2\0"s);
}

TEST_F(MemoryImage, AFileThatCannotBeReadGivesNoEnvironment) {
  const std::string dir = MakeTempDir();
  // One byte more than the largest block, 0x0FFF paragraphs of 16 bytes, or 65520.
  WriteFile(dir + "/big", std::string(65521, '\0'));
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {{"missing", dir + "/missing"}, {"a directory", dir}, {"larger than a block", dir + "/big"}};
  for (const Case& c : cases) {
    StartWith(c.path);
    EXPECT_EQ(host::PeekWord(Chain()[0].segment, 0x2C), 0) << c.what;
    EXPECT_EQ(Chain().size(), 4u) << c.what;
    // With no block read there is nothing to write back: the missing file must not appear, and the
    // big one must keep its size.
    FinishMemoryImage();
  }
  EXPECT_FALSE(PathExists(dir + "/missing"));
  EXPECT_EQ(ReadFile(dir + "/big").size(), 65521u);
  // The largest block a file may fill.
  WriteFile(dir + "/big", std::string(65520, '\0'));
  StartWith(dir + "/big");
  EXPECT_EQ(Chain()[1].paragraphs, 0x0FFF);
}

// The line names the file with its control characters shown as '?': a
// name cannot retitle the window or clear the terminal.
TEST_F(MemoryImage, AFailedWriteBackIsReported) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/env\x1b]0;PWNED\a\x1b[2J";
  WriteFile(path, "A=1\0\0"s);
  StartWith(path);
  host::PokeByte(Chain()[1].segment, 2, '2');
  unlink(path.c_str());
  rmdir(dir.c_str());
  testing::internal::CaptureStderr();
  FinishMemoryImage();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot write the shell's environment file " + dir + "/env?]0;PWNED??[2J: "), std::string::npos)
      << err;
}

TEST_F(MemoryImage, OutsideTheImageReadsGiveZeroAndWritesAreDropped) {
  unsetenv("QUILLO_SHELL_ENV");
  StartMemoryImage();
  // Segment 0xA000 at offset 0 is the first byte past the image.
  host::PokeByte(0xA000, 0, 0x55);
  host::PokeWord(0xFFFF, 0xFFFF, 0x1234);
  EXPECT_EQ(host::PeekByte(0xA000, 0), 0);
  EXPECT_EQ(host::PeekWord(0xFFFF, 0xFFFF), 0);
  // The last byte inside and the first outside.
  host::PokeWord(0x9FFF, 0x000F, 0xBBAA);
  EXPECT_EQ(host::PeekByte(0x9FFF, 0x000F), 0xAA);
  // The word straddles the end: its low byte 0xAA lands at linear 0x9FFFF, while the high byte
  // 0xBB would fall at 0xA0000 and is dropped, so it reads back as 0.
  EXPECT_EQ(host::PeekWord(0x9FFF, 0x000F), 0x00AA);
}

TEST_F(MemoryImage, BlockMovesOverlapBothWays) {
  ClearMemoryImage(0, 0);
  for (uint16_t i = 0; i < 8; ++i) host::PokeByte(0x0300, i, static_cast<uint8_t>('a' + i));
  // Arguments are segment, source, destination and count. Moving down over "abcdefgh" puts
  // "cdefgh" at the front and leaves the last "gh" in place.
  host::MoveBytes(0x0300, 2, 0, 6);
  EXPECT_EQ(BlockBytes(0x0300, 8), "cdefghgh");
  // Moving up needs the source kept intact: a plain copy from the front would read bytes it had
  // just written and give "cdcdcdcd".
  host::MoveBytes(0x0300, 0, 2, 6);
  EXPECT_EQ(BlockBytes(0x0300, 8), "cdcdefgh");
  host::FillBytes(0x0300, 1, 3, 'z');
  EXPECT_EQ(BlockBytes(0x0300, 8), "czzzefgh");
}

}  // namespace
