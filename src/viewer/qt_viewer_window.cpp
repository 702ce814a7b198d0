/*
 * Joins the Qt window to the viewer core. Window events arrive as handler calls; keys, mouse,
 * wheel and focus changes go to the input forwarder first, then to the shell or the view aids. In
 * the other direction, CloseWindow and InvalidateWindow let the core act on the window. After
 * construction, Start shows the window before it starts the shell, which works on the display
 * drawing into that window.
 */
#include "viewer/qt_viewer_window.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include "platform/clock/clock.h"
#include "render/device_title.h"
#include "viewer/viewer_menu.h"

namespace tervalo {
namespace {

// The settings (the remembered "Fit to character" choice) are kept under this program name.
constexpr char kViewerSettingsName[] = "Figmont";

}  // namespace

QtViewerWindow::QtViewerWindow() : QtViewerWindow(ProgramClock()) {}

// Members are built in declaration order, so window_ already exists when display_ takes its view,
// and display_ is destroyed before the window.
QtViewerWindow::QtViewerWindow(const Clock& clock)
    : window_(std::make_unique<QtAppWindow>(kViewerTitle, kViewerClientWidth, kViewerClientHeight,
                                            ViewerMenu(), nullptr)),
      display_(platform_, window_->view()) {
  window_->SetMinimumClientSize(ViewerShell::kMinimumClientWidth,
                                ViewerShell::kMinimumClientHeight);
  window_->move(0, 0);
  ui_.SetOwner(window_.get());
  InstallUiServices(&ui_);
  shell_ = std::make_unique<ViewerShell>(ui_, clock, inputSystem_, display_, *this);
  aids_ = std::make_unique<QtViewAids>(*window_, *shell_, ui_, kViewerSettingsName);
  // Comes last because events delivered from here on use shell_ and aids_, which must both exist.
  window_->SetHandler(this);
}

QtViewerWindow::~QtViewerWindow() {
  // The window may still send events (focus, hide) while it goes; none may reach the shell.
  window_->SetHandler(nullptr);
  // The aids were built on a reference to the shell, so they go before it; the message services
  // stay installed until both are gone.
  aids_.reset();
  shell_.reset();
  InstallUiServices(nullptr);
}

bool QtViewerWindow::Start() {
  window_->show();
  window_->activateWindow();
  window_->raise();
  const bool started = shell_->Start();
  // Set after the shell's start, since the title takes its device text from the display.
  window_->setWindowTitle(QString::fromStdString(TitleWithDevice(kViewerTitle, display_)));
  return started;
}

void QtViewerWindow::OnCommand(int command) { aids_->OnCommand(command, command == kCommandLoad); }

void QtViewerWindow::OnIdle() {
  if (shell_->Idle()) aids_->RefreshTimeline();
  // Files given on the command line are loaded outside any window event.
  aids_->RefreshProblems();
}

void QtViewerWindow::OnKey(const QKeyEvent& event, bool pressed) {
  const KeyCodes codes = forwarder_.Key(event);
  // Releases, and keys without a vk code, go to the forwarder only.
  if (pressed && codes.vk != 0) aids_->OnKey(codes.vk, event.isAutoRepeat());
}

void QtViewerWindow::OnMouse(const QMouseEvent& event) {
  forwarder_.Mouse(event);
  const QPoint at = event.position().toPoint();
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      if (event.button() == Qt::MiddleButton) {
        // Shift is passed on only here, at the press; the moves that follow carry just a position.
        shell_->MouseCameraPress(at.x(), at.y(), event.modifiers().testFlag(Qt::ShiftModifier));
      }
      break;
    case QEvent::MouseButtonRelease:
      if (event.button() == Qt::MiddleButton) shell_->MouseCameraRelease();
      break;
    case QEvent::MouseMove:
      // No button is checked here, so moves outside a drag reach the shell too.
      shell_->MouseCameraMove(at.x(), at.y());
      break;
    default:
      break;
  }
}

void QtViewerWindow::OnWheel(const QWheelEvent& event) {
  forwarder_.Wheel(event);
  // Qt counts in eighths of a degree: one notch of a common wheel gives 120 or -120, and purely
  // sideways scrolling gives 0.
  shell_->MouseCameraWheel(event.angleDelta().y());
}

void QtViewerWindow::OnActivation(bool active) {
  if (active) {
    forwarder_.FocusIn();
    shell_->OnFocusGained();
  } else {
    forwarder_.FocusOut();
    shell_->OnFocusLost();
  }
}

void QtViewerWindow::OnClientResized(int, int, bool minimized) { shell_->OnSize(minimized); }

void QtViewerWindow::OnClientMoved(int x, int y) { shell_->OnMove(x, y); }

void QtViewerWindow::OnFilesDropped(const std::vector<std::string>& paths) {
  shell_->LoadFiles(paths);
  aids_->ShowLoaded();
}

void QtViewerWindow::OnClose() { shell_->OnDestroy(); }

void QtViewerWindow::CloseWindow() {
  // Posted, as a close message would be: the caller (a command, the display's set-up) finishes
  // before the window goes.
  QPointer<QtAppWindow> target(window_.get());
  QMetaObject::invokeMethod(
      window_.get(),
      [target] {
        // The QPointer reads null once the window has been destroyed, so a late call does nothing.
        if (target) target->close();
      },
      Qt::QueuedConnection);
}

// Only schedules a repaint; several calls before the next paint merge into one.
void QtViewerWindow::InvalidateWindow() { window_->view()->update(); }

}  // namespace tervalo
