// Loads an ASE scene file (text exported by the modelling host, with Physique assignments) into
// the viewer's Scene: the header's frame values, one CharacterObject per "*GEOMOBJECT" in file
// order, their materials and textures, Physique weights and completed animation keys; then
// writes the dump "ani.txt" beside the file.
#pragma once

#include <string>
#include <string_view>

#include "charfile/scene.h"
#include "platform/hresult.h"
#include "platform/reasons.h"

namespace tervalo {

struct AseLoadOptions {
  bool writeDump = true;  // write "<path less 4 characters>ani.txt" after the load
};

// Expects a Scene just cleared with Scene::Clear. Sets scene.textureFolder to the file's folder
// and adds each object's texture (a bare file name) with Scene::AddTexture. Results:
// - S_OK: loaded.
// - E_FAIL, no message, scene unchanged: the file cannot be read.
// - E_FAIL with an error naming the file, scene unchanged: the file is refused (a block still
//   open at its end, no ASE content, and the rules of ReadAseDocument and BuildCharacterObject,
//   which name the line and keyword; also UTF-16 that cannot be converted).
// - E_FAIL with a notice naming the dump, scene loaded: the dump cannot be written.
// *reason (may be null) receives the reason of any failure; the error or notice for the user is
// added to *reasons (may be null).
HRESULT LoadAse(Scene& scene, const std::string& path, const AseLoadOptions& options,
                std::string* reason, Reasons* reasons = nullptr);
HRESULT LoadAse(Scene& scene, const std::string& path, Reasons* reasons = nullptr);

// The same over the file's bytes already in memory; path names the file for messages, the
// texture folder and the dump.
HRESULT LoadAseFromMemory(Scene& scene, std::string_view bytes, const std::string& path,
                          const AseLoadOptions& options, std::string* reason,
                          Reasons* reasons = nullptr);

}  // namespace tervalo
