#pragma once
// "Exposure control" page of the configuration dialog (title string 315, template 335).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CExpCtlPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 315;
  static constexpr uint16_t kResourceId = 335;

  CExpCtlPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();
};
