/*
 * Reduces a loaded scene to counts and scene values, then turns those into text. SummarizeAse
 * loads a file into a scene of its own and hands it to SummarizeAseScene, which walks the objects
 * once. FormatAseSummary needs only the resulting struct, which holds its own values and so
 * outlives the scene.
 */
#include "ase/ase_summary.h"

#include "ase/ase_loader.h"
#include "charfile/file_io.h"

namespace tervalo {

AseSummary SummarizeAseScene(const Scene& scene) {
  AseSummary summary;
  summary.materialCount = scene.aseMaterialCount;
  // Without a header the frame values and object counts keep their zero defaults; materials and
  // textures are still reported.
  if (scene.header) {
    summary.firstFrame = scene.header->firstFrame;
    summary.lastFrame = scene.header->lastFrame;
    summary.frameSpeed = scene.header->frameSpeed;
    summary.ticksPerFrame = scene.header->ticksPerFrame;
    summary.objectCount = static_cast<std::int32_t>(scene.header->objects.size());
    for (const CharacterObject& object : scene.header->objects) {
      // These three tests are independent: one object can raise several of the counts, so they
      // need not add up to objectCount.
      if (IsBipedName(object.name)) ++summary.boneCount;
      if (object.vertexCount() > 0) ++summary.meshObjectCount;
      if (object.weightCount() > 0) ++summary.skinnedObjectCount;
      summary.vertexCount += object.vertexCount();
      // Three indices make one triangle, so 36 indices count as 12.
      summary.triangleCount += object.indexCount() / 3;
      summary.positionKeyCount += object.positionKeyCount();
      summary.rotationKeyCount += object.rotationKeyCount();
    }
  }
  for (int i = 0; i < scene.textureCount; ++i)
    summary.textureNames.emplace_back(scene.textures[i].name);
  return summary;
}

// *summary is overwritten even when the load fails, and then describes whatever the scene held at
// that point, so check the result first.
HRESULT SummarizeAse(const std::string& path, AseSummary* summary, std::string* reason,
                     Reasons* reasons) {
  Scene scene;
  AseLoadOptions options;
  options.writeDump = false;
  const HRESULT hr = LoadAse(scene, path, options, reason, reasons);
  *summary = SummarizeAseScene(scene);
  return hr;
}

std::string FormatAseSummary(const AseSummary& s) {
  std::string text;
  AppendFormatC(text, "objects: %d (%d bones, %d meshes, %d skinned)\n", s.objectCount, s.boneCount,
                s.meshObjectCount, s.skinnedObjectCount);
  AppendFormatC(text, "materials: %d\n", s.materialCount);
  AppendFormatC(text, "frames: %g to %g, frame speed %g, %g ticks per frame\n", s.firstFrame,
                s.lastFrame, s.frameSpeed, s.ticksPerFrame);
  AppendFormatC(text, "vertices: %lld, triangles: %lld\n", static_cast<long long>(s.vertexCount),
                static_cast<long long>(s.triangleCount));
  AppendFormatC(text, "position keys: %lld, rotation keys: %lld\n",
                static_cast<long long>(s.positionKeyCount),
                static_cast<long long>(s.rotationKeyCount));
  text += "textures:";
  if (s.textureNames.empty()) text += " none";
  for (std::size_t i = 0; i < s.textureNames.size(); ++i) {
    text += i == 0 ? " " : ", ";
    text += s.textureNames[i];
  }
  text += "\n";
  return text;
}

}  // namespace tervalo
