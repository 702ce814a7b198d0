// The viewer's Qt front: the window titled "Figmont" with a 640 × 480 client area and the menu
// IDR_MENU, the software display drawing into it, the keyboard and mouse fed from its events,
// and the viewer core driven from them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/input/input_system.h"
#include "platform/input/qt_input_forwarder.h"
#include "platform/ui/qt_app_window.h"
#include "platform/ui/qt_ui_services.h"
#include "render/directx.h"
#include "render/qt_view_aids.h"
#include "viewer/viewer_shell.h"

namespace tervalo {

class Clock;

inline constexpr const char* kViewerTitle = "Figmont";
inline constexpr int kViewerClientWidth = 640;
inline constexpr int kViewerClientHeight = 480;

// Needs a QApplication. Installs its message services for ReportError and ReportNotice while
// it exists. One per program.
class QtViewerWindow final : public QtAppWindowHandler, public ViewerWindowHost {
 public:
  // clock drives the frame loop, the camera and the animation (not owned; ProgramClock()
  // by default).
  QtViewerWindow();
  explicit QtViewerWindow(const Clock& clock);
  ~QtViewerWindow() override;
  QtViewerWindow(const QtViewerWindow&) = delete;
  QtViewerWindow& operator=(const QtViewerWindow&) = delete;

  // Shows the window and starts the viewer (display, scene state, input, camera). False when
  // the display could not be opened: its message has been shown and the window closes as soon
  // as events are processed.
  bool Start();

  QtAppWindow& window() { return *window_; }
  ViewerShell& shell() { return *shell_; }
  DisplayDevice& display() { return display_; }
  InputSystem& inputSystem() { return inputSystem_; }
  // The view aids' part of the window (QtViewAids): the menu's "Fit to character" toggle is
  // remembered for the next start.
  QtTimelineBar& timelineBar() { return aids_->timelineBar(); }
  // The "Fit to character" preference for this run (--fit), not remembered.
  void SetFitToCharacter(bool on) { aids_->SetFitToCharacter(on); }
  void SetWatchFiles(bool on) { aids_->SetWatchFiles(on); }
  bool watchingFiles() const { return aids_->watchingFiles(); }
  bool SavePicture(const std::string& path) { return aids_->SavePicture(path); }

  // QtAppWindowHandler
  void OnCommand(int command) override;
  void OnIdle() override;
  void OnKey(const QKeyEvent& event, bool pressed) override;
  void OnMouse(const QMouseEvent& event) override;
  void OnWheel(const QWheelEvent& event) override;
  void OnActivation(bool active) override;
  void OnClientResized(int width, int height, bool minimized) override;
  void OnClientMoved(int x, int y) override;
  void OnFilesDropped(const std::vector<std::string>& paths) override;
  void OnClose() override;

  // ViewerWindowHost
  void CloseWindow() override;
  void InvalidateWindow() override;

 private:
  // The hardware device first where the window system gives OpenGL 3.3, else software;
  // TERVALO_DEVICE narrows the choice.
  SystemGfxPlatform platform_{gfx::GlContextSource::kWindowSystem, DeviceChoiceFromEnvironment()};
  QtUiServices ui_;
  InputSystem inputSystem_;
  QtInputForwarder forwarder_{inputSystem_};
  std::unique_ptr<QtAppWindow> window_;
  DisplayDevice display_;
  std::unique_ptr<ViewerShell> shell_;
  std::unique_ptr<QtViewAids> aids_;
};

}  // namespace tervalo
