#include "platform/gfx/image_file.h"

#include <QImage>
#include <QString>
#include <cstring>

namespace tervalo {

bool SavePng(const ArgbImage& image, const std::string& path, bool keepAlpha) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    return false;
  }
  QImage q(image.width, image.height, keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (q.isNull()) return false;
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(q.scanLine(y));
    for (int x = 0; x < image.width; ++x) {
      row[x] = keepAlpha ? image.At(x, y) : (image.At(x, y) | 0xFF000000u);
    }
  }
  return q.save(QString::fromStdString(path), "PNG");
}

bool LoadImageFile(const std::string& path, ArgbImage* out) {
  if (!out) return false;
  QImage q;
  if (!q.load(QString::fromStdString(path))) return false;
  q = q.convertToFormat(QImage::Format_ARGB32);
  out->width = q.width();
  out->height = q.height();
  out->pixels.resize(static_cast<std::size_t>(q.width()) * q.height());
  for (int y = 0; y < q.height(); ++y) {
    std::memcpy(out->pixels.data() + static_cast<std::size_t>(y) * q.width(), q.constScanLine(y),
                static_cast<std::size_t>(q.width()) * 4);
  }
  return true;
}

}  // namespace tervalo
