// The motion tool's Qt front on the offscreen platform: the window, its menus and context menu,
// check marks, mouse, keys, drops, the motion list and the frames it shows.
#include "motiontool/qt_parvo_window.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QSpinBox>
#include <QSlider>
#include <QDir>
#include <QSettings>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "motiontool/qt_motion_list_dialog.h"
#include "motiontool/tool_commands.h"
#include "platform/gfx/software_platform.h"
#include "platform/ui/qt_timeline_bar.h"
#include "render/view_aid_menu.h"
#include "support/fake_gfx_platform.h"
#include "support/manual_clock.h"
#include "support/recording_ui.h"
#include "tool_sample_files.h"

namespace tervalo {
namespace {

// One line per menu item: the path of popup texts, the item's text and its command, or "-" for
// a separator; "*" marks a check mark.
void Flatten(const QList<QAction*>& actions, const std::string& path,
             std::vector<std::string>* out) {
  // Depth-first walk in menu order. A submenu adds no line of its own, only its text to the path
  // of its items, so an empty submenu would leave no trace in the result.
  for (QAction* action : actions) {
    if (action->isSeparator()) {
      // The separator keeps its path: one in the File menu reads "&File > -", one at the top of a
      // context menu is just "-".
      out->push_back(path + "-");
    } else if (QMenu* sub = action->menu()) {
      Flatten(sub->actions(), path + action->text().toStdString() + " > ", out);
    } else {
      // An action that carries no data yields 0 here, since an empty QVariant converts to 0. A tab
      // in the text, as in "&Frame Character\tF", is kept as it is.
      out->push_back(path + action->text().toStdString() + " = " +
                     std::to_string(action->data().toInt()) + (action->isChecked() ? " *" : ""));
    }
  }
}

// The exclusive groups among a menu's items, each as its commands in order, sorted.
std::vector<std::vector<int>> RadioGroups(const QWidget& menu) {
  // Keyed by pointer, so the map's order follows addresses and may change from run to run; the
  // sort at the end makes the result comparable.
  std::map<const QActionGroup*, std::vector<int>> groups;
  // findChildren searches the whole object tree below menu, so the actions owned by nested
  // submenus are found as well.
  for (const QAction* action : menu.findChildren<QAction*>()) {
    const QActionGroup* group = action->actionGroup();
    // Ordinary items, and toggles outside an exclusive group, are left out; only items that switch
    // each other off count.
    if (group != nullptr && group->isExclusive() && action->isCheckable()) {
      groups[group].push_back(action->data().toInt());
    }
  }
  std::vector<std::vector<int>> out;
  for (auto& [group, commands] : groups) {
    std::sort(commands.begin(), commands.end());
    out.push_back(commands);
  }
  // Vectors compare element by element, so the groups end up ordered by their lowest command.
  std::sort(out.begin(), out.end());
  return out;
}

// RadioGroups sorts inside each group and then the groups, so both levels here have to stay in
// ascending command order: 40007 to 40009, 40012 to 40014, then 40015 and 40016.
const std::vector<std::vector<int>> kToolRadioGroups = {
    {kCmdWireFrame, kCmdGouraudShade, kCmdFlatShade},
    {kCmdAxisX, kCmdAxisY, kCmdAxisZ},
    {kCmdMove, kCmdRotate},
};

// Qt allows one application object per process, and both the fixture and the stand-alone window
// test need it, so whichever runs first creates it and later calls return at once.
void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  // QApplication keeps a reference to argc and the argv pointer for its whole life, so these must
  // be static and not locals of this call.
  static int argc = 1;
  static char name[] = "test_motiontool_qt";
  static char* argv[] = {name, nullptr};
  // Never deleted: the object lives until the process ends, across all the tests that share it.
  new QApplication(argc, argv);
  // The remembered preferences live in the test's own folder, never in the user's.
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir::currentPath());
  // The programs ask for their settings in the native format, which has a path of its own.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir::currentPath());
}

// Gives each test its own shown window, drawn by the software platform, with messages and dialogs
// going to a recorder and quit codes to a vector. Tests feed it Qt events or commands and then
// read the shell's state, the marks or the picture.
class ParvoWindowTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, which matters because ParvoWindow holds widgets
  // and those need the application. The sample files go to the current folder, so the tests can
  // load them by bare names such as "hero.tce".
  static void SetUpTestSuite() {
    EnsureApplication();
    std::string error;
    ASSERT_TRUE(testing::WriteSampleFiles(".", &error)) << error;
  }

  void SetUp() override {
    // Set before Create so that a quit during start-up would be recorded too.
    parvo.SetQuitHandler([this](int code) { quitCodes.push_back(code); });
    ASSERT_TRUE(parvo.Create());
    QtAppWindow& window = parvo.window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Some platforms give no window the focus; the tests that need it say so.
    static_cast<void>(QTest::qWaitForWindowActive(&window));
  }

  // Also runs after the exit test, where the window is already closed.
  void TearDown() override { parvo.window().close(); }

  QtFrameView& view() { return *parvo.window().view(); }

  // Delivers the event directly to the view and returns once it is handled, so a test can check
  // the state on the next line. The point is in view coordinates and may lie outside the view, as
  // a drag past the edge does.
  void SendMouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), QPointF(view().mapToGlobal(at)), button,
                      type == QEvent::MouseMove ? held : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(&view(), &event);
  }

  // A context-menu request as the platform sends it: the right button at a client point, or the
  // Menu key (the point is then the view's centre).
  void SendContextMenu(QContextMenuEvent::Reason reason, QPoint at) {
    QContextMenuEvent event(reason, at, view().mapToGlobal(at), Qt::NoModifier);
    QApplication::sendEvent(&view(), &event);
  }

  // Runs check on the pop-up or modal window that opens during open, then closes it (with
  // Escape when check leaves it open).
  void WhileOpen(const std::function<void()>& open, const std::function<void(QWidget*)>& check) {
    // Set only by the timer's callback. It stays false, and the test fails, if open returns
    // without having run an event loop in which the timer could fire.
    bool seen = false;
    // Armed before open is called, because open blocks in the menu's or dialog's own event loop;
    // code placed after it would run only once the window had closed.
    QTimer::singleShot(50, [&] {
      QWidget* shown = QApplication::activePopupWidget();
      // A menu is a popup and the motion list is a modal dialog; the popup is looked for first.
      if (shown == nullptr) shown = QApplication::activeModalWidget();
      ASSERT_NE(shown, nullptr);
      seen = true;
      // A failed ASSERT inside check leaves only check itself, so the close below still runs and
      // open can return.
      check(shown);
      // check may have closed the window already, as the motion list test does with Return.
      if (shown->isVisible()) shown->close();
    });
    open();
    EXPECT_TRUE(seen);
  }

  std::vector<std::string> MainMenuLines() {
    std::vector<std::string> lines;
    Flatten(parvo.window().menuBar()->actions(), "", &lines);
    return lines;
  }

  // The recorder, the platform and the clock are declared before parvo because it is built from
  // them: members are constructed in this order and destroyed in reverse, so the three outlive the
  // window.
  ScopedRecordingUi recording;
  SoftwareGfxPlatform platform;
  ManualClock clock{1000};
  ParvoWindow parvo{platform, recording.ui, clock};
  std::vector<int> quitCodes;
};

TEST_F(ParvoWindowTest, WindowIsTheParvoViewerWithItsClientArea) {
  QtAppWindow& window = parvo.window();
  EXPECT_EQ(window.windowTitle().toStdString(), "Parvo Viewer");
  // The 640 by 480 is the size of the view, not of the whole window, so the menu bar takes nothing
  // from the picture; the render size below has to match it.
  EXPECT_EQ(view().size(), QSize(640, 480));
  EXPECT_EQ(view().minimumSize(), QSize(100, 100));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(parvo.display().RenderWidth(), 640);
  EXPECT_EQ(parvo.display().RenderHeight(), 480);
  EXPECT_EQ(parvo.shell().state().ready, 1);
}

TEST_F(ParvoWindowTest, MainMenuHasItsItemsAndCheckMarks) {
  // The command numbers are written out instead of using the constants, so a renumbered command
  // shows up here. Just one item per radio group starts checked: Rotate, axis Y and Gouraud Shade.
  const std::vector<std::string> expected = {
      "&File > &New File = 40003",
      "&File > -",
      "&File > T&CE Load = 40002",
      "&File > T&AE Lode = 40017",
      "&File > Save &Picture... = 40108",
      "&File > -",
      "&File > E&xit = 40001",
      "&Edit > &Move = 40015",
      "&Edit > &Rotate = 40016 *",
      "&Edit > -",
      "&Edit > &Transform > X = 40012",
      "&Edit > &Transform > Y = 40013 *",
      "&Edit > &Transform > Z = 40014",
      "&Setting > &Camera > &Top View = 40004",
      "&Setting > &Camera > &Left View = 40005",
      "&Setting > &Camera > &Front View = 40006",
      "&Setting > &Motion = 40019",
      "&Setting > Motion &List... = 40020",
      "&Option > &Rendering > &WireFrame = 40007",
      "&Option > &Rendering > &Gouraud Shade = 40008 *",
      "&Option > &Rendering > &Flat Shade = 40009",
      "&View > &Frame Character\tF = 40101",
      "&View > Framed &Top View = 40102",
      "&View > Framed &Left View = 40103",
      "&View > Framed F&ront View = 40104",
      "&View > -",
      "&View > Fit to &Character = 40105",
      "&View > S&keleton\tB = 40106",
      "&View > T&imeline\tT = 40107",
      "&View > &Reload on Change = 40109",
      "&View > &Problems\tP = 40110",
  };
  EXPECT_EQ(MainMenuLines(), expected);
  // The three groups draw radio bullets.
  for (int command : {kCmdWireFrame, kCmdAxisX, kCmdMove}) {
    // One command from each group is enough here; the comparison after the loop covers the full
    // membership.
    QAction* action = parvo.window().FindAction(command);
    ASSERT_NE(action, nullptr);
    ASSERT_NE(action->actionGroup(), nullptr);
    EXPECT_TRUE(action->actionGroup()->isExclusive());
  }
  EXPECT_EQ(RadioGroups(*parvo.window().menuBar()), kToolRadioGroups);
}

TEST_F(ParvoWindowTest, ChosenItemsMoveTheCheckMarksAndNewResetsThem) {
  QtAppWindow& window = parvo.window();
  // Each trigger moves one group away from its starting mark, so the reset further down has
  // something to undo in all three.
  window.FindAction(kCmdAxisX)->trigger();
  window.FindAction(kCmdMove)->trigger();
  window.FindAction(kCmdFlatShade)->trigger();
  EXPECT_TRUE(window.FindAction(kCmdAxisX)->isChecked());
  EXPECT_FALSE(window.FindAction(kCmdAxisY)->isChecked());
  EXPECT_TRUE(window.FindAction(kCmdMove)->isChecked());
  EXPECT_FALSE(window.FindAction(kCmdRotate)->isChecked());
  EXPECT_TRUE(window.FindAction(kCmdFlatShade)->isChecked());
  EXPECT_EQ(parvo.shell().state().axis, 0);

  // New puts the axis back to Y and the drag mode back to Rotate but leaves the shading alone,
  // which is why Flat Shade stays checked in the table.
  window.FindAction(kCmdNew)->trigger();
  const struct {
    int command;
    bool checked;
  } rows[] = {
      {kCmdWireFrame, false}, {kCmdGouraudShade, false}, {kCmdFlatShade, true}, {kCmdAxisX, false},
      {kCmdAxisY, true},      {kCmdAxisZ, false},        {kCmdMove, false},     {kCmdRotate, true},
  };
  for (const auto& row : rows) {
    // The QAction and the window's own answer are both checked, so the two cannot drift apart.
    EXPECT_EQ(window.FindAction(row.command)->isChecked(), row.checked) << row.command;
    EXPECT_EQ(window.IsChecked(row.command), row.checked) << row.command;
  }
}

TEST_F(ParvoWindowTest, ContextMenuOpensAtTheRightButton) {
  // Moves the axis off its starting value Y, so the marks below show that the context menu follows
  // the current state and not the defaults.
  parvo.OnCommand(kCmdAxisZ);
  std::vector<std::string> lines;
  std::vector<std::vector<int>> groups;
  WhileOpen([&] { SendContextMenu(QContextMenuEvent::Mouse, QPoint(300, 200)); },
            [&](QWidget* shown) {
              auto* menu = qobject_cast<QMenu*>(shown);
              ASSERT_NE(menu, nullptr);
              Flatten(menu->actions(), "", &lines);
              groups = RadioGroups(*menu);
              // The menu's top left corner sits exactly at the click, converted from view to
              // screen coordinates.
              EXPECT_EQ(menu->pos(), view().mapToGlobal(QPoint(300, 200)));
            });
  const std::vector<std::string> expected = {
      "&New = 40003",
      "-",
      "T&CE Load = 40002",
      "T&AE Lode = 40017",
      "-",
      "&Move = 40015",
      "&Rotate = 40016 *",
      "-",
      "&Transform > &X = 40012",
      "&Transform > &Y = 40013",
      "&Transform > &Z = 40014 *",
      "&Setting > &Camera > &Top View = 40004",
      "&Setting > &Camera > &Left View = 40005",
      "&Setting > &Camera > &Front View = 40006",
      "&Option > &Rendering > &WireFrame = 40007",
      "&Option > &Rendering > &Gouraud Shade = 40008 *",
      "&Option > &Rendering > &Flat Shade = 40009",
      "-",
      "E&xit = 40001",
  };
  EXPECT_EQ(lines, expected);
  // The three groups' marks are bullets, as in the main menu.
  EXPECT_EQ(groups, kToolRadioGroups);
  // The menu's marks are its own: the main menu's stay as they were set.
  EXPECT_TRUE(parvo.window().FindAction(kCmdAxisZ)->isChecked());
  EXPECT_FALSE(parvo.window().FindAction(kCmdAxisY)->isChecked());
}

TEST_F(ParvoWindowTest, KeyboardContextMenusOpenOverTheWindow) {
  // The middle of the 640 by 480 view. The Menu key's event below carries y 239, one pixel off,
  // and Shift+F10 carries no point at all; both have to end up over this spot.
  const QPoint centre = view().mapToGlobal(QPoint(320, 240));
  const std::function<void()> requests[] = {
      [&] { SendContextMenu(QContextMenuEvent::Keyboard, QPoint(320, 239)); },
      [&] { QTest::keyClick(&view(), Qt::Key_F10, Qt::ShiftModifier); },
  };
  for (const auto& request : requests) {
    WhileOpen(request, [&](QWidget* shown) {
      auto* menu = qobject_cast<QMenu*>(shown);
      ASSERT_NE(menu, nullptr);
      // Top-level entries only: six commands, three submenus and four separators.
      EXPECT_EQ(menu->actions().size(), 13);
      // Kept on the screen, so it may have moved up, but not to the screen's corner.
      EXPECT_EQ(menu->pos().x(), centre.x());
      // The height is checked by containment, since a menu that does not fit below the centre is
      // moved up; x must match exactly.
      EXPECT_TRUE(menu->geometry().contains(centre));
    });
  }
}

TEST_F(ParvoWindowTest, TheRightButtonsOwnEventsOpenNoMenu) {
  // The platform turns the click into a context-menu request; the button events do nothing.
  SendMouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(100, 100));
  // Press and release are both sent, so a menu opened on either one would be caught by the check
  // below.
  SendMouse(QEvent::MouseButtonRelease, Qt::RightButton, QPoint(100, 100));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // The right button must not be remembered as held either, or a later mouse move could count as a
  // drag.
  EXPECT_EQ(parvo.shell().state().button, 0);
}

TEST_F(ParvoWindowTest, OpeningAMenuSetsItsMarksFromTheState) {
  QtAppWindow& window = parvo.window();
  QMenu* edit = nullptr;
  for (QAction* top : window.menuBar()->actions()) {
    if (top->text() == QStringLiteral("&Edit")) edit = top->menu();
  }
  ASSERT_NE(edit, nullptr);
  // Index 3 counts the separator: Move, Rotate, separator, Transform.
  QMenu* transform = edit->actions().at(3)->menu();
  ASSERT_NE(transform, nullptr);
  // Opening either menu has to correct all the marks, including the shading ones, which sit in
  // neither of them. The marks are spoilt again on the second pass because the first has repaired
  // them.
  for (QMenu* menu : {edit, transform}) {
    // Marks that disagree with the state (axis Y, rotate, Gouraud).
    window.SetChecked(kCmdAxisZ, true);
    // SetChecked changes the mark alone; the shell's state keeps its value, and that is what the
    // refresh reads.
    window.SetChecked(kCmdMove, true);
    window.SetChecked(kCmdWireFrame, true);
    // Nothing to check while the menu is up: opening it does the refresh, and WhileOpen closes it
    // again.
    WhileOpen([&] { menu->exec(window.mapToGlobal(QPoint(20, 20))); }, [](QWidget*) {});
    const struct {
      int command;
      bool checked;
    } rows[] = {
        {kCmdAxisX, false},     {kCmdAxisY, true},        {kCmdAxisZ, false},
        {kCmdMove, false},      {kCmdRotate, true},       {kCmdWireFrame, false},
        {kCmdFlatShade, false}, {kCmdGouraudShade, true},
    };
    for (const auto& row : rows) {
      EXPECT_EQ(window.FindAction(row.command)->isChecked(), row.checked)
          << menu->title().toStdString() << " " << row.command;
    }
  }
}

TEST_F(ParvoWindowTest, AContextMenuChoiceRunsItsCommand) {
  WhileOpen([&] { SendContextMenu(QContextMenuEvent::Mouse, QPoint(10, 10)); },
            [&](QWidget* shown) {
              // Looks at the top level only, which is enough for Move; an axis item would have to
              // be sought in the Transform submenu.
              for (QAction* action : shown->actions()) {
                if (action->data().toInt() == kCmdMove) action->trigger();
              }
            });
  // Drag mode 0 is Move. The window starts in Rotate, so the value can only come from the chosen
  // item.
  EXPECT_EQ(parvo.shell().state().dragMode, 0);
  EXPECT_TRUE(parvo.window().FindAction(kCmdMove)->isChecked());
}

TEST_F(ParvoWindowTest, DraggingTurnsTheCamera) {
  const Matrix4 start = parvo.shell().camera().view;
  SendMouse(QEvent::MouseMove, Qt::NoButton, QPoint(200, 100));  // no button: nothing
  EXPECT_EQ(parvo.shell().camera().view, start);
  SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(200, 100));
  SendMouse(QEvent::MouseMove, Qt::LeftButton, QPoint(230, 100));
  // A device that ignores the transform: the reference camera is needed only for the matrix it
  // computes.
  class Null final : public ToolViewDevice {
    void SetViewTransform(const Matrix4&) override {}
  } device;
  // The reference goes through the same calls as the window's camera, so the matrices can be
  // compared for exact equality in spite of rounding.
  ToolCamera reference;
  ResetToolCamera(reference, device);
  // The last x was 200 from the move without the button: 230 is greater, one -5 degree turn.
  OrbitToolCamera(reference, ToolCameraAxis::kUp, -5.0f, device);
  // The turn depends on the direction of the move, not its length: 30 pixels to the right give -5
  // degrees, and the 250 pixels back to the left below give only +5.
  EXPECT_EQ(parvo.shell().camera().view, reference.view);
  SendMouse(QEvent::MouseMove, Qt::LeftButton, QPoint(-20, 100));  // left of the window
  OrbitToolCamera(reference, ToolCameraAxis::kUp, 5.0f, device);
  EXPECT_EQ(parvo.shell().camera().view, reference.view);
  // The position is kept signed; read as unsigned, -20 would become a large x and the drag would
  // turn the wrong way.
  EXPECT_EQ(parvo.shell().state().lastX, -20);
  SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(-20, 100));
  // With the button released the move must leave the camera as it was.
  SendMouse(QEvent::MouseMove, Qt::NoButton, QPoint(100, 100));
  EXPECT_EQ(parvo.shell().camera().view, reference.view);
}

TEST_F(ParvoWindowTest, KeysReachTheCore) {
  // The motions are numbered in load order, so walk.tae is 0 and run.tae is 1; Insert below goes
  // from the first to the second.
  ASSERT_TRUE(parvo.LoadFiles({"hero.tce", "walk.tae", "run.tae"}, nullptr, nullptr));
  QTest::keyClick(&view(), Qt::Key_Left);
  EXPECT_FLOAT_EQ(parvo.shell().sceneState().lightPosition.x, 4.2f);
  QTest::keyClick(&view(), Qt::Key_End);
  EXPECT_FLOAT_EQ(parvo.shell().sceneState().lightPosition.y, 3.8f);
  QTest::keyClick(&view(), Qt::Key_Space);
  EXPECT_EQ(parvo.shell().character().playback.playing, 1);
  QTest::keyClick(&view(), Qt::Key_Insert);
  EXPECT_EQ(parvo.shell().character().playback.currentMotion, 1);
  // The first Period only halts: playback stops and the blend begun by Insert ends. Stepping
  // starts with the second one, which reaches frame 5, one past the start of the played range at
  // 4; Comma then goes back to 4.
  QTest::keyClick(&view(), Qt::Key_Period);
  EXPECT_EQ(parvo.shell().character().playback.playing, 0);
  EXPECT_EQ(parvo.shell().character().playback.transitioning, 0);
  QTest::keyClick(&view(), Qt::Key_Period);
  EXPECT_EQ(parvo.shell().character().playback.currentFrame, 5.0f);
  QTest::keyClick(&view(), Qt::Key_Comma);
  EXPECT_EQ(parvo.shell().character().playback.currentFrame, 4.0f);
}

TEST_F(ParvoWindowTest, FrameShowsTheBlueBackgroundAndTheStatusText) {
  ASSERT_TRUE(parvo.LoadFiles({"hero.tce", "walk.tae"}, nullptr, nullptr));
  parvo.shell().OnSize(WindowSizeKind::kRestored);  // active, as after the window is shown
  // Counted directly before the idle pass, with no event processing in between, so exactly one
  // frame must be added.
  const int before = view().framesShown();
  parvo.OnIdle();
  ASSERT_EQ(view().framesShown(), before + 1);
  const QImage& image = view().image();
  ASSERT_EQ(image.size(), QSize(640, 480));
  // The mask drops the alpha byte and leaves red, green and blue. The point is near the lower
  // right corner, clear of the character and the text.
  EXPECT_EQ(image.pixel(600, 440) & 0xFFFFFF, 0x0000FFu);
  EXPECT_NE(image.pixel(320, 120) & 0xFFFFFF, 0x0000FFu);  // the character
  // Counts the pixels that differ from the background in a strip of 190 by 16, 3040 in all. A
  // threshold instead of an exact picture keeps the test independent of the font's shapes.
  int text = 0;
  for (int y = 48; y < 64; ++y) {
    for (int x = 0; x < 190; ++x) text += (image.pixel(x, y) & 0xFFFFFF) != 0x0000FF ? 1 : 0;
  }
  EXPECT_GT(text, 100);  // the motion line
  EXPECT_EQ(parvo.shell().StatusLines().back().text,
            "0 : Motion Name : walk.tae, S-F : 4, E-F : 34, P-S : 30");
}

TEST_F(ParvoWindowTest, IdlePassesDrawWhileActive) {
  QtAppWindow& window = parvo.window();
  // Idle drawing depends on the window being active, so without focus there is nothing to measure.
  if (!window.isActiveWindow()) GTEST_SKIP() << "the platform gives no window the focus";
  EXPECT_TRUE(window.idleRunning());
  const int before = view().framesShown();
  // qWait runs the event loop, which is what gives the idle passes their turn; a plain sleep would
  // draw nothing.
  QTest::qWait(50);
  EXPECT_GT(view().framesShown(), before);
}

TEST_F(ParvoWindowTest, TheTimelineBarScrubsTheMotionUnderThePicture) {
  ASSERT_TRUE(parvo.LoadFiles({"hero.tce", "walk.tae"}, nullptr, nullptr));
  QtTimelineBar& bar = parvo.timelineBar();
  // Taken before the bar appears: the window has to make room for it without shrinking the
  // picture.
  const QSize client = view().size();
  QTest::keyClick(&view(), Qt::Key_T);
  QCoreApplication::processEvents();
  ASSERT_TRUE(bar.isVisible());
  EXPECT_EQ(view().size(), client);
  // The slider spans the played range, 4 to 34, not the file's full 0 to 38.
  EXPECT_EQ(bar.slider()->minimum(), 4);
  EXPECT_EQ(bar.slider()->maximum(), 34);
  bar.frameBox()->setValue(20);
  EXPECT_EQ(parvo.shell().character().playback.currentFrame, 20.0f);
  // Shown at once: the status line of the picture says frame 20.
  EXPECT_NE(parvo.shell().StatusLines()[3].text.find("CurFrame : 20.0000"), std::string::npos);
  QTest::keyClick(&view(), Qt::Key_B);
  EXPECT_TRUE(parvo.window().IsChecked(kCmdSkeleton));
  // The T key and the menu command are the same toggle, so this second use hides the bar again.
  parvo.window().DispatchCommand(kCmdTimeline);
  EXPECT_FALSE(bar.isVisible());
}

TEST_F(ParvoWindowTest, ReloadOnChangeReloadsARewrittenFileAndSaysSoInTheStatusBar) {
  ASSERT_TRUE(parvo.LoadFiles({"hero.tce", "walk.tae"}, nullptr, nullptr));
  parvo.SetWatchFiles(true);
  EXPECT_TRUE(parvo.window().IsChecked(kCmdWatchFiles));
  const QSize client = view().size();
  // Rewritten as an exporter does: a new file renamed over the old one.
  std::filesystem::copy_file("walk.tae", "walk.tae.new");
  // The contents stay identical, so the replacement of the file alone must trigger the reload. The
  // rename also removes walk.tae.new, which lets copy_file, which refuses an existing target,
  // succeed on the next run.
  std::filesystem::rename("walk.tae.new", "walk.tae");
  // Polls for up to 100 times 20 ms, about two seconds, and stops as soon as the status bar says
  // something.
  for (int i = 0; i < 100 && parvo.window().statusText().empty(); ++i) QTest::qWait(20);
  // The character is named too, although only the motion was rewritten: the reload covers both
  // loaded files.
  EXPECT_EQ(parvo.window().statusText(), "Reloaded hero.tce, walk.tae");
  QCoreApplication::processEvents();
  EXPECT_EQ(view().size(), client);
  // Still one motion: the reload replaces the old one instead of adding a second.
  EXPECT_EQ(parvo.shell().character().motionTable.MotionCount(), 1);
  EXPECT_TRUE(recording.ui.messages.empty());
  parvo.window().DispatchCommand(kCmdWatchFiles);
  EXPECT_FALSE(parvo.watchingFiles());
}

TEST_F(ParvoWindowTest, TaeLoadWithoutACharacterShowsTheNotice) {
  parvo.window().FindAction(kCmdTaeLoad)->trigger();
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  EXPECT_EQ(recording.ui.messages[0].title, "확인 메시지");
  EXPECT_EQ(recording.ui.messages[0].text, kNoCharacterNotice);
  // The notice comes before any file dialog, so the user is not asked to pick a file that could
  // not be used.
  EXPECT_TRUE(recording.ui.dialogRequests.empty());
}

TEST_F(ParvoWindowTest, DroppedFilesLoadAsTheCommandsWould) {
  QMimeData data;
  // The motion is listed ahead of the character on purpose. A motion needs a character, so the
  // drop has to load hero.tce first whatever the order of the URLs.
  data.setUrls({QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("run.tae"))),
                QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("hero.tce")))});
  // A drop goes to the widget that accepted the drag's entry.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&parvo.window(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&parvo.window(), &drop);
  // Seven bones and the Body mesh.
  EXPECT_EQ(parvo.shell().character().ObjectCount(), 8);
  ASSERT_EQ(parvo.shell().MotionList().size(), 1u);
  EXPECT_EQ(parvo.shell().MotionList()[0].name, "run.tae");
}

TEST_F(ParvoWindowTest, TheProblemsPanelListsTheCharactersNoticesWithItsFile) {
  TceDocument doc = testing::SampleCharacter();
  // SampleCharacter adds Body last, so back() is the skinned mesh. No gone.tga is written, which
  // gives the first notice.
  doc.objects.back().textureName = "gone.tga";
  // Each sample vertex has a single link of weight 1, so this one's weights now add up to 0.25,
  // which gives the second notice.
  doc.objects.back().weights[0].links[0].weight = 0.25f;
  std::string error;
  const std::string path = QDir::current().absoluteFilePath("problems.tce").toStdString();
  ASSERT_TRUE(WriteTce(path, doc, &error)) << error;
  QtAppWindow& window = parvo.window();
  parvo.LoadFiles({path}, nullptr, nullptr);
  EXPECT_TRUE(recording.ui.messages.empty());
  // The list does not exist until the panel is first opened, and a character's own notices raise
  // neither a message box nor a status text.
  EXPECT_EQ(window.problemList(), nullptr);
  EXPECT_EQ(window.statusText(), "");

  QTest::keyClick(&view(), Qt::Key_P);
  ASSERT_TRUE(window.problemsShown());
  EXPECT_TRUE(window.IsChecked(kCmdProblems));
  QTreeWidget* list = window.problemList();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(0), QString("problems.tce"));
  // Only the start of the text is compared; the rest depends on where the texture was searched.
  EXPECT_TRUE(list->topLevelItem(0)->text(1).startsWith("texture gone.tga not found (looked for "));
  EXPECT_TRUE(list->topLevelItem(1)->text(1).startsWith("Body: the weights of "));

  // A motion whose bones the character lacks adds the loader's notice under its own file.
  TaeDocument motion = testing::SampleMotion(0.5f, 0.5f, 0.0f, 0.0f);
  // Object 0 is the root bone Bip01; the new name matches nothing in the character.
  motion.objects[0].name = "NoSuchBone";
  const std::string tae = QDir::current().absoluteFilePath("stranger.tae").toStdString();
  ASSERT_TRUE(WriteTae(tae, motion, &error)) << error;
  parvo.LoadFiles({tae}, nullptr, nullptr);
  EXPECT_EQ(recording.ui.messages.size(), 1u);
  // The same list widget is read again: the open panel grows by the new entry and keeps the two
  // from the character.
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(2)->text(0), QString("stranger.tae"));
  // Counts only what the last load added, 1, and not the 3 entries in the list.
  EXPECT_EQ(window.statusText(), "1 new problem (View > Problems)");
  QTest::keyClick(&view(), Qt::Key_P);
  EXPECT_FALSE(window.problemsShown());
}

TEST_F(ParvoWindowTest, MotionListChoosesTheMotionToPlay) {
  ASSERT_TRUE(parvo.LoadFiles({"hero.tce", "walk.tae", "run.tae"}, nullptr, nullptr));
  // Remembered before the dialog opens, so that the focus checks at the end are made only where
  // the platform had activated the window at all.
  const bool wasActive = parvo.window().isActiveWindow();
  WhileOpen([&] { parvo.window().FindAction(kCmdMotionList)->trigger(); },
            [&](QWidget* shown) {
              auto* dialog = dynamic_cast<QtMotionListDialog*>(shown);
              ASSERT_NE(dialog, nullptr);
              QTableWidget* table = dialog->table();
              ASSERT_EQ(table->rowCount(), 2);
              EXPECT_EQ(table->item(0, 1)->text().toStdString(), "walk.tae");
              // Column 2 is the played range, column 3 the frames in the file and column 4 the
              // speed.
              EXPECT_EQ(table->item(1, 2)->text().toStdString(), "4 – 34");
              EXPECT_EQ(table->item(1, 3)->text().toStdString(), "0 – 38");
              EXPECT_EQ(table->item(1, 4)->text().toStdString(), "30");
              EXPECT_EQ(dialog->SelectedMotion(), 0);  // the motion shown
              QTest::keyClick(table, Qt::Key_Down);
              EXPECT_EQ(dialog->SelectedMotion(), 1);
              // Return accepts the selected row and closes the dialog.
              QTest::keyClick(table, Qt::Key_Return);
            });
  EXPECT_EQ(parvo.shell().character().playback.currentMotion, 1);
  // The newly chosen motion is blended in from the one shown before, not cut to.
  EXPECT_EQ(parvo.shell().character().playback.transitioning, 1);
  if (wasActive) {
    // The dialog took the activation; the frames go on once it has closed.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&parvo.window()));
    EXPECT_TRUE(parvo.shell().WantsFrames());
    EXPECT_TRUE(parvo.window().idleRunning());
  }
}

TEST_F(ParvoWindowTest, ExitClosesTheWindowAndEndsTheLoop) {
  parvo.window().FindAction(kCmdExit)->trigger();
  EXPECT_FALSE(parvo.window().isVisible());
  // Exactly one quit code, although closing the window and ending the loop are separate steps.
  EXPECT_EQ(quitCodes, std::vector<int>{0});
  EXPECT_FALSE(parvo.display().IsOpen());
  EXPECT_FALSE(parvo.shell().WantsFrames());
  EXPECT_FALSE(parvo.window().idleRunning());
}

TEST(ParvoWindowStart, ADisplayThatCannotOpenClosesTheWindow) {
  // This test does not use the fixture, so it must create the application itself when it runs
  // alone or first.
  EnsureApplication();
  ScopedRecordingUi recording;
  SoftwareGfxPlatform software;
  FakeGfxConfig config;
  // The desktop depth is the one setting changed from the defaults; it makes Create fail.
  config.desktopBitDepth = 8;
  FakeGfxPlatform platform(software, config);
  ManualClock clock;
  ParvoWindow parvo(platform, recording.ui, clock);
  std::vector<int> quitCodes;
  parvo.SetQuitHandler([&](int code) { quitCodes.push_back(code); });
  EXPECT_FALSE(parvo.Create());
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  EXPECT_EQ(recording.ui.messages[0].title, "에러 메시지");
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(recording.ui.messages[0].text.rfind("[directx ", 0), 0u);
  EXPECT_TRUE(parvo.window().isVisible());  // closes from the event loop, not inside Create
  QCoreApplication::processEvents();
  EXPECT_FALSE(parvo.window().isVisible());
  // The code is 0 here as well: the failure is reported by the message, not by the exit code.
  EXPECT_EQ(quitCodes, std::vector<int>{0});
  EXPECT_FALSE(parvo.shell().WantsFrames());
}

// Runs the real program through the shell, which splits arguments at spaces. Standard error is
// merged into the output, and the text is appended, so a caller must clear output between runs.
// Returns the exit code, or -1 if the pipe could not be opened or the program did not exit
// normally.
int RunParvo(const std::string& arguments, std::string* output) {
  const std::string command = std::string(TERVALO_BIN_DIR) + "/parvo " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
  // pclose waits for the program and returns a wait status, not the exit code, hence the macros.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ParvoProgram, HelpAndUsageErrors) {
  std::string out;
  EXPECT_EQ(RunParvo("--help", &out), 0);
  EXPECT_NE(out.find("usage: parvo [--play] [--fit] [--watch] [CHARACTER.tce] [MOTION.tae...]"), std::string::npos);
  out.clear();
  // The unknown option ends the run with code 2 even though a character file follows it.
  EXPECT_EQ(RunParvo("--fullscreen hero.tce", &out), 2);
  EXPECT_NE(out.find("parvo: unknown option --fullscreen"), std::string::npos);
}

}  // namespace
}  // namespace tervalo
