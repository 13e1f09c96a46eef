#pragma once
// "Video parameters" page of the configuration dialog (title string 311, template 330).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CImageSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 311;
  static constexpr uint16_t kResourceId = 330;

  CImageSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
