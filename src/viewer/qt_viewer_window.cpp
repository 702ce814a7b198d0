#include "viewer/qt_viewer_window.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QWheelEvent>

#include "charfile/file_io.h"
#include "platform/clock/clock.h"
#include "platform/ui/qt_timeline_bar.h"
#include "platform/ui/report.h"
#include "render/device_title.h"
#include "render/view_aid_menu.h"
#include "viewer/viewer_menu.h"

namespace tervalo {
namespace {

constexpr char kFitSetting[] = "view/fitToCharacter";

QSettings ViewerSettings() { return QSettings(QStringLiteral("Tervalo"), QStringLiteral("Figmont")); }

}  // namespace

QtViewerWindow::QtViewerWindow() : QtViewerWindow(ProgramClock()) {}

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
  shell_->aids().fitToCharacter = ViewerSettings().value(kFitSetting, false).toBool();

  timeline_ = new QtTimelineBar;
  QtTimelineBar::Handlers handlers;
  ViewerShell& shell = *shell_;
  handlers.scrub = [this, &shell](int frame) {
    shell.ScrubTo(static_cast<float>(frame));
    shell.DrawNow();
  };
  handlers.playPause = [&shell] { shell.animation().playing = !shell.animation().playing; };
  handlers.step = [this, &shell](int delta) {
    shell.ScrubTo(StepTimelineFrame(shell.animation().currentFrame, delta, shell.PlayRange()));
    shell.DrawNow();
    RefreshTimeline();
  };
  handlers.jump = [this, &shell](bool last) {
    const TimelineRange range = shell.PlayRange();
    shell.ScrubTo(last ? range.last : range.first);
    shell.DrawNow();
    RefreshTimeline();
  };
  handlers.speed = [&shell](double speed) {
    shell.aids().speed = ClampTimelineSpeed(static_cast<float>(speed));
  };
  handlers.loop = [&shell](bool on) { shell.aids().loop = on; };
  handlers.realTime = [&shell](bool on) { shell.aids().realTime = on; };
  handlers.editingDone = [this] { window_->view()->setFocus(); };
  timeline_->SetHandlers(std::move(handlers));
  window_->SetBottomBar(timeline_);
  sinceStart_.start();
  watcher_ = new QFileSystemWatcher(window_.get());
  QObject::connect(watcher_, &QFileSystemWatcher::fileChanged, window_.get(),
                   [this](const QString&) { FilesChanged(); });
  reloadTimer_ = new QTimer(window_.get());
  reloadTimer_->setInterval(50);
  QObject::connect(reloadTimer_, &QTimer::timeout, window_.get(), [this] { ReloadWhenSettled(); });
  UpdateAidMarks();
  window_->SetHandler(this);
}

void QtViewerWindow::SetFitToCharacter(bool on) {
  shell_->SetFitToCharacter(on);
  UpdateAidMarks();
}

void QtViewerWindow::ShowTimeline(bool shown) {
  window_->ShowBottomBar(shown);
  RefreshTimeline();
  UpdateAidMarks();
}

void QtViewerWindow::SetWatchFiles(bool on) {
  watching_ = on;
  WatchLoadedFiles();
  UpdateAidMarks();
}

void QtViewerWindow::WatchLoadedFiles() {
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watching_) {
    debounce_.Done();
    reloadTimer_->stop();
    return;
  }
  for (const std::string& path : (*shell_).loadedFiles()) {
    watcher_->addPath(QFile::decodeName(QByteArray::fromStdString(path)));
  }
}

void QtViewerWindow::FilesChanged() {
  if (!watching_) return;
  debounce_.Changed(static_cast<std::uint32_t>(sinceStart_.elapsed()));
  if (!reloadTimer_->isActive()) reloadTimer_->start();
}

void QtViewerWindow::ReloadWhenSettled() {
  if (!debounce_.Due(static_cast<std::uint32_t>(sinceStart_.elapsed()))) return;
  debounce_.Done();
  reloadTimer_->stop();
  const std::string refused = (*shell_).ReloadFiles();
  // A file replaced by a rename is no longer the one watched: watch the new one.
  WatchLoadedFiles();
  (*shell_).DrawNow();
  RefreshTimeline();
  RefreshProblems();
  std::string names;
  for (const std::string& path : (*shell_).loadedFiles()) {
    names += (names.empty() ? "" : ", ") + BareFileName(path);
  }
  window_->ShowStatus(refused.empty() ? "Reloaded " + names : "Reload refused: " + refused);
}

void QtViewerWindow::ShowProblems(bool shown) {
  window_->ShowProblems(shown);
  problemsRevision_ = -1;  // the panel lists what is there now
  RefreshProblems();
  UpdateAidMarks();
}

void QtViewerWindow::RefreshProblems() {
  LoadProblems& problems = (*shell_).problems();
  if (problems.revision() == problemsRevision_) return;
  problemsRevision_ = problems.revision();
  window_->SetProblems(problems.entries(), problems.TakeAdded());
}

void QtViewerWindow::UpdateAidMarks() {
  window_->SetChecked(kCmdFitToCharacter, shell_->aids().fitToCharacter);
  window_->SetChecked(kCmdSkeleton, shell_->aids().showSkeleton);
  window_->SetChecked(kCmdTimeline, window_->bottomBarShown());
  window_->SetChecked(kCmdWatchFiles, watching_);
  window_->SetChecked(kCmdProblems, window_->problemsShown());
}

void QtViewerWindow::RefreshTimeline() {
  if (!window_->bottomBarShown()) return;
  const TimelineRange range = shell_->PlayRange();
  timeline_->Show(SliderMinimum(range), SliderMaximum(range), shell_->animation().currentFrame,
                  shell_->animation().playing);
}

bool QtViewerWindow::SavePicture(const std::string& path) {
  return window_->view()->image().save(QFile::decodeName(QByteArray::fromStdString(path)), "PNG");
}

void QtViewerWindow::SavePictureCommand() {
  FileDialogRequest request;
  request.filter = "PNG pictures (*.png)|*.png";
  request.defaultExtension = "png";
  request.overwritePrompt = true;
  std::string path;
  if (!ui_.SaveFileDialog(request, &path) || path.empty()) return;
  if (!SavePicture(path)) {
    ReportError("%s: the picture could not be written", BareFileName(path).c_str());
  }
}

QtViewerWindow::~QtViewerWindow() {
  // The window may still send events (focus, hide) while it goes; none may reach the shell.
  window_->SetHandler(nullptr);
  shell_.reset();
  InstallUiServices(nullptr);
}

bool QtViewerWindow::Start() {
  window_->show();
  window_->activateWindow();
  window_->raise();
  const bool started = shell_->Start();
  window_->setWindowTitle(QString::fromStdString(TitleWithDevice(kViewerTitle, display_)));
  return started;
}

void QtViewerWindow::OnCommand(int command) {
  switch (command) {
    case kCmdTimeline:
      ShowTimeline(!window_->bottomBarShown());
      return;
    case kCmdProblems:
      ShowProblems(!window_->problemsShown());
      return;
    case kCmdSavePicture:
      SavePictureCommand();
      return;
    case kCmdWatchFiles:
      SetWatchFiles(!watching_);
      return;
    case kCmdFitToCharacter:
      shell_->OnCommand(command);
      ViewerSettings().setValue(kFitSetting, shell_->aids().fitToCharacter);
      break;
    default:
      shell_->OnCommand(command);
      if (command == kCommandLoad) WatchLoadedFiles();
      break;
  }
  RefreshProblems();
  UpdateAidMarks();
}

void QtViewerWindow::OnIdle() {
  if (shell_->Idle()) RefreshTimeline();
  // Files given on the command line are loaded outside any window event.
  RefreshProblems();
}

void QtViewerWindow::OnKey(const QKeyEvent& event, bool pressed) {
  const KeyCodes codes = forwarder_.Key(event);
  if (!pressed || codes.vk == 0) return;
  if (codes.vk == kKeyTimeline && !event.isAutoRepeat()) {
    ShowTimeline(!window_->bottomBarShown());
    return;
  }
  if (codes.vk == kKeyProblems && !event.isAutoRepeat()) {
    ShowProblems(!window_->problemsShown());
    return;
  }
  shell_->OnKeyDown(codes.vk);
  if (codes.vk == kKeySkeleton) UpdateAidMarks();
}

void QtViewerWindow::OnMouse(const QMouseEvent& event) {
  forwarder_.Mouse(event);
  const QPoint at = event.position().toPoint();
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      if (event.button() == Qt::MiddleButton) {
        shell_->MouseCameraPress(at.x(), at.y(), event.modifiers().testFlag(Qt::ShiftModifier));
      }
      break;
    case QEvent::MouseButtonRelease:
      if (event.button() == Qt::MiddleButton) shell_->MouseCameraRelease();
      break;
    case QEvent::MouseMove:
      shell_->MouseCameraMove(at.x(), at.y());
      break;
    default:
      break;
  }
}

void QtViewerWindow::OnWheel(const QWheelEvent& event) {
  forwarder_.Wheel(event);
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
  WatchLoadedFiles();
  // Shown at once, even when the drop came from another, active window.
  shell_->DrawNow();
  RefreshTimeline();
  RefreshProblems();
}

void QtViewerWindow::OnClose() { shell_->OnDestroy(); }

void QtViewerWindow::CloseWindow() {
  // Posted, as a close message would be: the caller (a command, the display's set-up) finishes
  // before the window goes.
  QPointer<QtAppWindow> target(window_.get());
  QMetaObject::invokeMethod(
      window_.get(),
      [target] {
        if (target) target->close();
      },
      Qt::QueuedConnection);
}

void QtViewerWindow::InvalidateWindow() { window_->view()->update(); }

}  // namespace tervalo
