// The device set-up and the drawing of both programs' frames, checked on the device state and
// on the pixels of small frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "anim/viewer_animation.h"
#include "charfile/scene.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "display_test_support.h"
#include "math/matrix4.h"
#include "platform/gfx/gfx.h"
#include "platform/ui/ui_services.h"
#include "render/headless_render.h"
#include "render/scene_setup.h"
#include "render/text_overlay.h"
#include "render/texture_list.h"
#include "render/textures.h"
#include "render/tool_frame.h"
#include "render/viewer_frame.h"
#include "render_fixtures.h"

namespace tervalo::test {
namespace {

constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

std::uint32_t Rgb(std::uint32_t argb) { return argb & kRgbMask; }

// The result of the read is not checked; a read that writes nothing leaves 0xDEADBEEF, which
// matches no value expected in these tests.
std::uint32_t State(IDirect3DDevice7& d, std::uint32_t state) {
  std::uint32_t v = 0xDEADBEEF;
  d.GetRenderState(state, &v);
  return v;
}

// Reads stage 0, the one texture stage these tests look at.
std::uint32_t StageState(IDirect3DDevice7& d, std::uint32_t state) {
  std::uint32_t v = 0xDEADBEEF;
  d.GetTextureStageState(0, state, &v);
  return v;
}

Matrix4 Transform(IDirect3DDevice7& d, std::uint32_t state) {
  D3DMATRIX m;
  d.GetTransform(state, &m);
  return FromD3DMatrix(m);
}

// The eye stands at (0, 0, -10) and looks along +z, towards the origin.
Matrix4 ToolStartView() {
  Matrix4 view;
  MatrixViewAlong(view, {0, 0, -10}, {0, 0, 1}, {0, 1, 0});
  return view;
}

// m22 is the cotangent of half the field of view and m11 is that times the aspect, given as height
// over width. With q = far / (far - near) = 100/99, depth runs from (1·q - q) / 1 = 0 at z = 1 to
// (100·q - q) / 100 = 1 at z = 100.
TEST(BuildProjection, FillsThePerspectiveOrRefusesDegenerateInput) {
  const float fov = 30.0f * 3.141592f / 180.0f;
  Matrix4 m;
  ASSERT_EQ(BuildProjection(m, fov, 0.75f, 1.0f, 100.0f), S_OK);
  const float c = std::cos(fov / 2) / std::sin(fov / 2);
  const float q = 100.0f / 99.0f;
  Matrix4 expected;
  expected.m11 = 0.75f * c;
  expected.m22 = c;
  expected.m33 = q;
  expected.m34 = 1.0f;
  expected.m43 = -q;
  expected.m44 = 0.0f;
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.Data()[i], expected.Data()[i]) << i;

  struct Row {
    const char* what;
    float fov, nearPlane, farPlane;
  };
  // Planes 0.005 apart count as equal. A field of view of 0 or a full turn makes sin(fov / 2)
  // vanish, and the cotangent divides by it. In floats the sine of half a turn is tiny but not
  // exactly 0, so comparing with 0 would not catch the last row.
  const Row refused[] = {
      {"equal planes", fov, 5.0f, 5.0f},
      {"planes 0.005 apart", fov, 1.0f, 1.005f},
      {"no field of view", 0.0f, 1.0f, 100.0f},
      {"a full turn", 2.0f * 3.14159265f, 1.0f, 100.0f},
  };
  for (const Row& r : refused) {
    Matrix4 untouched;
    // Marks the matrix, so that a refusal which reset or cleared its output would show.
    untouched.m12 = 7.0f;
    const Matrix4 before = untouched;
    EXPECT_EQ(BuildProjection(untouched, r.fov, 1.0f, r.nearPlane, r.farPlane), E_INVALIDARG)
        << r.what;
    EXPECT_EQ(untouched, before) << r.what;
  }
}

// The states both set-ups share, read back from the device.
void ExpectCommonStates(IDirect3DDevice7& d, const Vector3& light) {
  EXPECT_EQ(State(d, D3DRENDERSTATE_ZENABLE), D3DZB_TRUE);
  EXPECT_EQ(StageState(d, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  EXPECT_EQ(StageState(d, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
  EXPECT_EQ(StageState(d, D3DTSS_COLOROP), D3DTOP_MODULATE);
  // Alpha is taken from the texture alone, so the alpha of 0 in the white material and the light
  // below has no part in it.
  EXPECT_EQ(StageState(d, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
  EXPECT_EQ(StageState(d, D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
  EXPECT_EQ(StageState(d, D3DTSS_MINFILTER), D3DTFN_LINEAR);
  EXPECT_EQ(StageState(d, D3DTSS_MAGFILTER), D3DTFG_LINEAR);
  EXPECT_EQ(StageState(d, D3DTSS_MIPFILTER), D3DTFP_POINT);
  EXPECT_EQ(StageState(d, D3DTSS_ADDRESSU), D3DTADDRESS_CLAMP);
  EXPECT_EQ(StageState(d, D3DTSS_ADDRESSV), D3DTADDRESS_CLAMP);
  EXPECT_EQ(State(d, D3DRENDERSTATE_SPECULARENABLE), 1u);
  EXPECT_EQ(State(d, D3DRENDERSTATE_SHADEMODE), D3DSHADE_GOURAUD);
  EXPECT_EQ(State(d, D3DRENDERSTATE_LIGHTING), 1u);

  D3DMATERIAL7 material;
  d.GetMaterial(&material);
  D3DMATERIAL7 white;
  white.diffuse = {1, 1, 1, 0};
  white.ambient = {1, 1, 1, 0};
  EXPECT_EQ(material, white);
  EXPECT_EQ(Transform(d, D3DTRANSFORMSTATE_WORLD), Matrix4{});

  D3DLIGHT7 l;
  ASSERT_EQ(d.GetLight(0, &l), S_OK);
  EXPECT_EQ(l.type, D3DLIGHT_POINT);
  EXPECT_EQ(l.diffuse, (D3DCOLORVALUE{1, 1, 1, 0}));
  // Half ambient is what turns a full red ambient material into 0x800000 in the viewer's frame
  // tests.
  EXPECT_EQ(l.ambient, (D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0}));
  EXPECT_EQ(l.specular, D3DCOLORVALUE{});
  EXPECT_EQ(l.position, (D3DVECTOR{light.x, light.y, light.z}));
  EXPECT_EQ(l.range, D3DLIGHT_RANGE_MAX);
  // Attenuation 1, 0, 0 divides by 1 at every distance, so the light does not weaken on its way.
  EXPECT_EQ(l.attenuation0, 1.0f);
  EXPECT_EQ(l.attenuation1, 0.0f);
  EXPECT_EQ(l.attenuation2, 0.0f);
}

TEST(SetupScene, ViewerPutsTheDeviceAndTheCameraAtTheStart) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  IDirect3DDevice7& device = *d.display.Device();
  // Left over from before a rebuild: wireframe, flat, and a moved camera.
  SetFillMode(device, true);
  // The shade mode and the camera are changed first, so that the values expected below show a
  // write by SetupScene and not something nobody touched.
  SetShadeMode(device, D3DSHADE_FLAT);
  ViewerSceneState state;
  state.cameraPosition = {1, 2, 3};
  state.cameraLook = {1, 0, 0};
  SetupScene(d.display, state);

  ExpectCommonStates(device, {0, 10, 0});
  EXPECT_EQ(State(device, D3DRENDERSTATE_FILLMODE), D3DFILL_WIREFRAME)
      << "the set-up leaves the fill mode alone";
  EXPECT_EQ(state.cameraPosition, (Vector3{0, 500, -2500}));
  EXPECT_EQ(state.cameraLook, (Vector3{0, 0, 1}));
  EXPECT_EQ(state.cameraUp, (Vector3{0, 1, 0}));
  Matrix4 view;
  MatrixViewAlong(view, {0, 500, -2500}, {0, 0, 1}, {0, 1, 0});
  // The view is kept twice, in the state and on the device, and the two must agree.
  EXPECT_EQ(state.view, view);
  EXPECT_EQ(Transform(device, D3DTRANSFORMSTATE_VIEW), view);
  EXPECT_EQ(Transform(device, D3DTRANSFORMSTATE_PROJECTION), ViewerProjection());
  const Matrix4 p = ViewerProjection();
  // The projection is fixed and does not depend on the window's shape. Depth is (z - 1) / z: 0 at
  // the near plane z = 1, 0.9996 at z = 2500, and approaching 1 without a far plane.
  EXPECT_EQ(p.m11, 2.0f);
  EXPECT_EQ(p.m22, 2.8f);
  EXPECT_EQ(p.m33, 1.0f);
  EXPECT_EQ(p.m34, 1.0f);
  EXPECT_EQ(p.m43, -1.0f);
  EXPECT_EQ(p.m44, 0.0f);

  SetFillMode(device, false);
  EXPECT_EQ(State(device, D3DRENDERSTATE_FILLMODE), D3DFILL_SOLID);
}

TEST(SetupScene, MotionToolUsesItsProjectionAndLightAndKeepsTheView) {
  // A window twice as wide as high, so that an aspect left at 1 or turned upside down gives a
  // different projection.
  OpenedDisplay d(FakeGfxConfig(), 80, 40);
  ASSERT_EQ(d.opened, S_OK);
  IDirect3DDevice7& device = *d.display.Device();
  const Matrix4 cameraView = ToolStartView();
  // Set before SetupScene to show that the tool's set-up leaves the view alone; the view is the
  // caller's, who passes it to DrawToolFrame with each frame.
  SetTransform(device, D3DTRANSFORMSTATE_VIEW, cameraView);
  ToolSceneState state;
  state.lightPosition = {9, 9, 9};
  SetupScene(d.display, state);

  ExpectCommonStates(device, {4, 4, -4});
  EXPECT_EQ(state.lightPosition, (Vector3{4, 4, -4}));
  EXPECT_EQ(state.lightTarget, (Vector3{0, 0, 0}));
  EXPECT_EQ(state.fieldOfView, 30);
  Matrix4 projection;
  // The matrices are compared exactly, so this uses 3.141592 rather than a longer pi, which could
  // change the last bits.
  ASSERT_EQ(BuildProjection(projection, 30 * 3.141592f / 180, 40.0f / 80.0f, 1.0f, 100.0f), S_OK);
  EXPECT_EQ(state.projection, projection);
  EXPECT_EQ(Transform(device, D3DTRANSFORMSTATE_PROJECTION), projection);
  EXPECT_EQ(Transform(device, D3DTRANSFORMSTATE_VIEW), cameraView);
}

// A one-quad character facing the viewer's start camera: the bind quad left of the middle, the
// deformed copy right of it, in dark red (ambient only) on the white background.
struct TwoPlaceScene {
  TwoPlaceScene() {
    scene.header = std::make_unique<SceneHeader>();
    CharacterObject o;
    CopyName(o.name, "Quad");
    MeshBuilder bind;
    // The normal and the winding both face the camera at -z: the first triangle's edges (400, 0,
    // 0) and (400, -400, 0) have the cross product (0, 0, -160000). The other winding would be
    // culled.
    bind.Face({-400, 500, 0}, {0, 0, -1}, {200, 0, 0}, {0, 200, 0}, 0);
    o.vertices = bind.vertices;
    o.indices = bind.indices;
    MeshBuilder moved;
    moved.Face({400, 500, 0}, {0, 0, -1}, {200, 0, 0}, {0, 200, 0}, 0);
    o.deformedVertices = moved.vertices;
    // The viewer's light at (0, 10, 0) lies in the quads' own plane z = 0, so it is at right
    // angles to their normals and adds no diffuse light. What remains is ambient, 1 · 0.5.
    o.material.ambient = {1, 0, 0, 1};
    scene.header->objects.push_back(std::move(o));
  }
  Scene scene;
};

// 64 × 120 from the start camera: x = ±400 lands near pixel 32 ∓ 10, the quads' middle at the
// middle row, below the three overlay lines.
constexpr int kBindX = 22;
// 400 · 2.0 / 2500 = 0.32 of the half width 32 is about 10 pixels from the middle. A quad reaches
// some 5 pixels to either side, so the two do not overlap.
constexpr int kDeformedX = 42;
// The quads' centres are at the eye's height of 500, hence the middle row of 120. The overlay's
// three lines of 16 rows end at row 48.
constexpr int kQuadY = 60;

// The deformed vertices are drawn when the animation plays or stands at a later frame, provided
// that the object has some. With an empty list the bind pose is drawn even while playing, so that
// the object does not vanish.
TEST(DrawViewerFrame, DrawsBindPoseUntilTheFrameMovesThenTheDeformedVertices) {
  struct Row {
    const char* what;
    bool playing;
    float frame;
    bool emptyDeformed;
    int drawnX;
  };
  const Row rows[] = {
      {"frame 0, paused", false, 0.0f, false, kBindX},
      {"frame 3, paused", false, 3.0f, false, kDeformedX},
      {"frame 0, playing", true, 0.0f, false, kDeformedX},
      {"playing before anything posed the object", true, 0.0f, true, kBindX},
  };
  for (const Row& r : rows) {
    OpenedDisplay d(FakeGfxConfig(), 64, 120);
    ASSERT_EQ(d.opened, S_OK);
    ViewerSceneState state;
    SetupScene(d.display, state);
    TwoPlaceScene s;
    if (r.emptyDeformed) s.scene.header->objects[0].deformedVertices.clear();
    ViewerAnimationState animation;
    animation.playing = r.playing;
    animation.currentFrame = r.frame;
    ASSERT_EQ(DrawViewerFrame(d.display, state, s.scene, animation, 0, nullptr), S_OK) << r.what;
    const ArgbImage& shown = d.window.pixels();
    // The other place has to be background, which shows that one copy is drawn and not both.
    const int otherX = r.drawnX == kBindX ? kDeformedX : kBindX;
    EXPECT_EQ(Rgb(shown.At(r.drawnX, kQuadY)), 0x800000u) << r.what;  // ambient 1 · 0.5
    EXPECT_EQ(Rgb(shown.At(otherX, kQuadY)), 0xFFFFFFu) << r.what;
  }
}

// Without a character the overlay is reduced to the frame rate, 57. The callback has to run once
// for the frame, and the frame has to be shown once.
TEST(DrawViewerFrame, RunsTheTargetsPassAndWritesTheOverlay) {
  OpenedDisplay d(FakeGfxConfig(), 200, 60);
  ASSERT_EQ(d.opened, S_OK);
  ViewerSceneState state;
  SetupScene(d.display, state);
  Scene noCharacter;
  int passes = 0;
  ASSERT_EQ(DrawViewerFrame(d.display, state, noCharacter, ViewerAnimationState(), 57,
                            [&passes] { ++passes; }),
            S_OK);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(d.window.framesShown(), 1);
  // Only the frame rate: black text in the first row, nothing below it.
  const ArgbImage& shown = d.window.pixels();
  int darkInFirstRow = 0;
  int notWhiteBelow = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const std::uint32_t p = Rgb(shown.At(x, y));
      if (y < 16 && p == 0) ++darkInFirstRow;
      if (y >= 16 && p != 0xFFFFFF) ++notWhiteBelow;
    }
  }
  // A lower limit instead of an exact count leaves room for the font's shapes. The rows from 16
  // down have to be pure white, so a second overlay line would fail the test.
  EXPECT_GT(darkInFirstRow, 10);
  EXPECT_EQ(notWhiteBelow, 0);
}

TEST(DrawViewerFrame, AFailedBeginSceneSkipsTheFrame) {
  FakeGfxConfig config;
  // Only the first BeginScene fails. The same display, state and scene then draw normally, so a
  // skipped frame leaves nothing behind that blocks the next one.
  config.failBeginSceneCount = 1;
  OpenedDisplay d(config);
  ASSERT_EQ(d.opened, S_OK);
  ViewerSceneState state;
  SetupScene(d.display, state);
  TwoPlaceScene s;
  int passes = 0;
  const auto count = [&passes] { ++passes; };
  EXPECT_TRUE(FAILED(DrawViewerFrame(d.display, state, s.scene, ViewerAnimationState(), 0, count)));
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(d.window.framesShown(), 0);
  EXPECT_EQ(DrawViewerFrame(d.display, state, s.scene, ViewerAnimationState(), 0, count), S_OK);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(d.window.framesShown(), 1);

  // With the display released the frame has to end in E_FAIL instead of reaching for a device.
  d.display.ReleaseDisplay();
  EXPECT_EQ(DrawViewerFrame(d.display, state, s.scene, ViewerAnimationState(), 0, count), E_FAIL);
}

// The motion tool's figure loaded into a 320 × 240 display with the tool's texture list.
struct ToolFixture {
  explicit ToolFixture(const std::string& tce) : d(FakeGfxConfig(), 320, 240), textures(d.display) {
    EXPECT_EQ(d.opened, S_OK);
    // The list is handed over before the load, so that it is in place when LoadTce comes to the
    // character's textures.
    character.textureList = &textures;
    EXPECT_EQ(LoadTce(character, tce), S_OK);
    SetupScene(d.display, state);
  }
  // Clear runs before any member is destroyed, while the texture list and the display still exist.
  ~ToolFixture() { character.Clear(); }
  // The order of the members matters: textures is built on d.display, and destruction in reverse
  // order lets go of the character and the list before the display.
  OpenedDisplay d;
  TextureList textures;
  ToolCharacter character;
  ToolSceneState state;
};

// The tool's background is pure blue, so an exact match means that nothing was drawn on the pixel.
bool IsBlue(std::uint32_t argb) { return Rgb(argb) == 0x0000FF; }

// One call draws two pictures: the figure as the light sees it, into renderTexture, and then the
// frame, which shows that texture on the preview quad. After both are checked, the test reads the
// device back, because a target or viewport left over from the light pass would spoil what is
// drawn next.
TEST(DrawToolFrame, PreviewQuadShowsTheLightViewAndTheDeviceIsRestored) {
  ScratchFolder folder;
  const FigureFiles files = WriteFigureFiles(folder.path());
  ToolFixture t(files.toolCharacter);
  IDirect3DDevice7& device = *t.d.display.Device();
  D3DVIEWPORT7 viewport;
  device.GetViewport(&viewport);
  const Matrix4 view = ToolStartView();
  ASSERT_EQ(DrawToolFrame(t.d.display, t.character, &t.textures, t.state, view, {}), S_OK);

  // The light view: a white clear with the black silhouette of the figure.
  IDirectDrawSurface7* lightView = SurfaceOf(t.character.renderTexture.get());
  ASSERT_NE(lightView, nullptr);
  const ArgbImage light = PixelsOf(lightView);
  ASSERT_EQ(light.width, kLightViewSize);
  // The corners lie outside the figure and show the clear colour; the count of black pixels below
  // shows that the figure itself was drawn.
  EXPECT_EQ(Rgb(light.At(0, 0)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(light.At(255, 255)), 0xFFFFFFu);
  int black = 0;
  for (const std::uint32_t p : light.pixels) black += Rgb(p) == 0 ? 1 : 0;
  EXPECT_GT(black, 100);

  // On the frame it fills exactly (200, 0)-(232, 32), in greys only.
  const ArgbImage& shown = t.d.window.pixels();
  for (int y = 0; y < 32; ++y) {
    for (int x = 200; x < 232; ++x) {
      const std::uint32_t p = shown.At(x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Black and white shrunk to 32 × 32 give greys, and 16 leaves room for rounding. The blue
      // background would give |0 - 0| + |0 - 255| = 255, so a hole in the quad fails.
      ASSERT_LE(std::abs(r - g) + std::abs(g - b), 16) << x << "," << y;
    }
    // Columns 199 and 232 are the first ones outside the quad: its right edge is exclusive, as is
    // its lower edge at row 32.
    EXPECT_TRUE(IsBlue(shown.At(199, y))) << y;
    EXPECT_TRUE(IsBlue(shown.At(232, y))) << y;
  }
  EXPECT_TRUE(IsBlue(shown.At(216, 32)));

  Ref<IDirectDrawSurface7> target;
  device.GetRenderTarget(&target);
  EXPECT_EQ(target.get(), t.d.display.BackBuffer());
  D3DVIEWPORT7 after;
  device.GetViewport(&after);
  EXPECT_EQ(after, viewport);
  EXPECT_EQ(Transform(device, D3DTRANSFORMSTATE_VIEW), view);
  EXPECT_EQ(Transform(device, D3DTRANSFORMSTATE_WORLD), t.character.modelMatrix);
  EXPECT_EQ(State(device, D3DRENDERSTATE_LIGHTING), 1u);
}

TEST(DrawToolFrame, FloorShowsTheShadowUnderTheFigure) {
  ScratchFolder folder;
  const FigureFiles files = WriteFigureFiles(folder.path());
  ToolFixture t(files.toolCharacter);
  Matrix4 top;
  // Looking straight down, +y is parallel to the view direction and cannot serve as the up vector,
  // so +z takes its place.
  MatrixViewAlong(top, {0, 10, 0}, {0, -1, 0}, {0, 0, 1});
  ASSERT_EQ(DrawToolFrame(t.d.display, t.character, &t.textures, t.state, top, {}), S_OK);
  // Seen from above the floor is a lit square around the middle, the figure's feet at its
  // centre and its shadow reaching from them away from the light at (4, 4, -4).
  const ArgbImage& shown = t.d.window.pixels();
  int floorWhite = 0;
  int shadow = 0;
  // The middle 120 × 120 pixels of the 320 × 240 frame. Starting at row 60 keeps the preview quad,
  // which ends at row 32, out of the counts.
  for (int y = 60; y < 180; ++y) {
    for (int x = 100; x < 220; ++x) {
      const std::uint32_t p = Rgb(shown.At(x, y));
      floorWhite += p == 0xFFFFFF ? 1 : 0;
      shadow += p == 0 ? 1 : 0;
    }
  }
  EXPECT_GT(floorWhite, 2000);
  EXPECT_GT(shadow, 100);
}

TEST(DrawToolFrame, WithoutObjectsOnlyTheBackgroundAndTheLinesAreDrawn) {
  ScratchFolder folder;
  const FigureFiles files = WriteFigureFiles(folder.path());
  ToolFixture t(files.emptyToolCharacter);
  ASSERT_EQ(t.character.ObjectCount(), 0);
  IDirectDrawSurface7* lightView = SurfaceOf(t.character.renderTexture.get());
  ASSERT_NE(lightView, nullptr);
  // A snapshot to compare with, so the test does not depend on what the texture holds after
  // loading.
  const ArgbImage before = PixelsOf(lightView);
  const std::vector<TextLine> lines = {{0, 200, "x"}};
  ASSERT_EQ(DrawToolFrame(t.d.display, t.character, &t.textures, t.state, ToolStartView(), lines),
            S_OK);
  EXPECT_EQ(PixelsOf(lightView), before) << "the light pass is skipped";
  const ArgbImage& shown = t.d.window.pixels();
  int notBlue = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (!IsBlue(shown.At(x, y))) {
        ++notBlue;
        // The single character at (0, 200) fits in a cell of 16 × 16 pixels. Any pixel that is not
        // blue outside it would mean that the floor or the preview quad was drawn without a
        // figure.
        EXPECT_TRUE(y >= 200 && y < 216 && x < 16) << x << "," << y;
      }
    }
  }
  EXPECT_GT(notBlue, 0) << "the text line, drawn without a background";
}

TEST(DrawToolFrame, AFailedBeginSceneSkipsDrawingTextAndPresent) {
  ScratchFolder folder;
  const FigureFiles files = WriteFigureFiles(folder.path());
  FakeGfxConfig config;
  // ToolFixture opens its display with the default configuration, so this test builds the same
  // parts by hand to make the first BeginScene fail.
  config.failBeginSceneCount = 1;
  OpenedDisplay d(config, 320, 240);
  ASSERT_EQ(d.opened, S_OK);
  TextureList textures(d.display);
  ToolCharacter character;
  character.textureList = &textures;
  ASSERT_EQ(LoadTce(character, files.toolCharacter), S_OK);
  ToolSceneState state;
  SetupScene(d.display, state);
  EXPECT_TRUE(FAILED(DrawToolFrame(d.display, character, &textures, state, ToolStartView(), {})));
  EXPECT_EQ(d.window.framesShown(), 0);
  EXPECT_EQ(DrawToolFrame(d.display, character, &textures, state, ToolStartView(), {}), S_OK);
  EXPECT_EQ(d.window.framesShown(), 1);
  // Releases the character while the list and the display are still there, as ToolFixture's
  // destructor does.
  character.Clear();
}

// Playing counts only when there is a motion to play, unlike in the viewer, where playing is
// enough. A frame other than 0 selects the deformed vertices even when paused and without motions.
TEST(ToolDrawsDeformed, FollowsPlayingMotionsAndTheFrame) {
  struct Row {
    bool playing;
    int motions;
    float frame;
    bool deformed;
  };
  const Row rows[] = {
      {false, 0, 0.0f, false}, {true, 0, 0.0f, false}, {true, 1, 0.0f, true},
      {false, 1, 0.0f, false}, {false, 0, 2.0f, true},
  };
  for (const Row& r : rows) {
    ToolCharacter c;
    c.playback.playing = r.playing ? 1 : 0;
    c.motionTable.motionCount = r.motions;
    c.playback.currentFrame = r.frame;
    EXPECT_EQ(ToolDrawsDeformed(c), r.deformed) << r.playing << r.motions << r.frame;
  }
}

// Positions are printed with six decimals and the current frame with four. Without motions there
// are four lines; each motion adds its own below them.
TEST(TextOverlay, ToolStatusLinesAreTheToolsTexts) {
  ToolCharacter c;
  std::vector<TextLine> lines = FormatToolStatusLines({4, 4.2f, -4}, 61, 2, c);
  const std::vector<TextLine> noMotion = {
      {300, 0, "x:4.000000 y:4.200000 z:-4.000000"},
      {0, 0, "61"},
      {0, 16, "Texture Cnt : 2"},
      {0, 32, "Motion : 0, CurMotion : 0, CurFrame : 0.0000"},
  };
  EXPECT_EQ(lines, noMotion);

  // The motion's line shows its range with 4 frames taken off at each end: 0 + 4 = 4 and 40 - 4 =
  // 36.
  ASSERT_TRUE(c.motionTable.AddMotion("walk.tae", 0, 40, 33));
  c.playback.currentFrame = 12.5f;
  lines = FormatToolStatusLines({4, 4, -4}, 0, 0, c);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3].text, "Motion : 1, CurMotion : 0, CurFrame : 12.5000");
  EXPECT_EQ(lines[4], (TextLine{0, 48, "0 : Motion Name : walk.tae, S-F : 4, E-F : 36, P-S : 33"}));
}

// The header decides: while it is null the frame given is ignored and only the frame rate is
// listed.
TEST(TextOverlay, ViewerLinesNeedACharacterForTheObjectAndFrameTexts) {
  Scene scene;
  EXPECT_EQ(ViewerOverlayLines(30, scene, 2.0f), (std::vector<TextLine>{{0, 0, "30"}}));
  scene.header = std::make_unique<SceneHeader>();
  scene.header->objects.resize(3);
  const std::vector<TextLine> loaded = {
      {0, 0, "30"}, {0, 16, "Object Num:3"}, {0, 32, "Current Frame:2.500000"}};
  EXPECT_EQ(ViewerOverlayLines(30, scene, 2.5f), loaded);
}

TEST(TextOverlay, TransparentLinesKeepTheBackground) {
  OpenedDisplay d(FakeGfxConfig(), 64, 20);
  ASSERT_EQ(d.opened, S_OK);
  IDirect3DDevice7& device = *d.display.Device();
  for (const TextBackground background : {TextBackground::kOpaque, TextBackground::kTransparent}) {
    // Blue is neither of the two colours counted, so white can only come from the text's
    // background and black only from its glyphs.
    device.Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);
    ASSERT_EQ(DrawTextLines(*d.display.BackBuffer(), {{0, 0, "Wg"}}, background), S_OK);
    const ArgbImage pixels = PixelsOf(d.display.BackBuffer());
    int white = 0, black = 0;
    for (const std::uint32_t p : pixels.pixels) {
      white += Rgb(p) == 0xFFFFFF ? 1 : 0;
      black += Rgb(p) == 0 ? 1 : 0;
    }
    EXPECT_GT(black, 5);
    if (background == TextBackground::kOpaque) {
      EXPECT_GT(white, 20);
    } else {
      EXPECT_EQ(white, 0);
    }
  }
}

TEST(SheetFrames, SpreadsTheCellsOverThePlayedRange) {
  struct Row {
    float first, last;
    int count;
    std::vector<float> frames;
  };
  const Row rows[] = {
      {0, 20, 4, {0, 5, 10, 15}}, {4, 16, 4, {4, 7, 10, 13}},
      {0, 10, 3, {0, 3, 6}},      {0, 20, 1, {0}},
      {5, 5, 3, {5, 5, 5}},       {8, 2, 2, {8, 8}},
      {0, 2, 4, {0, 0, 1, 1}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(SheetFrames(r.first, r.last, r.count), r.frames) << r.first << ".." << r.last;
  }
  EXPECT_TRUE(SheetFrames(0, 20, 0).empty());
}

TEST(ComposeContactSheet, LaysCellsOutWithLabelsAndGutters) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  const auto cell = [](std::uint32_t colour) {
    ArgbImage image;
    image.width = 30;
    image.height = 10;
    image.pixels.assign(300, colour);
    return image;
  };
  const std::vector<ArgbImage> cells = {cell(0xFFFF0000), cell(0xFF00FF00), cell(0xFF0000FF)};
  ArgbImage sheet;
  ASSERT_EQ(ComposeContactSheet(d.display, cells, {"1", "2", "3"}, &sheet), S_OK);
  // Two columns of 30 + 4, two rows of 10 + 18 + 4, less the outer gutter.
  ASSERT_EQ(sheet.width, 64);
  ASSERT_EQ(sheet.height, 60);
  // The second cell starts at x = 30 + 4 = 34 and the third at y = 10 + 18 + 4 = 32. The points
  // checked lie on the cells' borders, so a layout that is off by one pixel shows.
  EXPECT_EQ(Rgb(sheet.At(0, 0)), 0xFF0000u);
  EXPECT_EQ(Rgb(sheet.At(34, 9)), 0x00FF00u);
  EXPECT_EQ(Rgb(sheet.At(29, 32)), 0x0000FFu);
  EXPECT_EQ(Rgb(sheet.At(31, 0)), 0x808080u) << "gutter";
  EXPECT_EQ(Rgb(sheet.At(40, 40)), 0x808080u) << "no fourth cell";
  EXPECT_EQ(Rgb(sheet.At(29, 27)), 0xFFFFFFu) << "label row";
  int labelInk = 0;
  for (int y = 10; y < 28; ++y) {
    for (int x = 0; x < 30; ++x) labelInk += Rgb(sheet.At(x, y)) == 0 ? 1 : 0;
  }
  EXPECT_GT(labelInk, 3);

  // Stays empty through all three refusals: no cells, fewer labels than cells, and a cell of
  // another size.
  ArgbImage untouched;
  EXPECT_EQ(ComposeContactSheet(d.display, {}, {}, &untouched), E_INVALIDARG);
  EXPECT_EQ(ComposeContactSheet(d.display, cells, {"1"}, &untouched), E_INVALIDARG);
  std::vector<ArgbImage> mixed = cells;
  mixed[1].width = 10;
  // Keeps the cell consistent in itself, 10 × 10 = 100 pixels, so that its size differing from the
  // others is the one reason to refuse it.
  mixed[1].pixels.resize(100);
  EXPECT_EQ(ComposeContactSheet(d.display, mixed, {"1", "2", "3"}, &untouched), E_INVALIDARG);
  EXPECT_EQ(untouched.width, 0);
}

// Five cells make two rows of cells; each row goes to the receiver once its last cell is in,
// with its labels written, and the rows put together are the sheet ComposeContactSheet makes.
TEST(ContactSheet, HandsOnEachRowOfCellsWhenItIsComplete) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  std::vector<ArgbImage> cells;
  std::vector<std::string> labels;
  // Pixels within a cell all differ, and so do the cells, so a shifted row or a swapped cell shows
  // in the comparison with the composed sheet.
  for (int i = 0; i < 5; ++i) {
    ArgbImage image;
    image.width = 30;
    image.height = 10;
    // Alpha 0 in the cell: the sheet's pixels are opaque all the same.
    for (int p = 0; p < 300; ++p) image.pixels.push_back((0x102030u * (i + 1) + p) & kRgbMask);
    cells.push_back(image);
    labels.push_back(std::to_string(i * 4));
  }
  ArgbImage joined;
  std::vector<int> bands;
  int cellsWhenHanded = 0;
  int cellsIn = 0;
  ContactSheet sheet;
  ASSERT_EQ(sheet.Start(5, 30, 10,
                        [&](const std::uint32_t* pixels, int rows) {
                          bands.push_back(rows);
                          cellsWhenHanded = cellsIn;
                          // The rows are copied during the call. They are 98 pixels wide: three
                          // cells of 30 and two gutters of 4.
                          joined.pixels.insert(joined.pixels.end(), pixels,
                                               pixels + static_cast<std::size_t>(rows) * 98);
                          return true;
                        }),
            S_OK);
  EXPECT_EQ(sheet.width(), 98);
  // 10 + 18 + 4 = 32 rows for the first row of cells and 10 + 18 = 28 for the last, which has no
  // gutter below it.
  EXPECT_EQ(sheet.height(), 60);
  for (int i = 0; i < 5; ++i) {
    // Counted before AddCell, because the receiver runs inside that call and notes the number.
    cellsIn = i + 1;
    ASSERT_EQ(
        sheet.AddCell(cells[static_cast<std::size_t>(i)], labels[static_cast<std::size_t>(i)]),
        S_OK);
    if (i == 2) {
      EXPECT_EQ(bands.size(), 1u) << "the first row as soon as its third cell is in";
    }
  }
  // Checked before Finish: the second row is handed on by the fifth AddCell, although its third
  // place stays empty.
  EXPECT_EQ(cellsWhenHanded, 5);
  EXPECT_EQ(sheet.Finish(), S_OK);
  // A row of cells with its label row and the gutter under it, then the last without a gutter.
  EXPECT_EQ(bands, (std::vector<int>{32, 28}));
  joined.width = 98;
  joined.height = 60;
  ArgbImage composed;
  ASSERT_EQ(ComposeContactSheet(d.display, cells, labels, &composed), S_OK);
  EXPECT_TRUE(joined == composed);
  // The fifth cell is in the second column and second row, so it starts at (34, 32). Its alpha of
  // 0 has become 0xFF.
  EXPECT_EQ(composed.At(34 + 5, 32 + 3), cells[4].At(5, 3) | 0xFF000000u);
  EXPECT_EQ(composed.At(97, 59), kSheetGutterColour) << "the empty sixth place";
}

// Start opens a sheet, AddCell and Finish need an open one, and Finish closes it whether it
// succeeds or not. A refused Start opens nothing.
TEST(ContactSheet, RefusesCellsOutOfTurn) {
  const auto keep = [](const std::uint32_t*, int) { return true; };
  ContactSheet sheet;
  EXPECT_EQ(sheet.Start(0, 30, 10, keep), E_INVALIDARG);
  EXPECT_EQ(sheet.Start(2, 0, 10, keep), E_INVALIDARG);
  EXPECT_EQ(sheet.Start(2, 30, 10, nullptr), E_INVALIDARG);
  // The cells alone would take 100 · 4096 · 4096 pixels, about 1.68 billion.
  EXPECT_EQ(sheet.Start(100, 4096, 4096, keep), E_INVALIDARG) << "beyond the largest sheet";
  ArgbImage cell;
  cell.width = 30;
  cell.height = 10;
  cell.pixels.assign(300, 0xFF000000u);
  EXPECT_EQ(sheet.AddCell(cell, "0"), E_FAIL) << "no sheet";
  EXPECT_EQ(sheet.Finish(), E_FAIL);

  ASSERT_EQ(sheet.Start(2, 30, 10, keep), S_OK);
  ArgbImage wide = cell;
  // The cell no longer has the sheet's cell size. Refusing it leaves the sheet open and the place
  // free, so the proper cell is accepted next.
  wide.width = 31;
  EXPECT_EQ(sheet.AddCell(wide, "0"), E_INVALIDARG);
  ASSERT_EQ(sheet.AddCell(cell, "0"), S_OK);
  EXPECT_EQ(sheet.Finish(), E_FAIL) << "a cell short";
  EXPECT_EQ(sheet.AddCell(cell, "1"), E_FAIL) << "Finish ended the sheet";

  ASSERT_EQ(sheet.Start(1, 30, 10, keep), S_OK);
  ASSERT_EQ(sheet.AddCell(cell, "0"), S_OK);
  // One cell too many is refused without harm to the sheet: Finish still succeeds.
  EXPECT_EQ(sheet.AddCell(cell, "1"), E_INVALIDARG) << "beyond the count";
  EXPECT_EQ(sheet.Finish(), S_OK);

  // A receiver that refuses its rows ends the sheet.
  ASSERT_EQ(sheet.Start(1, 30, 10, [](const std::uint32_t*, int) { return false; }), S_OK);
  // The only cell completes its row, so the receiver is called at once and its false comes back
  // from AddCell.
  EXPECT_EQ(sheet.AddCell(cell, "0"), E_FAIL);
  EXPECT_EQ(sheet.Finish(), E_FAIL);
}

// A surface's cell is the picture ReadSurfacePixels reads from it, whether its rows are copied
// straight (the desktop's 32-bit layout) or decoded (16 bits).
TEST(ContactSheet, TakesCellsStraightFromSurfaces) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  const auto format = [](std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    DDPIXELFORMAT f;
    f.flags = DDPF_RGB;
    f.bitCount = bits;
    f.rBitMask = r;
    f.gBitMask = g;
    f.bBitMask = b;
    return f;
  };
  const DDPIXELFORMAT formats[] = {format(32, 0xFF0000, 0xFF00, 0xFF),
                                   format(16, 0xF800, 0x07E0, 0x001F)};
  for (const DDPIXELFORMAT& f : formats) {
    DDSURFACEDESC2 desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.width = 30;
    desc.height = 10;
    desc.caps.caps = DDSCAPS_OFFSCREENPLAIN;
    desc.pixelFormat = f;
    Ref<IDirectDrawSurface7> surface;
    ASSERT_EQ(d.display.DrawObject()->CreateSurface(&desc, &surface), S_OK) << f.bitCount;
    DDSURFACEDESC2 locked;
    ASSERT_EQ(surface->Lock(nullptr, &locked, 0), S_OK);
    auto* bytes = static_cast<std::uint8_t*>(locked.surface);
    // Fills the whole pitch, padding included, with a pattern that repeats only after 256 bytes. A
    // copy that took the wrong distance between rows would pick up other values.
    for (int i = 0; i < locked.pitch * 10; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    ASSERT_EQ(surface->Unlock(nullptr), S_OK);
    ArgbImage expected;
    ASSERT_EQ(ReadSurfacePixels(surface.get(), &expected), S_OK);

    ArgbImage got;
    // The receiver gets bare pixels, so the size is set here: 10 rows of cell and 18 of label,
    // with no gutter since there is a single row of cells.
    got.width = 30;
    got.height = 28;
    ContactSheet sheet;
    ASSERT_EQ(sheet.Start(1, 30, 10,
                          [&got](const std::uint32_t* pixels, int rows) {
                            got.pixels.assign(pixels, pixels + static_cast<std::size_t>(rows) * 30);
                            return true;
                          }),
              S_OK);
    ASSERT_EQ(sheet.AddCell(*surface, "7"), S_OK);
    ASSERT_EQ(sheet.Finish(), S_OK);
    ASSERT_EQ(got.pixels.size(), 30u * 28u);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 30; ++x) {
        // The fill also writes the top byte of the 32-bit pixels, which no colour mask covers, so
        // the expected pixel has its alpha set to opaque as the sheet does.
        ASSERT_EQ(got.At(x, y), expected.At(x, y) | 0xFF000000u)
            << f.bitCount << " bits " << x << "," << y;
      }
    }
    ContactSheet small;
    ASSERT_EQ(small.Start(1, 20, 10, [](const std::uint32_t*, int) { return true; }), S_OK);
    EXPECT_EQ(small.AddCell(*surface, "7"), E_INVALIDARG) << "a surface of another size";
  }
}

}  // namespace
}  // namespace tervalo::test
