// TGA files through the decoder and the texture loader of both programs.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "platform/gfx/gfx.h"
#include "render/targa_image.h"
#include "render/textures.h"
#include "texture_display.h"

namespace tervalo::fuzz {

int FuzzTga(const std::uint8_t* data, std::size_t size) {
  // Width is in bytes 12 and 13 and height in 14 and 15, low byte first. The product is taken in
  // 64 bits, since 65535 times 65535 overflows an int. Files under 16 bytes hold no full size and
  // go on to the decoder.
  if (size >= 16 &&
      std::int64_t{data[12] | data[13] << 8} * (data[14] | data[15] << 8) > kMaxFuzzedImagePixels) {
    return 0;
  }
  DisplayDevice& display = TextureDisplay();
  QuietMessages();
  {
    TargaImage image;
    std::string error;
    DecodeTarga(std::vector<std::uint8_t>(data, data + size), &image, &error);
  }
  const std::string path = WriteScratchFile("input.tga", data, size);
  Ref<IDirectDrawSurface7> surface;
  LoadTargaTexture(display, path, &surface);
  return 0;
}

}  // namespace tervalo::fuzz
