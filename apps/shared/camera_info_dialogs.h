#pragma once
// The camera information and network dialogs both programs build with the same
// resource numbers: CGigeCameraConfigDlg (343) shows a GigE camera's identity and
// the network settings of the camera and of the PC's card and sets the camera's
// IP configuration; CUsbCameraConfigDlg (345) shows a USB camera's identity;
// CJumboFrameTipDlg (349) advises jumbo frames. Each is a modal QDialog (exec).
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "apps/shared/qz_camera_api.h"
#include "apps/shared/shared_settings.h"
#include "apps/shared/shared_ui_host.h"
#include "camera/device_records.h"
#include "camera/gige/gige_net_info.h"

namespace qz::app {

// Control numbers of the dialogs.
enum CameraInfoControl : int {
  kIdPcIp = 1145,
  kIdPcMask = 1147,
  kIdPcGateway = 1146,
  kIdCameraIp = 1148,
  kIdCameraMask = 1150,
  kIdCameraGateway = 1149,
  kIdPersistentIp = 1151,
  kIdDhcp = 1152,
  kIdRefresh = 3,
  kIdSet = 1,
  kIdCancel = 2,
  kIdMac = 1028,
  kIdNicName = 1029,
  kIdFriendlyName = 1030,
  kIdModel = 1031,
  kIdSerial = 1032,
  kIdVersion = 1033,
  kIdInterface = 1034,
  kIdNoRemind = 1035,
};

// Fills the identity texts 1030 to 1034 of a dialog from the record.
void FillIdentityTexts(QWidget* dialog, const DeviceInfo& info);

class CGigeCameraConfigDlg : public QDialog {
 public:
  CGigeCameraConfigDlg(const DeviceInfo& info, const QzCameraApi& api, SharedUiHost& host,
                       QWidget* parent = nullptr);

  // Refresh (3): reads the configuration again; on success every control is filled.
  void OnRefresh();
  // Set (1): writes the camera's configuration and says how it went; the dialog stays.
  void OnSet();
  const GigeNetInfo& NetInfo() const { return mNet; }

 private:
  void Fill();
  void SetAddress(int id, const char* text, size_t capacity);
  QLineEdit* Edit(int id) const;
  void EnableCameraAddresses(bool on);

  DeviceInfo mInfo;
  GigeNetInfo mNet;
  const QzCameraApi& mApi;
  SharedUiHost& mHost;
};

class CUsbCameraConfigDlg : public QDialog {
 public:
  CUsbCameraConfigDlg(const DeviceInfo& info, QWidget* parent = nullptr);

 private:
  DeviceInfo mInfo;
};

class CJumboFrameTipDlg : public QDialog {
 public:
  explicit CJumboFrameTipDlg(SharedSettings& settings, QWidget* parent = nullptr);
  // OK (1): stores the box when it differs from the settings' flag and saves.
  void OnOK();
  QCheckBox* NoRemindBox() const { return mNoRemind; }

 private:
  SharedSettings& mSettings;
  QCheckBox* mNoRemind;
};

}  // namespace qz::app
