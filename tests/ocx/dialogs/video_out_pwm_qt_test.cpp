// The output page's PWM edits on the Qt dialog host, typed into one key at a time as
// a person types: the edit notifies at every keystroke, and the camera and the
// high-time edit still end with what the finished value gives.
#include <gtest/gtest.h>

// Qt's X11 interface names a type Display, as the camera control's display class is
// named: Qt's is renamed for this file.
#define Display QtX11Display
#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include "platform/dialog/qt/qt_dialog_host.h"
#include "tests/fixtures/qt_app.h"
#undef Display

#include <memory>
#include <string>
#include <vector>

#include "control/camera_control.h"
#include "ocx/dialogs/video_out_setting_page.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"
#include "tests/fixtures/camera_control_internals.h"

using namespace qz::dialog;

namespace {

using P = CVideoOutSettingPage;

// The page on its own window of the Qt host, over a camera with two outputs, the
// first one in PWM mode.
class PwmRig {
 public:
  PwmRig() {
    qz::testing::TestApplication();
    previousHost = SetCurrentDialogHost(&host);
    qzt::ScriptedFacts facts = qzt::StandardFacts();
    facts.capability.mTriggerInputCount = 1;
    facts.capability.mOutputLineCount = 2;
    device = std::make_shared<qzt::ScriptedCameraDevice>(facts);
    EXPECT_EQ(camera->CameraInit(device), 0);
    page.m_camera = camera.get();
    page.m_modeless = 1;
    hwnd = host.CreateDialogParam(P::kResourceId, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&page));
    EXPECT_NE(hwnd, nullptr);
    host.ShowWindow(hwnd, SW_SHOW);
    // The focus moves between the edits only in the active window.
    QWidget* window = host.WidgetOf(hwnd);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    host.SelectComboItem(host.GetDlgItem(hwnd, P::kWorkMode), 2);
  }
  ~PwmRig() {
    if (hwnd != nullptr && host.IsWindow(hwnd)) host.DestroyWindow(hwnd);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetCurrentDialogHost(previousHost);
  }
  QLineEdit* Edit(int id) { return static_cast<QLineEdit*>(host.WidgetOf(host.GetDlgItem(hwnd, id))); }
  // A person clicks into the edit, selects what it shows and types the keys.
  void Type(int id, const char* keys) {
    QLineEdit* edit = Edit(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, keys);
  }
  std::vector<std::string> PwmCalls() {
    std::vector<std::string> out;
    for (const std::string& call : device->Log()) {
      if (call.rfind("SetOutputIoPwm", 0) == 0) out.push_back(call);
    }
    return out;
  }
  CameraParameterBlock Params() {
    std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*camera));
    return CameraControlInternals::Parameters(*camera);
  }

  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  QtDialogHost host;
  DialogHost* previousHost = nullptr;
  std::shared_ptr<qzt::ScriptedCameraDevice> device;
  std::unique_ptr<CameraControl> camera = std::make_unique<CameraControl>(&registry);
  P page{nullptr};
  Hwnd hwnd = nullptr;
};

TEST(VideoOutPwmQt, CycleTypedKeyByKeyIsAppliedAsTheFinishedValue) {
  struct Case {
    const char* high;   // typed into the high-time edit first
    const char* cycle;  // then typed into the cycle edit, key by key
    const char* shownHigh;
    const char* lastCall;
  } cases[] = {
      {"200", "150", "150", "SetOutputIoPwm(0, 150, 150)"},    // the high time shortened to the cycle
      {"200", "2000", "200", "SetOutputIoPwm(0, 2000, 200)"},  // a longer cycle keeps it
      {"200", "200", "200", "SetOutputIoPwm(0, 200, 200)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cycle) + " over " + c.high);
    PwmRig rig;
    rig.Type(P::kPwmHigh, c.high);
    ASSERT_EQ(rig.Edit(P::kPwmHigh)->text().toStdString(), c.high);
    rig.device->ClearLog();
    rig.Type(P::kPwmCycle, c.cycle);
    EXPECT_EQ(rig.Edit(P::kPwmCycle)->text().toStdString(), c.cycle);
    EXPECT_EQ(rig.Edit(P::kPwmHigh)->text().toStdString(), c.shownHigh);
    EXPECT_EQ(rig.host.GetWindowText(rig.host.GetDlgItem(rig.hwnd, P::kPwmHigh)), c.shownHigh);
    const std::vector<std::string> calls = rig.PwmCalls();
    ASSERT_EQ(calls.size(), std::string(c.cycle).size()) << "one setting per keystroke";
    EXPECT_EQ(calls.back(), c.lastCall);
    EXPECT_EQ(rig.Params().mOutputs[0].mPwmCycle, std::stoi(c.cycle));
    EXPECT_EQ(rig.Params().mOutputs[0].mPwmHigh, std::stoi(c.shownHigh));
  }
}

TEST(VideoOutPwmQt, NextCycleStartsFromTheHighTimeItLeft) {
  PwmRig rig;
  rig.Type(P::kPwmHigh, "200");
  rig.Type(P::kPwmCycle, "150");
  ASSERT_EQ(rig.Edit(P::kPwmHigh)->text().toStdString(), "150");
  // The focus leaves the cycle: the typing is over. Typed again later, the cycle
  // starts from the 150 the high-time edit shows, not from the 200 before.
  rig.Edit(P::kDebounce)->setFocus();
  ASSERT_EQ(rig.host.GetFocus(), rig.host.GetDlgItem(rig.hwnd, P::kDebounce));
  rig.Type(P::kPwmCycle, "1000");
  EXPECT_EQ(rig.Edit(P::kPwmHigh)->text().toStdString(), "150");
  EXPECT_EQ(rig.PwmCalls().back(), "SetOutputIoPwm(0, 1000, 150)");
  // A high time typed by hand starts a new reference too.
  rig.Type(P::kPwmHigh, "600");
  rig.Type(P::kPwmCycle, "500");
  EXPECT_EQ(rig.Edit(P::kPwmHigh)->text().toStdString(), "500");
  EXPECT_EQ(rig.PwmCalls().back(), "SetOutputIoPwm(0, 500, 500)");
}

// The Qt host notifies EN_CHANGE for every change made from code too: choosing
// another output fills its cycle and high time without sending either back.
TEST(VideoOutPwmQt, ShowingAnotherOutputsPwmSendsNothing) {
  PwmRig rig;
  rig.Type(P::kPwmHigh, "1500");
  rig.Type(P::kPwmCycle, "2000");
  ASSERT_EQ(rig.PwmCalls().back(), "SetOutputIoPwm(0, 2000, 1500)");
  rig.camera->CameraSetOutputIoMode(1, 2);
  rig.camera->CameraSetOutputIoPwm(1, 300, 100);
  rig.device->ClearLog();
  rig.host.SelectComboItem(rig.host.GetDlgItem(rig.hwnd, P::kOutput), 1);
  EXPECT_EQ(rig.Edit(P::kPwmCycle)->text().toStdString(), "300");
  EXPECT_EQ(rig.Edit(P::kPwmHigh)->text().toStdString(), "100");
  rig.host.SelectComboItem(rig.host.GetDlgItem(rig.hwnd, P::kOutput), 0);
  EXPECT_EQ(rig.Edit(P::kPwmCycle)->text().toStdString(), "2000");
  EXPECT_EQ(rig.Edit(P::kPwmHigh)->text().toStdString(), "1500");
  EXPECT_TRUE(rig.PwmCalls().empty());
  EXPECT_EQ(rig.Params().mOutputs[0].mPwmCycle, 2000);
  EXPECT_EQ(rig.Params().mOutputs[0].mPwmHigh, 1500);
  EXPECT_EQ(rig.Params().mOutputs[1].mPwmCycle, 300);
  EXPECT_EQ(rig.Params().mOutputs[1].mPwmHigh, 100);
}

}  // namespace
