// The text lines both programs write over a finished frame with the back buffer's GDI handle,
// and the texts of those lines.
#pragma once

#include <string>
#include <vector>

#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "math/vector3.h"
#include "platform/gfx/surface.h"
#include "platform/hresult.h"

namespace tervalo {

// One line of text: UTF-8, its cell's top-left corner at (x, y) in pixels of the surface.
struct TextLine {
  int x = 0;
  int y = 0;
  std::string text;

  friend bool operator==(const TextLine&, const TextLine&) = default;
};

// How the text background is drawn: the handle's default (opaque white behind black text, the
// viewer's overlay) or not at all (the motion tool's status lines).
enum class TextBackground { kOpaque, kTransparent };

// Takes the surface's GDI handle, writes every line in order with TextOutA in the handle's
// default font and colour, and releases the handle. The GetDC result when the handle cannot be
// had (nothing is drawn); S_OK otherwise, whatever the single lines do.
HRESULT DrawTextLines(IDirectDrawSurface7& surface, const std::vector<TextLine>& lines,
                      TextBackground background);
// The same lines with a handle the caller holds (its background mode is set as above and left so).
void DrawTextLines(DeviceContext& dc, const std::vector<TextLine>& lines,
                   TextBackground background);

// The viewer's overlay: the frame rate as "%d" at (0, 0); with a character loaded,
// "Object Num:%d" with the object count at (0, 16) and "Current Frame:%f" at (0, 32).
std::vector<TextLine> ViewerOverlayLines(int frameRate, const Scene& scene, float currentFrame);

// The motion tool's five status lines, in the order they are written:
// "x:%f y:%f z:%f" with the light position at (300, 0); "%d" with the frame rate at (0, 0);
// "Texture Cnt : %d" at (0, 16); "Motion : %d, CurMotion : %d, CurFrame : %2.4f" with the motion
// count, the current motion and the current frame at (0, 32); and, only when the current motion
// names a loaded motion, "%d : Motion Name : %s, S-F : %d, E-F : %d, P-S : %d" with its number,
// name, start frame, end frame and speed at (0, 48). Numbers are formatted in the C locale.
std::vector<TextLine> FormatToolStatusLines(const Vector3& lightPosition, int frameRate,
                                            int textureCount, const ToolCharacter& character);

}  // namespace tervalo
