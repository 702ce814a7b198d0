// BipedRecord: one exported Biped bone of the animation, as the exporter fills it and writes it.
#pragma once

#include <cstdint>
#include <vector>

#include "charfile/records.h"
#include "math/matrix4.h"

namespace tervalo::exporters {

struct BipedRecord {
  std::int32_t id = 0;              // index in walk order
  std::int32_t parentId = -1;       // the parent's record index, or -1
  char name[kNameSize] = {};        // cleaned node name
  char parentName[kNameSize] = {};  // cleaned parent name; empty under the scene root
  Matrix4 matrix;                   // world matrix at tick 0, system axes
  // Position count = positionKeys.size(), rotation count = rotationKeys.size(); at most
  // kTaeMaxTrackKeys each once the record is complete. Times in whole frames.
  std::vector<AnimKey> positionKeys;  // position at offset 4, rotation part zero
  std::vector<AnimKey> rotationKeys;  // angle in rotation.w, unit axis in rotation.x, y, z
};

}  // namespace tervalo::exporters
