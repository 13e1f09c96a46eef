// The viewer's device pane on scripted cameras: the tree's rows, opening from
// any item of a camera, refused serial numbers, closing only the selected
// camera's window, the properties dialogs by camera type, and the toolbar.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>

#include <functional>
#include <string>

#include "apps/shared/camera_info_dialogs.h"
#include "apps/shared/pseudo_path.h"
#include "apps/shared/shared_controls.h"
#include "apps/shared/shared_strings.h"
#include "apps/shared/camera_search_dlg.h"
#include "apps/viewer/device_view.h"
#include "apps/viewer/viewer_strings.h"
#include "platform/strings/string_table.h"
#include "tests/apps/shared/shared_test_support.h"
#include "tests/fixtures/qt_app.h"

namespace qzcameraapp {
namespace {

using namespace qz::app::testing;

class DevicePaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QZCAM_NO_UDEV", "1", 1);
    qz::testing::TestApplication();
    qz::app::RegisterViewerSharedStrings();
    qz::strings::SetLanguage(qz::strings::Language::English);
    FakeLibrary::Reset();
    api = FakeLibrary::Api();
  }
  void TearDown() override { qz::strings::ResetLanguage(); }

  static QStringList Texts(const QTreeWidgetItem* node) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0);
    return out;
  }

  qz::app::QzCameraApi api;
  FakeHost host;
};

TEST_F(DevicePaneTest, TheTreeListsEachCameraWithItsDetailsAndStatus) {
  auto& lib = FakeLibrary::Instance();
  lib.devices = {Device("Left", "A12"), Device("Lost", "Z"), Device("Net", "G7", DEVICE_TYPE_GIGE)};
  lib.devices[2].mOpened = 1;
  lib.failingIndexes = {1};
  CDeviceViewDlg dlg(api, host);
  QTreeWidget* tree = dlg.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), QString("Cameras"));
  EXPECT_TRUE(root->font(0).bold());
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), QString("Left"));
  EXPECT_EQ(Texts(root->child(0)), (QStringList{"Product Model:[U3-130M]", "Product Series:[QZ-U3]",
                                                 "Sensor type:[CMOS_1.3M]", "Transmission bus:[USB3.0]",
                                                 "Status:[Closed]"}));
  EXPECT_EQ(Texts(root->child(1)), (QStringList{"Product Model:[U3-130M]", "Product Series:[QZ-U3]",
                                                 "Sensor type:[CMOS_1.3M]", "Transmission bus:[GigE]",
                                                 "IP:[192.168.1.20]", "Status:[Opened]"}));
  EXPECT_TRUE(root->child(0)->isExpanded());
  EXPECT_EQ(dlg.Tabs()->count(), 2);
  EXPECT_EQ(dlg.Tabs()->tabText(1), QString("Histogram"));
  EXPECT_EQ(dlg.Navigation()->Thumbnail()->objectName(), QString("1005"));
  EXPECT_EQ(dlg.Histogram()->HistWnd()->objectName(), QString("1010"));
  // No camera: the root alone.
  lib.devices.clear();
  dlg.RefreshDeviceTree();
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
}

TEST_F(DevicePaneTest, OpeningFromADetailItemOpensItsCameraAndMarksItOpened) {
  FakeLibrary::Instance().devices = {Device("Left", "A12")};
  CDeviceViewDlg dlg(api, host);
  QTreeWidgetItem* node = dlg.Tree()->topLevelItem(0)->child(0);
  dlg.Tree()->setCurrentItem(node->child(0));  // the product model line
  dlg.OpenSelectedCamera();
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_TRUE(host.opened[0].ends_with("/A12.dev"));
  EXPECT_EQ(node->child(node->childCount() - 1)->text(0), QString("Status:[Opened]"));
  // The root has no camera: nothing happens.
  dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(0));
  dlg.OpenSelectedCamera();
  EXPECT_EQ(host.opened.size(), 1u);
}

// Opening runs the new view's first update, which may hold a modal loop (the GigE
// jumbo-frame tip); a camera plugged in meanwhile rebuilds the tree under the open.
TEST_F(DevicePaneTest, ATreeRebuiltWhileOpeningShowsTheCameraOpenedOnce) {
  struct RebuildingHost : FakeHost {
    std::function<void()> whileOpening;
    bool OpenDocument(const std::string& path) override {
      if (whileOpening) whileOpening();
      return FakeHost::OpenDocument(path);
    }
  } rebuilding;
  auto& lib = FakeLibrary::Instance();
  lib.devices = {Device("Left", "A12"), Device("Net", "G7", DEVICE_TYPE_GIGE)};
  CDeviceViewDlg dlg(api, rebuilding);
  dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(0)->child(1));
  rebuilding.whileOpening = [&] {
    lib.devices = {Device("Added", "B1"), Device("Left", "A12"), Device("Net", "G7", DEVICE_TYPE_GIGE)};
    lib.devices[2].mOpened = 1;
    dlg.RefreshDeviceTree();
  };
  dlg.OpenSelectedCamera();
  ASSERT_EQ(rebuilding.opened.size(), 1u);
  EXPECT_TRUE(rebuilding.opened[0].ends_with("/G7.dev"));
  QTreeWidgetItem* root = dlg.Tree()->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_EQ(Texts(root->child(0)).back(), QString("Status:[Closed]"));
  EXPECT_EQ(Texts(root->child(1)).back(), QString("Status:[Closed]"));
  EXPECT_EQ(Texts(root->child(2)), (QStringList{"Product Model:[U3-130M]", "Product Series:[QZ-U3]",
                                                 "Sensor type:[CMOS_1.3M]", "Transmission bus:[GigE]",
                                                 "IP:[192.168.1.20]", "Status:[Opened]"}));
}

// The cameras this program has open are listed and marked open, whether the
// enumeration still finds them (a GigE camera) or not (a USB camera held open),
// in the enumeration's order; one whose frames stopped is marked lost. The camera
// search lists them the same way.
TEST_F(DevicePaneTest, CamerasOpenHereAreListedAndMarkedOpen) {
  RegisterViewerStrings();
  auto& lib = FakeLibrary::Instance();
  lib.devices = {Device("Alpha", "A1"), Device("Net", "G7", DEVICE_TYPE_GIGE), Device("Zeta", "Z9")};
  host.openCameras = {{Device("Net", "G7", DEVICE_TYPE_GIGE), false},  // still enumerated
                      {Device("Middle", "M5"), false},                 // USB, held open: not enumerated
                      {Device("Omega", "Z9", DEVICE_TYPE_GIGE), true}};  // a GigE camera of that serial, lost
  CDeviceViewDlg dlg(api, host);
  QTreeWidgetItem* root = dlg.Tree()->topLevelItem(0);
  QStringList names;
  QStringList states;
  for (int i = 0; i < root->childCount(); ++i) {
    names << root->child(i)->text(0);
    states << root->child(i)->child(root->child(i)->childCount() - 1)->text(0);
  }
  EXPECT_EQ(names, (QStringList{"Alpha", "Middle", "Net", "Omega", "Zeta"}));
  EXPECT_EQ(states, (QStringList{"Status:[Closed]", "Status:[Opened]", "Status:[Opened]", "Status:[Lost]",
                                 "Status:[Closed]"}));
  // Opening an open camera hands its path to the program, which shows its window.
  dlg.Tree()->setCurrentItem(root->child(1));
  dlg.OpenSelectedCamera();
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_TRUE(host.opened[0].ends_with("/M5.dev"));
  EXPECT_TRUE(host.messages.empty());

  const std::vector<qz::app::VideoCameraEntry> entries = qz::app::EnumerateSdkCameraEntries(api, host.openCameras);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[1].friendlyName, "Middle");
  EXPECT_EQ(entries[1].info.mOpened, 1);
  EXPECT_EQ(entries[4].info.mOpened, 0);
}

// A text longer than the pane is wide is shown whole, with a scroll bar, not cut.
TEST_F(DevicePaneTest, LongTextsAreScrolledToNotCut) {
  DeviceInfo net = Device("GigE camera of the second inspection line", "G7", DEVICE_TYPE_GIGE);
  SetText(net.mInterfaceText, "GigE 1000Mbps Intel(R) Ethernet Connection I219-LM");
  FakeLibrary::Instance().devices = {net};
  CDeviceViewDlg dlg(api, host);
  dlg.resize(290, 500);
  dlg.show();
  QCoreApplication::processEvents();
  QTreeWidget* tree = dlg.Tree();
  const QFontMetrics metrics(tree->font());
  QTreeWidgetItem* node = tree->topLevelItem(0)->child(0);
  for (QTreeWidgetItem* item : {node, node->child(3)}) {
    SCOPED_TRACE(item->text(0).toStdString());
    // The item's cell starts after its indentation and holds the 16-pixel image and the text.
    EXPECT_LE(tree->visualItemRect(item).left() + 16 + metrics.horizontalAdvance(item->text(0)), tree->columnWidth(0));
  }
  EXPECT_GT(tree->columnWidth(0), tree->viewport()->width());
  EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
}

TEST_F(DevicePaneTest, AnEmptyOrSlashedSerialOpensNothingAndShowsTheMessage) {
  FakeLibrary::Instance().devices = {Device("NoSerial", ""), Device("Slash", "../x")};
  CDeviceViewDlg dlg(api, host);
  for (int i = 0; i < 2; ++i) {
    dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(0)->child(i));
    dlg.OpenSelectedCamera();
  }
  EXPECT_TRUE(host.opened.empty());
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0].text, "打开相机失败!");
  host.openSucceeds = false;
  FakeLibrary::Instance().devices = {Device("Ok", "S1")};
  dlg.RefreshDeviceTree();
  QTreeWidgetItem* node = dlg.Tree()->topLevelItem(0)->child(0);
  dlg.Tree()->setCurrentItem(node);
  dlg.OpenSelectedCamera();
  EXPECT_EQ(host.messages.size(), 3u);
  EXPECT_EQ(node->child(node->childCount() - 1)->text(0), QString("Status:[Closed]"));  // unchanged
}

TEST_F(DevicePaneTest, CloseComparesTheDocumentsFileNameExactly) {
  FakeLibrary::Instance().devices = {Device("First", "A12"), Device("Second", "BA12")};
  int a = 0, b = 0, other = 0;
  host.children = {{&other, "/work/picture.bmp"}, {&b, "/home/u/BA12.dev"}, {&a, "/home/u/A12.dev"}};
  CDeviceViewDlg dlg(api, host);
  dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(0)->child(0));  // A12
  dlg.CloseSelectedCamera();
  ASSERT_EQ(host.closed.size(), 1u);
  EXPECT_EQ(host.closed[0], &a);
  dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(0)->child(1));  // BA12
  dlg.CloseSelectedCamera();
  ASSERT_EQ(host.closed.size(), 2u);
  EXPECT_EQ(host.closed[1], &b);
  host.children.clear();  // no window of the camera: nothing closed
  dlg.CloseSelectedCamera();
  EXPECT_EQ(host.closed.size(), 2u);
}

TEST_F(DevicePaneTest, TheSelectionOutlivesARebuildSoStopThenPlayOpensAgain) {
  FakeLibrary::Instance().devices = {Device("First", "A12"), Device("Second", "B7")};
  CDeviceViewDlg dlg(api, host);
  const struct {
    int row;  // -1: the camera node itself, else a detail row under it
  } cases[] = {{-1}, {0}, {4}};
  for (const auto& c : cases) {
    host.opened.clear();
    QTreeWidgetItem* node = dlg.Tree()->topLevelItem(0)->child(1);
    dlg.Tree()->setCurrentItem(c.row < 0 ? node : node->child(c.row));
    auto selectedRow = [&dlg] {
      QTreeWidgetItem* current = dlg.Tree()->currentItem();
      QTreeWidgetItem* camera = dlg.Tree()->topLevelItem(0)->child(1);
      return current == camera ? -1 : current != nullptr && current->parent() == camera ? camera->indexOfChild(current) : -2;
    };
    dlg.OpenSelectedCamera();  // play
    EXPECT_EQ(selectedRow(), c.row);
    dlg.RefreshDeviceTree();   // stop: the closed camera's document rebuilds the tree
    EXPECT_EQ(selectedRow(), c.row);
    dlg.OpenSelectedCamera();  // play again, without selecting anew
    EXPECT_EQ(host.opened, (std::vector<std::string>(2, qz::app::DevicePseudoPath("B7")))) << c.row;
  }
  // A camera gone from the list leaves nothing selected that would open another.
  dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(0)->child(0));
  FakeLibrary::Instance().devices = {Device("Second", "B7")};
  dlg.RefreshDeviceTree();
  host.opened.clear();
  dlg.OpenSelectedCamera();
  EXPECT_TRUE(host.opened.empty());
}

TEST_F(DevicePaneTest, PropertiesShowTheDialogOfTheCameraType) {
  DeviceInfo other = Device("Odd", "O1");
  other.mCameraType = 0x3001;
  FakeLibrary::Instance().devices = {Device("Usb", "U1"), Device("Net", "G7", DEVICE_TYPE_GIGE), other};
  FakeLibrary::Instance().getNetResult = -1;
  CDeviceViewDlg dlg(api, host);
  std::vector<QString> shown;
  dlg.SetModalRunner([&](QDialog& d) {
    shown.push_back(d.objectName());
    if (auto* serial = qz::app::FindControl<QLabel>(&d, qz::app::kIdSerial)) shown.push_back(serial->text());
    return 0;
  });
  for (int i = 0; i < 3; ++i) {
    dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(0)->child(i));
    dlg.ShowCameraProperties();
  }
  // The GigE dialog opens with empty controls when its configuration cannot be read.
  EXPECT_EQ(shown, (std::vector<QString>{"345", "U1", "343", ""}));
}

TEST_F(DevicePaneTest, TheToolbarCommandsReachTheDialog) {
  FakeLibrary::Instance().devices = {Device("Left", "A12")};
  CDeviceView pane(api, host);
  QList<QAction*> actions = pane.ToolBar()->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->objectName(), QString("32810"));
  EXPECT_EQ(actions[3]->objectName(), QString("32818"));
  FakeLibrary::Instance().devices.push_back(Device("Right", "B7"));
  actions[0]->trigger();  // refresh
  QTreeWidgetItem* root = pane.Dialog()->Tree()->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 2);
  pane.Dialog()->Tree()->setCurrentItem(root->child(1));
  EXPECT_TRUE(pane.RunCommand(kCmdOpenCamera));
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_TRUE(host.opened[0].ends_with("/B7.dev"));
}

}  // namespace
}  // namespace qzcameraapp
