#include "render/headless_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "anim/character_pose.h"
#include "anim/motion_playback.h"
#include "platform/gfx/gdi.h"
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

HRESULT ContactSheet::Start(int count, int cellWidth, int cellHeight) {
  sheet_ = ArgbImage{};
  labels_.clear();
  count_ = 0;
  if (count < 1 || cellWidth < 1 || cellHeight < 1) return E_INVALIDARG;
  std::int64_t width = 0;
  std::int64_t height = 0;
  ContactSheetSize(count, cellWidth, cellHeight, &width, &height);
  if (width > kMaxSheetSide || height > kMaxSheetSide || width * height * 4 > kMaxSheetBytes) {
    return E_INVALIDARG;
  }
  try {
    // Grey first: the gutters, and the places of cells a short sheet leaves empty.
    sheet_.pixels.assign(static_cast<std::size_t>(width * height), kSheetGutterColour);
    labels_.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    sheet_ = ArgbImage{};
    return E_OUTOFMEMORY;
  }
  sheet_.width = static_cast<int>(width);
  sheet_.height = static_cast<int>(height);
  count_ = count;
  columns_ = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  return S_OK;
}

HRESULT ContactSheet::AddCell(const ArgbImage& cell, std::string label) {
  if (count_ == 0) return E_FAIL;
  const int i = static_cast<int>(labels_.size());
  if (i >= count_ || cell.width != cellWidth_ || cell.height != cellHeight_ ||
      cell.pixels.size() != static_cast<std::size_t>(cellWidth_) * cellHeight_) {
    return E_INVALIDARG;
  }
  const int left = (i % columns_) * (cellWidth_ + kSheetGutter);
  const int top = (i / columns_) * (cellHeight_ + kSheetLabelHeight + kSheetGutter);
  const std::size_t stride = static_cast<std::size_t>(sheet_.width);
  std::uint32_t* out = sheet_.pixels.data() + static_cast<std::size_t>(top) * stride + left;
  const std::uint32_t* in = cell.pixels.data();
  for (int y = 0; y < cellHeight_; ++y, out += stride, in += cellWidth_) {
    for (int x = 0; x < cellWidth_; ++x) out[x] = in[x] | 0xFF000000u;
  }
  for (int y = 0; y < kSheetLabelHeight; ++y, out += stride) {
    std::fill(out, out + cellWidth_, 0xFFFFFFFFu);
  }
  labels_.push_back(std::move(label));
  return S_OK;
}

HRESULT ContactSheet::Finish(ArgbImage* out) {
  if (count_ == 0 || static_cast<int>(labels_.size()) != count_ || out == nullptr) return E_FAIL;
  std::vector<TextLine> lines;
  lines.reserve(labels_.size());
  for (int i = 0; i < count_; ++i) {
    const int left = (i % columns_) * (cellWidth_ + kSheetGutter);
    const int top = (i / columns_) * (cellHeight_ + kSheetLabelHeight + kSheetGutter);
    lines.push_back({left + 2, top + cellHeight_ + 1, std::move(labels_[static_cast<std::size_t>(i)])});
  }
  // Straight onto the sheet's pixels: a surface's DC would copy every row the labels reach in
  // and compare it back out, the whole sheet height for a sheet of many rows.
  const std::unique_ptr<DeviceContext> dc =
      CreatePixelsDC(sheet_.pixels.data(), sheet_.width, sheet_.height);
  if (dc == nullptr) return E_FAIL;
  DrawTextLines(*dc, lines, TextBackground::kOpaque);
  *out = std::move(sheet_);
  sheet_ = ArgbImage{};
  labels_.clear();
  count_ = 0;
  return S_OK;
}

HRESULT ComposeContactSheet(DisplayDevice& display, const std::vector<ArgbImage>& cells,
                            const std::vector<std::string>& labels, ArgbImage* out) {
  if (cells.empty() || labels.size() != cells.size()) return E_INVALIDARG;
  for (const ArgbImage& c : cells) {
    if (c.width != cells[0].width || c.height != cells[0].height) return E_INVALIDARG;
  }
  ContactSheet sheet;
  HRESULT hr = sheet.Start(static_cast<int>(cells.size()), cells[0].width, cells[0].height);
  if (FAILED(hr)) return hr;
  if (display.DrawObject() == nullptr) return E_FAIL;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    hr = sheet.AddCell(cells[i], labels[i]);
    if (FAILED(hr)) return hr;
  }
  return sheet.Finish(out);
}

}  // namespace tervalo
