// The modal dialogs on Qt widgets (offscreen): the metering-window dialog with a
// preview picture and a selection, the custom-resolution dialog on a scripted
// camera, the GigE address question and the control's About dialog, each rendered in English and Simplified
// Chinese while its modal loop runs (saved under QZCAM_SHOTS_DIR when set).
#include <gtest/gtest.h>

// Qt's X11 interface names a type Display, as the camera control's display class is
// named: Qt's is renamed for this file.
#define Display QtX11Display
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>

#include "platform/dialog/qt/qt_dialog_host.h"
#include "tests/fixtures/qt_app.h"
#undef Display

#include "control/camera_control.h"
#include "ocx/about_dialog.h"
#include "ocx/dialogs/about_box_dlg.h"
#include "ocx/dialogs/gige_ip_config_dlg.h"
#include "ocx/dialogs/select_area_dialog.h"
#include "ocx/dialogs/select_res_rect_dialog.h"
#include "platform/strings/string_table.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"

using namespace qz::dialog;

namespace {

class NetworkDevice : public qzt::ScriptedCameraDevice {
 public:
  int GetNetworkConfig(GigeNetInfo* info) override {
    std::memset(info, 0, sizeof(*info));
    std::snprintf(info->mAdapterDescription, sizeof(info->mAdapterDescription), "eth1");
    std::snprintf(info->mAdapterIp, sizeof(info->mAdapterIp), "192.168.1.10");
    std::snprintf(info->mAdapterMask, sizeof(info->mAdapterMask), "255.255.255.0");
    std::snprintf(info->mAdapterGateway, sizeof(info->mAdapterGateway), "192.168.1.1");
    std::snprintf(info->mCameraIp, sizeof(info->mCameraIp), "10.0.0.5");
    std::snprintf(info->mCameraMask, sizeof(info->mCameraMask), "255.0.0.0");
    std::snprintf(info->mCameraGateway, sizeof(info->mCameraGateway), "10.0.0.1");
    return 0;
  }
};

class ModalDialogsQtTest : public ::testing::TestWithParam<qz::strings::Language> {
 protected:
  void SetUp() override {
    qz::testing::TestApplication();
    qz::strings::SetLanguage(GetParam());
    previous = SetCurrentDialogHost(&host);
  }
  void TearDown() override {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetCurrentDialogHost(previous);
    qz::strings::ResetLanguage();
  }
  const char* Suffix() const { return GetParam() == qz::strings::Language::English ? "en" : "zh"; }
  // Runs the dialog modally; while it runs, `during` looks at it, then it is shot and ended with IDOK.
  intptr_t RunAndShoot(CBaseDialog& dialog, int resourceId, const std::string& name,
                       std::function<void(Hwnd)> during) {
    QTimer::singleShot(20, [&, name, during] {
      if (dialog.m_hwnd == nullptr) return;
      during(dialog.m_hwnd);
      QImage shot = host.WidgetOf(dialog.m_hwnd)->grab().toImage();
      EXPECT_FALSE(shot.isNull());
      if (const char* dir = std::getenv("QZCAM_SHOTS_DIR")) {
        shot.save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + "_" + Suffix() + ".png");
      }
      host.EndDialog(dialog.m_hwnd, IDOK);
    });
    dialog.m_modeless = 0;
    return host.DialogBoxParam(resourceId, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&dialog));
  }

  QtDialogHost host;
  DialogHost* previous = nullptr;
};

TEST_P(ModalDialogsQtTest, AreaDialogShowsThePictureAndTheSelection) {
  CSelectAreaDialog area(nullptr, nullptr);
  area.m_fullWidth = 1280;
  area.m_fullHeight = 960;
  area.m_initial = {320, 240, 959, 719};
  bool ran = false;
  EXPECT_EQ(RunAndShoot(area, CSelectAreaDialog::kResourceId, "area_dialog",
                        [&](Hwnd d) {
                          ran = true;
                          // A picture in place of the camera's snapshot: a grey ramp.
                          area.m_preview.MakePreview(256, 192);
                          std::vector<uint8_t> ramp(256 * 192);
                          for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i % 256);
                          FrameHead head{};
                          head.mWidth = 256;
                          head.mHeight = 192;
                          head.mMediaType = 0x01080000;
                          area.m_preview.SetImage(head, ramp.data());
                          host.InvalidateRect(host.GetDlgItem(d, 1040), nullptr, false);
                          EXPECT_EQ(host.GetWindowText(host.GetDlgItem(d, 1046)), "640");
                        }),
            IDOK);
  EXPECT_TRUE(ran);
  EXPECT_EQ(area.m_preview.GetSelection(), (ImageRect{320, 240, 959, 719}));
}

TEST_P(ModalDialogsQtTest, ResolutionDialogOnAScriptedCamera) {
  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.sensor.mDecimationModes = 0x1;
  auto cam = std::make_unique<CameraControl>(&registry);
  ASSERT_EQ(cam->CameraInit(std::make_shared<qzt::ScriptedCameraDevice>(f)), 0);
  {
    CSelectResRectDialog dialog(nullptr, cam.get());
    EXPECT_EQ(RunAndShoot(dialog, CSelectResRectDialog::kResourceId, "resolution_dialog",
                          [&](Hwnd d) { EXPECT_EQ(host.GetWindowText(host.GetDlgItem(d, 1104)), "1280"); }),
              IDOK);
    EXPECT_EQ(dialog.m_result.mIndex, 255);
  }
  cam->CameraUninit();
}

TEST_P(ModalDialogsQtTest, AddressQuestion) {
  CGigeIpConfigDlg dialog(std::make_shared<NetworkDevice>());
  EXPECT_EQ(RunAndShoot(dialog, CGigeIpConfigDlg::kResourceId, "address_question",
                        [&](Hwnd d) { EXPECT_EQ(host.GetWindowText(host.GetDlgItem(d, 1148)), "10.0.0.5"); }),
            IDOK);
}

// The control's AboutBox reaches the dialog host through the presenter the module
// installs; the dialog shows the name and version and ends with its OK button.
TEST_P(ModalDialogsQtTest, AboutBoxThroughTheModulesPresenter) {
  qzocx::InstallAboutDialogPresenter();
  const bool english = GetParam() == qz::strings::Language::English;
  bool ran = false;
  QTimer::singleShot(20, [&] {
    for (Hwnd top : host.TopLevelWindows()) {
      if (host.GetDlgCtrlID(top) != CAboutBoxDlg::kResourceId) continue;
      ran = true;
      EXPECT_EQ(host.GetWindowText(top), english ? "About QZCamOCX" : "关于 QZCamOCX");
      EXPECT_EQ(host.GetWindowText(host.GetDlgItem(top, CAboutBoxDlg::kNameAndVersionId)),
                english ? "QZCamOCX Control, Version 1.0" : "QZCamOCX 控件，版本 1.0");
      QImage shot = host.WidgetOf(top)->grab().toImage();
      EXPECT_FALSE(shot.isNull());
      if (const char* dir = std::getenv("QZCAM_SHOTS_DIR")) {
        shot.save(QString::fromUtf8(dir) + "/about_box_" + Suffix() + ".png");
      }
      auto* ok = qobject_cast<QPushButton*>(host.WidgetOf(host.GetDlgItem(top, IDOK)));
      ASSERT_NE(ok, nullptr);
      EXPECT_EQ(ok->text().toStdString(), english ? "OK" : "确定");
      ok->click();
    }
  });
  EXPECT_EQ(qzocx::ShowAboutDialog(), qzocx::IDOK);
  EXPECT_TRUE(ran);
}

// The repair task asks from its own thread: the dialog runs on the GUI thread while
// the task waits, and the GUI thread never waits for the task.
TEST_P(ModalDialogsQtTest, AddressQuestionFromTheRepairTask) {
  DialogAddressRepairPrompt prompt;
  EXPECT_TRUE(prompt.AsksOnCallingThread());  // the GUI thread itself asks directly
  std::atomic<int> answer{0};
  std::atomic<bool> askedDirectly{true};
  QTimer clicker;
  int clicks = 0;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    for (Hwnd top : host.TopLevelWindows()) {
      if (host.GetDlgCtrlID(top) != CGigeIpConfigDlg::kResourceId) continue;
      if (auto* yes = qobject_cast<QPushButton*>(host.WidgetOf(host.GetDlgItem(top, IDOK)))) {
        ++clicks;
        yes->click();
      }
    }
  });
  clicker.start(10);
  std::thread task([&] {
    askedDirectly = prompt.AsksOnCallingThread();
    answer = prompt.ConfirmAddressRepair(std::make_shared<NetworkDevice>());
  });
  // The GUI thread goes on with its event loop while the task waits for the answer.
  QEventLoop running;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (answer.load() != 0) running.quit();
  });
  poll.start(10);
  QTimer::singleShot(20000, &running, &QEventLoop::quit);
  running.exec();
  task.join();
  clicker.stop();
  EXPECT_FALSE(askedDirectly.load());
  EXPECT_EQ(answer.load(), AddressRepairPrompt::kYes);
  EXPECT_EQ(clicks, 1);
}

// After "Yes" on the GUI thread, the address search (ARP probes that may each wait a
// second) runs beside it: the search runs on another thread, and the GUI thread's
// timers go on firing (its windows go on painting) while the search waits.
TEST_P(ModalDialogsQtTest, TheAddressSearchNeverBlocksTheGuiThread) {
  DialogAddressRepairPrompt prompt;
  ASSERT_TRUE(prompt.AsksOnCallingThread());
  std::atomic<bool> timerFired{false};
  QTimer::singleShot(0, [&] { timerFired = true; });
  std::thread::id searchThread;
  bool sawTimer = false;
  prompt.RunAddressSearch([&] {
    searchThread = std::this_thread::get_id();
    // The search waits, within a deadline, for the GUI thread's timer, which fires only
    // while the GUI thread is free.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!timerFired.load() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sawTimer = timerFired.load();
  });
  EXPECT_NE(searchThread, std::this_thread::get_id());
  EXPECT_TRUE(sawTimer);
}

INSTANTIATE_TEST_SUITE_P(Languages, ModalDialogsQtTest,
                         ::testing::Values(qz::strings::Language::English,
                                           qz::strings::Language::SimplifiedChinese));

}  // namespace
