/*
 * Keeps the settings of a rendering device and answers the calls that change or read them, while
 * both draw calls are checked and funnelled into one Draw. The constructor stores the target and
 * then fills in the defaults, some of which depend on that target. Setters validate first and
 * store afterwards, so a refused call leaves the earlier state in force, and getters write their
 * output only on success. The scene flag is touched by BeginScene and EndScene alone; state may be
 * set inside or outside a scene.
 */
#include "platform/gfx/device_state.h"

#include <algorithm>
#include <utility>

namespace tervalo::gfx {

namespace {

// The numbers accepted by SetRenderState and GetRenderState. Each is also used directly as an
// index into renderStates_, so that array must reach at least 152, and a larger number added here
// needs a larger array. Some entries, such as 5 and 128, have no name in d3d_constants.h; their
// values are simply stored and read back.
constexpr std::uint32_t kKnownRenderStates[] = {
    2,   3,   4,   5,   6,   7,   8,   9,   10,  14,  15,  16,  19,  20,  22,  23,  24,
    25,  26,  27,  28,  29,  30,  33,  34,  35,  36,  37,  38,  40,  41,  47,  48,  52,
    53,  54,  55,  56,  57,  58,  59,  60,  128, 129, 130, 131, 132, 133, 134, 135, 136,
    137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 151, 152};

bool KnownRenderState(std::uint32_t state) {
  return std::find(std::begin(kKnownRenderStates), std::end(kKnownRenderStates), state) !=
         std::end(kKnownRenderStates);
}

// Texture-stage operations both pipelines carry out.
bool KnownStageOp(std::uint32_t op) {
  // Refuses 0, 9, 11, 15 and everything above 16, so an operation outside this set never gets into
  // a stage through SetTextureStageState.
  return (op >= 1 && op <= 8) || op == 10 || op == 12 || op == 13 || op == 14 || op == 16;
}

}  // namespace

// The target must not be null: SetDefaults reads its size and depth buffer, which is also why it
// runs in the body, after target_ is initialised.
StateDevice::StateDevice(const D3DDEVICEDESC7& desc, std::vector<DDPIXELFORMAT> textureFormats,
                         SoftwareSurface* target)
    : desc_(desc), textureFormats_(std::move(textureFormats)), target_(target) {
  SetDefaults();
}

HRESULT StateDevice::GetCaps(D3DDEVICEDESC7* desc) {
  if (!desc) return E_INVALIDARG;
  *desc = desc_;
  return S_OK;
}

HRESULT StateDevice::EnumTextureFormats(const PixelFormatCallback& callback) {
  if (!callback) return E_INVALIDARG;
  for (const DDPIXELFORMAT& f : textureFormats_) {
    // A callback that returns false ends the listing early, and the call still succeeds.
    if (!callback(f)) break;
  }
  return S_OK;
}

HRESULT StateDevice::BeginScene() {
  if (inScene_) return D3DERR_SCENE_IN_SCENE;
  inScene_ = true;
  return S_OK;
}

HRESULT StateDevice::EndScene() {
  if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
  inScene_ = false;
  return S_OK;
}

HRESULT StateDevice::SetTransform(std::uint32_t state, const D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(state);
  if (!slot || !matrix) return E_INVALIDARG;
  *slot = *matrix;
  return S_OK;
}

HRESULT StateDevice::GetTransform(std::uint32_t state, D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(state);
  if (!slot || !matrix) return E_INVALIDARG;
  *matrix = *slot;
  return S_OK;
}

HRESULT StateDevice::SetViewport(const D3DVIEWPORT7* viewport) {
  if (!viewport) return E_INVALIDARG;
  const D3DVIEWPORT7& v = *viewport;
  // The sums are made in 64 bits because x + width could wrap in 32: x = 0xFFFFFFFF with width 2
  // would give 1 and pass. On a target 640 wide, x = 600 with width 40 is accepted and 41 is
  // refused. The depth tests are written as negated comparisons so that a NaN, for which every
  // comparison is false, is refused too.
  if (v.width == 0 || v.height == 0 ||
      static_cast<std::uint64_t>(v.x) + v.width > static_cast<std::uint64_t>(target_->width()) ||
      static_cast<std::uint64_t>(v.y) + v.height > static_cast<std::uint64_t>(target_->height()) ||
      !(v.minZ >= 0.0f) || !(v.maxZ <= 1.0f) || !(v.minZ <= v.maxZ)) {
    return E_INVALIDARG;
  }
  viewport_ = v;
  return S_OK;
}

HRESULT StateDevice::GetViewport(D3DVIEWPORT7* viewport) {
  if (!viewport) return E_INVALIDARG;
  *viewport = viewport_;
  return S_OK;
}

// Neither the viewport nor D3DRENDERSTATE_ZENABLE is recomputed for the new target. After a change
// to a smaller one the stored viewport can reach beyond its edges, although SetViewport would
// refuse those values now.
HRESULT StateDevice::SetRenderTarget(IDirectDrawSurface7* target, std::uint32_t) {
  if (!target) return E_INVALIDARG;
  SoftwareSurface* s = ToSoftwareSurface(target);
  if (!s) return DDERR_INVALIDPARAMS;
  if (!CanRenderTo(s)) return DDERR_INVALIDCAPS;
  target_ = Ref<SoftwareSurface>(s);
  return S_OK;
}

HRESULT StateDevice::GetRenderTarget(Ref<IDirectDrawSurface7>* target) {
  if (!target) return E_INVALIDARG;
  *target = Ref<IDirectDrawSurface7>(target_.get());
  return S_OK;
}

HRESULT StateDevice::SetMaterial(const D3DMATERIAL7* material) {
  if (!material) return E_INVALIDARG;
  material_ = *material;
  return S_OK;
}

HRESULT StateDevice::GetMaterial(D3DMATERIAL7* material) {
  if (!material) return E_INVALIDARG;
  *material = material_;
  return S_OK;
}

HRESULT StateDevice::SetLight(std::uint32_t index, const D3DLIGHT7* light) {
  if (!light || index >= kLightCount) return E_INVALIDARG;
  // The range test relies on the three light types being consecutive, 1 to 3. The other fields are
  // stored unchecked, and the enabled flag is left as it was, so a new light stays dark until
  // LightEnable and a lit one changes at once.
  if (light->type < D3DLIGHT_POINT || light->type > D3DLIGHT_DIRECTIONAL) {
    return D3DERR_LIGHT_SET_FAILED;
  }
  lights_[index].light = *light;
  lights_[index].set = true;
  return S_OK;
}

HRESULT StateDevice::GetLight(std::uint32_t index, D3DLIGHT7* light) {
  if (!light || index >= kLightCount) return E_INVALIDARG;
  if (!lights_[index].set) return D3DERR_LIGHTNOTSET;
  *light = lights_[index].light;
  return S_OK;
}

HRESULT StateDevice::LightEnable(std::uint32_t index, bool enable) {
  if (index >= kLightCount) return E_INVALIDARG;
  // Only enabling creates the default light, which shines along +z in world space. It counts as
  // set from then on, so GetLight returns it; disabling a light never set leaves GetLight
  // answering D3DERR_LIGHTNOTSET.
  if (enable && !lights_[index].set) {
    D3DLIGHT7 l;
    l.type = D3DLIGHT_DIRECTIONAL;
    l.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.direction = {0.0f, 0.0f, 1.0f};
    lights_[index].light = l;
    lights_[index].set = true;
  }
  lights_[index].enabled = enable;
  return S_OK;
}

HRESULT StateDevice::SetRenderState(std::uint32_t state, std::uint32_t value) {
  if (!KnownRenderState(state)) return D3DERR_INVALIDRENDERSTATE;
  renderStates_[state] = value;
  // The copy goes one way: later changes to the addressing of stage 0 do not show in this render
  // state, and the stage's own D3DTSS_ADDRESS entry is not updated here.
  if (state == D3DRENDERSTATE_TEXTUREADDRESS) {
    stages_[0].states[D3DTSS_ADDRESSU] = value;
    stages_[0].states[D3DTSS_ADDRESSV] = value;
  }
  return S_OK;
}

HRESULT StateDevice::GetRenderState(std::uint32_t state, std::uint32_t* value) {
  if (!value || !KnownRenderState(state)) return D3DERR_INVALIDRENDERSTATE;
  *value = renderStates_[state];
  return S_OK;
}

HRESULT StateDevice::SetTextureStageState(std::uint32_t stage, std::uint32_t state,
                                          std::uint32_t value) {
  // State 0 is refused because the stage states are numbered from 1 and index the array directly.
  if (stage >= kStageCount || state < 1 || state >= kStageStateCount) return E_INVALIDARG;
  if ((state == D3DTSS_COLOROP || state == D3DTSS_ALPHAOP) && !KnownStageOp(value)) {
    return E_INVALIDARG;
  }
  stages_[stage].states[state] = value;
  // D3DTSS_ADDRESS is shorthand for both axes. Setting U or V alone afterwards leaves the ADDRESS
  // entry at its old value, so read U and V for the addressing in force.
  if (state == D3DTSS_ADDRESS) {
    stages_[stage].states[D3DTSS_ADDRESSU] = value;
    stages_[stage].states[D3DTSS_ADDRESSV] = value;
  }
  return S_OK;
}

HRESULT StateDevice::GetTextureStageState(std::uint32_t stage, std::uint32_t state,
                                          std::uint32_t* value) {
  if (!value || stage >= kStageCount || state < 1 || state >= kStageStateCount) {
    return E_INVALIDARG;
  }
  *value = stages_[stage].states[state];
  return S_OK;
}

HRESULT StateDevice::SetTexture(std::uint32_t stage, IDirectDrawSurface7* texture) {
  if (stage >= kStageCount) return E_INVALIDARG;
  if (texture) {
    SoftwareSurface* s = ToSoftwareSurface(texture);
    if (!s) return DDERR_INVALIDPARAMS;
    // Being a surface of this platform is not enough: the primary surface, depth surfaces and
    // those created without DDSCAPS_TEXTURE are refused, and the stage keeps its former texture.
    if (s->primary() || IsDepthKind(s->kind()) || !(s->caps().caps & DDSCAPS_TEXTURE)) {
      return DDERR_INVALIDCAPS;
    }
    stages_[stage].texture = Ref<SoftwareSurface>(s);
  } else {
    stages_[stage].texture.Release();
  }
  return S_OK;
}

HRESULT StateDevice::GetTexture(std::uint32_t stage, Ref<IDirectDrawSurface7>* texture) {
  if (!texture || stage >= kStageCount) return E_INVALIDARG;
  *texture = Ref<IDirectDrawSurface7>(stages_[stage].texture.get());
  return S_OK;
}

HRESULT StateDevice::DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                   std::uint32_t vertexCount, std::uint32_t) {
  // Null indices mean the vertices are taken in order, so the vertex count also serves as the
  // index count.
  return Draw(type, fvf, vertices, vertexCount, nullptr, vertexCount);
}

HRESULT StateDevice::DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf,
                                          const void* vertices, std::uint32_t vertexCount,
                                          const std::uint16_t* indices, std::uint32_t indexCount,
                                          std::uint32_t) {
  if (!indices && indexCount > 0) return E_INVALIDARG;
  // All indices are checked before Draw is entered, so a bad one late in the list cannot leave
  // half a mesh drawn. With 4 vertices, index 3 passes and 4 is refused.
  for (std::uint32_t i = 0; i < indexCount; ++i) {
    if (indices[i] >= vertexCount) return E_INVALIDARG;
  }
  return Draw(type, fvf, vertices, vertexCount, indices, indexCount);
}

// Returns a pointer to the device's own matrix, so SetTransform writes through it; null for an
// unknown state becomes E_INVALIDARG in the callers.
D3DMATRIX* StateDevice::TransformSlot(std::uint32_t state) {
  switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
      return &world_;
    case D3DTRANSFORMSTATE_VIEW:
      return &view_;
    case D3DTRANSFORMSTATE_PROJECTION:
      return &projection_;
    default:
      return nullptr;
  }
}

// States whose default is 0, such as D3DRENDERSTATE_ALPHAREF and D3DRENDERSTATE_AMBIENT, are not
// assigned here, so the arrays have to start zeroed.
void StateDevice::SetDefaults() {
  viewport_ = D3DVIEWPORT7{0,
                           0,
                           static_cast<std::uint32_t>(target_->width()),
                           static_cast<std::uint32_t>(target_->height()),
                           0.0f,
                           1.0f};
  renderStates_[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
  renderStates_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
  // Decided once, from the first target: a depth buffer attached later does not switch depth
  // testing on by itself.
  renderStates_[D3DRENDERSTATE_ZENABLE] = target_->depth() ? D3DZB_TRUE : D3DZB_FALSE;
  renderStates_[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
  renderStates_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
  renderStates_[D3DRENDERSTATE_ZWRITEENABLE] = 1;
  renderStates_[D3DRENDERSTATE_LASTPIXEL] = 1;
  renderStates_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  renderStates_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
  renderStates_[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
  renderStates_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
  renderStates_[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
  renderStates_[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFFu;
  renderStates_[D3DRENDERSTATE_CLIPPING] = 1;
  renderStates_[D3DRENDERSTATE_LIGHTING] = 1;
  renderStates_[D3DRENDERSTATE_COLORVERTEX] = 1;
  renderStates_[D3DRENDERSTATE_LOCALVIEWER] = 1;
  renderStates_[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  renderStates_[D3DRENDERSTATE_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  renderStates_[D3DRENDERSTATE_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  renderStates_[D3DRENDERSTATE_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  for (int s = 0; s < kStageCount; ++s) {
    std::uint32_t* st = stages_[s].states;
    // Only stage 0 starts active. The others start disabled, each with its own number as its
    // coordinate set, so stage 2 selects set 2.
    st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    st[D3DTSS_TEXCOORDINDEX] = static_cast<std::uint32_t>(s);
    st[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
    st[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    st[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    st[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    st[D3DTSS_MINFILTER] = D3DTFN_POINT;
    st[D3DTSS_MIPFILTER] = D3DTFP_NONE;
  }
}

}  // namespace tervalo::gfx
