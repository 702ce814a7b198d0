#include "render/headless_render.h"

#include <cmath>
#include <cstring>

#include "anim/character_pose.h"
#include "anim/motion_playback.h"
#include "platform/gfx/gl_platform.h"
#include "platform/gfx/software_platform.h"
#include "render/skeleton_overlay.h"
#include "render/text_overlay.h"
#include "render/tool_frame.h"

namespace tervalo {

namespace {

std::unique_ptr<GfxPlatform> MakePlatform(DeviceChoice device) {
  if (device == DeviceChoice::kSoftware) return std::make_unique<SoftwareGfxPlatform>();
  return std::make_unique<SystemGfxPlatform>(gfx::GlContextSource::kSurfaceless, device);
}

}  // namespace

HeadlessDisplay::HeadlessDisplay(int width, int height, DeviceChoice device)
    : platform_(MakePlatform(device)), window_(width, height), display_(*platform_, &window_) {}

bool HeadlessDisplay::HardwareAvailable(std::string* why) {
  auto* system = dynamic_cast<SystemGfxPlatform*>(platform_.get());
  if (!system) {
    if (why) *why = "the software platform has no hardware device";
    return false;
  }
  if (system->HardwareAvailable()) return true;
  if (why) *why = system->hardwareProblem();
  return false;
}

HeadlessDisplay::~HeadlessDisplay() { display_.ReleaseDisplay(); }

HRESULT HeadlessDisplay::Open() { return display_.OpenDisplay(); }

HRESULT DrawViewerPicture(DisplayDevice& display, const ViewerSceneState& state, Scene& scene,
                          float frame, const DrawTargetsPass& drawTargets, ArgbImage* out,
                          bool skeleton) {
  if (scene.header) PoseCharacter(scene.header->objects, frame, ViewerVariant());
  ViewerAnimationState paused;
  paused.currentFrame = frame;
  paused.lastSampledFrame = frame;
  DrawTargetsPass overlay;
  if (skeleton && scene.header && display.Device() != nullptr) {
    overlay = [&] {
      DrawCharacterSkeleton(*display.Device(), scene.header->objects, ViewerDrawsDeformed(paused));
    };
  }
  const HRESULT hr = DrawViewerFrame(display, state, scene, paused, 0, drawTargets, overlay);
  if (FAILED(hr)) return hr;
  return display.ReadBackBuffer(out);
}

HRESULT DrawToolPicture(DisplayDevice& display, ToolCharacter& character, TextureList* textures,
                        const ToolSceneState& state, const Matrix4& cameraView, std::int32_t motion,
                        float frame, ArgbImage* out, bool skeleton) {
  if (!PoseMotionFrame(character, motion, frame)) return E_INVALIDARG;
  const int textureCount = textures != nullptr ? textures->TextureCount() : 0;
  const std::vector<TextLine> lines =
      FormatToolStatusLines(state.lightPosition, 0, textureCount, character);
  std::function<void()> overlay;
  if (skeleton && display.Device() != nullptr) {
    overlay = [&] {
      DrawCharacterSkeleton(*display.Device(), character.objects, ToolDrawsDeformed(character));
    };
  }
  const HRESULT hr =
      DrawToolFrame(display, character, textures, state, cameraView, lines, overlay);
  if (FAILED(hr)) return hr;
  return display.ReadBackBuffer(out);
}

std::vector<float> SheetFrames(float first, float last, int count) {
  std::vector<float> frames;
  if (count <= 0) return frames;
  const double span = last > first ? static_cast<double>(last) - first : 0.0;
  for (int i = 0; i < count; ++i) {
    frames.push_back(static_cast<float>(first + std::floor(i * span / count)));
  }
  return frames;
}

void ContactSheetSize(int count, int width, int height, std::int64_t* sheetWidth,
                      std::int64_t* sheetHeight) {
  const std::int64_t columns =
      static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  const std::int64_t rows = columns == 0 ? 0 : (count + columns - 1) / columns;
  *sheetWidth = columns * (width + kSheetGutter) - kSheetGutter;
  *sheetHeight = rows * (height + kSheetLabelHeight + kSheetGutter) - kSheetGutter;
}

HRESULT ComposeContactSheet(DisplayDevice& display, const std::vector<ArgbImage>& cells,
                            const std::vector<std::string>& labels, ArgbImage* out) {
  if (cells.empty() || labels.size() != cells.size()) return E_INVALIDARG;
  const int cellWidth = cells[0].width;
  const int cellHeight = cells[0].height;
  for (const ArgbImage& c : cells) {
    if (c.width != cellWidth || c.height != cellHeight || cellWidth <= 0 || cellHeight <= 0) {
      return E_INVALIDARG;
    }
  }
  std::int64_t sheetWidth = 0;
  std::int64_t sheetHeight = 0;
  ContactSheetSize(static_cast<int>(cells.size()), cellWidth, cellHeight, &sheetWidth,
                   &sheetHeight);
  if (sheetWidth > kMaxSheetSide || sheetHeight > kMaxSheetSide ||
      sheetWidth * sheetHeight * 4 > kMaxSheetBytes) {
    return E_INVALIDARG;
  }
  IDirectDraw7* drawObject = display.DrawObject();
  if (drawObject == nullptr) return E_FAIL;
  const int n = static_cast<int>(cells.size());
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int rows = (n + columns - 1) / columns;
  const int columnStride = cellWidth + kSheetGutter;
  const int rowStride = cellHeight + kSheetLabelHeight + kSheetGutter;

  DDSURFACEDESC2 desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.width = static_cast<std::uint32_t>(columns * columnStride - kSheetGutter);
  desc.height = static_cast<std::uint32_t>(rows * rowStride - kSheetGutter);
  desc.caps.caps = DDSCAPS_OFFSCREENPLAIN;
  Ref<IDirectDrawSurface7> sheet;
  HRESULT hr = drawObject->CreateSurface(&desc, &sheet);
  if (FAILED(hr)) return hr;

  DDSURFACEDESC2 locked;
  hr = sheet->Lock(nullptr, &locked, 0);
  if (FAILED(hr)) return hr;
  // Written as 32-bit words, so only the desktop's 32-bit format will do.
  if (locked.pixelFormat.bitCount != 32) {
    sheet->Unlock(nullptr);
    return E_FAIL;
  }
  auto* base = static_cast<std::uint8_t*>(locked.surface);
  const auto row = [&](int y) {
    return reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * locked.pitch);
  };
  for (int y = 0; y < static_cast<int>(desc.height); ++y) {
    std::uint32_t* r = row(y);
    for (int x = 0; x < static_cast<int>(desc.width); ++x) r[x] = kSheetGutterColour;
  }
  std::vector<TextLine> labelLines;
  for (int i = 0; i < n; ++i) {
    const int left = (i % columns) * columnStride;
    const int top = (i / columns) * rowStride;
    const ArgbImage& cell = cells[static_cast<std::size_t>(i)];
    for (int y = 0; y < cellHeight; ++y) {
      std::memcpy(row(top + y) + left, &cell.pixels[static_cast<std::size_t>(y) * cellWidth],
                  static_cast<std::size_t>(cellWidth) * sizeof(std::uint32_t));
    }
    for (int y = top + cellHeight; y < top + cellHeight + kSheetLabelHeight; ++y) {
      std::uint32_t* r = row(y);
      for (int x = left; x < left + cellWidth; ++x) r[x] = 0xFFFFFFFF;
    }
    labelLines.push_back({left + 2, top + cellHeight + 1, labels[static_cast<std::size_t>(i)]});
  }
  sheet->Unlock(nullptr);
  DrawTextLines(*sheet, labelLines, TextBackground::kOpaque);
  return ReadSurfacePixels(sheet.get(), out);
}

}  // namespace tervalo
