#include "platform/gfx/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gfx/run_deflate.h"

namespace tervalo::gfx {

namespace {

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  out->insert(out->end(), b, b + 4);
}

// Length, type, data and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>* out, const char* type, const std::uint8_t* data,
              std::size_t size) {
  PutU32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (size > 0) out->insert(out->end(), data, data + size);
  const uLong crc = crc32(0L, out->data() + start, static_cast<uInt>(size + 4));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

// A row as PNG bytes less the row above (the Up filter; above null: a row of zeros), led by its
// filter type. Each pixel is stored as four bytes three apart (the fourth is overwritten by the
// next pixel or lands in the byte after the row), so the loop has no byte-at-a-time stores.
void FilterRowUp(const std::uint32_t* row, const std::uint32_t* above, int width, bool keepAlpha,
                 std::uint8_t* out) {
  *out++ = 2;
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = row[x];
    const std::uint32_t q = above != nullptr ? above[x] : 0;
    // Per-byte differences without borrows between the bytes.
    const std::uint32_t d = ((p | 0x80808080u) - (q & 0x7F7F7F7Fu)) ^ ((p ^ ~q) & 0x80808080u);
    // 0xAARRGGBB to the bytes R, G, B, A.
    const std::uint32_t rgba =
        ((d >> 16) & 0xFFu) | (d & 0xFF00u) | ((d & 0xFFu) << 16) | (d & 0xFF000000u);
    static_assert(std::endian::native == std::endian::little,
                  "bytes stored as a little-endian word");
    std::memcpy(out, &rgba, 4);
    out += keepAlpha ? 4 : 3;
  }
}

// Rows are filtered and deflated this many bytes at a time: the band stays in the cache and no
// picture-sized buffer is faulted in.
constexpr std::size_t kBandBytes = 64 * 1024;

}  // namespace

struct PngWriter::State {
  RunDeflater deflater;
  bool open = false;  // a file is being written
  std::vector<std::uint8_t>* out = nullptr;
  int width = 0;
  int height = 0;
  int rowsIn = 0;
  bool keepAlpha = false;
  std::size_t rowBytes = 0;          // filter byte included
  std::size_t idat = 0;              // where the IDAT chunk's length goes
  std::vector<std::uint32_t> above;  // the last row added
  std::vector<std::uint8_t> band;
};

PngWriter::PngWriter() : state_(std::make_unique<State>()) {}

PngWriter::~PngWriter() = default;

bool PngWriter::Start(int width, int height, bool keepAlpha, std::vector<std::uint8_t>* out) {
  State& s = *state_;
  s.open = false;
  if (!out || width <= 0 || height <= 0) return false;
  s.open = true;
  s.out = out;
  s.width = width;
  s.height = height;
  s.rowsIn = 0;
  s.keepAlpha = keepAlpha;
  s.rowBytes = static_cast<std::size_t>(width) * (keepAlpha ? 4 : 3) + 1;
  s.above.clear();
  // One spare byte for the last pixel's fourth byte.
  s.band.resize(std::max(kBandBytes, s.rowBytes) + 1);

  // Room for about what a rendered picture compresses to; grown when the stream needs more.
  out->clear();
  out->reserve(std::max<std::size_t>(4096, s.rowBytes * height / 32));
  static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  out->resize(sizeof kSignature);
  std::memcpy(out->data(), kSignature, sizeof kSignature);
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  // Width, height, 8 bits a channel, RGB (2) or RGBA (6), deflate, adaptive filtering, no
  // interlace.
  const std::uint8_t header[13] = {static_cast<std::uint8_t>(w >> 24),
                                   static_cast<std::uint8_t>(w >> 16),
                                   static_cast<std::uint8_t>(w >> 8),
                                   static_cast<std::uint8_t>(w),
                                   static_cast<std::uint8_t>(h >> 24),
                                   static_cast<std::uint8_t>(h >> 16),
                                   static_cast<std::uint8_t>(h >> 8),
                                   static_cast<std::uint8_t>(h),
                                   8,
                                   static_cast<std::uint8_t>(keepAlpha ? 6 : 2),
                                   0,
                                   0,
                                   0};
  PutChunk(out, "IHDR", header, sizeof header);
  // One IDAT chunk, its length filled in by Finish.
  s.idat = out->size();
  PutU32(out, 0);
  out->insert(out->end(), {'I', 'D', 'A', 'T'});
  s.deflater.Start(out);
  return true;
}

bool PngWriter::AddRows(const std::uint32_t* pixels, int rows, std::size_t stride) {
  State& s = *state_;
  if (!s.open || !pixels || rows < 0 || rows > s.height - s.rowsIn ||
      stride < static_cast<std::size_t>(s.width)) {
    s.open = false;
    return false;
  }
  const int bandRows = static_cast<int>((s.band.size() - 1) / s.rowBytes);
  for (int r = 0; r < rows;) {
    const int n = std::min(bandRows, rows - r);
    for (int i = 0; i < n; ++i, ++r) {
      const std::uint32_t* row = pixels + static_cast<std::size_t>(r) * stride;
      const std::uint32_t* above =
          r > 0 ? row - stride : (s.above.empty() ? nullptr : s.above.data());
      FilterRowUp(row, above, s.width, s.keepAlpha,
                  s.band.data() + static_cast<std::size_t>(i) * s.rowBytes);
    }
    s.deflater.Add(s.band.data(), static_cast<std::size_t>(n) * s.rowBytes);
  }
  if (rows > 0) {
    const std::uint32_t* last = pixels + static_cast<std::size_t>(rows - 1) * stride;
    s.above.assign(last, last + s.width);
  }
  s.rowsIn += rows;
  return true;
}

bool PngWriter::Finish() {
  State& s = *state_;
  const bool ok = s.open && s.rowsIn == s.height;
  s.open = false;
  if (!ok) return false;
  s.deflater.Finish();
  std::vector<std::uint8_t>& out = *s.out;
  const std::size_t dataSize = out.size() - s.idat - 8;
  const auto length = static_cast<std::uint32_t>(dataSize);
  for (int b = 0; b < 4; ++b) out[s.idat + b] = static_cast<std::uint8_t>(length >> (24 - 8 * b));
  const uLong crc = crc32(0L, out.data() + s.idat + 4, static_cast<uInt>(dataSize + 4));
  PutU32(&out, static_cast<std::uint32_t>(crc));
  PutChunk(&out, "IEND", nullptr, 0);
  return true;
}

bool EncodePng(const ArgbImage& image, bool keepAlpha, std::vector<std::uint8_t>* out) {
  if (!out || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    return false;
  }
  PngWriter writer;
  return writer.Start(image.width, image.height, keepAlpha, out) &&
         writer.AddRows(image.pixels.data(), image.height, static_cast<std::size_t>(image.width)) &&
         writer.Finish();
}

}  // namespace tervalo::gfx
