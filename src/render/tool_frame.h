// The motion tool's frame: the character on a blue background, and a second pass that renders
// it as seen from the light into the 256 × 256 render texture, shown on a small screen quad and
// on a floor square under the character (the black silhouette on white reads as its shadow).
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "charfile/records.h"
#include "charfile/tool_character.h"
#include "math/matrix4.h"
#include "platform/gfx/device.h"
#include "platform/gfx/vertex_formats.h"
#include "platform/hresult.h"
#include "render/directx.h"
#include "render/scene_setup.h"
#include "render/text_overlay.h"
#include "render/texture_list.h"

namespace tervalo {

// Side of the light view in pixels (smaller only when the render texture itself is).
inline constexpr int kLightViewSize = 256;

// The preview quad in pixels of the back buffer, (200, 0) to (232, 32), two triangles with the
// whole render texture: z 0, rhw 0.00001, white diffuse, no specular.
const std::array<PretransformedVertex, 6>& LightViewQuad();
// The floor square at y = 0 from (-2, -2) to (2, 2) in x and z, normal +y, the render texture
// spread over it (u along +x, v along -z), two triangles facing up.
const std::array<MeshVertex, 6>& FloorVertices();

// True when the tool draws deformed vertices: while playing with at least one motion loaded, or
// once the current frame is not 0. An object whose deformed array does not match its vertex
// count (never posed since loading) is drawn from its bind-pose vertices all the same.
bool ToolDrawsDeformed(const ToolCharacter& character);

// Every object with vertices, in order: textures->BindTexture with its texture index (none when
// textures is null), then one indexed triangle list of format 0x112.
void DrawToolObjects(IDirect3DDevice7& device, ToolCharacter& character, TextureList* textures);

// The light pass, called inside the frame's scene: ends it, renders the objects into the
// character's render texture from state.lightPosition towards the character's position (row 4
// of modelMatrix, world up +y) on a white clear with no light and an all-zero material, then
// returns to the previous render target and viewport, begins the scene again and sets the view
// back to cameraView. Nothing without a render texture.
void RenderLightView(IDirect3DDevice7& device, ToolCharacter& character, TextureList* textures,
                     const ToolSceneState& state, const Matrix4& cameraView);

// Inside the frame's scene: nothing without objects; otherwise RenderLightView, world =
// modelMatrix, the character's material, texture coordinate sets 0 and 1 for stages 0 and 1, the
// objects, then the render texture on stage 0 for the preview quad and the floor. cameraView is
// the tool camera's view matrix.
void DrawToolCharacter(IDirect3DDevice7& device, ToolCharacter& character, TextureList* textures,
                       const ToolSceneState& state, const Matrix4& cameraView);

// The drawing half of one pass of the tool's loop: Clear of (0, 0, render width, render height)
// to blue (0x000000FF) with depth 1, BeginScene (a failure ends the pass there and is returned:
// no text, no present), DrawToolCharacter, EndScene, statusLines on a transparent background
// (FormatToolStatusLines gives the tool's five), PresentFrame. E_FAIL while the display is
// closed.
// overlayPass, when given, draws after the character (world = modelMatrix, the camera's view)
// and before EndScene: the skeleton.
HRESULT DrawToolFrame(DisplayDevice& display, ToolCharacter& character, TextureList* textures,
                      const ToolSceneState& state, const Matrix4& cameraView,
                      const std::vector<TextLine>& statusLines,
                      const std::function<void()>& overlayPass = {});

// SetupScene of the motion tool on the display's device with its render size; nothing while it
// is closed.
void SetupScene(DisplayDevice& display, ToolSceneState& state);

}  // namespace tervalo
