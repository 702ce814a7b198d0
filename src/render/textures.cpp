/*
 * Turns BMP and TGA files into texture surfaces and builds a texture that can be drawn into. Both
 * file loaders need a DirectDraw object and a 3D device; they get the picture into memory, have
 * DescribeTexture fill in a surface description, create the surface and then copy the pixels. A
 * BMP is copied by GDI, which scales and converts it, while a TGA is packed texel by texel into
 * the locked surface. The caller's pointer is set only on success. LoadTextureFile picks the
 * loader by extension, and SceneTextureLoader hands the result to the scene.
 */
#include "render/textures.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "charfile/file_io.h"
#include "platform/ui/report.h"
#include "render/directx.h"
#include "render/targa_image.h"

namespace tervalo {

namespace {

// Lock reports "still drawing" on devices that render asynchronously; give up after this many.
constexpr int kLockAttempts = 1000;
constexpr std::uint32_t kRenderTextureSide = 256;

void TraceRefusedImage(const std::string& path, const std::string& reason) {
  DebugOutput(FormatC("Texture file %s refused: %s\n", path.c_str(), reason.c_str()).c_str());
}

// The BMP header's size, read before the platform decodes the pixels, so a hostile size is
// refused without allocating for it. False when the file is not a readable BMP header (the
// platform then refuses it itself).
bool PeekBitmapSize(const std::string& path, long* width, long* height) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::uint8_t h[26] = {};
  const std::size_t n = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  // 18 bytes reach just past the info header's size field, which decides how the sides are stored;
  // each layout then checks that its own fields were read.
  if (n < 18 || h[0] != 'B' || h[1] != 'M') return false;
  const std::uint32_t infoSize =
      h[14] | (h[15] << 8) | (h[16] << 16) | (std::uint32_t{h[17]} << 24);
  // A 12-byte info header stores the sides as 16-bit values ending at byte 22; the others are read
  // as 32-bit values ending at byte 26.
  if (infoSize == 12) {
    if (n < 22) return false;
    *width = static_cast<std::int16_t>(h[18] | (h[19] << 8));
    *height = static_cast<std::int16_t>(h[20] | (h[21] << 8));
    return true;
  }
  if (n < 26) return false;
  *width = static_cast<std::int32_t>(h[18] | (h[19] << 8) | (h[20] << 16) |
                                     (std::uint32_t{h[21]} << 24));
  *height = static_cast<std::int32_t>(h[22] | (h[23] << 8) | (h[24] << 16) |
                                      (std::uint32_t{h[25]} << 24));
  return true;
}

bool SideAccepted(long side) {
  const long magnitude = side < 0 ? -side : side;  // negative heights mark top-down rows
  return magnitude >= 1 && magnitude <= kMaxTextureImageSide;
}

// How an 8-bit channel fits a mask: left is the number of low bits to drop, right the position of
// the mask's lowest bit. The defaults suit an absent channel, since shifting 8 bits away leaves 0.
struct ChannelShift {
  std::uint32_t mask = 0;
  int right = 0;
  int left = 8;
};

// For the mask 0xF800 the lowest bit is 11 and the highest 15, so right is 11 and left is 8 - 5 =
// 3. A zero mask must return early, because neither search loop would find a set bit to stop at.
ChannelShift ShiftOf(std::uint32_t mask) {
  ChannelShift s;
  s.mask = mask;
  if (mask == 0) return s;
  int low = 0;
  while (!(mask & (1u << low))) ++low;
  int high = 31;
  while (!(mask & (1u << high))) --high;
  s.right = low;
  s.left = 8 - (high - low + 1);
  return s;
}

// A mask wider than 8 bits makes left negative, and the value is then shifted up instead: a 10-bit
// mask gives -2, so c moves up by 2.
std::uint32_t PlaceChannel(std::uint32_t c, const ChannelShift& s) {
  const std::uint32_t v = s.left >= 0 ? (c >> s.left) : (c << -s.left);
  return (v << s.right) & s.mask;
}

// Starting from the "still drawing" code makes the loop run at least once. Any other result ends
// it, and when the attempts run out that same code is returned, which callers see as a failure.
HRESULT LockWhole(IDirectDrawSurface7* surface, DDSURFACEDESC2* desc) {
  HRESULT hr = DDERR_WASSTILLDRAWING;
  for (int i = 0; i < kLockAttempts && hr == DDERR_WASSTILLDRAWING; ++i) {
    hr = surface->Lock(nullptr, desc, 0);
  }
  return hr;
}

// The texture capability bits, or 0 when there is no device or it cannot report them; loading goes
// on with 0. On that path caps may not have been filled in, so use the returned value.
std::uint32_t DeviceTextureCaps(DisplayDevice& display, D3DDEVICEDESC7* caps) {
  IDirect3DDevice7* device = display.Device();
  if (device == nullptr || FAILED(device->GetCaps(caps))) return 0;
  return caps->triCaps.textureCaps;
}

}  // namespace

// dynamic_cast gives null for a null pointer as well as for another class. The result is borrowed
// from the texture, so it must not outlast it without a reference of its own.
IDirectDrawSurface7* SurfaceOf(const Texture* texture) {
  const auto* s = dynamic_cast<const SurfaceTexture*>(texture);
  return s != nullptr ? s->surface() : nullptr;
}

// The result points into name, dot included, and lives only as long as name does: "a.b.TGA" gives
// ".TGA".
const char* FileExtension(const char* name) {
  // Trail bytes of the double-byte code pages and UTF-8 never equal '.', so a byte search for
  // the last '.' is safe for Korean names.
  return name != nullptr ? std::strrchr(name, '.') : nullptr;
}

bool LoadBitmapTexture(DisplayDevice& display, const std::string& path, TextureRules rules,
                       Ref<IDirectDrawSurface7>* out) {
  IDirectDraw7* draw = display.DrawObject();
  if (draw == nullptr || display.Device() == nullptr) return false;
  long peekWidth = 0, peekHeight = 0;
  // Only a header that was read and shows a bad size is refused here; when the peek fails,
  // LoadImageA decides.
  if (PeekBitmapSize(path, &peekWidth, &peekHeight) &&
      (!SideAccepted(peekWidth) || !SideAccepted(peekHeight))) {
    TraceRefusedImage(path, FormatC("image size %ld x %ld (each side must be 1 to %d)", peekWidth,
                                    peekHeight, kMaxTextureImageSide));
    return false;
  }
  // Without LR_LOADFROMFILE, LoadImageA takes the string as a bitmap resource name; the file is
  // tried only when that gives nothing.
  std::unique_ptr<GdiBitmap> bitmap =
      LoadImageA(path.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (!bitmap) {
    bitmap = LoadImageA(path.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE);
  }
  if (!bitmap) {
    TraceRefusedImage(path, "not a readable BMP file");
    return false;
  }
  BITMAP info;
  GetObjectA(*bitmap, &info);
  // Checked again on the decoded bitmap, since the peek may have failed or a resource may have
  // been loaded instead of the file.
  if (!SideAccepted(info.width) || !SideAccepted(info.height)) {
    TraceRefusedImage(path, FormatC("image size %d x %d (each side must be 1 to %d)", info.width,
                                    info.height, kMaxTextureImageSide));
    return false;
  }

  D3DDEVICEDESC7 caps;
  const std::uint32_t textureCaps = DeviceTextureCaps(display, &caps);
  DDSURFACEDESC2 desc;
  if (!DescribeTexture(display, static_cast<std::uint32_t>(info.width),
                       static_cast<std::uint32_t>(info.height),
                       BitmapFormatSearch(rules, info.bitsPixel, textureCaps), &desc)) {
    return false;
  }
  Ref<IDirectDrawSurface7> surface;
  if (FAILED(draw->CreateSurface(&desc, &surface)) || !surface) return false;

  std::unique_ptr<DeviceContext> memoryDC = CreateCompatibleDC(nullptr);
  if (!memoryDC) {
    if (rules == TextureRules::kViewer) {
      DebugOutput("createcompatible dc failed\n");
    } else {
      ReportError("createcompatible dc failed\n");
    }
    return false;
  }
  memoryDC->SelectObject(bitmap.get());
  // The size is read back from the surface because it can differ from the image's. A 100 x 60
  // image on a 128 x 64 surface is stretched over all 128 x 64 texels.
  DDSURFACEDESC2 real;
  surface->GetSurfaceDesc(&real);
  DeviceContext* textureDC = nullptr;
  if (FAILED(surface->GetDC(&textureDC)) || textureDC == nullptr) {
    ReportError("Texter에 이미지 복사 실패..");
    // The bitmap is taken out of the DC on this path too, before both are destroyed. The motion
    // tool then fails, while the viewer keeps the surface although no image was copied into it.
    memoryDC->SelectObject(nullptr);
    if (rules == TextureRules::kMotionTool) return false;
    *out = std::move(surface);
    return true;
  }
  textureDC->StretchBlt(0, 0, static_cast<int>(real.width), static_cast<int>(real.height),
                        memoryDC.get(), 0, 0, info.width, info.height, SRCCOPY);
  // GetDC holds the surface until ReleaseDC, so the DC must be given back before the device can
  // use the texture.
  surface->ReleaseDC(textureDC);
  memoryDC->SelectObject(nullptr);
  *out = std::move(surface);
  return true;
}

bool LoadTargaTexture(DisplayDevice& display, const std::string& path,
                      Ref<IDirectDrawSurface7>* out) {
  IDirectDraw7* draw = display.DrawObject();
  if (draw == nullptr || display.Device() == nullptr) return false;
  TargaImage image;
  {
    // The block frees the raw file bytes once they are decoded; only image is needed from here on.
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, &bytes, &error) || !DecodeTarga(bytes, &image, &error)) {
      TraceRefusedImage(path, error);
      return false;
    }
  }

  D3DDEVICEDESC7 caps;
  const std::uint32_t textureCaps = DeviceTextureCaps(display, &caps);
  DDSURFACEDESC2 desc;
  if (!DescribeTexture(display, static_cast<std::uint32_t>(image.width),
                       static_cast<std::uint32_t>(image.height),
                       TargaFormatSearch(image.bitsPerPixel, textureCaps), &desc)) {
    return false;
  }
  Ref<IDirectDrawSurface7> surface;
  if (FAILED(draw->CreateSurface(&desc, &surface)) || !surface) return false;

  // Packing follows the format and size the surface really has, not those asked for.
  DDSURFACEDESC2 real;
  if (FAILED(surface->GetSurfaceDesc(&real))) return false;
  DDSURFACEDESC2 locked;
  // From here to Unlock there must be no early return, or the surface would stay locked.
  if (FAILED(LockWhole(surface.get(), &locked)) || locked.surface == nullptr) return false;

  const DDPIXELFORMAT& format = real.pixelFormat;
  const ChannelShift r = ShiftOf(format.rBitMask), g = ShiftOf(format.gBitMask),
                     b = ShiftOf(format.bBitMask), a = ShiftOf(format.alphaBitMask);
  // Stored as 32-bit or 16-bit words; other sizes (a 24-bit or palette format offered by some
  // device) are written with their own byte count so rows never overrun.
  const int bytesPerTexel = format.bitCount == 32   ? 4
                            : format.bitCount == 24 ? 3
                            : format.bitCount <= 8  ? 1
                                                    : 2;
  // Unlike a BMP, the image is not scaled: a 100 x 60 image in a 128 x 64 texture fills only its
  // first 100 columns and 60 rows. Taking the smaller side also keeps the loops inside both
  // buffers.
  const int width = std::min(static_cast<int>(real.width), image.width);
  const int height = std::min(static_cast<int>(real.height), image.height);
  auto* base = static_cast<std::uint8_t*>(locked.surface);
  for (int y = 0; y < height; ++y) {
    // Surface rows lie pitch bytes apart, which can be more than their texels take. Source rows
    // step by the full image width even when fewer texels are copied.
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * locked.pitch;
    const std::uint32_t* source = &image.pixels[static_cast<std::size_t>(y) * image.width];
    for (int x = 0; x < width; ++x) {
      // Pixels hold red in the top byte, then green, blue and alpha. For 5-6-5 masks 0xFF8000FF
      // becomes 0xF800 + 0x0400 + 0 = 0xFC00, with alpha dropped by its zero mask.
      const std::uint32_t p = source[x];
      const std::uint32_t value = PlaceChannel(p >> 24, r) + PlaceChannel((p >> 16) & 0xFF, g) +
                                  PlaceChannel((p >> 8) & 0xFF, b) + PlaceChannel(p & 0xFF, a);
      std::uint8_t* texel = row + static_cast<std::ptrdiff_t>(x) * bytesPerTexel;
      // Lowest byte first, so 0xFC00 is stored as 00 FC.
      for (int i = 0; i < bytesPerTexel; ++i)
        texel[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }
  surface->Unlock(nullptr);
  *out = std::move(surface);
  return true;
}

void NoteTextureFailure(LoadProblems* problems, const std::string& name, const std::string& path) {
  if (problems == nullptr) return;
  // The file is opened only to choose the message. One that opens is noted as unreadable whichever
  // loading step failed; one that cannot be opened counts as missing.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  problems->Add(f != nullptr ? UnreadableTextureProblem(name, path)
                             : MissingTextureProblem(name, path));
}

int LoadTextureFile(DisplayDevice& display, const std::string& folder, const char* name,
                    TextureEntry* entry, LoadProblems* problems) {
  entry->texture.reset();
  if (name == nullptr) return 0;
  // The folder is joined to the bare name, so a path inside name plays no part in where the file
  // is sought.
  const std::string bare = BareFileName(name);
  const char* extension = FileExtension(bare.c_str());
  if (extension == nullptr) {
    ReportNotice("파일확장자명이 잘못되었습니다.");
    return 0;
  }
  const std::string path = JoinPath(folder, bare);
  const bool bitmap = strcasecmp(extension, ".bmp") == 0;
  // Another kind counts as handled and returns 1 without looking for the file, so callers must
  // test entry->texture before using it.
  if (!bitmap && strcasecmp(extension, ".tga") != 0) {
    if (problems != nullptr) problems->Add(TextureKindProblem(bare, extension));
    return 1;
  }
  Ref<IDirectDrawSurface7> surface;
  const bool loaded = bitmap ? LoadBitmapTexture(display, path, TextureRules::kViewer, &surface)
                             : LoadTargaTexture(display, path, &surface);
  if (!loaded) {
    NoteTextureFailure(problems, bare, path);
    return 0;
  }
  entry->texture = std::make_unique<SurfaceTexture>(std::move(surface));
  return 1;
}

std::unique_ptr<Texture> SceneTextureLoader::LoadTexture(const std::string& folder,
                                                         const char* name) {
  // The status is dropped: a null texture stands both for a failure and for a kind that is not
  // loaded.
  TextureEntry entry;
  LoadTextureFile(display_, folder, name, &entry, problems_);
  return std::move(entry.texture);
}

void SceneTextureLoader::SelectTexture(Texture* texture) {
  // A null texture, or one that is not a SurfaceTexture, clears stage 0. Without a device nothing
  // happens.
  if (IDirect3DDevice7* device = display_.Device()) device->SetTexture(0, SurfaceOf(texture));
}

Ref<IDirectDrawSurface7> CreateRenderTexture(DisplayDevice& display) {
  IDirectDraw7* draw = display.DrawObject();
  IDirect3DDevice7* device = display.Device();
  IDirectDrawSurface7* back = display.BackBuffer();
  if (draw == nullptr || device == nullptr || back == nullptr) return nullptr;

  DDSURFACEDESC2 backDesc;
  back->GetSurfaceDesc(&backDesc);
  std::unique_ptr<GdiBitmap> bitmap;
  {
    // A small system-memory surface exists only to lend its DC to CreateCompatibleBitmap; if it
    // has no DC, null is passed instead. It is released at the end of the block.
    DDSURFACEDESC2 scratchDesc;
    scratchDesc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    scratchDesc.width = 16;
    scratchDesc.height = 16;
    scratchDesc.caps.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    Ref<IDirectDrawSurface7> scratch;
    if (FAILED(draw->CreateSurface(&scratchDesc, &scratch)) || !scratch) {
      DebugOutput("Couldn't Create a Temp Surface \n");
      return nullptr;
    }
    DeviceContext* dc = nullptr;
    const bool haveDC = SUCCEEDED(scratch->GetDC(&dc)) && dc != nullptr;
    bitmap = CreateCompatibleBitmap(haveDC ? dc : nullptr, kRenderTextureSide, kRenderTextureSide);
    if (haveDC) scratch->ReleaseDC(dc);
  }
  if (!bitmap) return nullptr;

  D3DDEVICEDESC7 caps;
  if (FAILED(device->GetCaps(&caps))) return nullptr;
  // This only leaves a trace; creation carries on.
  if (!(caps.devCaps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM)) {
    DebugOutput(
        "WARNING! TRYING TO FORCE A TEXTURE INTO AGP ON A DEVICE THAT CANT TEXTURE FROM THERE. "
        "WATCH OUT\n");
  }

  DDSURFACEDESC2 desc;
  desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
  // Devices with hardware rasterization get the texture in video memory, others in system memory.
  desc.caps.caps =
      DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE |
      ((caps.devCaps & D3DDEVCAPS_HWRASTERIZATION) ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
  desc.textureStage = 0;
  // Only the bitmap's width and height are used; its pixels are never copied.
  std::uint32_t width = static_cast<std::uint32_t>(bitmap->width());
  std::uint32_t height = static_cast<std::uint32_t>(bitmap->height());
  // The size rules run on a copy of the caps with the maximum sides raised out of reach, so they
  // cannot cut one side alone. The loop below then halves both together: with a maximum width of
  // 128, 256 x 256 becomes 128 x 128. A reported limit of 0 counts as 256.
  D3DDEVICEDESC7 sizeCaps = caps;
  sizeCaps.maxTextureWidth = sizeCaps.maxTextureHeight = 1u << 30;  // limits apply by halving
  ApplyTextureSizeRules(sizeCaps, &width, &height);
  const std::uint32_t maxWidth = caps.maxTextureWidth != 0 ? caps.maxTextureWidth : 256;
  const std::uint32_t maxHeight = caps.maxTextureHeight != 0 ? caps.maxTextureHeight : 256;
  while ((width > maxWidth || height > maxHeight) && width > 1 && height > 1) {
    width /= 2;
    height /= 2;
  }
  desc.width = width;
  desc.height = height;

  DDSURFACEDESC2 mode;
  // If the display mode cannot be read, 32 bits are assumed for the format search.
  const int displayBits =
      SUCCEEDED(draw->GetDisplayMode(&mode)) ? static_cast<int>(mode.pixelFormat.bitCount) : 32;
  TextureFormatSearch search = RenderTextureFormatSearch(displayBits);
  if (!ChooseTextureFormat(*device, &search)) {
    DebugOutput("Render texture: no 16-bit texture format\n");
    return nullptr;
  }
  desc.pixelFormat = search.format;
  Ref<IDirectDrawSurface7> texture;
  HRESULT hr = draw->CreateSurface(&desc, &texture);
  if (FAILED(hr) || !texture) {
    TraceFailure(kDisplaySourceName, __LINE__, hr, "Render texture: the surface cannot be made");
    return nullptr;
  }

  // The depth buffer copies the caps and pixel format of the one attached to the current render
  // target, so a target with a depth buffer must be set before this is called.
  Ref<IDirectDrawSurface7> target;
  Ref<IDirectDrawSurface7> targetDepth;
  DDSCAPS2 depthCaps;
  depthCaps.caps = DDSCAPS_ZBUFFER;
  DDSURFACEDESC2 targetDepthDesc;
  if (FAILED(device->GetRenderTarget(&target)) || !target ||
      FAILED(target->GetAttachedSurface(&depthCaps, &targetDepth)) || !targetDepth ||
      FAILED(targetDepth->GetSurfaceDesc(&targetDepthDesc))) {
    DebugOutput("Render texture: the render target has no depth buffer\n");
    return nullptr;
  }
  DDSURFACEDESC2 depthDesc;
  depthDesc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  // Same size as the texture after halving, since the two are used together as a render target.
  depthDesc.width = width;
  depthDesc.height = height;
  depthDesc.caps = targetDepthDesc.caps;
  depthDesc.pixelFormat = targetDepthDesc.pixelFormat;
  Ref<IDirectDrawSurface7> depth;
  hr = draw->CreateSurface(&depthDesc, &depth);
  // Attaching makes the texture hold its own reference to the depth surface, so the local one can
  // go on return.
  if (SUCCEEDED(hr) && depth) hr = texture->AddAttachedSurface(depth.get());
  if (FAILED(hr) || !depth) {
    // A call can report success and still leave no surface; E_FAIL then stands in for the success
    // code in the trace.
    TraceFailure(kDisplaySourceName, __LINE__, FAILED(hr) ? hr : E_FAIL,
                 "Render texture: its depth buffer cannot be made");
    return nullptr;
  }
  return texture;
}

}  // namespace tervalo
