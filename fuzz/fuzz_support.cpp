#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/tce_file.h"

namespace tervalo::fuzz {

namespace {

// Memory-backed when the system has /dev/shm: the loaders' writes are synced to disk, which
// under load can take longer than the hang limit.
std::string MakeScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
  std::string pattern = base + "/tervalo-fuzz-XXXXXX";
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
  if (f == nullptr || (size != 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(("tervalo fuzz: cannot write " + path).c_str());
    std::abort();
  }
  return path;
}

RecordingUiServices& QuietMessages() {
  static RecordingUiServices* recorder = new RecordingUiServices;
  // Installed on every call: a caller (a test) may have installed other services meanwhile.
  InstallUiServices(recorder);
  recorder->messages.clear();
  recorder->dialogRequests.clear();
  return *recorder;
}

std::string TestDataPath(const std::string& relative) {
  return std::string(TERVALO_TEST_DATA) + "/" + relative;
}

const FixedCharacterFiles& FixedCharacters() {
  static const FixedCharacterFiles files = [] {
    std::vector<std::uint8_t> bytes;
    std::string error;
    TceDocument doc;
    FixedCharacterFiles f;
    f.tool = JoinPath(ScratchFolder(), "hero21.tce");
    f.viewer = JoinPath(ScratchFolder(), "hero1.tce");
    bool ok = ReadWholeFile(TestDataPath("demo/hero.tce"), &bytes, &error) &&
              SUCCEEDED(ParseTce(bytes.data(), bytes.size(), &doc, &error)) &&
              WriteTce(f.tool, doc, &error);
    doc.revision = kTceRevision1;
    doc.frameSpeed = doc.frameRate;
    doc.title.clear();
    ok = ok && WriteTce(f.viewer, doc, &error);
    if (!ok) {
      std::fprintf(stderr, "tervalo fuzz: the demo character cannot be prepared: %s\n",
                   error.c_str());
      std::abort();
    }
    return f;
  }();
  return files;
}

}  // namespace tervalo::fuzz
