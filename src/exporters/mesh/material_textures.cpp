#include <cstring>
#include <string>

#include "exporters/mesh/bitmap_file_name.h"
#include "exporters/mesh/character_exporter.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/material.h"

namespace tervalo::exporters {

using namespace modelhost;

bool CharacterExporter::ReadMaterialTexture(Mtl* material, int i) {
  char* name = textureNames_[i];
  std::memset(name, 0, kTextureNameSize);
  for (int j = 0; j < material->NumSubTexmaps(); ++j) {
    Texmap* map = material->GetSubTexmap(j);
    // Maps that show no bitmap file (procedural ones) have no name to give; they are passed
    // over as if their slot were empty.
    if (map == nullptr || map->ClassID() != kBitmapTexClassId) continue;
    const std::string file = BitmapFileName(static_cast<BitmapTex*>(map)->GetMapName());
    if (file.size() >= static_cast<std::size_t>(kTextureNameSize)) {
      return Fail("the texture file name \"" + file.substr(0, 40) + "...\" of material \"" +
                  material->GetName() + "\" is " + std::to_string(file.size()) +
                  " bytes long; texture names hold at most 127");
    }
    std::memset(name, 0, kTextureNameSize);
    std::memcpy(name, file.data(), file.size());
  }
  return true;
}

}  // namespace tervalo::exporters
