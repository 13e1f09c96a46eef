#pragma once
// "Gamma settings" page of the configuration dialog (title string 314, template 340).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CGammaCtlPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 314;
  static constexpr uint16_t kResourceId = 340;

  CGammaCtlPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
