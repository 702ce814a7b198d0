// The viewer's Qt front on the offscreen platform: the window, its menu, dialogs, message boxes,
// keys, frames, resizing and closing, driven through real Qt events.
#include "viewer/qt_viewer_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QToolButton>
#include <QSpinBox>
#include <QSlider>
#include <QDoubleSpinBox>
#include <QCheckBox>
#include <QDir>
#include <QSettings>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QTreeWidget>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/manual_clock.h"
#include "platform/gfx/d3d_constants.h"
#include "platform/input/dik_codes.h"
#include "platform/ui/qt_ui_services.h"
#include "platform/ui/report.h"
#include "platform/ui/qt_timeline_bar.h"
#include "render/view_aid_menu.h"
#include "viewer/viewer_menu.h"
#include "viewer_files.h"

namespace tervalo {
namespace {

// Creates the application on the first call and returns the same one afterwards, so a test can
// call it without knowing which test ran first. The arguments are static because QApplication
// keeps references to them for its whole life.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_viewer_qt";
  static char* argv[] = {name, nullptr};
  // Left alive to the end: widgets of failed tests may outlive their test.
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    // The remembered preferences live in the test's own folder, never in the user's.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir::currentPath());
    // The programs ask for their settings in the native format, which has a path of its own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir::currentPath());
    // Tests close windows; the application must stay usable for the next test.
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

// Several rounds are needed because handling one event can post others. It handles what is pending
// and does not wait, so anything on a real timer may need a wait of its own.
void ProcessEvents(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

// Runs check on the first modal widget that shows up while the code under test waits in it.
void OnNextModal(std::function<void(QWidget*)> check) {
  // Call this before the code that opens the dialog: that code blocks in the dialog's own event
  // loop, and the timer fires inside it. The check has to close the dialog, or the blocked call
  // does not return.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, check] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before the check runs, so that events processed inside the check cannot start it a
      // second time. The timer is deleted later because its own signal is still being handled.
      timer->stop();
      timer->deleteLater();
      check(modal);
    }
  });
  timer->start();
}

// Drops the alpha byte, so images that differ in alpha alone compare as equal.
std::uint32_t Rgb(QRgb pixel) { return pixel & 0xFFFFFF; }
bool IsWhite(QRgb pixel) { return Rgb(pixel) == 0xFFFFFF; }
// The limits are wide so that a darker shade of red still counts. White fails on green and blue,
// and black fails on red.
bool IsReddish(QRgb pixel) { return qRed(pixel) > 100 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }

// Starts a complete viewer for each test and waits until its window is active, since an inactive
// window runs no frames. TearDown destroys the viewer while the clock it was given is still alive.
class QtViewer : public ::testing::Test {
 protected:
  QtViewer() { App(); }
  void SetUp() override {
    viewer = std::make_unique<QtViewerWindow>(clock);
    ASSERT_TRUE(viewer->Start());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer->window()));
    ProcessEvents();
  }
  void TearDown() override { viewer.reset(); }

  // steps passes of the idle timer with the clock 10 ms further each time.
  void Frames(int steps) {
    // The viewer's time moves only here, while the idle passes run from the event loop.
    // Frames(100) therefore means one second to the viewer, however long it really takes.
    for (int i = 0; i < steps; ++i) {
      clock.Advance(10);
      ProcessEvents(2);
    }
  }
  // Looks at the direct items of each top-level menu and does not descend into submenus. The text
  // has to match exactly, including the & of the mnemonic and a tab with its shortcut; no match
  // gives null.
  QAction* MenuAction(const QString& text) {
    for (QAction* top : viewer->window().menuBar()->actions()) {
      if (top->menu() == nullptr) continue;
      for (QAction* item : top->menu()->actions()) {
        if (item->text() == text) return item;
      }
    }
    return nullptr;
  }
  QtFrameView& View() { return *viewer->window().view(); }
  // Asks the device itself, so a test sees what a command really set and not what the viewer
  // believes it set.
  std::uint32_t RenderState(std::uint32_t state) {
    std::uint32_t value = 0;
    viewer->display().Device()->GetRenderState(state, &value);
    return value;
  }

  ManualClock clock{1000};
  std::unique_ptr<QtViewerWindow> viewer;
};

// The size asked for is that of the picture, without menu bar or frame, and the renderer must work
// at the same 640 by 480. The tree pins the texts and the command numbers, which travel in the
// data of each action.
TEST_F(QtViewer, WindowIsTitledWithAClientAreaOf640By480AndTheMenuTree) {
  EXPECT_EQ(viewer->window().windowTitle(), QString("Figmont"));
  EXPECT_EQ(View().size(), QSize(640, 480));
  EXPECT_EQ(viewer->display().RenderWidth(), 640);
  EXPECT_EQ(viewer->display().RenderHeight(), 480);

  // "text=id" per item, "-" per separator, one line per menu.
  std::vector<std::string> tree;
  for (QAction* top : viewer->window().menuBar()->actions()) {
    ASSERT_NE(top->menu(), nullptr);
    std::string line = top->text().toStdString() + ":";
    for (QAction* item : top->menu()->actions()) {
      line += item->isSeparator()
                  ? " -"
                  : " " + item->text().toStdString() + "=" + std::to_string(item->data().toInt());
    }
    tree.push_back(line);
  }
  EXPECT_EQ(tree, (std::vector<std::string>{
                      "&File: &Load=40002 &CHS Save=40010 Save &Picture...=40108 - E&xit=40001",
                      "Camera: Top View=40003 Left View=40004 Front View=40005",
                      "Options: WireFrame=40006 - Gouraud Shade=40008 Flat Shade=40009",
                      "&View: &Frame Character\tF=40101 Framed &Top View=40102 Framed &Left "
                      "View=40103 Framed F&ront View=40104 - Fit to &Character=40105 "
                      "S&keleton\tB=40106 T&imeline\tT=40107 &Reload on Change=40109 "
                      "&Problems\tP=40110",
                  }));
}

// The first resize asks for less than the minimum and must be held back. The second uses the
// smallest size the window reports, where the client area has to be exactly 100 by 100 and the
// renderer has to follow.
TEST_F(QtViewer, TheClientAreaCannotBeMadeSmallerThan100By100) {
  viewer->window().resize(20, 20);
  ProcessEvents();
  EXPECT_GE(View().width(), 100);
  EXPECT_GE(View().height(), 100);
  viewer->window().resize(viewer->window().minimumSizeHint());
  ProcessEvents();
  EXPECT_EQ(View().size(), QSize(100, 100));
  EXPECT_EQ(viewer->display().RenderWidth(), 100);
}

// Triggering an action takes the same path as choosing it in the menu. Flat Shade comes after
// WireFrame on purpose: it must set the shade mode and also bring the fill mode back to solid.
TEST_F(QtViewer, MenuCommandsReachTheCore) {
  QAction* top = MenuAction("Top View");
  ASSERT_NE(top, nullptr);
  top->trigger();
  EXPECT_EQ(viewer->shell().camera().position.y, 10.0f);
  EXPECT_EQ(viewer->shell().camera().look.y, -1.0f);
  MenuAction("WireFrame")->trigger();
  EXPECT_EQ(RenderState(D3DRENDERSTATE_FILLMODE), D3DFILL_WIREFRAME);
  MenuAction("Flat Shade")->trigger();
  EXPECT_EQ(RenderState(D3DRENDERSTATE_FILLMODE), D3DFILL_SOLID);
  EXPECT_EQ(RenderState(D3DRENDERSTATE_SHADEMODE), D3DSHADE_FLAT);
  // Commands have no check marks in this menu; choosing one does not add any.
  EXPECT_FALSE(MenuAction("Flat Shade")->isChecked());
}

// One key press goes two ways. The simulated keyboard holds it as a key code until the release,
// and the core gets a key-down message, which toggles the animation: the first space starts it and
// the second stops it.
TEST_F(QtViewer, KeysGoToTheKeyboardAsKeyCodesAndToTheCoreAsKeyDownMessages) {
  QTest::keyPress(&View(), Qt::Key_Space);
  EXPECT_TRUE(viewer->shell().animation().playing);
  EXPECT_TRUE(viewer->inputSystem().IsKeyDown(DIK_SPACE));
  QTest::keyRelease(&View(), Qt::Key_Space);
  EXPECT_FALSE(viewer->inputSystem().IsKeyDown(DIK_SPACE));
  QTest::keyClick(&View(), Qt::Key_Space);
  EXPECT_FALSE(viewer->shell().animation().playing);

  // W held for a second through the frame loop walks the camera forward one unit per 100 ms:
  // about 10 units (11 when the first step falls right at the press).
  QTest::keyPress(&View(), Qt::Key_W);
  EXPECT_TRUE(viewer->inputSystem().IsKeyDown(DIK_W));
  Frames(100);
  QTest::keyRelease(&View(), Qt::Key_W);
  Frames(1);
  // Ten steps give -2490 and eleven give -2489, so a tolerance of one unit accepts both. The
  // camera must not drift sideways at all.
  EXPECT_NEAR(viewer->shell().camera().position.z, -2500.0f + 10.0f, 1.0f + 1e-3f);
  EXPECT_EQ(viewer->shell().camera().position.x, 0.0f);
}

TEST_F(QtViewer, FramesShowTheBackBufferInTheClientArea) {
  Frames(4);
  ASSERT_GT(View().framesShown(), 0);
  const QImage& image = View().image();
  ASSERT_EQ(image.size(), QSize(640, 480));
  ArgbImage back;
  // No events are processed between the last frame and this read, so the back buffer still holds
  // the frame that the view is showing.
  ASSERT_EQ(viewer->display().ReadBackBuffer(&back), S_OK);
  ASSERT_EQ(back.width, 640);
  int differences = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x)
      differences += Rgb(image.pixel(x, y)) != (back.At(x, y) & 0xFFFFFF);
  }
  EXPECT_EQ(differences, 0);
  // White, the frame rate in black at the top left, the red X axis at the origin, which the
  // start camera sees at (320, 240 + 240 · 2.8 · 500 / 2500) = (320, 374.4).
  EXPECT_TRUE(IsWhite(image.pixel(320, 240)));
  // The exact shape of text and line is left open: one dark pixel in the top left 16 by 16 is
  // enough for the frame rate, and one red pixel near row 374 for the axis.
  bool ink = false, red = false;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ink |= qGray(image.pixel(x, y)) < 128;
  }
  for (int y = 372; y <= 377; ++y) {
    for (int x = 320; x <= 326; ++x) red |= IsReddish(image.pixel(x, y));
  }
  EXPECT_TRUE(ink);
  EXPECT_TRUE(red);

  viewer->shell().LoadFiles(
      {test::WriteCharacter(test::ScratchDir() / "quad.tce", kTceRevision1)});
  Frames(2);
  // The loaded character covers the centre, which was white before, while the lower right corner
  // stays background. This shows that the load reaches the picture and does not just fill it.
  EXPECT_TRUE(IsReddish(View().image().pixel(320, 240)));
  EXPECT_TRUE(IsWhite(View().image().pixel(630, 470)));
}

TEST_F(QtViewer, AResizeRebuildsTheDisplayAtTheNewClientSize) {
  // The difference between window and view is what the menu bar takes. Adding it to 400 by 300
  // makes the client area come out at exactly that size.
  const QSize frame = viewer->window().size() - View().size();
  viewer->window().resize(QSize(400, 300) + frame);
  ProcessEvents();
  EXPECT_EQ(View().size(), QSize(400, 300));
  EXPECT_EQ(viewer->display().RenderWidth(), 400);
  EXPECT_EQ(viewer->display().RenderHeight(), 300);
  EXPECT_TRUE(viewer->shell().ready());
  // Counting from here shows that frames continue after the rebuild, and not just that the display
  // reports a new size.
  const int shown = View().framesShown();
  Frames(2);
  EXPECT_GT(View().framesShown(), shown);
  EXPECT_EQ(View().image().size(), QSize(400, 300));
}

// Idle passes stop for two separate reasons, being minimised and losing the activation to another
// window, and start again on return. At the end the clock still advances, but the count of shown
// frames must not.
TEST_F(QtViewer, MinimisedOrInactiveWindowsRunNoIdlePass) {
  EXPECT_TRUE(viewer->window().idleRunning());
  viewer->window().showMinimized();
  ProcessEvents();
  EXPECT_FALSE(viewer->shell().active());
  EXPECT_FALSE(viewer->window().idleRunning());
  viewer->window().showNormal();
  viewer->window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer->window()));
  ProcessEvents();
  EXPECT_TRUE(viewer->shell().active());
  EXPECT_TRUE(viewer->window().idleRunning());

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ProcessEvents();
  EXPECT_FALSE(viewer->shell().active());
  EXPECT_FALSE(viewer->window().idleRunning());
  const int shown = View().framesShown();
  Frames(5);
  EXPECT_EQ(View().framesShown(), shown);
}

// The dialogs are modal, so trigger returns only after the prepared check has closed them. The
// locals captured by reference are still alive then, and the results can be tested right after the
// call.
TEST_F(QtViewer, LoadAndSaveGoThroughTheFileDialogs) {
  const auto dir = test::ScratchDir();
  const std::string tce = test::WriteCharacter(dir / "quad.tce", kTceRevision1);
  QStringList filters;
  QString suffix;
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    suffix = dialog->defaultSuffix();
    dialog->selectFile(QString::fromStdString(tce));
    // The cast is needed because accept is protected in QFileDialog but public in QDialog. The
    // call is virtual, so QFileDialog's own version still runs and the chosen name is processed.
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog checks the name first
  });
  MenuAction("&Load")->trigger();
  EXPECT_EQ(filters, (QStringList{"ASE files (*.ASE)", "Tervalo Character files (*.TCE)",
                                  "Tervalo Animation files (*.TAE)", "CHS files (*.CHS)"}));
  EXPECT_EQ(suffix, QString("ase"));
  ASSERT_NE(viewer->shell().scene().header, nullptr);
  EXPECT_EQ(viewer->shell().scene().ObjectCount(), 2);

  // A name without an extension gets the default one.
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    dialog->selectFile(QString::fromStdString((dir / "saved").string()));
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog checks the name first
  });
  MenuAction("&CHS Save")->trigger();
  EXPECT_EQ(filters, QStringList{"CHS files (*.CHS)"});
  // One save writes two files, the .CHS under the completed name and a .txt beside it.
  EXPECT_TRUE(std::filesystem::exists(dir / "saved.CHS"));
  EXPECT_TRUE(std::filesystem::exists(dir / "saved.txt"));

  // Cancelling does nothing.
  OnNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  MenuAction("&Load")->trigger();
  // Two objects are still loaded after the cancelled dialog, so opening it did not clear the scene
  // first.
  EXPECT_EQ(viewer->shell().scene().ObjectCount(), 2);
}

// Configures the dialogs without showing them, so options that are hard to see on a running dialog
// can be read directly. The overwrite question is on by default and has to follow the request when
// the same dialog is set up again.
TEST(QtUiServices, DialogsAreSetUpFromTheRequest) {
  App();
  QFileDialog open;
  ConfigureFileDialog(open, ViewerShell::LoadDialogRequest(), false);
  EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(open.defaultSuffix(), QString("ase"));
  QFileDialog save;
  ConfigureFileDialog(save, ViewerShell::SaveDialogRequest(), true);
  EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(save.fileMode(), QFileDialog::AnyFile);
  EXPECT_EQ(save.defaultSuffix(), QString("CHS"));
  EXPECT_FALSE(save.testOption(QFileDialog::DontConfirmOverwrite));
  FileDialogRequest quiet = ViewerShell::SaveDialogRequest();
  quiet.overwritePrompt = false;
  ConfigureFileDialog(save, quiet, true);
  EXPECT_TRUE(save.testOption(QFileDialog::DontConfirmOverwrite));

  // The filter string alternates names and patterns, split by bars. A name that already contains
  // its pattern is not given it twice, and a last name without a pattern gets (*). An empty string
  // gives an empty list.
  EXPECT_EQ(QtNameFilters("Text files|*.txt|All (*.*)|*.*|Odd"),
            (QStringList{"Text files (*.txt)", "All (*.*)", "Odd (*)"}));
  EXPECT_TRUE(QtNameFilters("").isEmpty());
}

TEST_F(QtViewer, MessagesAreInformationBoxesWithTheirTitles) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* parent = nullptr;
  // Copies what the box shows before accepting it, because the box may be gone once the reporting
  // call returns. The ASSERT leaves only this lambda, not the test.
  const auto capture = [&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    parent = box->parentWidget();
    box->accept();
  };
  OnNextModal(capture);
  // The report blocks until the box is accepted, so the captured values are ready on the next
  // line. Its arguments are put into the text printf-style, giving "[directx 42]" at the front.
  ReportError("[%s %d] 디바이스 정의에 실패했습니다.", "directx", 42);
  EXPECT_EQ(title, QString("에러 메시지"));
  EXPECT_EQ(text, QString("[directx 42] 디바이스 정의에 실패했습니다."));
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_EQ(parent, &viewer->window());
  OnNextModal(capture);
  viewer->shell().LoadFile((test::ScratchDir() / "walk.tae").string());
  // No file and no character: the TAE loader's notice comes first.
  EXPECT_EQ(title, QString("확인 메시지"));
  EXPECT_EQ(text, QString("TCE 파일이 로드되지 않았습니다."));
}

// The animation is listed first in the drop, but it can only be applied to a loaded character. The
// two position keys on the first object show that the character was loaded before it.
TEST_F(QtViewer, DroppedFilesAreLoadedCharacterFirst) {
  const auto dir = test::ScratchDir();
  const std::string tce = test::WriteCharacter(dir / "quad.tce", kTceRevision1);
  const std::string tae = test::WriteAnimation(dir / "slide.tae", kTaeVersion1);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tae)),
                QUrl::fromLocalFile(QString::fromStdString(tce))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The events are sent straight to the window, which replaces a real drag. Entering must be
  // accepted too, since Qt offers a drop only to a widget that accepted the drag.
  QApplication::sendEvent(&viewer->window(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&viewer->window(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  ASSERT_NE(viewer->shell().scene().header, nullptr);
  EXPECT_EQ(viewer->shell().scene().header->objects[0].positionKeyCount(), 2);
}

// Each control of the bar is changed as a user would change it and then checked in the shell,
// which holds the real state. Moving the slider also pauses the animation, and the play button
// starts it again.
TEST_F(QtViewer, TheTimelineBarShowsUnderThePictureAndScrubs) {
  const auto dir = test::ScratchDir();
  viewer->shell().LoadFiles({test::WriteCharacter(dir / "quad.tce", kTceRevision1),
                             test::WriteAnimation(dir / "slide.tae", kTaeVersion1)});
  QtTimelineBar& bar = viewer->timelineBar();
  EXPECT_FALSE(bar.isVisible());
  const QSize client = View().size();
  QTest::keyClick(&View(), Qt::Key_T);
  ProcessEvents();
  EXPECT_TRUE(bar.isVisible());
  EXPECT_TRUE(viewer->window().IsChecked(kCmdTimeline));
  // The window grew by the bar: the picture kept its size, so nothing was rebuilt.
  EXPECT_EQ(View().size(), client);
  // Compares both in window coordinates: the top edge of the bar must lie below the last row of
  // the picture.
  EXPECT_GT(bar.mapTo(&viewer->window(), QPoint(0, 0)).y(),
            View().mapTo(&viewer->window(), QPoint(0, client.height() - 1)).y());
  EXPECT_EQ(bar.slider()->minimum(), 0);
  EXPECT_EQ(bar.slider()->maximum(), 10);

  bar.slider()->setValue(7);
  EXPECT_EQ(viewer->shell().animation().currentFrame, 7.0f);
  EXPECT_FALSE(viewer->shell().animation().playing);
  bar.frameBox()->setValue(3);
  EXPECT_EQ(viewer->shell().animation().currentFrame, 3.0f);
  bar.playButton()->click();
  EXPECT_TRUE(viewer->shell().animation().playing);
  bar.speedBox()->setValue(2.5);
  EXPECT_FLOAT_EQ(viewer->shell().aids().speed, 2.5f);
  bar.loopBox()->setChecked(false);
  bar.realTimeBox()->setChecked(true);
  EXPECT_FALSE(viewer->shell().aids().loop);
  EXPECT_TRUE(viewer->shell().aids().realTime);
  // The keyboard stays with the picture.
  EXPECT_TRUE(View().hasFocus());

  viewer->window().DispatchCommand(kCmdTimeline);
  ProcessEvents();
  EXPECT_FALSE(bar.isVisible());
  // Hiding the bar must take back the height that showing it added, or the picture would grow and
  // the display would be rebuilt.
  EXPECT_EQ(View().size(), client);
}

// The texture names use formats that the loader cannot read, so each load yields one notice. The
// first load happens with the panel hidden and the panel must still list it when opened, so
// notices are kept from the start while the widgets are made on first use.
TEST_F(QtViewer, TheProblemsPanelListsTheLoadsNoticesWithTheirFilesOnceShown) {
  const auto dir = test::ScratchDir();
  const std::string tce = test::WriteCharacter(dir / "quad.tce", kTceRevision1, "skin.png");
  QtAppWindow& window = viewer->window();
  const QSize client = View().size();
  viewer->shell().LoadFiles({tce});
  ProcessEvents();
  // Never shown: no panel, no status bar, the same picture.
  EXPECT_EQ(window.problemList(), nullptr);
  EXPECT_FALSE(window.problemsShown());
  EXPECT_FALSE(window.IsChecked(kCmdProblems));
  EXPECT_EQ(window.statusText(), "");
  EXPECT_EQ(window.findChild<QDockWidget*>(), nullptr);

  QTest::keyClick(&View(), Qt::Key_P);
  ProcessEvents();
  ASSERT_NE(window.problemList(), nullptr);
  EXPECT_TRUE(window.problemsShown());
  EXPECT_TRUE(window.IsChecked(kCmdProblems));
  EXPECT_EQ(View().size(), client);
  EXPECT_TRUE(View().hasFocus());
  ASSERT_EQ(window.problemList()->topLevelItemCount(), 1);
  // The row shows the short file name and keeps the full path in the tooltip. Read it before the
  // next load, which replaces the rows.
  const QTreeWidgetItem* row = window.problemList()->topLevelItem(0);
  EXPECT_EQ(row->text(0), QString("quad.tce"));
  EXPECT_EQ(row->toolTip(0), QString::fromStdString(tce));
  EXPECT_EQ(row->text(1), QString("texture skin.png: a .png map cannot be read, only BMP and TGA"));

  // New problems say so in the status bar; a character load replaces the list.
  viewer->shell().LoadFiles({test::WriteCharacter(dir / "other.tce", kTceRevision1, "a.jpg")});
  ProcessEvents();
  EXPECT_EQ(window.statusText(), "1 new problem (View > Problems)");
  // Still one row, now for other.tce: the notice about the first character was removed with it,
  // not added to.
  ASSERT_EQ(window.problemList()->topLevelItemCount(), 1);
  EXPECT_EQ(window.problemList()->topLevelItem(0)->text(0), QString("other.tce"));

  window.DispatchCommand(kCmdProblems);
  ProcessEvents();
  EXPECT_FALSE(window.problemsShown());
  EXPECT_FALSE(window.IsChecked(kCmdProblems));
  EXPECT_EQ(View().size(), client);
}

// The skeleton aid is toggled by its key and the fit aid by its command; in both cases the check
// mark has to follow the state.
TEST_F(QtViewer, ViewAidTogglesShowTheirMarksAndFitIsRemembered) {
  EXPECT_FALSE(viewer->window().IsChecked(kCmdSkeleton));
  QTest::keyClick(&View(), Qt::Key_B);
  EXPECT_TRUE(viewer->shell().aids().showSkeleton);
  EXPECT_TRUE(viewer->window().IsChecked(kCmdSkeleton));
  EXPECT_FALSE(viewer->window().IsChecked(kCmdFitToCharacter));
  viewer->window().DispatchCommand(kCmdFitToCharacter);
  EXPECT_TRUE(viewer->window().IsChecked(kCmdFitToCharacter));
  // The next start begins with the remembered choice; --fit sets it for one run only.
  viewer.reset();
  QtViewerWindow next(clock);
  EXPECT_TRUE(next.shell().aids().fitToCharacter);
  // The command turns the remembered true into false and stores it, while the setter changes this
  // viewer alone. The third viewer starts with false, which proves that the setter's true was not
  // stored. It also leaves the stored value as a later run of this test expects it.
  next.OnCommand(kCmdFitToCharacter);
  next.SetFitToCharacter(true);
  QtViewerWindow third(clock);
  EXPECT_FALSE(third.shell().aids().fitToCharacter);
}

// Reads the file back from disk and checks size and centre pixel, so an empty or wrongly scaled
// picture would fail. A path in a folder that does not exist must give false.
TEST_F(QtViewer, SavePictureWritesTheShownFrameAsPng) {
  viewer->shell().LoadFiles(
      {test::WriteCharacter(test::ScratchDir() / "quad.tce", kTceRevision1)});
  Frames(3);
  const std::string path = (test::ScratchDir() / "picture.png").string();
  ASSERT_TRUE(viewer->SavePicture(path));
  QImage saved(QString::fromStdString(path));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(640, 480));
  EXPECT_TRUE(IsReddish(saved.pixel(320, 240)));
  EXPECT_FALSE(viewer->SavePicture((test::ScratchDir() / "no/such/folder.png").string()));
}

TEST_F(QtViewer, ExitClosesTheWindowAndReleasesTheViewer) {
  // The window is still visible after the trigger, because closing inside the menu's own signal
  // would take the window down under the running handler. The event loop closes it afterwards, and
  // the display is released although the viewer object lives on.
  MenuAction("E&xit")->trigger();
  EXPECT_TRUE(viewer->window().isVisible());  // the close is posted
  ProcessEvents();
  EXPECT_FALSE(viewer->window().isVisible());
  EXPECT_FALSE(viewer->shell().ready());
  EXPECT_FALSE(viewer->display().IsOpen());
  EXPECT_FALSE(viewer->window().idleRunning());
}

// The main-window helper on its own, with a handler that records what reaches it.
class RecordingHandler final : public QtAppWindowHandler {
 public:
  // The command is recorded first, so it is in the list even when the hook opens a dialog or runs
  // events.
  void OnCommand(int command) override {
    commands.push_back(command);
    if (duringCommand) duringCommand();
    if (pumpInCommand) {
      // Counts only the idle calls that arrive while events are processed inside this command.
      // Idle passes from before or after do not show up in the sum.
      const int before = idles;
      ProcessEvents(20);
      idlesDuringCommand += idles - before;
    }
  }
  void OnIdle() override { ++idles; }
  void OnActivation(bool active) override { activations.push_back(active); }
  // Appends to two lists in step, so the same index in both describes the same resize.
  void OnClientResized(int width, int height, bool minimized) override {
    sizes.push_back(QSize(width, height));
    minimizedFlags.push_back(minimized);
  }
  void OnClose() override { ++closes; }
  void OnContextMenu(int x, int y, bool fromKeyboard) override {
    contextMenus.push_back({QPoint(x, y), fromKeyboard});
  }
  // The title is stored and then the hook runs, still before the menu is on screen, so marks set
  // in the hook are already visible when it opens.
  void OnMenuOpening(QMenu& menu) override {
    menusOpened.push_back(menu.title().toStdString());
    if (duringMenuOpening) duringMenuOpening();
  }

  struct ContextMenuCall {
    QPoint at;
    bool fromKeyboard = false;
  };

  std::vector<ContextMenuCall> contextMenus;
  std::vector<std::string> menusOpened;
  std::function<void()> duringMenuOpening;
  std::vector<int> commands;
  std::vector<bool> activations;
  std::vector<QSize> sizes;
  std::vector<bool> minimizedFlags;
  int idles = 0;
  int idlesDuringCommand = 0;
  int closes = 0;
  bool pumpInCommand = false;
  std::function<void()> duringCommand;
};

// Holds the cases a menu builder has to tell apart: a popup, a separator, a popup inside a popup,
// and a command placed directly on the menu bar. Tests reach &More by its position 3, so the
// separator counts as an item.
std::vector<MenuEntry> SampleMenu() {
  return {MenuPopup("&Mode", {MenuCommand("&One", 1), MenuCommand("&Two", 2), MenuSeparator(),
                              MenuPopup("&More", {MenuCommand("&Three", 3)})}),
          MenuCommand("&Go", 9)};
}

// Actions are found by command number at any depth, and an unknown number such as 4 gives null. An
// entry becomes checkable only once the program sets a mark on it.
TEST(QtAppWindow, BuildsNestedMenusAndKeepsCheckMarksAsTheProgramSetsThem) {
  App();
  RecordingHandler handler;
  QtAppWindow window("Tool", 200, 150, SampleMenu(), &handler);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.view()->size(), QSize(200, 150));
  ASSERT_NE(window.FindAction(3), nullptr);
  EXPECT_EQ(window.FindAction(3)->text(), QString("&Three"));
  ASSERT_NE(window.FindAction(9), nullptr);
  EXPECT_EQ(window.FindAction(9)->menu(), nullptr);
  EXPECT_EQ(window.FindAction(4), nullptr);

  EXPECT_FALSE(window.FindAction(2)->isCheckable());
  window.SetChecked(2, true);
  EXPECT_TRUE(window.FindAction(2)->isChecked());
  window.FindAction(2)->trigger();
  window.FindAction(3)->trigger();
  window.FindAction(9)->trigger();
  EXPECT_EQ(handler.commands, (std::vector<int>{2, 3, 9}));
  // Qt flips a checkable action when it is triggered. The window has to undo that, because the
  // mark belongs to the program, and this handler did not change it.
  EXPECT_TRUE(window.FindAction(2)->isChecked());
  EXPECT_TRUE(window.IsChecked(2));
  window.SetChecked(2, false);
  window.FindAction(2)->trigger();
  EXPECT_FALSE(window.FindAction(2)->isChecked());
  // Detaches the handler so that nothing the window does while it is being destroyed reaches it.
  window.SetHandler(nullptr);
}

// A pop-up menu is not a modal widget, so OnNextModal would not find it, and the timer here asks
// for the active popup instead. It has to be started first because ShowContextMenu blocks until
// the menu closes.
TEST(QtAppWindow, ContextMenusSendTheirCommandsAndShowTheCheckMarks) {
  App();
  RecordingHandler handler;
  QtAppWindow window("Tool", 200, 150, SampleMenu(), &handler);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.SetChecked(1, true);
  bool checked = false;
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    timer->stop();
    timer->deleteLater();
    // Command 1 is also in the main menu, and its mark must be carried over. Command 5 exists in
    // this menu alone and must still reach the handler.
    checked = menu->actions().at(0)->isChecked();
    menu->actions().at(1)->trigger();
    menu->close();
  });
  timer->start();
  window.ShowContextMenu({MenuCommand("One", 1), MenuCommand("Five", 5)},
                         window.mapToGlobal(QPoint(50, 50)));
  EXPECT_TRUE(checked);
  EXPECT_EQ(handler.commands, std::vector<int>{5});
  window.SetHandler(nullptr);
}

// A handler may run its own event loop, for example in a dialog. An idle pass there would enter
// the handler again in the middle of its work, so the window has to hold idle calls back until the
// handler returns.
TEST(QtAppWindow, TheIdlePassRunsWhileActiveButNeverInsideAHandlerCall) {
  App();
  RecordingHandler handler;
  QtAppWindow window("Tool", 200, 150, SampleMenu(), &handler);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ProcessEvents(10);
  EXPECT_TRUE(window.idleRunning());
  EXPECT_GT(handler.idles, 0);
  ASSERT_FALSE(handler.activations.empty());
  EXPECT_TRUE(handler.activations.back());
  handler.pumpInCommand = true;
  window.DispatchCommand(1);
  EXPECT_EQ(handler.idlesDuringCommand, 0);

  window.showMinimized();
  ProcessEvents();
  EXPECT_FALSE(window.idleRunning());
  ASSERT_FALSE(handler.minimizedFlags.empty());
  EXPECT_TRUE(handler.minimizedFlags.back());
  window.showNormal();
  ProcessEvents();
  EXPECT_FALSE(handler.minimizedFlags.back());

  // Closing a window that is already closed must not report a second close, since the handler
  // would then release its resources twice.
  window.close();
  window.close();
  EXPECT_EQ(handler.closes, 1);
  EXPECT_FALSE(window.idleRunning());
  window.SetHandler(nullptr);
}

// A null handler and an empty menu are both allowed. Waiting for exposure is enough, because the
// test concerns the size and needs no activation.
TEST(QtAppWindow, AFixedClientSizeCannotBeChanged) {
  App();
  QtAppWindow window("Tool", 200, 150, {}, nullptr);
  window.FixClientSize(320, 240);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.resize(800, 800);
  ProcessEvents();
  EXPECT_EQ(window.view()->size(), QSize(320, 240));
}

// Runs act on the pop-up menu that opens during open, then closes it; false when none opened.
bool WhilePopupOpen(const std::function<void()>& open, const std::function<void(QMenu&)>& act) {
  // The open function has to block until the menu closes, because the callback refers to locals of
  // this call. The callback looks once, 20 ms after it is set up.
  bool seen = false;
  QTimer::singleShot(20, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    seen = true;
    act(*menu);
    // The action may have closed the menu already, for example by triggering an entry.
    if (menu->isVisible()) menu->close();
  });
  open();
  return seen;
}

TEST(QtAppWindow, ContextMenuRequestsReachTheHandlerInClientCoordinates) {
  App();
  RecordingHandler handler;
  QtAppWindow window("Tool", 200, 150, SampleMenu(), &handler);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QtFrameView& view = *window.view();
  // Keyboard requests carry no mouse position, so the menu goes to the centre of the view's input
  // cursor rectangle. It is asserted to lie inside the view, or the menu could open away from the
  // picture.
  const QPoint centre = view.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
  ASSERT_TRUE(view.rect().contains(centre));

  QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(30, 40),
                          view.mapToGlobal(QPoint(30, 40)), Qt::NoModifier);
  QApplication::sendEvent(&view, &mouse);
  // The Menu key reaches the widget as the platform's keyboard event.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, centre, view.mapToGlobal(centre),
                            Qt::NoModifier);
  QApplication::sendEvent(&view, &menuKey);
  // Shift+F10 is the second keyboard way to the menu and must report the same place and flag as
  // the Menu key. With the mouse request that makes three calls.
  QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_EQ(handler.contextMenus.size(), 3u);
  EXPECT_EQ(handler.contextMenus[0].at, QPoint(30, 40));
  EXPECT_FALSE(handler.contextMenus[0].fromKeyboard);
  for (int i : {1, 2}) {
    EXPECT_EQ(handler.contextMenus[i].at, centre) << i;
    EXPECT_TRUE(handler.contextMenus[i].fromKeyboard) << i;
  }

  // Neither F10 alone, nor another modifier with it, nor the right button's own events ask.
  QTest::keyClick(&view, Qt::Key_F10);
  QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
  QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(handler.contextMenus.size(), 3u);
  window.SetHandler(nullptr);
}

// The last argument of a radio entry names its group: 1 and 2 share group 5, while 3 and 4 in the
// submenu share group 6. Exclusiveness holds within a group, so the groups must not clear each
// other's marks, and nothing is marked at first.
TEST(QtAppWindow, RadioGroupsShowExclusiveMarksInTheMainAndContextMenus) {
  App();
  const std::vector<MenuEntry> entries = {
      MenuRadioCommand("&Near", 1, 5), MenuRadioCommand("&Far", 2, 5), MenuSeparator(),
      MenuPopup("&Size", {MenuRadioCommand("&Small", 3, 6), MenuRadioCommand("&Large", 4, 6)}),
      MenuCommand("&Plain", 7)};
  RecordingHandler handler;
  QtAppWindow window("Tool", 200, 150, {MenuPopup("&View", entries)}, &handler);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QActionGroup* near = window.FindAction(1)->actionGroup();
  ASSERT_NE(near, nullptr);
  EXPECT_TRUE(near->isExclusive());
  EXPECT_EQ(window.FindAction(2)->actionGroup(), near);
  ASSERT_NE(window.FindAction(3)->actionGroup(), nullptr);
  EXPECT_NE(window.FindAction(3)->actionGroup(), near);
  EXPECT_EQ(window.FindAction(7)->actionGroup(), nullptr);
  EXPECT_FALSE(window.FindAction(7)->isCheckable());
  for (int command : {1, 2, 3, 4}) EXPECT_FALSE(window.FindAction(command)->isChecked());

  // Checking one entry of a group clears the others, in the window's record as on screen.
  window.SetChecked(1, true);
  window.SetChecked(3, true);
  window.SetChecked(2, true);
  // Entry 1 was marked first and then cleared by marking 2 in the same group. Entry 3 keeps its
  // mark, as it belongs to the other group.
  const struct {
    int command;
    bool checked;
  } after[] = {{1, false}, {2, true}, {3, true}, {4, false}};
  for (const auto& row : after) {
    EXPECT_EQ(window.FindAction(row.command)->isChecked(), row.checked) << row.command;
    EXPECT_EQ(window.IsChecked(row.command), row.checked) << row.command;
  }
  // Choosing an entry leaves the marks to the program, which here ignores the command.
  for (int chosen : {1, 2}) {
    // Triggering entry 1 would normally move the mark to it. The window has to put the mark back
    // on 2, since only the program decides.
    window.FindAction(chosen)->trigger();
    EXPECT_FALSE(window.FindAction(1)->isChecked()) << chosen;
    EXPECT_TRUE(window.FindAction(2)->isChecked()) << chosen;
  }
  EXPECT_EQ(handler.commands, (std::vector<int>{1, 2}));
  // The program may clear the last mark and leave a group with none, although a user's click in an
  // exclusive group cannot. The mark is set again for the context menus below.
  window.SetChecked(2, false);
  EXPECT_FALSE(window.FindAction(2)->isChecked());
  window.SetChecked(2, true);

  // A context menu from the same entries: its own exclusive groups, the main menu's marks or the
  // marks given.
  const auto marksOf = [](QMenu& menu) {
    std::map<int, std::string> marks;
    // The search goes through submenus as well, so entries 3 and 4 are found. Separators and popup
    // titles carry no command and read as 0, which is why 0 is skipped.
    for (QAction* action : menu.findChildren<QAction*>()) {
      const int command = action->data().toInt();
      if (command == 0) continue;
      const QActionGroup* group = action->actionGroup();
      marks[command] = std::string(group != nullptr && group->isExclusive() ? "radio" : "plain") +
                       (action->isChecked() ? " *" : "");
    }
    return marks;
  };
  std::map<int, std::string> shown;
  const QPoint at = window.view()->mapToGlobal(QPoint(20, 20));
  EXPECT_TRUE(WhilePopupOpen([&] { window.ShowContextMenu(entries, at); },
                             [&](QMenu& menu) { shown = marksOf(menu); }));
  EXPECT_EQ(shown, (std::map<int, std::string>{
                       {1, "radio"}, {2, "radio *"}, {3, "radio *"}, {4, "radio"}, {7, "plain"}}));
  EXPECT_TRUE(WhilePopupOpen(
      [&] {
        // The list overrides the main menu's marks: 1 is marked where the main menu has 2, and 4
        // where it has 3. Entry 3 is not listed and comes out unmarked, as 4 is the marked one of
        // its group.
        window.ShowContextMenu(entries, at, {{1, true}, {2, false}, {4, true}});
      },
      [&](QMenu& menu) { shown = marksOf(menu); }));
  EXPECT_EQ(shown, (std::map<int, std::string>{
                       {1, "radio *"}, {2, "radio"}, {3, "radio"}, {4, "radio *"}, {7, "plain"}}));
  // The marks given are the menu's own: the main menu keeps its record.
  EXPECT_TRUE(window.IsChecked(2));
  EXPECT_FALSE(window.IsChecked(1));
  window.SetHandler(nullptr);
}

TEST(QtAppWindow, EachOpeningMainMenuLetsTheHandlerSetItsMarks) {
  App();
  RecordingHandler handler;
  QtAppWindow window("Tool", 200, 150, SampleMenu(), &handler);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  bool two = true;
  // Sets the mark at the last moment, as a program would that works out its marks only when a menu
  // opens. The captured variable lets the test change the answer between two openings.
  handler.duringMenuOpening = [&] { window.SetChecked(2, two); };
  QMenu* mode = window.menuBar()->actions().at(0)->menu();
  ASSERT_NE(mode, nullptr);
  QMenu* more = mode->actions().at(3)->menu();
  ASSERT_NE(more, nullptr);

  const QPoint at = window.mapToGlobal(QPoint(10, 10));
  EXPECT_TRUE(WhilePopupOpen([&] { mode->exec(at); },
                             [&](QMenu& shown) {
                               EXPECT_EQ(&shown, mode);
                               EXPECT_TRUE(window.FindAction(2)->isChecked());
                             }));
  // Opening the submenu asks the handler again, and it clears the mark of an entry in the parent
  // menu. The hook may therefore change any entry, not only those of the menu being opened.
  two = false;
  EXPECT_TRUE(WhilePopupOpen([&] { more->exec(at); }, [](QMenu&) {}));
  EXPECT_FALSE(window.FindAction(2)->isChecked());
  EXPECT_EQ(handler.menusOpened, (std::vector<std::string>{"&Mode", "&More"}));

  // Context menus get their marks when shown, not from this hook.
  EXPECT_TRUE(
      WhilePopupOpen([&] { window.ShowContextMenu(SampleMenu()[0].items, at); }, [](QMenu&) {}));
  // The count stays at two, so showing a context menu made from the same entries did not call the
  // hook.
  EXPECT_EQ(handler.menusOpened.size(), 2u);
  window.SetHandler(nullptr);
}

// While the dialog runs the window is not active and does no idle passes. Once the handler
// returns, the window must be active and idling again without the user having to click on it.
TEST(QtAppWindow, AModalDialogRunByAHandlerGivesTheActivationBack) {
  App();
  RecordingHandler handler;
  QtAppWindow window("Tool", 200, 150, SampleMenu(), &handler);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  bool dialogWasActive = false;
  handler.duringCommand = [&] {
    QDialog dialog(&window);
    // Fires inside the dialog's own event loop and closes it. Passing the dialog as context drops
    // the timer should the dialog be destroyed first.
    QTimer::singleShot(50, &dialog, [&] {
      dialogWasActive = dialog.isActiveWindow();
      dialog.accept();
    });
    dialog.exec();
  };
  window.DispatchCommand(1);
  EXPECT_TRUE(dialogWasActive);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_TRUE(window.idleRunning());

  // A window the handler leaves open keeps the activation.
  QWidget other;
  handler.duringCommand = [&] {
    other.show();
    other.activateWindow();
    // The result is dropped on purpose, as the test checks below which window is active.
    static_cast<void>(QTest::qWaitForWindowActive(&other));
  };
  window.DispatchCommand(1);
  // Gives the window the chance to take the activation back by mistake before the check. It must
  // tell this case from the closed dialog and leave the other window in front.
  ProcessEvents();
  EXPECT_TRUE(other.isActiveWindow());
  EXPECT_FALSE(window.idleRunning());
  window.SetHandler(nullptr);
}

}  // namespace
}  // namespace tervalo
