/*
 * Stores surface pixels in ordinary memory and moves them between surfaces, device contexts and
 * windows. Conversions go through 32-bit ARGB: a row is decoded from its own format, stretched or
 * compared, and encoded again. Code that uses a surface's own pixels first calls SyncFromMirror,
 * and code that changed them ends with Touch, which the cached ARGB image relies on. A primary
 * surface has no pixels, so a blit onto it builds a frame and hands it to the window of its
 * clipper. The last part copies a surface out as an image and provides a window that records the
 * frames it is shown.
 */
#include "platform/gfx/software_surface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gfx/argb_image.h"
#include "platform/gfx/gfx_window.h"
#include "platform/gfx/surface_dc.h"

namespace tervalo::gfx {

// Keeps a plain pointer, so the window must outlive the clipper or be replaced by a later call.
HRESULT SoftwareClipper::SetHWnd(std::uint32_t flags, GfxWindow* window) {
  if (flags != 0) return DDERR_INVALIDPARAMS;
  window_ = window;
  return S_OK;
}

// Returns null only when the pixel memory cannot be allocated. A primary surface gets no pixel
// memory at all, which is why the other methods turn it away before they touch rows.
Ref<SoftwareSurface> SoftwareSurface::Make(PixelKind kind, int width, int height, DDSCAPS2 caps,
                                           bool primary) {
  Ref<SoftwareSurface> s = Ref<SoftwareSurface>::Adopt(new SoftwareSurface);
  s->kind_ = kind;
  s->width_ = width;
  s->height_ = height;
  s->caps_ = caps;
  s->primary_ = primary;
  if (!primary) {
    // Rows padded to 4 bytes like a DIB; the extra 16 bytes let span loops read one pixel past
    // the end without a branch. Row 0 starts on a cache line: threads drawing side by side
    // tiles (whose edges fall on multiples of 64 bytes in rows of such pitches) then never
    // write into the same line.
    constexpr std::size_t kLine = 64;
    // Five pixels of 2 bytes take 10 bytes, and (10 + 3) & ~3 gives a pitch of 12.
    s->pitch_ = (width * BytesPerPixel(kind) + 3) & ~3;
    // The trailing parentheses zero the memory, so a new surface starts with all bits clear.
    s->pixels_.reset(new (std::nothrow)
                         std::uint8_t[static_cast<std::size_t>(s->pitch_) * height + 16 + kLine]());
    if (!s->pixels_) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(s->pixels_.get());
    // Skips to the next multiple of 64: an address with remainder 48 moves on by 16 bytes, and one
    // with remainder 0 stays. At most 63 bytes are skipped, which the extra kLine bytes cover.
    s->first_ = s->pixels_.get() + ((kLine - address % kLine) % kLine);
  }
  return s;
}

// Tells the mirror while this object is still whole, so the mirror can let go of it.
SoftwareSurface::~SoftwareSurface() {
  if (mirror_) mirror_->SurfaceGone(*this);
}

HRESULT SoftwareSurface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
  if (!desc) return DDERR_INVALIDPARAMS;
  *desc = DDSURFACEDESC2{};
  desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  // A primary surface has no rows to address, so its pitch is not marked as valid.
  if (!primary_) desc->flags |= DDSD_PITCH;
  if (caps_.caps & DDSCAPS_TEXTURE) desc->flags |= DDSD_TEXTURESTAGE;
  desc->width = static_cast<std::uint32_t>(width_);
  desc->height = static_cast<std::uint32_t>(height_);
  desc->pitch = pitch_;
  desc->pixelFormat = DescribePixelKind(kind_);
  desc->caps = caps_;
  return S_OK;
}

// The lock flags are ignored. The rectangle only moves the returned pointer to its top left pixel;
// width, height and pitch still describe the whole surface. With left 10 and 2 bytes a pixel, the
// pointer lies 20 bytes into row r.top.
HRESULT SoftwareSurface::Lock(const RECT* rect, DDSURFACEDESC2* desc, std::uint32_t) {
  if (!desc) return DDERR_INVALIDPARAMS;
  if (primary_) return DDERR_UNSUPPORTED;
  if (busy()) return DDERR_SURFACEBUSY;
  RECT r{0, 0, width_, height_};
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > width_ || rect->bottom > height_ ||
        rect->left >= rect->right || rect->top >= rect->bottom) {
      return DDERR_INVALIDRECT;
    }
    r = *rect;
  }
  SyncFromMirror();
  // This call resets the whole desc, so the surface pointer and its flag have to be set after it.
  GetSurfaceDesc(desc);
  desc->flags |= DDSD_LPSURFACE;
  desc->surface = Row(r.top) + static_cast<std::size_t>(r.left) * BytesPerPixel(kind_);
  locked_ = true;
  return S_OK;
}

HRESULT SoftwareSurface::Unlock(const RECT*) {
  if (!locked_) return DDERR_NOTLOCKED;
  locked_ = false;
  // The caller wrote through a raw pointer, so each unlock counts as a change, even after a lock
  // used only for reading.
  Touch();
  return S_OK;
}

// Decodes the surface only when its version differs from the cached one. The pointer leads into
// argb_, so a later call may rewrite or move what it points to.
const std::uint32_t* SoftwareSurface::Argb() {
  SyncFromMirror();
  if (argbVersion_ != version_) {
    argb_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
      DecodeRow(y, argb_.data() + static_cast<std::size_t>(y) * width_);
    argbVersion_ = version_;
  }
  return argb_.data();
}

// Writes width_ values to out. It does not call SyncFromMirror, so callers must have done that.
void SoftwareSurface::DecodeRow(int y, std::uint32_t* out) const {
  const std::uint8_t* row = Row(y);
  const int bytes = BytesPerPixel(kind_);
  // The 32-bit colour kinds without the per-pixel switch: the render targets and the sheets.
  if (kind_ == PixelKind::kArgb8888) {
    std::memcpy(out, row, static_cast<std::size_t>(width_) * 4);
    return;
  }
  if (kind_ == PixelKind::kXrgb8888) {
    std::memcpy(out, row, static_cast<std::size_t>(width_) * 4);
    // The unused top byte may hold anything, so it is made opaque: 0x00123456 becomes 0xFF123456.
    for (int x = 0; x < width_; ++x) out[x] |= 0xFF000000u;
    return;
  }
  for (int x = 0; x < width_; ++x) out[x] = DecodePixel(kind_, LoadRaw(row + x * bytes, bytes));
}

namespace {

// Right and bottom are exclusive, and an empty rectangle is refused, so the callers divide by
// sizes of at least 1.
bool ValidRect(const RECT& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
         r.top < r.bottom;
}

// Source coordinate of destination pixel d of a stretch from n source pixels onto m.
inline int Stretch(int d, int n, int m) {
  // Samples at pixel centres. Four source pixels onto two pick 1 and 3, two onto four pick 0, 0,
  // 1, 1, and equal sizes give d itself. For d from 0 to m - 1 the result stays below n, so it
  // needs no clamp.
  return static_cast<int>((static_cast<std::int64_t>(2 * d + 1) * n) /
                          (2 * static_cast<std::int64_t>(m)));
}

}  // namespace

// Copies with nearest-pixel stretching and converts between colour formats. There is no blending
// or colour key; alpha is copied as a plain value where the format has it.
HRESULT SoftwareSurface::Blt(const RECT* destRect, IDirectDrawSurface7* srcSurface,
                             const RECT* srcRect, std::uint32_t flags) {
  if (flags & DDBLT_COLORFILL) return DDERR_UNSUPPORTED;
  if (!srcSurface) return DDERR_INVALIDPARAMS;
  SoftwareSurface* src = ToSoftwareSurface(srcSurface);
  if (!src) return DDERR_INVALIDPARAMS;
  if (src->primary_ || IsDepthKind(src->kind_) || IsDepthKind(kind_)) return DDERR_UNSUPPORTED;
  if (busy() || src->busy()) return DDERR_SURFACEBUSY;
  src->SyncFromMirror();
  // The destination is synced too, because a blit to part of it leaves its other pixels in place.
  SyncFromMirror();
  RECT sr{0, 0, src->width_, src->height_};
  if (srcRect) {
    if (!ValidRect(*srcRect, src->width_, src->height_)) return DDERR_INVALIDRECT;
    sr = *srcRect;
  }
  // This must come before the check of destRect, which for a primary surface is in screen
  // coordinates and may reach outside the window.
  if (primary_) return ShowOnWindow(destRect, src, sr);

  RECT dr{0, 0, width_, height_};
  if (destRect) {
    if (!ValidRect(*destRect, width_, height_)) return DDERR_INVALIDRECT;
    dr = *destRect;
  }
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const int sb = BytesPerPixel(src->kind_), db = BytesPerPixel(kind_);
  // The source is decoded first, so a blit of a surface onto itself reads the old pixels.
  std::vector<std::uint32_t> line(static_cast<std::size_t>(sw));
  std::vector<std::uint32_t> copy;
  const bool self = src == this;
  if (self) copy.assign(Argb(), Argb() + static_cast<std::size_t>(width_) * height_);
  for (int y = 0; y < dh; ++y) {
    // With sr.top 10, four source rows and two destination rows, this reads rows 11 and 13.
    const int syy = sr.top + Stretch(y, sh, dh);
    for (int x = 0; x < sw; ++x) {
      line[x] = self ? copy[static_cast<std::size_t>(syy) * width_ + sr.left + x]
                     : DecodePixel(src->kind_, LoadRaw(src->Row(syy) + (sr.left + x) * sb, sb));
    }
    std::uint8_t* out = Row(dr.top + y) + dr.left * db;
    for (int x = 0; x < dw; ++x)
      StoreRaw(out + x * db, db, EncodePixel(kind_, line[Stretch(x, sw, dw)]));
  }
  Touch();
  return S_OK;
}

// Presents sr of src in the clipper's window. destRect is in screen coordinates, and null means
// the whole client area. With no window, or nothing visible, the call succeeds and shows no frame.
HRESULT SoftwareSurface::ShowOnWindow(const RECT* destRect, SoftwareSurface* src, const RECT& sr) {
  GfxWindow* window = clipper_ ? clipper_->window() : nullptr;
  if (!window) return S_OK;
  const RECT client = window->ClientRectOnScreen();
  const RECT dr = destRect ? *destRect : client;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  if (dw <= 0 || dh <= 0) return DDERR_INVALIDRECT;
  // Clipping limits which pixels are produced but not the scale, which still follows the full dr.
  // If 100 source pixels go to 200 and the first 50 are hidden, the first visible one reads source
  // column 25.
  RECT visible = dr;
  visible.left = std::max(visible.left, client.left);
  visible.top = std::max(visible.top, client.top);
  visible.right = std::min(visible.right, client.right);
  visible.bottom = std::min(visible.bottom, client.bottom);
  if (visible.left >= visible.right || visible.top >= visible.bottom) return S_OK;
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  // Kept between presents: a frame a present spares the allocation and its page faults.
  ArgbImage& frame = presentFrame_;
  frame.width = visible.right - visible.left;
  frame.height = visible.bottom - visible.top;
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
  const int sb = BytesPerPixel(src->kind_);
  const bool unscaled = sw == dw && sh == dh;
  for (int y = 0; y < frame.height; ++y) {
    const int dy = visible.top + y - dr.top;
    const int sy = sr.top + Stretch(dy, sh, dh);
    // At equal sizes Stretch returns its input, so the visible part of a row is contiguous and can
    // be copied whole. Other colour formats take the slower loop below.
    if (unscaled && (src->kind_ == PixelKind::kXrgb8888 || src->kind_ == PixelKind::kArgb8888)) {
      std::uint32_t* out = &frame.At(0, y);
      std::memcpy(out,
                  src->Row(sy) + static_cast<std::size_t>(sr.left + visible.left - dr.left) * 4,
                  static_cast<std::size_t>(frame.width) * 4);
      for (int x = 0; x < frame.width; ++x) out[x] |= 0xFF000000u;
      continue;
    }
    const std::uint8_t* row = src->Row(sy);
    for (int x = 0; x < frame.width; ++x) {
      const int dx = visible.left + x - dr.left;
      const int sx = sr.left + Stretch(dx, sw, dw);
      frame.At(x, y) = DecodePixel(src->kind_, LoadRaw(row + sx * sb, sb)) | 0xFF000000u;
    }
  }
  // The frame's position is relative to the client area, so the client's screen origin is
  // subtracted.
  window->ShowFrame(frame, visible.left - client.left, visible.top - client.top);
  return S_OK;
}

// The surface owns the context and lends out a plain pointer, which is valid until ReleaseDC. Only
// one can be out at a time.
HRESULT SoftwareSurface::GetDC(DeviceContext** dc) {
  if (!dc) return DDERR_INVALIDPARAMS;
  if (primary_ || IsDepthKind(kind_)) return DDERR_UNSUPPORTED;
  if (dc_) return DDERR_DCALREADYCREATED;
  if (locked_) return DDERR_SURFACEBUSY;
  SyncFromMirror();  // the DC's rows come from the surface's own pixels
  dc_ = CreateSurfaceDC(width_, height_, BytesPerPixel(kind_) * 8, &dcRows_);
  if (!dc_) return DDERR_NODC;
  *dc = dc_.get();
  return S_OK;
}

HRESULT SoftwareSurface::ReleaseDC(DeviceContext* dc) {
  if (!dc_ || dc != dc_.get()) return DDERR_NODC;
  // Only pixels the DC changed are written back, so untouched ones keep their exact bits
  // (alpha included). The surface cannot change while its DC is out, so its own pixels are what
  // the DC started from.
  const int bytes = BytesPerPixel(kind_);
  bool changed = false;
  std::vector<std::uint32_t> before(static_cast<std::size_t>(width_));
  ForEachLoadedRow(*dc_, [&](int y, const std::uint32_t* drawn) {
    DecodeRow(y, before.data());
    std::uint8_t* row = Row(y);
    for (int x = 0; x < width_; ++x) {
      // Alpha is left out of the comparison: an old 0x80102030 drawn as 0x00102030 counts as
      // unchanged and keeps its 0x80. A pixel that did change is stored as opaque.
      const std::uint32_t v = drawn[x] | 0xFF000000u;
      if (v != (before[static_cast<std::size_t>(x)] | 0xFF000000u)) {
        StoreRaw(row + x * bytes, bytes, EncodePixel(kind_, v));
        changed = true;
      }
    }
  });
  // The context may go only now, as the loop above reads its rows. Touch is skipped when nothing
  // changed, so the cached ARGB image remains usable.
  dc_.reset();
  if (changed) Touch();
  return S_OK;
}

// Fills out with rows y0 up to but not including y1, packed at width_ values each. It decodes the
// same way as ReleaseDC, so pixels the context leaves alone compare equal there.
void SoftwareSurface::DcRows::ReadRows(int y0, int y1, std::uint32_t* out) {
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = out + static_cast<std::size_t>(y - y0) * surface->width_;
    surface->DecodeRow(y, row);
    for (int x = 0; x < surface->width_; ++x) row[x] |= 0xFF000000u;
  }
}

HRESULT SoftwareSurface::SetClipper(IDirectDrawClipper* clipper) {
  // The clipper's window is looked up at each present, so a later SetHWnd takes effect with the
  // next blit.
  clipper_ = Ref<IDirectDrawClipper>(clipper);
  return S_OK;
}

HRESULT SoftwareSurface::AddAttachedSurface(IDirectDrawSurface7* attached) {
  if (!attached || attached == this) return DDERR_INVALIDPARAMS;
  SoftwareSurface* z = ToSoftwareSurface(attached);
  if (depth_) return DDERR_SURFACEALREADYATTACHED;
  // The depth surface must match this one's size exactly. A depth surface cannot have an
  // attachment itself, which rules out reference cycles.
  if (!z || !IsDepthKind(z->kind_) || IsDepthKind(kind_) || primary_ || z->width_ != width_ ||
      z->height_ != height_) {
    return DDERR_CANNOTATTACHSURFACE;
  }
  depth_ = Ref<SoftwareSurface>(z);
  return S_OK;
}

HRESULT SoftwareSurface::DeleteAttachedSurface(std::uint32_t, IDirectDrawSurface7* attached) {
  // A null argument detaches whatever depth surface is present.
  if (!depth_ || (attached && attached != depth_.get())) return DDERR_NOTFOUND;
  depth_.Release();
  return S_OK;
}

HRESULT SoftwareSurface::GetAttachedSurface(const DDSCAPS2* caps, Ref<IDirectDrawSurface7>* out) {
  if (!caps || !out) return DDERR_INVALIDPARAMS;
  // Each requested caps bit must be present on the depth surface. Extra bits on the surface do no
  // harm, but one requested bit it lacks gives DDERR_NOTFOUND.
  if (!depth_ || (caps->caps & ~depth_->caps_.caps) != 0) return DDERR_NOTFOUND;
  *out = Ref<IDirectDrawSurface7>(depth_.get());
  return S_OK;
}

}  // namespace tervalo::gfx

namespace tervalo {

// Copies the pixels, so the image stays valid after the surface changes or goes away. Primary and
// depth surfaces are refused.
HRESULT ReadSurfacePixels(IDirectDrawSurface7* surface, ArgbImage* out) {
  if (!surface || !out) return E_INVALIDARG;
  gfx::SoftwareSurface* s = gfx::ToSoftwareSurface(surface);
  if (!s || s->primary() || gfx::IsDepthKind(s->kind())) return E_INVALIDARG;
  if (s->busy()) return DDERR_SURFACEBUSY;
  const std::uint32_t* argb = s->Argb();
  out->width = s->width();
  out->height = s->height();
  out->pixels.assign(argb, argb + static_cast<std::size_t>(s->width()) * s->height());
  return S_OK;
}

CapturedWindow::CapturedWindow(int width, int height, int left, int top)
    : clientOnScreen_{left, top, left + width, top + height} {
  // Also corrects the rectangle set above when a size is negative, and allocates the pixels.
  Resize(width, height);
}

void CapturedWindow::MoveTo(int left, int top) {
  const int w = clientOnScreen_.right - clientOnScreen_.left;
  const int h = clientOnScreen_.bottom - clientOnScreen_.top;
  clientOnScreen_ = RECT{left, top, left + w, top + h};
}

// Keeps the top left corner, treats negative sizes as zero and discards the recorded picture,
// leaving opaque white.
void CapturedWindow::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  clientOnScreen_.right = clientOnScreen_.left + width;
  clientOnScreen_.bottom = clientOnScreen_.top + height;
  pixels_.width = width;
  pixels_.height = height;
  pixels_.pixels.assign(static_cast<std::size_t>(width) * height, 0xFFFFFFFFu);
}

void CapturedWindow::ShowFrame(const ArgbImage& frame, int x, int y) {
  // Counts each call, including frames that fall wholly outside the window.
  ++framesShown_;
  // Clips columns in frame coordinates: a frame 10 wide at x = -3 on a window 5 wide gives columns
  // 3 to 7, which land at 0 to 4. Without the test below, a frame outside the window would give
  // memcpy a negative count.
  const int col0 = std::max(0, -x), col1 = std::min(frame.width, pixels_.width - x);
  if (col0 >= col1) return;
  for (int row = 0; row < frame.height; ++row) {
    const int ty = y + row;
    if (ty < 0 || ty >= pixels_.height) continue;
    std::memcpy(&pixels_.At(x + col0, ty),
                frame.pixels.data() + static_cast<std::size_t>(row) * frame.width + col0,
                static_cast<std::size_t>(col1 - col0) * sizeof(std::uint32_t));
  }
}

}  // namespace tervalo
