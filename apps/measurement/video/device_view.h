#pragma once
// CDeviceView: the measurement program's dockable device pane. A tree lists the
// SDK cameras under "QZ Industrial camera" (model, series, sensor, bus, IP and
// status under each) and the video input devices under "DirectShow Devices";
// the toolbar refreshes, opens, closes and shows a camera's properties. The tree
// is rebuilt when devices come and go, and by the camera views when they end.
#include <QDockWidget>
#include <QToolBar>

#include <memory>

#include "apps/shared/qz_camera_api.h"
#include "apps/shared/shared_ui_host.h"
#include "apps/measurement/video/video_camera.h"
#include "apps/shared/view_tree.h"
#include "platform/devnotify/qt/device_notification_hub.h"

namespace quantora {

// Pane and toolbar ids and the toolbar's commands.
constexpr int kDeviceTreeId = 325;
constexpr int kDeviceToolBarId = 310;
constexpr int kCmdDeviceRefresh = 32771;
constexpr int kCmdDeviceOpen = 32772;
constexpr int kCmdDeviceProperties = 32773;
constexpr int kCmdDeviceClose = 32774;

class CDeviceView : public QDockWidget {
 public:
  CDeviceView(const qz::app::QzCameraApi& api, qz::app::SharedUiHost& host, QWidget* parent = nullptr);
  ~CDeviceView() override;

  // Commands 32771 to 32774 (and the accepted ones that do nothing): true when
  // the pane knows the command.
  bool OnCommand(int id);
  // Refresh: every item with its descriptor goes, the lists are filled again.
  void Refresh();
  void FillCameraDevices();
  void FillDirectShowDevices();
  // The descriptor of the selection: the item's or its nearest parent's.
  const CVideoCamera* SelectedCamera() const;
  // The pseudo path of a descriptor ("" for none).
  static std::string PathOf(const CVideoCamera* camera);

  qz::app::CViewTree* Tree() const { return mTree; }
  QToolBar* ToolBar() const { return mToolBar; }

 private:
  void OnOpen();
  void OnClose();
  void OnProperties();
  void ClearItems();
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& text, int image);

  const qz::app::QzCameraApi& mApi;
  qz::app::SharedUiHost& mHost;
  QWidget* mBody;
  QToolBar* mToolBar;
  qz::app::CViewTree* mTree;
  // Descriptors of the tree's items, owned here; an item keeps its index.
  std::vector<std::unique_ptr<CVideoCamera>> mCameras;
  std::unique_ptr<qz::devnotify::DeviceNotificationHub::Subscription> mSubscription;
};

// The names of the video devices, as the camera search dialog lists them.
std::vector<std::string> VideoDeviceNames();

}  // namespace quantora
