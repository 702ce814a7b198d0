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

// What the parser accepts, the writer must write, and that must read back to the same bytes
// (compared as bytes, since NaN values never compare equal).
void CheckRoundTrip(const TceDocument& doc) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> again;
  std::string error;
  if (!SerializeTce(doc, &bytes, &error)) {
    std::fprintf(stderr, "a parsed document does not serialize: %s\n", error.c_str());
    std::abort();
  }
  TceDocument reread;
  if (FAILED(ParseTce(bytes.data(), bytes.size(), &reread, &error))) {
    std::fprintf(stderr, "a written document does not parse: %s\n", error.c_str());
    std::abort();
  }
  if (!SerializeTce(reread, &again, &error) || again != bytes) {
    std::fprintf(stderr, "a document changed through writing and reading\n");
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
