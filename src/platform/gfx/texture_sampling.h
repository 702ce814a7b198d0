// Texel addressing, point and bilinear sampling, and 8-bit channel arithmetic shared by the span
// routines. All integer arithmetic, so results do not depend on the compiler's float choices.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gfx/rasterizer.h"

namespace tervalo::gfx {

// floor(f) for |f| up to 2^24 (larger values are clamped, NaN gives -2^24); branch-free.
inline int FloorToInt(float f) {
  constexpr float kLimit = 16777216.0f;
  // std::max(-kLimit, f) keeps -kLimit for NaN.
  f = std::min(std::max(-kLimit, f), kLimit);
  const int i = static_cast<int>(f);
  return i - static_cast<int>(static_cast<float>(i) > f);
}

// 0..255 float (any value) -> byte, rounded to nearest; branch-free. NaN passes the clamps but
// converts to INT_MIN, whose low byte is 0.
inline std::uint32_t ToByte(float v) {
  const float c = std::min(std::max(v, 0.0f), 255.0f);
  return static_cast<std::uint32_t>(static_cast<int>(c + 0.5f)) & 255u;
}

// round(a · b / 255) for bytes a, b.
inline std::uint32_t Mul8(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t x = a * b + 128;
  return (x + (x >> 8)) >> 8;
}

// Index i of a texture side of n texels under an address mode; -1 for the border.
inline int AddressTexel(int i, int n, std::uint32_t mode) {
  if (i >= 0 && i < n) return i;
  switch (mode) {
    case 3:  // clamp
      return i < 0 ? 0 : n - 1;
    case 2: {  // mirror
      const int period = 2 * n;
      int m = i % period;
      if (m < 0) m += period;
      return m < n ? m : period - 1 - m;
    }
    case 4:  // border
      return -1;
    default: {  // wrap
      int m = i % n;
      return m < 0 ? m + n : m;
    }
  }
}

inline std::uint32_t FetchTexel(const TextureView& t, int x, int y) {
  const int ix = AddressTexel(x, t.width, t.addressU);
  const int iy = AddressTexel(y, t.height, t.addressV);
  if ((ix | iy) < 0) return t.borderColor;
  return t.texels[static_cast<std::size_t>(iy) * t.width + ix];
}

// Texel i covers [i, i + 1) / n in texture coordinates.
[[gnu::always_inline]] inline std::uint32_t SamplePoint(const TextureView& t, float u, float v) {
  const int x = FloorToInt(u * static_cast<float>(t.width));
  const int y = FloorToInt(v * static_cast<float>(t.height));
  if (static_cast<unsigned>(x) < static_cast<unsigned>(t.width) &&
      static_cast<unsigned>(y) < static_cast<unsigned>(t.height)) {
    return t.texels[static_cast<std::size_t>(y) * t.width + x];
  }
  return FetchTexel(t, x, y);
}

// a · (256 − w) + b · w, per channel, w in 0..255.
inline std::uint32_t LerpArgb(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t iw = 256 - w;
  const std::uint32_t rb = ((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8;
  const std::uint32_t ag = ((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w;
  return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// A fraction 0..1 as a weight 0..255.
inline std::uint32_t Weight8(float f) {
  const std::uint32_t w = static_cast<std::uint32_t>(f * 256.0f);
  return w > 255 ? 255 : w;
}

// Texel centres at (i + 0.5) / n.
[[gnu::always_inline]] inline std::uint32_t SampleBilinear(const TextureView& t, float u, float v) {
  const float fu = u * static_cast<float>(t.width) - 0.5f;
  const float fv = v * static_cast<float>(t.height) - 0.5f;
  const int iu = FloorToInt(fu);
  const int iv = FloorToInt(fv);
  const std::uint32_t wu = Weight8(fu - static_cast<float>(iu));
  const std::uint32_t wv = Weight8(fv - static_cast<float>(iv));
  // Inside the texture no addressing is needed, which is nearly every sample.
  if (static_cast<unsigned>(iu) < static_cast<unsigned>(t.width - 1) &&
      static_cast<unsigned>(iv) < static_cast<unsigned>(t.height - 1)) {
    const std::uint32_t* p = t.texels + static_cast<std::size_t>(iv) * t.width + iu;
    return LerpArgb(LerpArgb(p[0], p[1], wu), LerpArgb(p[t.width], p[t.width + 1], wu), wv);
  }
  const std::uint32_t t00 = FetchTexel(t, iu, iv);
  const std::uint32_t t10 = FetchTexel(t, iu + 1, iv);
  const std::uint32_t t01 = FetchTexel(t, iu, iv + 1);
  const std::uint32_t t11 = FetchTexel(t, iu + 1, iv + 1);
  return LerpArgb(LerpArgb(t00, t10, wu), LerpArgb(t01, t11, wu), wv);
}

}  // namespace tervalo::gfx
