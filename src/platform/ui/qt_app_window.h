// The programs' main window on Qt Widgets: a client area that shows the frames the display
// blits to it, a menu built from a MenuEntry table (with check marks, radio groups and context
// menus from the same tables), the idle pass as a zero-interval timer that runs only while the
// window is active and not minimised, and every window event handed to one handler. For the Qt
// fronts only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include "platform/gfx/gfx_window.h"
#include "platform/ui/load_problem.h"
#include "platform/ui/menu_table.h"

class QAction;
class QActionGroup;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QStatusBar;
class QDockWidget;
class QTimer;
class QTreeWidget;
class QWheelEvent;

namespace tervalo {

class QtAppWindow;

// What a front does with the window's events. Every call comes from the window's event handling;
// the idle pass never runs while another call is in progress (a modal box or dialog opened by a
// handler runs its own event loop, and the idle timer waits until the handler returns).
class QtAppWindowHandler {
 public:
  virtual ~QtAppWindowHandler() = default;
  virtual void OnCommand(int /*command*/) {}
  virtual void OnIdle() {}
  // Presses (auto-repeats included) and releases reaching the client area.
  virtual void OnKey(const QKeyEvent& /*event*/, bool /*pressed*/) {}
  virtual void OnMouse(const QMouseEvent& /*event*/) {}
  virtual void OnWheel(const QWheelEvent& /*event*/) {}
  // The user asked for a context menu in the client area (WM_CONTEXTMENU). With the right
  // button (x, y) is the pointer; from the keyboard (the Menu key, Shift+F10) it is a point in
  // the client area, its centre unless the platform picks another. Client pixels.
  virtual void OnContextMenu(int /*x*/, int /*y*/, bool /*fromKeyboard*/) {}
  // A menu of the menu bar or one of its submenus is about to open (WM_INITMENUPOPUP): the place
  // to bring its marks up to date with SetChecked. Context menus get their marks when shown.
  virtual void OnMenuOpening(QMenu& /*menu*/) {}
  // The window became the active window (it has the keyboard) or stopped being it.
  virtual void OnActivation(bool /*active*/) {}
  // The client area's size in pixels; minimized when the window was minimised (the size is
  // then the last one it had). Also sent when a minimised window is restored.
  virtual void OnClientResized(int /*width*/, int /*height*/, bool /*minimized*/) {}
  // The client area's top-left corner in screen coordinates.
  virtual void OnClientMoved(int /*x*/, int /*y*/) {}
  // Local files dropped on the window, in the file system's encoding.
  virtual void OnFilesDropped(const std::vector<std::string>& /*paths*/) {}
  // The window is closing (the last call before it goes).
  virtual void OnClose() {}
};

// The client area: a GfxWindow whose frames are kept in an image and painted from it. White
// until the first frame; a size change starts it white again.
class QtFrameView final : public QWidget, public GfxWindow {
 public:
  explicit QtFrameView(QWidget* parent = nullptr);

  RECT ClientRectOnScreen() const override;
  void ShowFrame(const ArgbImage& frame, int x, int y) override;

  // The client area as last shown, one pixel per client pixel (Format_RGB32).
  const QImage& image() const { return image_; }
  int framesShown() const { return framesShown_; }
  void SetPreferredSize(QSize size) { preferred_ = size; }
  QSize sizeHint() const override { return preferred_; }
  void SetHandler(QtAppWindowHandler* handler) { handler_ = handler; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  friend class QtAppWindow;
  void EnsureImageSize();

  QtAppWindowHandler* handler_ = nullptr;
  QtAppWindow* owner_ = nullptr;
  QImage image_;
  QSize preferred_{640, 480};
  int framesShown_ = 0;
};

class QtAppWindow final : public QMainWindow {
 public:
  // title is UTF-8; the client area starts at clientWidth × clientHeight; handler (not owned,
  // may be null) receives the events.
  QtAppWindow(const std::string& title, int clientWidth, int clientHeight,
              const std::vector<MenuEntry>& menu, QtAppWindowHandler* handler);
  ~QtAppWindow() override;

  // Null stops every call to the old handler (set it before the handler goes).
  void SetHandler(QtAppWindowHandler* handler);
  QtFrameView* view() const { return view_; }

  // The client area cannot be made smaller than width × height.
  void SetMinimumClientSize(int width, int height);
  // The client area keeps width × height whatever the user does (the window cannot be resized).
  void FixClientSize(int width, int height);
  // The menu's action for a command id, or null.
  QAction* FindAction(int command) const;
  // Check marks: an entry shows one only after SetChecked (a radio group's entries always take
  // one, as a bullet); choosing it does not change it. Checking an entry of a radio group clears
  // the marks of the group's other entries.
  void SetChecked(int command, bool checked);
  bool IsChecked(int command) const;
  void SetEnabled(int command, bool enabled);
  // A pop-up menu of entries (radio groups as in the main menu) at a screen position; a chosen
  // entry goes to OnCommand. Blocks until the menu closes. Entries show the marks of the main
  // menu's entries with their command ids, or, given marks, the marks listed there (a command
  // not listed has none).
  void ShowContextMenu(const std::vector<MenuEntry>& entries, const QPoint& globalPosition);
  void ShowContextMenu(const std::vector<MenuEntry>& entries, const QPoint& globalPosition,
                       const std::map<int, bool>& marks);
  // Raises and activates the window again when it is shown and not minimised. A modal box or
  // dialog takes the activation, and without a window manager nothing gives it back; handler
  // calls during which the window lost it to a window that has gone call this on their way out.
  void ReturnActivation();
  // Whether the idle timer is running (the window is active and not minimised).
  bool idleRunning() const;
  // Sends command to the handler as if it had been chosen from the menu.
  void DispatchCommand(int command);
  // A bar under the client area (the timeline), hidden until ShowBottomBar; the window takes
  // ownership. Showing or hiding it grows or shrinks the window by its height, so the client
  // area keeps its size.
  void SetBottomBar(QWidget* bar);
  void ShowBottomBar(bool shown);
  bool bottomBarShown() const;
  // A line in the status bar under the picture (made on first use, the window growing by its
  // height so the client area keeps its size).
  void ShowStatus(const std::string& text);
  // The status bar's text; empty before the first ShowStatus.
  std::string statusText() const;
  // The Problems panel: a dockable list of rows (file, problem) under the picture, made and
  // shown by the first ShowProblems(true); showing or hiding it grows or shrinks the window as
  // the bottom bar does. SetProblems replaces the rows; added of them are new, and once the
  // panel has been shown their count goes to the status bar. Before that nothing is shown.
  void SetProblems(const std::vector<LoadProblem>& rows, int added);
  void ShowProblems(bool shown);
  bool problemsShown() const;
  // The panel's list (null until first shown): a row per problem, the file's bare name in
  // column 0 (its path as tool tip) and the text in column 1.
  QTreeWidget* problemList() const { return problemList_; }

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class QtFrameView;
  // Counts handler calls in progress, so the idle pass never runs inside one, and notes whether
  // the window was active when the outermost one began.
  class HandlerCall {
   public:
    explicit HandlerCall(QtAppWindow& window) : window_(window) {
      if (window_.handlerDepth_++ == 0) window_.activeAtCallStart_ = window_.isActiveWindow();
    }
    ~HandlerCall() {
      if (--window_.handlerDepth_ == 0) window_.AfterHandlerCall();
    }

   private:
    QtAppWindow& window_;
  };

  // What one build of a menu table collects: the main menu registers its ids and popups, a
  // context menu keeps its radio groups to itself.
  struct MenuBuild {
    bool mainMenu = false;
    QObject* groupParent = nullptr;
    std::map<int, QActionGroup*> groups;
  };

  void AddEntries(QMenu* menu, const std::vector<MenuEntry>& entries, MenuBuild& build);
  QAction* MakeAction(const MenuEntry& entry, QObject* parent, MenuBuild& build);
  void RestoreMarks(QAction* chosen);
  void ExecContextMenu(const std::vector<MenuEntry>& entries, const QPoint& globalPosition,
                       const std::map<int, bool>* marks);
  void AfterHandlerCall();
  void UpdateIdleTimer();
  void RunIdle();
  void ReportClientSize(bool minimized);
  void FillProblemList();

  QtAppWindowHandler* handler_;
  QtFrameView* view_;
  QTimer* idleTimer_;
  QWidget* bottomBar_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QDockWidget* problemsDock_ = nullptr;
  QTreeWidget* problemList_ = nullptr;
  std::vector<LoadProblem> problems_;
  std::map<int, QAction*> actions_;
  std::map<int, bool> checked_;
  std::map<int, std::vector<int>> radioPeers_;  // a main menu radio entry's whole group
  int handlerDepth_ = 0;
  bool activeAtCallStart_ = false;
  bool wasMinimized_ = false;
  bool closed_ = false;
};

}  // namespace tervalo
