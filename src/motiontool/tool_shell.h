// The motion tool's core: its program state, the window procedure's handlers, the frame pass
// with the status lines, and the loading of characters and motions. Plain C++: the front turns
// its window's events into these calls; tests drive it headless with fakes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charfile/tool_character.h"
#include "motiontool/tool_window_host.h"
#include "platform/clock/clock.h"
#include "platform/hresult.h"
#include "platform/ui/ui_services.h"
#include "render/directx.h"
#include "render/scene_setup.h"
#include "render/text_overlay.h"
#include "render/texture_list.h"
#include "render/timeline.h"
#include "render/tool_camera.h"
#include "render/view_aids.h"
#include "render/view_aids_core.h"

namespace tervalo {

inline constexpr const char* kToolWindowTitle = "Parvo Viewer";
inline constexpr const char* kToolMenuName = "IDR_MENU";
// The client area the window is created with, and the smallest it can be made.
inline constexpr int kToolClientWidth = 640;
inline constexpr int kToolClientHeight = 480;
inline constexpr int kToolMinimumClientWidth = 100;
inline constexpr int kToolMinimumClientHeight = 100;

// Amounts of one drag step: camera pans in units, orbits in degrees.
inline constexpr float kDragPanStep = 1.0f;
inline constexpr float kDragOrbitStep = 5.0f;
// Light keys move the light by this much along one axis.
inline constexpr float kLightKeyStep = 0.2f;

// The notice of the TAE command while no character is loaded.
inline constexpr const char* kNoCharacterNotice =
    "캐릭터파일(TCE)가 로드되어 있지 않습니다.\nTCE파일을 먼저 로드하시기 바랍니다.";

// How the window's size changed (WM_SIZE).
enum class WindowSizeKind { kRestored, kMinimized, kMaximized };

// The program state besides the character, the display and the camera.
struct ToolShellState {
  int active = 0;      // the window is shown and has the focus
  int ready = 0;       // the window and display exist (cleared while rebuilding and at destroy)
  int renderMode = 1;  // 0 wireframe, 1 Gouraud, 2 flat
  int axis = 1;        // 0 X, 1 Y, 2 Z: the one axis dragging acts on
  int dragMode = 1;    // 0 move, 1 rotate
  int button = 0;      // the left button went down in the window and has not come up
  int lastX = 0;       // client coordinates last acted on by a drag step
  int lastY = 0;
  int frameCounter = 0;        // frames since the last rate update
  int frameRate = 0;           // frames counted in the last period of more than a second
  std::uint32_t rateTime = 0;  // clock milliseconds of the last rate update
};

class ToolShell final : public ViewAidsCore {
 public:
  // None of the arguments is owned; all must outlive the shell. The display's window must be
  // set before Start. The shell installs its texture list in its character.
  ToolShell(DisplayDevice& display, UiServices& ui, const Clock& clock, ToolWindowHost& host);
  ~ToolShell() override;
  ToolShell(const ToolShell&) = delete;
  ToolShell& operator=(const ToolShell&) = delete;

  // The end of window creation, once the window is shown: OpenDisplay, SetupScene, the camera's
  // reset, then the ready flag. When the display cannot be opened its message has been shown
  // and the window asked to close; nothing else is set up and the failure is returned.
  HRESULT Start();

  // The window procedure's messages.
  void OnDestroy();
  // (x, y): the client area's new origin in screen coordinates.
  void OnMove(int x, int y);
  void OnSize(WindowSizeKind kind);
  void OnSetFocus();
  void OnKillFocus();
  // A menu of the menu bar opens: the main menu's check marks from the state.
  void OnInitMenuPopup();
  // (x, y) in screen coordinates.
  void OnContextMenu(int x, int y);
  void OnLButtonDown();
  void OnLButtonUp();
  // (x, y): signed client coordinates of the pointer. One drag step while the button is down.
  void OnMouseMove(int x, int y);
  // A key-down message by virtual-key code (VK_*); other keys do nothing.
  void OnKeyDown(int virtualKey) override;
  // A menu command (kCmd*); unknown numbers do nothing.
  void OnCommand(int command) override;

  // True while the loop should run frames: the active and ready flags are both set.
  bool WantsFrames() const { return state_.active != 0 && state_.ready != 0; }
  // One idle pass: frame counter and rate, UpdateMotion, then the frame (DrawToolFrame) with
  // the five status lines. Returns the frame's result (E_FAIL while the display is closed).
  HRESULT RunToolFrame();
  // The five status lines as the next frame writes them (FormatToolStatusLines with the light
  // position, the frame rate, the texture count and the motion state).
  std::vector<TextLine> StatusLines() const;

  // What the TCE command does with a chosen path: LoadTce when the extension is ".tce" (any
  // case); an accepted file then starts playback afresh and resets the camera. A refused or
  // unopenable file (an error message names it) leaves the character, its motions, the playback
  // and the camera as they were. Another extension loads nothing, resets the camera and gives
  // S_FALSE. Otherwise the load's result.
  HRESULT LoadCharacterFile(const std::string& path);
  // What the TAE command does with a chosen path: the no-character notice and E_FAIL while no
  // character is loaded; LoadTae (dump into the current directory) when the extension is
  // ".tae" (any case), S_OK once the motion is loaded, also when only its dump could not be
  // written (the loader's notice says so); an unopenable file is named in an error message;
  // S_FALSE for another extension.
  HRESULT LoadMotionFile(const std::string& path);
  // Files given on the command line or dropped on the window: the ".tce" files first, in their
  // order, then the ".tae" files, as the two commands would load them. Other files are skipped
  // and listed in *skipped, files whose load failed in *failed (either may be null). True when
  // every file was loaded.
  bool LoadFiles(const std::vector<std::string>& paths, std::vector<std::string>* skipped,
                 std::vector<std::string>* failed);

  // View aids (nothing changes until one is used; see ViewAids).
  // Fits the camera to the character's bounds (bind and current pose, through modelMatrix),
  // keeping its direction; the framed centre becomes the mouse camera's pivot.
  void FrameCharacter();
  // While on, every load frames the character and drag pans step by a share of its size.
  void SetFitToCharacter(bool on) override;
  // The overlay is drawn: its toggle is on, or no object has a mesh.
  bool SkeletonShown() const;
  // The current motion's start to end frame; the character's range with no motion loaded.
  TimelineRange PlayRange() const override;
  // Stops playing (and any blend) and poses the current motion at frame, clamped to the range.
  // Nothing with no motion loaded.
  void ScrubTo(float frame) override;
  // The current motion's frame shown and the playing flag; the toggle is the SPACE key's.
  float CurrentFrame() const override { return character_.playback.currentFrame; }
  bool Playing() const override { return character_.playback.playing != 0; }
  void TogglePlaying() override;
  // Middle-button drags (orbit; with shift, pan) and wheel turns (eighths of a degree).
  void MouseCameraPress(int x, int y, bool shift);
  void MouseCameraMove(int x, int y);
  void MouseCameraRelease();
  void MouseCameraWheel(int angleDelta);
  // Draws the current frame without advancing anything, active or not. False while not ready.
  bool DrawNow() override;
  ViewAids& aids() override { return aids_; }
  const ViewAids& aids() const { return aids_; }
  // The files the character came from: its TCE file, then the TAE files loaded since.
  const std::vector<std::string>& loadedFiles() const override { return loadedFiles_; }
  // Loads every file of loadedFiles again as the commands would, keeping the camera, the current
  // motion and frame, the play state and the aids; a refused character keeps the one shown with
  // its motions. The loaders' messages are not shown: the first one is returned (empty when every
  // file loaded).
  std::string ReloadFiles() override;

  // The loaded motions, in table order.
  std::vector<MotionListEntry> MotionList() const;
  // SelectMotion of a motion chosen from the list; false for an index that names none.
  bool ChooseMotion(int index);

  UiServices& ui() { return ui_; }
  ToolCharacter& character() { return character_; }
  const ToolCharacter& character() const { return character_; }
  ToolCamera& camera() { return camera_; }
  ToolSceneState& sceneState() { return sceneState_; }
  TextureList& textures() { return textures_; }
  // The notices of the loads behind what is shown (a character load starts it afresh).
  LoadProblems& problems() override { return problems_; }
  const ToolShellState& state() const { return state_; }
  ToolMenuChecks MenuChecks() const;

 private:
  class ViewDevice final : public ToolViewDevice {
   public:
    explicit ViewDevice(DisplayDevice& display) : display_(display) {}
    void SetViewTransform(const Matrix4& view) override;

   private:
    DisplayDevice& display_;
  };

  void SetUpDevice();
  void ApplyRenderMode();
  void SetGroupChecks(const int* commands, int count, int value);
  void SetAllChecks();
  void MoveLight(int axis, float amount);
  void DragStep(int x, int y);
  void OpenCharacter();
  void OpenMotion();
  void ShowMotionList();
  void AfterLoad();
  HRESULT LoadCharacterAndNote(const std::string& path);
  HRESULT LoadMotionAndNote(const std::string& path);
  Bounds3 CharacterBox() const;
  // The camera at pose, its view handed to the device.
  void PlaceCamera(const CameraPose& pose);
  // The projection the device draws with at its present size.
  ViewLens Lens() const;
  void FramedPreset(ToolCameraPreset preset);
  void TimelineTick(std::uint32_t now);
  HRESULT DrawFrame();

  DisplayDevice& display_;
  UiServices& ui_;
  const Clock& clock_;
  ToolWindowHost& host_;
  ToolShellState state_;
  ToolCharacter character_;
  LoadProblems problems_;  // before textures_, which adds to it
  TextureList textures_;
  ToolSceneState sceneState_;
  ToolCamera camera_;
  ViewDevice viewDevice_;
  ViewAids aids_;
  std::vector<std::string> loadedFiles_;
};

}  // namespace tervalo
