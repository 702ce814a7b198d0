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

// Row i of the image as PNG bytes less row i - 1 (the Up filter; row -1 is zero), led by its
// filter type. Each pixel is stored as four bytes three apart (the fourth is overwritten by the
// next pixel or is the slack byte after the row), so the loop has no byte-at-a-time stores.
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

}  // namespace

bool EncodePng(const ArgbImage& image, bool keepAlpha, std::vector<std::uint8_t>* out) {
  if (!out || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    return false;
  }
  const int channels = keepAlpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * channels + 1;

  z_stream z;
  std::memset(&z, 0, sizeof(z));
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;

  // Room for about what a rendered picture compresses to; grown when the stream needs more.
  const std::size_t guess = std::max<std::size_t>(4096, rowBytes * image.height / 16);
  out->clear();
  out->reserve(guess);
  static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  out->resize(sizeof kSignature);
  std::memcpy(out->data(), kSignature, sizeof kSignature);
  const auto w = static_cast<std::uint32_t>(image.width);
  const auto h = static_cast<std::uint32_t>(image.height);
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
  // One IDAT chunk; its length is known once the stream is done.
  const std::size_t idat = out->size();
  PutU32(out, 0);
  out->insert(out->end(), {'I', 'D', 'A', 'T'});

  // Rows are filtered and deflated a band at a time, so the filtered picture is never held
  // whole: the band stays in the cache and no picture-sized buffer is faulted in. The stream
  // (one deflate stream over all rows) is the same bytes as one call over all of them.
  constexpr std::size_t kBandBytes = 64 * 1024;
  const int bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / rowBytes));
  std::vector<std::uint8_t> band(static_cast<std::size_t>(bandRows) * rowBytes + 1);
  std::size_t written = out->size();
  out->resize(guess);
  int status = Z_OK;
  for (int y = 0; y < image.height && status == Z_OK;) {
    const int rows = std::min(bandRows, image.height - y);
    for (int r = 0; r < rows; ++r, ++y) {
      const std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
      FilterRowUp(row, y > 0 ? row - image.width : nullptr, image.width, keepAlpha,
                  band.data() + static_cast<std::size_t>(r) * rowBytes);
    }
    const int flush = y == image.height ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = band.data();
    z.avail_in = static_cast<uInt>(static_cast<std::size_t>(rows) * rowBytes);
    for (;;) {
      if (written == out->size()) out->resize(out->size() * 2);
      z.next_out = out->data() + written;
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(out->size() - written, 1u << 30));
      const uInt before = z.avail_out;
      status = deflate(&z, flush);
      written += before - z.avail_out;
      if (status == Z_STREAM_END || status == Z_STREAM_ERROR) break;
      if (z.avail_in == 0 && z.avail_out != 0) break;
    }
  }
  deflateEnd(&z);
  if (status != Z_STREAM_END) return false;
  out->resize(written);

  const std::size_t dataSize = written - idat - 8;
  const std::uint32_t length = static_cast<std::uint32_t>(dataSize);
  for (int b = 0; b < 4; ++b) (*out)[idat + b] = static_cast<std::uint8_t>(length >> (24 - 8 * b));
  const uLong crc = crc32(0L, out->data() + idat + 4, static_cast<uInt>(dataSize + 4));
  PutU32(out, static_cast<std::uint32_t>(crc));
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace tervalo::gfx
