// The scene file: a JSON description of a whole host scene (time settings, materials with their
// maps, nodes with transforms, keys, objects, modifiers and Physique), read into a MemoryScene.
// The format is documented in docs/scene-format.md.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/modelhost/memory_scene.h"

namespace tervalo::modelhost {

// Parses scene text. On any fault returns null with a reason in *error that names the element
// (for example "nodes[2] \"Box01\": faces[4]: vertex index 9 is not below 8").
std::unique_ptr<MemoryScene> ParseSceneText(std::string_view text, std::string* error);

// Reads and parses the file; the reason then begins with the path.
std::unique_ptr<MemoryScene> LoadSceneFile(const std::string& path, std::string* error);

}  // namespace tervalo::modelhost
