#pragma once
// Special settings page of the configuration dialog (title string 350, template 139;
// only for cameras with several channels, a motorised lens or a cooler): channels,
// lens focus and the cooler. Its cooler status timer runs only while it is shown.
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// special_setting_page_controls.cpp, behaviour in special_setting_page_handlers.cpp.
#include "ocx/dialogs/base_page.h"

class CSpecialSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 350;
  static constexpr uint16_t kResourceId = 139;
  static constexpr int kChannels = 4;
  static constexpr uintptr_t kCoolerTimer = 1;

  enum ControlId : int {
    kChannel1 = 1157,  // .. 1160
    kLens = 1161,
    kLensValue = 1162,
    kCoolerOn = 1164,
    kTarget = 1165,
    kPower = 1166,
    kTemperature = 1167,
  };

  CSpecialSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  void OnPageEnter() override;
  void OnPageLeave() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // --- fields added ---
  int32_t m_lensMin = 0;
  int32_t m_lensMax = 0;

 private:
  template <int Channel>
  void OnChannel() {
    ChannelClicked(Channel);
  }
  void OnCooler();
  void OnTargetChange();
  void OnHScroll(WPARAM wParam, LPARAM lParam);
  void OnTimer(WPARAM id);

  void Refresh();
  void ChannelClicked(int channel);
  int Parameter(int id, int32_t* value);
};
