// How the character containers reach textures without knowing the graphics device: the renderer
// implements these interfaces and installs them; until then textures are names only.
#pragma once

#include <memory>
#include <string>

namespace tervalo {

// A texture object of the device. Destroying it releases it.
class Texture {
 public:
  virtual ~Texture() = default;
};

// The viewer's image loading for Scene texture entries.
class TextureLoader {
 public:
  virtual ~TextureLoader() = default;
  // Loads the image file `name` (a bare file name; a folder part is dropped) from `folder`.
  // Returns null when it cannot (the loader has shown its message).
  virtual std::unique_ptr<Texture> LoadTexture(const std::string& folder, const char* name) = 0;
  // Makes texture (or none, for null) the device's stage-0 texture for the next draw.
  virtual void SelectTexture(Texture* texture) = 0;
};

// The motion tool's global texture list: objects refer to textures by index.
class ToolTextureList {
 public:
  virtual ~ToolTextureList() = default;
  // Adds (or finds) the texture of image file `name` in `folder`; its index, or -1.
  virtual int AddTexture(const std::string& folder, const char* name) = 0;
  virtual void ClearTextures() = 0;
  // The light view's 256 x 256 render target; null when it cannot be made.
  virtual std::unique_ptr<Texture> CreateRenderTexture() = 0;
};

}  // namespace tervalo
