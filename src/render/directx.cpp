/*
 * Finds the display devices, picks one and builds the surfaces and 3D device that frames are drawn
 * with. OpenDisplay runs BuildDeviceList, PickDevice and CreateDeviceObjects in that order, as
 * each needs what the one before left in list_ and chosen_. Frames are drawn into back_ and reach
 * the window when PresentFrame copies them to screenRect_ on front_, so MoveDisplay has to follow
 * the window. RebuildDisplay makes the objects anew for the device already chosen. A failed open
 * or rebuild is reported to the user and requests closing.
 */
#include "render/directx.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "charfile/file_io.h"

namespace tervalo {

// Macros rather than functions, so that __LINE__ is the line of the failing call.
#define TRACE_FAILURE(hr, text) TraceFailure(kDisplaySourceName, __LINE__, (hr), (text))
// The text is the format itself and must hold a %s and then a %d, for the source name and the
// line.
#define REPORT_DISPLAY_ERROR(text) ReportError(text, kDisplaySourceName, __LINE__)

void DebugOutput(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// Returns hr unchanged, so a caller can trace and return in one statement. An hr of 0 means there
// is no code to show, and the "(hr=...)" part is left out.
HRESULT TraceFailure(const char* file, long line, HRESULT hr, const char* text) {
  std::string out = FormatC("%s(%ld): ", file, line);
  out += text;
  if (hr != 0)
    AppendFormatC(out, "(hr=%08lx)\n", static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
  out += "\n";
  DebugOutput(out.c_str());
  return hr;
}

namespace {

// What is gathered about one DirectDraw driver while the list is built; what is kept of it is
// copied into the DeviceEntry records.
struct DriverEntry {
  GUID guid;
  bool hasGuid = false;
  DDCAPS driverCaps;
  DDCAPS emulationCaps;
  int desktopCompatible = 0;
  std::vector<DDSURFACEDESC2> modes;
};

// Tells whether a device's depth mask covers a mode of the given bits per pixel; depths other than
// 16, 24 and 32, such as 8, are refused.
bool RendersTo(std::uint32_t renderDepths, std::uint32_t bits) {
  switch (bits) {
    case 32:
      return (renderDepths & DDBD_32) != 0;
    case 24:
      return (renderDepths & DDBD_24) != 0;
    case 16:
      return (renderDepths & DDBD_16) != 0;
    default:
      return false;
  }
}

bool IsHalDevice(const GUID& id) {
  return id == IID_IDirect3DHALDevice || id == IID_IDirect3DTnLHalDevice;
}

}  // namespace

DisplayDevice::DisplayDevice(GfxPlatform& platform, GfxWindow* window)
    : platform_(platform), window_(window) {}

DisplayDevice::~DisplayDevice() { ReleaseDisplay(); }

void DisplayDevice::RequestClose() {
  // Set before the callback, so the callback already sees the request.
  closeRequested_ = true;
  if (onClose_) onClose_();
}

HRESULT DisplayDevice::BuildDeviceList() {
  // chosen_ points into list_.entries and would dangle once the list is replaced.
  chosen_ = nullptr;
  list_ = DeviceList();

  std::vector<DriverEntry> drivers;
  platform_.DirectDrawEnumerateExA(
      [&drivers](const GUID* guid, const char*, const char*) {
        DriverEntry d;
        // A null GUID stands for the primary display driver; hasGuid remembers this, so that null
        // is passed again when the driver is created.
        if (guid != nullptr) {
          d.guid = *guid;
          d.hasGuid = true;
        }
        drivers.push_back(d);
        return true;
      },
      DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);

  // A driver that can't be created or has no Direct3D is traced and skipped; the others are still
  // tried.
  for (DriverEntry& driver : drivers) {
    Ref<IDirectDraw7> draw;
    HRESULT hr = platform_.DirectDrawCreateEx(driver.hasGuid ? &driver.guid : nullptr, &draw);
    if (FAILED(hr) || !draw) {
      TRACE_FAILURE(hr, "DirectDraw를 생성할수 없습니다.!");
      continue;
    }
    Ref<IDirect3D7> d3d;
    hr = draw->QueryDirect3D(&d3d);
    if (FAILED(hr) || !d3d) {
      draw.Release();
      TRACE_FAILURE(hr, "Direct3D객체를 설정할수 없습니다.!");
      continue;
    }
    draw->GetCaps(&driver.driverCaps, &driver.emulationCaps);
    // Only the primary driver can qualify, and only if it renders in a window. PickDevice passes
    // over the devices of the rest.
    driver.desktopCompatible =
        (!driver.hasGuid && (driver.driverCaps.caps2 & DDCAPS2_CANRENDERWINDOWED)) ? 1 : 0;

    draw->EnumDisplayModes(0, nullptr, [&driver](const DDSURFACEDESC2& mode) {
      driver.modes.push_back(mode);
      return true;
    });
    // Orders by width, then height, then depth: 640x480x16, 640x480x32, 800x600x16. The devices'
    // mode lists take over this order.
    std::stable_sort(driver.modes.begin(), driver.modes.end(),
                     [](const DDSURFACEDESC2& a, const DDSURFACEDESC2& b) {
                       if (a.width != b.width) return a.width < b.width;
                       if (a.height != b.height) return a.height < b.height;
                       return a.pixelFormat.bitCount < b.pixelFormat.bitCount;
                     });

    // Returning true means "go on", for rejected devices too. reportedCount counts each device
    // seen, acceptedCount only those stored, and the checks after the loop tell the two cases
    // apart.
    d3d->EnumDevices([this, &driver](const char*, const char*, const D3DDEVICEDESC7& desc) {
      ++list_.reportedCount;
      if (static_cast<int>(list_.entries.size()) >= kMaxDeviceEntries) return true;
      DeviceEntry entry;
      entry.hardware = (desc.devCaps & D3DDEVCAPS_HWRASTERIZATION) ? 1 : 0;
      entry.deviceGuid = desc.deviceGUID;
      if (driver.hasGuid) {
        entry.driverGuid = driver.guid;
        entry.hasDriverGuid = true;
      }
      // Secondary drivers contribute hardware devices only.
      if (!entry.hardware && driver.hasGuid) return true;
      // Keeps the modes whose depth the device can render to; a device left with none is dropped.
      for (const DDSURFACEDESC2& mode : driver.modes) {
        if (RendersTo(desc.deviceRenderBitDepth, mode.pixelFormat.bitCount)) {
          entry.modes.push_back(mode);
        }
      }
      if (entry.modes.empty()) return true;
      entry.desktopCompatible = driver.desktopCompatible;
      entry.windowed = driver.desktopCompatible;
      list_.entries.push_back(std::move(entry));
      ++list_.acceptedCount;
      return true;
    });
    driver.modes.clear();
    d3d.Release();
    draw.Release();
  }

  // Both cases return E_FAIL; the trace shows whether no device was reported at all or the filters
  // above turned each one away.
  if (list_.reportedCount == 0) {
    TRACE_FAILURE(0, "디바이스 장치들이 열거되지 않았습니다.!");
    return E_FAIL;
  }
  if (list_.acceptedCount == 0) {
    TRACE_FAILURE(0, "디바이스가 존재하지 않습니다.!");
    return E_FAIL;
  }
  return S_OK;
}

// Prefers the T&L HAL, then other hardware, then software, then the reference device; softwareOnly
// leaves out the first two. Within a kind, the last entry in the list wins. chosen_ then points
// into list_.entries, so the list must not grow or be replaced while it is in use.
HRESULT DisplayDevice::PickDevice(bool softwareOnly) {
  DeviceEntry* tnlHal = nullptr;
  DeviceEntry* hardware = nullptr;
  DeviceEntry* reference = nullptr;
  DeviceEntry* software = nullptr;
  for (DeviceEntry& entry : list_.entries) {
    if (!entry.desktopCompatible) continue;
    if (entry.hardware) {
      if (entry.deviceGuid == IID_IDirect3DTnLHalDevice) {
        tnlHal = &entry;
      } else {
        hardware = &entry;
      }
    } else if (entry.deviceGuid == IID_IDirect3DRefDevice) {
      reference = &entry;
    } else {
      software = &entry;
    }
  }
  DeviceEntry* pick = nullptr;
  if (!softwareOnly) pick = tnlHal != nullptr ? tnlHal : hardware;
  if (pick == nullptr) pick = software != nullptr ? software : reference;
  if (pick == nullptr) return E_FAIL;
  // Makes CreateDeviceObjects set fullscreen_ to 0.
  pick->windowed = 1;
  chosen_ = pick;
  return S_OK;
}

// Needs a window and a picked device. A failure can leave the objects made so far in place;
// OpenDisplay and RebuildDisplay clear them with ReleaseDisplay.
HRESULT DisplayDevice::CreateDeviceObjects() {
  if (window_ == nullptr || chosen_ == nullptr) return E_INVALIDARG;
  fullscreen_ = chosen_->windowed ? 0 : 1;
  // Decides where CreateDepthBuffer puts the depth buffer: video memory for the two HAL devices,
  // system memory for the others.
  memoryType_ = IsHalDevice(chosen_->deviceGuid) ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;

  HRESULT hr = platform_.DirectDrawCreateEx(chosen_->hasDriverGuid ? &chosen_->driverGuid : nullptr,
                                            &drawObject_);
  if (FAILED(hr) || !drawObject_) {
    drawObject_.Release();
    return TRACE_FAILURE(FAILED(hr) ? hr : E_FAIL, "Could not create DirectDraw");
  }
  hr = drawObject_->SetCooperativeLevel(window_, DDSCL_NORMAL | DDSCL_FPUSETUP);
  if (FAILED(hr)) return TRACE_FAILURE(hr, "Couldn't set coop level");
  DDSURFACEDESC2 desktop;
  // Desktops of 8 bits per pixel or fewer are refused.
  if (FAILED(drawObject_->GetDisplayMode(&desktop)) || desktop.pixelFormat.bitCount <= 8) {
    return E_FAIL;
  }

  // The back buffer takes the window's client size at this moment; a later change of size needs
  // RebuildDisplay.
  screenRect_ = window_->ClientRectOnScreen();
  renderWidth_ = screenRect_.right - screenRect_.left;
  renderHeight_ = screenRect_.bottom - screenRect_.top;

  DDSURFACEDESC2 desc;
  desc.flags = DDSD_CAPS;
  desc.caps.caps = DDSCAPS_PRIMARYSURFACE;
  hr = drawObject_->CreateSurface(&desc, &front_);
  if (FAILED(hr)) {
    TRACE_FAILURE(hr, "Error: 전면버퍼 생성에 실패했습니다.");
    if (hr == DDERR_OUTOFVIDEOMEMORY)
      TRACE_FAILURE(0, "Error: 비디오 메모리의 허용치가 넘었습니다.");
    return hr;
  }
  {
    // The clipper confines the copy to the window's visible part. front_ keeps its own reference,
    // so the local one may end with the block.
    Ref<IDirectDrawClipper> clipper;
    hr = drawObject_->CreateClipper(0, &clipper);
    if (FAILED(hr)) return TRACE_FAILURE(hr, "Error: Clipper 생성에 실패했습니다.");
    clipper->SetHWnd(0, window_);
    front_->SetClipper(clipper.get());
  }
  // Clears the primary surface's settings before reuse; the width and height set here also size
  // the viewport below.
  desc = DDSURFACEDESC2();
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  // A negative size would wrap when made unsigned: -1 would become 4294967295.
  desc.width = static_cast<std::uint32_t>(std::max(renderWidth_, 0));
  desc.height = static_cast<std::uint32_t>(std::max(renderHeight_, 0));
  desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  hr = drawObject_->CreateSurface(&desc, &back_);
  if (FAILED(hr)) {
    TRACE_FAILURE(hr, "Error: 백버퍼를 생성하는데 실패했습니다.");
    if (hr == DDERR_OUTOFVIDEOMEMORY)
      TRACE_FAILURE(0, "Error: 비디오 메모리의 허용치가 넘었습니다.");
    return hr;
  }

  hr = drawObject_->QueryDirect3D(&direct3d_);
  if (FAILED(hr) || !direct3d_) {
    TRACE_FAILURE(hr, "Direct3D 인터페이스를 생성하지 못했습니다");
    return E_FAIL;
  }
  hr = direct3d_->CreateDevice(chosen_->deviceGuid, back_.get(), &device_);
  if (FAILED(hr) || !device_) {
    TRACE_FAILURE(hr, "D3DDevice의 생성을 실패했습니다.");
    return E_FAIL;
  }
  D3DVIEWPORT7 viewport;
  viewport.x = 0;
  viewport.y = 0;
  viewport.width = desc.width;
  viewport.height = desc.height;
  viewport.minZ = 0.0f;
  viewport.maxZ = 1.0f;
  hr = device_->SetViewport(&viewport);
  if (FAILED(hr)) {
    TRACE_FAILURE(hr, "Error: ViewPort를 생성하지 못했습니다.");
    return E_FAIL;
  }

  // Comes after the device, because CreateDepthBuffer sets the render target on it.
  hr = CreateDepthBuffer();
  if (SUCCEEDED(hr)) return S_OK;
  // Only a hardware device gets a second try. PickDevice(true) can pick only a device without the
  // hardware flag, so the nested call returns here if it fails as well, and the recursion ends
  // after one level.
  if (!chosen_->hardware) return hr;
  REPORT_DISPLAY_ERROR("[%s %d] 하드웨어를 지원하지 못합니다. 소프트 웨어로 대체합니다.");
  // The retry starts from a clean slate: the objects made for the hardware device go first.
  ReleaseDeviceObjects();
  // With no other device to turn to, the caller gets the depth buffer's error, not PickDevice's.
  if (FAILED(PickDevice(true))) return hr;
  return CreateDeviceObjects();
}

HRESULT DisplayDevice::CreateDepthBuffer() {
  DDSURFACEDESC2 backDesc;
  back_->GetSurfaceDesc(&backDesc);
  DDSURFACEDESC2 desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.width = backDesc.width;
  desc.height = backDesc.height;
  desc.caps.caps = DDSCAPS_ZBUFFER | memoryType_;

  bool found = false;
  // Tries the back buffer's own depth first, then 16 bits: a 32-bit back buffer takes a 32-bit
  // format if there is one, otherwise a 16-bit one.
  for (std::uint32_t wanted : {backDesc.pixelFormat.bitCount, 16u}) {
    direct3d_->EnumZBufferFormats(chosen_->deviceGuid, [&](const DDPIXELFORMAT& format) {
      if (format.bitCount != wanted) return true;
      desc.pixelFormat = format;
      found = true;
      // Ends the enumeration, so the first matching format is the one used.
      return false;
    });
    if (found) break;
  }
  if (!found) {
    TRACE_FAILURE(0, "ZBuffer의 Format를 구할수가 없습니다. 다시시작해 주십시요.");
    return E_FAIL;
  }
  HRESULT hr = drawObject_->CreateSurface(&desc, &depth_);
  if (FAILED(hr)) {
    TRACE_FAILURE(hr, "Error: ZBuffer를 생성하지 못했습니다.");
    if (hr == DDERR_OUTOFVIDEOMEMORY) {
      TRACE_FAILURE(0, "Error: 메모리의 허용량이 넘었습니다. 확인 바랍니다.");
      return DDERR_OUTOFVIDEOMEMORY;
    }
    return E_FAIL;
  }
  hr = back_->AddAttachedSurface(depth_.get());
  if (FAILED(hr)) {
    TRACE_FAILURE(hr, "Error: ZBuffer을 랜더링 표면에 연결하지 못했습니다.");
    return E_FAIL;
  }
  // The device was created while back_ had no depth buffer; setting the target again after
  // attaching makes the device use it.
  hr = device_->SetRenderTarget(back_.get(), 0);
  if (FAILED(hr)) {
    TRACE_FAILURE(hr, "Error: SetRenderTarget()실패!");
    return E_FAIL;
  }
  return S_OK;
}

// Each failing step reports to the user, requests closing and returns its error; only the last
// step has device objects to release.
HRESULT DisplayDevice::OpenDisplay() {
  closeRequested_ = false;
  HRESULT hr = BuildDeviceList();
  if (FAILED(hr)) {
    REPORT_DISPLAY_ERROR("[%s %d] 디바이스 정의에 실패했습니다.");
    RequestClose();
    return hr;
  }
  hr = PickDevice(false);
  if (FAILED(hr)) {
    REPORT_DISPLAY_ERROR("[%s %d] 기본 디바이스 설정에 실패했습니다.");
    RequestClose();
    return hr;
  }
  hr = CreateDeviceObjects();
  if (FAILED(hr)) {
    // Released before the report, which may hold the program in a modal box: a PresentFrame during
    // that time finds no surfaces and returns.
    ReleaseDisplay();
    REPORT_DISPLAY_ERROR("[%s %d] 디바이스 정의에 실패했습니다.");
    RequestClose();
    return hr;
  }
  return S_OK;
}

// Keeps list_ and chosen_, so no devices are enumerated again. If the depth buffer fails on
// hardware, though, CreateDeviceObjects may switch chosen_ to another device.
HRESULT DisplayDevice::RebuildDisplay() {
  ReleaseDeviceObjects();
  const HRESULT hr = CreateDeviceObjects();
  if (FAILED(hr)) {
    ReleaseDisplay();
    REPORT_DISPLAY_ERROR("[%s %d] 디바이스 정의에 실패했습니다.");
    RequestClose();
    return hr;
  }
  return S_OK;
}

// Goes from users to what they use: the 3D device before its surfaces, and the DirectDraw object
// last. It also runs on a partly built display. A count above 0 after Release means that someone
// still holds the object; that is traced, and the release goes on.
void DisplayDevice::ReleaseDeviceObjects() {
  if (device_ && device_.Release() > 0) {
    TRACE_FAILURE(0, "Error: D3DDevice를 삭제하지 못하였습니다.!");
  }
  depth_.Release();
  direct3d_.Release();
  // Needs the DirectDraw object, so it comes before that object's release; it drops the FPU setup
  // flag set at creation.
  if (drawObject_) drawObject_->SetCooperativeLevel(window_, DDSCL_NORMAL);
  back_.Release();
  front_.Release();
  if (drawObject_ && drawObject_.Release() > 0) {
    TRACE_FAILURE(0, "Error: DDraw를 삭제하지 못하였습니다.!");
  }
}

void DisplayDevice::ReleaseDisplay() {
  ReleaseDeviceObjects();
  // Frees only the mode lists. The entries stay, so chosen_ still points to a valid one.
  for (DeviceEntry& entry : list_.entries) entry.modes = std::vector<DDSURFACEDESC2>();
}

void DisplayDevice::PresentFrame() {
  if (!front_ || !back_) return;
  // The null source rectangle means the whole back buffer; screenRect_ has the same size, so
  // nothing is scaled. DDBLT_WAIT waits for a busy blitter instead of failing.
  front_->Blt(&screenRect_, back_.get(), nullptr, DDBLT_WAIT);
}

void DisplayDevice::MoveDisplay(int x, int y) {
  // Moves only the target and keeps the size of the back buffer: 800x600 at (100, 50) gives the
  // rectangle 100, 50, 900, 650.
  screenRect_ = RECT{x, y, x + renderWidth_, y + renderHeight_};
}

// Reads the drawn frame rather than the screen, so windows lying over the program don't appear in
// the image.
HRESULT DisplayDevice::ReadBackBuffer(ArgbImage* out) const {
  if (!back_) return E_FAIL;
  return ReadSurfacePixels(back_.get(), out);
}

}  // namespace tervalo
