// Writes a host scene as ASE text, the modelling host's ASCII scene export with Physique
// assignments per vertex, as the viewer's ASE reader takes it in: the scene block, the
// materials with their bitmap maps, and one "*GEOMOBJECT" per geometry node in the order of the
// node tree (parents first) with its node matrix, its mesh (world-space vertices, texture
// vertices and faces, per-corner vertex normals), its animation sampled on every frame of the
// range, its material reference and its Physique vertex assignments. Lines end with CR LF.
#pragma once

#include <string>

#include "platform/modelhost/memory_scene.h"

namespace tervalo::samples {

// sceneName: the name written as the scene's file name (a comment for readers). Texture
// coordinates are written already mapped through the map's UV transform and crop rectangle
// (the file's UVW offsets 0, tilings 1), so the reader places them as the character exporter
// does. Biped bones (names beginning with "Bip") are written without their mesh, which the
// programs never keep.
std::string AseSceneText(modelhost::MemoryScene& scene, const std::string& sceneName);

}  // namespace tervalo::samples
