#include "platform/gfx/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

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
    static_assert(std::endian::native == std::endian::little, "bytes stored as a little-endian word");
    std::memcpy(out, &rgba, 4);
    out += keepAlpha ? 4 : 3;
  }
}

// Rows are filtered and deflated this many bytes at a time: the band stays in the cache and no
// picture-sized buffer is faulted in.
constexpr std::size_t kBandBytes = 64 * 1024;

}  // namespace

struct PngWriter::State {
  z_stream z{};
  bool open = false;  // z is initialised
  bool failed = false;
  std::vector<std::uint8_t>* out = nullptr;
  int width = 0;
  int height = 0;
  int rowsIn = 0;
  bool keepAlpha = false;
  std::size_t rowBytes = 0;  // filter byte included
  std::size_t idat = 0;      // where the IDAT chunk's length goes
  std::size_t written = 0;   // bytes of *out in use; the rest is room for the stream
  std::vector<std::uint32_t> above;  // the last row added
  std::vector<std::uint8_t> band;

  void Close() {
    if (open) deflateEnd(&z);
    open = false;
  }

  // Deflates band[0, size) with flush, growing *out as the stream needs.
  bool Deflate(std::size_t size, int flush) {
    z.next_in = band.data();
    z.avail_in = static_cast<uInt>(size);
    for (;;) {
      if (written == out->size()) out->resize(out->size() * 2);
      z.next_out = out->data() + written;
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(out->size() - written, 1u << 30));
      const uInt room = z.avail_out;
      const int status = deflate(&z, flush);
      written += room - z.avail_out;
      if (status == Z_STREAM_END) return true;
      if (status != Z_OK && status != Z_BUF_ERROR) return false;
      if (flush == Z_NO_FLUSH && z.avail_in == 0 && z.avail_out != 0) return true;
      if (status == Z_BUF_ERROR && z.avail_out != 0) return false;  // no progress possible
    }
  }
};

PngWriter::PngWriter() : state_(std::make_unique<State>()) {}

PngWriter::~PngWriter() { state_->Close(); }

bool PngWriter::Start(int width, int height, bool keepAlpha, std::vector<std::uint8_t>* out) {
  State& s = *state_;
  s.Close();
  s.failed = true;
  if (!out || width <= 0 || height <= 0) return false;
  std::memset(&s.z, 0, sizeof(s.z));
  if (deflateInit2(&s.z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
  s.open = true;
  s.failed = false;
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
  const std::size_t guess = std::max<std::size_t>(4096, s.rowBytes * height / 16);
  out->clear();
  out->reserve(guess);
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
  s.written = out->size();
  out->resize(std::max(guess, s.written + 1));
  return true;
}

bool PngWriter::AddRows(const std::uint32_t* pixels, int rows, std::size_t stride) {
  State& s = *state_;
  if (!s.open || s.failed || !pixels || rows < 0 || rows > s.height - s.rowsIn ||
      stride < static_cast<std::size_t>(s.width)) {
    s.failed = true;
    return false;
  }
  const int bandRows = static_cast<int>((s.band.size() - 1) / s.rowBytes);
  for (int r = 0; r < rows;) {
    const int n = std::min(bandRows, rows - r);
    for (int i = 0; i < n; ++i, ++r) {
      const std::uint32_t* row = pixels + static_cast<std::size_t>(r) * stride;
      const std::uint32_t* above = r > 0 ? row - stride : (s.above.empty() ? nullptr : s.above.data());
      FilterRowUp(row, above, s.width, s.keepAlpha, s.band.data() + static_cast<std::size_t>(i) * s.rowBytes);
    }
    if (!s.Deflate(static_cast<std::size_t>(n) * s.rowBytes, Z_NO_FLUSH)) {
      s.failed = true;
      return false;
    }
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
  const bool ok = s.open && !s.failed && s.rowsIn == s.height && s.Deflate(0, Z_FINISH);
  s.Close();
  s.failed = true;
  if (!ok) return false;
  std::vector<std::uint8_t>& out = *s.out;
  out.resize(s.written);
  const std::size_t dataSize = s.written - s.idat - 8;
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
