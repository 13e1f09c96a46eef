// The dialogs both programs share, on scripted cameras and settings: device
// texts read within their fields, the search dialog's rows and opening, the GigE
// network dialog's parsing and checks, the snapshot and record dialogs'
// validation, the jumbo-frame tip and the Windows dialog's enable rules.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>

#include "apps/shared/camera_info_dialogs.h"
#include "apps/shared/camera_search_dlg.h"
#include "apps/shared/capture_config_dialogs.h"
#include "apps/shared/device_texts.h"
#include "apps/shared/ip_config_check.h"
#include "apps/shared/shared_controls.h"
#include "apps/shared/shared_strings.h"
#include "apps/shared/windows_manager_dialog.h"
#include "platform/strings/string_table.h"
#include "tests/apps/shared/shared_test_support.h"
#include "tests/fixtures/qt_app.h"

namespace qz::app {
namespace {

using namespace qz::app::testing;

class SharedDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable is set before the application and the strings are created. It holds for every
    // test in this fixture.
    setenv("QZCAM_NO_UDEV", "1", 1);
    qz::testing::TestApplication();
    RegisterViewerSharedStrings();
    // English is fixed so that the texts compared below are stable. TearDown resets the language,
    // because the column test switches it to Chinese.
    qz::strings::SetLanguage(qz::strings::Language::English);
    // FakeLibrary is a single shared instance. Reset clears the devices, failures and call counts
    // scripted by the previous test.
    FakeLibrary::Reset();
  }
  void TearDown() override { qz::strings::ResetLanguage(); }
};

TEST_F(SharedDialogsTest, FirmwareAndVersionTexts) {
  EXPECT_EQ(FirmwareVersionText(Device("a", "1")), "1.2.3.4");  // USB word 0x1234
  EXPECT_EQ(FirmwareVersionText(Device("a", "1", DEVICE_TYPE_GIGE)), "1.2.3.4");  // 0x0102, 0x0304
  DeviceInfo usb2 = Device("a", "1");
  usb2.mDeviceType = 0x1201;
  EXPECT_EQ(DeviceVersionText(usb2), "2.1");
  usb2.mDeviceType = 0x1301;
  EXPECT_EQ(DeviceVersionText(usb2), "3.1");
}

TEST_F(SharedDialogsTest, DeviceTextsStayWithinTheirFields) {
  DeviceInfo d = Device("cam", "SN1");
  std::memset(d.mFriendlyName, 'N', sizeof(d.mFriendlyName));  // no terminator
  // The friendly name has no terminator, yet the text stops at the field's 64 bytes instead of
  // reading past it.
  EXPECT_EQ(FieldText(d.mFriendlyName), std::string(64, 'N'));
  struct Case {
    const char* path;
    uint32_t type;
    const char* ip;  // null: no IP item
  } cases[] = {{"10.0.0.5:3956", DEVICE_TYPE_GIGE, "10.0.0.5"},
               {"10.0.0.5", DEVICE_TYPE_GIGE, nullptr},
               {":3956", DEVICE_TYPE_GIGE, nullptr},
               {"10.0.0.5:1", DEVICE_TYPE_USB3, nullptr}};
  // CameraIpText gives an IP only for GigE cameras, and only when the path has a nonempty host
  // before a colon. A bare address, an empty host, or a USB3 camera gives none.
  for (const Case& c : cases) {
    SetText(d.mDevicePath, c.path);
    d.mCameraType = c.type;
    const auto ip = CameraIpText(d);
    EXPECT_EQ(ip.has_value(), c.ip != nullptr) << c.path;
    if (ip && c.ip) {
      EXPECT_EQ(*ip, c.ip);
    }
  }
  // The serial number names a document file, as the .dev path in the search test shows. So the
  // empty string, slashes, "." and "..", and control characters are all refused.
  for (const char* bad : {"", "a/b", ".", "..", "x\ny"}) EXPECT_FALSE(UsableSerialNumber(bad)) << bad;
  EXPECT_TRUE(UsableSerialNumber("A12"));
}

TEST_F(SharedDialogsTest, IpConfigurationChecks) {
  // The parse result is dereferenced without a check, so the case table must hold only addresses
  // that parse.
  auto ip = [](const char* text) { return *ParseDottedAddress(text, 16); };
  EXPECT_FALSE(ParseDottedAddress("192.168.1.300", 16));
  EXPECT_FALSE(ParseDottedAddress("192.168.1", 16));
  EXPECT_FALSE(ParseDottedAddress("", 16));
  struct Case {
    const char* address;
    const char* mask;
    const char* gateway;
    IpConfigFault fault;
  } cases[] = {
      {"192.168.1.20", "255.255.255.0", "192.168.1.1", IpConfigFault::None},
      {"192.168.1.20", "255.255.255.0", "0.0.0.0", IpConfigFault::None},  // no gateway
      {"0.0.0.0", "255.255.255.0", "0.0.0.0", IpConfigFault::BadAddress},
      {"255.255.255.255", "255.255.255.0", "0.0.0.0", IpConfigFault::BadAddress},
      {"224.0.0.5", "255.255.255.0", "0.0.0.0", IpConfigFault::BadAddress},
      {"127.0.0.2", "255.0.0.0", "0.0.0.0", IpConfigFault::BadAddress},
      {"192.168.1.20", "255.0.255.0", "192.168.1.1", IpConfigFault::BadMask},
      {"192.168.1.20", "0.0.0.0", "192.168.1.1", IpConfigFault::BadMask},
      {"192.168.1.0", "255.255.255.0", "192.168.1.1", IpConfigFault::HostPart},
      {"192.168.1.255", "255.255.255.0", "192.168.1.1", IpConfigFault::HostPart},
      {"192.168.1.20", "255.255.255.0", "192.168.2.1", IpConfigFault::BadGateway},
      {"192.168.1.20", "255.255.255.0", "192.168.1.255", IpConfigFault::BadGateway},
  };
  // Each case breaks one rule. A zero gateway means no gateway at all. The address must not be all
  // zeros, broadcast, multicast (224) or loopback (127). The mask must be nonzero and contiguous.
  // The host part must not be all zeros (.0) or all ones (.255). The gateway must be inside the
  // subnet and must not be its broadcast address.
  for (const Case& c : cases) {
    EXPECT_EQ(CheckCameraIpConfig(ip(c.address), ip(c.mask), ip(c.gateway)), c.fault)
        << c.address << " " << c.mask << " " << c.gateway;
  }
}

TEST_F(SharedDialogsTest, TheViewerSearchDialogListsSevenColumnsAndOpensTheSelectedRow) {
  auto& lib = FakeLibrary::Instance();
  lib.devices = {Device("Left", "A12"), Device("Gone", "X"), Device("Net", "G7", DEVICE_TYPE_GIGE)};
  lib.devices[2].mOpened = 1;
  // Index 1 fails to read and is left out. So row 1 is the third device, the opened GigE camera,
  // and shows "Opened" in column 6.
  lib.failingIndexes = {1};  // this record cannot be read: no row
  FakeHost host;
  const QzCameraApi api = FakeLibrary::Api();
  CCameraSearchDlg dlg(kViewerResources, api, host);
  QTableWidget* list = dlg.List();
  EXPECT_EQ(list->objectName(), QString("1018"));
  ASSERT_EQ(list->columnCount(), 7);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QString("Device nickname"));
  EXPECT_EQ(list->columnWidth(1), 150);
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->item(0, 0)->text(), QString("Left"));
  EXPECT_EQ(list->item(0, 5)->text(), QString("1.2.3.4"));
  EXPECT_EQ(list->item(0, 6)->text(), QString("Idle"));
  EXPECT_EQ(list->item(1, 5)->text(), QString("1.2.3.4"));
  EXPECT_EQ(list->item(1, 6)->text(), QString("Opened"));
  EXPECT_EQ(list->currentRow(), 0);
  // OK opens the current row, row 0. Its document path is built from the serial, giving
  // ".../A12.dev", and the dialog ends as Accepted.
  dlg.OnOK();
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_TRUE(host.opened[0].ends_with("/A12.dev"));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Every column of the search dialog is wide enough for its title and its texts,
// in both programs and both languages.
TEST_F(SharedDialogsTest, TheSearchDialogsColumnsFitTheirTitles) {
  auto& lib = FakeLibrary::Instance();
  lib.devices = {Device("A camera with a long nickname", "A12")};
  FakeHost host;
  const QzCameraApi api = FakeLibrary::Api();
  for (const auto language : {qz::strings::Language::English, qz::strings::Language::SimplifiedChinese}) {
    qz::strings::SetLanguage(language);
    for (const SharedResources* resources : {&kViewerResources, &kMeasurementResources}) {
      CCameraSearchDlg dlg(*resources, api, host);
      QTableWidget* list = dlg.List();
      const QFontMetrics header(list->horizontalHeader()->font());
      const QFontMetrics cells(list->font());
      for (int c = 0; c < list->columnCount(); ++c) {
        const QString title = list->horizontalHeaderItem(c)->text();
        SCOPED_TRACE(title.toStdString());
        // Each column must exceed the width of its title, and of its first cell, by more than 4
        // pixels. This is checked for both programs in both languages.
        EXPECT_GT(list->columnWidth(c), header.horizontalAdvance(title) + 4);
        if (list->rowCount() > 0 && list->item(0, c) != nullptr) {
          EXPECT_GT(list->columnWidth(c), cells.horizontalAdvance(list->item(0, c)->text()) + 4);
        }
      }
    }
  }
}

TEST_F(SharedDialogsTest, ASerialThatCannotNameADocumentOpensNothingAndSaysSo) {
  auto& lib = FakeLibrary::Instance();
  lib.devices = {Device("Bad", "a/b"), Device("Empty", "")};
  // Serials "a/b" and "" cannot name a document. The camera is not handed to the host at all, and
  // exactly one error message appears.
  for (int row : {0, 1}) {
    FakeHost host;
    const QzCameraApi api = FakeLibrary::Api();
    CCameraSearchDlg dlg(kViewerResources, api, host);
    dlg.OpenRow(row);
    EXPECT_TRUE(host.opened.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Failed to open camera");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
  }
  FakeHost host;
  host.openSucceeds = false;
  lib.devices = {Device("Ok", "S1")};
  const QzCameraApi api = FakeLibrary::Api();
  CCameraSearchDlg dlg(kViewerResources, api, host);
  // Here the host's open itself fails after the call is made. One message is shown, and the dialog
  // is still accepted.
  dlg.OpenRow(0);
  EXPECT_EQ(host.opened.size(), 1u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);  // the dialog ends anyway
}

TEST_F(SharedDialogsTest, TheMeasurementSearchDialogAppendsVideoDevicesAfterTheCameras) {
  auto& lib = FakeLibrary::Instance();
  lib.devices = {Device("Cam", "S9")};
  FakeHost host;
  const QzCameraApi api = FakeLibrary::Api();
  CCameraSearchDlg dlg(kMeasurementResources, api, host, nullptr,
                       [] { return std::vector<std::string>{"Webcam"}; });
  ASSERT_EQ(dlg.List()->columnCount(), 5);
  ASSERT_EQ(dlg.List()->rowCount(), 2);
  EXPECT_EQ(dlg.List()->item(0, 3)->text(), QString("2.0.1"));  // driver version text
  EXPECT_EQ(dlg.List()->item(1, 0)->text(), QString("Webcam"));
  EXPECT_EQ(dlg.List()->currentRow(), 0);
  dlg.OpenRow(1);
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_TRUE(host.opened[0].ends_with("/Webcam.dsv"));
}

TEST_F(SharedDialogsTest, GigeDialogFillsWhatParsesAndLeavesBadAddressesEmpty) {
  auto& lib = FakeLibrary::Instance();
  SetText(lib.net.mAdapterDescription, "eth1");
  SetText(lib.net.mAdapterIp, "192.168.1.2");
  SetText(lib.net.mAdapterMask, "255.255.255.0");
  SetText(lib.net.mAdapterGateway, "not-an-ip");
  lib.net.mPersistentIp = 1;
  SetText(lib.net.mCameraIp, "192.168.1.20");
  SetText(lib.net.mCameraMask, "255.255.255.0");
  std::memset(lib.net.mCameraGateway, '1', 16);  // no terminator
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
  std::memcpy(lib.net.mCameraMac, mac, 6);
  FakeHost host;
  const QzCameraApi api = FakeLibrary::Api();
  DeviceInfo dev = Device("Net", "G7", DEVICE_TYPE_GIGE);
  CGigeCameraConfigDlg dlg(dev, api, host);
  auto edit = [&](int id) { return FindControl<QLineEdit>(&dlg, id)->text().toStdString(); };
  // The dialog read the network settings by the device's serial number.
  EXPECT_EQ(lib.lastSerial, "G7");
  EXPECT_EQ(edit(kIdPcIp), "192.168.1.2");
  // Fields whose text does not parse stay empty. That covers "not-an-ip", and the camera gateway
  // filled with 16 '1' bytes and no terminator, which is read only within its field.
  EXPECT_EQ(edit(kIdPcGateway), "");
  EXPECT_EQ(edit(kIdCameraIp), "192.168.1.20");
  EXPECT_EQ(edit(kIdCameraGateway), "");
  // The six MAC bytes are shown as two uppercase hex digits each, joined by colons.
  EXPECT_EQ(edit(kIdMac), "00:11:22:AA:BB:CC");
  EXPECT_FALSE(FindControl<QLineEdit>(&dlg, kIdPcIp)->isEnabled());
  EXPECT_TRUE(FindControl<QRadioButton>(&dlg, kIdPersistentIp)->isChecked());
  EXPECT_EQ(FindControl<QLabel>(&dlg, kIdVersion)->text(), QString("1.2"));
  EXPECT_EQ(FindControl<QLabel>(&dlg, kIdNicName)->text(), QString("eth1"));
}

TEST_F(SharedDialogsTest, GigeSetRefusesUnusableAddressesAndReportsAnOpenCamera) {
  auto& lib = FakeLibrary::Instance();
  lib.net.mPersistentIp = 1;
  FakeHost host;
  const QzCameraApi api = FakeLibrary::Api();
  CGigeCameraConfigDlg dlg(Device("Net", "G7", DEVICE_TYPE_GIGE), api, host);
  auto set = [&](const char* ip, const char* mask, const char* gw) {
    FindControl<QLineEdit>(&dlg, kIdCameraIp)->setText(ip);
    FindControl<QLineEdit>(&dlg, kIdCameraMask)->setText(mask);
    FindControl<QLineEdit>(&dlg, kIdCameraGateway)->setText(gw);
    host.messages.clear();
    dlg.OnSet();
    return host.messages.empty() ? std::string() : host.messages.back().text;
  };
  EXPECT_EQ(set("192.168.1.0", "255.255.255.0", "192.168.1.1"), "Setup failed");
  EXPECT_EQ(set("10.0.0.9", "255.0.255.0", "0.0.0.0"), "Setup failed");
  EXPECT_EQ(set("10.0.0.9", "255.0.0.0", "11.0.0.1"), "Setup failed");
  EXPECT_EQ(lib.setNetCalls, 0);
  // Result -18 gets its own message. Any other failure, such as -1 below, gets the generic "Setup
  // failed".
  lib.setNetResult = -18;  // the camera is open
  EXPECT_EQ(set("10.0.0.9", "255.0.0.0", "10.0.0.1"),
            "Setting failed, please set the IP address after turning off the camera");
  ASSERT_EQ(lib.setNetCalls, 1);
  EXPECT_STREQ(lib.lastSet.mCameraIp, "10.0.0.9");
  EXPECT_STREQ(lib.lastSet.mCameraGateway, "10.0.0.1");
  EXPECT_EQ(lib.lastSet.mPersistentIp, 1u);
  lib.setNetResult = 0;
  EXPECT_EQ(set("10.0.0.9", "255.0.0.0", "10.0.0.1"), "Setup successfully");
  EXPECT_EQ(host.messages.back().icon, MessageIcon::Information);
  lib.setNetResult = -1;
  EXPECT_EQ(set("10.0.0.9", "255.0.0.0", "10.0.0.1"), "Setup failed");
  // DHCP: the camera's fields are greyed and not checked.
  FindControl<QRadioButton>(&dlg, kIdDhcp)->setChecked(true);
  EXPECT_FALSE(FindControl<QLineEdit>(&dlg, kIdCameraIp)->isEnabled());
  lib.setNetResult = 0;
  // With DHCP chosen, empty camera fields are not checked. The call goes through with
  // mPersistentIp 0.
  EXPECT_EQ(set("", "", ""), "Setup successfully");
  EXPECT_EQ(lib.lastSet.mPersistentIp, 0u);
}

TEST_F(SharedDialogsTest, SnapshotIntervalNineIsRefusedAndTenAccepted) {
  FakeSettings settings;
  FakeHost host;
  CShapshotConfigDlg dlg(kViewerResources, settings, host);
  auto* interval = FindControl<QLineEdit>(&dlg, kViewerResources.snapshot.interval);
  EXPECT_EQ(interval->text(), QString("1000"));
  interval->setText("9");
  // An interval under 10 is refused with one message, and nothing is saved. The stored 1000 stays.
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(settings.saves, 0);
  EXPECT_EQ(settings.interval, 1000);
  interval->setText("10");
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(settings.interval, 10);
  EXPECT_EQ(settings.saves, 1);
}

TEST_F(SharedDialogsTest, StoredFormatsMapPerProgram) {
  struct Case {
    const char* stored;
    int measurement;
    int viewer;
  } cases[] = {{"bmp", 0, 0}, {"jpg", 1, 1}, {"png", 2, 2}, {"raw", 2, 3}, {"tif", 2, 3},
               // The programs write snapshots by the format read without letter case.
               {"PNG", 2, 2}, {"BMP", 0, 0}, {"Jpg", 1, 1}, {"RAW", 2, 3}};
  // The measurement program offers three formats, so raw and tif fall back to index 2. The viewer
  // has index 3 for them. Letter case is ignored.
  for (const Case& c : cases) {
    EXPECT_EQ(SnapshotFormatIndex(Program::Measurement, c.stored), c.measurement) << c.stored;
    EXPECT_EQ(SnapshotFormatIndex(Program::Viewer, c.stored), c.viewer) << c.stored;
  }
  // A stored "PNG" (PNG files) shows PNG in both dialogs, and Save untouched
  // keeps PNG rather than turning later snapshots into raw ones.
  struct Dialog {
    const SharedResources* resources;
    int pngButton;
  } dialogs[] = {{&kMeasurementResources, 1038}, {&kViewerResources, 1016}};
  for (const Dialog& d : dialogs) {
    FakeSettings settings;
    settings.snapshotFormat = "PNG";
    FakeHost host;
    CShapshotConfigDlg dlg(*d.resources, settings, host);
    EXPECT_TRUE(FindControl<QRadioButton>(&dlg, d.pngButton)->isChecked()) << d.pngButton;
    // OK with nothing changed writes the format back in lower case, "png", so the selection
    // survives the round trip.
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(settings.snapshotFormat, "png") << d.pngButton;
  }
}

TEST_F(SharedDialogsTest, UntickingStopAfterGreysTheCountButStoresIt) {
  FakeSettings settings;
  settings.stopAfter = 1;
  settings.count = 25;
  FakeHost host;
  host.pickedFolder = "/tmp/shots";
  CShapshotConfigDlg dlg(kViewerResources, settings, host);
  auto* box = FindControl<QCheckBox>(&dlg, 1036);
  auto* count = FindControl<QLineEdit>(&dlg, 1038);
  EXPECT_TRUE(count->isEnabled());
  box->setChecked(false);
  EXPECT_FALSE(count->isEnabled());
  count->setText("0");
  // The greyed count is still validated, so 0 blocks OK.
  EXPECT_FALSE(dlg.OnOK());  // the count is checked even when greyed
  count->setText("30");
  dlg.OnBrowse();
  EXPECT_EQ(host.pickerTitles.back(), "Please select a picture save directory");
  // Browse fills only the dialog's field. The settings keep their old folder until OK.
  EXPECT_EQ(settings.snapshotFolder, "/home/u/Documents");  // nothing before OK
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(settings.stopAfter, 0);
  EXPECT_EQ(settings.count, 30);
  EXPECT_EQ(settings.snapshotFolder, "/tmp/shots");
}

TEST_F(SharedDialogsTest, CancelLeavesTheSettingsEvenAfterAFolderWasPicked) {
  FakeSettings settings;
  FakeHost host;
  host.pickedFolder = "/tmp/videos";
  CRecordConfigDlg dlg(kViewerResources, settings, host);
  dlg.OnBrowse();
  EXPECT_EQ(host.pickerTitles.back(), "请选择录像保存目录");  // the viewer's fixed title
  EXPECT_EQ(FindControl<QLineEdit>(&dlg, 1011)->text(), QString("/tmp/videos"));
  // Cancel drops the picked folder, and nothing is saved.
  dlg.reject();
  EXPECT_EQ(settings.recordFolder, "/home/u/Documents");
  EXPECT_EQ(settings.saves, 0);
  CRecordConfigDlg again(kViewerResources, settings, host);
  FindControl<QLineEdit>(&again, 1011)->setText(QString(257, 'x'));
  // A 257-character path is refused, and the stored folder stays unchanged until a valid OK.
  EXPECT_FALSE(again.OnOK());
  FindControl<QLineEdit>(&again, 1011)->setText("/tmp/videos");
  EXPECT_TRUE(again.OnOK());
  EXPECT_EQ(settings.recordFolder, "/tmp/videos");
  EXPECT_EQ(settings.saves, 1);
}

// The folder fields show their whole path from its start, also after a folder was
// picked (a long path was shown as its cut-off tail).
TEST_F(SharedDialogsTest, FolderFieldsShowTheWholePath) {
  FakeSettings settings;
  settings.recordFolder = "/home/someone/Documents/Camera recordings/line 3";
  settings.snapshotFolder = "/home/someone/Pictures/Camera snapshots/line 3";
  FakeHost host;
  host.pickedFolder = "/srv/inspection/station-07/recordings of the second shift";
  CRecordConfigDlg record(kViewerResources, settings, host);
  CShapshotConfigDlg snapshot(kViewerResources, settings, host);
  for (QDialog* dlg : {static_cast<QDialog*>(&record), static_cast<QDialog*>(&snapshot)}) {
    auto* field = FindControl<QLineEdit>(dlg, dlg == &record ? 1011 : kViewerResources.snapshot.folder);
    ASSERT_NE(field, nullptr);
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(field->text().toStdString());
      dlg->show();
      QCoreApplication::processEvents();
      // A cursor at position 0 means the path is shown from its start. The width check means the
      // whole path fits, both before and after a new folder is chosen.
      EXPECT_EQ(field->cursorPosition(), 0);
      EXPECT_GT(field->width(), field->fontMetrics().horizontalAdvance(field->text()) + 4);
      if (dlg == &record) {
        record.OnBrowse();
      } else {
        field->setText(QString::fromStdString(host.pickedFolder));
      }
    }
    dlg->hide();
  }
}

TEST_F(SharedDialogsTest, TheJumboTipSavesOnlyWhenTheBoxChangesTheFlag) {
  FakeSettings settings;
  // The flag starts at 0, so ticking the box changes it and saves once. The second dialog ticks a
  // flag that is already 1, so it saves nothing.
  CJumboFrameTipDlg first(settings);
  first.NoRemindBox()->setChecked(true);
  first.OnOK();
  EXPECT_EQ(settings.noJumboTip, 1);
  EXPECT_EQ(settings.saves, 1);
  CJumboFrameTipDlg second(settings);
  second.NoRemindBox()->setChecked(true);
  second.OnOK();
  EXPECT_EQ(settings.saves, 1);
}

TEST_F(SharedDialogsTest, WindowsDialogEnablesByTheSelection) {
  QMdiArea mdi;
  mdi.resize(800, 600);
  mdi.show();
  std::vector<QMdiSubWindow*> windows;
  for (const char* title : {"b.dev", "a.bmp", "c.dev"}) {
    QMdiSubWindow* w = mdi.addSubWindow(new QWidget);
    w->setWindowTitle(title);
    w->show();
    windows.push_back(w);
  }
  mdi.setActiveSubWindow(windows[0]);
  CWindowsManagerDialog dlg(kViewerResources, &mdi);
  QListWidget* list = dlg.List();
  ASSERT_EQ(list->count(), 3);
  // Rows are sorted by title: a.bmp, b.dev, c.dev. The active b.dev is selected, so with one row
  // selected, Activate is on and Cascade is off.
  EXPECT_EQ(list->item(0)->text(), QString("a.bmp"));  // sorted by title
  EXPECT_TRUE(list->item(1)->isSelected());            // the active child
  EXPECT_TRUE(dlg.Button(kIdActivate)->isEnabled());
  EXPECT_FALSE(dlg.Button(kIdCascade)->isEnabled());
  // Adding a.bmp makes two rows selected. Tiling, cascading and closing are enabled, and Activate
  // is not.
  list->item(0)->setSelected(true);
  EXPECT_TRUE(dlg.Button(kIdCascade)->isEnabled());
  EXPECT_TRUE(dlg.Button(kIdTileHorizontally)->isEnabled());
  EXPECT_TRUE(dlg.Button(kIdTileVertically)->isEnabled());
  EXPECT_FALSE(dlg.Button(kIdActivate)->isEnabled());
  EXPECT_TRUE(dlg.Button(kIdCloseWindows)->isEnabled());
  // Side by side, the selected a.bmp starts at x = 0 and b.dev lies to its right. The unselected
  // c.dev is minimised.
  dlg.OnTile(false);  // side by side
  EXPECT_EQ(windows[1]->geometry().left(), 0);
  EXPECT_GT(windows[0]->geometry().left(), 0);
  EXPECT_TRUE(windows[2]->isMinimized());
  // Closing the two selected windows leaves only c.dev.
  dlg.OnClose();
  EXPECT_EQ(mdi.subWindowList().size(), 1);
  // A window without a close button cannot be closed.
  windows[2]->setWindowFlags(windows[2]->windowFlags() & ~Qt::WindowCloseButtonHint);
  // The list is filled again after the flag change. With c.dev's close button gone, Close is
  // disabled even though c.dev is selected.
  dlg.FillWindowList();
  list->item(0)->setSelected(true);
  EXPECT_FALSE(dlg.Button(kIdCloseWindows)->isEnabled());
}

}  // namespace
}  // namespace qz::app
