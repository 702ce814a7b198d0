#include "charfile/scene.h"

#include <strings.h>

#include <cstring>

namespace tervalo {

void Scene::Clear() {
  for (TextureEntry& entry : textures) entry.texture.reset();
  header.reset();
  aseObjectCount = 0;
  aseMaterialCount = 0;
  textureCount = 0;
}

CharacterObject* Scene::Object(std::int32_t i) {
  if (!header || i < 0 || i >= static_cast<std::int32_t>(header->objects.size())) return nullptr;
  return &header->objects[i];
}

HRESULT Scene::AddTexture(const char* name) {
  if (name == nullptr || name[0] == '\0') return E_INVALIDARG;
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

void Scene::SelectTexture(const char* name) {
  if (textureLoader == nullptr) return;
  for (int i = 0; i < textureCount; ++i) {
    if (name != nullptr && strcasecmp(textures[i].name, name) == 0) {
      textureLoader->SelectTexture(textures[i].texture.get());
      return;
    }
  }
  textureLoader->SelectTexture(nullptr);
}

void Scene::ReloadTexture(const char* name) {
  if (textureLoader == nullptr || name == nullptr) return;
  for (int i = 0; i < textureCount; ++i) {
    if (strcasecmp(textures[i].name, name) == 0) {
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
