#include "motiontool/qt_parvo_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QSettings>
#include <QWheelEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScreen>

#include <map>

#include "charfile/file_io.h"
#include "motiontool/qt_motion_list_dialog.h"
#include "motiontool/tool_commands.h"
#include "motiontool/tool_menus.h"
#include "platform/input/qt_key_map.h"
#include "platform/ui/qt_timeline_bar.h"
#include "platform/ui/report.h"
#include "render/device_title.h"
#include "render/view_aid_menu.h"

namespace tervalo {
namespace {

constexpr char kFitSetting[] = "view/fitToCharacter";

QSettings ParvoSettings() { return QSettings(QStringLiteral("Tervalo"), QStringLiteral("Parvo")); }

}  // namespace

ParvoWindow::ParvoWindow(GfxPlatform& platform, UiServices& ui, const Clock& clock)
    : display_(platform),
      shell_(display_, ui, clock, *this),
      window_(std::make_unique<QtAppWindow>(kToolWindowTitle, kToolClientWidth, kToolClientHeight,
                                            ToolMainMenu(), this)),
      quit_([](int code) { QCoreApplication::exit(code); }) {
  window_->setObjectName(QStringLiteral("ParvoViewer"));
  window_->SetMinimumClientSize(kToolMinimumClientWidth, kToolMinimumClientHeight);
  window_->setWindowFlag(Qt::WindowStaysOnTopHint);
  shell_.OnInitMenuPopup();
  shell_.aids().fitToCharacter = ParvoSettings().value(kFitSetting, false).toBool();
  timeline_ = new QtTimelineBar;
  QtTimelineBar::Handlers handlers;
  handlers.scrub = [this](int frame) {
    shell_.ScrubTo(static_cast<float>(frame));
    shell_.DrawNow();
  };
  handlers.playPause = [this] {
    PlaybackState& playback = shell_.character().playback;
    playback.playing = playback.playing != 0 ? 0 : 1;
  };
  handlers.step = [this](int delta) {
    shell_.ScrubTo(
        StepTimelineFrame(shell_.character().playback.currentFrame, delta, shell_.PlayRange()));
    shell_.DrawNow();
    RefreshTimeline();
  };
  handlers.jump = [this](bool last) {
    const TimelineRange range = shell_.PlayRange();
    shell_.ScrubTo(last ? range.last : range.first);
    shell_.DrawNow();
    RefreshTimeline();
  };
  handlers.speed = [this](double speed) {
    shell_.aids().speed = ClampTimelineSpeed(static_cast<float>(speed));
  };
  handlers.loop = [this](bool on) { shell_.aids().loop = on; };
  handlers.realTime = [this](bool on) { shell_.aids().realTime = on; };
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
  display_.SetCloseWindowCallback([this] {
    // The display gives up from inside a handler or Create: close once that has returned.
    QMetaObject::invokeMethod(
        window_.get(), [this] { window_->close(); }, Qt::QueuedConnection);
  });
}

ParvoWindow::~ParvoWindow() {
  window_->SetHandler(nullptr);
  display_.ReleaseDisplay();
  display_.SetWindow(nullptr);
}

bool ParvoWindow::Create() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = window_->size();
  if (screen != nullptr) {
    const QRect area = screen->geometry();
    window_->move(area.x() + area.width() / 2 - size.width() / 2,
                  area.y() + area.height() / 2 - size.height() / 2);
  }
  window_->show();
  window_->activateWindow();
  window_->raise();
  display_.SetWindow(window_->view());
  const bool started = SUCCEEDED(shell_.Start());
  window_->setWindowTitle(QString::fromStdString(TitleWithDevice(kToolWindowTitle, display_)));
  return started;
}

bool ParvoWindow::LoadFiles(const std::vector<std::string>& paths,
                            std::vector<std::string>* skipped, std::vector<std::string>* failed) {
  ++busy_;
  const bool ok = shell_.LoadFiles(paths, skipped, failed);
  --busy_;
  WatchLoadedFiles();
  RefreshProblems();
  return ok;
}

void ParvoWindow::SetFitToCharacter(bool on) {
  shell_.SetFitToCharacter(on);
  UpdateAidMarks();
}

void ParvoWindow::ShowTimeline(bool shown) {
  window_->ShowBottomBar(shown);
  RefreshTimeline();
  UpdateAidMarks();
}

bool ParvoWindow::SavePicture(const std::string& path) {
  return window_->view()->image().save(QFile::decodeName(QByteArray::fromStdString(path)), "PNG");
}

void ParvoWindow::SetWatchFiles(bool on) {
  watching_ = on;
  WatchLoadedFiles();
  UpdateAidMarks();
}

void ParvoWindow::WatchLoadedFiles() {
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watching_) {
    debounce_.Done();
    reloadTimer_->stop();
    return;
  }
  for (const std::string& path : shell_.loadedFiles()) {
    watcher_->addPath(QFile::decodeName(QByteArray::fromStdString(path)));
  }
}

void ParvoWindow::FilesChanged() {
  if (!watching_) return;
  debounce_.Changed(static_cast<std::uint32_t>(sinceStart_.elapsed()));
  if (!reloadTimer_->isActive()) reloadTimer_->start();
}

void ParvoWindow::ReloadWhenSettled() {
  if (!debounce_.Due(static_cast<std::uint32_t>(sinceStart_.elapsed()))) return;
  debounce_.Done();
  reloadTimer_->stop();
  const std::string refused = shell_.ReloadFiles();
  // A file replaced by a rename is no longer the one watched: watch the new one.
  WatchLoadedFiles();
  shell_.DrawNow();
  RefreshTimeline();
  RefreshProblems();
  std::string names;
  for (const std::string& path : shell_.loadedFiles()) {
    names += (names.empty() ? "" : ", ") + BareFileName(path);
  }
  window_->ShowStatus(refused.empty() ? "Reloaded " + names : "Reload refused: " + refused);
}

void ParvoWindow::ShowProblems(bool shown) {
  window_->ShowProblems(shown);
  problemsRevision_ = -1;  // the panel lists what is there now
  RefreshProblems();
  UpdateAidMarks();
}

void ParvoWindow::RefreshProblems() {
  LoadProblems& problems = shell_.problems();
  if (problems.revision() == problemsRevision_) return;
  problemsRevision_ = problems.revision();
  window_->SetProblems(problems.entries(), problems.TakeAdded());
}

void ParvoWindow::UpdateAidMarks() {
  window_->SetChecked(kCmdFitToCharacter, shell_.aids().fitToCharacter);
  window_->SetChecked(kCmdSkeleton, shell_.aids().showSkeleton);
  window_->SetChecked(kCmdTimeline, window_->bottomBarShown());
  window_->SetChecked(kCmdWatchFiles, watching_);
  window_->SetChecked(kCmdProblems, window_->problemsShown());
}

void ParvoWindow::RefreshTimeline() {
  if (!window_->bottomBarShown()) return;
  const TimelineRange range = shell_.PlayRange();
  const PlaybackState& playback = shell_.character().playback;
  timeline_->Show(SliderMinimum(range), SliderMaximum(range), playback.currentFrame,
                  playback.playing != 0);
}

void ParvoWindow::SavePictureCommand() {
  FileDialogRequest request;
  request.filter = "PNG pictures (*.png)|*.png";
  request.defaultExtension = "png";
  request.overwritePrompt = true;
  std::string path;
  if (!shell_.ui().SaveFileDialog(request, &path) || path.empty()) return;
  if (!SavePicture(path)) {
    ReportError("%s: the picture could not be written", BareFileName(path).c_str());
  }
}

void ParvoWindow::OnCommand(int command) {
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
      shell_.OnCommand(command);
      ParvoSettings().setValue(kFitSetting, shell_.aids().fitToCharacter);
      break;
    default:
      shell_.OnCommand(command);
      if (command == kCmdTceLoad || command == kCmdTaeLoad || command == kCmdNew) {
        WatchLoadedFiles();
      }
      break;
  }
  RefreshProblems();
  UpdateAidMarks();
}

void ParvoWindow::OnIdle() {
  if (busy_ == 0 && shell_.WantsFrames()) {
    shell_.RunToolFrame();
    RefreshTimeline();
  }
}

void ParvoWindow::OnKey(const QKeyEvent& event, bool pressed) {
  if (!pressed) return;
  // Key-down messages repeat while a key is held, so auto-repeats count as well.
  const KeyCodes codes = MapQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
  if (codes.vk == 0) return;
  if (codes.vk == kKeyTimeline) {
    if (!event.isAutoRepeat()) ShowTimeline(!window_->bottomBarShown());
    return;
  }
  if (codes.vk == kKeyProblems) {
    if (!event.isAutoRepeat()) ShowProblems(!window_->problemsShown());
    return;
  }
  shell_.OnKeyDown(codes.vk);
  if (codes.vk == kKeySkeleton) UpdateAidMarks();
}

void ParvoWindow::OnMouse(const QMouseEvent& event) {
  const QPoint client = event.position().toPoint();
  switch (event.type()) {
    case QEvent::MouseButtonPress:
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
  shell_.OnSize(minimized                ? WindowSizeKind::kMinimized
                : window_->isMaximized() ? WindowSizeKind::kMaximized
                                         : WindowSizeKind::kRestored);
}

void ParvoWindow::OnClientMoved(int x, int y) { shell_.OnMove(x, y); }

void ParvoWindow::OnFilesDropped(const std::vector<std::string>& paths) {
  LoadFiles(paths, nullptr, nullptr);
  // Shown at once, even when the drop came from another, active window.
  shell_.DrawNow();
  RefreshTimeline();
  RefreshProblems();
}

void ParvoWindow::OnClose() {
  if (destroyed_) return;
  destroyed_ = true;
  shell_.OnDestroy();
}

void ParvoWindow::SetMenuCheck(int command, bool checked) { window_->SetChecked(command, checked); }

void ParvoWindow::ShowContextMenu(int x, int y, const ToolMenuChecks& checks) {
  std::map<int, bool> marks;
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
