#pragma once
// "Resolution" page of the configuration dialog (title string 312, template 337).
// Page area: 500 x 430 pixels (config_page_geometry.h).
#include "ocx/dialogs/base_page.h"

class CCameraConfigDialog;

class CResolutionPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 312;
  static constexpr uint16_t kResourceId = 337;

  CResolutionPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // The configuration dialog that made the page (set right after construction).
  CCameraConfigDialog* m_configDialog = nullptr;
};
