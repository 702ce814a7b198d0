#include "platform/gfx/gdi.h"

#include <sys/stat.h>
#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/surface_dc.h"

#if defined(__SANITIZE_ADDRESS__)
#define TERVALO_GFX_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERVALO_GFX_LSAN 1
#endif
#endif

#if defined(TERVALO_GFX_LSAN)
// The font library keeps its caches until the process ends, and the GUI application that owns
// them is never destroyed (see EnsureGuiApplication): not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif

namespace tervalo {

struct GdiBitmap::Impl {
  QImage image;  // Format_RGB32
  int bitsPerPixel = 32;
};

struct DeviceContext::Impl {
  // A surface DC's pixels (only rows marked in `loaded` hold the surface's), or the caller's
  // pixels of a pixels DC (no source, every row its own).
  QImage own;
  gfx::SurfaceRows* source = nullptr;
  std::vector<std::uint8_t> loaded;  // per row of own
  GdiBitmap* selected = nullptr;
  bool memory = false;
  int bitsPerPixel = 32;
  int bkMode = OPAQUE;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);

  QImage* Target() {
    if (!memory) return &own;
    return selected ? &selected->impl().image : nullptr;
  }

  // Makes rows [y0, y1) of a surface DC hold the surface's pixels (clipped to the surface).
  void Load(int y0, int y1) {
    if (memory || !source) return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, own.height());
    for (int y = y0; y < y1;) {
      if (loaded[static_cast<std::size_t>(y)]) {
        ++y;
        continue;
      }
      int end = y;
      while (end < y1 && !loaded[static_cast<std::size_t>(end)])
        loaded[static_cast<std::size_t>(end++)] = 1;
      source->ReadRows(y, end, reinterpret_cast<std::uint32_t*>(own.scanLine(y)));
      y = end;
    }
  }
};

namespace {

constexpr int kTextRowHeight = 16;

// Text needs a GUI application object for its fonts. Programs create theirs before drawing;
// headless tools and tests get one here, on the offscreen platform unless told otherwise.
bool EnsureGuiApplication() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
  if (QCoreApplication::instance()) return false;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tervalo";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing it down among the other statics at exit crashes inside Qt.
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return app != nullptr;
}

// The system font: a Korean-capable sans face whose rows are 16 pixels high. The face is loaded
// from its file when it is there, so text looks the same whatever the desktop configuration.
const QFont& SystemFont() {
  static const QFont font = [] {
    QString family = QStringLiteral("NanumGothic");
    const char* const files[] = {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf"};
    for (const char* file : files) {
      const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
      if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) family = families.front();
        break;
      }
    }
    QFont f(family);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    // The largest pixel size whose line height fits a row.
    int size = kTextRowHeight;
    for (; size > 6; --size) {
      f.setPixelSize(size);
      if (QFontMetrics(f).height() <= kTextRowHeight) break;
    }
    f.setPixelSize(size);
    return f;
  }();
  return font;
}

QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::unique_ptr<GdiBitmap> MakeBitmap(QImage image, int bitsPerPixel) {
  auto impl = std::make_unique<GdiBitmap::Impl>();
  impl->image = std::move(image);
  impl->bitsPerPixel = bitsPerPixel;
  return std::make_unique<GdiBitmap>(std::move(impl));
}

std::uint32_t ReadLe(const QByteArray& b, int offset, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    v = (v << 8) | static_cast<std::uint8_t>(b[offset + i]);
  }
  return v;
}

}  // namespace

GdiBitmap::GdiBitmap(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GdiBitmap::~GdiBitmap() = default;
int GdiBitmap::width() const { return impl_->image.width(); }
int GdiBitmap::height() const { return impl_->image.height(); }
int GdiBitmap::bitsPerPixel() const { return impl_->bitsPerPixel; }

DeviceContext::DeviceContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DeviceContext::~DeviceContext() = default;

bool DeviceContext::TextOutA(int x, int y, const char* text, int length) {
  QImage* target = impl_->Target();
  if (!target || !text) return false;
  if (!EnsureGuiApplication()) return false;
  const QString s = QString::fromUtf8(text, length < 0 ? static_cast<qsizetype>(std::strlen(text))
                                                       : static_cast<qsizetype>(length));
  const QFont& font = SystemFont();
  const QFontMetrics metrics(font);
  // The rows the background box and the glyphs can reach, with a margin for hinting.
  const QRect glyphs = metrics.boundingRect(s).translated(x, y + metrics.ascent());
  impl_->Load(std::min(glyphs.top(), y) - 2, std::max(glyphs.bottom() + 1, y + kTextRowHeight) + 2);
  QPainter p(target);
  p.setFont(font);
  if (impl_->bkMode == OPAQUE) {
    p.fillRect(QRect(x, y, metrics.horizontalAdvance(s), kTextRowHeight), ToQColor(impl_->bkColor));
  }
  p.setPen(ToQColor(impl_->textColor));
  p.drawText(QPoint(x, y + metrics.ascent()), s);
  return true;
}

int DeviceContext::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  const int old = impl_->bkMode;
  impl_->bkMode = mode;
  return old;
}

COLORREF DeviceContext::SetTextColor(COLORREF color) {
  const COLORREF old = impl_->textColor;
  impl_->textColor = color & 0x00FFFFFF;
  return old;
}

COLORREF DeviceContext::SetBkColor(COLORREF color) {
  const COLORREF old = impl_->bkColor;
  impl_->bkColor = color & 0x00FFFFFF;
  return old;
}

GdiBitmap* DeviceContext::SelectObject(GdiBitmap* bitmap) {
  if (!impl_->memory) return nullptr;
  GdiBitmap* old = impl_->selected;
  impl_->selected = bitmap;
  return old;
}

bool DeviceContext::StretchBlt(int x, int y, int w, int h, DeviceContext* src, int sx, int sy,
                               int sw, int sh, std::uint32_t rop) {
  if (rop != SRCCOPY || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
  QImage* target = impl_->Target();
  QImage* source = src->impl_->Target();
  if (!target || !source) return false;
  src->impl_->Load(sy, sy + sh);
  impl_->Load(y, y + h);
  if (target == source) {
    const QImage copy = source->copy();
    QPainter p(target);
    p.drawImage(QRect(x, y, w, h), copy, QRect(sx, sy, sw, sh));
    return true;
  }
  QPainter p(target);
  // Without smooth transforms the painter takes the nearest pixel, as the window system's
  // default stretch mode does for colour bitmaps.
  p.drawImage(QRect(x, y, w, h), *source, QRect(sx, sy, sw, sh));
  return true;
}

int DeviceContext::width() const {
  const QImage* t = impl_->Target();
  return t ? t->width() : 0;
}

int DeviceContext::height() const {
  const QImage* t = impl_->Target();
  return t ? t->height() : 0;
}

int DeviceContext::bitsPerPixel() const {
  if (impl_->memory && impl_->selected) return impl_->selected->bitsPerPixel();
  return impl_->bitsPerPixel;
}

namespace {

// The whole of a regular file of at most 1 GiB (anything else is checked before opening, so a
// FIFO or a device never blocks the read).
bool ReadBitmapFile(const char* name, QByteArray* bytes) {
  constexpr long long kMaxFileBytes = 1ll << 30;
  struct stat info {};
  if (stat(name, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes) {
    return false;
  }
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return false;
  bytes->resize(static_cast<qsizetype>(info.st_size));
  const std::size_t got =
      bytes->isEmpty()
          ? 0
          : std::fread(bytes->data(), 1, static_cast<std::size_t>(bytes->size()), file);
  std::fclose(file);
  return got == static_cast<std::size_t>(bytes->size());
}

}  // namespace

std::unique_ptr<GdiBitmap> LoadImageA(const char* name, std::uint32_t type, int cx, int cy,
                                      std::uint32_t flags) {
  if (!name || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || cx < 0 || cy < 0) {
    return nullptr;
  }
  // The name is the file system's bytes in whatever code page it was written, so it goes to
  // the file system as it is: no text decoding that could change a byte.
  QByteArray bytes;
  if (!ReadBitmapFile(name, &bytes)) return nullptr;
  // The headers are checked before decoding, so a hostile size never reaches the decoder.
  if (bytes.size() < 30 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
  const std::uint32_t headerSize = ReadLe(bytes, 14, 4);
  int width = 0, height = 0, bits = 0;
  if (headerSize == 12) {
    width = static_cast<int>(ReadLe(bytes, 18, 2));
    height = static_cast<int>(ReadLe(bytes, 20, 2));
    bits = static_cast<int>(ReadLe(bytes, 24, 2));
  } else if (headerSize >= 40 && bytes.size() >= 34) {
    width = static_cast<int>(static_cast<std::int32_t>(ReadLe(bytes, 18, 4)));
    const std::int32_t h = static_cast<std::int32_t>(ReadLe(bytes, 22, 4));
    height = h == INT32_MIN ? 0 : (h < 0 ? -h : h);
    bits = static_cast<int>(ReadLe(bytes, 28, 2));
  } else {
    return nullptr;
  }
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
    return nullptr;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  // Uncompressed pixel rows must all be in the file; the decoder would fill missing ones.
  const std::uint32_t compression = headerSize >= 40 ? ReadLe(bytes, 30, 4) : 0;
  if (compression == 0 || compression == 3) {
    const std::int64_t rowBytes = ((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4;
    const std::int64_t end = static_cast<std::int64_t>(ReadLe(bytes, 10, 4)) + rowBytes * height;
    if (end > bytes.size()) return nullptr;
  }
  QImage image;
  if (!image.loadFromData(bytes, "BMP") || image.isNull()) return nullptr;
  image = image.convertToFormat(QImage::Format_RGB32);
  if (cx > 0 || cy > 0) {
    image = image.scaled(cx > 0 ? cx : image.width(), cy > 0 ? cy : image.height(),
                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  return MakeBitmap(std::move(image), bits);
}

int GetObjectA(const GdiBitmap& bitmap, BITMAP* out) {
  if (!out) return 0;
  *out = BITMAP{};
  out->width = bitmap.width();
  out->height = bitmap.height();
  out->bitsPixel = static_cast<std::uint16_t>(bitmap.bitsPerPixel());
  out->widthBytes = ((bitmap.width() * bitmap.bitsPerPixel() + 31) / 32) * 4;
  out->planes = 1;
  return static_cast<int>(sizeof(BITMAP));
}

std::unique_ptr<DeviceContext> CreateCompatibleDC(DeviceContext* dc) {
  auto impl = std::make_unique<DeviceContext::Impl>();
  impl->memory = true;
  impl->bitsPerPixel = dc ? dc->bitsPerPixel() : 32;
  return std::make_unique<DeviceContext>(std::move(impl));
}

std::unique_ptr<GdiBitmap> CreateCompatibleBitmap(DeviceContext* dc, int width, int height) {
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return nullptr;
  image.fill(0xFFFFFFFFu);
  return MakeBitmap(std::move(image), dc ? dc->bitsPerPixel() : 32);
}

std::unique_ptr<DeviceContext> CreatePixelsDC(std::uint32_t* pixels, int width, int height) {
  if (!pixels || width < 1 || height < 1) return nullptr;
  auto impl = std::make_unique<DeviceContext::Impl>();
  impl->own = QImage(reinterpret_cast<uchar*>(pixels), width, height,
                     static_cast<qsizetype>(width) * 4, QImage::Format_RGB32);
  if (impl->own.isNull()) return nullptr;
  return std::make_unique<DeviceContext>(std::move(impl));
}

namespace gfx {

std::unique_ptr<DeviceContext> CreateSurfaceDC(int width, int height, int bitsPerPixel,
                                               SurfaceRows* source) {
  auto impl = std::make_unique<DeviceContext::Impl>();
  // Left unfilled: rows are copied in from the source as drawing reaches them.
  impl->own = QImage(width, height, QImage::Format_RGB32);
  if (impl->own.isNull() || !source) return nullptr;
  impl->source = source;
  impl->loaded.assign(static_cast<std::size_t>(height), 0);
  impl->bitsPerPixel = bitsPerPixel;
  return std::make_unique<DeviceContext>(std::move(impl));
}

void ForEachLoadedRow(DeviceContext& dc,
                      const std::function<void(int y, const std::uint32_t* pixels)>& row) {
  DeviceContext::Impl& impl = dc.impl();
  if (impl.memory || !impl.source) return;
  for (int y = 0; y < impl.own.height(); ++y) {
    if (impl.loaded[static_cast<std::size_t>(y)]) {
      row(y, reinterpret_cast<const std::uint32_t*>(impl.own.constScanLine(y)));
    }
  }
}

}  // namespace gfx

}  // namespace tervalo
