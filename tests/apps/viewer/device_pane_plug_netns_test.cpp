// The device pane and the search dialog over the camera SDK library on simulated
// USB cameras (the camera manager starts GigE discovery, so this runs in a
// private network namespace): plugging a camera in adds its tree node and its
// search row, unplugging one rebuilds the tree, each on the GUI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "apps/shared/camera_search_dlg.h"
#include "apps/shared/shared_strings.h"
#include "apps/qzcameradll/qz_camera_dll.h"
#include "apps/viewer/device_view_dlg.h"
#include "platform/devnotify/qt/device_notification_hub.h"
#include "platform/net/adapter_allow_list.h"
#include "platform/strings/string_table.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/usb_bus.h"
#include "tests/apps/shared/shared_test_support.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/qt_app.h"
#include "tests/fixtures/wait_until.h"

namespace qzcameraapp {
namespace {

qzsim::SimUsbCameraConfig UsbCamera(const char* serial) {
  qzsim::SimUsbCameraConfig c;
  c.serial = serial;
  c.model = 110;
  c.sensorType = 17;
  c.fpgaLoaded = true;
  return c;
}

QStringList CameraNodes(CDeviceViewDlg& dlg) {
  QStringList out;
  QTreeWidgetItem* root = dlg.Tree()->topLevelItem(0);
  for (int i = 0; root && i < root->childCount(); ++i) {
    const auto record = CDeviceViewDlg::NodeRecord(root->child(i));
    out << (record ? QString(record->mSerialNumber) : QString("?"));
  }
  out.sort();
  return out;
}

TEST(DevicePanePlug, PlugEventsRebuildTheTreeAndTheSearchList) {
  setenv("QZCAM_NO_UDEV", "1", 1);
  unsetenv(qz::net::kGigeAdaptersSetting);
  qz::testing::TestApplication();
  qz::app::RegisterViewerSharedStrings();
  qz::strings::SetLanguage(qz::strings::Language::English);
  qz::devnotify::DeviceNotificationHub::Instance();
  qzt::TempConfigHome home;
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};
  bus.Attach(UsbCamera("PLUG01"));

  qz::app::QzCameraApi api;
  std::string message;
  ASSERT_TRUE(qz::app::BindQzCameraApi(&QZCameraGetProc, &api, &message)) << message;
  qz::app::testing::FakeHost host;
  CDeviceViewDlg dlg(api, host);
  qz::app::CCameraSearchDlg search(qz::app::kViewerResources, api, host);
  EXPECT_EQ(CameraNodes(dlg), QStringList{"PLUG01"});
  EXPECT_EQ(search.List()->rowCount(), 1);

  bus.Attach(UsbCamera("PLUG02"));  // raised on this thread, delivered through the event loop
  EXPECT_EQ(CameraNodes(dlg).size(), 1);
  ASSERT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    return CameraNodes(dlg).size() == 2 && search.List()->rowCount() == 2;
  }));
  EXPECT_EQ(CameraNodes(dlg), (QStringList{"PLUG01", "PLUG02"}));
  EXPECT_EQ(search.List()->currentRow(), 0);

  ASSERT_TRUE(bus.Unplug("PLUG01"));
  ASSERT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    return CameraNodes(dlg).size() == 1;
  }));
  EXPECT_EQ(CameraNodes(dlg), QStringList{"PLUG02"});
  EXPECT_EQ(search.List()->rowCount(), 1);
}

}  // namespace
}  // namespace qzcameraapp
