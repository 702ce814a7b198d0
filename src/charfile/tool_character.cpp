#include "charfile/tool_character.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace tervalo {
namespace {

MaterialRecord ToolMaterial() {
  MaterialRecord m;
  m.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  m.ambient = {1.0f, 1.0f, 1.0f, 0.0f};
  m.specular = {1.0f, 1.0f, 1.0f, 0.0f};
  return m;
}

// Coordinate times 65536, truncated toward zero; values beyond int32 saturate instead of being
// undefined.
std::int32_t Quantise(float coordinate) {
  const double q = std::trunc(static_cast<double>(coordinate) * 65536.0);
  if (!(q > -2147483648.0)) return INT32_MIN;  // also NaN
  if (q > 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(q);
}

struct QuantisedKey {
  std::int32_t x, y, z;
  bool operator==(const QuantisedKey&) const = default;
};

struct QuantisedHash {
  std::size_t operator()(const QuantisedKey& k) const {
    return (static_cast<std::size_t>(static_cast<std::uint32_t>(k.x)) * 73856093u) ^
           (static_cast<std::size_t>(static_cast<std::uint32_t>(k.y)) * 19349663u) ^
           (static_cast<std::size_t>(static_cast<std::uint32_t>(k.z)) * 83492791u);
  }
};

}  // namespace

ToolCharacter::ToolCharacter() : material(ToolMaterial()) {}

ToolCharacter::~ToolCharacter() = default;

void ToolCharacter::Clear() {
  firstFrame = lastFrame = ticksPerFrame = frameRate = 0;
  objects.clear();
  weldGroups.clear();
  renderTexture.reset();
  modelMatrix = Matrix4{};
  motionTable.ClearMotions();
  motionTable.startTrim = 4;
  motionTable.endTrim = 4;
}

void ToolCharacter::CreateObjects(std::int32_t n) {
  objects.clear();
  renderTexture.reset();
  if (textureList != nullptr) renderTexture = textureList->CreateRenderTexture();
  objects.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
}

ToolObject* ToolCharacter::Object(std::int32_t i) {
  if (objects.empty() || i < 0 || i >= ObjectCount()) return nullptr;
  return &objects[i];
}

void ToolCharacter::BuildWeldGroups() {
  // Candidates in order of their first vertex, found through a hash of the quantised position
  // rather than the original's linear search: the same groups in the same order. The original's
  // fixed 2048 candidates grow here; a group keeps its first 8 members.
  std::vector<std::vector<WeldGroup::Member>> candidates;
  std::unordered_map<QuantisedKey, std::size_t, QuantisedHash> byPosition;
  for (std::int32_t o = 0; o < ObjectCount(); ++o) {
    const ToolObject& object = objects[o];
    if (IsBipedName(object.name)) continue;
    for (std::int32_t v = 0; v < object.vertexCount(); ++v) {
      const Vector3& p = object.vertices[v].position;
      const QuantisedKey key{Quantise(p.x), Quantise(p.y), Quantise(p.z)};
      auto [it, inserted] = byPosition.try_emplace(key, candidates.size());
      if (inserted) candidates.emplace_back();
      candidates[it->second].push_back({o, v});
    }
  }
  weldGroups.clear();
  for (const auto& members : candidates) {
    if (members.size() < 2) continue;
    WeldGroup group;
    group.count = static_cast<std::int32_t>(
        members.size() < kWeldGroupMembers ? members.size() : kWeldGroupMembers);
    for (int i = 0; i < group.count; ++i) group.members[i] = members[i];
    weldGroups.push_back(group);
  }
}

}  // namespace tervalo
