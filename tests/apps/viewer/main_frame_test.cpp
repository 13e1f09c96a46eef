// The viewer's application object and main frame without cameras: the status
// panes' texts, F8 and Esc full screen with the device pane's visibility kept, the
// language switch through the registry stand-in with a restart, the upgrade tool
// and the manual beside the executable, the About box with the SDK version.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/viewer/about_dlg.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/viewer_api.h"
#include "apps/viewer/viewer_commands.h"
#include "apps/viewer/viewer_strings.h"
#include "platform/strings/string_table.h"
#include "platform/ui/fake_services.h"
#include "platform/ui/ribbon.h"
#include "platform/ui/ui_text.h"
#include "tests/fixtures/qt_app.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace qzcameraapp;
using qz::ui::Text;

TEST(MainFrame, StatusPanesInOrderWithTheirTexts) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  qz::strings::SetLanguage(qz::strings::Language::English);
  CMainFrame frame(nullptr);
  EXPECT_EQ(frame.Panes().PaneIds(), (std::vector<uint32_t>{310, 311, 312, 313, 318, 319, 314, 320}));
  EXPECT_EQ(frame.Panes().PaneText(kPaneFps), "Frame Rate:        FPS");
  EXPECT_EQ(frame.Panes().PaneText(kPaneMessage), "");
  struct Case {
    std::function<void()> call;
    uint32_t pane;
    QString text;
  };
  const std::vector<Case> cases = {
      {[&] { frame.SetFps(12.34f); }, kPaneFps, "Frame Rate: 12.3 FPS"},
      {[&] { frame.SetFps(-1); }, kPaneFps, "Static Image"},
      {[&] { frame.SetTriggerMode(0); }, kPaneTriggerMode, "Trigger mode: Continuous"},
      {[&] { frame.SetTriggerMode(1); }, kPaneTriggerMode, "Trigger mode: Software trigger"},
      {[&] { frame.SetTriggerMode(7); }, kPaneTriggerMode, "Trigger mode: Hardware trigger"},
      {[&] { frame.SetFrameSpeed(0); }, kPaneFrameSpeed, "Frame speed: Low speed"},
      {[&] { frame.SetFrameSpeed(1); }, kPaneFrameSpeed, "Frame speed: Middle speed"},
      {[&] { frame.SetFrameSpeed(9); }, kPaneFrameSpeed, "Frame speed: High speed"},
      {[&] { frame.SetImageSize(1280, 960); }, kPaneImageSize, "1280,960"},
      {[&] { frame.SetCoordinate(-3, 40); }, kPaneCoordinate, "-3,40"},
      {[&] { frame.SetImageSource(); }, kPaneImageSource, "Image Source: Equipment"},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(frame.Panes().PaneText(c.pane), c.text);
  }
  // The zoom group: items 10% to 800%, 100% chosen, slider 1..800 at 100.
  EXPECT_EQ(frame.ZoomCombo()->count(), 11);
  EXPECT_EQ(frame.ZoomCombo()->currentText(), "100%");
  EXPECT_EQ(frame.ZoomSlider()->minimum(), 1);
  EXPECT_EQ(frame.ZoomSlider()->maximum(), 800);
  EXPECT_EQ(frame.ZoomSlider()->value(), 100);
  frame.ZoomSlider()->setValue(333);
  EXPECT_EQ(frame.ZoomCombo()->currentText(), "333%");
  // The ribbon: one category of eight panels.
  ASSERT_EQ(frame.Ribbon()->Categories().size(), 1u);
  EXPECT_EQ(frame.Ribbon()->Categories()[0]->Panels().size(), 8u);
}

void Key(QWidget* to, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(to, &event);
}

TEST(MainFrame, F8AndEscFullScreenKeepThePaneAsItWas) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  CMainFrame frame(nullptr);
  frame.show();
  QApplication::processEvents();
  ASSERT_TRUE(frame.DevicePane()->isVisible());
  Key(frame.MdiArea(), Qt::Key_Escape);  // not full screen: nothing
  EXPECT_FALSE(frame.IsFullScreen());
  Key(frame.MdiArea(), Qt::Key_F8);
  EXPECT_TRUE(frame.IsFullScreen());
  EXPECT_FALSE(frame.DevicePane()->isVisible());
  EXPECT_FALSE(frame.statusBar()->isVisible());
  Key(frame.MdiArea(), Qt::Key_F8);  // twice: still full screen
  EXPECT_TRUE(frame.IsFullScreen());
  Key(frame.MdiArea(), Qt::Key_Escape);
  EXPECT_FALSE(frame.IsFullScreen());
  EXPECT_TRUE(frame.DevicePane()->isVisible());
  EXPECT_TRUE(frame.statusBar()->isVisible());
  // A pane hidden before stays hidden after.
  frame.Router().Execute(kCmdDeviceView);
  EXPECT_FALSE(frame.DevicePane()->isVisible());
  EXPECT_FALSE(frame.Router().Query(kCmdDeviceView).checked);
  Key(frame.MdiArea(), Qt::Key_F8);
  Key(frame.MdiArea(), Qt::Key_Escape);
  EXPECT_FALSE(frame.DevicePane()->isVisible());
  // Keys of another window are not the frame's.
  QWidget other;
  other.show();
  Key(&other, Qt::Key_F8);
  EXPECT_FALSE(frame.IsFullScreen());
}

// The restart replaces the process image: the same process (a script waiting for
// it keeps waiting) with the arguments and environment it is given, and the
// program's open descriptors are not handed on.
TEST(ViewerApp, RestartKeepsArgumentsAndEnvironmentAndDropsDescriptors) {
  qzt::ScopedTempDir dir("qzcam-viewer-restart");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int kept = ::open(dir.File("held").c_str(), O_CREAT | O_WRONLY, 0600);  // no close-on-exec
  ASSERT_GE(kept, 3);
  const std::string script = "echo \"$0|$1|$QZ_RESTART_PROBE|$$\"; if [ -e /dev/fd/" + std::to_string(kept) +
                             " ]; then echo held; else echo dropped; fi";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipeFds[1], 1);
    ::setenv("QZ_RESTART_PROBE", "kept", 1);
    RestartProgram({"/bin/sh", "-c", script, "first", "second"});
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ::close(kept);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0;) out.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(out, "first|second|kept|" + std::to_string(child) + "\ndropped\n");
}

// "Upgrade tool" and "Help document" tell the person what happened, in the
// interface language: where the command-line upgrade tool is and how to run it
// (or that it is not there), and that the manual is missing.
TEST(MainFrame, UpgradeToolAndManualSayWhatHappened) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  qzt::ScopedTempDir dir("qzcam-viewer-other");
  qz::ui::FakeShell shell;
  shell.modulePath = dir.Path() + "/qzcameraapp";
  qz::ui::FakeMessageBox box;
  qz::ui::ScopedServices use(&box, nullptr, nullptr, &shell);
  qz::strings::SetLanguage(qz::strings::Language::English);
  CMainFrame frame(nullptr);
  const std::string tool = dir.Path() + "/qzupgrade";
  const std::string manual = dir.Path() + "/Document/QZCameraApp_Manual_EN.pdf";

  frame.Router().Execute(kCmdUpgradeTool);
  frame.Router().Execute(kCmdHelp);
  ASSERT_EQ(box.calls.size(), 2u);
  EXPECT_EQ(box.calls[0].text,
            "The command-line upgrade tool qzupgrade was not found beside this program (" + dir.Path() + ").");
  EXPECT_EQ(box.calls[1].text, "The manual is missing: " + manual + " was not found.");
  EXPECT_TRUE(shell.calls.empty());

  {
    std::ofstream(tool) << "#!/bin/sh\n";
    ::chmod(tool.c_str(), 0755);
  }
  frame.Router().Execute(kCmdUpgradeTool);
  ASSERT_EQ(box.calls.size(), 3u);
  EXPECT_NE(box.calls[2].text.find("command-line program:\n" + tool + "\n"), std::string::npos) << box.calls[2].text;
  EXPECT_NE(box.calls[2].text.find("qzupgrade upgrade <camera serial number> <package file>"), std::string::npos);
  EXPECT_TRUE(shell.calls.empty());  // a terminal program: nothing is started

  // A manual that is there is opened; one the desktop cannot open is reported.
  std::filesystem::create_directories(dir.Path() + "/Document");
  std::ofstream(manual) << "%PDF-1.4\n";
  frame.Router().Execute(kCmdHelp);
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(shell.calls[0].path, manual);
  EXPECT_EQ(box.calls.size(), 3u);
  shell.result = false;
  frame.Router().Execute(kCmdHelp);
  ASSERT_EQ(box.calls.size(), 4u);
  EXPECT_EQ(box.calls[3].text, "The manual " + manual + " could not be opened.");

  // In Chinese, the Chinese manual and texts.
  qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
  frame.Router().Execute(kCmdHelp);
  frame.Router().Execute(kCmdUpgradeTool);
  ASSERT_EQ(box.calls.size(), 6u);
  EXPECT_EQ(box.calls[4].text, "缺少帮助文档：未找到 " + dir.Path() + "/Document/QZCameraApp_Manual_CN.pdf。");
  EXPECT_EQ(box.calls[5].text.rfind("升级工具是命令行程序：\n" + tool + "\n", 0), 0u) << box.calls[5].text;
  qz::strings::SetLanguage(qz::strings::Language::English);
}

// Messages go again after a while.
TEST(MainFrame, MessagesTimeOut) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  qz::strings::SetLanguage(qz::strings::Language::English);
  CMainFrame frame(nullptr);
  EXPECT_GE(frame.MessageTimeoutMs(), 5000);
  EXPECT_LE(frame.MessageTimeoutMs(), 60000);

  frame.SetMessageTimeoutMs(50);
  frame.SetMessage("Save the picture successfully");
  EXPECT_EQ(frame.Panes().PaneText(kPaneMessage), "Save the picture successfully");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!frame.Panes().PaneText(kPaneMessage).isEmpty() && std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(frame.Panes().PaneText(kPaneMessage), "");
}

// At the window's first size the status panes show their longest texts whole, in
// both languages.
TEST(MainFrame, StatusPanesShowTheirTextsWhole) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  for (const auto language : {qz::strings::Language::English, qz::strings::Language::SimplifiedChinese}) {
    qz::strings::SetLanguage(language);
    CMainFrame frame(nullptr);
    frame.resize(1600, 900);  // the size it opens at on a screen that has room
    frame.show();
    frame.SetImageSize(5472, 3648);
    frame.SetImageSource();
    frame.SetTriggerMode(1);
    frame.SetFrameSpeed(1);
    frame.SetFps(19.94f);
    frame.SetMessage(Text(kIdsSaveOk));
    QApplication::processEvents();
    for (const uint32_t pane :
         {kPaneImageSize, kPaneImageSource, kPaneTriggerMode, kPaneFrameSpeed, kPaneFps, kPaneMessage}) {
      QLabel* label = frame.Panes().Pane(pane);
      SCOPED_TRACE(label->text().toStdString());
      EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
  }
  qz::strings::SetLanguage(qz::strings::Language::English);
}

// A long message (a camera lost) at 1280 and 1600 pixels wide: it takes the room
// the other panes leave, is never laid under the zoom controls, and is cut short
// only when it is longer than that room (whole as the pane's tip).
TEST(MainFrame, ALongMessageIsNeverUnderTheZoomControls) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  for (const auto language : {qz::strings::Language::English, qz::strings::Language::SimplifiedChinese}) {
    for (const int width : {1280, 1600}) {
      qz::strings::SetLanguage(language);
      CMainFrame frame(nullptr);
      frame.resize(width, 900);
      frame.show();
      frame.SetImageSize(3072, 2048);
      frame.SetCoordinate(1531, 1365);
      frame.SetImageSource();
      frame.SetTriggerMode(0);
      frame.SetFrameSpeed(2);
      frame.SetFps(29.4f);
      const QString lost = qz::ui::Format(qz::strings::LoadString(kTextCameraLost).c_str(), "QZ110-IMX178C");
      frame.SetMessage(lost);
      ASSERT_TRUE(qzt::WaitUntil([&] {
        QApplication::processEvents();
        return frame.width() == width && frame.statusBar()->width() == width;
      }));
      QApplication::processEvents();
      SCOPED_TRACE(std::to_string(width) + " " + lost.toStdString());
      QLabel* message = frame.Panes().Pane(kPaneMessage);
      QWidget* zoom = frame.statusBar()->findChild<QWidget*>("ZOOM");
      ASSERT_NE(zoom, nullptr);
      EXPECT_LE(message->geometry().right(), zoom->geometry().left());
      EXPECT_LE(zoom->geometry().right(), frame.statusBar()->width());
      EXPECT_GE(zoom->width(), zoom->sizeHint().width());  // the zoom controls whole
      EXPECT_EQ(frame.Panes().PaneText(kPaneMessage), lost);
      EXPECT_EQ(message->toolTip(), lost);
      // However narrow the window, the message keeps room for its first words and
      // the mark that it goes on (the fixed panes give up their spare width first).
      const QString firstWords = lost.section(QRegularExpression(QStringLiteral("[:，]")), 0, 0) + QChar(0x2026);
      EXPECT_GE(message->contentsRect().width(), message->fontMetrics().horizontalAdvance(firstWords))
          << firstWords.toStdString();
      // Only a message longer than the room left is cut: at 1600 the lost message fits.
      if (width == 1600) {
        EXPECT_GE(message->contentsRect().width(), message->fontMetrics().horizontalAdvance(lost));
      }
      for (const uint32_t pane : {kPaneImageSize, kPaneImageSource, kPaneTriggerMode, kPaneFrameSpeed, kPaneFps}) {
        QLabel* label = frame.Panes().Pane(pane);
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
      }
      if (const char* dir = std::getenv("QZCAM_SHOTS_DIR")) {
        frame.grab().save(QString("%1/viewer-lost-%2-%3.png")
                              .arg(dir)
                              .arg(language == qz::strings::Language::English ? "en" : "zh")
                              .arg(width));
      }
    }
  }
  qz::strings::SetLanguage(qz::strings::Language::English);
}

// Every ribbon button stands whole inside the window, however narrow the
// window down to 1280 pixels, in either language.
// The window opens within its screen (asked for 1600 x 900): on a smaller screen its
// right edge, the ribbon's last buttons and the zoom controls, stays in reach.
TEST(MainFrame, OpensWithinItsScreen) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  CMainFrame frame(nullptr);
  const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
  ASSERT_LT(available.width(), 1600);  // the test screen is smaller than the size asked for
  EXPECT_LE(frame.width(), available.width());
  EXPECT_LE(frame.height(), available.height());
}

TEST(MainFrame, EveryRibbonButtonLiesInTheWindow) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  for (const auto language : {qz::strings::Language::English, qz::strings::Language::SimplifiedChinese}) {
    for (const int width : {1280, 1600}) {
      qz::strings::SetLanguage(language);
      CMainFrame frame(nullptr);
      frame.resize(width, 900);
      frame.show();
      ASSERT_TRUE(qzt::WaitUntil([&] {
        QApplication::processEvents();
        return frame.width() == width && frame.Ribbon()->width() == width;
      }));
      QApplication::processEvents();
      SCOPED_TRACE(std::to_string(width));
      int buttons = 0;
      for (qz::ui::RibbonCategory* category : frame.Ribbon()->Categories()) {
        for (qz::ui::RibbonPanel* panel : category->Panels()) {
          for (QToolButton* button : panel->findChildren<QToolButton*>()) {
            ++buttons;
            const QRect at(button->mapTo(&frame, QPoint(0, 0)), button->size());
            EXPECT_TRUE(button->isVisibleTo(&frame)) << button->text().toStdString();
            EXPECT_TRUE(frame.rect().contains(at)) << button->text().toStdString() << " at " << at.left() << ","
                                                   << at.top() << " " << at.width() << "x" << at.height();
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
          }
        }
      }
      EXPECT_GE(buttons, 20);
    }
  }
  qz::strings::SetLanguage(qz::strings::Language::English);
}

// Largest difference of one colour channel between two pixels.
int ChannelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// In every look a disabled button looks disabled (its text is not drawn as an
// enabled one's) and the tree's expand arrows stand out from the tree's field.
TEST(MainFrame, EveryLookShowsDisabledButtonsAndTheTreesArrows) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  qzt::ScopedTempDir dir("qzcam-viewer-looks");
  qzt::ScopedEnv registry("QZCAM_REGISTRY", dir.File("registry").c_str());
  CMainFrame frame(nullptr);
  for (const uint32_t look : {kCmdLookOffice2007Blue, kCmdLookOffice2007Black, kCmdLookOffice2007Silver,
                              kCmdLookOffice2007Aqua, kCmdLookWindows7}) {
    SCOPED_TRACE(look);
    frame.Router().Execute(look);
    ASSERT_EQ(frame.ApplicationLook(), static_cast<int>(look));

    QPushButton enabled("Snapshot");
    QPushButton disabled("Snapshot");
    disabled.setEnabled(false);
    for (QPushButton* b : {&enabled, &disabled}) b->resize(120, 30);
    const QImage on = enabled.grab().toImage();
    const QImage off = disabled.grab().toImage();
    int largest = 0;
    for (int y = 0; y < on.height(); ++y) {
      for (int x = 0; x < on.width(); ++x) largest = std::max(largest, ChannelDistance(on.pixel(x, y), off.pixel(x, y)));
    }
    EXPECT_GE(largest, 48) << "a disabled button is drawn like an enabled one";

    QTreeWidget tree;
    tree.setHeaderHidden(true);
    auto* node = new QTreeWidgetItem(&tree, QStringList{"Cameras"});
    new QTreeWidgetItem(node, QStringList{"Camera"});
    tree.resize(200, 80);
    const QImage picture = tree.grab().toImage();
    const QRect row = tree.visualItemRect(node).translated(tree.viewport()->pos());
    const QRgb field = tree.palette().color(QPalette::Base).rgb();
    int arrow = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
      for (int x = tree.viewport()->pos().x(); x < row.left(); ++x) {
        arrow = std::max(arrow, ChannelDistance(picture.pixel(x, y), field));
      }
    }
    EXPECT_GE(arrow, 96) << "the expand arrow does not stand out from the tree";
  }
  frame.Router().Execute(kCmdLookOffice2007Blue);
}

// The standard keys reach their commands through the window's own shortcuts:
// Ctrl+N and Ctrl+O the new and open commands, F6 and Shift+F6 the next and the
// previous camera window.
TEST(MainFrame, StandardKeysReachTheirCommands) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  CMainFrame frame(nullptr);
  int news = 0;
  int opens = 0;
  frame.OnCommand(kCmdFileNew, [&] { ++news; });
  frame.OnCommand(kCmdFileOpen, [&] { ++opens; });
  frame.Router().UpdateActions();  // the commands have handlers now
  QMdiSubWindow* first = frame.MdiArea()->addSubWindow(new QWidget);
  QMdiSubWindow* second = frame.MdiArea()->addSubWindow(new QWidget);
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  frame.MdiArea()->setActiveSubWindow(first);
  ASSERT_EQ(frame.MdiArea()->activeSubWindow(), first);

  QTest::keyClick(frame.MdiArea(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(news, 1);
  QTest::keyClick(frame.MdiArea(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(opens, 1);
  QTest::keyClick(frame.MdiArea(), Qt::Key_F6);
  EXPECT_EQ(frame.MdiArea()->activeSubWindow(), second);
  QTest::keyClick(frame.MdiArea(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(frame.MdiArea()->activeSubWindow(), first);
  EXPECT_EQ(news, 1);  // each key reached its own command only
  EXPECT_EQ(opens, 1);
}

QString StandardButtonText(QDialogButtonBox::StandardButton which) {
  QDialogButtonBox box(which);
  return box.button(which)->text();
}

TEST(ViewerApp, LanguageFromTheRegistryAndASwitchThatRestarts) {
  qz::testing::TestApplication();
  qzt::ScopedTempDir dir("qzcam-viewer-app");
  qzt::ScopedEnv registry("QZCAM_REGISTRY", dir.File("registry").c_str());
  qzt::ScopedEnv language("QZCAM_LANGUAGE", "zh");
  qz::ui::FakeShell shell;
  shell.modulePath = "/opt/qz/bin/qzcameraapp";
  qz::ui::ScopedServices use(nullptr, nullptr, nullptr, &shell);
  EXPECT_EQ(CQZCameraAppApp::ReadLanguageFlag(), 0);  // no value: the setting (standing for the system's)
  {
    CQZCameraAppApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.Language(), 0);
    EXPECT_EQ(app.MainFrame()->Panes().PaneText(kPaneImageSize), "图像尺寸: (宽x高)");
    EXPECT_EQ(StandardButtonText(QDialogButtonBox::Cancel), "取消");  // Qt's own texts too
    EXPECT_EQ(StandardButtonText(QDialogButtonBox::Yes), "是(&Y)");
    EXPECT_TRUE(app.MainFrame()->Router().Query(kCmdSimplifiedChinese).checked);
    app.SetCommandLine({"--wait-cameras", "15", "SIM0001.dev"});
    app.MainFrame()->Router().Execute(kCmdSimplifiedChinese);  // already: nothing
    EXPECT_FALSE(app.RestartRequested());
    app.MainFrame()->Router().Execute(kCmdEnglish);
    // The same program again with the same command line, so its cameras open again.
    EXPECT_TRUE(app.RestartRequested());
    EXPECT_EQ(app.RestartCommand(),
              (std::vector<std::string>{"/opt/qz/bin/qzcameraapp", "--wait-cameras", "15", "SIM0001.dev"}));
    EXPECT_TRUE(shell.calls.empty());
    int stored = -1;
    ASSERT_TRUE(ReadRegistryLanguage(&stored));
    EXPECT_EQ(stored, 1);
    app.ExitInstance();
  }
  EXPECT_EQ(CQZCameraAppApp::ReadLanguageFlag(), 1);  // the registry now holds it
  CQZCameraAppApp english;
  ASSERT_TRUE(english.InitInstance({}));
  EXPECT_EQ(StandardButtonText(QDialogButtonBox::Cancel), "Cancel");
  english.ExitInstance();
}

// The switch with a camera's settings window open (a top-level window of its
// own): the window closes with the main window and the event loop ends, so the
// program restarts instead of running on with no window. With a modal dialog
// open the switch is refused.
TEST(ViewerApp, ASwitchWithADialogOpenEndsTheRunOrIsRefusedWhileModal) {
  qz::testing::TestApplication();
  qzt::ScopedTempDir dir("qzcam-viewer-app");
  qzt::ScopedEnv registry("QZCAM_REGISTRY", dir.File("registry").c_str());
  qzt::ScopedEnv language("QZCAM_LANGUAGE", "zh");
  qz::ui::FakeShell shell;
  qz::ui::ScopedServices use(nullptr, nullptr, nullptr, &shell);
  CQZCameraAppApp app;
  ASSERT_TRUE(app.InitInstance({}));

  {
    QDialog modal(app.MainFrame());
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(qzt::WaitUntil([&] {
      QCoreApplication::processEvents();
      return QApplication::activeModalWidget() == &modal;
    }));
    app.MainFrame()->Router().Execute(kCmdEnglish);
    QCoreApplication::processEvents();
    EXPECT_FALSE(app.RestartRequested());
    EXPECT_EQ(app.Language(), 0);
    EXPECT_TRUE(app.MainFrame()->isVisible());
    int stored = -1;
    EXPECT_FALSE(ReadRegistryLanguage(&stored));  // nothing stored
  }

  QWidget settings;  // stands for the exposure settings dialog, a window of its own
  settings.setWindowTitle("Exposure");
  settings.show();
  bool timedOut = false;
  QTimer::singleShot(0, app.MainFrame(), [&] { app.MainFrame()->Router().Execute(kCmdEnglish); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(3);
  });
  guard.start(static_cast<int>(qzt::kWaitBound.count()));
  QApplication::exec();
  EXPECT_FALSE(timedOut);  // the run ended by itself
  EXPECT_TRUE(app.RestartRequested());
  EXPECT_FALSE(app.MainFrame()->isVisible());
  EXPECT_FALSE(settings.isVisible());
  app.ExitInstance();
}

char gSdk[] = "9.8.7";
int FakeSdkVersion(char* text) {
  std::strcpy(text, gSdk);
  return 0;
}
void* FakeGetProc(int ordinal) {
  static int (*const stub)() = [] { return 0; };
  if (ordinal == kOrdCameraGetSdkVersion) return reinterpret_cast<void*>(&FakeSdkVersion);
  return reinterpret_cast<void*>(stub);
}

TEST(AboutDlg, ShowsTheSdkVersion) {
  qz::testing::TestApplication();
  std::string message;
  ASSERT_TRUE(BindApi(&FakeGetProc, &message)) << message;
  CAboutDlg about;
  EXPECT_EQ(about.VersionText(), "QZCameraApp V1.4.4  SDK 9.8.7");
}

}  // namespace
