#pragma once
// "Video parameters" page of the configuration dialog (title string 311, template 330):
// raw pixel format, frame speed, mirroring and the image processing's contrast,
// sharpness, saturation, monochrome, dead-pixel correction and WDR. Every control
// applies its value to the camera at once.
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// image_setting_page_controls.cpp, behaviour in image_setting_page_handlers.cpp.
#include "ocx/dialogs/base_page.h"

class CImageSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 311;
  static constexpr uint16_t kResourceId = 330;

  enum ControlId : int {
    kFormat = 1003,
    kLowSpeed = 1006,
    kMediumSpeed = 1007,
    kHighSpeed = 1008,
    kMirror = 1071,
    kFlip = 1072,
    kContrastEdit = 1073,
    kSharpnessEdit = 1074,
    kSaturationEdit = 1075,
    kContrastBar = 1076,
    kSharpnessBar = 1077,
    kSaturationBar = 1078,
    kMono = 1079,
    kFilm = 1080,
    kDeadPixel = 1156,
    kWdr = 1157,
  };

  CImageSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

 private:
  void OnFormat();
  void OnLowSpeed();
  void OnMediumSpeed();
  void OnHighSpeed();
  void OnMirror();
  void OnFlip();
  void OnContrastChange();
  void OnContrastLeave();
  void OnSharpnessChange();
  void OnSharpnessLeave();
  void OnSaturationChange();
  void OnSaturationLeave();
  void OnHScroll(WPARAM wParam, LPARAM lParam);
  void OnMono();
  void OnDeadPixel();
  void OnWdr();

  // The three value pairs (0 contrast, 1 sharpness, 2 saturation).
  void PairChange(int pair);
  void PairLeave(int pair);
  void ApplyPair(int pair, int value);
};
