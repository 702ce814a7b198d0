// The surface and clipper of the software platform. Pixels live in system memory; the rasterizer
// reads and writes them directly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/argb_image.h"
#include "platform/gfx/pixel_format.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/surface_dc.h"

namespace tervalo::gfx {

class SoftwareClipper final : public IDirectDrawClipper {
 public:
  HRESULT SetHWnd(std::uint32_t flags, GfxWindow* window) override;
  GfxWindow* window() const override { return window_; }

 private:
  GfxWindow* window_ = nullptr;
};

class SoftwareSurface;

// A copy of a surface's pixels kept elsewhere (a hardware device's), which may be newer than the
// surface's own. The surface asks it to write them back before its pixels are read or changed
// through the surface's interface, and tells it when it goes.
class SurfaceMirror {
 public:
  virtual void BeforeCpuAccess(SoftwareSurface& surface) = 0;
  virtual void SurfaceGone(SoftwareSurface& surface) = 0;

 protected:
  ~SurfaceMirror() = default;
};

class SoftwareSurface final : public IDirectDrawSurface7 {
 public:
  ~SoftwareSurface() override;

  // A colour or depth surface of width × height pixels of kind (sizes already checked), or the
  // primary surface (no pixels) when primary. Null when the memory cannot be had.
  static Ref<SoftwareSurface> Make(PixelKind kind, int width, int height, DDSCAPS2 caps,
                                   bool primary);

  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
  HRESULT Lock(const RECT* rect, DDSURFACEDESC2* desc, std::uint32_t flags) override;
  HRESULT Unlock(const RECT* rect) override;
  HRESULT Blt(const RECT* destRect, IDirectDrawSurface7* src, const RECT* srcRect,
              std::uint32_t flags) override;
  HRESULT GetDC(DeviceContext** dc) override;
  HRESULT ReleaseDC(DeviceContext* dc) override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT AddAttachedSurface(IDirectDrawSurface7* attached) override;
  HRESULT DeleteAttachedSurface(std::uint32_t flags, IDirectDrawSurface7* attached) override;
  HRESULT GetAttachedSurface(const DDSCAPS2* caps, Ref<IDirectDrawSurface7>* out) override;

  PixelKind kind() const { return kind_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }
  const DDSCAPS2& caps() const { return caps_; }
  bool primary() const { return primary_; }
  bool busy() const { return locked_ || dc_ != nullptr; }
  std::uint8_t* Row(int y) { return first_ + static_cast<std::size_t>(y) * pitch_; }
  const std::uint8_t* Row(int y) const { return first_ + static_cast<std::size_t>(y) * pitch_; }
  SoftwareSurface* depth() const { return depth_.get(); }
  // Every change of the pixels bumps the version (texture caches compare it).
  void Touch() { ++version_; }
  std::uint64_t version() const { return version_; }
  // The pixels as 0xAARRGGBB, rows width apart; kept until the surface changes.
  const std::uint32_t* Argb();
  // The mirror (not owned; null: none) that must outlive its attachment or detach itself.
  void SetMirror(SurfaceMirror* mirror) { mirror_ = mirror; }
  SurfaceMirror* mirror() const { return mirror_; }
  // Brings the mirror's newer pixels back (no-op without a mirror).
  void SyncFromMirror() const {
    if (mirror_) mirror_->BeforeCpuAccess(const_cast<SoftwareSurface&>(*this));
  }
  // Row y's pixels as 0xAARRGGBB into out (width of them).
  void DecodeRow(int y, std::uint32_t* out) const;

 private:
  SoftwareSurface() = default;
  HRESULT ShowOnWindow(const RECT* destRect, SoftwareSurface* src, const RECT& srcRect);

  PixelKind kind_ = PixelKind::kNone;
  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  DDSCAPS2 caps_;
  bool primary_ = false;
  bool locked_ = false;
  std::unique_ptr<std::uint8_t[]> pixels_;
  std::uint8_t* first_ = nullptr;  // row 0 inside pixels_, on a cache line boundary
  Ref<SoftwareSurface> depth_;
  Ref<IDirectDrawClipper> clipper_;
  // What the DC copies its rows from.
  struct DcRows final : SurfaceRows {
    explicit DcRows(SoftwareSurface* s) : surface(s) {}
    void ReadRows(int y0, int y1, std::uint32_t* out) override;
    SoftwareSurface* surface;
  };
  DcRows dcRows_{this};
  ArgbImage presentFrame_;  // the primary surface's scratch for ShowOnWindow
  std::unique_ptr<DeviceContext> dc_;
  std::uint64_t version_ = 1;
  std::uint64_t argbVersion_ = 0;
  std::vector<std::uint32_t> argb_;
  SurfaceMirror* mirror_ = nullptr;
};

// The software surface behind a surface of this platform; null for null or for a surface that
// another platform made (the caller refuses it).
inline SoftwareSurface* ToSoftwareSurface(IDirectDrawSurface7* s) {
  return dynamic_cast<SoftwareSurface*>(s);
}

}  // namespace tervalo::gfx
