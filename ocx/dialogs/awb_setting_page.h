#pragma once
// "White balance" page of the configuration dialog (title string 308, template 334):
// automatic or manual white balance, the white-balance window, one-shot white
// balance and the three manual gains (multiples, 0 to 4).
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// awb_setting_page_controls.cpp, behaviour in awb_setting_page_handlers.cpp.
#include "ocx/dialogs/base_page.h"

class CAWBSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 308;
  static constexpr uint16_t kResourceId = 334;

  enum ControlId : int {
    kBlueBar = 1010,
    kAutomatic = 1030,
    kManual = 1031,
    kBlueEdit = 1032,
    kRedEdit = 1033,
    kGreenEdit = 1034,
    kRedBar = 1035,
    kGreenBar = 1036,
    kWindow = 1037,
    kWindowShown = 1038,
    kOnce = 1039,
    kTemperature = 1049,
  };

  CAWBSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // --- fields added ---
  bool m_slider = false;  // a trackbar is writing its edit

 private:
  void OnAutomatic();
  void OnManual();
  void OnWindow();
  void OnWindowShown();
  void OnOnce();
  void OnRedChange();
  void OnRedLeave();
  void OnGreenChange();
  void OnGreenLeave();
  void OnBlueChange();
  void OnBlueLeave();
  void OnHScroll(WPARAM wParam, LPARAM lParam);

  void Layout(bool automatic);
  void ChannelChange(int channel);
  void ChannelLeave(int channel);
  // Shows gains in hundredths as multiples and as trackbar positions.
  void ShowGains(const int32_t gains[3]);
  void ShowCameraGains();
};
