// The programs' window title with the device they draw through.
#pragma once

#include <string>

#include "render/directx.h"

namespace tervalo {

// title, followed by " — <device>" ("OpenGL T&L HAL", "OpenGL HAL", "reference") when the
// display's chosen device is not the software device; title alone with the software device or
// with no device chosen, so the documented titles stay as they are.
std::string TitleWithDevice(const std::string& title, const DisplayDevice& display);

}  // namespace tervalo
