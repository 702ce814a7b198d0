/*
 * Decodes a Targa file held in memory into packed RGBA pixels. DecodeTarga checks the header,
 * sizes a local image and walks the pixel data with one read position, while PixelSink decides
 * where each pixel lands. Raw pixels and run-length packets share the same reader and sink, so
 * bounds and row order are handled in one place. The caller's image is replaced only on success; a
 * refusal sets the error text and leaves it alone.
 */
#include "render/targa_image.h"

#include <cstddef>
#include <utility>

#include "charfile/file_io.h"

namespace tervalo {

namespace {

constexpr std::size_t kHeaderSize = 18;

// Low byte first: 0x80 followed by 0x02 reads as 0x0280, or 640. There is no bounds check, so the
// caller makes sure that at + 1 is inside the buffer.
std::uint32_t ReadU16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}

// Places pixels in file order, mapping file rows to image rows by the descriptor's origin bit.
class PixelSink {
 public:
  PixelSink(TargaImage* image, bool topFirst) : image_(image), topFirst_(topFirst) {}
  bool full() const { return next_ >= total(); }
  void Put(std::uint32_t pixel) {
    // Lets a run overshoot the image without writing past the pixel vector.
    if (full()) return;
    const std::size_t fileRow = next_ / static_cast<std::size_t>(image_->width);
    const std::size_t x = next_ % static_cast<std::size_t>(image_->width);
    // With a height of 4 and bottom-first order, file row 0 goes to image row 3 and file row 3 to
    // image row 0.
    const std::size_t row =
        topFirst_ ? fileRow : static_cast<std::size_t>(image_->height) - 1 - fileRow;
    image_->pixels[row * static_cast<std::size_t>(image_->width) + x] = pixel;
    ++next_;
  }

 private:
  std::size_t total() const { return image_->pixels.size(); }
  TargaImage* image_;
  bool topFirst_;
  std::size_t next_ = 0;
};

}  // namespace

bool DecodeTarga(const std::vector<std::uint8_t>& bytes, TargaImage* out, std::string* error) {
  if (bytes.size() < kHeaderSize) {
    *error = "file shorter than the 18-byte header";
    return false;
  }
  const std::size_t idLength = bytes[0];
  const int colourMapType = bytes[1];
  const int imageType = bytes[2];
  const int width = static_cast<int>(ReadU16(bytes, 12));
  const int height = static_cast<int>(ReadU16(bytes, 14));
  const int bits = bytes[16];
  const int descriptor = bytes[17];
  if (colourMapType != 0 || (imageType != 2 && imageType != 10)) {
    *error = FormatC("colour-map type %d, image type %d (only true colour type 2 or 10)",
                     colourMapType, imageType);
    return false;
  }
  if (bits != 24 && bits != 32) {
    *error = FormatC("%d bits per pixel (only 24 or 32)", bits);
    return false;
  }
  // The lower bound keeps PixelSink from dividing by a width of 0; the upper one limits the
  // allocation below to 4096 x 4096 pixels.
  if (width < 1 || height < 1 || width > kMaxTextureImageSide || height > kMaxTextureImageSide) {
    *error = FormatC("image size %d x %d (each side must be 1 to %d)", width, height,
                     kMaxTextureImageSide);
    return false;
  }

  TargaImage image;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = bits;
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  PixelSink sink(&image, (descriptor & 0x20) != 0);

  const std::size_t pixelBytes = static_cast<std::size_t>(bits / 8);
  std::size_t at = kHeaderSize + idLength;
  auto readPixel = [&](std::uint32_t* pixel) {
    // The first test keeps the unsigned subtraction in the second from wrapping when the position
    // is past the end.
    if (at > bytes.size() || bytes.size() - at < pixelBytes) return false;
    const std::uint32_t b = bytes[at], g = bytes[at + 1], r = bytes[at + 2];
    const std::uint32_t a = bits == 32 ? bytes[at + 3] : 255u;
    at += pixelBytes;
    *pixel = (r << 24) | (g << 16) | (b << 8) | a;
    return true;
  };

  if (at > bytes.size()) {
    *error = "image ID field runs past the end of the file";
    return false;
  }
  std::uint32_t pixel = 0;
  while (!sink.full()) {
    if (imageType == 2) {
      if (!readPixel(&pixel)) break;
      sink.Put(pixel);
      continue;
    }
    if (at >= bytes.size()) break;
    const std::uint8_t packet = bytes[at++];
    // The low seven bits hold the length minus one: 0x83 repeats the single pixel after it 4
    // times, while 0x03 is followed by 4 separate pixels.
    const int count = (packet & 0x7F) + 1;
    if (packet & 0x80) {
      if (!readPixel(&pixel)) break;
      for (int i = 0; i < count; ++i) sink.Put(pixel);
    } else {
      bool ok = true;
      for (int i = 0; i < count && ok; ++i) {
        ok = readPixel(&pixel);
        if (ok) sink.Put(pixel);
      }
      if (!ok) break;
    }
  }
  // Decides by the image and not by how the loop ended: data that runs out inside a packet is
  // still accepted if the last pixel was already placed.
  if (!sink.full()) {
    *error = "pixel data ends before the image is complete";
    return false;
  }
  *out = std::move(image);
  return true;
}

}  // namespace tervalo
