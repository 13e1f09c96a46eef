#pragma once
// "Gamma settings" page of the configuration dialog (title string 314, template 340):
// how the image processing's lookup table is built (dynamic from gamma and
// contrast, a preset, or a custom table loaded from a "*.QZLut" file per channel),
// and the table in force drawn as a curve.
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// gamma_ctl_page_controls.cpp, behaviour in gamma_ctl_page_handlers.cpp.
#include "ocx/dialogs/base_page.h"
#include "platform/gdi/dc.h"

class CGammaCtlPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 314;
  static constexpr uint16_t kResourceId = 340;

  enum ControlId : int {
    kGammaEdit = 1116,
    kContrastEdit = 1117,
    kGammaBar = 1118,
    kContrastBar = 1119,
    kDynamic = 1120,
    kPreset = 1121,
    kCustom = 1122,
    kLoad = 1123,
    kPresetTable = 1124,
    kCurve = 1125,
    kChannel = 1126,
  };

  CGammaCtlPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // --- fields added ---
  int32_t m_gammaMin = 0;  // hundredths, from the camera's capability
  int32_t m_gammaMax = 0;
  int32_t m_contrastMin = 0;
  int32_t m_contrastMax = 0;
  bool m_slider = false;  // a trackbar is writing its edit
  int m_channel = 0;      // 0 all, 1 red, 2 green, 3 blue
  qz::gdi::Rect m_curveRect{};  // the curve box, in the page's coordinates

 private:
  void OnDynamic();
  void OnPreset();
  void OnCustom();
  void OnGammaChange();
  void OnGammaLeave();
  void OnContrastChange();
  void OnContrastLeave();
  void OnPresetTable();
  void OnChannel();
  void OnLoad();
  void OnHScroll(WPARAM wParam, LPARAM lParam);

  void LutModeLayout(int mode);
  void SetLutMode(int mode);
  // Applies typed x 100 kept in the capability's range; the value applied.
  int32_t ApplyGamma(double typed);
  int32_t ApplyContrast(double typed);
  void KeepCurveRect();
  void RedrawCurve();
  void DrawCurve(qz::gdi::Dc& dc);
};
