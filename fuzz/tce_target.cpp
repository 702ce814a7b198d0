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
#include "fuzz_targets.h"

namespace tervalo::fuzz {

namespace {

// What the writer writes of a parsed document must read back to the same bytes (compared as
// bytes, since NaN values never compare equal).
void CheckRoundTrip(const TceDocument& doc) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> again;
  std::string error;
  // The writer may refuse what it cannot write back faithfully (its reasons are documented).
  if (!SerializeTce(doc, &bytes, &error)) return;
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

int FuzzTce(const std::uint8_t* data, std::size_t size) {
  QuietMessages();
  TceDocument doc;
  std::string error;
  if (SUCCEEDED(ParseTce(data, size, &doc, &error))) CheckRoundTrip(doc);

  const std::string path = WriteScratchFile("input.tce", data, size);
  {
    Scene scene;
    LoadTce(scene, path);
    PlayAsViewer(scene);
    SaveAsViewer(scene);
  }
  {
    ToolCharacter character;
    LoadTce(character, path);
    PlayAsMotionTool(character);
  }
  return 0;
}

}  // namespace tervalo::fuzz
