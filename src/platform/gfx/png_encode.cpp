#include "platform/gfx/png_encode.h"

#include <zlib.h>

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

}  // namespace

bool EncodePng(const ArgbImage& image, bool keepAlpha, std::vector<std::uint8_t>* out) {
  if (!out || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    return false;
  }
  const int channels = keepAlpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * channels;
  // The filtered rows, each led by its filter type (2: Up, the difference to the row above).
  std::vector<std::uint8_t> filtered((rowBytes + 1) * image.height);
  std::vector<std::uint8_t> previous(rowBytes, 0), current(rowBytes);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    std::uint8_t* c = current.data();
    for (int x = 0; x < image.width; ++x, c += channels) {
      const std::uint32_t p = src[x];
      c[0] = static_cast<std::uint8_t>(p >> 16);
      c[1] = static_cast<std::uint8_t>(p >> 8);
      c[2] = static_cast<std::uint8_t>(p);
      if (keepAlpha) c[3] = static_cast<std::uint8_t>(p >> 24);
    }
    std::uint8_t* row = filtered.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
    row[0] = 2;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      row[1 + i] = static_cast<std::uint8_t>(current[i] - previous[i]);
    }
    previous.swap(current);
  }

  z_stream z;
  std::memset(&z, 0, sizeof(z));
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
  std::vector<std::uint8_t> compressed(deflateBound(&z, static_cast<uLong>(filtered.size())));
  z.next_in = filtered.data();
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = compressed.data();
  z.avail_out = static_cast<uInt>(compressed.size());
  const int status = deflate(&z, Z_FINISH);
  const std::size_t compressedSize = z.total_out;
  deflateEnd(&z);
  if (status != Z_STREAM_END) return false;

  out->clear();
  out->reserve(compressedSize + 64);
  static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  out->insert(out->end(), kSignature, kSignature + 8);
  std::vector<std::uint8_t> header;
  PutU32(&header, static_cast<std::uint32_t>(image.width));
  PutU32(&header, static_cast<std::uint32_t>(image.height));
  // 8 bits a channel, RGB (2) or RGBA (6), deflate, adaptive filtering, no interlace.
  const std::uint8_t rest[5] = {8, static_cast<std::uint8_t>(keepAlpha ? 6 : 2), 0, 0, 0};
  header.insert(header.end(), rest, rest + 5);
  PutChunk(out, "IHDR", header.data(), header.size());
  PutChunk(out, "IDAT", compressed.data(), compressedSize);
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace tervalo::gfx
