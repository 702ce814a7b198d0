// Drawing the programs' frames without a screen: a display on the software platform whose window
// exists only in memory, one posed frame of either program read back as a picture, and contact
// sheets of several frames. The render tool and the golden tests draw through this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/viewer_animation.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "math/matrix4.h"
#include "platform/gfx/gfx.h"
#include "platform/hresult.h"
#include "render/directx.h"
#include "render/scene_setup.h"
#include "render/texture_list.h"
#include "render/viewer_frame.h"

namespace tervalo {

// A DisplayDevice over its own platform and a CapturedWindow of width × height: the
// SoftwareGfxPlatform, or for another device choice the SystemGfxPlatform offering only that
// device, its OpenGL context made through surfaceless EGL. Released on destruction; objects made
// on the display (textures) must be released before.
class HeadlessDisplay {
 public:
  HeadlessDisplay(int width, int height, DeviceChoice device = DeviceChoice::kSoftware);
  ~HeadlessDisplay();
  HeadlessDisplay(const HeadlessDisplay&) = delete;
  HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

  // OpenDisplay: its failures show the display's messages and are returned.
  HRESULT Open();
  DisplayDevice& display() { return display_; }
  // With the hardware choice: whether an OpenGL device can be had, and why not.
  bool HardwareAvailable(std::string* why);
  const CapturedWindow& window() const { return window_; }

 private:
  std::unique_ptr<GfxPlatform> platform_;
  CapturedWindow window_;
  DisplayDevice display_;
};

// Poses the viewer's character at frame with the viewer's rules (nothing without a character),
// draws DrawViewerFrame as a paused viewer at that frame would (bind-pose vertices at frame 0,
// deformed ones elsewhere; frame rate 0) and reads the back buffer into *out (null: the picture
// is left in the back buffer).
// skeleton adds the skeleton overlay over the character.
HRESULT DrawViewerPicture(DisplayDevice& display, const ViewerSceneState& state, Scene& scene,
                          float frame, const DrawTargetsPass& drawTargets, ArgbImage* out,
                          bool skeleton = false);

// Poses motion of the tool's character at frame (PoseMotionFrame: motion 0 with none loaded is
// the bind pose), draws DrawToolFrame with the tool's five status lines (frame rate 0, the
// texture count of textures) and reads the back buffer into *out (null: the picture is left in
// the back buffer). E_INVALIDARG, nothing drawn, when motion names no loaded motion.
HRESULT DrawToolPicture(DisplayDevice& display, ToolCharacter& character, TextureList* textures,
                        const ToolSceneState& state, const Matrix4& cameraView, std::int32_t motion,
                        float frame, ArgbImage* out, bool skeleton = false);

// The frames a contact sheet of count cells shows from a range that plays first, first + 1, …,
// last - 1 before it wraps: first + floor(i · (last - first) / count) for i = 0 … count - 1, so
// the cells are evenly spread and the next cell would be the loop's start again. All first when
// last ≤ first.
std::vector<float> SheetFrames(float first, float last, int count);

// Height of the white label row under each cell, in pixels (one 16-pixel text row and a margin).
inline constexpr int kSheetLabelHeight = 18;
// Grey space between neighbouring cells, in pixels, and its colour.
inline constexpr int kSheetGutter = 4;
inline constexpr std::uint32_t kSheetGutterColour = 0xFF808080;

// The largest contact sheet made: each side and the whole picture at 4 bytes a pixel.
inline constexpr std::int64_t kMaxSheetSide = 16384;
inline constexpr std::int64_t kMaxSheetBytes = std::int64_t{256} << 20;

// The size of the sheet ComposeContactSheet makes of count cells of width x height pixels.
void ContactSheetSize(int count, int width, int height, std::int64_t* sheetWidth,
                      std::int64_t* sheetHeight);

// Receives the next rows of a contact sheet, top first: rows × the sheet's width pixels of
// 0xFFRRGGBB, rows width apart (valid during the call only). False stops the sheet.
using SheetRows = std::function<bool(const std::uint32_t* pixels, int rows)>;

// A contact sheet made one cell at a time and handed on a row of cells at a time, so that a
// sheet of many frames is never held whole: each cell is copied into its place as soon as it
// is drawn and, once a row of cells is complete, its labels are written and the rows go to the
// receiver. Cells go left to right, top to bottom, in ceil(sqrt(n)) columns, each with its label
// in black on white in the row under it and kSheetGutter grey pixels between neighbours:
// columns · (w + 4) - 4 by rows · (h + 18 + 4) - 4 pixels (ContactSheetSize), places that a
// short last row leaves empty grey.
class ContactSheet {
 public:
  // A sheet of count cells of cellWidth × cellHeight whose rows go to rows. E_INVALIDARG for
  // count or a side below 1, no receiver, or a sheet beyond kMaxSheetSide or kMaxSheetBytes;
  // E_OUTOFMEMORY when a row of cells cannot be held. A failed Start leaves no sheet.
  HRESULT Start(int count, int cellWidth, int cellHeight, SheetRows rows);
  int width() const { return width_; }
  int height() const { return height_; }
  // Copies the next cell (alpha made opaque) into its place under label (UTF-8), writes the
  // labels (system font, GDI text) and hands the rows on when it ends a row of cells.
  // E_INVALIDARG for a cell of another size or one beyond the count; E_FAIL without a sheet or
  // when the receiver refused rows (the sheet is gone then).
  HRESULT AddCell(const ArgbImage& cell, std::string label);
  // The same with the pixels of a colour surface, read as ReadSurfacePixels would; that call's
  // error when they cannot be read.
  HRESULT AddCell(IDirectDrawSurface7& surface, std::string label);
  // S_OK once every cell is in (and so every row handed on); E_FAIL otherwise. The sheet is gone
  // afterwards.
  HRESULT Finish();

 private:
  // Where the next cell goes, its band made fresh when the cell starts one.
  std::uint32_t* BeginCell();
  // Ends the cell just copied in: its label, and the band handed on when it is complete.
  HRESULT Placed(std::string label);
  std::uint32_t* CellOrigin() {
    return band_.data() +
           static_cast<std::size_t>(cellsIn_ % columns_) * (cellWidth_ + kSheetGutter);
  }

  SheetRows rows_;
  std::vector<std::uint32_t> band_;  // one row of cells with its labels and the gutter under it
  std::vector<std::string> labels_;  // of the band's cells
  int count_ = 0;
  int cellsIn_ = 0;
  int columns_ = 0;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// The ContactSheet of cells (all of one size) with their labels into *out. E_INVALIDARG for no
// cells, cells of different sizes, a label count other than the cell count or a sheet beyond
// kMaxSheetSide or kMaxSheetBytes; E_FAIL while display is closed; E_OUTOFMEMORY when a sheet
// that large cannot be made.
HRESULT ComposeContactSheet(DisplayDevice& display, const std::vector<ArgbImage>& cells,
                            const std::vector<std::string>& labels, ArgbImage* out);

}  // namespace tervalo
