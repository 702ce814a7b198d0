/*
 * Runs a character viewer as a set of calls made by whoever owns the window: Start opens the
 * display and input, Idle runs passes, and the rest answer window messages, menu commands and file
 * loads. A pass handles keys and targets, advances the animation and then draws through DrawFrame,
 * which DrawNow shares. Passes need both flags: ready_ is clear until the display is set up and
 * while it is rebuilt, and active_ follows focus and size messages. Loads go through LoadFile,
 * which swaps a character into scene_ only once it was accepted, while LoadAndNote keeps the list
 * that ReloadFiles replays.
 */
#include "viewer/viewer_shell.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "anim/character_pose.h"
#include "anim/track_sampling.h"
#include "ase/ase_loader.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "platform/clock/clock.h"
#include "platform/gfx/d3d_constants.h"
#include "platform/input/input_system.h"
#include "platform/input/virtual_keys.h"
#include "platform/ui/report.h"
#include "platform/ui/ui_services.h"
#include "render/directx.h"
#include "render/skeleton_overlay.h"
#include "render/view_aid_menu.h"
#include "render/viewer_frame.h"
#include "viewer/viewer_file_kind.h"
#include "viewer/viewer_menu.h"

namespace tervalo {
namespace {

// |a - b| for millisecond clocks that wrap at 2^32: the shorter way round.
std::uint32_t ClockGap(std::uint32_t a, std::uint32_t b) {
  // The unsigned difference wraps and is then read as signed, so 5 and 0xFFFFFFFB are 10 apart in
  // either order. Widening to 64 bits before taking the absolute value keeps a gap of exactly 2^31
  // from overflowing.
  return static_cast<std::uint32_t>(
      std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(a - b))));
}

bool CanOpenForReading(const std::string& path) {
  std::error_code error;
  // Directories are turned down here because fopen can succeed on one on some platforms. The
  // error_code overload makes a failed lookup return false instead of throwing.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

ViewerShell::ViewerShell(UiServices& ui, const Clock& clock, InputSystem& input,
                         DisplayDevice& display, ViewerWindowHost& host)
    : ui_(ui),
      clock_(clock),
      input_(input),
      display_(display),
      host_(host),
      textureLoader_(display),
      cameraDevice_(display, sceneState_) {
  scene_.textureLoader = &textureLoader_;
  textureLoader_.SetProblems(&problems_);
  // The callback captures this and the display outlives the shell, so the destructor has to take
  // it back.
  display_.SetCloseWindowCallback([this] { host_.CloseWindow(); });
}

ViewerShell::~ViewerShell() {
  display_.SetCloseWindowCallback(nullptr);
  cameraController_.reset();
  inputDevices_.CloseInput();
  // The textures belong to the display's device; they go before the scene forgets its loader.
  scene_.Clear();
  scene_.textureLoader = nullptr;
}

bool ViewerShell::Start() {
  if (FAILED(display_.OpenDisplay())) return false;
  SetupDisplayState();
  inputDevices_.OpenInput(input_, display_.IsFullscreen());
  cameraController_ = std::make_unique<CameraController>(targets_, clock_, camera_, cameraDevice_);
  // Set last, once display, camera, input and controller all exist. active_ is separate: until a
  // focus or size message sets it, Idle keeps returning false even after a successful Start.
  ready_ = true;
  return true;
}

void ViewerShell::SetupDisplayState() {
  SetupScene(display_, sceneState_);
  ResetViewerCamera(camera_, cameraDevice_);
}

bool ViewerShell::Idle() {
  if (!active_ || !ready_) return false;
  RunFrame();
  return true;
}

void ViewerShell::RunFrame() {
  const std::uint32_t now = clock_.Milliseconds();
  // Zero stands for no pass yet. With a first pass at 5000 drawing begins at 5011, since the gap
  // must exceed 10; earlier passes still handle keys, targets and the animation.
  if (startTick_ == 0) startTick_ = now;
  const bool due = ClockGap(now, startTick_) > kStartDelayMs;

  DispatchKeyBindings(targets_, inputDevices_);
  TickTargets(targets_);
  if (aids_.CustomPlayback()) {
    TimelineTick(now);
  } else {
    AnimateTick(scene_, animation_, clock_);
  }
  if (!due) return;

  ++frameCounter_;
  // The counter already includes this pass, whether or not its draw succeeds; framesDrawn_ counts
  // successes only. rateTime_ starts at 0, so a first due pass at clock 5011 closes a period at
  // once and gives a rate of 1.
  if (ClockGap(now, rateTime_) > kRatePeriodMs) {
    frameRate_ = frameCounter_;
    frameCounter_ = 0;
    rateTime_ = now;
  }
  if (SUCCEEDED(DrawFrame())) ++framesDrawn_;
}

HRESULT ViewerShell::DrawFrame() {
  DrawTargetsPass overlay;
  // SkeletonShown is false without a header, which is what lets the lambda dereference
  // scene_.header. Otherwise overlay stays an empty function.
  if (SkeletonShown() && display_.Device() != nullptr) {
    overlay = [this] {
      DrawCharacterSkeleton(*display_.Device(), scene_.header->objects,
                            ViewerDrawsDeformed(animation_));
    };
  }
  return DrawViewerFrame(display_, sceneState_, scene_, animation_, frameRate_,
                         [this] { DrawTargets(targets_); }, overlay);
}

bool ViewerShell::DrawNow() {
  if (!ready_) return false;
  return SUCCEEDED(DrawFrame());
}

Bounds3 ViewerShell::CharacterBox() const {
  if (!scene_.header) return {};
  return CharacterBounds(scene_.header->objects, ViewerDrawsDeformed(animation_));
}

void ViewerShell::FrameCharacter() {
  const Bounds3 box = CharacterBox();
  if (box.empty) return;
  // Only the position is computed; look and up go in as they are, so the viewing direction
  // survives the framing.
  camera_.position = FramedPosition(box, camera_.look, camera_.up, ViewerLens());
  ApplyViewerCamera(camera_, cameraDevice_);
  aids_.mouse.SetPivot(box.Centre());
  // The controller does not exist before Start, and a load can frame the character earlier than
  // that.
  if (cameraController_) cameraController_->SetMoveStep(aids_.StepFor(box, 1.0f));
}

void ViewerShell::FramedPreset(ViewPreset preset) {
  // The preset goes first because FrameCharacter works out its position from the look and up
  // vectors it finds in camera_.
  SetViewPreset(camera_, preset, cameraDevice_);
  FrameCharacter();
}

void ViewerShell::SetFitToCharacter(bool on) {
  aids_.fitToCharacter = on;
  if (on) {
    FrameCharacter();
  } else if (cameraController_) {
    // Switching off restores the step of 1 but leaves the camera where the framing put it.
    cameraController_->SetMoveStep(1.0f);
  }
}

void ViewerShell::AfterLoad() {
  // Forgetting comes before framing, because FrameCharacter sets a new pivot that would otherwise
  // be lost.
  aids_.mouse.ForgetPivot();
  if (aids_.fitToCharacter) FrameCharacter();
}

bool ViewerShell::SkeletonShown() const {
  if (!scene_.header) return false;
  return aids_.showSkeleton || HasNoMeshes(scene_.header->objects);
}

TimelineRange ViewerShell::PlayRange() const {
  if (!scene_.header) return {};
  return TimelineRange{scene_.header->firstFrame, scene_.header->lastFrame}.Normalised();
}

// Does not clamp: ScrubTo and ReloadFiles clamp to PlayRange first, and TimelineTick hands the
// range to AdvanceTimelineFrame. Both frame fields change together so that the state names the
// frame just posed.
void ViewerShell::PoseAt(float frame) {
  if (!scene_.header) return;
  PoseCharacter(scene_.header->objects, frame, ViewerVariant());
  animation_.currentFrame = frame;
  animation_.lastSampledFrame = frame;
}

void ViewerShell::ScrubTo(float frame) {
  if (!scene_.header) return;
  animation_.playing = false;
  PoseAt(PlayRange().Clamp(frame));
}

void ViewerShell::TimelineTick(std::uint32_t now) {
  if (!animation_.playing || !scene_.header) {
    // Restarting on each idle pass keeps paused time from being counted as elapsed frames when
    // playing resumes.
    aids_.clock.Restart(now);
    return;
  }
  const int frames =
      aids_.clock.Frames(now, scene_.header->frameSpeed, aids_.speed, aids_.realTime);
  if (frames == 0) return;
  bool ended = false;
  PoseAt(AdvanceTimelineFrame(animation_.currentFrame, static_cast<float>(frames), PlayRange(),
                              aids_.loop, &ended));
  // The final frame has been posed by now, so playback stops with it on screen.
  if (ended) animation_.playing = false;
}

void ViewerShell::MouseCameraPress(int x, int y, bool shift) {
  // The box is passed as a function, so the bounds are measured only if the mouse code asks for
  // them.
  aids_.mouse.Press(x, y, shift, [this] { return CharacterBox(); });
}

void ViewerShell::MouseCameraMove(int x, int y) {
  CameraPose pose{camera_.position, camera_.look, camera_.up};
  // Move works on a copy of the pose; camera_ and the device are touched only when it reports a
  // change.
  if (aids_.mouse.Move(x, y, pose, ViewerLens(), display_.RenderHeight())) PlaceCamera(pose);
}

void ViewerShell::MouseCameraRelease() { aids_.mouse.Release(); }

void ViewerShell::MouseCameraWheel(int angleDelta) {
  CameraPose pose{camera_.position, camera_.look, camera_.up};
  if (aids_.mouse.Wheel(angleDelta, pose, ViewerLens(), [this] { return CharacterBox(); })) {
    PlaceCamera(pose);
  }
}

void ViewerShell::PlaceCamera(const CameraPose& pose) {
  camera_.position = pose.position;
  camera_.look = pose.look;
  camera_.up = pose.up;
  ApplyViewerCamera(camera_, cameraDevice_);
}

void ViewerShell::OnDestroy() {
  // With both flags down first, Idle and DrawNow refuse to draw from here on.
  active_ = false;
  ready_ = false;
  display_.ReleaseDisplay();
  inputDevices_.CloseInput();
  scene_.Clear();
}

void ViewerShell::OnMove(int x, int y) { display_.MoveDisplay(x, y); }

void ViewerShell::OnSize(bool minimized) {
  if (minimized) {
    host_.InvalidateWindow();
    active_ = false;
  } else {
    active_ = true;
  }
  // Before Start and in fullscreen a size change affects the active flag alone.
  if (!active_ || !ready_ || display_.IsFullscreen()) return;
  // Stays clear through the rebuild so that nothing draws on a half-made display. After a failed
  // rebuild it remains clear, and later size messages then stop at the test above without trying
  // again.
  ready_ = false;
  if (FAILED(display_.RebuildDisplay())) return;
  SetupDisplayState();
  scene_.ReloadAllTextures();
  // The rebuild put the camera back to its start; the preference puts the character back in view.
  if (aids_.fitToCharacter) FrameCharacter();
  ready_ = true;
}

void ViewerShell::OnKeyDown(int virtualKey) {
  if (virtualKey == VK_SPACE) TogglePlaying();
  if (virtualKey == kKeyFrameCharacter) FrameCharacter();
  if (virtualKey == kKeySkeleton) aids_.showSkeleton = !aids_.showSkeleton;
}

void ViewerShell::OnCommand(int command) {
  // Null when there is no device; the fill and shade commands then do nothing.
  IDirect3DDevice7* device = display_.Device();
  switch (command) {
    case kCommandExit:
      host_.CloseWindow();
      break;
    case kCommandLoad:
      Load();
      break;
    case kCommandTopView:
      // The plain view commands never refit the camera, even with the fit preference on; the
      // framed ones below do.
      SetViewPreset(camera_, ViewPreset::kTop, cameraDevice_);
      break;
    case kCommandLeftView:
      SetViewPreset(camera_, ViewPreset::kLeft, cameraDevice_);
      break;
    case kCommandFrontView:
      SetViewPreset(camera_, ViewPreset::kFront, cameraDevice_);
      break;
    case kCommandWireFrame:
      if (device) SetFillMode(*device, true);
      break;
    case kCommandGouraudShade:
      if (device) {
        // Solid fill is restored too, so choosing a shade mode also leaves wireframe.
        SetFillMode(*device, false);
        SetShadeMode(*device, D3DSHADE_GOURAUD);
      }
      break;
    case kCommandFlatShade:
      if (device) {
        SetFillMode(*device, false);
        SetShadeMode(*device, D3DSHADE_FLAT);
      }
      break;
    case kCommandChsSave:
      SaveChsCommand();
      break;
    case kCmdFrameCharacter:
      FrameCharacter();
      break;
    case kCmdFramedTopView:
      FramedPreset(ViewPreset::kTop);
      break;
    case kCmdFramedLeftView:
      FramedPreset(ViewPreset::kLeft);
      break;
    case kCmdFramedFrontView:
      FramedPreset(ViewPreset::kFront);
      break;
    case kCmdFitToCharacter:
      SetFitToCharacter(!aids_.fitToCharacter);
      break;
    case kCmdSkeleton:
      aids_.showSkeleton = !aids_.showSkeleton;
      break;
    default:
      break;
  }
}

FileDialogRequest ViewerShell::LoadDialogRequest() {
  FileDialogRequest request;
  request.filter =
      "ASE files (*.ASE)|*.ase|Tervalo Character files (*.TCE)|*.tce|"
      "Tervalo Animation files (*.TAE)|*.tae|CHS files (*.CHS)|*.CHS";
  request.defaultExtension = "ase";
  request.mustExist = true;
  return request;
}

FileDialogRequest ViewerShell::SaveDialogRequest() {
  FileDialogRequest request;
  request.filter = "CHS files (*.CHS)|*.CHS";
  request.defaultExtension = "CHS";
  request.overwritePrompt = true;
  return request;
}

void ViewerShell::Load() {
  std::vector<std::string> paths;
  if (!ui_.OpenFileDialog(LoadDialogRequest(), &paths) || paths.empty()) return;
  // Only the first chosen path is loaded, even if the dialog returns several.
  LoadAndNote(paths.front());
  AfterLoad();
}

void ViewerShell::SaveChsCommand() {
  std::string path;
  if (!ui_.SaveFileDialog(SaveDialogRequest(), &path) || path.empty()) return;
  Reasons reasons;
  SaveChs(scene_, path, &reasons);
  ShowReasons(reasons);
}

void ViewerShell::LoadFile(const std::string& path) {
  const ViewerFileKind kind = ViewerFileKindOf(path);
  // Silent here; LoadFiles reports such names itself before it would get this far.
  if (kind == ViewerFileKind::kOther) return;
  // The bare file name keeps the text inside the message helpers' 256 bytes, as the loaders'
  // own messages do.
  // Without a character the TAE loader's own notice comes first.
  const bool opened = (kind == ViewerFileKind::kTae && !scene_.header) || CanOpenForReading(path);
  if (!opened) {
    ReportError("%s: the file cannot be opened", BareFileName(path).c_str());
    return;
  }
  Reasons reasons;
  // Follows the open test, so an unopenable file leaves no entry. Each path from here on reaches a
  // matching End.
  problems_.Begin(path);
  if (kind == ViewerFileKind::kTae) {
    // Applied onto the character held; the loader matches every entry before it changes one.
    LoadTae(scene_, path, &reasons);
    ShowReasons(reasons);
    problems_.AddReasons(reasons);
    problems_.End(false);
    return;
  }
  // A character file replaces the scene only once it was accepted: it is read into a scene of
  // its own, and a refused file (its loader has said why) leaves the one shown as it was.
  Scene loaded;
  // Must be set before loading, so that the new scene's textures come from the loader the shown
  // scene uses.
  loaded.textureLoader = scene_.textureLoader;
  switch (kind) {
    case ViewerFileKind::kAse:
      LoadAse(loaded, path, &reasons);
      break;
    case ViewerFileKind::kChs:
      LoadChs(loaded, path, &reasons);
      break;
    // Only TCE is left: other kinds and TAE returned earlier.
    default:
      LoadTce(loaded, path, &reasons);
      break;
  }
  ShowReasons(reasons);
  problems_.AddReasons(reasons);
  // A header is the sign that the file was accepted; a refused one leaves it null.
  if (loaded.header) {
    for (const CharacterObject& o : loaded.header->objects) problems_.CheckWeights(o.name, o.weights);
  }
  problems_.End(loaded.header != nullptr);
  if (!loaded.header) return;
  scene_.Swap(loaded);
  // The scene shown before goes with loaded, its textures released through the same loader.
}

void ViewerShell::LoadFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : OrderForLoading(paths)) {
    // The dialog only offers files of the four kinds; names from outside get a word.
    if (ViewerFileKindOf(path) == ViewerFileKind::kOther) {
      ReportError("%s: not an ASE, TCE, TAE or CHS file", BareFileName(path).c_str());
    } else {
      LoadAndNote(path);
    }
  }
  // Runs once after the whole list, so the character is framed with its animations already
  // applied.
  AfterLoad();
}

void ViewerShell::LoadAndNote(const std::string& path) {
  // Kept only to compare addresses. LoadFile builds the new header while the old one is still
  // alive, so a changed pointer means a replaced character, and a refused file leaves it equal.
  const SceneHeader* before = scene_.header.get();
  LoadFile(path);
  const ViewerFileKind kind = ViewerFileKindOf(path);
  if (kind == ViewerFileKind::kTae) {
    if (scene_.header && !loadedFiles_.empty()) loadedFiles_.push_back(path);
  } else if (kind != ViewerFileKind::kOther && scene_.header.get() != before) {
    // A new character starts the list afresh: after a.tce and b.tae, an accepted c.ase leaves just
    // c.ase.
    loadedFiles_ = {path};
  }
}

std::string ViewerShell::ReloadFiles() {
  if (loadedFiles_.empty()) return {};
  // An exporter rewriting a file may leave it half written for a moment: its refusal is a line in
  // the status bar, not a box per attempt.
  RecordingUiServices quiet;
  UiServices& shown = CurrentUiServices();
  InstallUiServices(&quiet);
  const std::vector<std::string> files = loadedFiles_;
  // LoadFile is called directly, without LoadAndNote or AfterLoad, so the file list, the mouse
  // pivot and the camera stay as they are.
  for (const std::string& path : files) LoadFile(path);
  // The earlier services must be back before quiet goes out of scope, since it is a local object.
  InstallUiServices(&shown);
  // At frame 0 and paused the bind pose shows, as after the load itself.
  if (scene_.header && ViewerDrawsDeformed(animation_)) {
    // The reloaded character may be shorter: at frame 80 with a new range of 0 to 50 it is posed
    // at 50.
    PoseAt(PlayRange().Clamp(animation_.currentFrame));
  }
  if (quiet.messages.empty()) return {};
  std::string text = quiet.messages.front().text;
  for (char& ch : text) {
    if (ch == '\n') ch = ' ';
  }
  return text;
}

}  // namespace tervalo
