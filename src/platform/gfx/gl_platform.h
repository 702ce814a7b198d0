// The platform of a machine with a graphics driver: the software platform's driver, whose
// Direct3D object lists the OpenGL hardware devices first ("HAL", then "T&L HAL") whenever an
// OpenGL 3.3 core context can be made, and then the software and reference devices.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/gfx_platform.h"
#include "platform/gfx/gl_context.h"

namespace tervalo {

namespace gfx {
class GlShared;
}

// Which devices the platform offers: all of them, or only the one kind asked for.
enum class DeviceChoice { kAny, kSoftware, kReference, kHardware };

// "software", "reference" or "hardware" -> the choice; false for anything else.
bool ParseDeviceChoice(const std::string& text, DeviceChoice* out);
// TERVALO_DEVICE from the environment; kAny when unset or not one of the three names.
DeviceChoice DeviceChoiceFromEnvironment();

class SystemGfxPlatform final : public GfxPlatform {
 public:
  // source: where the GL context comes from; it is made the first time devices are listed.
  SystemGfxPlatform(gfx::GlContextSource source, DeviceChoice choice);
  ~SystemGfxPlatform() override;

  HRESULT DirectDrawEnumerateExA(const DriverEnumCallback& callback, std::uint32_t flags) override;
  HRESULT DirectDrawCreateEx(const GUID* driver, Ref<IDirectDraw7>* out) override;

  DeviceChoice choice() const { return choice_; }
  // Whether the hardware devices are listed (tries to make the context once).
  bool HardwareAvailable();
  // Why they are not (empty when they are, or when the choice leaves them out).
  const std::string& hardwareProblem() const { return problem_; }
  // "OpenGL <version>: <renderer>", or empty without hardware.
  std::string HardwareDescription();

 private:
  gfx::GlContextSource source_;
  DeviceChoice choice_;
  bool tried_ = false;
  std::shared_ptr<gfx::GlShared> gl_;
  std::string problem_;
};

// A short name of the device with this GUID for titles and messages: "OpenGL T&L HAL",
// "OpenGL HAL", "software", "reference"; empty for an unknown one.
std::string DeviceShortName(const GUID& device);

}  // namespace tervalo
