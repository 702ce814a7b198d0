// PNG encoding of a contact-sheet-like picture (1816 × 2106: 25 blue cells with a figure, text
// rows and labels, grey gutters), ours (Up filter, the run coder) against the same Up-filtered
// rows through zlib's run-length strategy at level 1, side by side in one run. Counters: the
// picture's bytes a second and the PNG's size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/argb_image.h"
#include "platform/gfx/png_encode.h"

namespace tervalo::bench {
namespace {

ArgbImage SheetLikePicture() {
  constexpr int kCell = 360, kCellHeight = 400, kStride = 364, kRowStride = 422;
  ArgbImage p;
  p.width = 5 * kStride - 4;
  p.height = 5 * kRowStride - 4;
  p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, 0xFF808080u);
  std::uint32_t seed = 12345;
  const auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int c = 0; c < 25; ++c) {
    const int left = (c % 5) * kStride, top = (c / 5) * kRowStride;
    for (int y = 0; y < kCellHeight + 18; ++y) {
      for (int x = 0; x < kCell; ++x) {
        std::uint32_t v = y < kCellHeight ? 0xFF0000FFu : 0xFFFFFFFFu;
        // Status text: sparse glyph pixels on the first four 16-pixel rows.
        if (y < 64 && x < 300 && (noise() & 15) == 0) v = 0xFF000000u;
        // The figure: smooth shading with texture noise in the middle of the cell.
        if (y >= 80 && y < 240 && x >= 150 && x < 210) {
          v = 0xFF000000u | ((120 + y / 2) << 16) | ((40 + x / 4) << 8) | (noise() & 0x3F);
        }
        if (y >= kCellHeight + 2 && y < kCellHeight + 16 && x < 20 && (noise() & 3) == 0) {
          v = 0xFF000000u;  // the label
        }
        p.At(left + x, top + y) = v;
      }
    }
  }
  return p;
}

const ArgbImage& Picture() {
  static const ArgbImage picture = SheetLikePicture();
  return picture;
}

void BM_PngSheet_Ours(benchmark::State& state) {
  const ArgbImage& picture = Picture();
  std::vector<std::uint8_t> png;
  for (auto _ : state) {
    if (!gfx::EncodePng(picture, false, &png)) state.SkipWithError("not encoded");
    benchmark::DoNotOptimize(png.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(picture.pixels.size() * 4));
  state.counters["png_bytes"] = static_cast<double>(png.size());
}

// What the encoder did before its own coder: the same filtered rows, 64 KiB at a time, into
// one zlib stream at level 1 with the run-length strategy.
void BM_PngSheet_ZlibRle(benchmark::State& state) {
  const ArgbImage& picture = Picture();
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3 + 1;
  std::vector<std::uint8_t> band(64 * 1024 + rowBytes + 1);
  std::vector<std::uint8_t> out;
  std::size_t size = 0;
  for (auto _ : state) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE);
    out.resize(deflateBound(&z, static_cast<uLong>(rowBytes * picture.height)));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int bandRows = static_cast<int>(64 * 1024 / rowBytes);
    for (int y = 0; y < picture.height;) {
      int n = 0;
      for (; n < bandRows && y < picture.height; ++n, ++y) {
        std::uint8_t* o = band.data() + static_cast<std::size_t>(n) * rowBytes;
        *o++ = 2;
        const std::uint32_t* row = &picture.pixels[static_cast<std::size_t>(y) * picture.width];
        for (int x = 0; x < picture.width; ++x) {
          const std::uint32_t p = row[x], q = y > 0 ? row[x - picture.width] : 0;
          *o++ = static_cast<std::uint8_t>((p >> 16) - (q >> 16));
          *o++ = static_cast<std::uint8_t>((p >> 8) - (q >> 8));
          *o++ = static_cast<std::uint8_t>(p - q);
        }
      }
      z.next_in = band.data();
      z.avail_in = static_cast<uInt>(static_cast<std::size_t>(n) * rowBytes);
      deflate(&z, y == picture.height ? Z_FINISH : Z_NO_FLUSH);
    }
    size = z.total_out;
    benchmark::DoNotOptimize(crc32(0, out.data(), static_cast<uInt>(size)));
    deflateEnd(&z);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(picture.pixels.size() * 4));
  state.counters["png_bytes"] = static_cast<double>(size + 57);
}

BENCHMARK(BM_PngSheet_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSheet_ZlibRle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalo::bench
