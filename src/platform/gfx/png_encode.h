// A PNG encoder tuned for speed: 8-bit RGB (or RGBA) rows, each with the Up filter, deflated as
// literals and runs (RunDeflater, what zlib's run-length strategy codes). Rendered pictures
// (flat backgrounds, smooth shading) compress well that way at a fraction of the time of an
// adaptive filter search or a match search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/argb_image.h"

namespace tervalo::gfx {

// The whole PNG file of image (alpha kept when keepAlpha, else opaque RGB) into *out. False for
// an empty image or a pixel count that does not match its size.
bool EncodePng(const ArgbImage& image, bool keepAlpha, std::vector<std::uint8_t>* out);

// The same file written a few rows at a time, so a picture need never be held whole: Start,
// AddRows until every row is in, Finish. The bytes are EncodePng's for the same pixels.
class PngWriter {
 public:
  PngWriter();
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Begins the file of a width × height picture in *out (cleared; not owned, must outlive the
  // writer's use). False for a side below 1.
  bool Start(int width, int height, bool keepAlpha, std::vector<std::uint8_t>* out);
  // The next rows: rows × width pixels of 0xAARRGGBB, row starts stride pixels apart (stride ≥
  // width). False before Start, past the picture's height or after a failure (which ends the file).
  bool AddRows(const std::uint32_t* pixels, int rows, std::size_t stride);
  // Ends the file; false unless every row is in and nothing failed. The writer can Start again.
  bool Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tervalo::gfx
