#pragma once
// "Device information" page of the configuration dialog (title string 305, template 331).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CDevInfoPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 305;
  static constexpr uint16_t kResourceId = 331;

  CDevInfoPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
