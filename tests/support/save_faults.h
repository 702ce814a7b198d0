// The save faults every writer of the system must survive, as one table run against a writer:
// a full disk (a small file-size limit), a read-only target, a symbolic link, a folder in the
// file's place, a private (0600) file and a kill between writing and renaming. After each the
// old file has its bytes and mode, and no temporary is left in the folder.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "charfile/file_io.h"

namespace tervalo::testing {

struct SaveUnderTest {
  // Writes the writer's file at path; true when the writer reports success.
  std::function<bool(const std::string& path)> save;
  // The file name the writer is given (its extension matters to some writers).
  std::string fileName;
  // False for a writer in another library (a plug-in) that the fault hook cannot reach.
  bool hookReaches = true;
};

inline std::string SaveFaultFileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) return "<" + error + ">";
  return std::string(bytes.begin(), bytes.end());
}

inline std::vector<std::string> SaveFaultTemporaries(const std::string& folder) {
  std::vector<std::string> found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      if (std::strstr(e->d_name, ".tmp") != nullptr) found.emplace_back(e->d_name);
    }
    closedir(dir);
  }
  return found;
}

inline mode_t SaveFaultMode(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

inline void WriteOldFile(const std::string& path, mode_t mode) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fputs("old bytes", f);
  std::fclose(f);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

inline bool KillBeforeRename(const std::string&) { return true; }

inline void ExpectSaveFaultsKeepOldFiles(const SaveUnderTest& writer) {
  const std::string folder = "save_faults";
  ::mkdir(folder.c_str(), 0755);
  const std::string target = folder + "/" + writer.fileName;
  const auto reset = [&] {
    std::remove(target.c_str());
    ::rmdir(target.c_str());
  };

  {
    SCOPED_TRACE("file-size limit (a full disk)");
    reset();
    WriteOldFile(target, 0644);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4;
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = writer.save(target);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(saved);
    EXPECT_EQ(SaveFaultFileBytes(target), "old bytes");
    EXPECT_EQ(SaveFaultMode(target), 0644u);
    EXPECT_EQ(SaveFaultTemporaries(folder), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("read-only target");
    reset();
    WriteOldFile(target, 0444);
    EXPECT_FALSE(writer.save(target));
    EXPECT_EQ(SaveFaultFileBytes(target), "old bytes");
    EXPECT_EQ(SaveFaultMode(target), 0444u);
    EXPECT_EQ(SaveFaultTemporaries(folder), std::vector<std::string>{});
    chmod(target.c_str(), 0644);
  }
  {
    SCOPED_TRACE("a folder in the file's place");
    reset();
    ASSERT_EQ(::mkdir(target.c_str(), 0750), 0);
    EXPECT_FALSE(writer.save(target));
    struct stat info {};
    EXPECT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(SaveFaultTemporaries(folder), std::vector<std::string>{});
    ::rmdir(target.c_str());
  }
  {
    SCOPED_TRACE("a private file keeps its mode");
    reset();
    WriteOldFile(target, 0600);
    EXPECT_TRUE(writer.save(target));
    EXPECT_NE(SaveFaultFileBytes(target), "old bytes");
    EXPECT_EQ(SaveFaultMode(target), 0600u);
    EXPECT_EQ(SaveFaultTemporaries(folder), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("a symbolic link stays a link to the replaced file");
    reset();
    const std::string realFolder = folder + "/real";
    ::mkdir(realFolder.c_str(), 0755);
    const std::string real = realFolder + "/" + writer.fileName;
    WriteOldFile(real, 0640);
    ASSERT_EQ(symlink(("real/" + writer.fileName).c_str(), target.c_str()), 0);
    EXPECT_TRUE(writer.save(target));
    struct stat link {};
    ASSERT_EQ(lstat(target.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_NE(SaveFaultFileBytes(real), "old bytes");
    EXPECT_EQ(SaveFaultMode(real), 0640u);
    EXPECT_EQ(SaveFaultTemporaries(folder), std::vector<std::string>{});
    EXPECT_EQ(SaveFaultTemporaries(realFolder), std::vector<std::string>{});
    std::remove(target.c_str());
  }
  if (writer.hookReaches) {
    SCOPED_TRACE("killed between writing and renaming");
    reset();
    WriteOldFile(target, 0640);
    SetAtomicFileFaultHook(KillBeforeRename);
    const bool saved = writer.save(target);
    SetAtomicFileFaultHook(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(SaveFaultFileBytes(target), "old bytes");
    EXPECT_EQ(SaveFaultMode(target), 0640u);
    // What the killed run left behind goes at the next save of the same file.
    EXPECT_TRUE(writer.save(target));
    EXPECT_EQ(SaveFaultMode(target), 0640u);
    EXPECT_EQ(SaveFaultTemporaries(folder), std::vector<std::string>{});
  }
}

}  // namespace tervalo::testing
