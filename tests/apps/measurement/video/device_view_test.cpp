// The measurement program's device pane over a camera library of the test's own
// and moving-pattern video devices: the two roots and their items, no root for
// an empty list, the cameras open here listed and marked open, open and close by the selected device's exact path, the tree
// rebuilt afterwards, the video devices' property dialog; pictures of the pane
// and of the dialog in English and Simplified Chinese.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollBar>
#include <QToolBar>
#include <QTabWidget>

#include <cstring>
#include <filesystem>

#include "apps/shared/camera_search_dlg.h"
#include "apps/measurement/video/device_view.h"
#include "apps/shared/shared_resources.h"
#include "apps/shared/shared_strings.h"
#include "apps/shared/pseudo_path.h"
#include "platform/capture/capture_system.h"
#include "platform/capture/pattern_backend.h"
#include "platform/capture/qt/capture_property_dialog.h"
#include "platform/strings/string_table.h"
#include "tests/apps/measurement/fake_camera_api.h"
#include "tests/apps/shared/shared_test_support.h"
#include "tests/fixtures/qt_app.h"
#include "tests/fixtures/scoped_env.h"

namespace {

using namespace quantora;

// Collects the column-0 text of each direct child of item, in tree order, without going deeper; a
// camera node yields its property lines and a root yields its device names.
std::vector<std::string> Texts(QTreeWidgetItem* item) {
  std::vector<std::string> texts;
  for (int i = 0; i < item->childCount(); ++i) texts.push_back(item->child(i)->text(0).toStdString());
  return texts;
}

// Pictures go to QZCAM_SHOTS_DIR when the environment names it.
void Shot(QWidget* w, const std::string& name) {
  // Without the variable the function returns before touching the filesystem, so ordinary runs
  // write no pictures; create_directories makes any missing parents and does nothing when the
  // folder already exists.
  const char* dir = std::getenv("QZCAM_SHOTS_DIR");
  if (dir == nullptr) return;
  std::filesystem::create_directories(dir);
  // grab renders the widget as it stands, so callers set the language, size and show it first; a
  // picture of the same name is overwritten.
  w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// Every test starts with two library cameras and three pattern video devices, one of them a USB
// device with the maker's vendor. A test that wants other lists replaces them before constructing
// the pane, because the tree is checked right after construction.
class DeviceViewTest : public testing::Test {
 protected:
  void SetUp() override {
    qz::testing::TestApplication();
    qz::app::RegisterMeasurementSharedStrings();  // as the program does at start
    setenv("QZCAM_NO_UDEV", "1", 1);
    DeviceInfo usb = fakecam::FakeCameraApi::Device("SN100", "Bench USB");
    // strcpy into the record's fixed char arrays, so each text must fit its array; these four
    // texts reappear verbatim in the first test's property lines, such as "Product
    // model:[QZ-U3-130]".
    std::strcpy(usb.mModelName, "QZ-U3-130");
    std::strcpy(usb.mSeriesName, "U3");
    std::strcpy(usb.mSensorDescription, "CMOS_1.3M");
    std::strcpy(usb.mInterfaceText, "USB3.0");
    usb.mCameraType = 0x1301;
    DeviceInfo gige = fakecam::FakeCameraApi::Device("SN200", "Line GigE");
    std::strcpy(gige.mInterfaceText, "GigE");
    // Only the first colon-separated field of this path appears in the pane, as the GigE node's
    // "IP:[...]" line.
    std::strcpy(gige.mDevicePath, "192.168.7.20:255.255.255.0:192.168.7.1");
    gige.mCameraType = 0x2001;
    // The library reports this camera open, so its status line reads open rather than idle from
    // the start.
    gige.mOpened = 1;
    fake.state.devices = {usb, gige};
    // The maker's USB device is configured but does not appear under the video-device root, which
    // lists only the two "HD Webcam" entries, the second renamed "HD Webcam (2)".
    auto maker = Pattern("Maker USB Cam");
    maker.usb = true;
    maker.usbVendor = qz::capture::kMakerUsbVendor;
    // Held in a unique_ptr member so the installed backends last for the whole test; tests that
    // want no video devices install their own ScopedCaptureBackends inside the test body.
    backends = std::make_unique<qz::capture::ScopedCaptureBackends>(
        std::vector<std::shared_ptr<qz::capture::CaptureBackend>>{std::make_shared<qz::capture::PatternBackend>(
            std::vector{Pattern("HD Webcam"), maker, Pattern("HD Webcam")})});
  }
  // Resetting here keeps a language chosen by one test from reaching the next one's texts.
  void TearDown() override { qz::strings::ResetLanguage(); }
  // Only the name is set; sizes, rates and controls keep PatternDeviceConfig's defaults, which
  // give the property dialog test its three sizes and its 1280-wide second size.
  static qz::capture::PatternDeviceConfig Pattern(const char* name) {
    qz::capture::PatternDeviceConfig c;
    c.name = name;
    return c;
  }

  // Declared first among the members, so whatever ScopedEnv does to kSkipVendorsSetting holds for
  // every enumeration the fixture's objects make.
  qzt::ScopedEnv skip{qz::capture::kSkipVendorsSetting, nullptr};
  fakecam::FakeCameraApi fake;
  qz::app::testing::FakeHost host;
  std::unique_ptr<qz::capture::ScopedCaptureBackends> backends;
};

TEST_F(DeviceViewTest, CamerasAndVideoDevicesUnderTheirRootsWithTheirTexts) {
  qz::strings::SetLanguage(qz::strings::Language::English);
  CDeviceView pane(fake.api, host);
  pane.resize(300, 420);
  QTreeWidget* tree = pane.Tree();
  // Library cameras form the first root and video devices the second; with both lists empty no
  // root is made at all (NoDevicesMakeAnEmptyTree).
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* cameras = tree->topLevelItem(0);
  EXPECT_EQ(cameras->text(0).toStdString(), "QZ Industrial camera");
  EXPECT_TRUE(cameras->font(0).bold());
  ASSERT_EQ(cameras->childCount(), 2);
  // The USB camera's five lines come, in order, from mModelName, mSeriesName, mSensorDescription
  // and mInterfaceText, with the status last.
  EXPECT_EQ(Texts(cameras->child(0)),
            (std::vector<std::string>{"Product model:[QZ-U3-130]", "Product series:[U3]", "Sensor type:[CMOS_1.3M]",
                                      "Transmission bus:[USB3.0]", "Status:[Idle]"}));
  // The GigE node has at least six lines, since index 5 is read: an IP line at index 4 taken from
  // the device path, then the status.
  const auto gige = Texts(cameras->child(1));
  EXPECT_EQ(gige[4], "IP:[192.168.7.20]");
  EXPECT_EQ(gige[5], "Status:[Opend]");
  QTreeWidgetItem* devices = tree->topLevelItem(1);
  EXPECT_EQ(devices->text(0).toStdString(), "DirectShow Devices");
  // Three pattern devices are configured but two are listed: the maker's device is left out, and
  // the repeated name gets " (2)" on its second occurrence.
  EXPECT_EQ(Texts(devices), (std::vector<std::string>{"HD Webcam", "HD Webcam (2)"}));
  pane.show();
  Shot(&pane, "device_pane_en");

  qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
  // Refresh rebuilds the texts in the new language; the tree pointer taken earlier is still used
  // afterwards, so the tree widget itself is kept.
  pane.Refresh();
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "QZ 工业相机");
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "DirectShow设备");
  Shot(&pane, "device_pane_zh");
}

// A text longer than the pane is wide is shown whole, with a scroll bar; the
// toolbar's tips speak the interface language.
TEST_F(DeviceViewTest, LongTextsAreScrolledToAndTheTipsAreTranslated) {
  // Both texts are wider than the 220-pixel pane built below, which forces the horizontal scroll
  // bar.
  std::strcpy(fake.state.devices[0].mModelName, "QZ110-IMX178C-USB3-Industrial-Series-B");
  std::strcpy(fake.state.devices[1].mInterfaceText, "GigE 1000Mbps Intel(R) Ethernet Connection I219-LM");
  // Expected tooltips for each language, in the toolbar's action order: Refresh, Open, Close,
  // Properties.
  const struct {
    qz::strings::Language language;
    std::vector<std::string> tips;
  } cases[] = {{qz::strings::Language::English, {"Refresh", "Open", "Close", "Properties"}},
               {qz::strings::Language::SimplifiedChinese, {"刷新", "打开", "关闭", "属性"}}};
  for (const auto& c : cases) {
    qz::strings::SetLanguage(c.language);
    // A new pane per language, so its tooltips are made in that language; processEvents lets the
    // layout settle before anything is measured.
    CDeviceView pane(fake.api, host);
    pane.resize(220, 420);
    pane.show();
    QCoreApplication::processEvents();
    QTreeWidget* tree = pane.Tree();
    const QFontMetrics metrics(tree->font());
    QTreeWidgetItem* cameras = tree->topLevelItem(0);
    // The USB camera's model line and the GigE camera's fourth line, its transmission bus, hold
    // the two long texts.
    for (QTreeWidgetItem* item : {cameras->child(0)->child(0), cameras->child(1)->child(3)}) {
      SCOPED_TRACE(item->text(0).toStdString());
      // Column 0 must reach the item's left edge plus a 16-pixel allowance plus the text's width;
      // for example, a left edge of 40 and a 300-pixel text need a column of at least 356, wider
      // than the pane, so the scroll bar below must have range.
      EXPECT_LE(tree->visualItemRect(item).left() + 16 + metrics.horizontalAdvance(item->text(0)),
                tree->columnWidth(0));
    }
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
    std::vector<std::string> tips;
    for (QAction* action : pane.ToolBar()->actions()) tips.push_back(action->toolTip().toStdString());
    EXPECT_EQ(tips, c.tips);
  }
}

TEST_F(DeviceViewTest, NoDevicesMakeAnEmptyTree) {
  // Clearing the cameras and installing an empty pattern backend for this scope leaves both lists
  // empty, so no root is made.
  fake.state.devices.clear();
  qz::capture::ScopedCaptureBackends none({std::make_shared<qz::capture::PatternBackend>(
      std::vector<qz::capture::PatternDeviceConfig>{})});
  CDeviceView pane(fake.api, host);
  EXPECT_EQ(pane.Tree()->topLevelItemCount(), 0);
  // Open with no selection is still a handled command (true), but nothing is passed to the host.
  EXPECT_TRUE(pane.OnCommand(kCmdDeviceOpen));  // nothing selected: nothing happens
  EXPECT_TRUE(host.opened.empty());
}

TEST_F(DeviceViewTest, OpenAndCloseUseTheSelectedDevicesExactPathAndRebuildTheTree) {
  qz::strings::SetLanguage(qz::strings::Language::English);
  CDeviceView pane(fake.api, host);
  QTreeWidget* tree = pane.Tree();
  // A text item under a camera selects its camera.
  tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(2));
  // Set before the command because the pane rebuilds its tree after opening and reads the
  // library's state again; that is why the last line then reads open.
  fake.state.devices[0].mOpened = 1;  // the library reports the camera open afterwards
  ASSERT_TRUE(pane.OnCommand(kCmdDeviceOpen));
  ASSERT_EQ(host.opened.size(), 1u);
  // The path is built from the serial number, not the nickname "Bench USB".
  EXPECT_EQ(host.opened[0], qz::app::DevicePseudoPath("SN100"));
  EXPECT_EQ(Texts(tree->topLevelItem(0)->child(0)).back(), "Status:[Opend]");

  // With the host refusing, the pane still passes the device's path, then shows exactly one error
  // message.
  tree->setCurrentItem(tree->topLevelItem(1)->child(1));
  host.openSucceeds = false;
  pane.OnCommand(kCmdDeviceOpen);
  // The numbered display name is part of the path, so the second of two identical devices can be
  // told from the first.
  EXPECT_EQ(host.opened.back(), qz::app::DirectShowPseudoPath("HD Webcam (2)"));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Open camera is failed");
  EXPECT_EQ(host.messages[0].icon, qz::app::MessageIcon::Error);

  // Close: only the window whose document is exactly the device's path.
  int a = 0, b = 0;
  // The ".bak" entry starts with the device's path, so a prefix match would close window a as
  // well; only the exact match b may be closed.
  host.children = {{&a, qz::app::DirectShowPseudoPath("HD Webcam (2)") + ".bak"},
                   {&b, qz::app::DirectShowPseudoPath("HD Webcam (2)")}};
  tree->setCurrentItem(tree->topLevelItem(1)->child(1));
  pane.OnCommand(kCmdDeviceClose);
  EXPECT_EQ(host.closed, std::vector<void*>{&b});
  // Another command id the pane handles returns true, while 12345, which it does not handle,
  // returns false.
  EXPECT_TRUE(pane.OnCommand(57632));
  EXPECT_FALSE(pane.OnCommand(12345));
}

TEST_F(DeviceViewTest, CamerasOpenHereAreListedAndMarkedOpenEvenWhereTheEnumerationMissesThem) {
  qz::strings::SetLanguage(qz::strings::Language::English);
  // The USB camera is open here and held, so the enumeration no longer sees it;
  // the GigE camera is open here but the library's record says idle.
  DeviceInfo usb = fake.state.devices[0];
  DeviceInfo gige = fake.state.devices[1];
  // The enumeration now returns only the GigE camera, and marked idle, while the host lists both
  // cameras as open; the pane must trust the host for both.
  gige.mOpened = 0;
  fake.state.devices = {gige};
  host.openCameras = {{usb, false}, {gige, false}};
  CDeviceView pane(fake.api, host);
  QTreeWidget* tree = pane.Tree();
  QTreeWidgetItem* cameras = tree->topLevelItem(0);
  ASSERT_EQ(cameras->text(0).toStdString(), "QZ Industrial camera");
  ASSERT_EQ(cameras->childCount(), 2);
  // Bench USB is listed first even though the enumeration returned only the GigE camera.
  EXPECT_EQ(cameras->child(0)->text(0).toStdString(), "Bench USB");
  EXPECT_EQ(Texts(cameras->child(0)).back(), "Status:[Opend]");
  EXPECT_EQ(cameras->child(1)->text(0).toStdString(), "Line GigE");
  EXPECT_EQ(Texts(cameras->child(1)).back(), "Status:[Opend]");

  // Its window can be closed from the pane.
  int window = 0;
  // The window is found by the pseudo path of a camera that no enumeration returned.
  host.children = {{&window, qz::app::DevicePseudoPath("SN100")}};
  tree->setCurrentItem(cameras->child(0));
  ASSERT_TRUE(pane.OnCommand(kCmdDeviceClose));
  EXPECT_EQ(host.closed, std::vector<void*>{&window});

  // The search dialog lists it as opened too.
  qz::app::CCameraSearchDlg dialog(qz::app::kMeasurementResources, fake.api, host, nullptr, &VideoDeviceNames);
  // At least two rows, since the two video devices follow the cameras (four rows in the next
  // test).
  ASSERT_GE(dialog.List()->rowCount(), 2);
  EXPECT_EQ(dialog.List()->item(0, 0)->text().toStdString(), "Bench USB");
  EXPECT_EQ(dialog.List()->item(0, 4)->text().toStdString(), "Opened");
  EXPECT_EQ(dialog.List()->item(1, 4)->text().toStdString(), "Opened");

  qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
  pane.Refresh();
  // After the language switch, Refresh re-renders the status from the same host state.
  EXPECT_EQ(Texts(pane.Tree()->topLevelItem(0)->child(0)).back(), "状态:[已打开]");
  pane.resize(300, 420);
  pane.show();
  Shot(&pane, "device_pane_open_zh");
}

TEST_F(DeviceViewTest, TheSearchDialogListsVideoDevicesAfterTheCamerasAndOpensTheirPaths) {
  qz::strings::SetLanguage(qz::strings::Language::English);
  qz::app::CCameraSearchDlg dialog(qz::app::kMeasurementResources, fake.api, host, nullptr, &VideoDeviceNames);
  QTableWidget* list = dialog.List();
  // Two cameras then two video devices; column 1 of a video-device row carries the root's text.
  ASSERT_EQ(list->rowCount(), 4);
  EXPECT_EQ(list->item(0, 0)->text().toStdString(), "Bench USB");
  EXPECT_EQ(list->item(2, 0)->text().toStdString(), "HD Webcam");
  EXPECT_EQ(list->item(3, 0)->text().toStdString(), "HD Webcam (2)");
  EXPECT_EQ(list->item(3, 1)->text().toStdString(), "DirectShow Devices");
  EXPECT_EQ(list->currentRow(), 0);
  dialog.resize(620, 300);
  dialog.show();
  Shot(&dialog, "search_dialog_en");
  // Row 3 opens the pseudo path of the numbered name, the same path the pane uses.
  dialog.OpenRow(3);
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], qz::app::DirectShowPseudoPath("HD Webcam (2)"));
}

TEST_F(DeviceViewTest, TheVideoDevicesPropertyDialogSetsTheChosenFormatAndControls) {
  for (auto language : {qz::strings::Language::English, qz::strings::Language::SimplifiedChinese}) {
    qz::strings::SetLanguage(language);
    qz::capture::PatternBackend backend({Pattern("HD Webcam")});
    int status = 0;
    // Each language gets a new backend and device, so the second pass starts again from the
    // default format.
    auto device = backend.Open(backend.Enumerate()[0], &status);
    ASSERT_TRUE(device);
    qz::capture::CapturePropertyDialog dialog(device.get(), qz::capture::CapturePropertyDialog::StreamPage);
    // The default pattern offers three sizes; choosing index 1 and accepting sets width 1280,
    // which is checked after the controls page closes.
    ASSERT_EQ(dialog.SizeBox()->count(), 3);
    EXPECT_EQ(dialog.SizeBox()->itemText(2).toStdString(), "641 x 481");
    dialog.SizeBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog.RateBox()->itemText(0).toStdString(), "30 fps");
    dialog.resize(360, 220);
    dialog.show();
    const bool english = language == qz::strings::Language::English;
    Shot(&dialog, english ? "capture_properties_en" : "capture_properties_zh");
    dialog.accept();
    qz::capture::CapturePropertyDialog controls(device.get(), qz::capture::CapturePropertyDialog::ControlsPage);
    // The controls page has a single tab; ChangeControl returns 0 on success, and the new value 60
    // is then seen as the first control's value.
    ASSERT_EQ(controls.Tabs()->count(), 1);
    controls.resize(360, 220);
    controls.show();
    Shot(&controls, english ? "capture_controls_en" : "capture_controls_zh");
    EXPECT_EQ(controls.ChangeControl(qz::capture::kPatternBrightness, 60), 0);
    controls.accept();  // the stream is not touched from the controls
    qz::capture::StreamFormat now;
    device->GetFormat(&now);
    EXPECT_EQ(now.width, 1280);
    EXPECT_EQ(device->Controls()[0].value, 60);
  }
}

}  // namespace
