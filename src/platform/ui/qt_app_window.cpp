/*
 * Turns Qt's widget events into calls on one handler and copies incoming frames into an image that
 * painting draws. The view forwards its input and size changes through its owning window, and that
 * window adds menu, idle, activation, move, drop and close events. Handler calls are wrapped in a
 * HandlerCall, whose depth count keeps the idle pass out of nested event loops and decides when
 * activation is handed back. Check marks live in a map keyed by command id; the actions in the
 * menus only mirror it. Bars and panels resize the window as they come and go, so that the client
 * area keeps its size.
 */
#include "platform/ui/qt_app_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileInfo>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace tervalo {

// The opaque-paint attribute tells Qt not to clear the background first, which holds because
// paintEvent covers the whole widget. Mouse tracking delivers moves with no button held.
QtFrameView::QtFrameView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  EnsureImageSize();
}

// Right and bottom are exclusive: a 640 by 480 view at (100, 50) gives 100, 50, 740, 530. While
// the window is minimised the rectangle is empty but keeps its origin.
RECT QtFrameView::ClientRectOnScreen() const {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  RECT r;
  r.left = origin.x();
  r.top = origin.y();
  const bool minimized = window() != nullptr && window()->isMinimized();
  r.right = r.left + (minimized ? 0 : width());
  r.bottom = r.top + (minimized ? 0 : height());
  return r;
}

void QtFrameView::ShowFrame(const ArgbImage& frame, int x, int y) {
  EnsureImageSize();
  // The frame is clipped to the client area by the caller; clip again against this image, whose
  // size may already differ after a resize that has not been presented yet.
  for (int row = 0; row < frame.height; ++row) {
    // Both ends of the row are clipped and the source is shifted to match. With x = -10, a frame
    // 100 wide and an image 640 wide, x0 is 0 and x1 is 90, so 90 pixels are copied starting at
    // source pixel 10.
    const int ty = y + row;
    if (ty < 0 || ty >= image_.height()) continue;
    const int x0 = std::max(0, x);
    const int x1 = std::min(image_.width(), x + frame.width);
    if (x1 <= x0) continue;
    auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(ty));
    const std::uint32_t* source = frame.pixels.data() + static_cast<std::size_t>(row) * frame.width;
    std::memcpy(line + x0, source + (x0 - x), static_cast<std::size_t>(x1 - x0) * 4);
  }
  // Counts calls, even when clipping left nothing to copy. The update only schedules a paint, so
  // several frames arriving before it show as the last state of the image.
  ++framesShown_;
  update();
}

// The size is kept to at least 1 by 1, since a QImage with a zero side is null and has no scan
// lines. A change of size drops the old picture instead of scaling it.
void QtFrameView::EnsureImageSize() {
  const QSize size = this->size().expandedTo(QSize(1, 1));
  if (image_.size() == size) return;
  image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(Qt::white);
}

void QtFrameView::paintEvent(QPaintEvent*) {
  EnsureImageSize();
  QPainter painter(this);
  painter.drawImage(QRect(QPoint(0, 0), size()), image_);
}

void QtFrameView::resizeEvent(QResizeEvent*) {
  EnsureImageSize();
  if (owner_ != nullptr) owner_->ReportClientSize(false);
}

// Accepted before the handler test, so the event does not travel on to the main window, whose
// default is a menu of its docks and toolbars.
void QtFrameView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (owner_ == nullptr || owner_->handler_ == nullptr) return;
  QtAppWindow::HandlerCall call(*owner_);
  owner_->handler_->OnContextMenu(event->pos().x(), event->pos().y(),
                                  event->reason() != QContextMenuEvent::Mouse);
}

void QtFrameView::keyPressEvent(QKeyEvent* event) {
  if (owner_ == nullptr || owner_->handler_ == nullptr) return;
  QtAppWindow::HandlerCall call(*owner_);
  owner_->handler_->OnKey(*event, true);
  // The platforms turn the Menu key into a context-menu event themselves, but not Shift+F10.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier &&
      !event->isAutoRepeat() && owner_ != nullptr && owner_->handler_ != nullptr) {
    // QWidget's default cursor rectangle is a one-pixel column at half the width and of full
    // height, so its centre is the middle of the view: (320, 239) for 640 by 480.
    const QPoint at = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, at, mapToGlobal(at),
                                event->modifiers());
    // The nested HandlerCall only raises the depth to 2; activation is looked at once, when the
    // outer one ends.
    contextMenuEvent(&menuEvent);
  }
}

void QtFrameView::keyReleaseEvent(QKeyEvent* event) {
  if (owner_ == nullptr || owner_->handler_ == nullptr) return;
  QtAppWindow::HandlerCall call(*owner_);
  owner_->handler_->OnKey(*event, false);
}

// Releases and moves are routed here too, and QWidget's default double-click handling calls it as
// well, so the handler must tell them apart by the event's type.
void QtFrameView::mousePressEvent(QMouseEvent* event) {
  if (owner_ == nullptr || owner_->handler_ == nullptr) return;
  QtAppWindow::HandlerCall call(*owner_);
  owner_->handler_->OnMouse(*event);
}

void QtFrameView::mouseReleaseEvent(QMouseEvent* event) { mousePressEvent(event); }

void QtFrameView::mouseMoveEvent(QMouseEvent* event) { mousePressEvent(event); }

void QtFrameView::wheelEvent(QWheelEvent* event) {
  if (owner_ == nullptr || owner_->handler_ == nullptr) return;
  QtAppWindow::HandlerCall call(*owner_);
  owner_->handler_->OnWheel(*event);
}

QtAppWindow::QtAppWindow(const std::string& title, int clientWidth, int clientHeight,
                         const std::vector<MenuEntry>& menu, QtAppWindowHandler* handler)
    : handler_(handler), view_(new QtFrameView(this)), idleTimer_(new QTimer(this)) {
  setWindowTitle(QString::fromStdString(title));
  view_->owner_ = this;
  view_->SetPreferredSize(QSize(clientWidth, clientHeight));
  setCentralWidget(view_);
  setAcceptDrops(true);
  MenuBuild build;
  build.mainMenu = true;
  build.groupParent = this;
  AddEntries(nullptr, menu, build);
  // Each command of a radio group is mapped to the whole group, itself included: with 10, 11 and
  // 12 in one group, radioPeers_[11] is {10, 11, 12}. The map outlives the build data, and
  // SetChecked uses it.
  for (const auto& [group, actions] : build.groups) {
    std::vector<int> commands;
    for (QAction* action : actions->actions()) commands.push_back(action->data().toInt());
    for (int command : commands) radioPeers_[command] = commands;
  }
  // A zero interval fires whenever the event loop has worked through its pending events. The timer
  // is not started here; UpdateIdleTimer does that once the window is active.
  idleTimer_->setInterval(0);
  QObject::connect(idleTimer_, &QTimer::timeout, this, [this] { RunIdle(); });
  // The layout gives the client area its preferred size, whatever the menu bar's height.
  resize(sizeHint());
  view_->setFocus();
}

// The child widgets are destroyed later, by the base class. Clearing both pointers first keeps
// events raised during that teardown from reaching the handler or a half-destroyed window.
QtAppWindow::~QtAppWindow() {
  handler_ = nullptr;
  view_->owner_ = nullptr;
}

void QtAppWindow::SetHandler(QtAppWindowHandler* handler) { handler_ = handler; }

void QtAppWindow::SetMinimumClientSize(int width, int height) {
  view_->setMinimumSize(width, height);
}

void QtAppWindow::FixClientSize(int width, int height) {
  view_->SetPreferredSize(QSize(width, height));
  view_->setFixedSize(width, height);
  // This constraint holds the window at its layout's size hint, so the user cannot drag it to
  // another size.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The command id is stored as the action's data, where RestoreMarks, the constructor and
// ExecContextMenu read it back. Only main menu actions go into actions_, because a context menu's
// actions die with the menu. If a main menu repeats an id, the last entry is the one found.
QAction* QtAppWindow::MakeAction(const MenuEntry& entry, QObject* parent, MenuBuild& build) {
  auto* action = new QAction(QString::fromStdString(entry.text), parent);
  const int command = entry.command;
  action->setData(command);
  if (entry.radioGroup != kNoRadioGroup) {
    // A reference into the map: the first entry of a group creates the QActionGroup and later ones
    // find it. Its parent is the window for the main menu and the local menu for a context menu,
    // so it lives as long as its actions need it.
    QActionGroup*& group = build.groups[entry.radioGroup];
    if (group == nullptr) {
      group = new QActionGroup(build.groupParent);
      // The program sets every mark itself, so a group may have none checked in between.
      group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    action->setCheckable(true);
    group->addAction(action);
  }
  QObject::connect(action, &QAction::triggered, this, [this, action, command] {
    // A checkable action flips itself when chosen (and its group clears the others); the marks
    // belong to the program.
    RestoreMarks(action);
    DispatchCommand(command);
  });
  if (build.mainMenu) actions_[command] = action;
  return action;
}

// Puts the actions back to what checked_ says. If 10 is marked and the user chooses 11, Qt has
// checked 11 and cleared 10; the first loop unchecks 11 and the second checks 10 again. Setting a
// check emits toggled, not triggered, so no command is sent from here.
void QtAppWindow::RestoreMarks(QAction* chosen) {
  if (!chosen->isCheckable()) return;
  QActionGroup* group = chosen->actionGroup();
  if (group == nullptr) {
    chosen->setChecked(IsChecked(chosen->data().toInt()));
    return;
  }
  // Clear before setting: checking one entry of the group clears the others.
  const QList<QAction*> members = group->actions();
  for (QAction* member : members) {
    if (!IsChecked(member->data().toInt())) member->setChecked(false);
  }
  for (QAction* member : members) {
    if (IsChecked(member->data().toInt())) member->setChecked(true);
  }
}

// A null menu means the top level of the menu bar; popups recurse with their own menu. The same
// build goes down through all levels, so a radio group may span submenus.
void QtAppWindow::AddEntries(QMenu* menu, const std::vector<MenuEntry>& entries, MenuBuild& build) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntryKind::kSeparator:
        if (menu != nullptr)
          menu->addSeparator();
        else
          menuBar()->addSeparator();
        break;
      case MenuEntryKind::kPopup: {
        QMenu* popup = menu != nullptr ? menu->addMenu(QString::fromStdString(entry.text))
                                       : menuBar()->addMenu(QString::fromStdString(entry.text));
        if (build.mainMenu) {
          QObject::connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            // Tested when the popup opens, not when it is built, so a handler set or cleared later
            // is respected.
            if (handler_ == nullptr || closed_) return;
            HandlerCall call(*this);
            handler_->OnMenuOpening(*popup);
          });
        }
        AddEntries(popup, entry.items, build);
        break;
      }
      case MenuEntryKind::kCommand: {
        QObject* parent = menu != nullptr ? static_cast<QObject*>(menu) : menuBar();
        QAction* action = MakeAction(entry, parent, build);
        if (menu != nullptr)
          menu->addAction(action);
        else
          menuBar()->addAction(action);
        break;
      }
    }
  }
}

QAction* QtAppWindow::FindAction(int command) const {
  const auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

// checked_ is written even when no main menu action has this id, since context menus read their
// marks from it. Checking 11 in the group {10, 11, 12} records false for 10 and 12; unchecking
// touches only the command itself.
void QtAppWindow::SetChecked(int command, bool checked) {
  if (checked) {
    if (const auto peers = radioPeers_.find(command); peers != radioPeers_.end()) {
      for (int peer : peers->second) {
        if (peer != command) checked_[peer] = false;
      }
    }
  }
  checked_[command] = checked;
  if (QAction* action = FindAction(command)) {
    action->setCheckable(true);
    // A group clears its other entries itself when one is checked.
    action->setChecked(checked);
  }
}

bool QtAppWindow::IsChecked(int command) const {
  const auto it = checked_.find(command);
  return it != checked_.end() && it->second;
}

// Ids without a main menu action are ignored. The state is not recorded, so context menus, which
// build new actions, do not take it over.
void QtAppWindow::SetEnabled(int command, bool enabled) {
  if (QAction* action = FindAction(command)) action->setEnabled(enabled);
}

void QtAppWindow::ShowContextMenu(const std::vector<MenuEntry>& entries,
                                  const QPoint& globalPosition) {
  ExecContextMenu(entries, globalPosition, nullptr);
}

void QtAppWindow::ShowContextMenu(const std::vector<MenuEntry>& entries,
                                  const QPoint& globalPosition, const std::map<int, bool>& marks) {
  ExecContextMenu(entries, globalPosition, &marks);
}

// The menu lives on the stack and exec runs its own event loop, so a chosen command reaches
// OnCommand before this returns.
void QtAppWindow::ExecContextMenu(const std::vector<MenuEntry>& entries,
                                  const QPoint& globalPosition, const std::map<int, bool>* marks) {
  QMenu menu(this);
  MenuBuild build;
  build.groupParent = &menu;
  AddEntries(&menu, entries, build);
  const std::map<int, bool>& shown = marks != nullptr ? *marks : checked_;
  // Unchecked entries first, so that checking one in a group is not undone by a later one.
  const QList<QAction*> actions = menu.findChildren<QAction*>();
  for (bool pass : {false, true}) {
    for (QAction* action : actions) {
      if (action->isSeparator() || action->menu() != nullptr) continue;
      const auto mark = shown.find(action->data().toInt());
      const bool checked = mark != shown.end() && mark->second;
      if (checked != pass) continue;
      // A command listed as false still becomes checkable; one not listed stays a plain entry
      // unless it is in a radio group. With marks {10: true, 11: false}, the first pass clears 11
      // and the second checks 10.
      if (mark != shown.end()) action->setCheckable(true);
      if (action->isCheckable()) action->setChecked(checked);
    }
  }
  menu.exec(globalPosition);
}

void QtAppWindow::ReturnActivation() {
  if (closed_ || !isVisible() || isMinimized()) return;
  raise();
  activateWindow();
}

// Called when the outermost HandlerCall ends. A window that was not active when that call began
// never takes the activation here.
void QtAppWindow::AfterHandlerCall() {
  if (!activeAtCallStart_ || isActiveWindow()) return;
  // Give the activation back only when it went to a window that has gone (a modal box or
  // dialog the call ran); a window the call left open keeps it.
  QWidget* active = QApplication::activeWindow();
  if (active != nullptr && active != this && active->isVisible()) return;
  ReturnActivation();
}

void QtAppWindow::SetBottomBar(QWidget* bar) {
  auto* holder = new QToolBar(this);
  holder->setObjectName(QStringLiteral("BottomBar"));
  holder->setMovable(false);
  holder->setFloatable(false);
  // Hides the entry the main window would otherwise offer in its own menu of bars, so that
  // ShowBottomBar stays in control.
  holder->toggleViewAction()->setVisible(false);
  holder->addWidget(bar);
  addToolBar(Qt::BottomToolBarArea, holder);
  holder->hide();
  bottomBar_ = holder;
}

void QtAppWindow::ShowBottomBar(bool shown) {
  if (bottomBar_ == nullptr || bottomBar_->isVisible() == shown) return;
  const int height = bottomBar_->sizeHint().height();
  // Both changes land in one layout pass, so the client area never sees a size change.
  bottomBar_->setVisible(shown);
  // With a bar 30 high, a window 520 high becomes 550 when it is shown and 520 again when it is
  // hidden.
  resize(width(), this->height() + (shown ? height : -height));
  // Returns the keyboard to the client area, so keys go on reaching the handler.
  view_->setFocus();
}

void QtAppWindow::ShowStatus(const std::string& text) {
  if (statusBar_ == nullptr) {
    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    setStatusBar(statusBar_);
    resize(width(), height() + statusBar_->sizeHint().height());
  }
  statusBar_->showMessage(QString::fromStdString(text));
}

std::string QtAppWindow::statusText() const {
  return statusBar_ != nullptr ? statusBar_->currentMessage().toStdString() : std::string();
}

// The rows are kept even before the panel exists; ShowProblems fills the list from them when it
// creates it. An added count of 1 reads "1 new problem (View > Problems)", and 3 reads "3 new
// problems (View > Problems)".
void QtAppWindow::SetProblems(const std::vector<LoadProblem>& rows, int added) {
  problems_ = rows;
  if (problemList_ == nullptr) return;
  FillProblemList();
  if (added > 0) {
    ShowStatus(std::to_string(added) + (added == 1 ? " new problem" : " new problems") +
               " (View > Problems)");
  }
}

void QtAppWindow::FillProblemList() {
  problemList_->clear();
  for (const LoadProblem& problem : problems_) {
    // The path is in the file system's encoding and the text is UTF-8, so each needs its own
    // conversion.
    const QString path = QFile::decodeName(QByteArray::fromStdString(problem.file));
    auto* item = new QTreeWidgetItem(problemList_);
    item->setText(0, QFileInfo(path).fileName());
    item->setToolTip(0, path);
    item->setText(1, QString::fromStdString(problem.text));
    item->setToolTip(1, item->text(1));
  }
  problemList_->resizeColumnToContents(0);
  problemsDock_->setWindowTitle(QStringLiteral("Problems (%1)").arg(problems_.size()));
}

void QtAppWindow::ShowProblems(bool shown) {
  if (problemsDock_ == nullptr) {
    if (!shown) return;
    problemsDock_ = new QDockWidget(QStringLiteral("Problems"), this);
    problemsDock_->setObjectName(QStringLiteral("ProblemsPanel"));
    problemsDock_->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea |
                                   Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    problemList_ = new QTreeWidget(problemsDock_);
    problemList_->setColumnCount(2);
    problemList_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Problem")});
    problemList_->setRootIsDecorated(false);
    // Clicking in the list leaves the keyboard with the client area.
    problemList_->setFocusPolicy(Qt::NoFocus);
    problemList_->setMinimumHeight(100);
    problemsDock_->setWidget(problemList_);
    // No close button: the program's menu mark is the one way to hide it.
    problemsDock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    problemsDock_->toggleViewAction()->setVisible(false);
    addDockWidget(Qt::BottomDockWidgetArea, problemsDock_);
    // Starts hidden, so the visibility test below sees a change and the first showing takes the
    // same path as later ones.
    problemsDock_->hide();
    FillProblemList();
  }
  if (problemsDock_->isVisible() == shown) return;
  // A docked panel takes its height and the separator's from the picture: the window grows by
  // both (or shrinks by what the panel holds now, the user may have dragged it).
  const bool docked = !problemsDock_->isFloating();
  const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
  const int height =
      (shown ? problemsDock_->sizeHint().height() : problemsDock_->height()) + separator;
  problemsDock_->setVisible(shown);
  if (docked) resize(width(), this->height() + (shown ? height : -height));
  view_->setFocus();
}

bool QtAppWindow::problemsShown() const {
  return problemsDock_ != nullptr && problemsDock_->isVisible();
}

bool QtAppWindow::bottomBarShown() const { return bottomBar_ != nullptr && bottomBar_->isVisible(); }

bool QtAppWindow::idleRunning() const { return idleTimer_->isActive(); }

void QtAppWindow::DispatchCommand(int command) {
  if (handler_ == nullptr) return;
  HandlerCall call(*this);
  handler_->OnCommand(command);
}

// Safe to call repeatedly: the timer is touched only when its state has to change. Once closed_ is
// set it cannot start again.
void QtAppWindow::UpdateIdleTimer() {
  const bool run = !closed_ && isActiveWindow() && !isMinimized() && isVisible();
  if (run && !idleTimer_->isActive()) idleTimer_->start();
  if (!run && idleTimer_->isActive()) idleTimer_->stop();
}

// While a handler runs a modal loop the timer still fires, but those passes are dropped here.
// OnIdle is itself counted, so a box it opens does not re-enter it.
void QtAppWindow::RunIdle() {
  if (handler_ == nullptr || handlerDepth_ > 0) return;
  HandlerCall call(*this);
  handler_->OnIdle();
}

void QtAppWindow::ReportClientSize(bool minimized) {
  if (handler_ == nullptr || closed_) return;
  HandlerCall call(*this);
  handler_->OnClientResized(view_->width(), view_->height(), minimized);
}

void QtAppWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    UpdateIdleTimer();
    if (handler_ != nullptr && !closed_) {
      HandlerCall call(*this);
      handler_->OnActivation(isActiveWindow());
    }
  } else if (event->type() == QEvent::WindowStateChange) {
    const bool minimized = isMinimized();
    UpdateIdleTimer();
    // A restore does not always change the size, but the program needs to hear of it: the
    // display was given up while minimised.
    if (minimized || wasMinimized_) ReportClientSize(minimized);
    wasMinimized_ = minimized;
  }
}

// closed_ is set before OnClose, so a repeated close does not send it again and later size, move,
// activation and drop events are held back. It also stops the ending HandlerCall from raising a
// window that is going away.
void QtAppWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    idleTimer_->stop();
    if (handler_ != nullptr) {
      HandlerCall call(*this);
      handler_->OnClose();
    }
  }
  event->accept();
}

void QtAppWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (handler_ == nullptr || closed_) return;
  // The handler wants the view's corner, which lies below the menu bar, not the window's own
  // position.
  const QPoint origin = view_->mapToGlobal(QPoint(0, 0));
  HandlerCall call(*this);
  handler_->OnClientMoved(origin.x(), origin.y());
}

// Any URL is enough to let the drag in; whether it is a local file is decided at the drop.
void QtAppWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Entries that are not local are left out: two files and a web link give two paths. If none is
// local, the drop is not accepted and the handler hears nothing.
void QtAppWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  if (paths.empty()) return;
  event->acceptProposedAction();
  if (handler_ == nullptr || closed_) return;
  HandlerCall call(*this);
  handler_->OnFilesDropped(paths);
}

}  // namespace tervalo
