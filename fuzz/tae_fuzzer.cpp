// TAE files of both versions through the parser, the writer and the two programs' loaders, each
// onto a small fixed character (the demo character, in revision 1 for the viewer and 2.1 for the
// motion tool), then played as each program would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "fuzz_support.h"

using namespace tervalo;

namespace {

struct Characters {
  std::string viewer;  // revision 1
  std::string tool;    // revision 2.1
};

void Fail(const std::string& what) {
  std::fprintf(stderr, "tae fuzzer: %s\n", what.c_str());
  std::abort();
}

// The demo character written into the scratch folder in both revisions.
const Characters& FixedCharacters() {
  static const Characters characters = [] {
    std::vector<std::uint8_t> bytes;
    std::string error;
    TceDocument doc;
    if (!ReadWholeFile(fuzz::TestDataPath("demo/hero.tce"), &bytes, &error) ||
        FAILED(ParseTce(bytes.data(), bytes.size(), &doc, &error))) {
      Fail("the demo character does not load: " + error);
    }
    Characters c;
    c.tool = JoinPath(fuzz::ScratchFolder(), "hero21.tce");
    if (!WriteTce(c.tool, doc, &error)) Fail(error);
    doc.revision = kTceRevision1;
    doc.frameSpeed = doc.frameRate;
    doc.title.clear();
    c.viewer = JoinPath(fuzz::ScratchFolder(), "hero1.tce");
    if (!WriteTce(c.viewer, doc, &error)) Fail(error);
    return c;
  }();
  return characters;
}

// What the parser accepts, the writer must write, and that must read back to the same bytes
// (compared as bytes, since NaN keys never compare equal).
void CheckRoundTrip(const TaeDocument& doc) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> again;
  std::string error;
  if (!SerializeTae(doc, &bytes, &error)) Fail("a parsed document does not serialize: " + error);
  TaeDocument reread;
  if (FAILED(ParseTae(bytes.data(), bytes.size(), &reread, &error))) {
    Fail("a written document does not parse: " + error);
  }
  if (!SerializeTae(reread, &again, &error) || again != bytes) {
    Fail("a document changed through writing and reading");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Characters& characters = FixedCharacters();
  fuzz::QuietMessages();
  TaeDocument doc;
  std::string error;
  if (SUCCEEDED(ParseTae(data, size, &doc, &error))) CheckRoundTrip(doc);

  const std::string path = fuzz::WriteScratchFile("input.tae", data, size);
  {
    Scene scene;
    if (FAILED(LoadTce(scene, characters.viewer))) Fail("the viewer's character does not load");
    // A Biped mismatch keeps the entries before it: the viewer goes on with that.
    LoadTae(scene, path);
    fuzz::PlayAsViewer(scene);
    fuzz::SaveAsViewer(scene);
  }
  {
    ToolCharacter character;
    if (FAILED(LoadTce(character, characters.tool))) Fail("the tool's character does not load");
    // Loaded twice, so the tool has two motions to blend between.
    LoadTae(character, path, fuzz::ScratchFolder());
    LoadTae(character, path, fuzz::ScratchFolder());
    fuzz::PlayAsMotionTool(character);
  }
  return 0;
}
