// The state half of every device of this platform: capabilities, scene bracket, transforms,
// viewport, render target, material, lights, render states and texture stages, with the checks
// IDirect3DDevice7 documents for setting and reading them. A pipeline (the software rasterizer,
// the OpenGL device) derives from StateDevice, draws with what the accessors give and answers
// Clear and the draw calls; the state calls are answered here, once for every pipeline.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/software_surface.h"

namespace tervalo::gfx {

inline constexpr int kLightCount = 8;
inline constexpr int kStageCount = 8;
// D3DTSS_* values run 1 .. kStageStateCount - 1.
inline constexpr int kStageStateCount = 25;
inline constexpr int kRenderStateCount = 256;

class StateDevice : public IDirect3DDevice7 {
 public:
  struct LightSlot {
    D3DLIGHT7 light;
    bool set = false;
    bool enabled = false;
  };
  struct Stage {
    std::uint32_t states[kStageStateCount] = {};
    Ref<SoftwareSurface> texture;
  };

  HRESULT GetCaps(D3DDEVICEDESC7* desc) final;
  HRESULT EnumTextureFormats(const PixelFormatCallback& callback) final;
  HRESULT BeginScene() final;
  HRESULT EndScene() final;
  HRESULT SetTransform(std::uint32_t state, const D3DMATRIX* matrix) final;
  HRESULT GetTransform(std::uint32_t state, D3DMATRIX* matrix) final;
  HRESULT SetViewport(const D3DVIEWPORT7* viewport) final;
  HRESULT GetViewport(D3DVIEWPORT7* viewport) final;
  HRESULT SetRenderTarget(IDirectDrawSurface7* target, std::uint32_t flags) final;
  HRESULT GetRenderTarget(Ref<IDirectDrawSurface7>* target) final;
  HRESULT SetMaterial(const D3DMATERIAL7* material) final;
  HRESULT GetMaterial(D3DMATERIAL7* material) final;
  HRESULT SetLight(std::uint32_t index, const D3DLIGHT7* light) final;
  HRESULT GetLight(std::uint32_t index, D3DLIGHT7* light) final;
  HRESULT LightEnable(std::uint32_t index, bool enable) final;
  HRESULT SetRenderState(std::uint32_t state, std::uint32_t value) final;
  HRESULT GetRenderState(std::uint32_t state, std::uint32_t* value) final;
  HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) final;
  HRESULT GetTextureStageState(std::uint32_t stage, std::uint32_t state,
                               std::uint32_t* value) final;
  HRESULT SetTexture(std::uint32_t stage, IDirectDrawSurface7* texture) final;
  HRESULT GetTexture(std::uint32_t stage, Ref<IDirectDrawSurface7>* texture) final;
  // Check the indices, then hand over to Draw.
  HRESULT DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                        std::uint32_t vertexCount, std::uint32_t flags) final;
  HRESULT DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                               std::uint32_t vertexCount, const std::uint16_t* indices,
                               std::uint32_t indexCount, std::uint32_t flags) final;

 protected:
  // target: a surface the pipeline can render to (checked by its creator). Every state starts
  // at the device defaults; the viewport is the whole target.
  StateDevice(const D3DDEVICEDESC7& desc, std::vector<DDPIXELFORMAT> textureFormats,
              SoftwareSurface* target);

  // Whether the pipeline can draw into s (never null) as a render target.
  virtual bool CanRenderTo(const SoftwareSurface* s) const = 0;
  // A draw call with every index already checked against vertexCount (indices null: in order).
  virtual HRESULT Draw(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                       std::uint32_t vertexCount, const std::uint16_t* indices,
                       std::uint32_t indexCount) = 0;

  const D3DDEVICEDESC7& desc() const { return desc_; }
  bool inScene() const { return inScene_; }
  SoftwareSurface* target() const { return target_.get(); }
  const D3DMATRIX& world() const { return world_; }
  const D3DMATRIX& view() const { return view_; }
  const D3DMATRIX& projection() const { return projection_; }
  const D3DVIEWPORT7& viewport() const { return viewport_; }
  const D3DMATERIAL7& material() const { return material_; }
  const std::array<LightSlot, kLightCount>& lights() const { return lights_; }
  // stage 0 .. kStageCount - 1.
  const Stage& stage(int stage) const { return stages_[stage]; }
  // state: a D3DRENDERSTATE_* value below kRenderStateCount (unknown ones read 0).
  std::uint32_t Rs(std::uint32_t state) const { return renderStates_[state]; }

 private:
  void SetDefaults();
  D3DMATRIX* TransformSlot(std::uint32_t state);

  D3DDEVICEDESC7 desc_;
  std::vector<DDPIXELFORMAT> textureFormats_;
  Ref<SoftwareSurface> target_;
  D3DMATRIX world_, view_, projection_;
  D3DVIEWPORT7 viewport_;
  D3DMATERIAL7 material_;
  std::array<LightSlot, kLightCount> lights_;
  std::uint32_t renderStates_[kRenderStateCount] = {};
  Stage stages_[kStageCount];
  bool inScene_ = false;
};

}  // namespace tervalo::gfx
