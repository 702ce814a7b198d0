// Rasterization of screen-space triangles, lines and points into a colour target and its depth
// buffer, with texture stage 0, specular add, blending and the depth test.
#pragma once

#include <climits>
#include <cstdint>

#include "platform/gfx/pixel_format.h"

namespace tervalo::gfx {

// A vertex in pixels after projection: x, y with pixel centres on integers; z depth 0..1; q = 1/w
// (> 0); colours 0..255; u, v texture coordinates of stage 0.
struct RasterVertex {
  float x = 0, y = 0, z = 0, q = 1;
  float color[4] = {255, 255, 255, 255};
  float specular[3] = {0, 0, 0};
  float u = 0, v = 0;
};

// A vertex's position on set-up's grid: x, y in 1/256 pixel, rounded to nearest. Where the vertex
// lies outside the guard band (or its position is not a number) x is kOffGrid and set-up draws
// nothing of its triangles. Made once a vertex by SnapToGrid, so that triangles sharing the
// vertex do not snap it again; a triangle drawn from snapped corners is the one drawn from
// their RasterVertex positions, bit for bit.
struct GridPoint {
  std::int32_t x = 0, y = 0;
};
inline constexpr std::int32_t kOffGrid = INT32_MIN;

// Stage 0's texture as ARGB texels (null: no texture, the texel is opaque white).
struct TextureView {
  const std::uint32_t* texels = nullptr;
  int width = 0;
  int height = 0;
  std::uint32_t addressU = 1;  // D3DTADDRESS_*
  std::uint32_t addressV = 1;
  std::uint32_t borderColor = 0;
  bool linearMag = false;
  bool linearMin = false;
};

// Everything that decides how a pixel is drawn, fixed for one draw call.
struct PixelState {
  std::uint8_t* color = nullptr;
  int colorPitch = 0;
  PixelKind colorKind = PixelKind::kNone;
  std::uint8_t* depth = nullptr;  // null: no depth buffer
  int depthPitch = 0;
  PixelKind depthKind = PixelKind::kNone;
  // Pixels drawn: [clipLeft, clipRight) × [clipTop, clipBottom).
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;

  bool depthTest = false;
  bool depthWrite = true;
  std::uint32_t zFunc = 4;  // D3DCMP_LESSEQUAL
  bool gouraud = true;
  bool specular = false;
  TextureView texture;
  std::uint32_t colorOp = 4, colorArg1 = 2, colorArg2 = 1;  // MODULATE TEXTURE CURRENT
  std::uint32_t alphaOp = 2, alphaArg1 = 2, alphaArg2 = 1;  // SELECTARG1 TEXTURE CURRENT
  std::uint32_t textureFactor = 0xFFFFFFFF;
  bool alphaBlend = false;
  std::uint32_t srcBlend = 2, destBlend = 1;  // ONE, ZERO
  bool alphaTest = false;
  std::uint32_t alphaRef = 0;
  std::uint32_t alphaFunc = 8;  // ALWAYS
  bool lastPixel = true;
  std::uint32_t cullMode = 3;  // D3DCULL_CCW
};

// Interpolated attributes. Everything but z is divided by w (multiplied by q) so that it can be
// interpolated linearly in screen space; the span routines multiply back by 1/q per pixel.
enum Attr { kZ, kQ, kU, kV, kR, kG, kB, kA, kSR, kSG, kSB, kAttrCount };

// Planes of the attributes: value at pixel (x, y) = base + dx · (x − originX) + dy · (y − originY).
// Set-up fills only the attributes the triangle's span routine reads (it runs per triangle, so
// nothing is cleared in advance).
struct TriangleSetup {
  int originX;
  int originY;
  float base[kAttrCount];
  float dx[kAttrCount];
  float dy[kAttrCount];
  std::uint32_t flatColor;     // ARGB
  std::uint32_t flatSpecular;  // 0RGB
};

// One row of a triangle for a span routine. The triangle covers pixels x0.. of row y, and the
// attributes are evaluated from x0 on whatever part is drawn, so a pixel's value never depends
// on where a band or a clip cuts the row. Pixels [from, to) are drawn; the routine may read and
// rewrite other pixels of the row only inside [ownLeft, ownRight) (the rest may belong to
// another thread). ownLeft <= from < to <= ownRight, all within the target's width.
struct SpanRow {
  int y = 0;
  int x0 = 0;
  int from = 0, to = 0;
  int ownLeft = 0, ownRight = 0;
};

// Up to eight pixels of one triangle from one or more of its rows, for a packed span routine:
// pixel k is x[k] of row y[k], whose first covered pixel is x0[k] (its attributes are evaluated
// from there, as a row's are, so a pixel comes out the same packed or in its row).
struct PixelLanes {
  int count = 0;
  int x[8], y[8], x0[8];
};

struct RasterJob;
using SpanFunction = void (*)(const RasterJob& job, const TriangleSetup& t, const SpanRow& row);
using PackedSpanFunction = void (*)(const RasterJob& job, const TriangleSetup& t,
                                    const PixelLanes& lanes);

struct RasterJob {
  PixelState state;
  // Span routines by [linear sampling][specular]: the same for both filters when untextured;
  // triangles whose corners have no specular take the routine without it.
  SpanFunction spans[2][2] = {};
  // The packed routines by the same index, for narrow triangles (null: none, rows only).
  PackedSpanFunction packed[2][2] = {};
  // The generic routine reads every attribute; the fast ones only those they draw.
  bool generic = false;
  // Whether rows ahead are prefetched: for targets larger than a core's cache.
  bool prefetchRows = false;
};

// A filled triangle after set-up: its planes, its edge functions at (minX, minY) in 1/256 pixel
// (inside where all three are >= 0) with their steps per row (stepY; the steps per pixel are
// ±divisor by kind), its pixel bounds (inclusive, within the clip rectangle) and the span
// routine that draws it.
struct PreparedTriangle {
  TriangleSetup setup;
  std::int64_t e[3], stepY[3];
  // Per edge for the row walk: kind +1 where the edge bounds rows on the left (stepX > 0), -1
  // on the right, 0 where it is horizontal (the rest unset); divisor = |stepX|, inverse its
  // reciprocal, and stepY = rowQuotient · divisor + rowRemainder (0 <= rowRemainder < divisor).
  int kind[3];
  std::int64_t divisor[3], rowQuotient[3], rowRemainder[3];
  double inverse[3];
  int minX, minY, maxX, maxY;
  // Not 0 where the pixel box holds at most 64 pixels: then bit py · (maxX − minX + 1) + px is
  // set where pixel (minX + px, minY + py) is covered, and the edge fields above are unset.
  std::uint64_t cover;
  SpanFunction span;
  // Where not null the triangle is narrow and its pixels go to this routine eight at a time,
  // whatever rows they are on.
  PackedSpanFunction packed;
};

class Rasterizer {
 public:
  // Fixes the state for the primitives that follow.
  void Begin(const PixelState& state);
  // True when the triangle faces away under the cull mode or has no area.
  bool Culled(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) const;
  // Fills a triangle (culling applied); flat: whose colours shade every pixel when not Gouraud.
  // Vertices must lie within the guard band (|x|, |y| < kGuardBand).
  void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                const RasterVertex& flat);
  // The same with the corners' positions snapped in advance (ga = SnapToGrid(a) and so on).
  void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                const RasterVertex& flat, GridPoint ga, GridPoint gb, GridPoint gc);
  // The set-up half of Triangle: false when the triangle draws no pixel (culled, outside the
  // clip rectangle or the guard band). Safe to call from several threads at once.
  bool Prepare(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
               const RasterVertex& flat, PreparedTriangle* out) const;
  bool Prepare(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
               const RasterVertex& flat, GridPoint ga, GridPoint gb, GridPoint gc,
               PreparedTriangle* out) const;
  // The drawing half: the triangle's pixels inside [left, right) × [top, bottom). Threads may
  // draw at once into rectangles that do not overlap; the pixels are the same whatever the
  // rectangles.
  void Draw(const PreparedTriangle& t, int left, int top, int right, int bottom) const;
  // A one-pixel line from a to b (no culling); flat as above.
  void Line(const RasterVertex& a, const RasterVertex& b, const RasterVertex& flat);
  void Point(const RasterVertex& a);

  const PixelState& state() const { return job_.state; }

 private:
  RasterJob job_;
};

// Screen coordinates beyond this many pixels from the origin are clipped before rasterization.
inline constexpr float kGuardBand = 16000.0f;

// v's position on the grid set-up works on (see GridPoint).
GridPoint SnapToGrid(const RasterVertex& v);

}  // namespace tervalo::gfx
