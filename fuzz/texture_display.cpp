#include "texture_display.h"

#include <cstdio>
#include <cstdlib>

#include "render/headless_render.h"

namespace tervalo::fuzz {

DisplayDevice& TextureDisplay() {
  // Never destroyed: the display outlives every texture of the run, and the process's exit
  // releases it.
  static HeadlessDisplay* headless = [] {
    auto* h = new HeadlessDisplay(64, 48);
    if (FAILED(h->Open())) {
      std::fprintf(stderr, "texture fuzzer: the display does not open\n");
      std::abort();
    }
    return h;
  }();
  return headless->display();
}

}  // namespace tervalo::fuzz
