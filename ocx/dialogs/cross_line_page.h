#pragma once
// "Crosshair" page of the configuration dialog (title string 310, template 332).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CCrossLinePage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 310;
  static constexpr uint16_t kResourceId = 332;

  CCrossLinePage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
