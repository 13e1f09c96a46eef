// The viewer's application object and main frame without cameras: the status
// panes' texts, F8 and Esc full screen with the device pane's visibility kept, the
// language switch through the registry stand-in with a restart, the upgrade tool
// and the manual beside the executable, the About box with the SDK version.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>

#include <string>

#include "apps/viewer/about_dlg.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/viewer_api.h"
#include "apps/viewer/viewer_commands.h"
#include "apps/viewer/viewer_strings.h"
#include "platform/strings/string_table.h"
#include "platform/ui/fake_services.h"
#include "tests/fixtures/qt_app.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

using namespace qzcameraapp;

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
    EXPECT_TRUE(app.MainFrame()->Router().Query(kCmdSimplifiedChinese).checked);
    app.MainFrame()->Router().Execute(kCmdSimplifiedChinese);  // already: nothing
    EXPECT_TRUE(shell.calls.empty());
    app.MainFrame()->Router().Execute(kCmdEnglish);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].path, "/opt/qz/bin/qzcameraapp");
    EXPECT_EQ(shell.calls[0].verb, "open");
    EXPECT_TRUE(shell.calls[0].arguments.empty());
    int stored = -1;
    ASSERT_TRUE(ReadRegistryLanguage(&stored));
    EXPECT_EQ(stored, 1);
    // The upgrade tool and the manual of the language, beside the executable.
    app.MainFrame()->Router().Execute(kCmdUpgradeTool);
    app.MainFrame()->Router().Execute(kCmdHelp);
    ASSERT_EQ(shell.calls.size(), 3u);
    EXPECT_EQ(shell.calls[1].path, "/opt/qz/bin/qzupgrade");
    EXPECT_EQ(shell.calls[2].path, "/opt/qz/bin/Document/QZCameraApp_Manual_EN.pdf");
    app.ExitInstance();
  }
  EXPECT_EQ(CQZCameraAppApp::ReadLanguageFlag(), 1);  // the registry now holds it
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
