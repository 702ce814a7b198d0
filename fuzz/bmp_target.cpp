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

int FuzzBmp(const std::uint8_t* data, std::size_t size) {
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
