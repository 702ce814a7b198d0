// A rendering device: the fixed-function pipeline drawing into a render target and its attached
// depth buffer. Row vectors (clip = v · world · view · projection), per-vertex lighting in camera
// space, clipping at the near and far planes, pixel centres on integer coordinates with the
// top-left fill rule, perspective-correct attributes, less-or-equal depth at the buffer's own
// precision. Deterministic: the same calls give the same pixels.
#pragma once

#include <cstdint>

#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/d3d_types.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/ref.h"

namespace tervalo {

class IDirectDrawSurface7;

class IDirect3DDevice7 : public Unknown {
 public:
  virtual HRESULT GetCaps(D3DDEVICEDESC7* desc) = 0;
  // Texture formats in order: ARGB 1555, ARGB 4444, RGB 565, ARGB 8888, XRGB 8888.
  virtual HRESULT EnumTextureFormats(const PixelFormatCallback& callback) = 0;

  // Draw calls happen between BeginScene and EndScene (D3DERR_SCENE_NOT_IN_SCENE otherwise);
  // D3DERR_SCENE_IN_SCENE for a nested BeginScene.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // Fills rects (count 0 / null: the whole viewport), clipped to the viewport: D3DCLEAR_TARGET
  // with colour (ARGB), D3DCLEAR_ZBUFFER with z (0..1). Allowed outside a scene.
  virtual HRESULT Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags,
                        std::uint32_t color, float z, std::uint32_t stencil) = 0;

  // state D3DTRANSFORMSTATE_WORLD, VIEW or PROJECTION; E_INVALIDARG otherwise.
  virtual HRESULT SetTransform(std::uint32_t state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(std::uint32_t state, D3DMATRIX* matrix) = 0;
  // The viewport must lie inside the render target, with 0 <= minZ <= maxZ <= 1; E_INVALIDARG.
  // A new device's viewport is the whole target.
  virtual HRESULT SetViewport(const D3DVIEWPORT7* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT7* viewport) = 0;
  // Draws into target from now on, with the depth buffer attached to it (if any). The viewport
  // is kept (drawing is clipped to the target). DDERR_INVALIDCAPS without DDSCAPS_3DDEVICE;
  // DDERR_INVALIDPARAMS for a surface of another platform (also for SetTexture).
  virtual HRESULT SetRenderTarget(IDirectDrawSurface7* target, std::uint32_t flags) = 0;
  virtual HRESULT GetRenderTarget(Ref<IDirectDrawSurface7>* target) = 0;

  virtual HRESULT SetMaterial(const D3DMATERIAL7* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL7* material) = 0;
  // index 0..7. D3DERR_LIGHT_SET_FAILED for an unknown type; LightEnable of a light never set
  // sets a default white directional light first.
  virtual HRESULT SetLight(std::uint32_t index, const D3DLIGHT7* light) = 0;
  virtual HRESULT GetLight(std::uint32_t index, D3DLIGHT7* light) = 0;
  virtual HRESULT LightEnable(std::uint32_t index, bool enable) = 0;

  // D3DRENDERSTATE_* with the values and defaults of d3d_constants.h;
  // D3DERR_INVALIDRENDERSTATE for an unknown state.
  virtual HRESULT SetRenderState(std::uint32_t state, std::uint32_t value) = 0;
  virtual HRESULT GetRenderState(std::uint32_t state, std::uint32_t* value) = 0;
  // stage 0..7, D3DTSS_*; E_INVALIDARG for an unknown stage or state.
  virtual HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t state,
                                       std::uint32_t value) = 0;
  virtual HRESULT GetTextureStageState(std::uint32_t stage, std::uint32_t state,
                                       std::uint32_t* value) = 0;
  // texture (a DDSCAPS_TEXTURE colour surface, or null for none; the device keeps a reference).
  virtual HRESULT SetTexture(std::uint32_t stage, IDirectDrawSurface7* texture) = 0;
  virtual HRESULT GetTexture(std::uint32_t stage, Ref<IDirectDrawSurface7>* texture) = 0;

  // Draws vertexCount vertices of format fvf (layout in d3d_constants.h) read from vertices as
  // primitives of kind type (D3DPT_LINELIST, LINESTRIP, TRIANGLELIST, TRIANGLESTRIP, TRIANGLEFAN;
  // POINTLIST draws one pixel per vertex). Incomplete trailing primitives are ignored.
  // D3DERR_INVALIDVERTEXTYPE, D3DERR_INVALIDPRIMITIVETYPE, E_INVALIDARG for null data.
  virtual HRESULT DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                std::uint32_t vertexCount, std::uint32_t flags) = 0;
  // The same with indexCount 16-bit indices into vertexCount vertices; an index out of range is
  // refused as E_INVALIDARG before anything is drawn.
  virtual HRESULT DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                       std::uint32_t vertexCount, const std::uint16_t* indices,
                                       std::uint32_t indexCount, std::uint32_t flags) = 0;
};

}  // namespace tervalo
