/*
 * Exercises loaded characters by posing, ticking and saving them. The viewer's path poses a scene
 * at fixed frames, then ticks it against a manual clock, so a run doesn't depend on real time. The
 * motion tool's path poses each motion it can fetch, then ticks, switches motion, ticks again and
 * steps frames. A saved scene is loaded into a fresh one, and a failed load or a different object
 * count aborts.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/support/manual_clock.h"
#include "anim/character_pose.h"
#include "anim/motion_playback.h"
#include "anim/viewer_animation.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "fuzz_support.h"
#include "platform/clock/clock.h"

namespace tervalo::fuzz {

namespace {

// Clock steps long enough for every frame speed a file can give to advance at least once in a
// few ticks, so the clocks' wrapping is reached too.
constexpr std::uint32_t kLongStep = 1u << 20;
constexpr int kTicks = 4;

}  // namespace

void PlayAsViewer(Scene& scene) {
  if (!scene.header) return;
  const SceneHeader& h = *scene.header;
  // A range of 10 to 20 gives frames 0, 10, 15, 20 and 21, so the last pose lies past the end.
  for (float frame :
       {0.0f, h.firstFrame, 0.5f * (h.firstFrame + h.lastFrame), h.lastFrame, h.lastFrame + 1.0f}) {
    PoseCharacter(scene.header->objects, frame, ViewerVariant());
  }
  ManualClock clock(1);
  ViewerAnimationState state;
  state.playing = true;
  for (int i = 0; i < kTicks; ++i) {
    clock.Advance(kLongStep);
    AnimateTick(scene, state, clock);
  }
}

void SaveAsViewer(const Scene& scene) {
  if (!scene.header) return;
  const std::string path = JoinPath(ScratchFolder(), "saved.chs");
  // A failed save is no finding; only a file that was written has to load back.
  if (FAILED(SaveChs(scene, path))) return;
  Scene again;
  if (FAILED(LoadChs(again, path)) || again.ObjectCount() != scene.ObjectCount()) {
    std::fprintf(stderr, "a CHS file the viewer saved does not load back\n");
    std::abort();
  }
}

void PlayAsMotionTool(ToolCharacter& character) {
  if (character.ObjectCount() == 0) return;
  PoseMotionFrame(character, 0, 0.0f);
  const std::int32_t motions = character.motionTable.MotionCount();
  for (std::int32_t m = 0; m < motions; ++m) {
    const MotionRecord* r = character.motionTable.GetMotion(m);
    if (r == nullptr) continue;
    const float start = static_cast<float>(r->startFrame);
    const float end = static_cast<float>(r->endFrame);
    for (float frame : {0.0f, start, 0.5f * (start + end), end, end + 1.0f}) {
      PoseMotionFrame(character, m, frame);
    }
  }
  // Without motions the index selected below would be -1.
  if (motions == 0) return;
  ManualClock clock(1);
  character.playback.playing = 1;
  for (int i = 0; i < kTicks; ++i) {
    clock.Advance(kLongStep);
    UpdateMotion(character, clock);
  }
  // With two motions loaded this selects index 1 after playback has been turned on.
  SelectMotion(character, motions - 1);
  for (int i = 0; i < kTicks; ++i) {
    clock.Advance(kLongStep);
    UpdateMotion(character, clock);
  }
  StepFrame(character, true);
  StepFrame(character, false);
}

}  // namespace tervalo::fuzz
