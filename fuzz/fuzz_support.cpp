#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "charfile/file_io.h"

namespace tervalo::fuzz {

namespace {

std::string MakeScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/tervalo-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("tervalo fuzz: cannot make a scratch folder");
    std::abort();
  }
  return pattern;
}

// Kept on the heap and never destroyed, so the removal at exit still has the name.
const std::string* gFolder = nullptr;

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(*gFolder, ignored);
}

const std::string& Folder() {
  if (gFolder == nullptr) {
    gFolder = new std::string(MakeScratchFolder());
    std::atexit(RemoveScratchFolder);
  }
  return *gFolder;
}

}  // namespace

const std::string& ScratchFolder() { return Folder(); }

std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = JoinPath(ScratchFolder(), name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || (size != 0 && std::fwrite(data, 1, size, f) != size) ||
      std::fclose(f) != 0) {
    std::perror(("tervalo fuzz: cannot write " + path).c_str());
    std::abort();
  }
  return path;
}

RecordingUiServices& QuietMessages() {
  static RecordingUiServices* recorder = [] {
    auto* r = new RecordingUiServices;
    InstallUiServices(r);
    return r;
  }();
  recorder->messages.clear();
  recorder->dialogRequests.clear();
  return *recorder;
}

std::string TestDataPath(const std::string& relative) {
  return std::string(TERVALO_TEST_DATA) + "/" + relative;
}

}  // namespace tervalo::fuzz
