#pragma once
// "White balance" page of the configuration dialog (title string 308, template 334).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CAWBSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 308;
  static constexpr uint16_t kResourceId = 334;

  CAWBSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
