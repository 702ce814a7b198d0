// TCE files of both revisions through the parser, the writer and the two programs' loaders,
// then played as each program would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "charfile/scene.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "fuzz_support.h"

using namespace tervalo;

namespace {

// What the parser accepts, the writer must write back to the same document.
void CheckRoundTrip(const TceDocument& doc) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!SerializeTce(doc, &bytes, &error)) {
    std::fprintf(stderr, "a parsed TCE document does not serialize: %s\n", error.c_str());
    std::abort();
  }
  TceDocument again;
  if (FAILED(ParseTce(bytes.data(), bytes.size(), &again, &error))) {
    std::fprintf(stderr, "a written TCE document does not parse: %s\n", error.c_str());
    std::abort();
  }
  again.trailingBytes = doc.trailingBytes;
  if (!(again == doc)) {
    std::fprintf(stderr, "a TCE document changed through writing and reading\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietMessages();
  TceDocument doc;
  std::string error;
  if (SUCCEEDED(ParseTce(data, size, &doc, &error))) CheckRoundTrip(doc);

  const std::string path = fuzz::WriteScratchFile("input.tce", data, size);
  {
    Scene scene;
    LoadTce(scene, path);
    fuzz::PlayAsViewer(scene);
    fuzz::SaveAsViewer(scene);
  }
  {
    ToolCharacter character;
    LoadTce(character, path);
    fuzz::PlayAsMotionTool(character);
  }
  return 0;
}
