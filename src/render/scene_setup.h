// The fixed rendering state of a freshly created device: material, transforms, the one point
// light, render and texture-stage states. Both programs call SetupScene after every open and
// rebuild of the display, since all of it lives in the device and is lost with it.
#pragma once

#include <cstdint>

#include "math/matrix4.h"
#include "math/vector3.h"
#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/hresult.h"

namespace tervalo {

// The viewer's drawing state beside its display device. The camera vectors are those of the
// viewer's camera; view is rebuilt from them by SetupScene (the camera's own operations keep it
// up to date afterwards through the shell's camera device).
struct ViewerSceneState {
  Matrix4 world;  // identity
  Matrix4 view;
  Matrix4 projection;
  Vector3 cameraPosition{0.0f, 500.0f, -2500.0f};
  Vector3 cameraLook{0.0f, 0.0f, 1.0f};
  Vector3 cameraUp{0.0f, 1.0f, 0.0f};
  Vector3 lightPosition{0.0f, 10.0f, 0.0f};
};

// The motion tool's drawing state. Its view matrix belongs to the tool camera, not to this.
struct ToolSceneState {
  int fieldOfView = 30;  // degrees
  float nearPlane = 1.0f;
  float farPlane = 100.0f;
  Matrix4 world;  // identity
  Matrix4 projection;
  Vector3 lightPosition{4.0f, 4.0f, -4.0f};  // moved by the tool's light keys
  Vector3 lightTarget{0.0f, 0.0f, 0.0f};
};

// The viewer's start camera, put back by every SetupScene.
inline constexpr Vector3 kViewerStartPosition{0.0f, 500.0f, -2500.0f};
inline constexpr Vector3 kViewerStartLook{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 kViewerStartUp{0.0f, 1.0f, 0.0f};

// The viewer's fixed perspective: _11 2.0, _22 2.8, _34 1.0, _43 -1.0, _44 0, otherwise identity:
// near plane at 1, no far plane, a horizontal view 1.4 times as wide as the vertical one.
Matrix4 ViewerProjection();

// Fills m with a left-handed perspective: fov is the vertical field of view in radians, aspect
// the factor applied to x (render height / render width), depth 0 at nearPlane and 1 at
// farPlane. E_INVALIDARG, m untouched, when |far - near| < 0.01 or |sin(fov / 2)| < 0.01.
HRESULT BuildProjection(Matrix4& m, float fov, float aspect, float nearPlane, float farPlane);

// The viewer's set-up, in the order the device is set up: white diffuse and ambient material,
// identity world, the start camera (written into state and set as the view), the fixed
// projection, the point light at state.lightPosition (after resetting it to (0, 10, 0)) with
// attenuation 1, then the render and stage states (depth on, texture modulated by the diffuse
// colour, linear filters, specular on, clamped addressing, Gouraud shading). Results of the
// device calls are ignored.
void SetupScene(IDirect3DDevice7& device, ViewerSceneState& state);

// The motion tool's set-up: the same material, world, light kind and states, with the projection
// from BuildProjection (30 degrees, near 1, far 100, aspect renderHeight / renderWidth; a render
// width of 0 keeps state.projection as it was), the light at (4, 4, -4) aiming at the origin, and
// finally d3d.EvictManagedTextures (d3d may be null). The view is left to the tool camera.
void SetupScene(IDirect3DDevice7& device, IDirect3D7* d3d, int renderWidth, int renderHeight,
                ToolSceneState& state);

// Light 0: a point light at (x, y, z), white diffuse, ambient 0.5 grey, no specular, unlimited
// range, attenuation0 = attenuation (1 / attenuation at every distance); enabled, lighting on.
void SetPointLight(IDirect3DDevice7& device, float x, float y, float z, float attenuation);

// D3DRENDERSTATE_FILLMODE: wireframe (2) when set, solid (3) when clear.
void SetFillMode(IDirect3DDevice7& device, bool wireframe);

// D3DRENDERSTATE_SHADEMODE: D3DSHADE_FLAT (1) or D3DSHADE_GOURAUD (2).
void SetShadeMode(IDirect3DDevice7& device, std::uint32_t mode);

// The matrix conversions between the math type and the device's record (same layout).
D3DMATRIX ToD3DMatrix(const Matrix4& m);
Matrix4 FromD3DMatrix(const D3DMATRIX& m);
// SetTransform of a Matrix4.
HRESULT SetTransform(IDirect3DDevice7& device, std::uint32_t state, const Matrix4& m);

}  // namespace tervalo
