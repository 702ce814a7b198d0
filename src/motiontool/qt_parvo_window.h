// The motion tool's Qt front: the "Parvo Viewer" window with its menus, and the translation of
// the window's events into the core's handlers. For the program and its front tests only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "motiontool/tool_shell.h"
#include "motiontool/tool_window_host.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_platform.h"
#include "platform/ui/qt_app_window.h"
#include "platform/ui/ui_services.h"
#include "render/directx.h"
#include "render/qt_view_aids.h"

namespace tervalo {

class ParvoWindow final : public QtAppWindowHandler, public ToolWindowHost {
 public:
  // platform, ui and clock are not owned and must outlive the object. The window exists from
  // here on (hidden until Create); ui's dialogs and boxes should be owned by window().
  ParvoWindow(GfxPlatform& platform, UiServices& ui, const Clock& clock);
  ~ParvoWindow() override;
  ParvoWindow(const ParvoWindow&) = delete;
  ParvoWindow& operator=(const ParvoWindow&) = delete;

  // Window creation: a 640 × 480 client area centred on the primary screen, shown, then the
  // display opened and the camera reset. False when the display could not be opened: its
  // message has been shown and the window closes from the event loop.
  bool Create();
  // The core's LoadFiles, with the frame loop held off while its messages are up.
  bool LoadFiles(const std::vector<std::string>& paths, std::vector<std::string>* skipped,
                 std::vector<std::string>* failed);
  // What ending the loop does (QCoreApplication::exit by default).
  void SetQuitHandler(std::function<void(int)> quit) { quit_ = std::move(quit); }

  // The view aids' part of the window (QtViewAids): the menu's "Fit to character" toggle is
  // remembered for the next start.
  QtTimelineBar& timelineBar() { return aids_->timelineBar(); }
  // The "Fit to character" preference for this run (--fit), not remembered.
  void SetFitToCharacter(bool on) { aids_->SetFitToCharacter(on); }
  void SetWatchFiles(bool on) { aids_->SetWatchFiles(on); }
  bool watchingFiles() const { return aids_->watchingFiles(); }
  bool SavePicture(const std::string& path) { return aids_->SavePicture(path); }

  QtAppWindow& window() { return *window_; }
  ToolShell& shell() { return shell_; }
  DisplayDevice& display() { return display_; }

  // QtAppWindowHandler
  void OnCommand(int command) override;
  void OnIdle() override;
  void OnKey(const QKeyEvent& event, bool pressed) override;
  void OnMouse(const QMouseEvent& event) override;
  void OnWheel(const QWheelEvent& event) override;
  void OnContextMenu(int x, int y, bool fromKeyboard) override;
  void OnMenuOpening(QMenu& menu) override;
  void OnActivation(bool active) override;
  void OnClientResized(int width, int height, bool minimized) override;
  void OnClientMoved(int x, int y) override;
  void OnFilesDropped(const std::vector<std::string>& paths) override;
  void OnClose() override;

  // ToolWindowHost
  void SetMenuCheck(int command, bool checked) override;
  void ShowContextMenu(int x, int y, const ToolMenuChecks& checks) override;
  void DestroyWindow() override;
  void InvalidateWindow() override;
  void PostQuitMessage(int exitCode) override;
  int ChooseMotion(const std::vector<MotionListEntry>& motions, int currentMotion) override;

 private:
  DisplayDevice display_;
  ToolShell shell_;
  std::unique_ptr<QtAppWindow> window_;
  std::function<void(int)> quit_;
  std::unique_ptr<QtViewAids> aids_;
  int busy_ = 0;  // loads in progress outside the window's own handlers
  bool destroyed_ = false;
};

}  // namespace tervalo
