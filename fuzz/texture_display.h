// The display the texture targets load onto: the software platform with a window in memory,
// opened once for the whole run.
#pragma once

#include "render/directx.h"

namespace tervalo::fuzz {

// Aborts when the display cannot be opened (the run would test nothing).
DisplayDevice& TextureDisplay();

}  // namespace tervalo::fuzz
