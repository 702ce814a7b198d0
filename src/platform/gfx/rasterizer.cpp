#include "platform/gfx/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gfx/span_common.h"
#include "platform/gfx/texture_sampling.h"

namespace tervalo::gfx {

namespace {

constexpr std::uint32_t kCmpNever = 1, kCmpLess = 2, kCmpEqual = 3, kCmpLessEqual = 4,
                        kCmpGreater = 5, kCmpNotEqual = 6, kCmpGreaterEqual = 7;

inline bool Compare(std::uint32_t func, std::uint32_t value, std::uint32_t reference) {
  switch (func) {
    case kCmpNever:
      return false;
    case kCmpLess:
      return value < reference;
    case kCmpEqual:
      return value == reference;
    case kCmpLessEqual:
      return value <= reference;
    case kCmpGreater:
      return value > reference;
    case kCmpNotEqual:
      return value != reference;
    case kCmpGreaterEqual:
      return value >= reference;
    default:
      return true;
  }
}

inline std::uint32_t PackArgb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

inline std::uint32_t Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Adds specular rgb (clamped), keeping alpha.
inline std::uint32_t AddSpecular(std::uint32_t argb, std::uint32_t specularColor) {
  const std::uint32_t r = std::min(Channel(argb, 16) + Channel(specularColor, 16), 255u);
  const std::uint32_t g = std::min(Channel(argb, 8) + Channel(specularColor, 8), 255u);
  const std::uint32_t b = std::min(Channel(argb, 0) + Channel(specularColor, 0), 255u);
  return (argb & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// The texture stage's argument `selector` (D3DTA_* with its modifiers).
inline std::uint32_t StageArgument(std::uint32_t selector, std::uint32_t texel,
                                   std::uint32_t diffuse, std::uint32_t specular,
                                   std::uint32_t factor) {
  std::uint32_t v;
  switch (selector & 0xF) {
    case 2:  // texture
      v = texel;
      break;
    case 3:  // factor
      v = factor;
      break;
    case 4:  // specular
      v = specular | 0xFF000000u;
      break;
    default:  // diffuse; current is the diffuse colour at stage 0
      v = diffuse;
      break;
  }
  if (selector & 0x10) v = ~v;
  if (selector & 0x20) {
    const std::uint32_t a = v >> 24;
    v = PackArgb(a, a, a, a);
  }
  return v;
}

// One channel of a stage operation; blend is the alpha of a BLEND* operation.
inline std::uint32_t StageChannel(std::uint32_t op, std::uint32_t a, std::uint32_t b,
                                  std::uint32_t blend) {
  switch (op) {
    case 2:  // select arg1
      return a;
    case 3:  // select arg2
      return b;
    case 5:  // modulate 2x
      return std::min(Mul8(a, b) * 2, 255u);
    case 6:  // modulate 4x
      return std::min(Mul8(a, b) * 4, 255u);
    case 7:  // add
      return std::min(a + b, 255u);
    case 8: {  // add signed
      const int v = static_cast<int>(a + b) - 128;
      return static_cast<std::uint32_t>(std::clamp(v, 0, 255));
    }
    case 10:  // subtract
      return a > b ? a - b : 0;
    case 12:  // blend by diffuse alpha
    case 13:  // blend by texture alpha
    case 14:  // blend by factor alpha
    case 16:  // blend by current alpha
      return Mul8(a, blend) + Mul8(b, 255 - blend);
    default:  // modulate
      return Mul8(a, b);
  }
}

inline std::uint32_t StageBlendAlpha(std::uint32_t op, std::uint32_t texel, std::uint32_t diffuse,
                                     std::uint32_t factor) {
  switch (op) {
    case 13:
      return texel >> 24;
    case 14:
      return factor >> 24;
    default:
      return diffuse >> 24;
  }
}

// Stage 0: colour and alpha of the pixel before specular and blending.
inline std::uint32_t CombineStage(const PixelState& st, std::uint32_t texel, std::uint32_t diffuse,
                                  std::uint32_t specular) {
  std::uint32_t rgb;
  if (st.colorOp == 1) {
    rgb = diffuse & 0x00FFFFFFu;
  } else {
    const std::uint32_t a1 =
        StageArgument(st.colorArg1, texel, diffuse, specular, st.textureFactor);
    const std::uint32_t a2 =
        StageArgument(st.colorArg2, texel, diffuse, specular, st.textureFactor);
    const std::uint32_t blend = StageBlendAlpha(st.colorOp, texel, diffuse, st.textureFactor);
    rgb = (StageChannel(st.colorOp, Channel(a1, 16), Channel(a2, 16), blend) << 16) |
          (StageChannel(st.colorOp, Channel(a1, 8), Channel(a2, 8), blend) << 8) |
          StageChannel(st.colorOp, Channel(a1, 0), Channel(a2, 0), blend);
  }
  std::uint32_t alpha;
  if (st.alphaOp == 1) {
    alpha = diffuse >> 24;
  } else {
    const std::uint32_t a1 =
        StageArgument(st.alphaArg1, texel, diffuse, specular, st.textureFactor);
    const std::uint32_t a2 =
        StageArgument(st.alphaArg2, texel, diffuse, specular, st.textureFactor);
    const std::uint32_t blend = StageBlendAlpha(st.alphaOp, texel, diffuse, st.textureFactor);
    alpha = StageChannel(st.alphaOp, a1 >> 24, a2 >> 24, blend);
  }
  return (alpha << 24) | rgb;
}

// The blend factor for one channel: src and dst are the channel values, sa and da the alphas.
inline std::uint32_t BlendFactor(std::uint32_t factor, std::uint32_t src, std::uint32_t dst,
                                 std::uint32_t sa, std::uint32_t da) {
  switch (factor) {
    case 1:
      return 0;
    case 3:
      return src;
    case 4:
      return 255 - src;
    case 5:
      return sa;
    case 6:
      return 255 - sa;
    case 7:
      return da;
    case 8:
      return 255 - da;
    case 9:
      return dst;
    case 10:
      return 255 - dst;
    case 11:
      return std::min(sa, 255 - da);
    default:
      return 255;
  }
}

inline std::uint32_t Blend(const PixelState& st, std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t sa = src >> 24, da = dst >> 24;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t s = Channel(src, shift), d = Channel(dst, shift);
    const std::uint32_t v = Mul8(s, BlendFactor(st.srcBlend, s, d, sa, da)) +
                            Mul8(d, BlendFactor(st.destBlend, s, d, sa, da));
    out |= std::min(v, 255u) << shift;
  }
  return out;
}

// The full pixel pipeline for one fragment, every state honoured.
void ShadeFragment(const PixelState& st, int x, int y, float z, std::uint32_t diffuse,
                   std::uint32_t specular, float u, float v, bool linear) {
  std::uint8_t* zp = nullptr;
  std::uint32_t zq = 0;
  const bool depth = st.depth && st.depthTest;
  if (depth) {
    if (st.depthKind == PixelKind::kZ16) {
      zp = st.depth + static_cast<std::ptrdiff_t>(y) * st.depthPitch + x * 2;
      zq = QuantizeDepth16(z);
      if (!Compare(st.zFunc, zq, LoadRaw(zp, 2))) return;
    } else {
      zp = st.depth + static_cast<std::ptrdiff_t>(y) * st.depthPitch + x * 4;
      zq = QuantizeDepth32(z);
      if (!Compare(st.zFunc, zq, LoadRaw(zp, 4))) return;
    }
  }
  std::uint32_t texel = 0xFFFFFFFFu;
  if (st.texture.texels) {
    texel = linear ? SampleBilinear(st.texture, u, v) : SamplePoint(st.texture, u, v);
  }
  std::uint32_t c = CombineStage(st, texel, diffuse, specular);
  if (st.specular) c = AddSpecular(c, specular);
  if (st.alphaTest && !Compare(st.alphaFunc, c >> 24, st.alphaRef & 0xFF)) return;
  if (depth && st.depthWrite) StoreRaw(zp, st.depthKind == PixelKind::kZ16 ? 2 : 4, zq);
  const int bytes = BytesPerPixel(st.colorKind);
  std::uint8_t* cp = st.color + static_cast<std::ptrdiff_t>(y) * st.colorPitch + x * bytes;
  if (st.alphaBlend) c = Blend(st, c, DecodePixel(st.colorKind, LoadRaw(cp, bytes)));
  StoreRaw(cp, bytes, EncodePixel(st.colorKind, c));
}

template <bool kLinear>
void GenericSpan(const RasterJob& job, const TriangleSetup& t, const SpanRow& span) {
  const PixelState& st = job.state;
  const int y = span.y, x0 = span.x0;
  const float ox = static_cast<float>(x0 - t.originX);
  const float oy = static_cast<float>(y - t.originY);
  float row[kAttrCount];
  for (int a = 0; a < kAttrCount; ++a) row[a] = t.base[a] + t.dx[a] * ox + t.dy[a] * oy;
  for (int x = span.from; x < span.to; ++x) {
    const float fi = static_cast<float>(x - x0);
    float at[kAttrCount];
    for (int a = 0; a < kAttrCount; ++a) at[a] = row[a] + t.dx[a] * fi;
    const float w = 1.0f / at[kQ];
    std::uint32_t diffuse = t.flatColor, specular = t.flatSpecular;
    if (st.gouraud) {
      diffuse =
          PackArgb(ToByte(at[kA] * w), ToByte(at[kR] * w), ToByte(at[kG] * w), ToByte(at[kB] * w));
      specular = PackArgb(0, ToByte(at[kSR] * w), ToByte(at[kSG] * w), ToByte(at[kSB] * w));
    }
    ShadeFragment(st, x, y, at[kZ], diffuse, specular, at[kU] * w, at[kV] * w, kLinear);
  }
}

// The common case, without per-pixel state switches: colour = texel × diffuse (+ specular),
// depth less-or-equal with writes, opaque XRGB 8888 or RGB 565 target.
template <int kTex, bool kGouraud, bool kSpec, int kDepth, int kTarget>
void FastSpan(const RasterJob& job, const TriangleSetup& t, const SpanRow& span) {
  const PixelState& st = job.state;
  const int y = span.y, x0 = span.x0;
  const TextureView& tex = st.texture;
  const float ox = static_cast<float>(x0 - t.originX);
  const float oy = static_cast<float>(y - t.originY);
  auto rowStart = [&](int a) { return t.base[a] + t.dx[a] * ox + t.dy[a] * oy; };
  const float z0 = rowStart(kZ), dz = t.dx[kZ];
  const float q0 = rowStart(kQ), dq = t.dx[kQ];
  float u0 = 0, du = 0, v0 = 0, dv = 0;
  if constexpr (kTex != kNoTex) {
    u0 = rowStart(kU);
    du = t.dx[kU];
    v0 = rowStart(kV);
    dv = t.dx[kV];
  }
  float r0 = 0, dr = 0, g0 = 0, dg = 0, b0 = 0, db = 0;
  if constexpr (kGouraud) {
    r0 = rowStart(kR);
    dr = t.dx[kR];
    g0 = rowStart(kG);
    dg = t.dx[kG];
    b0 = rowStart(kB);
    db = t.dx[kB];
  }
  float sr0 = 0, dsr = 0, sg0 = 0, dsg = 0, sb0 = 0, dsb = 0;
  if constexpr (kSpec && kGouraud) {
    sr0 = rowStart(kSR);
    dsr = t.dx[kSR];
    sg0 = rowStart(kSG);
    dsg = t.dx[kSG];
    sb0 = rowStart(kSB);
    dsb = t.dx[kSB];
  }
  std::uint8_t* zrow = nullptr;
  if constexpr (kDepth != kNoDepth)
    zrow = st.depth + static_cast<std::ptrdiff_t>(y) * st.depthPitch;
  std::uint8_t* crow = st.color + static_cast<std::ptrdiff_t>(y) * st.colorPitch;
  const int first = span.from - x0, n = span.to - x0;
  for (int i = first; i < n; ++i) {
    const int x = x0 + i;
    const float fi = static_cast<float>(i);
    if constexpr (kDepth == kDepth16) {
      std::uint16_t* zp = reinterpret_cast<std::uint16_t*>(zrow) + x;
      const std::uint32_t zq = QuantizeDepth16(z0 + dz * fi);
      if (zq > *zp) continue;
      *zp = static_cast<std::uint16_t>(zq);
    } else if constexpr (kDepth == kDepth32) {
      std::uint32_t* zp = reinterpret_cast<std::uint32_t*>(zrow) + x;
      const std::uint32_t zq = QuantizeDepth32(z0 + dz * fi);
      if (zq > *zp) continue;
      *zp = zq;
    }
    const float w = 1.0f / (q0 + dq * fi);
    std::uint32_t r, g, b;
    if constexpr (kGouraud) {
      r = ToByte((r0 + dr * fi) * w);
      g = ToByte((g0 + dg * fi) * w);
      b = ToByte((b0 + db * fi) * w);
    } else {
      r = Channel(t.flatColor, 16);
      g = Channel(t.flatColor, 8);
      b = Channel(t.flatColor, 0);
    }
    if constexpr (kTex != kNoTex) {
      const float u = (u0 + du * fi) * w, v = (v0 + dv * fi) * w;
      const std::uint32_t texel =
          kTex == kLinearTex ? SampleBilinear(tex, u, v) : SamplePoint(tex, u, v);
      r = Mul8(Channel(texel, 16), r);
      g = Mul8(Channel(texel, 8), g);
      b = Mul8(Channel(texel, 0), b);
    }
    if constexpr (kSpec) {
      if constexpr (kGouraud) {
        r = std::min(r + ToByte((sr0 + dsr * fi) * w), 255u);
        g = std::min(g + ToByte((sg0 + dsg * fi) * w), 255u);
        b = std::min(b + ToByte((sb0 + dsb * fi) * w), 255u);
      } else {
        r = std::min(r + Channel(t.flatSpecular, 16), 255u);
        g = std::min(g + Channel(t.flatSpecular, 8), 255u);
        b = std::min(b + Channel(t.flatSpecular, 0), 255u);
      }
    }
    if constexpr (kTarget == kTargetXrgb) {
      reinterpret_cast<std::uint32_t*>(crow)[x] = (r << 16) | (g << 8) | b;
    } else {
      reinterpret_cast<std::uint16_t*>(crow)[x] =
          static_cast<std::uint16_t>((kRound.to5[r] << 11) | (kRound.to6[g] << 5) | kRound.to5[b]);
    }
  }
}

template <int kTex, bool kGouraud, bool kSpec, int kDepth>
SpanFunction PickTarget(int target) {
  return target == kTargetXrgb ? &FastSpan<kTex, kGouraud, kSpec, kDepth, kTargetXrgb>
                               : &FastSpan<kTex, kGouraud, kSpec, kDepth, kTarget565>;
}

template <int kTex, bool kGouraud, bool kSpec>
SpanFunction PickDepth(int depth, int target) {
  switch (depth) {
    case kDepth16:
      return PickTarget<kTex, kGouraud, kSpec, kDepth16>(target);
    case kDepth32:
      return PickTarget<kTex, kGouraud, kSpec, kDepth32>(target);
    default:
      return PickTarget<kTex, kGouraud, kSpec, kNoDepth>(target);
  }
}

template <int kTex>
SpanFunction PickShading(bool gouraud, bool specularColor, int depth, int target) {
  if (gouraud) {
    return specularColor ? PickDepth<kTex, true, true>(depth, target)
                         : PickDepth<kTex, true, false>(depth, target);
  }
  return specularColor ? PickDepth<kTex, false, true>(depth, target)
                       : PickDepth<kTex, false, false>(depth, target);
}

SpanFunction PickFast(int texMode, bool gouraud, bool specularColor, int depth, int target) {
  switch (texMode) {
    case kPointTex:
      return PickShading<kPointTex>(gouraud, specularColor, depth, target);
    case kLinearTex:
      return PickShading<kLinearTex>(gouraud, specularColor, depth, target);
    default:
      return PickShading<kNoTex>(gouraud, specularColor, depth, target);
  }
}

bool IsDiffuseArg(std::uint32_t arg) { return arg == 0 || arg == 1; }

// True when stage 0 computes texel × diffuse (or, untextured, just the diffuse colour), which
// is all the fast spans know.
bool StageIsModulate(const PixelState& st) {
  const bool modulate = st.colorOp == 4 && ((st.colorArg1 == 2 && IsDiffuseArg(st.colorArg2)) ||
                                            (st.colorArg2 == 2 && IsDiffuseArg(st.colorArg1)));
  if (modulate) return true;
  if (st.texture.texels) return false;
  return st.colorOp == 1 || (st.colorOp == 2 && IsDiffuseArg(st.colorArg1)) ||
         (st.colorOp == 3 && IsDiffuseArg(st.colorArg2));
}

// v in 1/256 pixel, rounded to nearest (|v| is within the guard band here). The offset makes
// the truncating conversion a floor, exactly, in double.
inline std::int64_t Snap(float v) {
  constexpr double kOffset = 1073741824.0;
  return static_cast<std::int64_t>(static_cast<double>(v) * 256.0 + 0.5 + kOffset) -
         static_cast<std::int64_t>(kOffset);
}

// q = floor(a / b) and r = a - q · b (0 <= r < b) for b > 0, with inverse = 1 / b. The double
// estimate is off by at most one or two for the magnitudes here (|a| < 2^50), and the integer
// correction makes it exact; cheaper than a 64-bit division. The offset makes the truncating
// conversion a floor for quotients above -2^42, so that the correction is rarely needed and its
// branches are predicted (truncation alone is one off for about every negative a).
inline void FloorDivide(std::int64_t a, std::int64_t b, double inverse, std::int64_t* q,
                        std::int64_t* r) {
  constexpr double kOffset = 4398046511104.0;  // 2^42
  std::int64_t qq = static_cast<std::int64_t>(static_cast<double>(a) * inverse + kOffset) -
                    static_cast<std::int64_t>(kOffset);
  std::int64_t rr = a - qq * b;
  while (rr < 0) {
    rr += b;
    --qq;
  }
  while (rr >= b) {
    rr -= b;
    ++qq;
  }
  *q = qq;
  *r = rr;
}

// floor(a / 256) and ceil(a / 256) for any sign.
inline std::int64_t FloorDiv256(std::int64_t a) { return a >> 8; }
inline std::int64_t CeilDiv256(std::int64_t a) { return -((-a) >> 8); }

// Triangles narrower than this many pixels go to the packed routines where there are some: their
// rows are too short to fill a group of eight on their own.
constexpr std::int64_t kPackedWidth = 16;

// Triangles whose pixel box holds at most this many pixels keep their coverage as a mask (one
// bit a pixel): testing every centre of a small box costs less than setting up the edge walk.
constexpr std::int64_t kMaxCoverPixels = 64;

// Targets (with their depth buffers) from this size on are read a couple of rows ahead; smaller
// ones stay in a core's cache from frame to frame.
constexpr std::int64_t kMinPrefetchBytes = 1 << 20;

inline bool InGuardBand(const RasterVertex& v) {
  return std::fabs(v.x) < kGuardBand + 1.0f && std::fabs(v.y) < kGuardBand + 1.0f;
}

inline std::uint32_t VertexColor(const RasterVertex& v) {
  return PackArgb(ToByte(v.color[3]), ToByte(v.color[0]), ToByte(v.color[1]), ToByte(v.color[2]));
}

inline std::uint32_t VertexSpecular(const RasterVertex& v) {
  return PackArgb(0, ToByte(v.specular[0]), ToByte(v.specular[1]), ToByte(v.specular[2]));
}

inline std::int64_t SignedArea(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                               std::int64_t x2, std::int64_t y2) {
  return (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
}

bool CulledByArea(std::int64_t area, std::uint32_t cullMode) {
  if (area == 0) return true;
  // With y pointing down, a positive area runs clockwise on screen.
  if (cullMode == 3) return area < 0;
  if (cullMode == 2) return area > 0;
  return false;
}

}  // namespace

std::uint32_t FetchTexelOutOfLine(const TextureView& t, int x, int y) {
  return FetchTexel(t, x, y);
}

void Rasterizer::Begin(const PixelState& state) {
  job_.state = state;
  PixelState& st = job_.state;
  const std::int64_t targetBytes =
      static_cast<std::int64_t>(st.clipBottom) *
      (st.colorPitch + (st.depth ? static_cast<std::int64_t>(st.depthPitch) : 0));
  job_.prefetchRows = targetBytes >= kMinPrefetchBytes;
  const bool depth = st.depth && st.depthTest;
  const bool fast = (st.colorKind == PixelKind::kXrgb8888 || st.colorKind == PixelKind::kRgb565) &&
                    !st.alphaBlend && !st.alphaTest && StageIsModulate(st) &&
                    (!depth || (st.zFunc == kCmpLessEqual && st.depthWrite));
  job_.generic = !fast;
  for (auto& bySpecular : job_.packed) bySpecular[0] = bySpecular[1] = nullptr;
  if (!fast) {
    for (auto& bySpecular : job_.spans) {
      bySpecular[0] = bySpecular[1] = &GenericSpan<false>;
    }
    if (st.texture.texels) job_.spans[1][0] = job_.spans[1][1] = &GenericSpan<true>;
    return;
  }
  const int depthMode = !depth ? kNoDepth : (st.depthKind == PixelKind::kZ16 ? kDepth16 : kDepth32);
  const int target = st.colorKind == PixelKind::kXrgb8888 ? kTargetXrgb : kTarget565;
  for (int linear = 0; linear < 2; ++linear) {
    const int texMode = !st.texture.texels ? kNoTex : (linear ? kLinearTex : kPointTex);
    for (int specular = 0; specular < 2; ++specular) {
      const bool withSpecular = specular && st.specular;
      SpanFunction span = target == kTargetXrgb
                              ? PickVectorSpan(texMode, st.gouraud, withSpecular, depthMode)
                              : nullptr;
      if (!span) span = PickFast(texMode, st.gouraud, withSpecular, depthMode, target);
      job_.spans[linear][specular] = span;
      if (target == kTargetXrgb) {
        job_.packed[linear][specular] =
            PickPackedSpan(texMode, st.gouraud, withSpecular, depthMode);
      }
    }
  }
}

bool Rasterizer::Culled(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) const {
  if (!InGuardBand(a) || !InGuardBand(b) || !InGuardBand(c)) return true;
  return CulledByArea(SignedArea(Snap(a.x), Snap(a.y), Snap(b.x), Snap(b.y), Snap(c.x), Snap(c.y)),
                      job_.state.cullMode);
}

void Rasterizer::Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                          const RasterVertex& flat) {
  PreparedTriangle t;
  if (!Prepare(a, b, c, flat, &t)) return;
  const PixelState& st = job_.state;
  Draw(t, st.clipLeft, st.clipTop, st.clipRight, st.clipBottom);
}

GridPoint SnapToGrid(const RasterVertex& v) {
  if (!InGuardBand(v)) return {kOffGrid, 0};
  // Within the guard band both fit 32 bits with room to spare (|v| · 256 < 2^22).
  return {static_cast<std::int32_t>(Snap(v.x)), static_cast<std::int32_t>(Snap(v.y))};
}

void Rasterizer::Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                          const RasterVertex& flat, GridPoint ga, GridPoint gb, GridPoint gc) {
  PreparedTriangle t;
  if (!Prepare(a, b, c, flat, ga, gb, gc, &t)) return;
  const PixelState& st = job_.state;
  Draw(t, st.clipLeft, st.clipTop, st.clipRight, st.clipBottom);
}

bool Rasterizer::Prepare(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                         const RasterVertex& flat, PreparedTriangle* out) const {
  return Prepare(a, b, c, flat, SnapToGrid(a), SnapToGrid(b), SnapToGrid(c), out);
}

bool Rasterizer::Prepare(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                         const RasterVertex& flat, GridPoint ga, GridPoint gb, GridPoint gc,
                         PreparedTriangle* out) const {
  const PixelState& st = job_.state;
  if (ga.x == kOffGrid || gb.x == kOffGrid || gc.x == kOffGrid) return false;
  const RasterVertex* v[3] = {&a, &b, &c};
  std::int64_t X[3] = {ga.x, gb.x, gc.x}, Y[3] = {ga.y, gb.y, gc.y};
  std::int64_t area = SignedArea(X[0], Y[0], X[1], Y[1], X[2], Y[2]);
  if (CulledByArea(area, st.cullMode)) return false;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  const std::int64_t minX =
      std::max<std::int64_t>(CeilDiv256(std::min({X[0], X[1], X[2]})), st.clipLeft);
  const std::int64_t maxX =
      std::min<std::int64_t>(FloorDiv256(std::max({X[0], X[1], X[2]})), st.clipRight - 1);
  const std::int64_t minY =
      std::max<std::int64_t>(CeilDiv256(std::min({Y[0], Y[1], Y[2]})), st.clipTop);
  const std::int64_t maxY =
      std::min<std::int64_t>(FloorDiv256(std::max({Y[0], Y[1], Y[2]})), st.clipBottom - 1);
  if (minX > maxX || minY > maxY) return false;

  // Edge k runs from vertex k+1 to k+2; inside is where every edge function is >= 0, and an
  // edge function of exactly 0 counts only on top and left edges, so shared edges draw once.
  std::int64_t* e = out->e;
  std::int64_t stepX[3];  // kept as kind and divisor
  std::int64_t* stepY = out->stepY;
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const std::int64_t ex = X[j] - X[i], ey = Y[j] - Y[i];
    const bool topLeft = (ey == 0 && ex > 0) || ey < 0;
    stepX[k] = -ey * 256;
    stepY[k] = ex * 256;
    e[k] = ex * (minY * 256 - Y[i]) - ey * (minX * 256 - X[i]) - (topLeft ? 0 : 1);
  }
  // Dense meshes far away are mostly triangles of a few pixels or less, many of whose boxes
  // hold no centre they cover: the centres of a small box are tested before the planes are
  // made, and what they give is the triangle's coverage, so that drawing needs no edge walk (the
  // tests are the walk's own, exact in integers).
  std::uint64_t cover = 0;
  if (minX == maxX && minY == maxY) {
    if (e[0] < 0 || e[1] < 0 || e[2] < 0) return false;
    cover = 1;
  } else if ((maxX - minX + 1) * (maxY - minY + 1) <= kMaxCoverPixels) {
    int bit = 0;
    std::int64_t r0 = e[0], r1 = e[1], r2 = e[2];
    for (std::int64_t py = 0; py <= maxY - minY; ++py) {
      std::int64_t e0 = r0, e1 = r1, e2 = r2;
      for (std::int64_t px = 0; px <= maxX - minX; ++px, ++bit) {
        // All three are >= 0 exactly where their bitwise or is.
        cover |= static_cast<std::uint64_t>((e0 | e1 | e2) >= 0) << bit;
        e0 += stepX[0];
        e1 += stepX[1];
        e2 += stepX[2];
      }
      r0 += stepY[0];
      r1 += stepY[1];
      r2 += stepY[2];
    }
    if (cover == 0) return false;
  }
  out->cover = cover;

  if (cover == 0) {
    for (int k = 0; k < 3; ++k) {
      const std::int64_t sx = stepX[k];
      out->kind[k] = sx > 0 ? 1 : (sx < 0 ? -1 : 0);
      if (sx == 0) continue;
      out->divisor[k] = sx > 0 ? sx : -sx;
      out->inverse[k] = 1.0 / static_cast<double>(out->divisor[k]);
      FloorDivide(stepY[k], out->divisor[k], out->inverse[k], &out->rowQuotient[k],
                  &out->rowRemainder[k]);
    }
  }

  const bool textured = st.texture.texels != nullptr;
  // A triangle without specular at its corners draws none: the span can skip it.
  const bool specular =
      st.specular && (v[0]->specular[0] > 0 || v[0]->specular[1] > 0 || v[0]->specular[2] > 0 ||
                      v[1]->specular[0] > 0 || v[1]->specular[1] > 0 || v[1]->specular[2] > 0 ||
                      v[2]->specular[0] > 0 || v[2]->specular[1] > 0 || v[2]->specular[2] > 0);
  const bool all = job_.generic;
  const bool colors = all || st.gouraud;

  TriangleSetup& t = out->setup;
  t.originX = static_cast<int>(minX);
  t.originY = static_cast<int>(minY);
  {
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
      px[i] = static_cast<double>(X[i]) / 256.0 - static_cast<double>(minX);
      py[i] = static_cast<double>(Y[i]) / 256.0 - static_cast<double>(minY);
    }
    const double invDet = 65536.0 / static_cast<double>(area);
    const double dx1 = px[1] - px[0], dy1 = py[1] - py[0];
    const double dx2 = px[2] - px[0], dy2 = py[2] - py[0];
    // One attribute's plane from its values at the three corners (all but z scaled by q);
    // inline, as a call per attribute costs as much as its arithmetic.
    const auto plane = [&](int at, double a0, double a1, double a2) __attribute__((always_inline)) {
      const double da1 = a1 - a0, da2 = a2 - a0;
      const double ddx = (da1 * dy2 - da2 * dy1) * invDet;
      const double ddy = (da2 * dx1 - da1 * dx2) * invDet;
      t.dx[at] = static_cast<float>(ddx);
      t.dy[at] = static_cast<float>(ddy);
      t.base[at] = static_cast<float>(a0 - ddx * px[0] - ddy * py[0]);
    };
    const RasterVertex &s0 = *v[0], &s1 = *v[1], &s2 = *v[2];
    const double q0 = s0.q, q1 = s1.q, q2 = s2.q;
    // Only the attributes this triangle's span reads.
    plane(kZ, s0.z, s1.z, s2.z);
    plane(kQ, q0, q1, q2);
    if (all || textured) {
      plane(kU, s0.u * q0, s1.u * q1, s2.u * q2);
      plane(kV, s0.v * q0, s1.v * q1, s2.v * q2);
    }
    if (colors) {
      for (int ch = 0; ch < 3; ++ch) {
        plane(kR + ch, s0.color[ch] * q0, s1.color[ch] * q1, s2.color[ch] * q2);
      }
      if (all) plane(kA, s0.color[3] * q0, s1.color[3] * q1, s2.color[3] * q2);
      if (all || specular) {
        for (int ch = 0; ch < 3; ++ch) {
          plane(kSR + ch, s0.specular[ch] * q0, s1.specular[ch] * q1, s2.specular[ch] * q2);
        }
      }
    }
  }
  // Only flat shading reads the flat colours.
  t.flatColor = st.gouraud ? 0u : VertexColor(flat);
  t.flatSpecular = st.gouraud ? 0u : VertexSpecular(flat);

  bool linear = false;
  if (textured && st.texture.linearMag != st.texture.linearMin) {
    // Magnification or minification, judged once per triangle at its centroid.
    const float cx =
        static_cast<float>((X[0] + X[1] + X[2]) / 3.0 / 256.0 - static_cast<double>(minX));
    const float cy =
        static_cast<float>((Y[0] + Y[1] + Y[2]) / 3.0 / 256.0 - static_cast<double>(minY));
    const float q = t.base[kQ] + t.dx[kQ] * cx + t.dy[kQ] * cy;
    const float u = (t.base[kU] + t.dx[kU] * cx + t.dy[kU] * cy) / q;
    const float vv = (t.base[kV] + t.dx[kV] * cx + t.dy[kV] * cy) / q;
    const float dudx = (t.dx[kU] - u * t.dx[kQ]) / q * static_cast<float>(st.texture.width);
    const float dvdx = (t.dx[kV] - vv * t.dx[kQ]) / q * static_cast<float>(st.texture.height);
    const float dudy = (t.dy[kU] - u * t.dy[kQ]) / q * static_cast<float>(st.texture.width);
    const float dvdy = (t.dy[kV] - vv * t.dy[kQ]) / q * static_cast<float>(st.texture.height);
    const float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    linear = rho2 > 1.0f ? st.texture.linearMin : st.texture.linearMag;
  } else if (textured) {
    linear = st.texture.linearMag;
  }
  out->span = job_.spans[linear ? 1 : 0][specular ? 1 : 0];
  out->packed =
      maxX - minX < kPackedWidth ? job_.packed[linear ? 1 : 0][specular ? 1 : 0] : nullptr;
  out->minX = static_cast<int>(minX);
  out->minY = static_cast<int>(minY);
  out->maxX = static_cast<int>(maxX);
  out->maxY = static_cast<int>(maxY);
  return true;
}

namespace {

// floor(a / b) for b > 0.
inline std::int64_t FloorDivideOnce(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// One sloped edge's walk down the rows: the bound it puts on the row, as floor(e / |stepX|),
// with the remainder kept exactly.
struct EdgeWalk {
  std::int64_t quotient, remainder, rowQuotient, rowRemainder, divisor;
  // Without a branch: whether the remainder carries is as good as random from row to row.
  void Step() {
    quotient += rowQuotient;
    remainder += rowRemainder;
    const bool carry = remainder >= divisor;
    quotient += carry ? 1 : 0;
    remainder -= carry ? divisor : 0;
  }
};

// What the row loop needs besides the edges.
struct RowWalk {
  int y0, y1;
  int drawLeft, drawRight;
  std::int64_t width;
  int colorBytes, depthBytes;
};

// A row's pixels queued for the packed routine, drawn eight at a time; each keeps its row's y
// and x0, so it takes the same start values as the row routine would give it.
inline void QueueRow(const RasterJob& job, const PreparedTriangle& t, const SpanRow& row,
                     PixelLanes& lanes) {
  for (int x = row.from; x < row.to; ++x) {
    const int k = lanes.count++;
    lanes.x[k] = x;
    lanes.y[k] = row.y;
    lanes.x0[k] = row.x0;
    if (lanes.count == 8) {
      t.packed(job, t.setup, lanes);
      lanes.count = 0;
    }
  }
}

// The pixels still queued. The lanes past count are read as a whole vector but never drawn.
inline void FlushLanes(const RasterJob& job, const PreparedTriangle& t, PixelLanes& lanes) {
  if (lanes.count == 0) return;
  for (int k = lanes.count; k < 8; ++k) {
    lanes.x[k] = lanes.x[0];
    lanes.y[k] = lanes.y[0];
    lanes.x0[k] = lanes.x0[0];
  }
  t.packed(job, t.setup, lanes);
}

// The rows of a triangle with kLefts edges bounding them on the left and kRights on the right
// (one or two each), so that the edges live in registers and no bound is walked in vain.
template <int kLefts, int kRights, bool kPacked>
void WalkRows(const RasterJob& job, const PreparedTriangle& t, const EdgeWalk* leftIn,
              const EdgeWalk* rightIn, const RowWalk& w, SpanRow row) {
  PixelLanes lanes;
  EdgeWalk lefts[kLefts], rights[kRights];
  for (int k = 0; k < kLefts; ++k) lefts[k] = leftIn[k];
  for (int k = 0; k < kRights; ++k) rights[k] = rightIn[k];
  const PixelState& st = job.state;
  for (int y = w.y0; y <= w.y1; ++y) {
    // The first n with e + stepX · n >= 0 on a left edge is ceil(-e / stepX) =
    // -floor(e / stepX); the last n with e - |stepX| · n >= 0 on a right edge is
    // floor(e / |stepX|).
    std::int64_t l = -lefts[0].quotient;
    if constexpr (kLefts > 1) l = std::max(l, -lefts[1].quotient);
    l = std::max<std::int64_t>(l, 0);
    std::int64_t r = rights[0].quotient;
    if constexpr (kRights > 1) r = std::min(r, rights[1].quotient);
    r = std::min(r, w.width);
    if (l <= r) {
      // The next rows' pixels and depths are fetched while this one is drawn: on a large
      // target a row's cache lines are rarely in cache after a clear, and short rows defeat the
      // hardware's own prefetcher.
      if (job.prefetchRows && y + 2 <= w.y1) {
        const std::ptrdiff_t px0 = t.minX + l, px1 = t.minX + r;
        const std::uint8_t* crow = st.color + static_cast<std::ptrdiff_t>(y + 2) * st.colorPitch;
        for (std::ptrdiff_t b = px0 * w.colorBytes & ~63; b <= px1 * w.colorBytes; b += 64) {
          __builtin_prefetch(crow + b, 1);
        }
        if (w.depthBytes) {
          const std::uint8_t* zrow = st.depth + static_cast<std::ptrdiff_t>(y + 2) * st.depthPitch;
          for (std::ptrdiff_t b = px0 * w.depthBytes & ~63; b <= px1 * w.depthBytes; b += 64) {
            __builtin_prefetch(zrow + b, 1);
          }
        }
      }
      row.y = y;
      row.x0 = static_cast<int>(t.minX + l);
      row.from = std::max(row.x0, w.drawLeft);
      row.to = static_cast<int>(std::min<std::int64_t>(t.minX + r, w.drawRight)) + 1;
      if constexpr (kPacked) {
        QueueRow(job, t, row, lanes);
      } else if (row.from < row.to) {
        t.span(job, t.setup, row);
      }
    }
    for (EdgeWalk& e : lefts) e.Step();
    for (EdgeWalk& e : rights) e.Step();
  }
  if constexpr (kPacked) FlushLanes(job, t, lanes);
}

template <int kLefts, int kRights>
void WalkRows(const RasterJob& job, const PreparedTriangle& t, const EdgeWalk* leftIn,
              const EdgeWalk* rightIn, const RowWalk& w, const SpanRow& row) {
  if (t.packed) {
    WalkRows<kLefts, kRights, true>(job, t, leftIn, rightIn, w, row);
  } else {
    WalkRows<kLefts, kRights, false>(job, t, leftIn, rightIn, w, row);
  }
}

// A triangle with a coverage mask: its rows as the edge walk would find them (a convex shape
// covers one run of pixels a row, and x0 is the run's first), handed to the same routines.
void DrawCovered(const RasterJob& job, const PreparedTriangle& t, int y0, int y1, int drawLeft,
                 int drawRight, SpanRow row) {
  const int width = t.maxX - t.minX + 1;
  const std::uint64_t rowBits = width < 64 ? (std::uint64_t{1} << width) - 1 : ~std::uint64_t{0};
  PixelLanes lanes;
  lanes.count = 0;
  for (int y = y0; y <= y1; ++y) {
    const std::uint64_t bits = (t.cover >> ((y - t.minY) * width)) & rowBits;
    if (bits == 0) continue;
    row.y = y;
    row.x0 = t.minX + __builtin_ctzll(bits);
    row.from = std::max(row.x0, drawLeft);
    row.to = std::min(t.minX + 63 - __builtin_clzll(bits), drawRight) + 1;
    if (t.packed) {
      QueueRow(job, t, row, lanes);
    } else if (row.from < row.to) {
      t.span(job, t.setup, row);
    }
  }
  if (t.packed) FlushLanes(job, t, lanes);
}

}  // namespace

void Rasterizer::Draw(const PreparedTriangle& t, int left, int top, int right, int bottom) const {
  int y0 = std::max(t.minY, top), y1 = std::min(t.maxY, bottom - 1);
  const int drawLeft = std::max(t.minX, left), drawRight = std::min(t.maxX, right - 1);
  if (y0 > y1 || drawLeft > drawRight) return;
  if (t.cover != 0) {
    SpanRow row;
    row.ownLeft = std::max(left, job_.state.clipLeft);
    row.ownRight = std::min(right, job_.state.clipRight);
    DrawCovered(job_, t, y0, y1, drawLeft, drawRight, row);
    return;
  }
  // Each row's span comes from the three edges: an edge rising with x bounds it on the left, a
  // falling one on the right, and a horizontal one decides which rows there are at all. Per
  // sloped edge the walk keeps floor(e / |stepX|) and its remainder and steps both by whole
  // rows, exact in integers, so the fill rule holds bit for bit. A triangle has at most two
  // edges of each side; a missing one is a bound that never binds.
  for (int k = 0; k < 3; ++k) {
    if (t.kind[k] != 0) continue;
    // e + stepY · n >= 0 holds for rows n from ceil(-e / stepY) on (stepY > 0) or up to
    // floor(e / -stepY) (stepY < 0).
    const std::int64_t e = t.e[k] + t.stepY[k] * (y0 - t.minY);
    const std::int64_t sy = t.stepY[k];
    if (sy > 0) {
      const std::int64_t first = -FloorDivideOnce(e, sy);
      if (first > 0) y0 = static_cast<int>(std::min<std::int64_t>(y0 + first, y1 + 1));
    } else {
      const std::int64_t last = FloorDivideOnce(e, -sy);
      if (last < y1 - y0) y1 = static_cast<int>(y0 + last);
    }
  }
  if (y0 > y1) return;
  // A triangle of positive area has one or two sloped edges on each side (the steps across of
  // its three edges add up to zero); bounds that never bind stand in for any that are missing.
  constexpr std::int64_t kFar = std::int64_t{1} << 40;
  EdgeWalk leftEdges[2] = {{kFar, 0, 0, 0, 1}, {kFar, 0, 0, 0, 1}};
  EdgeWalk rightEdges[2] = {{kFar, 0, 0, 0, 1}, {kFar, 0, 0, 0, 1}};
  int lefts = 0, rights = 0;
  for (int k = 0; k < 3; ++k) {
    const int kind = t.kind[k];
    if (kind == 0) continue;
    EdgeWalk* walk = kind > 0 ? (lefts < 2 ? &leftEdges[lefts++] : nullptr)
                              : (rights < 2 ? &rightEdges[rights++] : nullptr);
    if (!walk) continue;
    walk->divisor = t.divisor[k];
    walk->rowQuotient = t.rowQuotient[k];
    walk->rowRemainder = t.rowRemainder[k];
    FloorDivide(t.e[k] + t.stepY[k] * (y0 - t.minY), t.divisor[k], t.inverse[k], &walk->quotient,
                &walk->remainder);
  }
  const PixelState& st = job_.state;
  RowWalk w;
  w.y0 = y0;
  w.y1 = y1;
  w.drawLeft = drawLeft;
  w.drawRight = drawRight;
  w.width = t.maxX - t.minX;
  w.colorBytes = BytesPerPixel(st.colorKind);
  w.depthBytes = st.depth ? BytesPerPixel(st.depthKind) : 0;
  SpanRow row;
  row.ownLeft = std::max(left, st.clipLeft);
  row.ownRight = std::min(right, st.clipRight);
  if (lefts == 2 && rights == 1) {
    WalkRows<2, 1>(job_, t, leftEdges, rightEdges, w, row);
  } else if (lefts == 1 && rights == 2) {
    WalkRows<1, 2>(job_, t, leftEdges, rightEdges, w, row);
  } else if (lefts == 1 && rights == 1) {
    WalkRows<1, 1>(job_, t, leftEdges, rightEdges, w, row);
  } else {
    WalkRows<2, 2>(job_, t, leftEdges, rightEdges, w, row);
  }
}

void Rasterizer::Line(const RasterVertex& a, const RasterVertex& b, const RasterVertex& flat) {
  const PixelState& st = job_.state;
  if (!InGuardBand(a) || !InGuardBand(b)) return;
  const float dx = b.x - a.x, dy = b.y - a.y;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float majorA = xMajor ? a.x : a.y, majorB = xMajor ? b.x : b.y;
  const float minorA = xMajor ? a.y : a.x, minorD = xMajor ? dy : dx;
  const float length = majorB - majorA;
  const int s = FloorToInt(majorA + 0.5f), end = FloorToInt(majorB + 0.5f);
  const int step = end >= s ? 1 : -1;
  const int count = std::abs(end - s) + (st.lastPixel ? 1 : 0);
  const bool linear = st.texture.texels && st.texture.linearMag;
  const std::uint32_t flatColor = VertexColor(flat), flatSpecular = VertexSpecular(flat);
  for (int k = 0; k < count; ++k) {
    const int m = s + k * step;
    const float t =
        length != 0.0f ? std::clamp((static_cast<float>(m) - majorA) / length, 0.0f, 1.0f) : 0.0f;
    const int minor = FloorToInt(minorA + t * minorD + 0.5f);
    const int x = xMajor ? m : minor, y = xMajor ? minor : m;
    if (x < st.clipLeft || x >= st.clipRight || y < st.clipTop || y >= st.clipBottom) continue;
    const float qa = a.q * (1.0f - t), qb = b.q * t;
    const float q = qa + qb;
    auto mix = [&](float va, float vb) { return (va * qa + vb * qb) / q; };
    std::uint32_t diffuse = flatColor, specular = flatSpecular;
    if (st.gouraud) {
      diffuse = PackArgb(ToByte(mix(a.color[3], b.color[3])), ToByte(mix(a.color[0], b.color[0])),
                         ToByte(mix(a.color[1], b.color[1])), ToByte(mix(a.color[2], b.color[2])));
      specular = PackArgb(0, ToByte(mix(a.specular[0], b.specular[0])),
                          ToByte(mix(a.specular[1], b.specular[1])),
                          ToByte(mix(a.specular[2], b.specular[2])));
    }
    ShadeFragment(st, x, y, a.z + (b.z - a.z) * t, diffuse, specular, mix(a.u, b.u), mix(a.v, b.v),
                  linear);
  }
}

void Rasterizer::Point(const RasterVertex& a) {
  const PixelState& st = job_.state;
  if (!InGuardBand(a)) return;
  const int x = FloorToInt(a.x + 0.5f), y = FloorToInt(a.y + 0.5f);
  if (x < st.clipLeft || x >= st.clipRight || y < st.clipTop || y >= st.clipBottom) return;
  ShadeFragment(st, x, y, a.z, VertexColor(a), VertexSpecular(a), a.u, a.v,
                st.texture.texels && st.texture.linearMag);
}

}  // namespace tervalo::gfx
