// The viewer's character container: texture entries, a header and the object array.
// Every viewer loader (ASE, TCE, TAE, CHS) fills the one Scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "charfile/records.h"
#include "charfile/texture_source.h"
#include "platform/hresult.h"

namespace tervalo {

inline constexpr int kSceneTextureCapacity = 24;
inline constexpr int kTextureNameSize = 80;

struct TextureEntry {
  char name[kTextureNameSize] = {};  // zero-terminated, at most 79 bytes
  std::unique_ptr<Texture> texture;  // null when not loaded (or no loader installed)
};

// One node of the viewer's character. A new object has parentId -1, no arrays and identity
// matrices; the loaders fill the rest. Array sizes are the counts the file formats store:
// vertexCount = vertices.size(), indexCount = indices.size() (a multiple of 3),
// weightCount = weights.size() (vertexCount when skinned, else 0), the key counts likewise.
struct CharacterObject {
  std::int32_t id = 0;
  char name[kNameSize] = {};
  char parentName[kNameSize] = {};
  std::int32_t parentId = -1;
  std::vector<std::uint16_t> indices;
  Matrix4 bindWorld;
  Matrix4 scaleOffset;  // set by the ASE and CHS loaders only
  Matrix4 inverseBind;
  Matrix4 bindLocal;
  Matrix4 currentWorld;
  MaterialRecord material;
  std::vector<MeshVertex> vertices;
  std::vector<MeshVertex> deformedVertices;  // empty until the first deformation
  char textureName[kNameSize] = {};
  std::vector<AnimKey> positionKeys;
  std::vector<AnimKey> rotationKeys;
  std::vector<VertexWeights> weights;

  std::int32_t vertexCount() const { return static_cast<std::int32_t>(vertices.size()); }
  std::int32_t indexCount() const { return static_cast<std::int32_t>(indices.size()); }
  std::int32_t weightCount() const { return static_cast<std::int32_t>(weights.size()); }
  std::int32_t positionKeyCount() const { return static_cast<std::int32_t>(positionKeys.size()); }
  std::int32_t rotationKeyCount() const { return static_cast<std::int32_t>(rotationKeys.size()); }
};

struct SceneHeader {
  float firstFrame = 0.0f;
  float lastFrame = 0.0f;
  float frameSpeed = 0.0f;
  float ticksPerFrame = 0.0f;
  std::vector<CharacterObject> objects;  // objectCount = objects.size()
};

class Scene {
 public:
  Scene() = default;
  ~Scene() { Clear(); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Releases every filled texture, deletes the header and its objects, zeroes the counts.
  // Entry names stay in memory but no longer count.
  void Clear();
  // Exchanges everything the two scenes hold, texture loader included: a load fills a fresh
  // scene and swaps it in only once the file was accepted.
  void Swap(Scene& other);
  std::int32_t ObjectCount() const {
    return header ? static_cast<std::int32_t>(header->objects.size()) : 0;
  }
  // Adds a texture by file name (a folder part is dropped; looked up in textureFolder) and loads
  // it once (names compared exactly); E_INVALIDARG for no name. A failed load leaves the entry
  // unfilled for the next addition. With 24 entries filled, or a bare name of 80 bytes or more,
  // nothing is added and S_OK is returned (the object draws untextured).
  HRESULT AddTexture(const char* name);
  // Makes the first filled entry whose name matches name's file name ignoring case the device
  // texture, else none.
  void SelectTexture(const char* name);
  void ReloadTexture(const char* name);
  void ReloadAllTextures();

  TextureEntry textures[kSceneTextureCapacity];
  std::unique_ptr<SceneHeader> header;  // present while a character is loaded
  std::int32_t aseObjectCount = 0;
  std::int32_t aseMaterialCount = 0;
  std::int32_t textureCount = 0;

  // Where texture names are looked up: the folder of the file being loaded (set by the loaders).
  std::string textureFolder;
  // The renderer's image loading; null means names are recorded without images. Not owned.
  TextureLoader* textureLoader = nullptr;

  // The object with index i, or null when i is out of range or nothing is loaded.
  CharacterObject* Object(std::int32_t i);
};

}  // namespace tervalo
