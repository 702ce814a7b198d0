// A short account of an ASE file for the command line's inspect: counts and scene values of
// what a load builds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charfile/scene.h"
#include "platform/hresult.h"
#include "platform/reasons.h"

namespace tervalo {

struct AseSummary {
  float firstFrame = 0.0f;
  float lastFrame = 0.0f;
  float frameSpeed = 0.0f;
  float ticksPerFrame = 0.0f;
  std::int32_t objectCount = 0;         // geometry objects
  std::int32_t materialCount = 0;       // "*MATERIAL" blocks
  std::int32_t boneCount = 0;           // objects named "Bip..."
  std::int32_t meshObjectCount = 0;     // objects with vertices
  std::int32_t skinnedObjectCount = 0;  // objects with Physique weights
  std::int64_t vertexCount = 0;         // drawable vertices over all objects
  std::int64_t triangleCount = 0;
  std::int64_t positionKeyCount = 0;
  std::int64_t rotationKeyCount = 0;
  std::vector<std::string> textureNames;  // in the order the load added them
};

// The summary of a scene that LoadAse has just filled.
AseSummary SummarizeAseScene(const Scene& scene);

// Loads path into a private Scene (no texture images, no "ani.txt") and summarises it. Fails as
// LoadAse does (a refused file also adds its error to *reasons); reason and reasons may be null.
HRESULT SummarizeAse(const std::string& path, AseSummary* summary, std::string* reason,
                     Reasons* reasons = nullptr);

// Lines of "label: value", e.g. "objects: 12 (10 bones, 2 meshes, 2 skinned)\n".
std::string FormatAseSummary(const AseSummary& summary);

}  // namespace tervalo
