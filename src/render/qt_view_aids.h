// The part of both programs' Qt windows that serves the view aids: the timeline bar under the
// picture, the Problems panel, File > Save Picture, View > Reload on Change and the View menu's
// check marks, with the "Fit to character" choice remembered in the program's settings. A window
// owns one and hands it its menu commands and key presses. For the Qt fronts only.
#pragma once

#include <cstdint>
#include <string>

#include <QElapsedTimer>

#include "platform/ui/qt_app_window.h"
#include "platform/ui/qt_timeline_bar.h"
#include "platform/ui/ui_services.h"
#include "render/reload_debounce.h"
#include "render/view_aids_core.h"

class QFileSystemWatcher;
class QTimer;

namespace tervalo {

class QtViewAids {
 public:
  // window, core and ui (its save dialog asks for the picture's path) are not owned and must
  // outlive this. settingsName is the application name the program's settings are kept under
  // (organisation "Tervalo"); the remembered "Fit to character" choice is read into core's aids
  // here. Puts the timeline bar under window's picture (hidden) and sets the View menu's marks.
  QtViewAids(QtAppWindow& window, ViewAidsCore& core, UiServices& ui, const char* settingsName);
  QtViewAids(const QtViewAids&) = delete;
  QtViewAids& operator=(const QtViewAids&) = delete;

  // A menu command: Timeline, Problems, Save Picture and Reload on Change are carried out here;
  // any other goes to the core, after which a "Fit to character" toggle is remembered, the files
  // watched follow what is loaded when loadsFiles, and the Problems panel and the marks catch up.
  void OnCommand(int command, bool loadsFiles);
  // A key-down by virtual-key code: T and P toggle the timeline and the Problems panel (not on an
  // auto-repeat); any other key goes to the core, B's skeleton toggle then shows in the menu.
  void OnKey(int virtualKey, bool autoRepeat);

  // The preference for this run (--fit), not remembered.
  void SetFitToCharacter(bool on);
  // Reload on change: while on, the loaded files are watched and, once a change has settled,
  // reloaded (ReloadFiles), the outcome shown in the status bar. Off at the start.
  void SetWatchFiles(bool on);
  bool watchingFiles() const { return watching_; }
  // Watches the files the character now comes from (after every load while watching).
  void WatchLoadedFiles();
  // Shows or hides the timeline bar under the picture (T, View > Timeline).
  void ShowTimeline(bool shown);
  // Shows or hides the Problems panel (P, View > Problems), hidden at the start.
  void ShowProblems(bool shown);
  // Writes the picture as last shown to path as PNG; false when it could not be written.
  bool SavePicture(const std::string& path);
  QtTimelineBar& timelineBar() { return *timeline_; }

  // After files were loaded outside a command (the command line, a drop): watches them, draws
  // them at once (even when another window is active) and brings the bar and the panel up.
  void ShowLoaded();
  // The timeline bar, when shown, to the core's range, frame and play state.
  void RefreshTimeline();
  // The Problems panel to the core's list, when that changed since the panel last took it.
  void RefreshProblems();
  // The View menu's check marks from the aids, the bar, the panel and the watching state.
  void UpdateAidMarks();

 private:
  void FilesChanged();
  void ReloadWhenSettled();
  void SavePictureCommand();

  QtAppWindow& window_;
  ViewAidsCore& core_;
  UiServices& ui_;
  const char* settingsName_;
  QtTimelineBar* timeline_ = nullptr;      // owned by the window
  QFileSystemWatcher* watcher_ = nullptr;  // owned by the window
  QTimer* reloadTimer_ = nullptr;          // owned by the window
  QElapsedTimer sinceStart_;
  ReloadDebounce debounce_;
  bool watching_ = false;
  int problemsRevision_ = 0;  // the problem list's revision the panel shows
};

}  // namespace tervalo
