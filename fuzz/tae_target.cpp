// TAE files of both versions through the parser, the writer and the two programs' loaders, each
// onto a small fixed character (the demo character, in revision 1 for the viewer and 2.1 for the
// motion tool), then played as each program would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace tervalo::fuzz {

namespace {

void Fail(const std::string& what) {
  std::fprintf(stderr, "tae fuzzer: %s\n", what.c_str());
  std::abort();
}

// What the writer writes of a parsed document must read back to the same bytes (compared as
// bytes, since NaN keys never compare equal).
void CheckRoundTrip(const TaeDocument& doc) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> again;
  std::string error;
  // The writer may refuse what it cannot write back faithfully (its reasons are documented).
  if (!SerializeTae(doc, &bytes, &error)) return;
  TaeDocument reread;
  if (FAILED(ParseTae(bytes.data(), bytes.size(), &reread, &error))) {
    Fail("a written document does not parse: " + error);
  }
  if (!SerializeTae(reread, &again, &error) || again != bytes) {
    Fail("a document changed through writing and reading");
  }
}

}  // namespace

int FuzzTae(const std::uint8_t* data, std::size_t size) {
  const FixedCharacterFiles& characters = FixedCharacters();
  QuietMessages();
  TaeDocument doc;
  std::string error;
  if (SUCCEEDED(ParseTae(data, size, &doc, &error))) CheckRoundTrip(doc);

  const std::string path = WriteScratchFile("input.tae", data, size);
  {
    Scene scene;
    if (FAILED(LoadTce(scene, characters.viewer))) Fail("the viewer's character does not load");
    // A Biped mismatch keeps the entries before it: the viewer goes on with that.
    LoadTae(scene, path);
    PlayAsViewer(scene);
    SaveAsViewer(scene);
  }
  {
    ToolCharacter character;
    if (FAILED(LoadTce(character, characters.tool))) Fail("the tool's character does not load");
    // Loaded twice, so the tool has two motions to blend between.
    LoadTae(character, path, ScratchFolder());
    LoadTae(character, path, ScratchFolder());
    PlayAsMotionTool(character);
  }
  return 0;
}

}  // namespace tervalo::fuzz
