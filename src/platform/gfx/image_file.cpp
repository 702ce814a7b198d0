#include "platform/gfx/image_file.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <cstring>
#include <vector>

#include "platform/gfx/png_encode.h"

namespace tervalo {

bool SavePng(const ArgbImage& image, const std::string& path, bool keepAlpha) {
  std::vector<std::uint8_t> png;
  if (!gfx::EncodePng(image, keepAlpha, &png)) return false;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const qint64 size = static_cast<qint64>(png.size());
  return file.write(reinterpret_cast<const char*>(png.data()), size) == size;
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
