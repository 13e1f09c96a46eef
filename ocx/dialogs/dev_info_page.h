#pragma once
// "Device information" page of the configuration dialog (title string 305, template
// 331): the camera's identity and versions, and a new nickname for it.
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// dev_info_page_controls.cpp, behaviour in dev_info_page_handlers.cpp.
#include "ocx/dialogs/base_page.h"

class CDevInfoPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 305;
  static constexpr uint16_t kResourceId = 331;

  enum ControlId : int {
    kFirmware = 1053,
    kNickname = 1054,
    kType = 1055,
    kDriver = 1056,
    kSdkVersion = 1057,
    kUpdate = 1058,
    kFirmwareNote = 1059,
    kNewName = 1060,
    kSet = 1061,
    kInterface = 1064,
    kCommunication = 1065,
    kSerial = 1066,
  };

  CDevInfoPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

 private:
  void OnSet();
};
