/*
 * Joins the Qt window to ToolShell in both directions. Window events arrive in the On... handlers,
 * are turned into the arguments the shell expects and passed on, with commands and keys going
 * through aids_ first; the shell's own requests come back through the ToolWindowHost methods and
 * act on window_. Create has to run before anything can be drawn, as it gives the display its view
 * and starts the shell. While busy_ is above zero OnIdle draws no frames.
 */
#include "motiontool/qt_parvo_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include <map>

#include "motiontool/qt_motion_list_dialog.h"
#include "motiontool/tool_commands.h"
#include "motiontool/tool_menus.h"
#include "platform/input/qt_key_map.h"
#include "render/device_title.h"

namespace tervalo {
namespace {

// The settings (the remembered "Fit to character" choice) are kept under this program name.
constexpr char kParvoSettingsName[] = "Parvo";

}  // namespace

// The shell receives this object as its host before window_ exists, so its constructor may store
// the reference but must not call the host. The window and then the view aids follow, each needing
// what was made before it.
ParvoWindow::ParvoWindow(GfxPlatform& platform, UiServices& ui, const Clock& clock)
    : display_(platform),
      shell_(display_, ui, clock, *this),
      window_(std::make_unique<QtAppWindow>(kToolWindowTitle, kToolClientWidth, kToolClientHeight,
                                            ToolMainMenu(), this)),
      quit_([](int code) { QCoreApplication::exit(code); }) {
  window_->setObjectName(QStringLiteral("ParvoViewer"));
  window_->SetMinimumClientSize(kToolMinimumClientWidth, kToolMinimumClientHeight);
  window_->setWindowFlag(Qt::WindowStaysOnTopHint);
  // Puts the shell's starting values into the menu as check marks. This calls back into
  // SetMenuCheck, so window_ must already be made.
  shell_.OnInitMenuPopup();
  aids_ = std::make_unique<QtViewAids>(*window_, shell_, ui, kParvoSettingsName);
  display_.SetCloseWindowCallback([this] {
    // The display gives up from inside a handler or Create: close once that has returned.
    QMetaObject::invokeMethod(
        window_.get(), [this] { window_->close(); }, Qt::QueuedConnection);
  });
}

ParvoWindow::~ParvoWindow() {
  // The handler is detached first, so that no window event reaches this object while it is taken
  // apart. The display then lets go of the view, because window_ is destroyed before display_.
  window_->SetHandler(nullptr);
  display_.ReleaseDisplay();
  display_.SetWindow(nullptr);
}

bool ParvoWindow::Create() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = window_->size();
  if (screen != nullptr) {
    const QRect area = screen->geometry();
    // Half the window's width is taken from the screen's middle: on a screen 1920 wide starting at
    // 0, a window 640 wide is placed at 960 - 320 = 640. The area's own origin is added for a
    // screen that does not start at 0.
    window_->move(area.x() + area.width() / 2 - size.width() / 2,
                  area.y() + area.height() / 2 - size.height() / 2);
  }
  window_->show();
  window_->activateWindow();
  window_->raise();
  // The display needs the view before Start, which opens it. The title is composed afterwards,
  // when the outcome of opening the device is known.
  display_.SetWindow(window_->view());
  const bool started = SUCCEEDED(shell_.Start());
  window_->setWindowTitle(QString::fromStdString(TitleWithDevice(kToolWindowTitle, display_)));
  return started;
}

bool ParvoWindow::LoadFiles(const std::vector<std::string>& paths,
                            std::vector<std::string>* skipped, std::vector<std::string>* failed) {
  // A count and not a flag: files dropped while a load's message is up start a second load, and
  // frames stay held until the outer one is done too.
  ++busy_;
  const bool ok = shell_.LoadFiles(paths, skipped, failed);
  --busy_;
  aids_->WatchLoadedFiles();
  aids_->RefreshProblems();
  return ok;
}

void ParvoWindow::OnCommand(int command) {
  // The second argument is true for the commands that can change which files are loaded: the two
  // loads and New.
  aids_->OnCommand(command, command == kCmdTceLoad || command == kCmdTaeLoad || command == kCmdNew);
}

void ParvoWindow::OnIdle() {
  // The timeline is refreshed after the frame, so it shows the position the frame has just moved
  // to.
  if (busy_ == 0 && shell_.WantsFrames()) {
    shell_.RunToolFrame();
    aids_->RefreshTimeline();
  }
}

void ParvoWindow::OnKey(const QKeyEvent& event, bool pressed) {
  if (!pressed) return;
  // Key-down messages repeat while a key is held, so auto-repeats count as well.
  const KeyCodes codes = MapQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
  // A vk of 0 means the key has no counterpart among the virtual keys, and it is dropped.
  if (codes.vk != 0) aids_->OnKey(codes.vk, event.isAutoRepeat());
}

void ParvoWindow::OnMouse(const QMouseEvent& event) {
  const QPoint client = event.position().toPoint();
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it counts as a press; otherwise a
    // drag begun with a quick second click would not start.
    case QEvent::MouseButtonDblClick:
      if (event.button() == Qt::LeftButton) shell_.OnLButtonDown();
      if (event.button() == Qt::MiddleButton) {
        shell_.MouseCameraPress(client.x(), client.y(),
                                event.modifiers().testFlag(Qt::ShiftModifier));
      }
      break;
    case QEvent::MouseButtonRelease:
      if (event.button() == Qt::LeftButton) shell_.OnLButtonUp();
      if (event.button() == Qt::MiddleButton) shell_.MouseCameraRelease();
      break;
    case QEvent::MouseMove:
      shell_.OnMouseMove(client.x(), client.y());
      shell_.MouseCameraMove(client.x(), client.y());
      break;
    default:
      break;
  }
}

void ParvoWindow::OnWheel(const QWheelEvent& event) {
  shell_.MouseCameraWheel(event.angleDelta().y());
}

void ParvoWindow::OnContextMenu(int x, int y, bool fromKeyboard) {
  // WM_CONTEXTMENU carries the pointer in screen coordinates, or (-1, -1) from the keyboard.
  if (fromKeyboard) {
    shell_.OnContextMenu(-1, -1);
    return;
  }
  // The position comes relative to the view, while the shell and the menu work in screen
  // coordinates.
  const QPoint screen = window_->view()->mapToGlobal(QPoint(x, y));
  shell_.OnContextMenu(screen.x(), screen.y());
}

void ParvoWindow::OnMenuOpening(QMenu&) { shell_.OnInitMenuPopup(); }

void ParvoWindow::OnActivation(bool active) {
  if (active) {
    shell_.OnSetFocus();
  } else {
    shell_.OnKillFocus();
  }
}

void ParvoWindow::OnClientResized(int, int, bool minimized) {
  // Minimised is tested first, since a window can be minimised and still count as maximised.
  shell_.OnSize(minimized                ? WindowSizeKind::kMinimized
                : window_->isMaximized() ? WindowSizeKind::kMaximized
                                         : WindowSizeKind::kRestored);
}

void ParvoWindow::OnClientMoved(int x, int y) { shell_.OnMove(x, y); }

void ParvoWindow::OnFilesDropped(const std::vector<std::string>& paths) {
  ++busy_;
  shell_.LoadFiles(paths, nullptr, nullptr);
  --busy_;
  aids_->ShowLoaded();
}

void ParvoWindow::OnClose() {
  // A window can be closed more than once, but the shell must release its display and end the loop
  // a single time.
  if (destroyed_) return;
  destroyed_ = true;
  shell_.OnDestroy();
}

void ParvoWindow::SetMenuCheck(int command, bool checked) { window_->SetChecked(command, checked); }

void ParvoWindow::ShowContextMenu(int x, int y, const ToolMenuChecks& checks) {
  std::map<int, bool> marks;
  // These two groups have three commands each, which the fixed 3 relies on; the drag group has two
  // and gets its own loop.
  for (const int* group : {kRenderModeCommands, kAxisCommands}) {
    for (int i = 0; i < 3; ++i) marks[group[i]] = checks.IsChecked(group[i]);
  }
  for (int command : kDragModeCommands) marks[command] = checks.IsChecked(command);
  QPoint at(x, y);
  if (x == -1 && y == -1) {
    // Taken literally this would open the menu at the screen's corner, far from the window.
    const QtFrameView& view = *window_->view();
    at = view.mapToGlobal(QPoint(view.width() / 2, view.height() / 2));
  }
  window_->ShowContextMenu(ToolContextMenu().items, at, marks);
}

void ParvoWindow::DestroyWindow() { window_->close(); }

void ParvoWindow::InvalidateWindow() { window_->view()->update(); }

void ParvoWindow::PostQuitMessage(int exitCode) {
  if (quit_) quit_(exitCode);
}

int ParvoWindow::ChooseMotion(const std::vector<MotionListEntry>& motions, int currentMotion) {
  return ChooseMotionFromList(motions, currentMotion, window_.get());
}

}  // namespace tervalo
