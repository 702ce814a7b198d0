/*
 * Translates between PixelKind and DDPIXELFORMAT and fills the rounding tables EncodePixel reads.
 * DescribePixelKind holds the channel masks, and PixelKindOf searches by comparing against its
 * results, so both directions share one definition.
 */
#include "platform/gfx/pixel_format.h"

namespace tervalo::gfx {

namespace {

// Computes value * maxOut / 255 in integers; adding 255 before dividing by 510 adds the half that
// rounds to nearest. For 128 to five bits, 8191 / 510 gives 16, where plain truncation would give
// 15. An input of 255 gives exactly maxOut.
std::uint8_t RoundTo(int value, int maxOut) {
  return static_cast<std::uint8_t>((value * maxOut * 2 + 255) / (2 * 255));
}

DDPIXELFORMAT Rgb(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                  std::uint32_t a) {
  DDPIXELFORMAT f;
  f.flags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0u);
  f.bitCount = bits;
  f.rBitMask = r;
  f.gBitMask = g;
  f.bBitMask = b;
  f.alphaBitMask = a;
  return f;
}

DDPIXELFORMAT Depth(std::uint32_t bits, std::uint32_t mask) {
  DDPIXELFORMAT f;
  f.flags = DDPF_ZBUFFER;
  f.bitCount = bits;
  f.zBitMask = mask;
  return f;
}

// PixelKindOf finds only the kinds listed here, so a new kind must be added as well as described.
// No two entries describe the same format, so their order does not affect the result.
constexpr PixelKind kAllKinds[] = {PixelKind::kXrgb8888, PixelKind::kArgb8888, PixelKind::kRgb888,
                                   PixelKind::kRgb565,   PixelKind::kXrgb1555, PixelKind::kArgb1555,
                                   PixelKind::kArgb4444, PixelKind::kZ16,      PixelKind::kZ32};

}  // namespace

RoundTables::RoundTables() {
  for (int i = 0; i < 256; ++i) {
    to5[i] = RoundTo(i, 31);
    to6[i] = RoundTo(i, 63);
    to4[i] = RoundTo(i, 15);
  }
}

// The extern declaration in the header gives this const object external linkage; without it the
// tables would be local to this file.
const RoundTables kRound;

int BytesPerPixel(PixelKind kind) {
  switch (kind) {
    case PixelKind::kXrgb8888:
    case PixelKind::kArgb8888:
    case PixelKind::kZ32:
      return 4;
    case PixelKind::kRgb888:
      return 3;
    case PixelKind::kRgb565:
    case PixelKind::kXrgb1555:
    case PixelKind::kArgb1555:
    case PixelKind::kArgb4444:
    case PixelKind::kZ16:
      return 2;
    case PixelKind::kNone:
      break;
  }
  // Zero for kNone matches LoadRaw and StoreRaw, which do nothing for a size they do not know.
  return 0;
}

bool IsDepthKind(PixelKind kind) { return kind == PixelKind::kZ16 || kind == PixelKind::kZ32; }

DDPIXELFORMAT DescribePixelKind(PixelKind kind) {
  switch (kind) {
    case PixelKind::kXrgb8888:
      return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0);
    case PixelKind::kArgb8888:
      return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    case PixelKind::kRgb888:
      return Rgb(24, 0xFF0000, 0xFF00, 0xFF, 0);
    case PixelKind::kRgb565:
      return Rgb(16, 0xF800, 0x07E0, 0x001F, 0);
    case PixelKind::kXrgb1555:
      return Rgb(16, 0x7C00, 0x03E0, 0x001F, 0);
    case PixelKind::kArgb1555:
      return Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
    case PixelKind::kArgb4444:
      return Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    case PixelKind::kZ16:
      return Depth(16, 0xFFFF);
    case PixelKind::kZ32:
      return Depth(32, 0xFFFFFFFFu);
    case PixelKind::kNone:
      break;
  }
  return {};
}

PixelKind PixelKindOf(const DDPIXELFORMAT& format) {
  for (PixelKind kind : kAllKinds) {
    const DDPIXELFORMAT d = DescribePixelKind(kind);
    if (IsDepthKind(kind)) {
      // A zero depth mask is accepted too, so a caller may give just the flag and the bit count.
      if ((format.flags & DDPF_ZBUFFER) && format.bitCount == d.bitCount &&
          (format.zBitMask == d.zBitMask || format.zBitMask == 0)) {
        return kind;
      }
      continue;
    }
    // The alpha mask counts only when its flag is set: the 1555 masks with 0x8000 for alpha give
    // kArgb1555 with DDPF_ALPHAPIXELS and kXrgb1555 without it.
    const bool alpha = (format.flags & DDPF_ALPHAPIXELS) != 0;
    if ((format.flags & DDPF_RGB) && !(format.flags & (DDPF_FOURCC | DDPF_PALETTEINDEXED8)) &&
        format.bitCount == d.bitCount && format.rBitMask == d.rBitMask &&
        format.gBitMask == d.gBitMask && format.bBitMask == d.bBitMask &&
        (alpha ? format.alphaBitMask : 0u) == d.alphaBitMask) {
      return kind;
    }
  }
  return PixelKind::kNone;
}

}  // namespace tervalo::gfx
