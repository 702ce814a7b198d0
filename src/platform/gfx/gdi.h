// Window-system drawing on surfaces and bitmaps: DCs with text and stretching blits, and BMP
// loading into bitmaps. Text uses a system font with Korean glyphs; strings are UTF-8.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/gdi_types.h"

namespace tervalo {

class DeviceContext;

// A bitmap in memory (a DIB section): width × height pixels of bitsPerPixel, the depth of the
// file it came from (or of the DC it was made compatible with).
class GdiBitmap {
 public:
  ~GdiBitmap();
  GdiBitmap(const GdiBitmap&) = delete;
  GdiBitmap& operator=(const GdiBitmap&) = delete;
  int width() const;
  int height() const;
  int bitsPerPixel() const;

  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }
  explicit GdiBitmap(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// A drawing context: over a surface's pixels (IDirectDrawSurface7::GetDC, owned by the surface)
// or a memory DC (CreateCompatibleDC) that draws into the bitmap selected into it.
// Defaults: black text on an opaque white background, the system font (16-pixel rows).
class DeviceContext {
 public:
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // Draws length bytes of UTF-8 text (length < 0: up to the terminator) with its cell's top-left
  // at (x, y). False when there is nothing to draw on or no font.
  bool TextOutA(int x, int y, const char* text, int length);
  // TRANSPARENT or OPAQUE; returns the previous mode (0 for an unknown mode, which is refused).
  int SetBkMode(int mode);
  // Return the previous colour.
  COLORREF SetTextColor(COLORREF color);
  COLORREF SetBkColor(COLORREF color);
  // Memory DCs: draws into bitmap from now on (not owned; null deselects); returns the previous.
  GdiBitmap* SelectObject(GdiBitmap* bitmap);
  // Copies src's rectangle (sx, sy, sw, sh) onto (x, y, w, h) here, scaling smoothly. rop must be
  // SRCCOPY. False when either DC has nothing to draw on or a size is not positive.
  bool StretchBlt(int x, int y, int w, int h, DeviceContext* src, int sx, int sy, int sw, int sh,
                  std::uint32_t rop);
  // The size of what the DC draws on (0 × 0 for a memory DC without a bitmap) and its depth.
  int width() const;
  int height() const;
  int bitsPerPixel() const;

  struct Impl;
  Impl& impl() { return *impl_; }
  explicit DeviceContext(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// Maximum side of a bitmap that LoadImageA accepts, in pixels; larger files are refused.
inline constexpr int kMaxBitmapSide = 16384;

// Loads a BMP. Without LR_LOADFROMFILE, name is a resource of the program (there are none: null).
// With it, name is a file path. type must be IMAGE_BITMAP; cx, cy 0 keep the file's size.
// Null when the file is missing, damaged, not a BMP, or larger than kMaxBitmapSide.
std::unique_ptr<GdiBitmap> LoadImageA(const char* name, std::uint32_t type, int cx, int cy,
                                      std::uint32_t flags);
// Fills *out with the bitmap's size and depth; returns the bytes written (sizeof(BITMAP)).
int GetObjectA(const GdiBitmap& bitmap, BITMAP* out);
// A memory DC compatible with dc (may be null); never null.
std::unique_ptr<DeviceContext> CreateCompatibleDC(DeviceContext* dc);
// A bitmap of width × height pixels (white) at dc's depth (32 when dc is null); null for a
// size outside 1..kMaxBitmapSide.
std::unique_ptr<GdiBitmap> CreateCompatibleBitmap(DeviceContext* dc, int width, int height);
// A 32-bit DC that draws straight onto width × height pixels of 0xFFRRGGBB, rows width apart
// (not owned; they must outlive the DC). What it draws is what a surface DC over the same
// pixels writes back. Null for a null pixels pointer or a side below 1.
std::unique_ptr<DeviceContext> CreatePixelsDC(std::uint32_t* pixels, int width, int height);

}  // namespace tervalo
