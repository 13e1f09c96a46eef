#pragma once
// "Output settings" page of the configuration dialog (title string 313, template 333).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CVideoOutSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 313;
  static constexpr uint16_t kResourceId = 333;

  CVideoOutSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
