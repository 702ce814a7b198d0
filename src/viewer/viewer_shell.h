// The viewer program without its window: the program state, the frame pass and the handlers of
// the window's messages and menu commands. A front (the Qt window, or a test) owns the window,
// turns its events into these calls and runs Idle whenever nothing else is waiting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/viewer_animation.h"
#include "charfile/scene.h"
#include "render/scene_setup.h"
#include "render/textures.h"
#include "render/timeline.h"
#include "render/view_aids.h"
#include "render/view_aids_core.h"
#include "render/viewer_camera.h"
#include "viewer/camera_controller.h"
#include "viewer/display_camera_device.h"
#include "viewer/input_devices.h"
#include "viewer/target_system.h"

namespace tervalo {

class Clock;
class DisplayDevice;
class InputSystem;
class UiServices;
struct FileDialogRequest;

// What the viewer asks of its window.
class ViewerWindowHost {
 public:
  virtual ~ViewerWindowHost() = default;
  // Close the window (Exit, and a display that gives up). The front then calls OnDestroy, from
  // its own event handling rather than from inside this call.
  virtual void CloseWindow() = 0;
  // Repaint the whole window (it was minimised).
  virtual void InvalidateWindow() = 0;
};

class ViewerShell final : public ViewAidsCore {
 public:
  // The client area below which the window cannot be made, in pixels.
  static constexpr int kMinimumClientWidth = 100;
  static constexpr int kMinimumClientHeight = 100;
  // A frame is drawn on a pass more than this many milliseconds after the first pass.
  static constexpr std::uint32_t kStartDelayMs = 10;
  // The frame rate is the count of frames drawn in each period longer than this.
  static constexpr std::uint32_t kRatePeriodMs = 1000;

  // ui answers the file dialogs (messages go through ReportError / ReportNotice and the
  // installed services); clock is read once per pass for the gate, the rate, the camera steps
  // and the animation; input is the window's keyboard and mouse; display draws into the window
  // the front has set on it. None is owned; all must outlive the shell. The display's close
  // request is routed to host.CloseWindow.
  ViewerShell(UiServices& ui, const Clock& clock, InputSystem& input, DisplayDevice& display,
              ViewerWindowHost& host);
  ~ViewerShell() override;
  ViewerShell(const ViewerShell&) = delete;
  ViewerShell& operator=(const ViewerShell&) = delete;

  // Right after the window is shown: opens the display, sets up its state and the camera, opens
  // the input, makes the camera controller and sets the ready flag. When the display cannot be
  // opened its message has been shown and the window asked to close: false, with nothing else
  // set up and the ready flag clear.
  bool Start();

  // The message loop's idle branch: RunFrame when the active and ready flags are both set.
  // True when it ran.
  bool Idle();
  // One pass: the start gate, key bindings, target ticks, the animation clock and, once a frame
  // is due, the frame-rate count and the frame.
  void RunFrame();

  // Window messages.
  // The window is going away: both flags clear, display, input and scene released.
  void OnDestroy();
  // The client area's new origin in screen coordinates.
  void OnMove(int x, int y);
  // A size change. Minimised: repaint and clear the active flag. Otherwise set it and, while
  // ready, rebuild the display at the new client size, set its state up again, put the camera
  // back to its start and reload every texture. A failed rebuild leaves the ready flag clear
  // (the window is closing).
  void OnSize(bool minimized);
  void OnFocusGained() { active_ = true; }
  void OnFocusLost() { active_ = false; }
  // A key-down message by virtual-key code (VK_*): SPACE toggles the animation's playing flag.
  void OnKeyDown(int virtualKey) override;
  // A menu command (kCommand* of viewer_menu.h); unknown ids do nothing.
  void OnCommand(int command) override;

  // The Load command after its dialog: by extension (ViewerFileKindOf) an ASE, TCE or CHS file
  // replaces the scene, or a TAE animation is added to the loaded character; any other path does
  // nothing. A file that cannot be opened gets an error message naming it. A character file is
  // read into a scene of its own that replaces the one shown only when the file was accepted, so
  // a refused file (the loaders show why) leaves the scene, the animation and the view as they
  // were; so does a refused TAE file.
  void LoadFile(const std::string& path);
  // Files named on the command line or dropped on the window: each as LoadFile, characters
  // first (OrderForLoading). A file that is none of the four kinds gets an error message naming
  // it and is skipped.
  void LoadFiles(const std::vector<std::string>& paths);

  // View aids (none of them changes anything until used; see ViewAids).
  // Fits the camera to the character's bounds (bind and current pose), keeping its direction;
  // the framed centre becomes the mouse camera's pivot. Nothing without a character.
  void FrameCharacter();
  // The preference: while on, every load and every display rebuild frames the character, and
  // the camera keys and the mouse pan step by a share of its size.
  void SetFitToCharacter(bool on) override;
  // The overlay is drawn: its toggle is on, or the character has no meshes.
  bool SkeletonShown() const;
  // The loaded animation's range (the header's first to last frame); 0 to 0 without one.
  TimelineRange PlayRange() const override;
  // Stops playing and poses the character at frame (clamped to the range), as the documented
  // clock would show it there. Nothing without a character.
  void ScrubTo(float frame) override;
  // The animation's frame shown and its playing flag; the toggle is the SPACE key's.
  float CurrentFrame() const override { return animation_.currentFrame; }
  bool Playing() const override { return animation_.playing; }
  void TogglePlaying() override { animation_.playing = !animation_.playing; }
  // Middle-button drags (orbit; with shift, pan) and wheel turns (eighths of a degree), in client
  // pixels; the camera's view is set at once.
  void MouseCameraPress(int x, int y, bool shift);
  void MouseCameraMove(int x, int y);
  void MouseCameraRelease();
  void MouseCameraWheel(int angleDelta);
  // Draws the current frame now, without advancing anything, whether active or not (a drop or a
  // reload shows at once). False while not ready or when the frame failed.
  bool DrawNow() override;
  ViewAids& aids() override { return aids_; }
  const ViewAids& aids() const { return aids_; }
  // The files the shown character came from, in load order: its character file, then the TAE
  // files loaded onto it since.
  const std::vector<std::string>& loadedFiles() const override { return loadedFiles_; }
  // The notices of the loads behind what is shown (a character load starts it afresh).
  LoadProblems& problems() override { return problems_; }
  // Loads every file of loadedFiles again as the Load command would, keeping the camera, the
  // frame, the play state and the aids; a refused file leaves what it would have replaced. The
  // loaders' messages are not shown: the first one is returned (empty when every file loaded).
  std::string ReloadFiles() override;

  // The dialogs of Load and CHS Save.
  static FileDialogRequest LoadDialogRequest();
  static FileDialogRequest SaveDialogRequest();

  bool active() const { return active_; }
  bool ready() const { return ready_; }
  std::uint32_t startTick() const { return startTick_; }
  int frameCounter() const { return frameCounter_; }
  int frameRate() const { return frameRate_; }
  std::uint32_t rateTime() const { return rateTime_; }
  // Frames drawn since the start (tests and the front's statistics).
  std::int64_t framesDrawn() const { return framesDrawn_; }

  Scene& scene() { return scene_; }
  ViewerAnimationState& animation() { return animation_; }
  const ViewerCamera& camera() const { return camera_; }
  const ViewerSceneState& sceneState() const { return sceneState_; }
  TargetSystem& targets() { return targets_; }
  InputDevices& inputDevices() { return inputDevices_; }
  // Null before Start and after the shell is gone.
  CameraController* cameraController() { return cameraController_.get(); }

 private:
  void Load();
  void SaveChsCommand();
  void SetupDisplayState();
  void AfterLoad();
  void LoadAndNote(const std::string& path);
  Bounds3 CharacterBox() const;
  void TimelineTick(std::uint32_t now);
  HRESULT DrawFrame();
  void PoseAt(float frame);
  void FramedPreset(ViewPreset preset);
  // The camera at pose, its view handed to the device.
  void PlaceCamera(const CameraPose& pose);

  UiServices& ui_;
  const Clock& clock_;
  InputSystem& input_;
  DisplayDevice& display_;
  ViewerWindowHost& host_;

  Scene scene_;
  SceneTextureLoader textureLoader_;
  ViewerSceneState sceneState_;
  ViewerAnimationState animation_;
  ViewerCamera camera_;
  DisplayCameraDevice cameraDevice_;
  InputDevices inputDevices_;
  TargetSystem targets_;
  std::unique_ptr<CameraController> cameraController_;
  ViewAids aids_;
  std::vector<std::string> loadedFiles_;
  LoadProblems problems_;

  bool active_ = false;
  bool ready_ = false;
  std::uint32_t startTick_ = 0;
  int frameCounter_ = 0;
  int frameRate_ = 0;
  std::uint32_t rateTime_ = 0;
  std::int64_t framesDrawn_ = 0;
};

}  // namespace tervalo
