/*
 * Appends the chosen device's short name to a window title, which stays bare when that name is
 * empty.
 */
#include "render/device_title.h"

namespace tervalo {

std::string TitleWithDevice(const std::string& title, const DisplayDevice& display) {
  const DeviceEntry* chosen = display.ChosenDevice();
  if (!chosen || chosen->deviceGuid == IID_IDirect3DRGBDevice) return title;
  const std::string name = DeviceShortName(chosen->deviceGuid);
  return name.empty() ? title : title + " \u2014 " + name;
}

}  // namespace tervalo
