// The record types shared by both programs; also the units the TCE, TAE and CHS files store.
// All numbers little-endian, floats 32-bit IEEE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "math/matrix4.h"
#include "math/quaternion.h"
#include "math/vector3.h"

namespace tervalo {

// Names live in zero-terminated 260-byte fields; in files a name is an int32 length and that
// many bytes without terminator, so a stored name is at most 259 bytes.
inline constexpr int kNameSize = 260;

// A Biped bone: a node whose name begins with "Bip" (case-sensitive). It never has a mesh.
inline bool IsBipedName(const char* name) { return std::strncmp(name, "Bip", 3) == 0; }

// Copies text into a fixed name field, cut to fit, always terminated; the rest is zeroed so a
// shorter name over a longer one reads back exactly.
template <std::size_t N>
void CopyName(char (&field)[N], std::string_view text) {
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

// 16 bytes: red, green, blue and alpha, 0 to 1 as a rule (taken as stored, never clamped).
struct MaterialColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  friend bool operator==(const MaterialColor&, const MaterialColor&) = default;
};
static_assert(sizeof(MaterialColor) == 16);

// 68 bytes, the material record as the files store it and the device takes it (the renderer
// converts it to the device's record field by field): diffuse, ambient, specular, emissive, then
// the specular power.
struct MaterialRecord {
  MaterialColor diffuse;
  MaterialColor ambient;
  MaterialColor specular;
  MaterialColor emissive;
  float power = 0.0f;
  friend bool operator==(const MaterialRecord&, const MaterialRecord&) = default;
};
static_assert(sizeof(MaterialRecord) == 68);

// 32 bytes, the vertex the renderer draws: bind-pose position and unit normal in world space,
// texture coordinates with tv = 0 at the top of the image.
struct MeshVertex {
  Vector3 position;
  Vector3 normal;
  float tu = 0.0f;
  float tv = 0.0f;
  friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};
static_assert(sizeof(MeshVertex) == 32);

// 8 bytes: weight, bone id (index in the object array; 65535 names no object), 2 reserved bytes
// written as 0 and never read.
struct BoneWeight {
  float weight = 0.0f;
  std::uint16_t bone = 0;
  std::uint16_t reserved = 0;
  friend bool operator==(const BoneWeight&, const BoneWeight&) = default;
};
static_assert(sizeof(BoneWeight) == 8);

inline constexpr std::uint16_t kNoBone = 65535;

// The weights of one vertex, used as stored (never renormalised). A rigid vertex has one
// weight of 1.0. The count of the file is links.size().
struct VertexWeights {
  std::vector<BoneWeight> links;
  friend bool operator==(const VertexWeights&, const VertexWeights&) = default;
};

// 32 bytes, one record for both key lists: time in frames; a position key uses position, a
// rotation key rotation (w, x, y, z). The other half carries no meaning.
struct AnimKey {
  float time = 0.0f;
  Vector3 position;
  Quaternion rotation;
  friend bool operator==(const AnimKey&, const AnimKey&) = default;
};
static_assert(sizeof(AnimKey) == 32);

}  // namespace tervalo
