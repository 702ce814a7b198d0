// The display device: the rendering devices found on the machine, the choice of one, and the
// draw object, surfaces, device and depth buffer that tie one window to it. Windowed only: every
// frame is drawn into the back buffer and blitted to the window. Also the debugger trace.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/hresult.h"
#include "platform/ui/report.h"

namespace tervalo {

// Source name in every "[%s %d]" message and trace line of the display code.
inline constexpr const char* kDisplaySourceName = "directx";
inline constexpr int kMaxDeviceEntries = 20;

// Writes text to the debugger output (stderr here); shows nothing to the user.
void DebugOutput(const char* text);
// Writes "%s(%ld): " with file and line, the text, then "(hr=%08lx)\n" when hr is not 0, then
// "\n", to the debugger output. Returns hr.
HRESULT TraceFailure(const char* file, long line, HRESULT hr, const char* text);

// One usable rendering device.
struct DeviceEntry {
  GUID deviceGuid;
  int hardware = 0;            // the device reports D3DDEVCAPS_HWRASTERIZATION
  GUID driverGuid;             // meaningful when hasDriverGuid
  bool hasDriverGuid = false;  // false for the primary display driver
  int desktopCompatible = 0;
  int windowed = 0;
  // The driver's display modes the device can render to, ascending by width, height, depth.
  std::vector<DDSURFACEDESC2> modes;
};

struct DeviceList {
  std::vector<DeviceEntry> entries;  // at most kMaxDeviceEntries, in enumeration order
  int reportedCount = 0;             // devices the platform reported
  int acceptedCount = 0;             // devices that became entries
};

// One window's display. Closed (all objects null) -> open (OpenDisplay) -> closed
// (ReleaseDisplay). platform and window are not owned and must outlive the device's use.
class DisplayDevice {
 public:
  // window may be null until the window exists (SetWindow before OpenDisplay).
  explicit DisplayDevice(GfxPlatform& platform, GfxWindow* window = nullptr);
  ~DisplayDevice();
  DisplayDevice(const DisplayDevice&) = delete;
  DisplayDevice& operator=(const DisplayDevice&) = delete;

  void SetWindow(GfxWindow* window) { window_ = window; }
  GfxWindow* window() const { return window_; }

  // Stands for sending WM_CLOSE to the window: called (once per failure) when OpenDisplay or
  // RebuildDisplay gives up. The shell closes its window; closeRequested() stays true from
  // then on. Without a callback only the flag is set.
  void SetCloseWindowCallback(std::function<void()> onClose) { onClose_ = std::move(onClose); }
  bool closeRequested() const { return closeRequested_; }

  // Enumerates drivers and their devices into the device list (replacing it). E_FAIL (traced)
  // when no device was reported or none was usable.
  HRESULT BuildDeviceList();
  // Chooses among desktop-compatible entries: T&L HAL, other hardware (both skipped when
  // softwareOnly), software, reference. E_FAIL when none fits.
  HRESULT PickDevice(bool softwareOnly);
  // Creates the draw object, primary surface with clipper, back buffer of the client size,
  // device with viewport, and depth buffer for the chosen device. A hardware device without a
  // usable depth buffer falls back to software once (with a message). E_INVALIDARG without a
  // window or chosen device; other failures are traced and returned.
  HRESULT CreateDeviceObjects();
  // BuildDeviceList, PickDevice, CreateDeviceObjects; any failure shows "[directx N] ..." and
  // requests the window to close. Called once, after the window is shown.
  HRESULT OpenDisplay();
  // After a client size change: re-creates every object for the same chosen device at the new
  // size (textures and device state must then be set up again). On failure releases
  // everything, shows the message and requests the window to close.
  HRESULT RebuildDisplay();
  // Releases every object and the device list's modes; safe to call any number of times.
  void ReleaseDisplay();
  // Blits the whole back buffer to the screen rectangle (the window's ShowFrame gets the pixels).
  // Does nothing while closed.
  void PresentFrame();
  // The client area's new origin in screen coordinates (a window move).
  void MoveDisplay(int x, int y);
  bool IsFullscreen() const { return fullscreen_ != 0; }
  bool IsOpen() const { return device_ != nullptr; }

  // Headless use and tests: the back buffer's pixels as drawn so far.
  HRESULT ReadBackBuffer(ArgbImage* out) const;

  IDirectDraw7* DrawObject() const { return drawObject_.get(); }
  IDirectDrawSurface7* FrontSurface() const { return front_.get(); }
  IDirectDrawSurface7* BackBuffer() const { return back_.get(); }
  IDirectDrawSurface7* DepthBuffer() const { return depth_.get(); }
  IDirect3D7* Direct3D() const { return direct3d_.get(); }
  IDirect3DDevice7* Device() const { return device_.get(); }
  // The entry PickDevice chose (in deviceList()), or null.
  const DeviceEntry* ChosenDevice() const { return chosen_; }
  const DeviceList& deviceList() const { return list_; }
  const RECT& ScreenRect() const { return screenRect_; }
  int RenderWidth() const { return renderWidth_; }
  int RenderHeight() const { return renderHeight_; }
  // DDSCAPS_VIDEOMEMORY for a HAL or T&L HAL device, else DDSCAPS_SYSTEMMEMORY.
  std::uint32_t DeviceMemoryType() const { return memoryType_; }

 private:
  HRESULT CreateDepthBuffer();
  void ReleaseDeviceObjects();
  void RequestClose();

  GfxPlatform& platform_;
  DeviceList list_;
  DeviceEntry* chosen_ = nullptr;
  GfxWindow* window_ = nullptr;
  RECT screenRect_;
  Ref<IDirectDraw7> drawObject_;
  Ref<IDirectDrawSurface7> front_;
  Ref<IDirectDrawSurface7> back_;
  int renderWidth_ = 0;
  int renderHeight_ = 0;
  int fullscreen_ = 0;
  std::uint32_t memoryType_ = DDSCAPS_SYSTEMMEMORY;
  Ref<IDirect3D7> direct3d_;
  Ref<IDirect3DDevice7> device_;
  Ref<IDirectDrawSurface7> depth_;
  std::function<void()> onClose_;
  bool closeRequested_ = false;
};

}  // namespace tervalo
