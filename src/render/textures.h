// BMP and TGA files turned into texture surfaces of the display's device, the viewer's texture
// loading for its Scene, and the motion tool's light-view render texture.
#pragma once

#include <memory>
#include <string>

#include "charfile/scene.h"
#include "charfile/texture_source.h"
#include "platform/gfx/gfx.h"
#include "render/load_problems.h"
#include "render/texture_format.h"

namespace tervalo {

class DisplayDevice;

// A texture object holding one reference to its surface (released with the object).
class SurfaceTexture final : public Texture {
 public:
  explicit SurfaceTexture(Ref<IDirectDrawSurface7> surface) : surface_(std::move(surface)) {}
  IDirectDrawSurface7* surface() const { return surface_.get(); }

 private:
  Ref<IDirectDrawSurface7> surface_;
};

// The surface of a texture made by this module; null for null or another kind of texture.
IDirectDrawSurface7* SurfaceOf(const Texture* texture);

// The extension rule of both programs: the part after the last '.', or null without one.
const char* FileExtension(const char* name);

// Loads the BMP at path (LoadImageA as a DIB section, scaled onto the whole texture with
// StretchBlt). Sides above kMaxTextureImageSide are refused. True with *out set on success;
// the viewer's rules still succeed when the texture's DC cannot be had (after the message).
bool LoadBitmapTexture(DisplayDevice& display, const std::string& path, TextureRules rules,
                       Ref<IDirectDrawSurface7>* out);
// Loads the TGA at path (type 2 or 10, 24 or 32 bits) into the texels the image covers; texels
// of a larger texture outside the image stay 0. True with *out set on success.
bool LoadTargaTexture(DisplayDevice& display, const std::string& path,
                      Ref<IDirectDrawSurface7>* out);

// The viewer's loading of one entry: clears entry->texture, then loads folder/bare(name) by
// extension (".bmp", ".tga", any case). Without '.', the extension notice and 0. Any other
// extension is 1 without a texture. Otherwise 1 when the file gave a texture, 0 when not.
// A file of a kind that cannot be read, and one that is missing or unreadable, add their line
// to problems when it is not null.
int LoadTextureFile(DisplayDevice& display, const std::string& folder, const char* name,
                    TextureEntry* entry, LoadProblems* problems = nullptr);
// The line for a BMP or TGA at path that gave no texture: missing, or there but unreadable.
void NoteTextureFailure(LoadProblems* problems, const std::string& name, const std::string& path);

// The viewer's TextureLoader: install with scene.textureLoader = &loader (the loader must
// outlive that use). Textures belong to the display's current device; after RebuildDisplay
// call Scene::ReloadAllTextures.
class SceneTextureLoader final : public TextureLoader {
 public:
  explicit SceneTextureLoader(DisplayDevice& display) : display_(display) {}
  // A texture for a .bmp or .tga file, else null (other extensions, failures).
  std::unique_ptr<Texture> LoadTexture(const std::string& folder, const char* name) override;
  // SetTexture stage 0 with the texture's surface, or none.
  void SelectTexture(Texture* texture) override;
  // Where the loads' texture problems go (not owned; null for nowhere, the start).
  void SetProblems(LoadProblems* problems) { problems_ = problems; }

 private:
  DisplayDevice& display_;
  LoadProblems* problems_ = nullptr;
};

// The motion tool's 256 × 256 (or smaller, to fit the device) render-target texture with its
// own depth buffer, 16-bit without alpha. Null when it cannot be made (debugger trace).
Ref<IDirectDrawSurface7> CreateRenderTexture(DisplayDevice& display);

}  // namespace tervalo
