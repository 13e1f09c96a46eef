#pragma once
// "Special settings" page of the configuration dialog (title string 350, template 139).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CSpecialSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 350;
  static constexpr uint16_t kResourceId = 139;

  CSpecialSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
