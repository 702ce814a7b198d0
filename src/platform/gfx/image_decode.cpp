/*
 * Turns encoded bytes into ArgbImage pictures and shrinks large ones, leaving decoding and scaling
 * to QImage. Both paths end in FromQImage, which brings any Qt pixel format to tightly packed
 * 32-bit ARGB.
 */
#include "platform/gfx/image_decode.h"

#include <QImage>
#include <cstring>

namespace tervalo {
namespace {

ArgbImage FromQImage(QImage q) {
  q = q.convertToFormat(QImage::Format_ARGB32);
  ArgbImage out;
  out.width = q.width();
  out.height = q.height();
  out.pixels.resize(static_cast<std::size_t>(q.width()) * q.height());
  for (int y = 0; y < q.height(); ++y) {
    // QImage sets its own row stride, so rows are copied singly into the packed buffer.
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * q.width(), q.constScanLine(y),
                static_cast<std::size_t>(q.width()) * 4);
  }
  return out;
}

}  // namespace

bool DecodeImage(const std::uint8_t* data, std::size_t size, ArgbImage* out) {
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF || out == nullptr) return false;
  QImage q;
  if (!q.loadFromData(data, static_cast<int>(size)) || q.isNull()) return false;
  *out = FromQImage(q);
  return true;
}

ArgbImage FitImage(const ArgbImage& image, int maxSide) {
  if (image.width <= maxSide && image.height <= maxSide) return image;
  // This QImage borrows the pixels without copying. With maxSide 200, a 400 by 100 picture becomes
  // 200 by 50.
  QImage q(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
           image.width * 4, QImage::Format_ARGB32);
  return FromQImage(q.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace tervalo
