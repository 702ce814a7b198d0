// The motion tool's texture list: up to 100 textures by name; objects refer to them by index.
#pragma once

#include <memory>
#include <string>

#include "charfile/texture_source.h"
#include "platform/gfx/gfx.h"
#include "render/load_problems.h"

namespace tervalo {

class DisplayDevice;

inline constexpr int kToolTextureCapacity = 100;
inline constexpr int kToolTextureNameSize = 20;  // names of 20 bytes or more are not stored

// Install with character.textureList = &list (the list must outlive that use). Names are
// compared case-sensitively; BMP files follow the motion tool's rules.
class TextureList final : public ToolTextureList {
 public:
  explicit TextureList(DisplayDevice& display) : display_(display) {}
  ~TextureList() override;
  TextureList(const TextureList&) = delete;
  TextureList& operator=(const TextureList&) = delete;

  // The index of name (its bare file name) when listed; otherwise loads folder/name by
  // extension: .bmp/.tga (any case) that load become the next entry; any other extension is
  // listed without a surface. -1 for a failed load, a name without '.' (after the extension
  // notice), a name of kToolTextureNameSize bytes or more, or a full list.
  int AddTexture(const std::string& folder, const char* name) override;
  // Index of the entry named name (its bare file name, compared exactly), or -1.
  int FindTexture(const char* name) const;
  // Loads entry index again from its file: 0 on success (and for other extensions), -1 for
  // -1, an index not listed, a name without '.' (notice) or a failed load.
  int ReloadTexture(int index);
  // ReloadTexture for every entry (after RebuildDisplay).
  void ReloadAllTextures();
  // Releases every surface and name; the count becomes 0.
  void ClearTextures() override;
  // Stage-0 texture of the device: entry index's surface, or none for -1 (or an index not
  // listed).
  void BindTexture(int index);
  int TextureCount() const { return count_; }
  // Entry index's surface (null when it has none or index is not listed).
  IDirectDrawSurface7* Surface(int index) const;
  // The light view's render texture (see CreateRenderTexture in textures.h).
  std::unique_ptr<Texture> CreateRenderTexture() override;
  // Where AddTexture's problems go (not owned; null for nowhere, the start): a kind that cannot
  // be read, a missing or unreadable file.
  void SetProblems(LoadProblems* problems) { problems_ = problems; }

 private:
  struct Entry {
    char name[kToolTextureNameSize] = {};
    Ref<IDirectDrawSurface7> surface;
    std::string folder;  // where name was found
  };
  bool LoadEntry(Entry& entry, const char* extension);

  DisplayDevice& display_;
  LoadProblems* problems_ = nullptr;
  Entry entries_[kToolTextureCapacity];
  int count_ = 0;
};

}  // namespace tervalo
