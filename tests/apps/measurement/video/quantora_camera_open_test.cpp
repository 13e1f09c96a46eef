// A camera named on the measurement program's command line: a relative
// "SERIAL.dev" is the camera's pseudo path in the current folder and opens it;
// an unknown serial, a camera that refuses to open, or a video device that is
// not there is said, in the interface language, instead of nothing happening.
// A camera open here shows as open in the device pane and the Open camera
// dialog, however it was opened, even where no enumeration sees it; chosen
// there again, its window is activated.
#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>

#include <unistd.h>

#include <filesystem>

#include "apps/measurement/video/camera_view_common.h"
#include "apps/measurement/video/camera_windows.h"
#include "apps/measurement/video/device_view.h"
#include "apps/shared/camera_search_dlg.h"
#include "apps/shared/shared_resources.h"
#include "apps/measurement/shell/language_setting.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/shared/pseudo_path.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_view.h"
#include "platform/ui/ribbon.h"
#include "apps/measurement/video/quantora_video_doc.h"
#include "platform/capture/capture_system.h"
#include "platform/capture/pattern_backend.h"
#include "platform/ui/fake_services.h"
#include "tests/apps/measurement/fake_camera_api.h"
#include "tests/apps/measurement/quantora_test_support.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace quantora;

class QuantoraCameraOpenTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    setenv("QZCAM_NO_UDEV", "1", 1);
    fake.state.devices = {fakecam::FakeCameraApi::Device("SN1", "Bench Cam")};
    backends = std::make_unique<qz::capture::ScopedCaptureBackends>(
        std::vector<std::shared_ptr<qz::capture::CaptureBackend>>{
            std::make_shared<qz::capture::PatternBackend>(std::vector<qz::capture::PatternDeviceConfig>{})});
    host = std::make_unique<QuantoraUiHost>([this](const std::string& p) { return app.OpenDocumentFile(p) != nullptr; },
                                            [this] { return app.MainFrame() ? app.MainFrame()->MdiArea() : nullptr; });
    InstallCameraWindows(&fake.api, host.get());
    // The program's documents are looked for from the folder it runs in.
    previous = std::filesystem::current_path();
    std::filesystem::current_path(home.Path());
    ASSERT_TRUE(SaveLanguageSetting(GetParam() ? 1 : 0));
  }
  void TearDown() override {
    if (app.MainFrame() != nullptr) app.MainFrame()->MdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    std::filesystem::current_path(previous);
    qz::strings::SetLanguage(qz::strings::Language::English);
  }
  void Start(std::string arg) {
    char name[] = "quantora";
    char* argv[] = {name, arg.data(), nullptr};
    ASSERT_TRUE(app.InitInstance(2, argv));
  }

  qzt::QuantoraHome home;
  qzt::ScriptedServices services;
  fakecam::FakeCameraApi fake;
  std::unique_ptr<qz::capture::ScopedCaptureBackends> backends;
  std::unique_ptr<QuantoraUiHost> host;
  std::filesystem::path previous;
  CQuantoraApp app;
};

TEST_P(QuantoraCameraOpenTest, ARelativeDevicePathOpensTheCamera) {
  Start("SN1.dev");
  ASSERT_EQ(app.Documents().size(), 1u);
  auto* doc = dynamic_cast<CQuantoraVideoDoc*>(app.Documents()[0]);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->PathName(), qz::app::DevicePseudoPath("SN1"));
  EXPECT_TRUE(services.messages.empty());
  // A picture saved from the camera's window saves no document: neither it nor
  // the camera's path enters the recent files.
  CQuantoraView* view = app.MainFrame()->ActiveView();
  ASSERT_NE(view, nullptr);
  const std::string shot = home.File("camera shot.png");
  services.savePath = shot;
  EXPECT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    view->ExecuteCommand(ID_VIEW_SAVE_AS);
    return std::filesystem::exists(shot);
  }));
  EXPECT_TRUE(app.RecentFiles().Entries().empty());
}

TEST_P(QuantoraCameraOpenTest, WhatCouldNotBeOpenedIsSaid) {
  const bool english = GetParam();
  Start("SN2.dev");
  EXPECT_TRUE(app.Documents().empty());
  ASSERT_EQ(services.messages.size(), 1u);
  const qzt::ShownMessage& m = services.messages[0];
  EXPECT_EQ(m.icon, MessageIcon::Error);
  EXPECT_EQ(m.caption, english ? "Error" : "错误");
  EXPECT_NE(m.text.find("SN2"), std::string::npos) << m.text;
  EXPECT_NE(m.text.find(english ? "No camera" : "未找到"), std::string::npos) << m.text;

  // Found, but the library refuses to open it (open elsewhere); a name typed
  // into the Open command.
  fake.api.CameraDevInit = [](int*, int) { return -18; };
  services.openPath = "SN1.dev";
  EXPECT_TRUE(app.MainFrame()->ExecuteCommand(ID_OPEN_FILE));
  EXPECT_TRUE(app.Documents().empty());
  ASSERT_EQ(services.messages.size(), 2u);
  EXPECT_NE(services.messages[1].text.find("SN1"), std::string::npos) << services.messages[1].text;
  EXPECT_NE(services.messages[1].text.find("-18"), std::string::npos) << services.messages[1].text;

  // A video device by a name nobody has.
  services.openPath = "Nobody's webcam.dsv";
  EXPECT_TRUE(app.MainFrame()->ExecuteCommand(ID_OPEN_FILE));
  ASSERT_EQ(services.messages.size(), 3u);
  EXPECT_NE(services.messages[2].text.find("Nobody's webcam"), std::string::npos) << services.messages[2].text;
  // Opened from elsewhere (the device pane, which has a message of its own),
  // the reason is kept and nothing is shown twice.
  EXPECT_EQ(app.OpenDocumentFile("SN3.dev"), nullptr);
  EXPECT_EQ(services.messages.size(), 3u);
  EXPECT_NE(app.LastOpenFailure().find("SN3"), std::string::npos);
}

// The camera's status item in the device pane ("" while the pane does not list it).
std::string PaneStatus(CDeviceView* pane, const char* nickname) {
  QTreeWidget* tree = pane->Tree();
  QTreeWidgetItem* cameras = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
  for (int i = 0; cameras != nullptr && i < cameras->childCount(); ++i) {
    QTreeWidgetItem* node = cameras->child(i);
    if (node->text(0).toStdString() == nickname && node->childCount() > 0) {
      return node->child(node->childCount() - 1)->text(0).toStdString();
    }
  }
  return {};
}

TEST_P(QuantoraCameraOpenTest, CamerasOpenHereShowAsOpenInThePaneAndTheSearchDialog) {
  const bool english = GetParam();
  const std::string opened = english ? "Status:[Opend]" : "状态:[已打开]";
  const std::string idle = english ? "Status:[Idle]" : "状态:[空闲]";
  // A USB camera held exclusively while open (no enumeration sees it then), and a
  // GigE camera whose record says idle while it streams.
  DeviceInfo usb = fakecam::FakeCameraApi::Device("SN1", "Bench Cam");
  usb.mCameraType = 0x1301;
  DeviceInfo gige = fakecam::FakeCameraApi::Device("SN9", "Line GigE");
  gige.mCameraType = 0x2001;
  fake.state.devices = {usb, gige};
  fake.state.heldExclusively = {"SN1"};
  qz::ui::FakeMessageBox boxes;  // the pane's and the dialog's own messages
  qz::ui::ScopedServices ui(&boxes);
  Start("SN1.dev");  // from the command line
  ASSERT_EQ(app.Documents().size(), 1u);
  auto* pane = dynamic_cast<CDeviceView*>(app.MainFrame()->DockPane(134));
  ASSERT_NE(pane, nullptr);
  auto settle = [&](const char* nickname, const std::string& status) {
    return qzt::WaitUntil([&] {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // a closed window goes
      return PaneStatus(pane, nickname) == status;
    }, std::chrono::milliseconds(5000));
  };
  EXPECT_TRUE(settle("Bench Cam", opened)) << PaneStatus(pane, "Bench Cam");
  EXPECT_EQ(PaneStatus(pane, "Line GigE"), idle);
  // Chosen in the pane, the open camera's window is activated, not opened again.
  QTreeWidgetItem* cameras = pane->Tree()->topLevelItem(0);
  ASSERT_EQ(cameras->child(0)->text(0).toStdString(), "Bench Cam");
  pane->Tree()->setCurrentItem(cameras->child(0));
  ASSERT_TRUE(pane->OnCommand(kCmdDeviceOpen));
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_TRUE(services.messages.empty());
  EXPECT_EQ(app.Documents().size(), 1u);
  EXPECT_EQ(fake.state.openHandles, 1);
  EXPECT_TRUE(settle("Bench Cam", opened)) << PaneStatus(pane, "Bench Cam");

  // The GigE camera opened from the Open camera dialog.
  {
    qz::app::CCameraSearchDlg dialog(qz::app::kMeasurementResources, fake.api, *host, nullptr, &VideoDeviceNames);
    ASSERT_EQ(dialog.List()->rowCount(), 2);
    EXPECT_EQ(dialog.List()->item(0, 0)->text().toStdString(), "Bench Cam");
    EXPECT_EQ(dialog.List()->item(0, 4)->text().toStdString(), english ? "Opened" : "已打开");
    EXPECT_EQ(dialog.List()->item(1, 4)->text().toStdString(), english ? "Idle" : "空闲");
    dialog.OpenRow(1);
  }
  {
    // Chosen again from the dialog, each open camera's window is activated.
    qz::app::CCameraSearchDlg dialog(qz::app::kMeasurementResources, fake.api, *host, nullptr, &VideoDeviceNames);
    dialog.OpenRow(0);
    ASSERT_NE(app.MainFrame()->MdiArea()->activeSubWindow(), nullptr);
    auto* view = dynamic_cast<CQuantoraView*>(app.MainFrame()->MdiArea()->activeSubWindow()->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Document()->PathName(), qz::app::DevicePseudoPath("SN1"));
  }
  EXPECT_EQ(fake.state.openHandles, 2);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_TRUE(services.messages.empty());
  ASSERT_EQ(app.Documents().size(), 2u);
  EXPECT_TRUE(settle("Line GigE", opened)) << PaneStatus(pane, "Line GigE");
  EXPECT_EQ(PaneStatus(pane, "Bench Cam"), opened);

  // The USB camera's window closed from the pane: it is seen again, idle.
  cameras = pane->Tree()->topLevelItem(0);
  for (int i = 0; i < cameras->childCount(); ++i) {
    if (cameras->child(i)->text(0) == "Bench Cam") pane->Tree()->setCurrentItem(cameras->child(i));
  }
  ASSERT_TRUE(pane->OnCommand(kCmdDeviceClose));
  EXPECT_TRUE(settle("Bench Cam", idle)) << PaneStatus(pane, "Bench Cam");
  EXPECT_EQ(app.Documents().size(), 1u);
  EXPECT_EQ(PaneStatus(pane, "Line GigE"), opened);
}

TEST_P(QuantoraCameraOpenTest, NewCameraDocumentsOpenNoCamera) {
  char name[] = "quantora";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(app.InitInstance(1, argv));
  // New on the SDK camera and the video-device templates: an untitled window,
  // no camera opened, nothing streaming, and it closes as any other.
  for (int row : {0, 5}) {
    services.onDialog = [row](QDialog& dialog) {
      auto* list = dialog.findChild<QListWidget*>();
      if (list == nullptr) return static_cast<int>(QDialog::Rejected);
      list->setCurrentRow(row);
      return static_cast<int>(QDialog::Accepted);
    };
    ASSERT_TRUE(app.MainFrame()->ExecuteCommand(ID_FILE_NEW)) << row;
  }
  ASSERT_EQ(app.Documents().size(), 2u);
  auto* doc = dynamic_cast<CQuantoraVideoDoc*>(app.Documents()[0]);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Handle(), -1);
  EXPECT_EQ(doc->Title(), "Video1");
  EXPECT_EQ(app.Documents()[1]->Title(), "DirectShow Video1");
  QStringList titles;
  for (QMdiSubWindow* w : app.MainFrame()->MdiArea()->subWindowList()) titles << w->windowTitle();
  EXPECT_EQ(titles, (QStringList{"Video1", "DirectShow Video1"}));
  EXPECT_EQ(fake.state.openHandles, 0);
  EXPECT_EQ(fake.state.plays.load(), 0);
  EXPECT_TRUE(app.RecentFiles().Entries().empty());
  // A picture enters the recent files under their heading, in the program's
  // language (with every table of the program registered, the camera windows' too).
  const std::string picture = home.File("shot.png");
  ASSERT_TRUE(qzt::PatternPicture(40, 30).save(QString::fromStdString(picture)));
  ASSERT_NE(app.OpenDocumentFile(picture), nullptr);
  QStringList menu;
  for (QAction* a : app.MainFrame()->RibbonBar()->ApplicationMenu()->actions()) menu << a->text();
  EXPECT_TRUE(menu.contains(GetParam() ? "Recent Documents" : "最近使用的文档")) << menu.join("|").toStdString();
  EXPECT_TRUE(menu.contains("&1 shot.png"));
  // Whichever table registered last, each keeps its own text.
  EXPECT_EQ(Text(IDS_RECORDING_TO), GetParam() ? "Recording to %s" : "正在录像：%s");
  app.MainFrame()->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(app.Documents().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, QuantoraCameraOpenTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "English" : "Chinese"; });

}  // namespace
