#pragma once
// CCameraSearchDlg: the modal dialog in which the user picks an attached camera
// to open. The viewer lists its SDK cameras in seven columns; the measurement
// program lists SDK cameras in five columns and then its video input devices.
// Choosing a row opens the camera's pseudo path through the program's document
// manager and ends the dialog. The list is filled again on Rescan and when a
// USB camera or video device comes or goes.
#include <QDialog>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/shared/qz_camera_api.h"
#include "apps/shared/shared_resources.h"
#include "apps/shared/shared_ui_host.h"
#include "camera/device_records.h"
#include "platform/devnotify/qt/device_notification_hub.h"

namespace qz::app {

// A camera as a row or tree item holds it: an SDK camera (kind 0) with the first
// 596 bytes of its record, or a video input device (kind 1) with its name.
struct VideoCameraEntry {
  int kind = 0;
  DeviceInfo info{};
  std::string friendlyName;
  bool lost = false;  // open in this program and its frames stopped
};

// The SDK cameras in enumeration order; an index whose record cannot be read is
// left out. The cameras of openHere are marked open (same serial number and
// camera type); those the enumeration did not find are added, and the list keeps
// the enumeration's order (friendly name, then serial number).
std::vector<VideoCameraEntry> EnumerateSdkCameraEntries(const QzCameraApi& api,
                                                        const std::vector<OpenCamera>& openHere = {});
// A camera a program's document holds open under a handle of the camera library,
// and whether its view finds it lost.
struct OpenCameraHandle {
  int handle = -1;
  bool lost = false;
};
// The cameras held open under the handles, each with the record the camera
// library gives for its handle; a handle that is not open (-1 or 0) or that the
// library cannot describe is left out. What the programs' hosts answer for
// SharedUiHost::OpenCameras.
std::vector<OpenCamera> DescribeOpenCameras(const QzCameraApi& api, const std::vector<OpenCameraHandle>& handles);

// The pseudo path of an entry; empty (nothing to open) for an SDK camera whose
// serial number is empty or cannot name a file, or a device without a name.
std::string EntryPseudoPath(const VideoCameraEntry& entry);

class CCameraSearchDlg : public QDialog {
 public:
  // The measurement program's video input devices; none in the viewer.
  using VideoDeviceLister = std::function<std::vector<std::string>()>;

  CCameraSearchDlg(const SharedResources& resources, const QzCameraApi& api, SharedUiHost& host,
                   QWidget* parent = nullptr, VideoDeviceLister videoDevices = {});

  QTableWidget* List() const { return mList; }
  const std::vector<VideoCameraEntry>& Rows() const { return mRows; }
  // Empties the list and fills it again (Rescan, device changes).
  void Refill();
  // Widens the columns that their titles or texts do not fit; the total width.
  int FitColumns();
  // Opens the row (OK: the selected row; double-click: the clicked one) and ends
  // the dialog; nothing without a row.
  void OpenRow(int row);
  void OnOK();

 private:
  void Fill();
  void AddRow(const std::vector<QString>& texts);

  const SharedResources& mRes;
  const QzCameraApi& mApi;
  SharedUiHost& mHost;
  VideoDeviceLister mVideoDevices;
  QTableWidget* mList;
  std::vector<VideoCameraEntry> mRows;
  std::unique_ptr<qz::devnotify::DeviceNotificationHub::Subscription> mSubscription;
};

}  // namespace qz::app
