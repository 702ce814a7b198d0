/*
 * Draws the viewer's frame in a fixed order within one scene: clear, the caller's target pass, the
 * character, the caller's overlay. The text and the present follow once the scene is closed. The
 * animation state only decides between posed and bind-pose vertices; nothing here advances it.
 */
#include "render/viewer_frame.h"

#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/vertex_formats.h"
#include "render/device_material.h"
#include "render/object_mesh.h"
#include "render/text_overlay.h"

namespace tervalo {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

}  // namespace

bool ViewerDrawsDeformed(const ViewerAnimationState& animation) {
  // Pausing at frame 7 therefore keeps the pose on screen; only a stopped animation at exactly 0
  // shows the bind pose.
  return animation.playing || animation.currentFrame != 0.0f;
}

void DrawViewerCharacter(IDirect3DDevice7& device, Scene& scene, bool deformed) {
  if (!scene.header) return;
  device.LightEnable(0, true);
  for (CharacterObject& object : scene.header->objects) {
    if (object.vertexCount() == 0) continue;
    const D3DMATERIAL7 material = DeviceMaterial(object.material);
    device.SetMaterial(&material);
    scene.SelectTexture(object.textureName);
    DrawObjectMesh(device, object.vertices, object.deformedVertices, object.indices, deformed);
  }
}

HRESULT DrawViewerFrame(DisplayDevice& display, const ViewerSceneState& state, Scene& scene,
                        const ViewerAnimationState& animation, int frameRate,
                        const DrawTargetsPass& drawTargets,
                        const DrawTargetsPass& overlayPass) {
  IDirect3DDevice7* device = display.Device();
  IDirectDrawSurface7* back = display.BackBuffer();
  if (device == nullptr || back == nullptr) return E_FAIL;
  const HRESULT hr = device->BeginScene();
  if (FAILED(hr)) return hr;
  // A count of 0 with no rectangles clears the whole viewport.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWhite, 1.0f, 0);
  if (drawTargets) drawTargets();
  // Set after drawTargets, so a world matrix that pass leaves behind does not move the character.
  SetTransform(*device, D3DTRANSFORMSTATE_WORLD, state.world);
  DrawViewerCharacter(*device, scene, ViewerDrawsDeformed(animation));
  if (overlayPass) overlayPass();
  device->EndScene();
  DrawTextLines(*back, ViewerOverlayLines(frameRate, scene, animation.currentFrame),
                TextBackground::kOpaque);
  display.PresentFrame();
  return S_OK;
}

void SetupScene(DisplayDevice& display, ViewerSceneState& state) {
  if (IDirect3DDevice7* device = display.Device()) SetupScene(*device, state);
}

}  // namespace tervalo
