/*
 * Composes the text lines of both programs and writes such lines onto a surface through GDI. The
 * two composing functions only build a list from the values they are given and touch no device, so
 * their result can go to either DrawTextLines overload. The surface overload gets the handle, lets
 * the other overload write, and releases the handle again.
 */
#include "render/text_overlay.h"

#include <cstring>

#include "charfile/file_io.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_types.h"

namespace tervalo {

HRESULT DrawTextLines(IDirectDrawSurface7& surface, const std::vector<TextLine>& lines,
                      TextBackground background) {
  DeviceContext* dc = nullptr;
  const HRESULT hr = surface.GetDC(&dc);
  // Success with a null handle becomes E_FAIL, so S_OK means there was a handle to draw with. Both
  // failures return before ReleaseDC, which needs one.
  if (FAILED(hr) || dc == nullptr) return FAILED(hr) ? hr : E_FAIL;
  DrawTextLines(*dc, lines, background);
  // DirectDraw keeps the surface locked while its handle is out, so other drawing to it has to
  // wait for this call.
  surface.ReleaseDC(dc);
  return S_OK;
}

void DrawTextLines(DeviceContext& dc, const std::vector<TextLine>& lines,
                   TextBackground background) {
  // Opaque sets nothing: a caller's handle that is already transparent stays so.
  if (background == TextBackground::kTransparent) dc.SetBkMode(TRANSPARENT);
  for (const TextLine& line : lines) {
    // The length is in bytes, so a UTF-8 character outside ASCII counts more than once.
    dc.TextOutA(line.x, line.y, line.text.c_str(), static_cast<int>(line.text.size()));
  }
}

std::vector<TextLine> ViewerOverlayLines(int frameRate, const Scene& scene, float currentFrame) {
  std::vector<TextLine> lines;
  lines.push_back({0, 0, FormatC("%d", frameRate)});
  if (scene.header) {
    lines.push_back({0, 16, FormatC("Object Num:%d", scene.ObjectCount())});
    lines.push_back({0, 32, FormatC("Current Frame:%f", static_cast<double>(currentFrame))});
  }
  return lines;
}

std::vector<TextLine> FormatToolStatusLines(const Vector3& lightPosition, int frameRate,
                                            int textureCount, const ToolCharacter& character) {
  const PlaybackState& playback = character.playback;
  const MotionTable& table = character.motionTable;
  std::vector<TextLine> lines;
  lines.push_back(
      {300, 0,
       FormatC("x:%f y:%f z:%f", static_cast<double>(lightPosition.x),
               static_cast<double>(lightPosition.y), static_cast<double>(lightPosition.z))});
  lines.push_back({0, 0, FormatC("%d", frameRate)});
  lines.push_back({0, 16, FormatC("Texture Cnt : %d", textureCount)});
  lines.push_back({0, 32,
                   FormatC("Motion : %d, CurMotion : %d, CurFrame : %2.4f", table.MotionCount(),
                           playback.currentMotion, static_cast<double>(playback.currentFrame))});
  if (const MotionRecord* m = table.GetMotion(playback.currentMotion)) {
    // The record's name is a fixed field; never read past it even without a terminator.
    const int nameLength = static_cast<int>(strnlen(m->name, kMotionNameSize));
    // The precision in %.*s takes nameLength, an int passed just before the name, and stops the
    // copy there.
    lines.push_back({0, 48,
                     FormatC("%d : Motion Name : %.*s, S-F : %d, E-F : %d, P-S : %d", m->number,
                             nameLength, m->name, m->startFrame, m->endFrame, m->speed)});
  }
  return lines;
}

}  // namespace tervalo
