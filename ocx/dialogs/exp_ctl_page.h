#pragma once
// "Exposure control" page of the configuration dialog (title string 315, template 335):
// automatic exposure (target, ranges, anti-flicker, metering window) or manual gain
// and exposure time. In automatic mode a one-second timer shows the gain and
// exposure the automatic exposure reached.
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// exp_ctl_page_controls.cpp, behaviour in exp_ctl_page_handlers.cpp.
#include "ocx/dialogs/base_page.h"

class CExpCtlPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 315;
  static constexpr uint16_t kResourceId = 335;

  enum ControlId : int {
    kGainBar = 1008,
    kExposureBar = 1009,
    kAutomatic = 1018,
    kManual = 1019,
    kTargetEdit = 1020,
    kExposureMinEdit = 1021,
    kGainMinEdit = 1022,
    kExposureMaxEdit = 1023,
    kGainMaxEdit = 1024,
    kAntiFlicker = 1025,
    k50Hz = 1026,
    k60Hz = 1027,
    kGainEdit = 1028,
    kExposureEdit = 1029,
    kTargetBar = 1050,
    kReferenceWindow = 1051,
    kWindowShown = 1052,
  };
  static constexpr uintptr_t kRefreshTimer = 1;

  CExpCtlPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  void OnPageEnter() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // --- fields added ---
  double m_exposureMin = 0.0;  // microseconds, the manual trackbar's range
  double m_exposureMax = 0.0;
  double m_gainMin = 0.0;      // thousandths
  double m_gainMax = 0.0;
  bool m_slider = false;       // a trackbar is writing its edit

 private:
  void OnAutomatic();
  void OnManual();
  void OnTargetChange();
  void OnTargetLeave();
  void OnExposureMinChange();
  void OnExposureMaxChange();
  void OnGainMinChange();
  void OnGainMaxChange();
  void OnRangeLeave();
  void OnAntiFlicker();
  void On50Hz();
  void On60Hz();
  void OnGainChange();
  void OnGainLeave();
  void OnExposureChange();
  void OnExposureLeave();
  void OnReferenceWindow();
  void OnWindowShown();
  void OnHScroll(WPARAM wParam, LPARAM lParam);
  void OnTimer(WPARAM id);

  void AutomaticLayout();
  void ManualLayout();
  void ApplyTypedGain();
  void ApplyTypedExposure();
  // The device's gain and exposure (the camera's stored ones when the device cannot say).
  int DeviceGain();
  double DeviceExposure();
  void ShowDeviceValues(bool moveTrackbars);
  void ShowAeRanges();
};
