/*
 * Holds the motion tool's state and carries out its commands. Window events and menu commands come
 * in as plain calls that change the camera, light, character or playback, and requests to the
 * window go out through host_. Start opens the display and sets ready, without which OnSize
 * rebuilds nothing and DrawNow refuses. RunToolFrame advances the playback, through UpdateMotion
 * or the timeline, and draws. Loads go through LoadCharacterFile and LoadMotionFile; accepted
 * paths are kept in loadedFiles_, character first, so that ReloadFiles can repeat them.
 */
#include "motiontool/tool_shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "anim/motion_playback.h"
#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "motiontool/tool_commands.h"
#include "platform/gfx/d3d_constants.h"
#include "platform/input/virtual_keys.h"
#include "platform/ui/report.h"
#include "render/skeleton_overlay.h"
#include "render/text_overlay.h"
#include "render/tool_frame.h"
#include "render/view_aid_menu.h"

namespace tervalo {
namespace {

// The extension rule of the load commands: the part after the path's last '.', ignoring case.
bool HasExtension(const std::string& path, const char* extension) {
  // Only the path is folded to lower case, so extension must be given in lower case: "A.TCE"
  // matches "tce", "a.tce.bak" does not.
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const char* p = path.c_str() + dot + 1;
  for (; *p != '\0' && *extension != '\0'; ++p, ++extension) {
    const char c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
    if (c != *extension) return false;
  }
  // Both strings must end together; otherwise "tc" or "tcex" would pass for "tce".
  return *p == '\0' && *extension == '\0';
}

// A file the loaders could not even open is named in a message, so no refusal goes unexplained.
bool CanOpenForReading(const std::string& path) {
  std::error_code error;
  // The regular-file test comes first because fopen can succeed on a directory on some systems.
  // With the error code passed in, a missing path gives false and throws nothing.
  std::FILE* file = std::filesystem::is_regular_file(path, error)
                        ? std::fopen(path.c_str(), "rb")
                        : nullptr;
  if (file == nullptr) {
    ReportError("%s: the file cannot be opened", BareFileName(path).c_str());
    return false;
  }
  std::fclose(file);
  return true;
}

// Indexed by state_.axis, so the order must stay X, Y, Z as in kAxisCommands.
constexpr ToolCameraAxis kCameraAxes[] = {ToolCameraAxis::kSide, ToolCameraAxis::kUp,
                                          ToolCameraAxis::kLook};

}  // namespace

// Without a device the view is not sent, but it stays in camera_.view, and SetUpDevice sends it
// once there is one.
void ToolShell::ViewDevice::SetViewTransform(const Matrix4& view) {
  if (IDirect3DDevice7* device = display_.Device()) {
    SetTransform(*device, D3DTRANSFORMSTATE_VIEW, view);
  }
}

ToolShell::ToolShell(DisplayDevice& display, UiServices& ui, const Clock& clock,
                     ToolWindowHost& host)
    : display_(display),
      ui_(ui),
      clock_(clock),
      host_(host),
      textures_(display),
      viewDevice_(display) {
  character_.textureList = &textures_;
  textures_.SetProblems(&problems_);
}

ToolShell::~ToolShell() {
  // The render texture was made through the texture list; neither may outlive the other's use.
  character_.renderTexture.reset();
  character_.textureList = nullptr;
}

// The display must be open before the scene and camera can be sent to it, and ready is set last.
// After a failure ready is not set and the camera is left alone.
HRESULT ToolShell::Start() {
  const HRESULT hr = display_.OpenDisplay();
  if (FAILED(hr)) return hr;
  SetUpDevice();
  ResetToolCamera(camera_, viewDevice_);
  state_.ready = 1;
  return S_OK;
}

void ToolShell::SetUpDevice() {
  SetupScene(display_, sceneState_);
  // A new device starts solid and Gouraud-shaded and without a view: bring back what the menus
  // show and what the camera holds.
  ApplyRenderMode();
  viewDevice_.SetViewTransform(camera_.view);
}

// Wireframe leaves the shade mode as it was; the two solid modes set both fill and shade, so a
// switch from any mode to either of them is complete.
void ToolShell::ApplyRenderMode() {
  IDirect3DDevice7* device = display_.Device();
  if (device == nullptr) return;
  switch (state_.renderMode) {
    case 0:
      SetFillMode(*device, true);
      break;
    case 1:
      SetFillMode(*device, false);
      SetShadeMode(*device, D3DSHADE_GOURAUD);
      break;
    case 2:
      SetFillMode(*device, false);
      SetShadeMode(*device, D3DSHADE_FLAT);
      break;
  }
}

void ToolShell::OnDestroy() {
  // Both flags go down before the display is released, so that DrawNow and a late OnSize do
  // nothing from here on.
  state_.active = 0;
  state_.ready = 0;
  display_.ReleaseDisplay();
  textures_.ClearTextures();
  host_.PostQuitMessage(0);
}

void ToolShell::OnMove(int x, int y) { display_.MoveDisplay(x, y); }

void ToolShell::OnSize(WindowSizeKind kind) {
  if (kind == WindowSizeKind::kMinimized) {
    host_.InvalidateWindow();
    state_.active = 0;
  } else {
    state_.active = 1;
  }
  // No rebuild while minimised, before Start has succeeded or in full screen.
  if (state_.active == 0 || state_.ready == 0 || display_.IsFullscreen()) return;
  // Held at 0 during the rebuild, so a size event arriving meanwhile returns at the check above
  // and DrawNow draws nothing. If the rebuild fails it stays 0.
  state_.ready = 0;
  // A failed rebuild has released the display and asked the window to close: nothing to set up.
  if (FAILED(display_.RebuildDisplay())) return;
  SetUpDevice();
  textures_.ReloadAllTextures();
  // The light view's target belonged to the old device as well.
  if (character_.renderTexture != nullptr)
    character_.renderTexture = textures_.CreateRenderTexture();
  state_.ready = 1;
}

void ToolShell::OnSetFocus() { state_.active = 1; }

void ToolShell::OnKillFocus() { state_.active = 0; }

ToolMenuChecks ToolShell::MenuChecks() const {
  return ToolMenuChecks{state_.renderMode, state_.axis, state_.dragMode};
}

// value is the position of the command to mark; the others in the group are cleared, since the
// menu does not learn of a state change by itself.
void ToolShell::SetGroupChecks(const int* commands, int count, int value) {
  for (int i = 0; i < count; ++i) host_.SetMenuCheck(commands[i], i == value);
}

void ToolShell::SetAllChecks() {
  // The counts must match the lengths of the arrays in tool_commands.h.
  SetGroupChecks(kRenderModeCommands, 3, state_.renderMode);
  SetGroupChecks(kAxisCommands, 3, state_.axis);
  SetGroupChecks(kDragModeCommands, 2, state_.dragMode);
}

void ToolShell::OnInitMenuPopup() { SetAllChecks(); }

void ToolShell::OnContextMenu(int x, int y) { host_.ShowContextMenu(x, y, MenuChecks()); }

void ToolShell::OnLButtonDown() { state_.button = 1; }

void ToolShell::OnLButtonUp() { state_.button = 0; }

void ToolShell::OnMouseMove(int x, int y) {
  if (state_.button != 0) DragStep(x, y);
}

void ToolShell::DragStep(int x, int y) {
  // Keeps the index into kCameraAxes below within its three entries.
  if (state_.axis < 0 || state_.axis > 2) return;
  // Moving along X follows the pointer's x; turning about X follows its y; the other axes the
  // other way round.
  const bool watchX = state_.dragMode == 0 ? state_.axis == 0 : state_.axis != 0;
  // A reference, so only the coordinate being watched is compared and remembered; movement along
  // the other one has no effect.
  int& last = watchX ? state_.lastX : state_.lastY;
  const int now = watchX ? x : y;
  if (now == last) return;
  // Just the direction counts, not the distance: a move from 100 to 101 and one from 100 to 130
  // both give a single step with sign -1.
  const float sign = now > last ? -1.0f : 1.0f;
  last = now;
  const ToolCameraAxis axis = kCameraAxes[state_.axis];
  if (state_.dragMode == 0) {
    // With fit on, the pan step is derived from the character's size; the turning step below is an
    // angle and stays fixed.
    const float step =
        aids_.fitToCharacter ? aids_.StepFor(CharacterBox(), kDragPanStep) : kDragPanStep;
    PanToolCamera(camera_, axis, sign * step, viewDevice_);
  } else {
    OrbitToolCamera(camera_, axis, sign * kDragOrbitStep, viewDevice_);
  }
}

void ToolShell::MoveLight(int axis, float amount) {
  Vector3& light = sceneState_.lightPosition;
  (axis == 0 ? light.x : axis == 1 ? light.y : light.z) += amount;
  if (IDirect3DDevice7* device = display_.Device()) {
    SetPointLight(*device, light.x, light.y, light.z, 1.0f);
  }
}

void ToolShell::OnKeyDown(int virtualKey) {
  PlaybackState& playback = character_.playback;
  const int motionCount = character_.motionTable.MotionCount();
  switch (virtualKey) {
    case VK_SPACE:
      TogglePlaying();
      break;
    case VK_LEFT:
      MoveLight(0, kLightKeyStep);
      break;
    case VK_RIGHT:
      MoveLight(0, -kLightKeyStep);
      break;
    case VK_HOME:
      MoveLight(1, kLightKeyStep);
      break;
    case VK_END:
      MoveLight(1, -kLightKeyStep);
      break;
    case VK_UP:
      MoveLight(2, kLightKeyStep);
      break;
    case VK_DOWN:
      MoveLight(2, -kLightKeyStep);
      break;
    case VK_INSERT:
      // Insert wraps round: with three motions, 2 becomes (2 + 1) % 3 = 0. Delete stops at 0. The
      // count is tested first because a remainder by zero is undefined.
      if (motionCount != 0) SelectMotion(character_, (playback.currentMotion + 1) % motionCount);
      break;
    case VK_DELETE:
      if (motionCount != 0) {
        SelectMotion(character_, playback.currentMotion == 0 ? 0 : playback.currentMotion - 1);
      }
      break;
    case VK_OEM_COMMA:
      // Playing is stopped before the step, or the next frame would carry the position on from the
      // one just chosen.
      playback.playing = 0;
      StepFrame(character_, false);
      break;
    case VK_OEM_PERIOD:
      playback.playing = 0;
      StepFrame(character_, true);
      break;
    case kKeyFrameCharacter:
      FrameCharacter();
      break;
    case kKeySkeleton:
      aids_.showSkeleton = !aids_.showSkeleton;
      break;
    default:
      break;
  }
}

void ToolShell::OnCommand(int command) {
  switch (command) {
    case kCmdExit:
      host_.DestroyWindow();
      break;
    case kCmdTceLoad:
      OpenCharacter();
      break;
    case kCmdNew:
      character_.Clear();
      // The play position belonged to the motions just removed.
      character_.playback = PlaybackState{};
      ResetToolCamera(camera_, viewDevice_);
      textures_.ClearTextures();
      // The axis returns to Y and the drag mode to rotate, while the render mode stays as chosen;
      // that is why two groups of marks are renewed below and not three.
      state_.axis = 1;
      state_.dragMode = 1;
      aids_.mouse.ForgetPivot();
      loadedFiles_.clear();
      SetGroupChecks(kAxisCommands, 3, state_.axis);
      SetGroupChecks(kDragModeCommands, 2, state_.dragMode);
      break;
    case kCmdTopView:
      SetToolCameraPreset(camera_, ToolCameraPreset::kTop, viewDevice_);
      break;
    case kCmdLeftView:
      SetToolCameraPreset(camera_, ToolCameraPreset::kLeft, viewDevice_);
      break;
    case kCmdFrontView:
      SetToolCameraPreset(camera_, ToolCameraPreset::kFront, viewDevice_);
      break;
    case kCmdWireFrame:
    case kCmdGouraudShade:
    case kCmdFlatShade:
      // Relies on the group's command numbers being consecutive and in value order: kCmdFlatShade
      // gives 40009 - 40007 = 2. The axis and drag commands below are turned into values the same
      // way.
      state_.renderMode = command - kCmdWireFrame;
      ApplyRenderMode();
      SetGroupChecks(kRenderModeCommands, 3, state_.renderMode);
      break;
    case kCmdAxisX:
    case kCmdAxisY:
    case kCmdAxisZ:
      state_.axis = command - kCmdAxisX;
      SetGroupChecks(kAxisCommands, 3, state_.axis);
      break;
    case kCmdMove:
    case kCmdRotate:
      state_.dragMode = command - kCmdMove;
      SetGroupChecks(kDragModeCommands, 2, state_.dragMode);
      break;
    case kCmdTaeLoad:
      OpenMotion();
      break;
    case kCmdMotionList:
      ShowMotionList();
      break;
    case kCmdFrameCharacter:
      FrameCharacter();
      break;
    case kCmdFramedTopView:
      FramedPreset(ToolCameraPreset::kTop);
      break;
    case kCmdFramedLeftView:
      FramedPreset(ToolCameraPreset::kLeft);
      break;
    case kCmdFramedFrontView:
      FramedPreset(ToolCameraPreset::kFront);
      break;
    case kCmdFitToCharacter:
      SetFitToCharacter(!aids_.fitToCharacter);
      break;
    case kCmdSkeleton:
      aids_.showSkeleton = !aids_.showSkeleton;
      break;
    default:  // kCmdMotion, kCmdLocalAxes, kCmdMotionFile and unknown numbers
      break;
  }
}

void ToolShell::OpenCharacter() {
  FileDialogRequest request;
  request.filter = "Tervalo Character files (*.TCE)|*.tce";
  request.defaultExtension = "Tce";
  request.mustExist = true;
  std::vector<std::string> paths;
  // Cancelling leaves everything as it was. Once a file is chosen AfterLoad runs whether or not
  // the load succeeds.
  if (!ui_.OpenFileDialog(request, &paths) || paths.empty()) return;
  LoadCharacterAndNote(paths.front());
  AfterLoad();
}

void ToolShell::OpenMotion() {
  // Tested before the dialog opens, so nobody picks a file that cannot be used. LoadMotionFile
  // tests again for paths that arrive without the dialog.
  if (character_.ObjectCount() == 0) {
    ReportNotice("%s", kNoCharacterNotice);
    return;
  }
  FileDialogRequest request;
  request.filter = "Tervalo Animation files (*.TAE)|*.tae";
  request.defaultExtension = "Tae";
  request.mustExist = true;
  std::vector<std::string> paths;
  if (!ui_.OpenFileDialog(request, &paths) || paths.empty()) return;
  LoadMotionAndNote(paths.front());
  AfterLoad();
}

// Returns S_OK for a loaded file, S_FALSE for a wrong extension and a failure code for a refused
// file. S_FALSE passes SUCCEEDED, so callers that need to know a file was loaded compare with
// S_OK.
HRESULT ToolShell::LoadCharacterFile(const std::string& path) {
  if (!HasExtension(path, "tce")) {
    ResetToolCamera(camera_, viewDevice_);
    return S_FALSE;
  }
  if (!CanOpenForReading(path)) return E_FAIL;
  // The loader parses the whole file before it clears anything: a refused file leaves the
  // character, its motions, the playback and the view as they were.
  Reasons reasons;
  problems_.Begin(path);
  const HRESULT hr = LoadTce(character_, path, &reasons);
  ShowReasons(reasons);
  problems_.AddReasons(reasons);
  if (SUCCEEDED(hr)) {
    // Checked after success only: on a refusal the objects are still those of the previous
    // character, not of this file.
    for (const ToolObject& o : character_.objects) problems_.CheckWeights(o.name, o.weights);
  }
  problems_.End(SUCCEEDED(hr));
  if (FAILED(hr)) return hr;
  // The accepted file took the motions with the old character: playback starts afresh.
  character_.playback = PlaybackState{};
  ResetToolCamera(camera_, viewDevice_);
  return hr;
}

HRESULT ToolShell::LoadMotionFile(const std::string& path) {
  if (character_.ObjectCount() == 0) {
    ReportNotice("%s", kNoCharacterNotice);
    return E_FAIL;
  }
  if (!HasExtension(path, "tae")) return S_FALSE;
  if (!CanOpenForReading(path)) return E_FAIL;
  // The count tells a refused motion from one that was added before something later failed: 2
  // before and 3 after means it is in the table.
  const int before = character_.motionTable.MotionCount();
  Reasons reasons;
  problems_.Begin(path);
  const HRESULT hr = LoadTae(character_, path, "", &reasons);
  ShowReasons(reasons);
  problems_.AddReasons(reasons);
  problems_.End(false);
  // A motion whose text dump could not be written is loaded and plays; the loader's notice
  // names the dump.
  if (FAILED(hr) && character_.motionTable.MotionCount() > before) return S_OK;
  return hr;
}

// Sorts the paths by kind before loading anything, because an accepted character drops the motions
// loaded so far and a motion needs a character. Within a kind the given order holds, so of several
// characters the last accepted one remains.
bool ToolShell::LoadFiles(const std::vector<std::string>& paths, std::vector<std::string>* skipped,
                          std::vector<std::string>* failed) {
  // Pointers into paths, which outlives both lists.
  std::vector<const std::string*> characters;
  std::vector<const std::string*> motions;
  bool ok = true;
  for (const std::string& path : paths) {
    if (HasExtension(path, "tce")) {
      characters.push_back(&path);
    } else if (HasExtension(path, "tae")) {
      motions.push_back(&path);
    } else {
      ok = false;
      if (skipped != nullptr) skipped->push_back(path);
    }
  }
  auto note = [&](const std::string& path, HRESULT hr) {
    // S_FALSE counts as not loaded too, hence the comparison with S_OK instead of a FAILED test.
    if (hr == S_OK) return;
    ok = false;
    if (failed != nullptr) failed->push_back(path);
  };
  for (const std::string* path : characters) note(*path, LoadCharacterAndNote(*path));
  for (const std::string* path : motions) note(*path, LoadMotionAndNote(*path));
  AfterLoad();
  return ok;
}

std::vector<MotionListEntry> ToolShell::MotionList() const {
  std::vector<MotionListEntry> list;
  const MotionTable& table = character_.motionTable;
  for (int i = 0; i < table.MotionCount(); ++i) {
    const MotionRecord& m = *table.GetMotion(i);
    MotionListEntry entry;
    entry.index = i;
    // strnlen stops at the size of the field, since a name that fills it has no terminating zero.
    entry.name.assign(m.name, strnlen(m.name, kMotionNameSize));
    entry.startFrame = m.startFrame;
    entry.endFrame = m.endFrame;
    entry.fileFirstFrame = m.fileFirstFrame;
    entry.fileLastFrame = m.fileLastFrame;
    entry.speed = m.speed;
    list.push_back(entry);
  }
  return list;
}

bool ToolShell::ChooseMotion(int index) { return SelectMotion(character_, index); }

void ToolShell::ShowMotionList() {
  const int chosen = host_.ChooseMotion(MotionList(), character_.playback.currentMotion);
  // A negative result means nothing was chosen, and the current motion goes on.
  if (chosen >= 0) ChooseMotion(chosen);
}

HRESULT ToolShell::RunToolFrame() {
  ++state_.frameCounter;
  const std::uint32_t now = clock_.Milliseconds();
  // The clock wraps; the distance is taken both ways as a signed 32-bit difference.
  const std::int64_t elapsed = static_cast<std::int32_t>(now - state_.rateTime);
  // The rate is the number of frames counted until more than 1000 ms have passed: 61 frames in
  // 1010 ms show as 61. Widening to 64 bits first lets the absolute value of the lowest 32-bit
  // difference be represented.
  if (std::llabs(elapsed) > 1000) {
    state_.frameRate = state_.frameCounter;
    state_.frameCounter = 0;
    state_.rateTime = now;
  }
  // A transition is left to UpdateMotion even when the timeline's own playback is on. Restarting
  // the aids' clock in the other branch keeps the time spent there from being counted at the first
  // timeline tick.
  if (aids_.CustomPlayback() && character_.playback.transitioning == 0) {
    TimelineTick(now);
  } else {
    aids_.clock.Restart(now);
    UpdateMotion(character_, clock_);
  }
  return DrawFrame();
}

HRESULT ToolShell::DrawFrame() {
  // Stays empty when no skeleton is to be drawn.
  std::function<void()> overlay;
  if (SkeletonShown() && display_.Device() != nullptr) {
    overlay = [this] {
      DrawCharacterSkeleton(*display_.Device(), character_.objects, ToolDrawsDeformed(character_));
    };
  }
  return DrawToolFrame(display_, character_, &textures_, sceneState_, camera_.view, StatusLines(),
                       overlay);
}

// Draws the present state without advancing playback or the frame count, unlike RunToolFrame.
bool ToolShell::DrawNow() {
  if (state_.ready == 0) return false;
  return SUCCEEDED(DrawFrame());
}

// Measures the meshes in the same state, deformed or not, as the skeleton overlay uses, and with
// the model matrix applied.
Bounds3 ToolShell::CharacterBox() const {
  return CharacterBounds(character_.objects, ToolDrawsDeformed(character_),
                         character_.modelMatrix);
}

// Moves the camera but keeps its look and up directions. The mouse pivot goes to the box's centre,
// so that a following orbit turns about the character. With an empty box nothing changes.
void ToolShell::FrameCharacter() {
  const Bounds3 box = CharacterBox();
  if (box.empty) return;
  PlaceToolCamera(camera_, FramedPosition(box, camera_.look, camera_.up, Lens()), camera_.look,
                  camera_.up, viewDevice_);
  aids_.mouse.SetPivot(box.Centre());
}

void ToolShell::FramedPreset(ToolCameraPreset preset) {
  // The preset comes first because framing takes its direction from the camera.
  SetToolCameraPreset(camera_, preset, viewDevice_);
  FrameCharacter();
}

void ToolShell::SetFitToCharacter(bool on) {
  aids_.fitToCharacter = on;
  if (on) FrameCharacter();
}

HRESULT ToolShell::LoadCharacterAndNote(const std::string& path) {
  const HRESULT hr = LoadCharacterFile(path);
  // A new character starts a new list, which drops the old motion paths just as the load dropped
  // the motions.
  if (hr == S_OK) loadedFiles_ = {path};
  return hr;
}

HRESULT ToolShell::LoadMotionAndNote(const std::string& path) {
  const HRESULT hr = LoadMotionFile(path);
  // ReloadFiles takes the first path as the character, so a motion must not become the first
  // entry.
  if (hr == S_OK && !loadedFiles_.empty()) loadedFiles_.push_back(path);
  return hr;
}

// Loads the remembered files again while keeping the camera and, where it still applies, the
// playback position. Returns the first message raised as a single line, or an empty string when
// there was none.
std::string ToolShell::ReloadFiles() {
  if (loadedFiles_.empty()) return {};
  // An exporter rewriting a file may leave it half written for a moment: its refusal is a line in
  // the status bar, not a box per attempt.
  RecordingUiServices quiet;
  UiServices& shown = CurrentUiServices();
  // Messages go to quiet from here until the former services are put back below; a return added in
  // between would leave a pointer to a destroyed object installed.
  InstallUiServices(&quiet);
  const std::vector<std::string> files = loadedFiles_;
  // Both are saved because an accepted character resets them.
  const ToolCamera camera = camera_;
  const PlaybackState playback = character_.playback;
  if (LoadCharacterFile(files.front()) == S_OK) {
    for (std::size_t i = 1; i < files.size(); ++i) LoadMotionFile(files[i]);
    PlaybackState& now = character_.playback;
    // At frame 0 and stopped the bind pose shows, as after the load itself.
    const bool posed = playback.playing != 0 || playback.currentFrame != 0.0f;
    // The reloaded files may hold fewer motions than before; then the fresh playback state stays.
    if (posed && playback.currentMotion < character_.motionTable.MotionCount()) {
      // Must be set before PlayRange is called, which reads the current motion to find the range.
      // Clamping covers a motion that has become shorter.
      now.currentMotion = playback.currentMotion;
      PoseMotionFrame(character_, now.currentMotion, PlayRange().Clamp(playback.currentFrame));
      now.playing = playback.playing;
    }
  } else {
    character_.playback = playback;
  }
  InstallUiServices(&shown);
  // The character load puts the camera back to its start; a reload keeps the view.
  camera_ = camera;
  // Assigning camera_ does not reach the device, so the view is sent separately.
  viewDevice_.SetViewTransform(camera_.view);
  if (quiet.messages.empty()) return {};
  std::string text = quiet.messages.front().text;
  for (char& ch : text) {
    if (ch == '\n') ch = ' ';
  }
  return text;
}

void ToolShell::AfterLoad() {
  // The pivot was measured on what was shown before the load.
  aids_.mouse.ForgetPivot();
  if (aids_.fitToCharacter) FrameCharacter();
}

bool ToolShell::SkeletonShown() const {
  if (character_.objects.empty()) return false;
  // A character without meshes would otherwise leave nothing to see, so its skeleton is drawn even
  // when the option is off.
  return aids_.showSkeleton || HasNoMeshes(character_.objects);
}

// The range of the current motion, or the character's own frame range when the table has no such
// motion.
TimelineRange ToolShell::PlayRange() const {
  if (const MotionRecord* m = character_.motionTable.GetMotion(character_.playback.currentMotion)) {
    return TimelineRange{static_cast<float>(m->startFrame), static_cast<float>(m->endFrame)}
        .Normalised();
  }
  return TimelineRange{static_cast<float>(character_.firstFrame),
                       static_cast<float>(character_.lastFrame)}
      .Normalised();
}

void ToolShell::TogglePlaying() {
  PlaybackState& playback = character_.playback;
  playback.playing = playback.playing != 0 ? 0 : 1;
}

void ToolShell::ScrubTo(float frame) {
  PlaybackState& playback = character_.playback;
  // Stops even when there is no motion to pose. The transition is ended below, or RunToolFrame
  // would go on handing the character to UpdateMotion.
  playback.playing = 0;
  if (character_.motionTable.MotionCount() == 0) return;
  playback.transitioning = 0;
  PoseMotionFrame(character_, playback.currentMotion, PlayRange().Clamp(frame));
}

void ToolShell::TimelineTick(std::uint32_t now) {
  PlaybackState& playback = character_.playback;
  const MotionRecord* motion = character_.motionTable.GetMotion(playback.currentMotion);
  if (playback.playing == 0 || motion == nullptr) {
    // Restarted on each tick while stopped, so the length of a pause is not played as frames when
    // playing resumes.
    aids_.clock.Restart(now);
    return;
  }
  const int frames = aids_.clock.Frames(now, static_cast<float>(motion->speed), aids_.speed,
                                        aids_.realTime);
  // Less than a whole step has passed; the pose stays and the clock is left to gather more time.
  if (frames == 0) return;
  bool ended = false;
  const float next = AdvanceTimelineFrame(playback.currentFrame, static_cast<float>(frames),
                                          PlayRange(), aids_.loop, &ended);
  PoseMotionFrame(character_, playback.currentMotion, next);
  // The final frame is posed first, and playing stops after it.
  if (ended) playback.playing = 0;
}

void ToolShell::MouseCameraPress(int x, int y, bool shift) {
  aids_.mouse.Press(x, y, shift, [this] { return CharacterBox(); });
}

void ToolShell::MouseCameraMove(int x, int y) {
  // The mouse works on a copy of the pose; the camera and the device change only when it reports a
  // move. The wheel is handled the same way.
  CameraPose pose{camera_.eye, camera_.look, camera_.up};
  if (aids_.mouse.Move(x, y, pose, Lens(), display_.RenderHeight())) PlaceCamera(pose);
}

void ToolShell::MouseCameraRelease() { aids_.mouse.Release(); }

void ToolShell::MouseCameraWheel(int angleDelta) {
  CameraPose pose{camera_.eye, camera_.look, camera_.up};
  if (aids_.mouse.Wheel(angleDelta, pose, Lens(), [this] { return CharacterBox(); })) {
    PlaceCamera(pose);
  }
}

// Goes through viewDevice_, so the new view reaches the device together with camera_.
void ToolShell::PlaceCamera(const CameraPose& pose) {
  PlaceToolCamera(camera_, pose.position, pose.look, pose.up, viewDevice_);
}

// Built anew on each call from the current render size, so framing and mouse steps follow a
// resized window.
ViewLens ToolShell::Lens() const {
  return ToolLens(sceneState_.fieldOfView, display_.RenderWidth(), display_.RenderHeight(),
                  sceneState_.nearPlane);
}

std::vector<TextLine> ToolShell::StatusLines() const {
  return FormatToolStatusLines(sceneState_.lightPosition, state_.frameRate,
                               textures_.TextureCount(), character_);
}

}  // namespace tervalo
