// The main of every test program. CTest starts one process per test case, many at once; each
// process moves into a folder of its own named after its filter, so tests that write files under
// fixed names never meet. The folders sit in the build tree (TERVALO_TEST_ROOT/<module>/...)
// wherever the program was started from, so a run by hand never writes beside the sources
// either; a run without a filter uses the folder "all".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string FilterArgument(int argc, char** argv) {
  constexpr char kFlag[] = "--gtest_filter=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) return argv[i] + sizeof kFlag - 1;
  }
  return "";
}

std::string PlainName(const std::string& text) {
  std::string name;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
  }
  return name;
}

// The module's folder: the program's name without its "test_" prefix, as CMake names it.
std::string ModuleName(const char* program) {
  std::string name = std::filesystem::path(program).filename().string();
  if (name.rfind("test_", 0) == 0) name.erase(0, 5);
  return PlainName(name);
}

void EnterPrivateFolder(const std::string& module, const std::string& filter) {
  std::string name = PlainName(filter);
  if (name.empty()) name = "all";
  if (name.size() > 200) name.resize(200);
  const std::filesystem::path folder = std::filesystem::path(TERVALO_TEST_ROOT) / module / name;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (::chdir(folder.c_str()) != 0) std::perror(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string filter = FilterArgument(argc, argv);
  const std::string module = ModuleName(argv[0]);
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv("TERVALO_TEST_SHARED_FOLDER") == nullptr) EnterPrivateFolder(module, filter);
  return RUN_ALL_TESTS();
}
