// BMP files through the window system's bitmap loading and the texture loader with both
// programs' rules.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/gfx.h"
#include "render/textures.h"
#include "texture_display.h"

namespace tervalo::fuzz {

namespace {

std::int64_t Int32At(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

// Width times height as the info header declares them (both header forms), 0 when too short.
std::int64_t DeclaredPixels(const std::uint8_t* data, std::size_t size) {
  if (size < 26) return 0;
  if (Int32At(data + 14) == 12) {
    return std::int64_t{data[18] | data[19] << 8} * (data[20] | data[21] << 8);
  }
  const std::int64_t width = Int32At(data + 18);
  const std::int64_t height = Int32At(data + 22);
  return (width < 0 ? -width : width) * (height < 0 ? -height : height);
}

}  // namespace

int FuzzBmp(const std::uint8_t* data, std::size_t size) {
  if (DeclaredPixels(data, size) > kMaxFuzzedImagePixels) return 0;
  DisplayDevice& display = TextureDisplay();
  QuietMessages();
  const std::string path = WriteScratchFile("input.bmp", data, size);
  for (TextureRules rules : {TextureRules::kViewer, TextureRules::kMotionTool}) {
    Ref<IDirectDrawSurface7> surface;
    LoadBitmapTexture(display, path, rules, &surface);
  }
  return 0;
}

}  // namespace tervalo::fuzz
