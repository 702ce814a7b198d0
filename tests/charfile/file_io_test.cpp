#include "charfile/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/save_faults.h"

namespace tervalo {
namespace {

TEST(AtomicFile, SaveFaultsKeepTheOldFile) {
  testing::ExpectSaveFaultsKeepOldFiles(
      {[](const std::string& path) { return WriteFileAtomically(path, "new bytes!", 10); },
       "plain.bin"});
}

// A save without the disk sync replaces an existing file by swapping names, and writes a large
// block past the stream's buffer; both keep every guarantee of the plain save.
bool SaveWithoutSync(const std::string& path, const std::string& bytes) {
  AtomicFile file;
  if (!file.Open(path)) return false;
  file.SkipDiskSync();
  return file.Write("head ") && file.Write(bytes) && file.Commit();
}

TEST(AtomicFile, SavesWithoutTheDiskSyncKeepTheOldFileOnFaults) {
  for (const std::size_t size : {std::size_t{10}, std::size_t{300000}}) {
    SCOPED_TRACE(size);
    const std::string bytes(size, 'n');
    testing::ExpectSaveFaultsKeepOldFiles(
        {[&](const std::string& path) { return SaveWithoutSync(path, bytes); }, "unsynced.txt"});
    // Over an older file, then over the new one.
    ::mkdir("unsynced", 0755);
    std::remove("unsynced/dump.txt");
    ASSERT_TRUE(SaveWithoutSync("unsynced/dump.txt", "first"));
    ASSERT_TRUE(SaveWithoutSync("unsynced/dump.txt", bytes));
    std::vector<std::uint8_t> read;
    std::string error;
    ASSERT_TRUE(ReadWholeFile("unsynced/dump.txt", &read, &error)) << error;
    EXPECT_EQ(std::string(read.begin(), read.end()), "head " + bytes);
    EXPECT_EQ(testing::SaveFaultTemporaries("unsynced"), std::vector<std::string>{});
  }
}

TEST(AtomicFile, AFolderThatTookTheTargetsPlaceStaysAndTheSaveFails) {
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync);
    ::mkdir("taken", 0755);
    std::remove("taken/target.txt");
    ASSERT_TRUE(WriteFileAtomically("taken/target.txt", "old", 3));
    AtomicFile file;
    ASSERT_TRUE(file.Open("taken/target.txt"));
    if (!sync) file.SkipDiskSync();
    ASSERT_TRUE(file.Write("new"));
    ASSERT_EQ(std::remove("taken/target.txt"), 0);
    ASSERT_EQ(::mkdir("taken/target.txt", 0755), 0);
    EXPECT_FALSE(file.Commit());
    struct stat info {};
    ASSERT_EQ(stat("taken/target.txt", &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(testing::SaveFaultTemporaries("taken"), std::vector<std::string>{});
    ::rmdir("taken/target.txt");
  }
}

TEST(AtomicFile, FailuresNameTheFileAndTheCause) {
  std::string error;
  EXPECT_FALSE(WriteFileAtomically("no/such/folder/x.bin", "x", 1, &error));
  EXPECT_EQ(error, "cannot create a file in no/such/folder (No such file or directory)");
  ::mkdir("a_folder.bin", 0755);
  EXPECT_FALSE(WriteFileAtomically("a_folder.bin", "x", 1, &error));
  EXPECT_EQ(error, "a_folder.bin is not a regular file");
  chmod("locked.bin", 0644);
  WriteFileAtomically("locked.bin", "x", 1);
  chmod("locked.bin", 0444);
  EXPECT_FALSE(WriteFileAtomically("locked.bin", "y", 1, &error));
  EXPECT_EQ(error, "cannot replace locked.bin (Permission denied)");
}

TEST(AtomicFile, NewFilesGetTheUsualModeAndALeftoverOfAKilledRunGoes) {
  const mode_t mask = umask(022);
  ASSERT_TRUE(WriteFileAtomically("fresh.bin", "x", 1));
  EXPECT_EQ(testing::SaveFaultMode("fresh.bin"), 0644u);
  umask(mask);
  // A temporary nobody holds (its writer was killed), one of another file, one still written.
  std::fclose(std::fopen("fresh.bin.tmpAbC123", "wb"));
  std::fclose(std::fopen("other.bin.tmpAbC123", "wb"));
  const int live = open("fresh.bin.tmpLive01", O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  ASSERT_TRUE(WriteFileAtomically("fresh.bin", "y", 1));
  struct stat info {};
  EXPECT_NE(stat("fresh.bin.tmpAbC123", &info), 0);
  EXPECT_EQ(stat("other.bin.tmpAbC123", &info), 0);
  EXPECT_EQ(stat("fresh.bin.tmpLive01", &info), 0);
  close(live);
}

TEST(AtomicFile, NamesAreBytes) {
  // Not UTF-8, and CP949 (Korean) bytes: both reach the file system unchanged.
  for (const std::string& name :
       {std::string("\xff\xfe.bin"), std::string("\xc4\xb3\xb8\xaf.bin")}) {
    ASSERT_TRUE(WriteFileAtomically(name, "x", 1));
    bool found = false;
    if (DIR* dir = opendir(".")) {
      while (const dirent* e = readdir(dir)) found = found || name == e->d_name;
      closedir(dir);
    }
    EXPECT_TRUE(found);
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadWholeFile(name, &bytes, &error)) << error;
  }
}

TEST(ReadWholeFile, RefusalsNameTheCause) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(ReadWholeFile("missing.bin", &bytes, &error));
  EXPECT_EQ(error, "cannot open the file (No such file or directory)");
  ::mkdir("folder.tce", 0755);
  EXPECT_FALSE(ReadWholeFile("folder.tce", &bytes, &error));
  EXPECT_EQ(error, "not a regular file");
  // A FIFO with no writer would block an open for reading: it is refused before opening.
  std::remove("pipe.tce");
  ASSERT_EQ(mkfifo("pipe.tce", 0644), 0);
  EXPECT_FALSE(ReadWholeFile("pipe.tce", &bytes, &error));
  EXPECT_EQ(error, "not a regular file");
  EXPECT_FALSE(ReadWholeFile("/dev/null", &bytes, &error));
  EXPECT_EQ(error, "not a regular file");
}

// Both forms give the same bytes at every size: small files in memory from new[], files from
// 4 MiB on in a mapping of their own, so sizes around that edge are read too.
TEST(ReadWholeFile, BothFormsHoldTheSameBytesAtEverySize) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, 4 * kMiB - 1, 4 * kMiB, 5 * kMiB + 3}) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    ASSERT_TRUE(WriteFileAtomically("sized.bin", text.data(), text.size()));
    std::vector<std::uint8_t> vector;
    FileBytes bytes;
    std::string error;
    ASSERT_TRUE(ReadWholeFile("sized.bin", &vector, &error)) << error;
    ASSERT_TRUE(ReadWholeFile("sized.bin", &bytes, &error)) << error;
    ASSERT_EQ(bytes.size(), size);
    EXPECT_TRUE(bytes.View() == text) << size;
    EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(vector.data()), vector.size()) ==
                text)
        << size;
    // Moved, the buffer keeps its bytes and the source is left empty.
    FileBytes moved = std::move(bytes);
    EXPECT_EQ(bytes.size(), 0u);
    EXPECT_TRUE(moved.View() == text) << size;
  }
}

// A large buffer's memory, released, serves the next large read: each buffer holds its own file
// only, whether the memory is taken again (smaller file) or new (larger, or while in use).
TEST(ReadWholeFile, LargeBuffersHoldOnlyTheirOwnFileWhenTheirMemoryIsTakenAgain) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const auto write = [](const char* path, std::size_t size, int seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * seed + i / 977) & 0xFF);
    EXPECT_TRUE(WriteFileAtomically(path, text.data(), text.size()));
    return text;
  };
  const std::string large = write("large.bin", 7 * kMiB + 5, 131);
  const std::string small = write("small.bin", 4 * kMiB + 1, 71);
  std::string error;
  FileBytes first;
  ASSERT_TRUE(ReadWholeFile("large.bin", &first, &error)) << error;
  EXPECT_TRUE(first.View() == large);
  first.Release();
  FileBytes second, third;
  ASSERT_TRUE(ReadWholeFile("small.bin", &second, &error)) << error;
  ASSERT_TRUE(ReadWholeFile("large.bin", &third, &error)) << error;
  EXPECT_TRUE(second.View() == small);
  EXPECT_TRUE(third.View() == large);
  third = std::move(second);  // the large buffer's memory released while the small one lives on
  ASSERT_TRUE(ReadWholeFile("small.bin", &first, &error)) << error;
  EXPECT_TRUE(first.View() == small);
  EXPECT_TRUE(third.View() == small);
}

TEST(ReadWholeFile, BothFormsRefuseWithTheSameReasons) {
  ::mkdir("folder2.tce", 0755);
  std::remove("pipe2.tce");
  ASSERT_EQ(mkfifo("pipe2.tce", 0644), 0);
  for (const char* path : {"missing2.bin", "folder2.tce", "pipe2.tce", "/dev/null"}) {
    std::vector<std::uint8_t> vector;
    std::string vectorError;
    EXPECT_FALSE(ReadWholeFile(path, &vector, &vectorError));
    FileBytes bytes;
    ASSERT_TRUE(bytes.Allocate(16) != nullptr);  // bytes held before a failed read go
    std::string error;
    EXPECT_FALSE(ReadWholeFile(path, &bytes, &error));
    EXPECT_EQ(error, vectorError) << path;
    EXPECT_EQ(bytes.size(), 0u) << path;
  }
}

TEST(DumpPath, CutsOnlyAnExtensionAndStaysInTheFolder) {
  struct Case {
    const char* data;
    const char* suffix;
    const char* dump;
  } cases[] = {
      {"hero.tce", "(TCE).txt", "hero(TCE).txt"},
      {"dir/walk.tae", "(TAE).txt", "dir/walk(TAE).txt"},
      {"hero.CHS", ".txt", "hero.txt"},
      {"scene.ase", "ani.txt", "sceneani.txt"},
      {"sub/ab", ".txt", "sub/ab.txt"},
      {"results/ab", ".txt", "results/ab.txt"},
      {"ab", ".txt", "ab.txt"},
      {"a.b/cd", ".txt", "a.b/cd.txt"},
      {"x/.tce", ".txt", "x/.txt"},
      {"x..tc", ".txt", "x..tc.txt"},
      {"name.data", ".txt", "name.data.txt"},
      {"", ".txt", ".txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(DumpPath(c.data, c.suffix), c.dump) << c.data;
}

}  // namespace
}  // namespace tervalo
