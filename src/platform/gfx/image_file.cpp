/*
 * Saves pictures as PNG and loads image files, with stdio doing the file access in both
 * directions. Pixels are encoded by gfx::EncodePng and decoded by QImage, each working on a whole
 * file held in memory.
 */
#include "platform/gfx/image_file.h"

#include <QByteArray>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gfx/png_encode.h"

namespace tervalo {

bool SavePng(const ArgbImage& image, const std::string& path, bool keepAlpha) {
  std::vector<std::uint8_t> png;
  // Encoding comes before fopen, whose "wb" mode truncates: a picture that cannot be encoded
  // leaves an existing file as it was.
  if (!gfx::EncodePng(image, keepAlpha, &png)) return false;
  // Through stdio, not a QString: a name that is not UTF-8 would not survive the round trip.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose stands first so that it runs even after a short write; its result counts because
  // buffered bytes may reach the disk only then.
  return (std::fclose(file) == 0) && ok;
}

bool LoadImageFile(const std::string& path, ArgbImage* out) {
  if (!out) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  QByteArray bytes;
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.append(chunk, static_cast<qsizetype>(n));
  }
  std::fclose(file);
  QImage q;
  // An empty or undecodable file ends here, before *out is touched.
  if (!q.loadFromData(bytes)) return false;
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
