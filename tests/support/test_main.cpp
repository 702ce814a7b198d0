// The main of every test program. CTest starts one process per test case, many at once, in the
// same working folder; each process moves into a folder of its own named after its filter, so
// tests that write files under fixed names never meet. Run by hand, a program stays where it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string FilterArgument(int argc, char** argv) {
  constexpr char kFlag[] = "--gtest_filter=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) return argv[i] + sizeof kFlag - 1;
  }
  return "";
}

void EnterPrivateFolder(const std::string& filter) {
  std::string name;
  for (const char c : filter) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
  }
  if (name.empty() || name.size() > 200) return;
  ::mkdir(name.c_str(), 0777);
  if (::chdir(name.c_str()) != 0) std::perror(name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string filter = FilterArgument(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  if (!filter.empty() && std::getenv("TERVALO_TEST_SHARED_FOLDER") == nullptr) {
    EnterPrivateFolder(filter);
  }
  return RUN_ALL_TESTS();
}
