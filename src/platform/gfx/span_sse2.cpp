/*
 * Draws one triangle row in groups of four pixels with SSE2, and picks which routine a draw uses.
 * The pick functions turn run-time modes into one VectorSpan instantiation, so the pixel loop has
 * no mode tests left in it, and they prefer an eight-pixel routine when the processor and a shared
 * atomic flag permit. Within a group, control runs from depth test and depth write to the
 * perspective division, diffuse colour, texel, specular and a masked colour store. Rejected lanes
 * are carried through the arithmetic and masked out at the stores. Without SSE2 the entry points
 * shrink to stubs.
 */
#include "platform/gfx/span_common.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <atomic>
#include <cstring>

#include "platform/gfx/texture_sampling.h"

namespace tervalo::gfx {

namespace {

// Four pixels at a time with the same arithmetic as the scalar routines: IEEE division, the
// same clamps and roundings, integer filtering and modulation. Lanes past the span or failing
// the depth test are computed but never stored.

inline __m128 Ramp() { return _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f); }

// ToByte of four lanes as int32 0..255 (NaN lanes give 0 after the final mask).
inline __m128i ToBytes(__m128 v) {
  // Operand order matters: max returns its second operand when a lane is NaN, so NaN becomes 0
  // here. Adding 0.5 before truncation rounds to nearest: 99.6 gives 100, and 300 is clamped to
  // 255, becomes 255.5 and truncates to 255.
  const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  return _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(c, _mm_set1_ps(0.5f))), _mm_set1_epi32(255));
}

// FloorToInt of four lanes.
inline __m128i FloorToInts(__m128 f) {
  const __m128 limit = _mm_set1_ps(16777216.0f);
  // The clamp to ±2^24 keeps the conversion inside int32 and in the range where floats hold whole
  // numbers exactly. For -1.25 the truncation gives -1, which is greater than -1.25, so adding the
  // mask yields -2.
  f = _mm_min_ps(_mm_max_ps(f, _mm_sub_ps(_mm_setzero_ps(), limit)), limit);
  const __m128i i = _mm_cvttps_epi32(f);
  const __m128 back = _mm_cvtepi32_ps(i);
  // Where the truncation went up (negative fractions), subtract one: the mask is all ones = -1.
  return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(back, f)));
}

// Weight8 of four lanes.
inline __m128i Weights(__m128 fraction) {
  // The fraction can round up to exactly 1.0 when a coordinate lies just below a whole number,
  // giving 256; the cap turns that into 255.
  const __m128i w = _mm_cvttps_epi32(_mm_mul_ps(fraction, _mm_set1_ps(256.0f)));
  // min(w, 255) without SSE4.1: w is 0..256 here.
  const __m128i over = _mm_cmpgt_epi32(w, _mm_set1_epi32(255));
  return _mm_or_si128(_mm_andnot_si128(over, w), _mm_and_si128(over, _mm_set1_epi32(255)));
}

// Four ARGB pixels as two vectors of 16-bit channels (pixels 0, 1 and 2, 3).
inline void Unpack(__m128i argb, __m128i* lo, __m128i* hi) {
  const __m128i zero = _mm_setzero_si128();
  *lo = _mm_unpacklo_epi8(argb, zero);
  *hi = _mm_unpackhi_epi8(argb, zero);
}

// Each pixel's int32 weight spread over its four 16-bit channels.
inline void SpreadWeights(__m128i w, __m128i* lo, __m128i* hi) {
  // Weights are at most 255, so the signed pack cannot saturate. Weights w0..w3 end up as w0 four
  // times then w1 four times in lo, and w2 and w3 likewise in hi, matching the pixel order of
  // Unpack.
  const __m128i w16 = _mm_packs_epi32(w, w);
  const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
  *lo = _mm_unpacklo_epi32(pairs, pairs);
  *hi = _mm_unpackhi_epi32(pairs, pairs);
}

// a · (256 − w) + b · w >> 8 per 16-bit channel (w 0..255).
inline __m128i Lerp16(__m128i a, __m128i b, __m128i w) {
  // The two weights add up to 256, so the sum is at most 255 · 256 = 65280 and fits an unsigned
  // 16-bit lane; the shift must therefore be the logical one. With a = 100, b = 200 and w = 64:
  // 19200 + 12800 = 32000, and 32000 >> 8 = 125.
  const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, iw), _mm_mullo_epi16(b, w)), 8);
}

// round(a · b / 255) per 16-bit channel.
inline __m128i Mul8x(__m128i a, __m128i b) {
  // Replaces the division by 255 with shifts, without leaving 16 unsigned bits. For 255 · 255:
  // 65025 + 128 = 65153, plus 65153 >> 8 = 254 makes 65407, and 65407 >> 8 = 255, so full
  // intensity leaves the other factor unchanged.
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Each lane must already be 0..255, as ToBytes leaves it, or its bits would spill into the next
// channel. The top byte stays zero.
inline __m128i PackChannels(__m128i r, __m128i g, __m128i b) {
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(g, 8)), b);
}

// Draws pixels row.from up to but not including row.to, overwriting colour without blending.
// row.x0 only anchors the grouping and interpolation, while row.ownLeft and row.ownRight bound the
// pixels that may be read and written back as whole groups.
template <int kTex, bool kGouraud, bool kSpec, int kDepth>
void VectorSpan(const RasterJob& job, const TriangleSetup& t, const SpanRow& row) {
  const PixelState& st = job.state;
  const int y = row.y, x0 = row.x0;
  const TextureView& tex = st.texture;
  const float ox = static_cast<float>(x0 - t.originX);
  const float oy = static_cast<float>(y - t.originY);
  // Evaluates an attribute's plane at pixel x0, not at row.from; the loop then adds step times the
  // offset from x0. Starting from row.from instead would change the float roundings when a row is
  // drawn in parts.
  auto start = [&](int a) { return _mm_set1_ps(t.base[a] + t.dx[a] * ox + t.dy[a] * oy); };
  auto step = [&](int a) { return _mm_set1_ps(t.dx[a]); };
  const __m128 z0 = start(kZ), dz = step(kZ), q0 = start(kQ), dq = step(kQ);
  __m128 u0 = _mm_setzero_ps(), du = u0, v0 = u0, dv = u0;
  if constexpr (kTex != kNoTex) {
    u0 = start(kU);
    du = step(kU);
    v0 = start(kV);
    dv = step(kV);
  }
  __m128 r0 = _mm_setzero_ps(), dr = r0, g0 = r0, dg = r0, b0 = r0, db = r0;
  if constexpr (kGouraud) {
    r0 = start(kR);
    dr = step(kR);
    g0 = start(kG);
    dg = step(kG);
    b0 = start(kB);
    db = step(kB);
  }
  __m128 sr0 = _mm_setzero_ps(), dsr = sr0, sg0 = sr0, dsg = sr0, sb0 = sr0, dsb = sr0;
  if constexpr (kSpec && kGouraud) {
    sr0 = start(kSR);
    dsr = step(kSR);
    sg0 = start(kSG);
    dsg = step(kSG);
    sb0 = start(kSB);
    dsb = step(kSB);
  }
  // The top byte is dropped so that flat colours have the same layout as PackChannels gives.
  const __m128i flatColor = _mm_set1_epi32(static_cast<int>(t.flatColor & 0x00FFFFFFu));
  const __m128i flatSpecular = _mm_set1_epi32(static_cast<int>(t.flatSpecular & 0x00FFFFFFu));
  const __m128 texW = _mm_set1_ps(static_cast<float>(tex.width));
  const __m128 texH = _mm_set1_ps(static_cast<float>(tex.height));

  // Stays null without a depth buffer, and the later tests on zp and zrow rely on that to skip
  // depth copies.
  std::uint8_t* zrow =
      kDepth != kNoDepth ? st.depth + static_cast<std::ptrdiff_t>(y) * st.depthPitch : nullptr;
  auto* crow =
      reinterpret_cast<std::uint32_t*>(st.color + static_cast<std::ptrdiff_t>(y) * st.colorPitch);
  // Groups of four from x0, so each pixel sees the same lane arithmetic wherever the drawn part
  // of the row begins. A group reaching outside the pixels this call may touch works on a copy
  // of its drawn pixels instead, so it never reads or writes past them.
  constexpr int kDepthBytes = kDepth == kDepth16 ? 2 : 4;
  // All four bounds are offsets from x0. With x0 = 10, from = 15 and to = 21, first is 5 and n is
  // 11, so the groups start at offsets 4 and 8; the first draws lanes 1 to 3, the second lanes 0
  // to 2.
  const int first = row.from - x0, n = row.to - x0;
  const int ownFirst = row.ownLeft - x0, ownEnd = row.ownRight - x0;
  for (int i = first & ~3; i < n; i += 4) {
    const int x = x0 + i;
    // A direct group loads and stores all four pixels, putting old values back in undrawn lanes,
    // so the whole group must be owned, not merely the drawn part. With ownEnd = 11 the group at
    // offset 8 would end at 12 and takes the copy path.
    const bool direct = i >= ownFirst && i + 4 <= ownEnd;
    alignas(16) std::uint32_t colorCopy[4] = {};
    alignas(16) std::uint8_t depthCopy[16] = {};
    std::uint32_t* cp = crow + x;
    std::uint8_t* zp =
        zrow != nullptr ? zrow + static_cast<std::ptrdiff_t>(x) * kDepthBytes : nullptr;
    if (!direct) {
      for (int k = 0; k < 4; ++k) {
        // Undrawn lanes keep the zeros of the copy; they are masked out of the tests and are not
        // copied back.
        if (i + k < first || i + k >= n) continue;
        colorCopy[k] = cp[k];
        if (zp) std::memcpy(depthCopy + k * kDepthBytes, zp + k * kDepthBytes, kDepthBytes);
      }
      cp = colorCopy;
      if (zp) zp = depthCopy;
    }
    const __m128 fi = _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), Ramp());
    // Lanes inside the drawn part.
    __m128i pass =
        _mm_and_si128(_mm_cmpgt_epi32(_mm_set1_epi32(n - i), _mm_set_epi32(3, 2, 1, 0)),
                      _mm_cmpgt_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(first - i - 1)));
    // Depth is linear across the screen, so unlike the colours and texture coordinates it is not
    // multiplied by w.
    const __m128 z = _mm_add_ps(z0, _mm_mul_ps(dz, fi));
    __m128i newDepth = _mm_setzero_si128(), oldDepth = _mm_setzero_si128();
    if constexpr (kDepth == kDepth32) {
      // Float bits of the clamped depth; non-negative floats order like signed integers.
      const __m128 zc = _mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(1.0f));
      newDepth = _mm_castps_si128(zc);
      oldDepth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zp));
      // Inverting "greater than" gives less-or-equal, so a pixel at equal depth passes and is
      // redrawn.
      pass = _mm_andnot_si128(_mm_cmpgt_epi32(newDepth, oldDepth), pass);
    } else if constexpr (kDepth == kDepth16) {
      const __m128 zc = _mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(1.0f));
      // Rounds to the nearest of 65536 steps: depth 0.5 becomes 32767.5 + 0.5 = 32768. The stored
      // values are widened with zeros, so both sides compare correctly as signed int32. Only eight
      // bytes are loaded, exactly four depths.
      newDepth =
          _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(zc, _mm_set1_ps(65535.0f)), _mm_set1_ps(0.5f)));
      oldDepth = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(zp)),
                                    _mm_setzero_si128());
      pass = _mm_andnot_si128(_mm_cmpgt_epi32(newDepth, oldDepth), pass);
    }
    const int passMask = _mm_movemask_ps(_mm_castsi128_ps(pass));
    // Nothing has been stored yet, so a group with no passing lane can be left here, before the
    // division and texel fetches; a copied group needs no copying back either.
    if (passMask == 0) continue;
    if constexpr (kDepth == kDepth32) {
      const __m128i out =
          _mm_or_si128(_mm_and_si128(pass, newDepth), _mm_andnot_si128(pass, oldDepth));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(zp), out);
    } else if constexpr (kDepth == kDepth16) {
      const __m128i merged =
          _mm_or_si128(_mm_and_si128(pass, newDepth), _mm_andnot_si128(pass, oldDepth));
      // packs is signed: shift into its range and back.
      const __m128i bias = _mm_set1_epi32(32768);
      // Depth 40000 becomes 7232 after the bias, fits the signed pack, and flipping the top bit
      // restores 40000. Without the bias, values above 32767 would saturate. The upper half of the
      // result is filler, and the store below writes just the low eight bytes.
      const __m128i packed =
          _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(merged, bias), _mm_setzero_si128()),
                        _mm_set1_epi16(static_cast<short>(0x8000)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(zp), packed);
    }

    // Colours and texture coordinates are interpolated in a form that must be divided by the
    // interpolated q at each pixel; w is that reciprocal. Rejected lanes are divided too, so the
    // clamps in ToBytes and FloorToInts must cope with infinite or NaN values.
    const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(q0, _mm_mul_ps(dq, fi)));
    __m128i color;
    if constexpr (kGouraud) {
      color = PackChannels(ToBytes(_mm_mul_ps(_mm_add_ps(r0, _mm_mul_ps(dr, fi)), w)),
                           ToBytes(_mm_mul_ps(_mm_add_ps(g0, _mm_mul_ps(dg, fi)), w)),
                           ToBytes(_mm_mul_ps(_mm_add_ps(b0, _mm_mul_ps(db, fi)), w)));
    } else {
      color = flatColor;
    }
    __m128i lo, hi;
    Unpack(color, &lo, &hi);
    if constexpr (kTex != kNoTex) {
      const __m128 u = _mm_mul_ps(_mm_add_ps(u0, _mm_mul_ps(du, fi)), w);
      const __m128 v = _mm_mul_ps(_mm_add_ps(v0, _mm_mul_ps(dv, fi)), w);
      alignas(16) std::int32_t tx[4], ty[4];
      alignas(16) std::uint32_t texel[4];
      if constexpr (kTex == kPointTex) {
        _mm_store_si128(reinterpret_cast<__m128i*>(tx), FloorToInts(_mm_mul_ps(u, texW)));
        _mm_store_si128(reinterpret_cast<__m128i*>(ty), FloorToInts(_mm_mul_ps(v, texH)));
        for (int k = 0; k < 4; ++k) {
          // The unsigned comparison rejects negative and too large coordinates in one test, since
          // -1 turns into 4294967295. Coordinates inside the texture index it directly, with rows
          // exactly width texels apart; the others go through FetchTexel.
          if (static_cast<unsigned>(tx[k]) < static_cast<unsigned>(tex.width) &&
              static_cast<unsigned>(ty[k]) < static_cast<unsigned>(tex.height)) {
            texel[k] = tex.texels[static_cast<std::size_t>(ty[k]) * tex.width + tx[k]];
          } else {
            texel[k] = FetchTexel(tex, tx[k], ty[k]);
          }
        }
        __m128i tlo, thi;
        Unpack(_mm_load_si128(reinterpret_cast<const __m128i*>(texel)), &tlo, &thi);
        lo = Mul8x(tlo, lo);
        hi = Mul8x(thi, hi);
      } else {
        // Texel centres lie at half positions, hence the shift by 0.5. With width 8 and u = 0.25,
        // fu is 1.5, so texels 1 and 2 are mixed with weight 128.
        const __m128 fu = _mm_sub_ps(_mm_mul_ps(u, texW), _mm_set1_ps(0.5f));
        const __m128 fv = _mm_sub_ps(_mm_mul_ps(v, texH), _mm_set1_ps(0.5f));
        const __m128i iu = FloorToInts(fu), iv = FloorToInts(fv);
        const __m128i wu = Weights(_mm_sub_ps(fu, _mm_cvtepi32_ps(iu)));
        const __m128i wv = Weights(_mm_sub_ps(fv, _mm_cvtepi32_ps(iv)));
        _mm_store_si128(reinterpret_cast<__m128i*>(tx), iu);
        _mm_store_si128(reinterpret_cast<__m128i*>(ty), iv);
        alignas(16) std::uint32_t c00[4], c10[4], c01[4], c11[4];
        for (int k = 0; k < 4; ++k) {
          // The bounds are one less than the size because the direct path also reads the right and
          // lower neighbours. A texture one texel wide or high has a bound of 0 and so uses
          // FetchTexel for every lane.
          if (static_cast<unsigned>(tx[k]) < static_cast<unsigned>(tex.width - 1) &&
              static_cast<unsigned>(ty[k]) < static_cast<unsigned>(tex.height - 1)) {
            const std::uint32_t* p =
                tex.texels + static_cast<std::size_t>(ty[k]) * tex.width + tx[k];
            c00[k] = p[0];
            c10[k] = p[1];
            c01[k] = p[tex.width];
            c11[k] = p[tex.width + 1];
          } else {
            c00[k] = FetchTexel(tex, tx[k], ty[k]);
            c10[k] = FetchTexel(tex, tx[k] + 1, ty[k]);
            c01[k] = FetchTexel(tex, tx[k], ty[k] + 1);
            c11[k] = FetchTexel(tex, tx[k] + 1, ty[k] + 1);
          }
        }
        __m128i wuLo, wuHi, wvLo, wvHi;
        SpreadWeights(wu, &wuLo, &wuHi);
        SpreadWeights(wv, &wvLo, &wvHi);
        __m128i aLo, aHi, bLo, bHi, cLo, cHi, dLo, dHi;
        Unpack(_mm_load_si128(reinterpret_cast<const __m128i*>(c00)), &aLo, &aHi);
        Unpack(_mm_load_si128(reinterpret_cast<const __m128i*>(c10)), &bLo, &bHi);
        Unpack(_mm_load_si128(reinterpret_cast<const __m128i*>(c01)), &cLo, &cHi);
        Unpack(_mm_load_si128(reinterpret_cast<const __m128i*>(c11)), &dLo, &dHi);
        // Mixes along x first, then along y. Each Lerp16 drops its low bits, so swapping the order
        // could change the result by a step and break the match with the other routines.
        const __m128i tlo = Lerp16(Lerp16(aLo, bLo, wuLo), Lerp16(cLo, dLo, wuLo), wvLo);
        const __m128i thi = Lerp16(Lerp16(aHi, bHi, wuHi), Lerp16(cHi, dHi, wuHi), wvHi);
        lo = Mul8x(tlo, lo);
        hi = Mul8x(thi, hi);
      }
    }
    if constexpr (kSpec) {
      __m128i specularColor;
      if constexpr (kGouraud) {
        specularColor = PackChannels(ToBytes(_mm_mul_ps(_mm_add_ps(sr0, _mm_mul_ps(dsr, fi)), w)),
                                     ToBytes(_mm_mul_ps(_mm_add_ps(sg0, _mm_mul_ps(dsg, fi)), w)),
                                     ToBytes(_mm_mul_ps(_mm_add_ps(sb0, _mm_mul_ps(dsb, fi)), w)));
      } else {
        specularColor = flatSpecular;
      }
      __m128i slo, shi;
      Unpack(specularColor, &slo, &shi);
      // Specular is added after the texture multiplication, so the texel does not darken it. Sums
      // reach at most 510, well inside signed 16 bits, so the signed minimum is valid: 200 + 100
      // gives 255.
      lo = _mm_min_epi16(_mm_add_epi16(lo, slo), _mm_set1_epi16(255));
      hi = _mm_min_epi16(_mm_add_epi16(hi, shi), _mm_set1_epi16(255));
    }
    // Clears the top byte, so drawn pixels are stored with zero there whatever alpha the texel
    // had.
    const __m128i rgb = _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF));
    __m128i* cv = reinterpret_cast<__m128i*>(cp);
    const __m128i old = _mm_loadu_si128(cv);
    // The mask chooses whole pixels: passing lanes take the new colour and the rest get back what
    // was just loaded.
    _mm_storeu_si128(cv, _mm_or_si128(_mm_and_si128(pass, rgb), _mm_andnot_si128(pass, old)));
    if (!direct) {
      for (int k = 0; k < 4; ++k) {
        // Uses the same lane test as the copy in, so only drawn pixels return to the target. Those
        // that failed the depth test return with their old colour and depth.
        if (i + k < first || i + k >= n) continue;
        crow[x + k] = colorCopy[k];
        if (zrow) {
          std::memcpy(zrow + static_cast<std::ptrdiff_t>(x + k) * kDepthBytes,
                      depthCopy + k * kDepthBytes, kDepthBytes);
        }
      }
    }
  }
}

// Last step of the selection: each case names a separate instantiation. A depth mode other than
// the two listed gets the routine that neither tests nor writes depth.
template <int kTex, bool kGouraud, bool kSpec>
SpanFunction ByDepth(int depthMode) {
  switch (depthMode) {
    case kDepth16:
      return &VectorSpan<kTex, kGouraud, kSpec, kDepth16>;
    case kDepth32:
      return &VectorSpan<kTex, kGouraud, kSpec, kDepth32>;
    default:
      return &VectorSpan<kTex, kGouraud, kSpec, kNoDepth>;
  }
}

// Turns the two run-time flags into template arguments, then leaves the depth mode to ByDepth.
template <int kTex>
SpanFunction ByShading(bool gouraud, bool specular, int depthMode) {
  if (gouraud) {
    return specular ? ByDepth<kTex, true, true>(depthMode) : ByDepth<kTex, true, false>(depthMode);
  }
  return specular ? ByDepth<kTex, false, true>(depthMode) : ByDepth<kTex, false, false>(depthMode);
}

// Relaxed order is enough because the flag guards no other data. It is read when a routine is
// picked, so a pointer already handed out is unaffected by a change.
std::atomic<bool> g_wideSpans{true};

bool WideSpansAllowed() {
#if defined(__x86_64__) || defined(__i386__)
  // The processor is queried once, on the first call, and the answer is kept; the flag is read
  // afresh each time.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && g_wideSpans.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

}  // namespace

void AllowWideSpans(bool allowed) { g_wideSpans.store(allowed, std::memory_order_relaxed); }

SpanFunction PickVectorSpan(int texMode, bool gouraud, bool specular, int depthMode) {
  if (WideSpansAllowed()) {
    // The processor check above must come before this call. A null result falls through to the
    // four-pixel routines, so here the function always returns a routine; an unlisted texture mode
    // gets the untextured one.
    if (SpanFunction wide = PickVectorSpanAvx2(texMode, gouraud, specular, depthMode)) return wide;
  }
  switch (texMode) {
    case kPointTex:
      return ByShading<kPointTex>(gouraud, specular, depthMode);
    case kLinearTex:
      return ByShading<kLinearTex>(gouraud, specular, depthMode);
    default:
      return ByShading<kNoTex>(gouraud, specular, depthMode);
  }
}

// There is no four-pixel fallback here, so callers must handle null by drawing row by row.
PackedSpanFunction PickPackedSpan(int texMode, bool gouraud, bool specular, int depthMode) {
  return WideSpansAllowed() ? PickPackedSpanAvx2(texMode, gouraud, specular, depthMode) : nullptr;
}

}  // namespace tervalo::gfx

#else

namespace tervalo::gfx {
// Null tells the caller that it has to use a routine of its own, and the switch below has nothing
// to control.
SpanFunction PickVectorSpan(int, bool, bool, int) { return nullptr; }
PackedSpanFunction PickPackedSpan(int, bool, bool, int) { return nullptr; }
void AllowWideSpans(bool) {}
}  // namespace tervalo::gfx

#endif
