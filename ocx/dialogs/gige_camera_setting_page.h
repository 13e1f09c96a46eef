#pragma once
// "GigE Camera" page of the configuration dialog (title string 349, template 341).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CGigeCameraSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 349;
  static constexpr uint16_t kResourceId = 341;

  CGigeCameraSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
