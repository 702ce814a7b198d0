/*
 * Paints one square RGBA atlas from a list of surface parts. The picture starts as opaque grey,
 * then each distinct rectangle is walked texel by texel, turning the texel into u and v, asking
 * the part's surface for the point there and its paint function for the colour. Float colours
 * become bytes last.
 */
#include "tools/samples/hero_texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tervalo::samples {

namespace {

std::uint8_t Byte(float c) {
  // Clamping comes first so that the cast cannot wrap; 0.5 gives 127.5, which rounds to 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

RgbaImage PaintAtlas(const std::vector<SurfacePart>& parts) {
  RgbaImage image;
  image.width = kAtlasSize;
  image.height = kAtlasSize;
  image.rgba.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize * 4, 0);
  for (std::size_t p = 0; p < image.rgba.size(); p += 4) {
    image.rgba[p + 0] = 128;
    image.rgba[p + 1] = 128;
    image.rgba[p + 2] = 128;
    image.rgba[p + 3] = 255;
  }
  // Parts sharing a rectangle (the two arms, legs, hands and boots) paint alike; the first
  // one paints it.
  std::vector<const SurfacePart*> painted;
  for (const SurfacePart& part : parts) {
    const bool done = std::any_of(painted.begin(), painted.end(), [&](const SurfacePart* q) {
      // Only the top-left corner is compared, so parts that share a corner must share the whole
      // rectangle.
      return q->rect.x0 == part.rect.x0 && q->rect.y0 == part.rect.y0;
    });
    // A part without a paint function is not recorded, so a later part on the same rectangle can
    // still paint it.
    if (done || !part.paint) continue;
    painted.push_back(&part);
    const float width = static_cast<float>(part.rect.x1 - part.rect.x0 - 2 * kAtlasMargin);
    const float height = static_cast<float>(part.rect.y1 - part.rect.y0 - 2 * kAtlasMargin);
    for (int y = part.rect.y0; y < part.rect.y1; ++y) {
      for (int x = part.rect.x0; x < part.rect.x1; ++x) {
        // The half samples texel centres: the first column inside the margin gives 0.5 / width.
        // Columns in the margin fall outside 0 to 1 and are clamped, which repeats the edge.
        const float u = std::clamp(
            (static_cast<float>(x - part.rect.x0 - kAtlasMargin) + 0.5f) / width, 0.0f, 1.0f);
        const float v = std::clamp(
            (static_cast<float>(y - part.rect.y0 - kAtlasMargin) + 0.5f) / height, 0.0f, 1.0f);
        const Rgb c = part.paint(u, v, part.surface(u, v));
        const std::size_t p =
            (static_cast<std::size_t>(y) * kAtlasSize + static_cast<std::size_t>(x)) * 4;
        image.rgba[p + 0] = Byte(c.r);
        image.rgba[p + 1] = Byte(c.g);
        image.rgba[p + 2] = Byte(c.b);
        image.rgba[p + 3] = 255;
      }
    }
  }
  return image;
}

}  // namespace tervalo::samples
