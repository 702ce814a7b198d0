/*
 * Joins a Qt window to the view aids' core: commands, keys and timeline actions go in to the core,
 * and the Refresh methods and UpdateAidMarks copy its state back to the bar, the panel and the
 * menu. File watching runs through a chain of its own: a watcher signal stamps the debounce and
 * starts a timer, whose ticks reload once the files have been quiet long enough. After a reload
 * the watch list is rebuilt, since the set of files or the files themselves may have been
 * replaced.
 */
#include "render/qt_view_aids.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QString>
#include <QTimer>

#include "charfile/file_io.h"
#include "platform/ui/report.h"
#include "render/view_aid_menu.h"

namespace tervalo {
namespace {

constexpr char kFitSetting[] = "view/fitToCharacter";

// QSettings can be neither copied nor moved; returning the temporary directly builds it in the
// caller's place, so a named local would not compile here.
QSettings ProgramSettings(const char* name) {
  return QSettings(QStringLiteral("Tervalo"), QString::fromLatin1(name));
}

QString FileName(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

QtViewAids::QtViewAids(QtAppWindow& window, ViewAidsCore& core, UiServices& ui,
                       const char* settingsName)
    : window_(window), core_(core), ui_(ui), settingsName_(settingsName) {
  // Read before UpdateAidMarks at the end of the constructor, so the menu's first mark shows the
  // remembered choice.
  core_.aids().fitToCharacter = ProgramSettings(settingsName_).value(kFitSetting, false).toBool();
  timeline_ = new QtTimelineBar;
  QtTimelineBar::Handlers handlers;
  handlers.scrub = [this](int frame) {
    core_.ScrubTo(static_cast<float>(frame));
    core_.DrawNow();
  };
  handlers.playPause = [this] { core_.TogglePlaying(); };
  // Step and jump work out a frame the bar does not know yet, so they refresh it after drawing;
  // scrub gets its frame from the bar and does not.
  handlers.step = [this](int delta) {
    core_.ScrubTo(StepTimelineFrame(core_.CurrentFrame(), delta, core_.PlayRange()));
    core_.DrawNow();
    RefreshTimeline();
  };
  handlers.jump = [this](bool last) {
    const TimelineRange range = core_.PlayRange();
    core_.ScrubTo(last ? range.last : range.first);
    core_.DrawNow();
    RefreshTimeline();
  };
  handlers.speed = [this](double speed) {
    core_.aids().speed = ClampTimelineSpeed(static_cast<float>(speed));
  };
  handlers.loop = [this](bool on) { core_.aids().loop = on; };
  handlers.realTime = [this](bool on) { core_.aids().realTime = on; };
  handlers.editingDone = [this] { window_.view()->setFocus(); };
  timeline_->SetHandlers(std::move(handlers));
  window_.SetBottomBar(timeline_);
  // Must run before the first change is stamped, as both the stamps and the checks read this
  // clock.
  sinceStart_.start();
  watcher_ = new QFileSystemWatcher(&window_);
  QObject::connect(watcher_, &QFileSystemWatcher::fileChanged, &window_,
                   [this](const QString&) { FilesChanged(); });
  reloadTimer_ = new QTimer(&window_);
  // The timer only polls; the debounce decides. With changes at 1000 and 1120 ms and ticks from
  // 1050 on, the tick at 1500 sees 380 ms of quiet and waits, and the one at 1550 sees 430 ms,
  // past the 400 needed, and reloads.
  reloadTimer_->setInterval(50);
  QObject::connect(reloadTimer_, &QTimer::timeout, &window_, [this] { ReloadWhenSettled(); });
  UpdateAidMarks();
}

void QtViewAids::OnCommand(int command, bool loadsFiles) {
  // The cases that return go to methods that set the marks themselves, or, for the picture, change
  // none. The others break out to the shared refresh below.
  switch (command) {
    case kCmdTimeline:
      ShowTimeline(!window_.bottomBarShown());
      return;
    case kCmdProblems:
      ShowProblems(!window_.problemsShown());
      return;
    case kCmdSavePicture:
      SavePictureCommand();
      return;
    case kCmdWatchFiles:
      SetWatchFiles(!watching_);
      return;
    case kCmdFitToCharacter:
      core_.OnCommand(command);
      // Saved after the core has handled the command, so the stored value is the new one.
      ProgramSettings(settingsName_).setValue(kFitSetting, core_.aids().fitToCharacter);
      break;
    default:
      core_.OnCommand(command);
      if (loadsFiles) WatchLoadedFiles();
      break;
  }
  RefreshProblems();
  UpdateAidMarks();
}

void QtViewAids::OnKey(int virtualKey, bool autoRepeat) {
  // Held down, T and P would flicker the bar and the panel: only the first press counts.
  if (virtualKey == kKeyTimeline) {
    if (!autoRepeat) ShowTimeline(!window_.bottomBarShown());
    return;
  }
  if (virtualKey == kKeyProblems) {
    if (!autoRepeat) ShowProblems(!window_.problemsShown());
    return;
  }
  core_.OnKeyDown(virtualKey);
  if (virtualKey == kKeySkeleton) UpdateAidMarks();
}

void QtViewAids::SetFitToCharacter(bool on) {
  core_.SetFitToCharacter(on);
  UpdateAidMarks();
}

void QtViewAids::ShowTimeline(bool shown) {
  window_.ShowBottomBar(shown);
  RefreshTimeline();
  UpdateAidMarks();
}

void QtViewAids::SetWatchFiles(bool on) {
  watching_ = on;
  WatchLoadedFiles();
  UpdateAidMarks();
}

// Rebuilds the watch list from nothing, so it can be called after any load. With watching off it
// also drops a pending change and stops the timer; otherwise a change seen just before would still
// cause a reload.
void QtViewAids::WatchLoadedFiles() {
  // Qt prints a warning when removePaths is given an empty list.
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watching_) {
    debounce_.Done();
    reloadTimer_->stop();
    return;
  }
  for (const std::string& path : core_.loadedFiles()) watcher_->addPath(FileName(path));
}

void QtViewAids::FilesChanged() {
  if (!watching_) return;
  debounce_.Changed(static_cast<std::uint32_t>(sinceStart_.elapsed()));
  // Starting a running QTimer restarts its interval; the quiet time is counted in the debounce, so
  // the ticks can go on undisturbed.
  if (!reloadTimer_->isActive()) reloadTimer_->start();
}

void QtViewAids::ReloadWhenSettled() {
  // The cast keeps the low 32 bits of the elapsed milliseconds, which wrap after about 49.7 days;
  // Due subtracts modulo 2^32 and so still gets the right distance.
  if (!debounce_.Due(static_cast<std::uint32_t>(sinceStart_.elapsed()))) return;
  // Cleared before the reload, so a change reported afterwards starts a new wait and is not lost
  // with the old one.
  debounce_.Done();
  reloadTimer_->stop();
  const std::string refused = core_.ReloadFiles();
  // A file replaced by a rename is no longer the one watched: watch the new one.
  WatchLoadedFiles();
  core_.DrawNow();
  RefreshTimeline();
  RefreshProblems();
  std::string names;
  for (const std::string& path : core_.loadedFiles()) {
    names += (names.empty() ? "" : ", ") + BareFileName(path);
  }
  // An empty string from ReloadFiles means success; otherwise it is the reason shown.
  window_.ShowStatus(refused.empty() ? "Reloaded " + names : "Reload refused: " + refused);
}

void QtViewAids::ShowProblems(bool shown) {
  window_.ShowProblems(shown);
  // Revisions count up from 0, so -1 matches none and the refresh below cannot return early.
  problemsRevision_ = -1;  // the panel lists what is there now
  RefreshProblems();
  UpdateAidMarks();
}

void QtViewAids::RefreshProblems() {
  LoadProblems& problems = core_.problems();
  if (problems.revision() == problemsRevision_) return;
  problemsRevision_ = problems.revision();
  // TakeAdded resets its count, so a refresh forced by showing the panel does not report the same
  // lines as new twice.
  window_.SetProblems(problems.entries(), problems.TakeAdded());
}

void QtViewAids::UpdateAidMarks() {
  window_.SetChecked(kCmdFitToCharacter, core_.aids().fitToCharacter);
  window_.SetChecked(kCmdSkeleton, core_.aids().showSkeleton);
  window_.SetChecked(kCmdTimeline, window_.bottomBarShown());
  window_.SetChecked(kCmdWatchFiles, watching_);
  window_.SetChecked(kCmdProblems, window_.problemsShown());
}

void QtViewAids::RefreshTimeline() {
  // A hidden bar is not kept up to date, which is why ShowTimeline shows it first and refreshes it
  // second.
  if (!window_.bottomBarShown()) return;
  const TimelineRange range = core_.PlayRange();
  timeline_->Show(SliderMinimum(range), SliderMaximum(range), core_.CurrentFrame(),
                  core_.Playing());
}

void QtViewAids::ShowLoaded() {
  WatchLoadedFiles();
  core_.DrawNow();
  RefreshTimeline();
  RefreshProblems();
}

bool QtViewAids::SavePicture(const std::string& path) {
  // The format is named, so the path's extension does not choose it.
  return window_.view()->image().save(FileName(path), "PNG");
}

void QtViewAids::SavePictureCommand() {
  FileDialogRequest request;
  request.filter = "PNG pictures (*.png)|*.png";
  request.defaultExtension = "png";
  request.overwritePrompt = true;
  std::string path;
  // A cancelled dialog ends the command without a message.
  if (!ui_.SaveFileDialog(request, &path) || path.empty()) return;
  if (!SavePicture(path)) {
    ReportError("%s: the picture could not be written", BareFileName(path).c_str());
  }
}

}  // namespace tervalo
