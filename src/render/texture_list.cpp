/*
 * Keeps a fixed table of textures, each with its file name, folder and surface, and hands out
 * indexes into it. Slots 0 to count_ - 1 are in use; AddTexture fills the next one and raises
 * count_ only when the entry is to stay. Reloading works from the stored name and folder and keeps
 * each slot in place, so indexes handed out earlier hold until ClearTextures.
 */
#include "render/texture_list.h"

#include <strings.h>

#include <cstring>

#include "charfile/file_io.h"
#include "platform/ui/report.h"
#include "render/directx.h"
#include "render/textures.h"

namespace tervalo {

TextureList::~TextureList() { ClearTextures(); }

bool TextureList::LoadEntry(Entry& entry, const char* extension) {
  entry.surface.Release();
  const std::string path = JoinPath(entry.folder, entry.name);
  if (strcasecmp(extension, ".bmp") == 0) {
    return LoadBitmapTexture(display_, path, TextureRules::kMotionTool, &entry.surface);
  }
  // Whatever is not .bmp is read as Targa, so callers let only these two extensions through.
  return LoadTargaTexture(display_, path, &entry.surface);
}

// Names are compared with case and without the folder: a file of the same name in a second folder
// gets the first one's index.
int TextureList::FindTexture(const char* name) const {
  if (name == nullptr) return -1;
  const std::string bare = BareFileName(name);
  for (int i = 0; i < count_; ++i) {
    if (std::strcmp(entries_[i].name, bare.c_str()) == 0) return i;
  }
  return -1;
}

int TextureList::AddTexture(const std::string& folder, const char* fileName) {
  if (fileName == nullptr) return -1;
  const std::string bare = BareFileName(fileName);
  const char* name = bare.c_str();
  const int existing = FindTexture(name);
  if (existing >= 0) return existing;
  const char* extension = FileExtension(name);
  if (extension == nullptr) {
    ReportNotice("파일확장자명이 잘못되었습니다.");
    return -1;
  }
  // A name that does not fit an entry, or a full list: the object draws untextured.
  if (bare.size() >= static_cast<std::size_t>(kToolTextureNameSize)) return -1;
  if (count_ >= kToolTextureCapacity) return -1;

  Entry& entry = entries_[count_];
  // The length check above leaves at least one of these zeros after the name, which strcmp in
  // FindTexture relies on.
  std::memset(entry.name, 0, sizeof entry.name);
  std::memcpy(entry.name, name, bare.size());
  entry.folder = folder;
  const bool image = strcasecmp(extension, ".bmp") == 0 || strcasecmp(extension, ".tga") == 0;
  // An entry of another kind is still kept, without a surface. Asking for it again finds the name,
  // so the problem is noted once.
  if (!image && problems_ != nullptr) problems_->Add(TextureKindProblem(bare, extension));
  if (image && !LoadEntry(entry, extension)) {
    NoteTextureFailure(problems_, bare, JoinPath(folder, bare));
    // count_ has not moved, so the next call reuses this slot and the same name can be tried
    // again.
    std::memset(entry.name, 0, sizeof entry.name);
    entry.folder.clear();
    return -1;
  }
  return count_++;
}

int TextureList::ReloadTexture(int index) {
  if (index < 0 || index >= count_) return -1;
  Entry& entry = entries_[index];
  const char* extension = FileExtension(entry.name);
  if (extension == nullptr) {
    ReportNotice("파일확장자명이 잘못되었습니다.");
    return -1;
  }
  entry.surface.Release();
  // With no image to load, an entry of another kind counts as reloaded.
  if (strcasecmp(extension, ".bmp") != 0 && strcasecmp(extension, ".tga") != 0) return 0;
  return LoadEntry(entry, extension) ? 0 : -1;
}

void TextureList::ReloadAllTextures() {
  // A texture that fails keeps its slot and does not stop the rest.
  for (int i = 0; i < count_; ++i) ReloadTexture(i);
}

void TextureList::ClearTextures() {
  for (Entry& entry : entries_) {
    entry.surface.Release();
    std::memset(entry.name, 0, sizeof entry.name);
    entry.folder.clear();
  }
  count_ = 0;
}

IDirectDrawSurface7* TextureList::Surface(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  return entries_[index].surface.get();
}

// An index out of range, such as the -1 of a failed AddTexture, binds null and so draws
// untextured.
void TextureList::BindTexture(int index) {
  if (IDirect3DDevice7* device = display_.Device()) device->SetTexture(0, Surface(index));
}

std::unique_ptr<Texture> TextureList::CreateRenderTexture() {
  // The qualifier is needed: the plain name would find this method instead of the free function.
  Ref<IDirectDrawSurface7> surface = tervalo::CreateRenderTexture(display_);
  if (!surface) return nullptr;
  return std::make_unique<SurfaceTexture>(std::move(surface));
}

}  // namespace tervalo
