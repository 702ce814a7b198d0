// Helpers shared by the ASE tests: line-end conversion, loading inline text, and a box mesh.
#pragma once

#include <string>
#include <string_view>

#include "ase/ase_loader.h"
#include "charfile/scene.h"

namespace tervalo::test {

// Every LF becomes CR LF.
std::string Crlf(std::string_view text);

// The fixture file's bytes (tests/data/ase/<name>), LF line ends as stored.
std::string ReadFixture(const std::string& name);

struct LoadedAse {
  Scene scene;
  HRESULT result = S_OK;
  std::string reason;
};

// Loads text as the file "<test work dir>/<name>" without writing the dump.
void LoadText(LoadedAse& loaded, std::string_view text, const std::string& name = "inline.ase");

// A "*SCENE" block with ticks per frame 160 and frames 0 to 100 at 30 frames per second.
std::string SceneBlock();

// A 3ds-Max-style box: 8 vertices (x, y in -1..1, z in 0..2; file axes), 12 outward faces, with
// optionally 24 texture vertices (one per side corner, u = t / 32, v = 0) and texture faces,
// and per-vertex normals (the unit direction from the box centre).
struct BoxOptions {
  std::string name = "Box";
  bool textureFaces = true;
  bool normals = true;
  int materialRef = -1;
  bool physique = false;  // every vertex rigid to "Bip01"
};
std::string BoxGeomObject(const BoxOptions& options);

}  // namespace tervalo::test
