// The entry point of the graphics platform: driver enumeration and draw object creation.
// The display code receives a GfxPlatform by reference: the system platform (gl_platform.h) in
// the programs, the software platform (software_platform.h) or a test's fake in tests.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gfx/draw_object.h"
#include "platform/gfx/guid.h"
#include "platform/gfx/ref.h"

namespace tervalo {

// Called once per driver: guid is null for the primary display driver. Return false to stop.
using DriverEnumCallback =
    std::function<bool(const GUID* guid, const char* description, const char* name)>;

class GfxPlatform {
 public:
  virtual ~GfxPlatform() = default;
  // flags DDENUM_* (7 lists every driver).
  virtual HRESULT DirectDrawEnumerateExA(const DriverEnumCallback& callback,
                                         std::uint32_t flags) = 0;
  // A draw object for driver (null: the primary display driver). DDERR_NODIRECTDRAWHW for a
  // driver that does not exist.
  virtual HRESULT DirectDrawCreateEx(const GUID* driver, Ref<IDirectDraw7>* out) = 0;
};

}  // namespace tervalo
