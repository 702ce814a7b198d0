// The motion tool's character container: objects with one key track per motion, weld groups,
// the motion table and the playback state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "charfile/motion_table.h"
#include "charfile/records.h"
#include "charfile/texture_source.h"

namespace tervalo {

// One node of the tool's character. Array sizes are the counts the file formats store (vertexCount =
// vertices.size(), positionKeyCount[m] = positionKeys[m].size(), ...).
struct ToolObject {
  std::int32_t id = 0;
  char name[kNameSize] = {};
  std::int32_t parentId = -1;
  char parentName[kNameSize] = {};
  std::int32_t textureIndex = -1;
  std::vector<MeshVertex> vertices;
  std::vector<MeshVertex> deformedVertices;
  std::vector<std::uint16_t> indices;
  Matrix4 bindWorld;     // scale removed
  Matrix4 rawBindWorld;  // as read
  Matrix4 inverseBind;
  Matrix4 bindLocal;
  Matrix4 currentWorld;
  Matrix4 scaleOffset;   // inverseBind · rawBindWorld
  char textureName[kNameSize] = {};
  std::array<std::vector<AnimKey>, kMotionCapacity> positionKeys;
  std::array<std::vector<AnimKey>, kMotionCapacity> rotationKeys;
  std::vector<VertexWeights> weights;

  std::int32_t vertexCount() const { return static_cast<std::int32_t>(vertices.size()); }
  std::int32_t indexCount() const { return static_cast<std::int32_t>(indices.size()); }
  std::int32_t weightCount() const { return static_cast<std::int32_t>(weights.size()); }
};

inline constexpr int kWeldGroupMembers = 8;

// 68 bytes: vertices (in one or several objects) whose bind positions coincide.
struct WeldGroup {
  std::int32_t count = 0;  // 2 to 8
  struct Member {
    std::int32_t object = 0;
    std::int32_t vertex = 0;
  } members[kWeldGroupMembers];
};
static_assert(sizeof(WeldGroup) == 68);

// The player's clock and blend state.
struct PlaybackState {
  std::uint8_t playing = 0;
  float currentFrame = 0.0f;
  float lastSampledFrame = 0.0f;
  std::int32_t lastTickTime = 0;
  float transitionStep = 0.0f;        // 0 to 10
  std::int32_t transitionInterval = 20;
  std::uint8_t transitioning = 0;
  std::int32_t previousMotion = 0;
  float previousFrame = 0.0f;
  std::int32_t currentMotion = 0;
};

class ToolCharacter {
 public:
  ToolCharacter();
  ~ToolCharacter();
  ToolCharacter(const ToolCharacter&) = delete;
  ToolCharacter& operator=(const ToolCharacter&) = delete;

  // Zeroes the header values, deletes objects and weld groups, releases the render texture,
  // resets modelMatrix and empties the motion table.
  void Clear();
  // Deletes any objects, re-creates the render texture and makes n objects in initial state.
  void CreateObjects(std::int32_t n);
  // Object i, or null when there are no objects or i is -1 (callers keep i below the count).
  ToolObject* Object(std::int32_t i);
  std::int32_t ObjectCount() const { return static_cast<std::int32_t>(objects.size()); }
  // Rebuilds the weld groups from the bind positions of every non-Biped mesh.
  void BuildWeldGroups();

  void SetFirstFrame(std::int32_t v) { firstFrame = v; }
  void SetLastFrame(std::int32_t v) { lastFrame = v; }
  void SetTicksPerFrame(std::int32_t v) { ticksPerFrame = v; }
  void SetFrameRate(std::int32_t v) { frameRate = v; }

  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::int32_t ticksPerFrame = 0;
  std::int32_t frameRate = 0;
  std::vector<ToolObject> objects;
  Matrix4 modelMatrix;
  MaterialRecord material;  // diffuse, ambient, specular rgb 1; alphas, emissive and power 0
  std::vector<WeldGroup> weldGroups;  // weldGroupCount = weldGroups.size()
  MotionTable motionTable;
  PlaybackState playback;

  // The renderer's texture list and render-texture maker; null headless. Not owned.
  ToolTextureList* textureList = nullptr;
  std::unique_ptr<Texture> renderTexture;
};

}  // namespace tervalo
