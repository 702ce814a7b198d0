/*
 * Brings a Direct3D 7 device to the starting state of either program's scene and keeps the same
 * values in that program's state struct. Both SetupScene overloads send a white material, an
 * identity world, a projection and a point light, then the shared render states. The viewer's also
 * resets the camera and uses a fixed projection; the tool's computes its projection from the
 * render size and sets no view transform.
 */
#include "render/scene_setup.h"

#include <bit>
#include <cmath>

#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/d3d_types.h"

namespace tervalo {
namespace {

// The programs convert degrees with this value of pi, not the library's.
constexpr float kPi = 3.141592f;

// White diffuse and ambient leave the light's own diffuse and ambient colours unscaled.
D3DMATERIAL7 WhiteMaterial() {
  D3DMATERIAL7 m;
  m.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  m.ambient = {1.0f, 1.0f, 1.0f, 0.0f};
  return m;
}

// Material, world, projection and light are set per program; these states are common and their
// order is kept as it is because a filter or dither state set twice must end as the last value.
void SetStates(IDirect3DDevice7& device) {
  device.SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Colour is texture times lit vertex colour: 0.5 and 0.5 give 0.25. Alpha comes from the texture
  // alone, so the material's diffuse alpha of 0 does not reach this stage's result.
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  device.SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
  device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  device.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
  device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  device.SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 1);
  device.SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
  device.SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE);
  device.SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
  device.SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
}

}  // namespace

// Copies the bits in memory order without transposing; std::bit_cast refuses to compile if the two
// types ever differ in size.
D3DMATRIX ToD3DMatrix(const Matrix4& m) { return std::bit_cast<D3DMATRIX>(m); }

Matrix4 FromD3DMatrix(const D3DMATRIX& d) { return std::bit_cast<Matrix4>(d); }

HRESULT SetTransform(IDirect3DDevice7& device, std::uint32_t state, const Matrix4& m) {
  const D3DMATRIX d = ToD3DMatrix(m);
  return device.SetTransform(state, &d);
}

Matrix4 ViewerProjection() {
  Matrix4 m;
  m.m11 = 2.0f;
  m.m22 = 2.8f;
  m.m34 = 1.0f;
  m.m43 = -1.0f;
  m.m44 = 0.0f;
  return m;
}

// Takes fov in radians and aspect as height over width. At 30 degrees c is cot 15°, about 3.732,
// so a 640 by 480 picture gets m11 of about 2.799. With planes 1 and 100, q is about 1.0101: depth
// 1 maps to q - q = 0, and depth 100 to 99q / 100 = 1.
HRESULT BuildProjection(Matrix4& m, float fov, float aspect, float nearPlane, float farPlane) {
  // Both guards protect a division: equal planes would make q infinite, and a half angle with a
  // sine near 0 would do the same to c.
  if (std::fabs(farPlane - nearPlane) < 0.01f) return E_INVALIDARG;
  const float s = std::sin(fov / 2.0f);
  if (std::fabs(s) < 0.01f) return E_INVALIDARG;
  const float c = std::cos(fov / 2.0f) / s;
  const float q = farPlane / (farPlane - nearPlane);
  Matrix4 r;
  r.m11 = aspect * c;
  r.m22 = c;
  r.m33 = q;
  r.m34 = 1.0f;
  r.m43 = -q * nearPlane;
  r.m44 = 0.0f;
  // Assigned only once all is computed, so a refused call leaves the caller's matrix as it was.
  m = r;
  return S_OK;
}

// Sets every camera field afresh, so calling it again returns the viewer to its starting pose.
void SetupScene(IDirect3DDevice7& device, ViewerSceneState& state) {
  const D3DMATERIAL7 material = WhiteMaterial();
  device.SetMaterial(&material);
  MatrixIdentity(state.world);
  SetTransform(device, D3DTRANSFORMSTATE_WORLD, state.world);
  state.cameraPosition = kViewerStartPosition;
  state.cameraLook = kViewerStartLook;
  state.cameraUp = kViewerStartUp;
  MatrixViewAlong(state.view, state.cameraPosition, state.cameraLook, state.cameraUp);
  SetTransform(device, D3DTRANSFORMSTATE_VIEW, state.view);
  state.projection = ViewerProjection();
  SetTransform(device, D3DTRANSFORMSTATE_PROJECTION, state.projection);
  state.lightPosition = {0.0f, 10.0f, 0.0f};
  SetPointLight(device, state.lightPosition.x, state.lightPosition.y, state.lightPosition.z, 1.0f);
  SetStates(device);
}

void SetupScene(IDirect3DDevice7& device, IDirect3D7* d3d, int renderWidth, int renderHeight,
                ToolSceneState& state) {
  const D3DMATERIAL7 material = WhiteMaterial();
  device.SetMaterial(&material);
  MatrixIdentity(state.world);
  SetTransform(device, D3DTRANSFORMSTATE_WORLD, state.world);
  state.fieldOfView = 30;
  state.nearPlane = 1.0f;
  state.farPlane = 100.0f;
  // A zero-width window (never shown) has no aspect; the projection then keeps its last value.
  if (renderWidth > 0) {
    const float aspect = static_cast<float>(renderHeight) / static_cast<float>(renderWidth);
    // The result can go unchecked because the values above pass both guards: sin 15° is about
    // 0.259 and the planes are 99 apart.
    BuildProjection(state.projection, static_cast<float>(state.fieldOfView) * kPi / 180.0f, aspect,
                    state.nearPlane, state.farPlane);
  }
  SetTransform(device, D3DTRANSFORMSTATE_PROJECTION, state.projection);
  state.lightPosition = {4.0f, 4.0f, -4.0f};
  state.lightTarget = {0.0f, 0.0f, 0.0f};
  SetPointLight(device, state.lightPosition.x, state.lightPosition.y, state.lightPosition.z, 1.0f);
  SetStates(device);
  // Evicted managed textures are uploaded again from their system memory copies when next used.
  if (d3d != nullptr) d3d->EvictManagedTextures();
}

// Always writes light 0, so another call moves the light and adds no second one; it also turns
// lighting back on. The attenuation is the constant term of a divisor, so a larger value dims the
// light.
void SetPointLight(IDirect3DDevice7& device, float x, float y, float z, float attenuation) {
  D3DLIGHT7 light;
  light.type = D3DLIGHT_POINT;
  light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.ambient = {0.5f, 0.5f, 0.5f, 0.0f};
  light.position = {x, y, z};
  light.range = D3DLIGHT_RANGE_MAX;
  light.attenuation0 = attenuation;
  device.SetLight(0, &light);
  device.LightEnable(0, true);
  device.SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
}

// SetStates does not touch the fill mode, so a wireframe choice outlasts a new SetupScene.
void SetFillMode(IDirect3DDevice7& device, bool wireframe) {
  device.SetRenderState(D3DRENDERSTATE_FILLMODE, wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

// Holds until the next SetupScene, whose shared states go back to Gouraud.
void SetShadeMode(IDirect3DDevice7& device, std::uint32_t mode) {
  device.SetRenderState(D3DRENDERSTATE_SHADEMODE, mode);
}

}  // namespace tervalo
