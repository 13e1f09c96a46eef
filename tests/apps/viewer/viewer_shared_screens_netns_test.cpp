// The viewer with its device pane on two simulated USB cameras, in English and
// in Simplified Chinese (the camera manager starts GigE discovery, so this runs
// in a private network namespace): a camera opened from the tree streams, the
// tree shows it opened, the navigation and histogram pages fill from the active
// view, and the frame, the pages and the shared dialogs are drawn. With
// QZCAM_SHOTS_DIR set, each picture is saved there as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "apps/shared/camera_info_dialogs.h"
#include "apps/shared/camera_search_dlg.h"
#include "apps/shared/capture_config_dialogs.h"
#include "apps/shared/shared_controls.h"
#include "apps/shared/shared_settings.h"
#include "apps/shared/windows_manager_dialog.h"
#include "apps/qzcameradll/qz_camera_dll.h"
#include "apps/viewer/device_view.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/qzcameraapp_view.h"
#include "apps/viewer/shared_classes_hookup.h"
#include "apps/viewer/viewer_api.h"
#include "platform/net/adapter_allow_list.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/usb_bus.h"
#include "tests/apps/shared/shared_test_support.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/qt_app.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/wait_until.h"

namespace qzcameraapp {
namespace {

using qz::app::StringText;

// The image-size status pane (viewer_commands.h names the device pane's commands
// otherwise).
constexpr uint32_t kImageSizePane = 310;

qzsim::SimUsbCameraConfig UsbCamera(const char* serial) {
  qzsim::SimUsbCameraConfig c;
  c.serial = serial;
  c.model = 110;
  c.sensorType = 17;
  c.fpgaLoaded = true;
  c.autoFrames = true;
  return c;
}

void Save(const QImage& image, const std::string& name) {
  if (const char* dir = std::getenv("QZCAM_SHOTS_DIR")) {
    image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  }
}

bool NotBlank(const QImage& image) {
  if (image.isNull()) return false;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      if (image.pixel(x, y) != first) return true;
  return false;
}

void RunViewer(const char* language, const std::string& suffix, const QString& openedText) {
  setenv("QZCAM_NO_UDEV", "1", 1);
  unsetenv(qz::net::kGigeAdaptersSetting);
  qzt::TempConfigHome home;
  qzt::ScopedEnv registry("QZCAM_REGISTRY", (home.Path() + "/registry.ini").c_str());
  qzt::ScopedEnv lang("QZCAM_LANGUAGE", language);
  qz::testing::TestApplication();
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};
  bus.Attach(UsbCamera("SIM0001"));
  bus.Attach(UsbCamera("SIM0003"));
  std::string message;
  ASSERT_TRUE(BindApi(&QZCameraGetProc, &message)) << message;

  CQZCameraAppApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CDeviceView* pane = InstallSharedClasses(app, false);
  ASSERT_NE(pane, nullptr);
  CMainFrame* frame = app.MainFrame();
  frame->resize(1280, 820);
  CDeviceViewDlg* dlg = pane->Dialog();
  // The window is the active one, as a person's is, so new views get the focus.
  frame->activateWindow();
  ASSERT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    return QApplication::activeWindow() == frame;
  }));
  // The tree is rebuilt whenever a device comes or goes or a camera's document
  // ends: its items are looked up afresh each time, never kept.
  auto firstCamera = [&]() -> QTreeWidgetItem* {
    QTreeWidgetItem* root = dlg->Tree()->topLevelItem(0);
    return root != nullptr && root->childCount() > 0 ? root->child(0) : nullptr;
  };
  ASSERT_EQ(dlg->Tree()->topLevelItem(0)->childCount(), 2);
  dlg->Tree()->setCurrentItem(firstCamera()->child(1));
  dlg->OpenSelectedCamera();
  QTreeWidgetItem* node = firstCamera();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->child(node->childCount() - 1)->text(0), openedText);
  ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
  // Opening it again activates its window.
  dlg->Tree()->setCurrentItem(firstCamera());
  dlg->OpenSelectedCamera();
  EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);

  // The view feeds the pages at most every 500 ms.
  qz::app::CHistWnd* hist = dlg->Histogram()->HistWnd();
  qz::app::CImageNagWnd* nav = dlg->Navigation()->Thumbnail();
  ASSERT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    return hist->HasData() && !nav->Render().isNull();
  }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(NotBlank(nav->Render()));
  // The status panes follow the camera opened from the tree, which keeps the focus.
  CQZCameraAppView* view = frame->ActiveView();
  ASSERT_NE(view, nullptr);
  const QString size = QString("%1,%2").arg(view->ImageWidth()).arg(view->ImageHeight());
  EXPECT_GT(view->ImageWidth(), 0);
  EXPECT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    return frame->Panes().PaneText(kImageSizePane) == size;
  })) << frame->Panes().PaneText(kImageSizePane).toStdString();
  // A refresh rebuilds the tree from a new enumeration, which cannot see the USB
  // camera held open: the tree still lists it, marked open, beside the other.
  dlg->RefreshDeviceTree();
  QTreeWidgetItem* root = dlg->Tree()->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 2);
  node = root->child(0);
  EXPECT_EQ(node->child(node->childCount() - 1)->text(0), openedText);
  EXPECT_EQ(root->child(1)->child(root->child(1)->childCount() - 1)->text(0), StringText(108));
  EXPECT_EQ(CDeviceViewDlg::NodeRecord(node)->mSerialNumber, std::string("SIM0001"));
  EXPECT_GT(hist->Result().mPixelCount, 0u);
  Save(frame->grab().toImage(), "viewer_navigation_" + suffix);
  dlg->Tabs()->setCurrentIndex(1);
  QCoreApplication::processEvents();
  Save(frame->grab().toImage(), "viewer_histogram_" + suffix);
  Save(dlg->Histogram()->grab().toImage(), "histogram_page_" + suffix);
  dlg->Histogram()->Box(qz::app::kViewerResources.histogram.logScale)->setChecked(true);
  QCoreApplication::processEvents();
  Save(dlg->Histogram()->grab().toImage(), "histogram_page_log_" + suffix);

  qz::app::testing::FakeHost host;
  host.openCameras = OpenCamerasOf(app.Docs());
  {
    qz::app::CCameraSearchDlg search(qz::app::kViewerResources, Api(), host, frame);
    search.show();
    QCoreApplication::processEvents();
    // The camera search lists the open camera too, marked open.
    ASSERT_EQ(search.List()->rowCount(), 2);
    const int status = search.List()->columnCount() - 1;
    EXPECT_EQ(search.List()->item(0, status)->text(), StringText(132));
    EXPECT_EQ(search.List()->item(1, status)->text(), StringText(129));
    Save(search.grab().toImage(), "camera_search_" + suffix);
  }
  {
    qz::app::CShapshotConfigDlg snap(qz::app::kViewerResources, qz::app::ViewerSharedSettings(), host, frame);
    snap.show();
    QCoreApplication::processEvents();
    Save(snap.grab().toImage(), "snapshot_settings_" + suffix);
    qz::app::CRecordConfigDlg record(qz::app::kViewerResources, qz::app::ViewerSharedSettings(), host, frame);
    record.show();
    QCoreApplication::processEvents();
    Save(record.grab().toImage(), "record_settings_" + suffix);
  }
  {
    const std::optional<DeviceInfo> record = CDeviceViewDlg::NodeRecord(firstCamera());
    ASSERT_TRUE(record.has_value());
    DeviceInfo usb = *record;
    qz::app::CUsbCameraConfigDlg info(usb, frame);
    info.show();
    QCoreApplication::processEvents();
    Save(info.grab().toImage(), "usb_information_" + suffix);
    auto& lib = qz::app::testing::FakeLibrary::Instance();
    qz::app::testing::SetText(lib.net.mAdapterDescription, "veth-cam0");
    qz::app::testing::SetText(lib.net.mAdapterIp, "192.168.10.1");
    qz::app::testing::SetText(lib.net.mAdapterMask, "255.255.255.0");
    qz::app::testing::SetText(lib.net.mAdapterGateway, "0.0.0.0");
    lib.net.mPersistentIp = 1;
    qz::app::testing::SetText(lib.net.mCameraIp, "192.168.10.20");
    qz::app::testing::SetText(lib.net.mCameraMask, "255.255.255.0");
    qz::app::testing::SetText(lib.net.mCameraGateway, "192.168.10.1");
    const qz::app::QzCameraApi fake = qz::app::testing::FakeLibrary::Api();
    qz::app::CGigeCameraConfigDlg gige(qz::app::testing::Device("GigE-290", "SIM0002", DEVICE_TYPE_GIGE), fake, host,
                                       frame);
    gige.show();
    QCoreApplication::processEvents();
    Save(gige.grab().toImage(), "gige_settings_" + suffix);
    qz::app::CJumboFrameTipDlg tip(qz::app::ViewerSharedSettings(), frame);
    tip.show();
    QCoreApplication::processEvents();
    Save(tip.grab().toImage(), "jumbo_tip_" + suffix);
  }
  {
    qz::app::CWindowsManagerDialog windows(qz::app::kViewerResources, frame->MdiArea(), frame);
    windows.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.List()->count(), 1);
    Save(windows.grab().toImage(), "windows_dialog_" + suffix);
  }
  // A camera opened elsewhere (the command line, the camera search) shows open in
  // the tree too.
  ASSERT_NE(app.Docs().OpenDocumentFile("SIM0003.dev"), nullptr);
  EXPECT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    QTreeWidgetItem* other = dlg->Tree()->topLevelItem(0)->child(1);
    return other != nullptr && other->child(other->childCount() - 1)->text(0) == openedText;
  }));
  Save(frame->grab().toImage(), "viewer_two_open_" + suffix);
  // The Black look (216), for a person to look at, then the default Blue one (215).
  ASSERT_TRUE(frame->Router().Execute(216));
  QCoreApplication::processEvents();
  Save(frame->grab().toImage(), "viewer_black_" + suffix);
  ASSERT_TRUE(frame->Router().Execute(215));
  ASSERT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    return frame->MdiArea()->subWindowList().size() == 2;
  }));
  for (QMdiSubWindow* child : frame->MdiArea()->subWindowList()) {
    if (child != frame->MdiArea()->subWindowList().front()) child->close();
  }
  ASSERT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    return frame->MdiArea()->subWindowList().size() == 1;
  }));
  // Closing from the tree closes the camera's window; the document's end rebuilds the tree.
  dlg->Tree()->setCurrentItem(firstCamera());
  dlg->CloseSelectedCamera();
  ASSERT_TRUE(qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    return frame->MdiArea()->subWindowList().isEmpty();
  }));
  app.ExitInstance();
}

TEST(ViewerSharedScreens, English) { RunViewer("en", "en", "Status:[Opened]"); }
TEST(ViewerSharedScreens, SimplifiedChinese) { RunViewer("zh", "zh", QString::fromUtf8("状态:[已打开]")); }

}  // namespace
}  // namespace qzcameraapp
