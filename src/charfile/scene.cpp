#include "charfile/scene.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <utility>

#include "charfile/file_io.h"

namespace tervalo {

void Scene::Clear() {
  for (TextureEntry& entry : textures) entry.texture.reset();
  header.reset();
  aseObjectCount = 0;
  aseMaterialCount = 0;
  textureCount = 0;
}

void Scene::Swap(Scene& other) {
  for (int i = 0; i < kSceneTextureCapacity; ++i) {
    std::swap(textures[i].name, other.textures[i].name);
    std::swap(textures[i].texture, other.textures[i].texture);
  }
  std::swap(header, other.header);
  std::swap(aseObjectCount, other.aseObjectCount);
  std::swap(aseMaterialCount, other.aseMaterialCount);
  std::swap(textureCount, other.textureCount);
  std::swap(textureFolder, other.textureFolder);
  std::swap(textureLoader, other.textureLoader);
}

CharacterObject* Scene::Object(std::int32_t i) {
  if (!header || i < 0 || i >= static_cast<std::int32_t>(header->objects.size())) return nullptr;
  return &header->objects[i];
}

HRESULT Scene::AddTexture(const char* fileName) {
  if (fileName == nullptr) return E_INVALIDARG;
  // Entries hold bare names, so a name with a folder part and the same name without one are the
  // same texture of the loaded file's folder.
  const std::string bare = BareFileName(fileName);
  const char* name = bare.c_str();
  if (name[0] == '\0') return E_INVALIDARG;
  for (int i = 0; i < textureCount; ++i) {
    if (std::strcmp(textures[i].name, name) == 0) return S_OK;
  }
  // All entries filled, or a name that does not fit an entry: the texture is not added. The
  // object keeps its name and draws untextured.
  if (textureCount >= kSceneTextureCapacity) return S_OK;
  if (std::strlen(name) >= static_cast<std::size_t>(kTextureNameSize)) return S_OK;

  TextureEntry& entry = textures[textureCount];
  CopyName(entry.name, name);
  if (textureLoader == nullptr) {
    // Headless: the name is recorded so the scene reports its textures as loaded ones.
    ++textureCount;
    return S_OK;
  }
  entry.texture = textureLoader->LoadTexture(textureFolder, entry.name);
  if (entry.texture) ++textureCount;
  return S_OK;
}

void Scene::SelectTexture(const char* fileName) {
  if (textureLoader == nullptr) return;
  const std::string name = fileName != nullptr ? BareFileName(fileName) : std::string();
  for (int i = 0; i < textureCount; ++i) {
    if (fileName != nullptr && strcasecmp(textures[i].name, name.c_str()) == 0) {
      textureLoader->SelectTexture(textures[i].texture.get());
      return;
    }
  }
  textureLoader->SelectTexture(nullptr);
}

void Scene::ReloadTexture(const char* fileName) {
  if (textureLoader == nullptr || fileName == nullptr) return;
  const std::string name = BareFileName(fileName);
  for (int i = 0; i < textureCount; ++i) {
    if (strcasecmp(textures[i].name, name.c_str()) == 0) {
      textures[i].texture.reset();
      textures[i].texture = textureLoader->LoadTexture(textureFolder, textures[i].name);
      return;
    }
  }
}

void Scene::ReloadAllTextures() {
  if (textureLoader == nullptr) return;
  for (int i = 0; i < textureCount; ++i) {
    textures[i].texture.reset();
    textures[i].texture = textureLoader->LoadTexture(textureFolder, textures[i].name);
  }
}

}  // namespace tervalo
