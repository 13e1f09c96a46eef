#pragma once
// "Resolution" page of the configuration dialog (title string 312, template 337): one
// of the camera's preset resolutions, or a custom region of interest chosen in the
// resolution selection dialog, and the window in force.
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// resolution_page_controls.cpp, behaviour in resolution_page_handlers.cpp.
#include "ocx/dialogs/base_page.h"

class CCameraConfigDialog;

class CResolutionPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 312;
  static constexpr uint16_t kResourceId = 337;

  enum ControlId : int {
    kResolution = 1062,
    kRoi = 1063,
    kOffsetX = 1067,
    kOffsetY = 1068,
    kWidth = 1069,
    kHeight = 1070,
  };

  CResolutionPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // The configuration dialog that made the page (set right after construction).
  CCameraConfigDialog* m_configDialog = nullptr;

 private:
  void OnResolution();
  void OnCustomRegion();

  void ShowStatus();
  // Every page of the configuration dialog (this page alone without one).
  void RefreshAllPages();
  void RunCustomRegion();
};
