/*
 * Poses a character, draws one frame of it through a DisplayDevice that needs no screen, and reads
 * the back buffer into a picture; it also lays such pictures out as a labelled contact sheet. A
 * sheet takes one Start, one AddCell per cell and then Finish. Both AddCell forms copy pixels
 * between BeginCell, which greys the band when a row of cells begins, and Placed, which counts the
 * cell and passes a completed band to the receiver. Those steps share one reused band buffer and
 * the count of cells so far, so memory follows one row of cells rather than the whole sheet.
 */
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

// The display is built from the platform and the window, so both members are declared, and
// therefore constructed, before it.
HeadlessDisplay::HeadlessDisplay(int width, int height, DeviceChoice device)
    : platform_(MakePlatform(device)), window_(width, height), display_(*platform_, &window_) {}

// The cast yields null for the software platform, which is how the two kinds are told apart. why
// may be null and is written only when the answer is false.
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

// The same paused state goes to DrawViewerFrame and to ViewerDrawsDeformed, so the skeleton
// follows the choice made for the mesh. The overlay captures locals by reference and must
// therefore run before this function returns.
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
  if (FAILED(hr) || out == nullptr) return hr;
  return display.ReadBackBuffer(out);
}

HRESULT DrawToolPicture(DisplayDevice& display, ToolCharacter& character, TextureList* textures,
                        const ToolSceneState& state, const Matrix4& cameraView, std::int32_t motion,
                        float frame, ArgbImage* out, bool skeleton) {
  // Posing comes first because it also validates motion: a refusal returns before anything is
  // drawn.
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
  if (FAILED(hr) || out == nullptr) return hr;
  return display.ReadBackBuffer(out);
}

std::vector<float> SheetFrames(float first, float last, int count) {
  std::vector<float> frames;
  if (count <= 0) return frames;
  // From 10 to 20 with 4 cells the span is 10, the offsets 0, 2.5, 5 and 7.5 are floored, and the
  // frames are 10, 12, 15 and 17. With more cells than frames, frames repeat: a span of 2 over 4
  // cells gives offsets 0, 0, 1, 1.
  const double span = last > first ? static_cast<double>(last) - first : 0.0;
  for (int i = 0; i < count; ++i) {
    frames.push_back(static_cast<float>(first + std::floor(i * span / count)));
  }
  return frames;
}

void ContactSheetSize(int count, int width, int height, std::int64_t* sheetWidth,
                      std::int64_t* sheetHeight) {
  // Seven cells of 100 x 50 take ceil(2.65) = 3 columns and (7 + 2) / 3 = 3 rows, so the sheet is
  // 3 * 104 - 4 = 308 by 3 * 72 - 4 = 212. The final subtraction drops the gutter after the last
  // column and row.
  const std::int64_t columns =
      static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  const std::int64_t rows = columns == 0 ? 0 : (count + columns - 1) / columns;
  *sheetWidth = columns * (width + kSheetGutter) - kSheetGutter;
  *sheetHeight = rows * (height + kSheetLabelHeight + kSheetGutter) - kSheetGutter;
}

HRESULT ContactSheet::Start(int count, int cellWidth, int cellHeight, SheetRows rows) {
  *this = ContactSheet{};
  if (count < 1 || cellWidth < 1 || cellHeight < 1 || !rows) return E_INVALIDARG;
  std::int64_t width = 0;
  std::int64_t height = 0;
  ContactSheetSize(count, cellWidth, cellHeight, &width, &height);
  // The sides are tested first, so the product is formed only from sides of at most 16384 and the
  // later casts to int fit. Two sides at that limit would need 1 GiB and fail on the byte limit.
  if (width > kMaxSheetSide || height > kMaxSheetSide || width * height * 4 > kMaxSheetBytes) {
    return E_INVALIDARG;
  }
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  try {
    band_.resize(static_cast<std::size_t>(width) * (cellHeight + kSheetLabelHeight + kSheetGutter));
    labels_.reserve(static_cast<std::size_t>(columns));
  } catch (const std::bad_alloc&) {
    *this = ContactSheet{};
    return E_OUTOFMEMORY;
  }
  // The fields are set only after the allocations succeed. A nonzero count_ is what marks a
  // started sheet for AddCell and Finish.
  rows_ = std::move(rows);
  count_ = count;
  columns_ = columns;
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  return S_OK;
}

HRESULT ContactSheet::AddCell(const ArgbImage& cell, std::string label) {
  if (count_ == 0) return E_FAIL;
  // The pixel count is checked as well as the sides, since the copy below trusts it and would
  // otherwise read past the end of the vector.
  if (cellsIn_ >= count_ || cell.width != cellWidth_ || cell.height != cellHeight_ ||
      cell.pixels.size() != static_cast<std::size_t>(cellWidth_) * cellHeight_) {
    return E_INVALIDARG;
  }
  std::uint32_t* out = BeginCell();
  const std::uint32_t* in = cell.pixels.data();
  for (int y = 0; y < cellHeight_; ++y, out += width_, in += cellWidth_) {
    for (int x = 0; x < cellWidth_; ++x) out[x] = in[x] | 0xFF000000u;
  }
  return Placed(std::move(label));
}

HRESULT ContactSheet::AddCell(IDirectDrawSurface7& surface, std::string label) {
  if (count_ == 0) return E_FAIL;
  if (cellsIn_ >= count_) return E_INVALIDARG;
  // A 32-bit surface of the desktop's layout is copied straight from its rows; anything else
  // is decoded first.
  DDSURFACEDESC2 desc;
  if (SUCCEEDED(surface.Lock(nullptr, &desc, 0))) {
    const DDPIXELFORMAT& f = desc.pixelFormat;
    const bool direct = f.bitCount == 32 && f.rBitMask == 0x00FF0000u &&
                        f.gBitMask == 0x0000FF00u && f.bBitMask == 0x000000FFu &&
                        desc.surface != nullptr;
    // A wrong size is refused before BeginCell, so the band and the cell count stay untouched.
    if (direct && (static_cast<int>(desc.width) != cellWidth_ ||
                   static_cast<int>(desc.height) != cellHeight_)) {
      surface.Unlock(nullptr);
      return E_INVALIDARG;
    }
    if (direct) {
      std::uint32_t* out = BeginCell();
      const auto* in = static_cast<const std::uint8_t*>(desc.surface);
      // The source advances by the pitch in bytes, which may exceed the row's pixels; the
      // destination advances by the sheet width in pixels.
      for (int y = 0; y < cellHeight_; ++y, out += width_, in += desc.pitch) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(in);
        for (int x = 0; x < cellWidth_; ++x) out[x] = row[x] | 0xFF000000u;
      }
      surface.Unlock(nullptr);
      return Placed(std::move(label));
    }
    surface.Unlock(nullptr);
  }
  ArgbImage picture;
  const HRESULT hr = ReadSurfacePixels(&surface, &picture);
  if (FAILED(hr)) return hr;
  return AddCell(picture, std::move(label));
}

std::uint32_t* ContactSheet::BeginCell() {
  // columns_ is nonzero here because both callers first reject a sheet whose count_ is 0.
  if (cellsIn_ % columns_ == 0) {
    // A fresh band: grey wherever no cell or label goes (the gutters, a short row's empty places).
    std::fill(band_.begin(), band_.end(), kSheetGutterColour);
    labels_.clear();
  }
  return CellOrigin();
}

HRESULT ContactSheet::Placed(std::string label) {
  // Taken before cellsIn_ is incremented, as is the CellOrigin call below; afterwards both would
  // refer to the next cell.
  const int column = cellsIn_ % columns_;
  // The cell was copied in over the grey; its label row is white.
  std::uint32_t* labelRow = CellOrigin() + static_cast<std::size_t>(cellHeight_) * width_;
  for (int y = 0; y < kSheetLabelHeight; ++y, labelRow += width_) {
    std::fill(labelRow, labelRow + cellWidth_, 0xFFFFFFFFu);
  }
  labels_.push_back(std::move(label));
  ++cellsIn_;
  // A band ends at its last column or at the sheet's last cell: 7 cells in 3 columns hand rows on
  // after cells 3, 6 and 7.
  if (column != columns_ - 1 && cellsIn_ != count_) return S_OK;

  std::vector<TextLine> lines;
  lines.reserve(labels_.size());
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    lines.push_back({static_cast<int>(i) * (cellWidth_ + kSheetGutter) + 2, cellHeight_ + 1,
                     std::move(labels_[i])});
  }
  // The last band leaves out its gutter, so the rows handed on add up to exactly height_.
  const bool lastBand = cellsIn_ == count_;
  const int bandRows = cellHeight_ + kSheetLabelHeight + (lastBand ? 0 : kSheetGutter);
  // Straight onto the band's pixels: a surface's DC would copy every row the labels reach in
  // and compare it back out.
  const std::unique_ptr<DeviceContext> dc = CreatePixelsDC(band_.data(), width_, bandRows);
  if (dc != nullptr) DrawTextLines(*dc, lines, TextBackground::kOpaque);
  // Resetting the sheet sets count_ to 0, so every later AddCell or Finish returns E_FAIL.
  if (dc == nullptr || !rows_(band_.data(), bandRows)) {
    *this = ContactSheet{};
    return E_FAIL;
  }
  return S_OK;
}

HRESULT ContactSheet::Finish() {
  // Worked out before the reset, which also clears width() and height(); callers needing those
  // must read them before Finish.
  const bool complete = count_ != 0 && cellsIn_ == count_;
  *this = ContactSheet{};
  return complete ? S_OK : E_FAIL;
}

HRESULT ComposeContactSheet(DisplayDevice& display, const std::vector<ArgbImage>& cells,
                            const std::vector<std::string>& labels, ArgbImage* out) {
  if (cells.empty() || labels.size() != cells.size() || out == nullptr) return E_INVALIDARG;
  for (const ArgbImage& c : cells) {
    if (c.width != cells[0].width || c.height != cells[0].height) return E_INVALIDARG;
  }
  ArgbImage sheet;
  ContactSheet maker;
  // The receiver reads sheet.width when it is called, not here. That works because Start never
  // calls it and the width is filled in before the first AddCell.
  HRESULT hr =
      maker.Start(static_cast<int>(cells.size()), cells[0].width, cells[0].height,
                  [&sheet](const std::uint32_t* pixels, int rows) {
                    sheet.pixels.insert(sheet.pixels.end(), pixels,
                                        pixels + static_cast<std::size_t>(rows) * sheet.width);
                    return true;
                  });
  if (FAILED(hr)) return hr;
  // The display is only checked for being open; the cells are composed in memory without it.
  if (display.DrawObject() == nullptr) return E_FAIL;
  sheet.width = maker.width();
  sheet.height = maker.height();
  sheet.pixels.reserve(static_cast<std::size_t>(sheet.width) * sheet.height);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    hr = maker.AddCell(cells[i], labels[i]);
    if (FAILED(hr)) return hr;
  }
  // The caller's picture is replaced only once Finish confirms that every cell is in, so an error
  // return leaves it as it was.
  hr = maker.Finish();
  if (FAILED(hr)) return hr;
  *out = std::move(sheet);
  return S_OK;
}

}  // namespace tervalo
