#pragma once
// CDeviceViewDlg: the dialog inside the viewer's device pane: the tree of
// attached cameras (root "Cameras", one node per camera with its details and
// status) above a tab control with the navigation and histogram pages of the
// active camera view. From the tree the user opens and closes camera windows
// and shows a camera's USB information or GigE network settings. The tree is
// rebuilt when a USB camera comes or goes.
#include <QDialog>
#include <QTabWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apps/shared/hist_display_dlg.h"
#include "apps/shared/pic_navigation_dlg.h"
#include "apps/shared/qz_camera_api.h"
#include "apps/shared/shared_settings.h"
#include "apps/shared/shared_ui_host.h"
#include "apps/shared/view_tree.h"
#include "camera/device_records.h"
#include "platform/devnotify/qt/device_notification_hub.h"

namespace qzcameraapp {

// Resource numbers of the device pane.
constexpr int kDeviceViewDialog = 311;
constexpr int kDeviceTree = 1003;
constexpr int kDeviceTabs = 1004;
constexpr int kDeviceToolbar = 327;
constexpr int kDevicePaneId = 133;
constexpr uint32_t kCmdRefreshDevices = 32810;
constexpr uint32_t kCmdOpenCamera = 32804;
constexpr uint32_t kCmdCloseCamera = 32805;
constexpr uint32_t kCmdCameraProperties = 32818;

class CDeviceViewDlg : public QWidget {
 public:
  // Runs a modal dialog; tests replace it to look at the dialog instead.
  using ModalRunner = std::function<int(QDialog& dialog)>;

  CDeviceViewDlg(const qz::app::QzCameraApi& api, qz::app::SharedUiHost& host, QWidget* parent = nullptr);

  void RefreshDeviceTree();
  void OpenSelectedCamera();
  void CloseSelectedCamera();
  void ShowCameraProperties();

  qz::app::CViewTree* Tree() const { return mTree; }
  QTabWidget* Tabs() const { return mTabs; }
  qz::app::CPicNavigationDlg* Navigation() const { return mNavigation; }
  qz::app::CHistDisplayDlg* Histogram() const { return mHistogram; }
  void SetModalRunner(ModalRunner runner) { mRunModal = std::move(runner); }

  // The camera record kept with a camera node (the first 596 bytes), if any.
  static std::optional<DeviceInfo> NodeRecord(const QTreeWidgetItem* item);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The camera node of the selection: the selected item or its first ancestor
  // with a record; null without one.
  QTreeWidgetItem* SelectedCameraNode() const;
  // The camera node whose record has this serial number; null without one.
  QTreeWidgetItem* CameraNode(const std::string& serial) const;
  void AddDetailItems(QTreeWidgetItem* node, const DeviceInfo& info);
  void AddStatusItem(QTreeWidgetItem* node, bool opened, bool lost);
  void Layout();

  const qz::app::QzCameraApi& mApi;
  qz::app::SharedUiHost& mHost;
  qz::app::CViewTree* mTree;
  QTabWidget* mTabs;
  qz::app::CPicNavigationDlg* mNavigation;
  qz::app::CHistDisplayDlg* mHistogram;
  ModalRunner mRunModal;
  std::unique_ptr<qz::devnotify::DeviceNotificationHub::Subscription> mSubscription;
};

}  // namespace qzcameraapp
