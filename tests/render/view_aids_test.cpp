// The view aids' logic shared by both programs: the character's bounds and the framed camera,
// the mouse camera's orbit, pan and dolly, the timeline's frame arithmetic and clock, and the
// skeleton overlay's lines and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "math/matrix4.h"
#include "platform/gfx/d3d_constants.h"
#include "render/headless_render.h"
#include "render/mouse_camera.h"
#include "render/orbit_camera.h"
#include "render/reload_debounce.h"
#include "render/scene_setup.h"
#include "render/skeleton_overlay.h"
#include "render/timeline.h"
#include "render/view_framing.h"
#include "render/viewer_frame.h"

namespace tervalo::test {
namespace {

constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = kTolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  MatrixTranslation(m, x, y, z);
  return m;
}

MeshVertex Vertex(float x, float y, float z) {
  MeshVertex v;
  v.position = {x, y, z};
  return v;
}

// A two-bone chain (hips at y 1, head at y 2) and a mesh (a box from -0.5..0.5 by 0..2.5).
template <class Object>
std::vector<Object> Figure() {
  std::vector<Object> objects(3);
  CopyName(objects[0].name, "Bip01");
  objects[0].bindWorld = Translation(0, 1, 0);
  CopyName(objects[1].name, "Bip01 Head");
  objects[1].parentId = 0;
  objects[1].bindWorld = Translation(0, 2, 0);
  CopyName(objects[2].name, "Body");
  objects[2].parentId = 0;
  objects[2].vertices = {Vertex(-0.5f, 0, -0.25f), Vertex(0.5f, 2.5f, 0.25f)};
  return objects;
}

TEST(CharacterBounds, HoldsTheBindPoseAndThePosedOneOnlyWhenPosed) {
  std::vector<CharacterObject> objects = Figure<CharacterObject>();
  Bounds3 box = CharacterBounds(objects, false);
  ASSERT_FALSE(box.empty);
  ExpectNear(box.min, {-0.5f, 0, -0.25f});
  ExpectNear(box.max, {0.5f, 2.5f, 0.25f});

  // Posed: the head bone moved up and the mesh deformed to the side; unposed objects still at
  // identity currentWorld add the origin, which lies inside already.
  objects[1].currentWorld = Translation(0, 3, 0);
  objects[2].deformedVertices = {Vertex(2, 0, 0), Vertex(2, 1, 0)};
  EXPECT_EQ(CharacterBounds(objects, false).max.x, 0.5f);
  box = CharacterBounds(objects, true);
  ExpectNear(box.max, {2, 3, 0.25f});
  // A deformed array that does not match its vertices was never filled: left out.
  objects[2].deformedVertices.resize(1);
  EXPECT_EQ(CharacterBounds(objects, true).max.x, 0.5f);

  EXPECT_TRUE(CharacterBounds(std::vector<CharacterObject>{}, true).empty);
  EXPECT_EQ(Bounds3{}.Radius(), 0.0f);
}

TEST(CharacterBounds, TakesToolObjectsThroughTheModelMatrix) {
  const std::vector<ToolObject> objects = Figure<ToolObject>();
  const Bounds3 box = CharacterBounds(objects, false, Translation(10, 0, 0));
  ExpectNear(box.min, {9.5f, 0, -0.25f});
  ExpectNear(box.max, {10.5f, 2.5f, 0.25f});
}

// The largest share of the lens's height and width that a corner of box takes, seen from
// position along look with up.
void Shares(const Bounds3& box, const Vector3& position, const Vector3& look, const Vector3& up,
            const ViewLens& lens, float* height, float* width, float* nearest) {
  Matrix4 view;
  MatrixViewAlong(view, position, look, up);
  *height = *width = 0;
  *nearest = 1e9f;
  for (int i = 0; i < 8; ++i) {
    const Vector3 c{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                    (i & 4) ? box.max.z : box.min.z};
    Vector3 v;
    TransformPoint(v, c, view);
    *height = std::max(*height, std::fabs(v.y) / v.z / lens.tanHalfHeight);
    *width = std::max(*width, std::fabs(v.x) / v.z / lens.tanHalfWidth);
    *nearest = std::min(*nearest, v.z);
  }
}

TEST(FramedPosition, FitsTheTightestCornerToTheFillAlongTheViewDirection) {
  Bounds3 tall;
  tall.Add({-0.5f, 0, -0.3f});
  tall.Add({0.5f, 2, 0.3f});
  Bounds3 wide;
  wide.Add({-400, 0, -10});
  wide.Add({400, 50, 10});
  struct Case {
    const char* name;
    Bounds3 box;
    Vector3 look, up;
    ViewLens lens;
  };
  const Case cases[] = {
      {"front, viewer", tall, {0, 0, 1}, {0, 1, 0}, ViewerLens()},
      {"top, viewer", tall, {0, -1, 0}, {0, 0, 1}, ViewerLens()},
      {"left, tool", tall, {1, 0, 0}, {0, 1, 0}, ToolLens(30, 640, 480, 1.0f)},
      {"wide, front, tool", wide, {0, 0, 1}, {0, 1, 0}, ToolLens(30, 640, 480, 1.0f)},
      {"oblique", tall, VectorNormalize({1, -1, 1}), VectorNormalize({1, 2, 1}),
       ViewerLens()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 position = FramedPosition(c.box, c.look, c.up, c.lens);
    // The camera looks at the centre along the same direction.
    const Vector3 toCentre = c.box.Centre() - position;
    ExpectNear(VectorNormalize(toCentre), c.look);
    float height = 0, width = 0, nearest = 0;
    Shares(c.box, position, c.look, c.up, c.lens, &height, &width, &nearest);
    EXPECT_NEAR(std::max(height, width), kFramedFill, 1e-3f);
    EXPECT_GT(nearest, c.lens.nearPlane);
  }
  // A tiny box is held beyond the near plane rather than fitted.
  Bounds3 dot;
  dot.Add({0, 0, 0});
  const Vector3 p = FramedPosition(dot, {0, 0, 1}, {0, 1, 0}, ViewerLens());
  EXPECT_GT(-p.z, 1.0f);
  // An empty box gives one step back from its centre.
  ExpectNear(FramedPosition(Bounds3{}, {0, 0, 1}, {0, 1, 0}, ViewerLens()), {0, 0, -1});
}

TEST(ToolLens, WidensWithTheAspect) {
  const ViewLens lens = ToolLens(30, 640, 480, 1.0f);
  EXPECT_NEAR(lens.tanHalfHeight, std::tan(15.0f * 3.141592f / 180.0f), 1e-5f);
  EXPECT_NEAR(lens.tanHalfWidth, lens.tanHalfHeight * 640.0f / 480.0f, 1e-5f);
  EXPECT_GT(ToolLens(30, 640, 0, 1.0f).tanHalfWidth, 0.0f);
}

TEST(OrbitCamera, TurnsAboutThePivotKeepingItsDistanceAndTheAxesSquare) {
  CameraPose pose{{0, 1, -5}, {0, 0, 1}, {0, 1, 0}};
  const Vector3 pivot{0, 1, 0};
  OrbitCamera(pose, pivot, 90, 0);
  ExpectNear(pose.position, {-5, 1, 0});
  ExpectNear(pose.look, {1, 0, 0});
  OrbitCamera(pose, pivot, 0, 30);
  EXPECT_NEAR(VectorLength(pose.position - pivot), 5.0f, kTolerance);
  EXPECT_NEAR(VectorDot(pose.look, pose.up), 0.0f, kTolerance);
  // The pivot stays straight ahead.
  ExpectNear(VectorNormalize(pivot - pose.position), pose.look);
  // Back the same way gives the first pose.
  OrbitCamera(pose, pivot, 0, -30);
  OrbitCamera(pose, pivot, -90, 0);
  ExpectNear(pose.position, {0, 1, -5});
  ExpectNear(pose.look, {0, 0, 1});
  ExpectNear(pose.up, {0, 1, 0});
}

TEST(OrbitCamera, PanMovesCameraAndPivotTogetherAndDollyApproachesThePivot) {
  CameraPose pose{{0, 0, -10}, {0, 0, 1}, {0, 1, 0}};
  Vector3 pivot{0, 0, 0};
  PanCamera(pose, pivot, 2, 3);
  // Screen right is up × look: +x for a camera looking along +z.
  ExpectNear(pose.position, {2, 3, -10});
  ExpectNear(pivot, {2, 3, 0});
  DollyCamera(pose, pivot, 0.5f, 1.0f);
  ExpectNear(pose.position, {2, 3, -5});
  DollyCamera(pose, pivot, 0.01f, 1.0f);
  ExpectNear(pose.position, {2, 3, -1});
  EXPECT_NEAR(WheelDollyFactor(120), kDollyPerNotch, 1e-6f);
  EXPECT_NEAR(WheelDollyFactor(-240), 1.0f / (kDollyPerNotch * kDollyPerNotch), 1e-5f);
  EXPECT_EQ(WheelDollyFactor(0), 1.0f);
  EXPECT_NEAR(PanUnitsPerPixel(10, 0.5f, 100), 0.1f, 1e-6f);
}

TEST(OrbitCamera, PoseFromViewUndoesMatrixViewAlong) {
  const CameraPose poses[] = {{{0, 500, -2500}, {0, 0, 1}, {0, 1, 0}},
                              {{0, 10, 0}, {0, -1, 0}, {0, 0, 1}},
                              {{3, -2, 7}, VectorNormalize({1, 1, 0}), VectorNormalize({-1, 1, 0})}};
  for (const CameraPose& p : poses) {
    Matrix4 view;
    MatrixViewAlong(view, p.position, p.look, p.up);
    const CameraPose back = PoseFromView(view);
    ExpectNear(back.position, p.position, 1e-3f);
    ExpectNear(back.look, p.look);
    ExpectNear(back.up, p.up);
  }
}

TEST(MouseCameraDrag, ActsOnMovementSinceThePressAndOnlyDuringADrag) {
  MouseCameraDrag drag;
  CameraPose pose{{0, 0, -10}, {0, 0, 1}, {0, 1, 0}};
  Vector3 pivot;
  EXPECT_FALSE(drag.Move(50, 50, pose, pivot, 1));
  // The first move of a drag starts from the press, wherever the last drag ended.
  drag.Press(100, 100, false);
  EXPECT_FALSE(drag.Move(100, 100, pose, pivot, 1));
  EXPECT_TRUE(drag.Move(110, 100, pose, pivot, 1));
  EXPECT_NEAR(VectorLength(pose.position), 10.0f, kTolerance);
  EXPECT_LT(pose.position.x, 0.0f);  // dragged right: the camera went round to the left
  EXPECT_TRUE(drag.Move(110, 120, pose, pivot, 1));
  EXPECT_GT(pose.position.y, 0.0f);  // dragged down: the camera went up
  drag.Release();
  EXPECT_EQ(drag.mode(), MouseCameraMode::kNone);
  EXPECT_FALSE(drag.Move(300, 300, pose, pivot, 1));

  CameraPose panned{{0, 0, -10}, {0, 0, 1}, {0, 1, 0}};
  drag.Press(0, 0, true);
  EXPECT_EQ(drag.mode(), MouseCameraMode::kPan);
  EXPECT_TRUE(drag.Move(4, 2, panned, pivot, 0.5f));
  // The scene follows the pointer: right and down on the screen move the camera left and up.
  ExpectNear(panned.position, {-2, 1, -10});
  ExpectNear(pivot, {-2, 1, 0});
}

TEST(MouseCamera, MeasuresTheCharacterOnlyWithoutAPivotAndHandsThePoseAndLensOn) {
  int asked = 0;
  Bounds3 box;
  box.Add({-2, 0, -2});
  box.Add({2, 4, 2});
  const CharacterBoxSource source = [&] {
    ++asked;
    return box;
  };
  const ViewLens lens{0.5f, 0.5f, 4.0f};
  MouseCamera mouse;
  CameraPose pose{{0, 2, -10}, {0, 0, 1}, {0, 1, 0}};

  // The first press takes the centre; the drag's moves and a wheel turn measure nothing more.
  mouse.Press(0, 0, true, source);
  EXPECT_EQ(asked, 1);
  ExpectNear(mouse.pivot(), {0, 2, 0});
  // 10 units deep through a lens of half-height 0.5, 100 pixels high: 0.1 units a pixel.
  EXPECT_TRUE(mouse.Move(10, 0, pose, lens, 100));
  ExpectNear(pose.position, {-1, 2, -10});
  ExpectNear(mouse.pivot(), {-1, 2, 0});
  mouse.Release();
  EXPECT_FALSE(mouse.Move(50, 50, pose, lens, 100));
  // However far the wheel turns, the camera stops just beyond the near plane.
  EXPECT_TRUE(mouse.Wheel(120 * 100, pose, lens, source));
  EXPECT_NEAR(mouse.pivot().z - pose.position.z, 4.0f * kDollyNearestShare, kTolerance);
  EXPECT_FALSE(mouse.Wheel(0, pose, lens, source));
  EXPECT_EQ(asked, 1);

  // A load forgets the pivot: the next wheel turn measures the character shown then.
  box = Bounds3{};
  box.Add({10, 10, 10});
  mouse.ForgetPivot();
  EXPECT_FALSE(mouse.havePivot());
  EXPECT_TRUE(mouse.Wheel(-120, pose, lens, source));
  EXPECT_EQ(asked, 2);
  ExpectNear(mouse.pivot(), {10, 10, 10});
  // Without a character the pivot is the origin; a framing's pivot is taken as it is.
  mouse.ForgetPivot();
  box = Bounds3{};
  mouse.Press(0, 0, false, source);
  EXPECT_EQ(asked, 3);
  ExpectNear(mouse.pivot(), {0, 0, 0});
  mouse.SetPivot({1, 2, 3});
  mouse.Press(0, 0, false, source);
  EXPECT_EQ(asked, 3);
  ExpectNear(mouse.pivot(), {1, 2, 3});
}

TEST(Timeline, AdvancesWrapsStopsAndSteps) {
  const TimelineRange range{4, 36};
  struct Case {
    float frame, frames;
    bool loop;
    float expected;
    bool ended;
  };
  const Case cases[] = {
      {10, 1, true, 11, false},  {36, 1, true, 5, false},   {35, 3, true, 6, false},
      {10, 100, true, 14, false}, {35, 1, false, 36, true},  {30, 20, false, 36, true},
      {0, 1, true, 5, false},     {50, 0, false, 36, true},
  };
  for (const Case& c : cases) {
    bool ended = !c.ended;
    EXPECT_FLOAT_EQ(AdvanceTimelineFrame(c.frame, c.frames, range, c.loop, &ended), c.expected)
        << c.frame << " + " << c.frames << (c.loop ? " looping" : "");
    EXPECT_EQ(ended, c.ended) << c.frame;
  }
  EXPECT_EQ(AdvanceTimelineFrame(3, 1, TimelineRange{7, 7}, true, nullptr), 7.0f);
  EXPECT_EQ(AdvanceTimelineFrame(3, 1, TimelineRange{9, 2}, true, nullptr), 9.0f);

  EXPECT_EQ(StepTimelineFrame(10.4f, 1, range), 11.0f);
  EXPECT_EQ(StepTimelineFrame(10.6f, -1, range), 10.0f);
  EXPECT_EQ(StepTimelineFrame(36, 1, range), 36.0f);
  EXPECT_EQ(StepTimelineFrame(0, -1, range), 4.0f);

  EXPECT_EQ(SliderMinimum({0.5f, 20.5f}), 1);
  EXPECT_EQ(SliderMaximum({0.5f, 20.5f}), 20);
  EXPECT_EQ(SliderMinimum({2.2f, 2.4f}), 2);
  EXPECT_EQ(SliderMaximum({2.2f, 2.4f}), 2);
  EXPECT_EQ(SliderValue(19.6f, range), 20);
  EXPECT_EQ(SliderValue(100, range), 36);
  EXPECT_EQ(SliderValue(NAN, range), 4);

  EXPECT_EQ(ClampTimelineSpeed(0.01f), kMinTimelineSpeed);
  EXPECT_EQ(ClampTimelineSpeed(9.0f), kMaxTimelineSpeed);
  EXPECT_EQ(ClampTimelineSpeed(NAN), 1.0f);
}

TEST(TimelineClock, PerDrawGatesOneFrameAndRealTimeCarriesTheFraction) {
  TimelineClock perDraw;
  perDraw.Restart(1000);
  EXPECT_EQ(perDraw.Frames(1029, 30, 1, false), 0);
  EXPECT_EQ(perDraw.Frames(1030, 30, 1, false), 1);
  // However late the draw, one frame: the documented rate.
  EXPECT_EQ(perDraw.Frames(1500, 30, 1, false), 1);
  // Twice as fast: every 15 ms; a tenth: every 300 ms.
  EXPECT_EQ(perDraw.Frames(1515, 30, 2, false), 1);
  EXPECT_EQ(perDraw.Frames(1814, 30, 0.1f, false), 0);
  EXPECT_EQ(perDraw.Frames(1815, 30, 0.1f, false), 1);

  TimelineClock real;
  real.Restart(0);
  EXPECT_EQ(real.Frames(100, 30, 1, true), 3);  // 3.33 frames, 0.33 carried
  EXPECT_EQ(real.Frames(200, 30, 1, true), 3);  // 3.67
  EXPECT_EQ(real.Frames(210, 30, 1, true), 1);  // 1.0
  EXPECT_EQ(real.Frames(270, 30, 0.5f, true), 1);
  // Across the millisecond clock's wrap.
  real.Restart(0xFFFFFFF0u);
  EXPECT_EQ(real.Frames(0x0000000Eu, 30, 1, true), 1);
  // A zero frame speed counts as 1 ms a frame.
  real.Restart(0);
  EXPECT_EQ(real.Frames(5, 0, 1, true), 5);
}

TEST(ReloadDebounce, RunsOnceAfterTheBurstHasSettled) {
  ReloadDebounce debounce;
  EXPECT_FALSE(debounce.Due(100000));
  // An export: the temporary file, the rename, the dump, 30 ms apart.
  for (std::uint32_t t : {1000u, 1030u, 1060u}) debounce.Changed(t);
  EXPECT_FALSE(debounce.Due(1060 + kReloadQuietMs - 1));
  EXPECT_TRUE(debounce.Due(1060 + kReloadQuietMs));
  // A change while waiting starts the quiet period again.
  debounce.Changed(1300);
  EXPECT_FALSE(debounce.Due(1060 + kReloadQuietMs));
  EXPECT_TRUE(debounce.Due(1300 + kReloadQuietMs));
  debounce.Done();
  EXPECT_FALSE(debounce.pending());
  EXPECT_FALSE(debounce.Due(100000));
  // Across the clock's wrap.
  debounce.Changed(0xFFFFFF00u);
  EXPECT_FALSE(debounce.Due(0x00000010u));
  EXPECT_TRUE(debounce.Due(0xFFFFFF00u + kReloadQuietMs));
  EXPECT_TRUE(debounce.Due(50, 10));
}

TEST(SkeletonOverlay, LinesBonesToTheirParentBonesWithACrossAtEveryJoint) {
  std::vector<CharacterObject> objects = Figure<CharacterObject>();
  // Bip01: a cross; Bip01 Head: its line to Bip01 and a cross; Body is a mesh: nothing.
  std::vector<MeshVertex> lines = SkeletonLineList(objects, false, 0.1f);
  ASSERT_EQ(lines.size(), 2u * (3 + 1 + 3));
  ExpectNear(lines[0].position, {-0.1f, 1, 0});
  ExpectNear(lines[6].position, {0, 2, 0});
  ExpectNear(lines[7].position, {0, 1, 0});
  objects[1].currentWorld = Translation(1, 2, 0);
  objects[0].currentWorld = Translation(0, 1, 0);
  lines = SkeletonLineList(objects, true, 0.1f);
  ExpectNear(lines[6].position, {1, 2, 0});
  EXPECT_FALSE(HasNoMeshes(objects));
  objects.pop_back();
  EXPECT_TRUE(HasNoMeshes(objects));
  EXPECT_TRUE(SkeletonLineList(std::vector<ToolObject>{}, false, 1).empty());
  // A node without a mesh counts as a bone whatever its name; a named mesh does not.
  EXPECT_TRUE(IsSkeletonBone("Dummy01", 0));
  EXPECT_TRUE(IsSkeletonBone("Bip01 L Hand", 0));
  EXPECT_FALSE(IsSkeletonBone("Body", 12));
}

TEST(SkeletonOverlay, DrawsOverTheMeshInItsColourAndPutsTheStateBack) {
  HeadlessDisplay headless(64, 64);
  ASSERT_TRUE(SUCCEEDED(headless.Open()));
  DisplayDevice& display = headless.display();
  IDirect3DDevice7& device = *display.Device();
  ViewerSceneState state;
  SetupScene(display, state);
  // The camera 5 units in front of a skeleton-only figure.
  Matrix4 view;
  MatrixViewAlong(view, {0, 1.5f, -5}, {0, 0, 1}, {0, 1, 0});
  SetTransform(device, D3DTRANSFORMSTATE_VIEW, view);
  std::vector<CharacterObject> bones = Figure<CharacterObject>();
  bones.pop_back();
  D3DMATERIAL7 material;
  material.diffuse = {0.2f, 0.3f, 0.4f, 1};
  device.SetMaterial(&material);
  device.SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00102030u);

  ASSERT_TRUE(SUCCEEDED(device.BeginScene()));
  device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 0.0f, 0);
  // Depth cleared to 0: every depth-tested line would be hidden.
  DrawCharacterSkeleton(device, bones, false);
  device.EndScene();
  ArgbImage image;
  ASSERT_TRUE(SUCCEEDED(display.ReadBackBuffer(&image)));
  int orange = 0;
  for (std::uint32_t p : image.pixels) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r > 200 && g > 90 && g < 140 && b < 40) ++orange;
  }
  EXPECT_GT(orange, 15);

  std::uint32_t v = 0;
  device.GetRenderState(D3DRENDERSTATE_ZENABLE, &v);
  EXPECT_EQ(v, D3DZB_TRUE);
  device.GetRenderState(D3DRENDERSTATE_AMBIENT, &v);
  EXPECT_EQ(v, 0x00102030u);
  D3DMATERIAL7 now;
  device.GetMaterial(&now);
  EXPECT_EQ(now, material);
}

}  // namespace
}  // namespace tervalo::test
