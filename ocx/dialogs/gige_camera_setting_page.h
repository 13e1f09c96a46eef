#pragma once
// "GigE Camera" page of the configuration dialog (title string 349, template 341;
// GigE cameras only): the addresses of the adapter and of the camera, shown and not
// edited, and the stream's packet size and packet interval.
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// gige_camera_setting_page_controls.cpp, behaviour in gige_camera_setting_page_handlers.cpp.
#include <string>

#include "ocx/dialogs/base_page.h"

struct GigeNetInfo;

// Where the page reads and writes a camera's network record. By default the camera
// manager the camera belongs to; a test puts its own in its place.
class GigeNetConfigAccess {
 public:
  virtual ~GigeNetConfigAccess() = default;
  virtual int Read(const char* serial, GigeNetInfo* out) = 0;
  virtual int Write(const char* serial, const GigeNetInfo* in) = 0;
};

class CGigeCameraSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 349;
  static constexpr uint16_t kResourceId = 341;

  enum ControlId : int {
    kRefresh = 3,
    kSetAddresses = 4,
    kMac = 1028,
    kNicName = 1029,
    kAdapterIp = 1145,
    kAdapterGateway = 1146,
    kAdapterMask = 1147,
    kCameraIp = 1148,
    kCameraGateway = 1149,
    kCameraMask = 1150,
    kPersistent = 1151,
    kDhcp = 1152,
    kPacketSize = 1153,
    kSetPacket = 1154,
    kPacketDelay = 1155,
  };

  CGigeCameraSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // Writes the camera IP, mask and gateway shown (and the persistent flag) back to
  // the camera: the camera manager's result.
  int WriteAddresses();

  // Null: the camera's manager.
  GigeNetConfigAccess* m_netConfig = nullptr;

 private:
  void OnRefresh();
  void OnSetPacket();
  void OnSetAddresses();
  void OnNothing() {}

  int ReadNetConfig(const char* serial, GigeNetInfo* out);
  int WriteNetConfig(const char* serial, const GigeNetInfo* in);
  std::string Serial();
  void ShowAddress(int id, const char* text);
};
