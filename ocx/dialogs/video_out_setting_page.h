#pragma once
// "Output settings" page of the configuration dialog (title string 313, template 333):
// trigger mode, software trigger, frames per trigger and delay, the hardware-trigger
// inputs (edge or level, debounce, or plain input IO) and the output lines (strobe,
// output level or PWM).
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// video_out_setting_page_controls.cpp, behaviour in video_out_setting_page_handlers.cpp.
#include "ocx/dialogs/base_page.h"
#include "ocx/dialogs/pwm_edit.h"

class CVideoOutSettingPage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 313;
  static constexpr uint16_t kResourceId = 333;

  enum ControlId : int {
    kContinuous = 1081,
    kSoftware = 1082,
    kTriggerOnce = 1083,
    kHardware = 1115,
    kFrames = 1116,
    kTriggerEdge = 1117,
    kDebounce = 1118,
    kTriggerDelay = 1119,
    kPwmHigh = 1120,
    kPwmCycle = 1121,
    kStrobeDelay = 1127,
    kPulseWidth = 1128,
    kStrobeMode = 1129,
    kPolarity = 1130,
    kOutput = 1131,
    kWorkMode = 1132,
    kLevelLabel = 1133,
    kLevel = 1134,
    kPwmHighLabel = 1135,
    kPwmCycleLabel = 1136,
    kInput = 1137,
    kStrobeModeLabel = 1138,
    kPolarityLabel = 1139,
    kStrobeDelayLabel = 1140,
    kPulseWidthLabel = 1141,
    kInputMode = 1142,
    kTriggerEdgeLabel = 1143,
    kDebounceLabel = 1144,
  };

  CVideoOutSettingPage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

 private:
  void OnContinuous();
  void OnSoftware();
  void OnHardware();
  void OnTriggerOnce();
  void OnTriggerEdge();
  void OnInputChoice();
  void OnInputMode();
  void OnOutputChoice();
  void OnWorkMode();
  void OnStrobeMode();
  void OnPolarity();
  void OnLevel();
  void OnFramesChange();
  void OnFramesLeave();
  void OnDelayChange();
  void OnDelayLeave();
  void OnDebounceChange();
  void OnDebounceLeave();
  void OnStrobeDelayChange();
  void OnStrobeDelayLeave();
  void OnPulseWidthChange();
  void OnPulseWidthLeave();
  void OnPwmHighChange();
  void OnPwmCycleChange();
  void OnPwmCycleLeave();

  void FillCombos();
  void InputModeLayout(int mode);
  void WorkModeLayout(int output, int mode);
  void RelocateLabels();
  // The camera's counts (0 without a camera).
  int TriggerModeCount();
  int InputCount();
  int OutputCount();
  bool DebounceAllowed();
  bool ValidOutput(int output);

  qzocx::PwmCycleTyping m_pwmCycleTyping;
  bool m_rewritingPwmHigh = false;  // the cycle edit's handler is rewriting the high-time edit
  bool m_showingPwm = false;        // the PWM edits are being filled from the camera
};
