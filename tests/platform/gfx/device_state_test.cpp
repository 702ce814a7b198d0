// The device's bookkeeping: defaults, refused states and calls, scenes, viewports, render
// targets, clears and references.
#include "platform/gfx/device.h"

#include <gtest/gtest.h>

#include "gfx_test_support.h"
#include "platform/gfx/gfx.h"

namespace tervalo {
namespace {

using gfxtest::MakeTestDevice;
using gfxtest::ReadPixels;
using gfxtest::TestDevice;

// Every TEST_P below runs once for each device kind listed at the end of the file and passes that
// kind on to MakeTestDevice, so an expectation written here has to hold for the software and the
// hardware device alike.
class DeviceState : public ::testing::TestWithParam<gfxtest::DeviceKind> {
 protected:
  // A skip raised in SetUp keeps GoogleTest from running the test body, so the bodies need no
  // check of their own.
  void SetUp() override { TERVALO_SKIP_WITHOUT_DEVICE(GetParam()); }
};

TEST_P(DeviceState, StartsWithTheFixedFunctionDefaults) {
  TestDevice t;
  // The 16 asks for a depth buffer, which is why ZENABLE is expected to start as D3DZB_TRUE; the
  // device made with 0 at the end of this test covers the other case.
  MakeTestDevice(&t, 8, 8, 16, nullptr, GetParam());
  struct Row {
    std::uint32_t state;
    std::uint32_t value;
  } rows[] = {
      {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},  // a depth buffer was attached at creation
      {D3DRENDERSTATE_ZWRITEENABLE, 1},
      {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
      {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
      {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRENDERSTATE_LIGHTING, 1},
      {D3DRENDERSTATE_SPECULARENABLE, 0},
      {D3DRENDERSTATE_ALPHABLENDENABLE, 0},
      {D3DRENDERSTATE_AMBIENT, 0},
      {D3DRENDERSTATE_NORMALIZENORMALS, 0},
      {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP},
      {D3DRENDERSTATE_LASTPIXEL, 1},
  };
  for (const Row& r : rows) {
    // 0xDEAD equals none of the expected values, so a getter that reports S_OK without writing its
    // output still fails the comparison.
    std::uint32_t v = 0xDEAD;
    ASSERT_EQ(t.device->GetRenderState(r.state, &v), S_OK) << r.state;
    EXPECT_EQ(v, r.value) << r.state;
  }
  // Stage 0 modulates the texture with the current colour while stage 1 is disabled, so by default
  // a single stage takes part. TEXCOORDINDEX defaults to the stage's own number, hence 1 for stage
  // 1.
  struct StageRow {
    std::uint32_t stage, state, value;
  } stageRows[] = {
      {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {0, D3DTSS_COLORARG2, D3DTA_CURRENT}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
      {0, D3DTSS_MAGFILTER, D3DTFG_POINT},  {0, D3DTSS_MIPFILTER, D3DTFP_NONE},
      {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_TEXCOORDINDEX, 1},
  };
  for (const StageRow& r : stageRows) {
    std::uint32_t v = 0xDEAD;
    ASSERT_EQ(t.device->GetTextureStageState(r.stage, r.state, &v), S_OK);
    EXPECT_EQ(v, r.value) << r.stage << " " << r.state;
  }
  D3DVIEWPORT7 vp;
  ASSERT_EQ(t.device->GetViewport(&vp), S_OK);
  // With no SetViewport call, the viewport is the full 8 by 8 target with the depth range 0 to 1.
  EXPECT_EQ(vp, (D3DVIEWPORT7{0, 0, 8, 8, 0.0f, 1.0f}));

  TestDevice noDepth;
  MakeTestDevice(&noDepth, 8, 8, 0, nullptr, GetParam());
  // 7 is no ZENABLE value, so the comparison shows that the getter wrote the state.
  std::uint32_t z = 7;
  ASSERT_EQ(noDepth.device->GetRenderState(D3DRENDERSTATE_ZENABLE, &z), S_OK);
  EXPECT_EQ(z, D3DZB_FALSE);
}

TEST_P(DeviceState, RefusesUnknownStatesAndBadArguments) {
  TestDevice t;
  MakeTestDevice(&t, 8, 8, 16, nullptr, GetParam());
  IDirect3DDevice7& d = *t.device;
  // An unknown render state has an error code of its own, while a bad texture stage, transform or
  // light index comes back as E_INVALIDARG.
  EXPECT_EQ(d.SetRenderState(1, 0), D3DERR_INVALIDRENDERSTATE);
  EXPECT_EQ(d.SetRenderState(200, 0), D3DERR_INVALIDRENDERSTATE);
  // Each of the three arguments is checked in turn: stage 8 is past the last stage (7), 99 is no
  // stage state, and 99 is no operation for a valid state.
  EXPECT_EQ(d.SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_MODULATE), E_INVALIDARG);
  EXPECT_EQ(d.SetTextureStageState(0, 99, 0), E_INVALIDARG);
  EXPECT_EQ(d.SetTextureStageState(0, D3DTSS_COLOROP, 99), E_INVALIDARG);
  D3DMATRIX m;
  EXPECT_EQ(d.SetTransform(4, &m), E_INVALIDARG);
  D3DLIGHT7 light;
  light.type = 7;
  // The structure is refused for its type although index 0 is in range; a bad index, as in
  // LightEnable(8) below, gives a different error.
  EXPECT_EQ(d.SetLight(0, &light), D3DERR_LIGHT_SET_FAILED);
  EXPECT_EQ(d.GetLight(1, &light), D3DERR_LIGHTNOTSET);
  EXPECT_EQ(d.LightEnable(8, true), E_INVALIDARG);
  // Enabling a light never set gives it the default white directional light.
  ASSERT_EQ(d.LightEnable(2, true), S_OK);
  // light still carries the type 7 assigned above unless a call has rewritten it, so the next
  // checks depend on GetLight filling the structure.
  ASSERT_EQ(d.GetLight(2, &light), S_OK);
  EXPECT_EQ(light.type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.diffuse.r, 1.0f);

  // TEXTUREADDRESS is stage 0's U and V.
  ASSERT_EQ(d.SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP), S_OK);
  // Both start at 0, which is not D3DTADDRESS_CLAMP; the getters' results are not checked, so a
  // call that wrote nothing shows up in the comparisons.
  std::uint32_t u = 0, v = 0;
  d.GetTextureStageState(0, D3DTSS_ADDRESSU, &u);
  d.GetTextureStageState(0, D3DTSS_ADDRESSV, &v);
  EXPECT_EQ(u, D3DTADDRESS_CLAMP);
  EXPECT_EQ(v, D3DTADDRESS_CLAMP);
}

TEST_P(DeviceState, DrawsOnlyInsideAScene) {
  TestDevice t;
  MakeTestDevice(&t, 8, 8, 16, nullptr, GetParam());
  IDirect3DDevice7& d = *t.device;
  // The positions are already in target pixels. The triangle covers the corner where x + y is
  // below 8, so pixel (1, 1), read twice below, lies well inside it.
  const PretransformedVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFF0000u, 0, 0, 0},
                                     {8, 0, 0.5f, 1, 0xFFFF0000u, 0, 0, 0},
                                     {0, 8, 0.5f, 1, 0xFFFF0000u, 0, 0, 0}};
  // The arguments are valid, so the missing scene is the sole reason for this refusal.
  EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, v, 3, 0),
            D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(d.EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  // Clear is accepted outside a scene. It also sets the opaque black that the first pixel check
  // compares with.
  ASSERT_EQ(d.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), S_OK);
  ASSERT_EQ(d.BeginScene(), S_OK);
  EXPECT_EQ(d.BeginScene(), D3DERR_SCENE_IN_SCENE);
  // 0x006 sets the bits of both XYZ (0x002) and XYZRHW (0x004). The next call is refused because a
  // normal has no use on vertices that are already transformed.
  EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, 0x006, v, 3, 0), D3DERR_INVALIDVERTEXTYPE);
  EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex | D3DFVF_NORMAL, v, 3, 0),
            D3DERR_INVALIDVERTEXTYPE);
  EXPECT_EQ(d.DrawPrimitive(7, kFvfPretransformedVertex, v, 3, 0), D3DERR_INVALIDPRIMITIVETYPE);
  EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, nullptr, 3, 0),
            E_INVALIDARG);
  // Three vertices allow the indices 0 to 2, so the single 3 must make the whole call fail before
  // anything is drawn.
  const std::uint16_t bad[3] = {0, 1, 3};
  EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, v, 3, bad, 3, 0),
            E_INVALIDARG);
  EXPECT_EQ(ReadPixels(t.target.get()).At(1, 1), 0xFF000000u) << "nothing drawn";
  const std::uint16_t good[3] = {0, 1, 2};
  EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, v, 3, good, 3, 0),
            S_OK);
  EXPECT_EQ(d.EndScene(), S_OK);
  EXPECT_EQ(ReadPixels(t.target.get()).At(1, 1), 0xFFFF0000u);
}

TEST_P(DeviceState, ViewportMustLieInsideTheTarget) {
  TestDevice t;
  MakeTestDevice(&t, 16, 8, 16, nullptr, GetParam());
  // A viewport may touch the target's edge but not cross it: 4 + 12 = 16 fits the width of 16, 4 +
  // 13 = 17 does not. The last three rows break one rule each: an empty width, a near depth above
  // the far one, and a depth beyond 1.
  struct Row {
    D3DVIEWPORT7 vp;
    HRESULT expected;
  } rows[] = {
      {{0, 0, 16, 8, 0, 1}, S_OK},
      {{4, 2, 12, 6, 0.25f, 0.5f}, S_OK},
      {{4, 2, 13, 6, 0, 1}, E_INVALIDARG},
      {{0, 0, 0, 8, 0, 1}, E_INVALIDARG},
      {{0, 0, 16, 8, 0.5f, 0.25f}, E_INVALIDARG},
      {{0, 0, 16, 8, 0, 1.5f}, E_INVALIDARG},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(t.device->SetViewport(&r.vp), r.expected) << r.vp.x << "," << r.vp.width;
  }
}

TEST_P(DeviceState, ClearFillsRectanglesInsideTheViewport) {
  TestDevice t;
  MakeTestDevice(&t, 16, 16, 0, nullptr, GetParam());
  IDirect3DDevice7& d = *t.device;
  // This runs while the viewport is still the whole target, so every pixel is blue before the
  // clipped clear.
  ASSERT_EQ(d.Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), S_OK);
  const D3DVIEWPORT7 vp{4, 4, 8, 8, 0, 1};
  ASSERT_EQ(d.SetViewport(&vp), S_OK);
  // The right and bottom edges are exclusive. The viewport covers 4 to 11 on both axes, so the
  // first rectangle shrinks to pixels 4 and 5 and the second to 10 and 11.
  const D3DRECT rects[2] = {{0, 0, 6, 6}, {10, 10, 16, 16}};
  ASSERT_EQ(d.Clear(2, rects, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), S_OK);
  const ArgbImage img = ReadPixels(t.target.get());
  // (3, 3) is in the first rectangle but outside the viewport, (6, 6) is in the viewport but in
  // neither rectangle, and (12, 12) is in the second rectangle but past the viewport.
  EXPECT_EQ(img.At(3, 3), 0xFF0000FFu);
  EXPECT_EQ(img.At(4, 4), 0xFFFF0000u);
  EXPECT_EQ(img.At(5, 5), 0xFFFF0000u);
  EXPECT_EQ(img.At(6, 6), 0xFF0000FFu);
  EXPECT_EQ(img.At(11, 11), 0xFFFF0000u);
  EXPECT_EQ(img.At(12, 12), 0xFF0000FFu);
  EXPECT_EQ(d.Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_ZBUFFER_NOTPRESENT);
}

TEST_P(DeviceState, RenderTargetsAndTexturesAreCheckedAndReferenced) {
  TestDevice t;
  MakeTestDevice(&t, 8, 8, 16, nullptr, GetParam());
  const std::vector<std::uint32_t> four(4, 0xFFFFFFFFu);
  Ref<IDirectDrawSurface7> plainTexture =
      gfxtest::MakeSurface(t.draw.get(), 2, 2, gfxtest::Rgb565(), DDSCAPS_TEXTURE, four);
  Ref<IDirectDrawSurface7> offscreen =
      gfxtest::MakeSurface(t.draw.get(), 2, 2, gfxtest::Rgb565(), DDSCAPS_OFFSCREENPLAIN, four);
  EXPECT_EQ(t.device->SetRenderTarget(plainTexture.get(), 0), DDERR_INVALIDCAPS);
  EXPECT_EQ(t.device->SetTexture(0, offscreen.get()), DDERR_INVALIDCAPS);
  EXPECT_EQ(t.device->SetTexture(0, t.depth.get()), DDERR_INVALIDCAPS);
  ASSERT_EQ(t.device->SetTexture(0, plainTexture.get()), S_OK);
  Ref<IDirectDrawSurface7> got;
  ASSERT_EQ(t.device->GetTexture(0, &got), S_OK);
  EXPECT_EQ(got.get(), plainTexture.get());
  // GetTexture handed out a reference of its own. It has to go first, or the count left by the
  // next line would be 2 instead of the device's 1.
  got.Release();
  EXPECT_EQ(plainTexture.Release(), 1u) << "the device keeps the texture";
  ASSERT_EQ(t.device->GetRenderTarget(&got), S_OK);
  EXPECT_EQ(got.get(), t.target.get());
  got.Release();
  // The device holds the target; the target holds its depth buffer.
  EXPECT_EQ(t.device.Release(), 0u);
  // The order matters: with the device still alive its reference would remain here, and with the
  // target still alive the depth buffer's count would not reach 0 either.
  EXPECT_EQ(t.target.Release(), 0u);
  EXPECT_EQ(t.depth.Release(), 0u);
}

// A device kind added to this list runs through every test above.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceState,
                         ::testing::Values(gfxtest::DeviceKind::kSoftware,
                                           gfxtest::DeviceKind::kHardware),
                         gfxtest::DeviceParamName);

}  // namespace
}  // namespace tervalo
