// The scratch folder of the running test: every test that writes files writes them here (or in
// the per-test working folder test_main.cpp moves into, which holds it), so a test run leaves
// the source tree as it was.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tervalo::test {

// "scratch/<suite>_<test>" under the test's working folder (inside the build tree), made empty
// on each call. Parameterised names keep their '/' as '_'.
inline std::filesystem::path ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::filesystem::path dir = std::filesystem::current_path() / "scratch" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Makes ScratchDir() the working folder for its lifetime, for code under test that writes beside
// relative names (dumps into the current folder, relative save paths).
class ScopedScratchDir {
 public:
  ScopedScratchDir() : previous_(std::filesystem::current_path()), dir_(ScratchDir()) {
    std::filesystem::current_path(dir_);
  }
  ~ScopedScratchDir() { std::filesystem::current_path(previous_); }
  ScopedScratchDir(const ScopedScratchDir&) = delete;
  ScopedScratchDir& operator=(const ScopedScratchDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

}  // namespace tervalo::test
