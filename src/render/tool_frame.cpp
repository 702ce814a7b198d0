/*
 * Draws the tool's frame in two passes over the same objects. DrawToolFrame clears and opens the
 * scene, then DrawToolCharacter has RenderLightView draw a black silhouette into the character's
 * render texture before it draws the character itself and two squares that sample that texture.
 * The light pass closes and reopens the caller's scene, so one must already be open. Both passes
 * share the device's state, so the order of the calls matters.
 */
#include "render/tool_frame.h"

#include <algorithm>

#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/surface.h"
#include "render/device_material.h"
#include "render/object_mesh.h"
#include "render/textures.h"

namespace tervalo {
namespace {

constexpr std::uint32_t kBlue = 0x000000FF;
constexpr std::uint32_t kLightViewClear = 0x00FFFFFF;

PretransformedVertex QuadVertex(float x, float y, float u, float v) {
  PretransformedVertex p;
  p.x = x;
  p.y = y;
  p.z = 0.0f;
  p.rhw = 0.00001f;
  p.diffuse = 0xFFFFFFFF;
  p.specular = 0;
  p.tu = u;
  p.tv = v;
  return p;
}

MeshVertex FloorVertex(float x, float z, float u, float v) {
  MeshVertex m;
  m.position = {x, 0.0f, z};
  m.normal = {0.0f, 1.0f, 0.0f};
  m.tu = u;
  m.tv = v;
  return m;
}

// The light view is 256 pixels square unless the device could only give a smaller texture; a
// viewport larger than the target would be refused and leave the back buffer's in place.
std::uint32_t LightViewSide(IDirectDrawSurface7& texture) {
  DDSURFACEDESC2 desc;
  if (FAILED(texture.GetSurfaceDesc(&desc))) return kLightViewSize;
  // The smallest of the three wins: a 128 × 256 texture gives a side of 128, so the square
  // viewport fits both ways.
  return std::min<std::uint32_t>(
      {static_cast<std::uint32_t>(kLightViewSize), desc.width, desc.height});
}

}  // namespace

const std::array<PretransformedVertex, 6>& LightViewQuad() {
  // Built on the first call and kept, so the returned reference stays valid. Both triangles run
  // clockwise on the screen, so back-face culling treats them alike.
  static const std::array<PretransformedVertex, 6> quad = {
      QuadVertex(200, 0, 0, 0), QuadVertex(232, 32, 1, 1), QuadVertex(200, 32, 0, 1),
      QuadVertex(200, 0, 0, 0), QuadVertex(232, 0, 1, 0),  QuadVertex(232, 32, 1, 1)};
  return quad;
}

const std::array<MeshVertex, 6>& FloorVertices() {
  static const std::array<MeshVertex, 6> floor = {
      FloorVertex(-2, 2, 0, 0), FloorVertex(2, 2, 1, 0),  FloorVertex(-2, -2, 0, 1),
      FloorVertex(2, 2, 1, 0),  FloorVertex(2, -2, 1, 1), FloorVertex(-2, -2, 0, 1)};
  return floor;
}

bool ToolDrawsDeformed(const ToolCharacter& character) {
  // Stopping at frame 12 keeps the posed vertices, while playing without a motion at frame 0 still
  // draws the bind pose.
  return (character.playback.playing != 0 && character.motionTable.MotionCount() > 0) ||
         character.playback.currentFrame != 0.0f;
}

void DrawToolObjects(IDirect3DDevice7& device, ToolCharacter& character, TextureList* textures) {
  const bool deformed = ToolDrawsDeformed(character);
  for (ToolObject& object : character.objects) {
    if (object.vertexCount() == 0) continue;
    if (textures != nullptr) {
      textures->BindTexture(object.textureIndex);
    } else {
      device.SetTexture(0, nullptr);
    }
    DrawObjectMesh(device, object.vertices, object.deformedVertices, object.indices, deformed);
  }
}

void RenderLightView(IDirect3DDevice7& device, ToolCharacter& character, TextureList* textures,
                     const ToolSceneState& state, const Matrix4& cameraView) {
  IDirectDrawSurface7* texture = SurfaceOf(character.renderTexture.get());
  if (texture == nullptr) return;
  // Both early returns come before EndScene, so the caller's scene is still open when the pass is
  // skipped. The Ref holds the frame's target for the switch back.
  Ref<IDirectDrawSurface7> frameTarget;
  if (FAILED(device.GetRenderTarget(&frameTarget)) || !frameTarget) return;

  device.EndScene();
  const Matrix4 keptView = cameraView;
  const Vector3 characterPosition{character.modelMatrix.m41, character.modelMatrix.m42,
                                  character.modelMatrix.m43};
  // With the light on the character there is no direction to look along; the camera's view
  // stands in rather than a stale one.
  Matrix4 lightView = cameraView;
  MatrixLookAt(lightView, state.lightPosition, characterPosition, Vector3{0.0f, 1.0f, 0.0f});
  SetTransform(device, D3DTRANSFORMSTATE_VIEW, lightView);
  SetTransform(device, D3DTRANSFORMSTATE_WORLD, character.modelMatrix);

  // The viewport is read before the target changes and the new one is set after it, because a
  // viewport is checked against the current target. Copying the kept one carries its depth range
  // over.
  D3DVIEWPORT7 keptViewport;
  device.GetViewport(&keptViewport);
  const std::uint32_t side = LightViewSide(*texture);
  D3DVIEWPORT7 lightViewport = keptViewport;
  lightViewport.width = side;
  lightViewport.height = side;
  device.SetRenderTarget(texture, 0);
  device.SetViewport(&lightViewport);

  const D3DRECT whole{0, 0, static_cast<std::int32_t>(side), static_cast<std::int32_t>(side)};
  device.Clear(1, &whole, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kLightViewClear, 1.0f, 0);
  device.BeginScene();
  // Stage 0 may still hold the render texture from the last frame's floor, and a texture must not
  // be sampled while it is the target.
  device.SetTexture(0, nullptr);
  device.SetTexture(1, nullptr);
  device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  device.LightEnable(0, false);
  // An all-zero material reflects no light, ambient included, and emits none, so lit vertices come
  // out black.
  const D3DMATERIAL7 black;
  device.SetMaterial(&black);
  DrawToolObjects(device, character, textures);

  device.LightEnable(0, true);
  device.EndScene();
  device.SetRenderTarget(frameTarget.get(), 0);
  device.SetViewport(&keptViewport);
  device.BeginScene();
  SetTransform(device, D3DTRANSFORMSTATE_VIEW, keptView);
}

void DrawToolCharacter(IDirect3DDevice7& device, ToolCharacter& character, TextureList* textures,
                       const ToolSceneState& state, const Matrix4& cameraView) {
  if (character.ObjectCount() == 0) return;
  RenderLightView(device, character, textures, state, cameraView);
  // The light pass leaves its black material behind, and when it returns early it has not set the
  // world matrix at all, so both are set here.
  SetTransform(device, D3DTRANSFORMSTATE_WORLD, character.modelMatrix);
  const D3DMATERIAL7 material = DeviceMaterial(character.material);
  device.SetMaterial(&material);
  device.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  DrawToolObjects(device, character, textures);

  device.SetTexture(0, SurfaceOf(character.renderTexture.get()));
  const auto& quad = LightViewQuad();
  device.DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, quad.data(),
                       static_cast<std::uint32_t>(quad.size()), 0);
  const auto& floor = FloorVertices();
  // The floor goes through the world matrix, so it moves and turns with the character, unlike the
  // quad, whose vertices are already in screen pixels.
  device.DrawPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, floor.data(),
                       static_cast<std::uint32_t>(floor.size()), 0);
}

HRESULT DrawToolFrame(DisplayDevice& display, ToolCharacter& character, TextureList* textures,
                      const ToolSceneState& state, const Matrix4& cameraView,
                      const std::vector<TextLine>& statusLines,
                      const std::function<void()>& overlayPass) {
  IDirect3DDevice7* device = display.Device();
  IDirectDrawSurface7* back = display.BackBuffer();
  if (device == nullptr || back == nullptr) return E_FAIL;
  const D3DRECT whole{0, 0, display.RenderWidth(), display.RenderHeight()};
  device->Clear(1, &whole, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0);
  const HRESULT hr = device->BeginScene();
  if (FAILED(hr)) return hr;
  DrawToolCharacter(*device, character, textures, state, cameraView);
  if (overlayPass) overlayPass();
  device->EndScene();
  // Text goes onto the back buffer surface itself rather than through the device, so it waits
  // until the scene is closed and lands on top of the picture.
  DrawTextLines(*back, statusLines, TextBackground::kTransparent);
  display.PresentFrame();
  return S_OK;
}

void SetupScene(DisplayDevice& display, ToolSceneState& state) {
  if (IDirect3DDevice7* device = display.Device()) {
    // The extra arguments pick the overload that takes the device, so this does not call itself.
    SetupScene(*device, display.Direct3D(), display.RenderWidth(), display.RenderHeight(), state);
  }
}

}  // namespace tervalo
