// Behaviour of the "Output settings" page.
#include "ocx/dialogs/video_out_setting_page.h"

#include <string>

#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "ocx/dialogs/config_page_ids.h"
#include "ocx/dialogs/page_controls.h"
#include "ocx/dialogs/pwm_edit.h"

using namespace qz::dialog;
using namespace qzocx;

namespace {

// Bounds every index into the camera parameters' mInputs array; handlers check it together with
// InputCount before reading an input.
constexpr int kMaxInputs = 2;   // the camera's IO state keeps two inputs
// Bounds every index into mOutputs. ValidOutput checks it together with OutputCount.
constexpr int kMaxOutputs = 4;  // and four outputs
// Shown in the debounce edit when there is no input or debounce is not allowed, instead of a
// stored value.
constexpr int kDefaultDebounce = 50000;
// Shown, with kDefaultPulseWidth, when the strobe layout is drawn for an output that fails
// ValidOutput.
constexpr int kDefaultStrobeDelay = 50;
constexpr int kDefaultPulseWidth = 10;
// Shown, with kDefaultPwmHigh, when the camera cannot report the output's PWM pair.
constexpr int32_t kDefaultPwmCycle = 100000;
constexpr int32_t kDefaultPwmHigh = 50;

// Combo items by string id, in index order.
constexpr uint32_t kTriggerEdges[] = {IDS_TRIGGER_RISING, IDS_TRIGGER_FALLING, IDS_TRIGGER_HIGH, IDS_TRIGGER_LOW};
// Index 1 of this combo is the strobe mode that enables the strobe delay and pulse width edits.
constexpr uint32_t kStrobeModes[] = {IDS_STROBE_AUTOMATIC, IDS_STROBE_SEMI_AUTOMATIC};
// The camera stores high polarity as 1, so index 0 maps to camera value 1 and index 1 to 0, both
// when shown and when sent.
constexpr uint32_t kPolarities[] = {IDS_HIGH_POLARITY, IDS_LOW_POLARITY};  // high first
// Index 0 is the mode in which InputModeLayout shows and enables the edge and debounce fields.
constexpr uint32_t kInputModes[] = {IDS_INPUT_TRIGGER, IDS_INPUT_IO};
// The selection index is the work mode itself: 0 strobe, 1 level, any other PWM, as WorkModeLayout
// branches.
constexpr uint32_t kWorkModes[] = {IDS_WORK_STROBE, IDS_WORK_OUTPUT_IO, IDS_WORK_PWM};
// Unlike kPolarities, the index here equals the level value the camera takes.
constexpr uint32_t kLevels[] = {IDS_LOW_POLARITY, IDS_HIGH_POLARITY};  // low first

// The fields of each work mode.
constexpr int kStrobeFields[] = {CVideoOutSettingPage::kStrobeModeLabel, CVideoOutSettingPage::kStrobeMode,       CVideoOutSettingPage::kPolarityLabel,  CVideoOutSettingPage::kPolarity,
                                 CVideoOutSettingPage::kStrobeDelayLabel, CVideoOutSettingPage::kStrobeDelay, CVideoOutSettingPage::kPulseWidthLabel, CVideoOutSettingPage::kPulseWidth};
// These fields and the PWM fields are moved onto the strobe fields' places by RelocateLabels, so
// only one group is shown at a time.
constexpr int kLevelFields[] = {CVideoOutSettingPage::kLevelLabel, CVideoOutSettingPage::kLevel};
constexpr int kPwmFields[] = {CVideoOutSettingPage::kPwmHighLabel, CVideoOutSettingPage::kPwmHigh, CVideoOutSettingPage::kPwmCycleLabel, CVideoOutSettingPage::kPwmCycle};

// The array size is deduced, so each field table is passed whole with no separate count.
template <size_t N>
void ShowAll(CBaseDialog& page, const int (&ids)[N], bool show) {
  for (int id : ids) ShowItem(page, id, show);
}

// Items are added in array order, so combo indices match the array positions used by the handlers.
template <size_t N>
void FillFromStrings(CBaseDialog& page, int combo, const uint32_t (&ids)[N]) {
  for (uint32_t id : ids) ComboAdd(page, combo, LoadOcxString(id));
}

}  // namespace

// Each call returns the same static map.
const MessageMap* CVideoOutSettingPage::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMap* CVideoOutSettingPage::GetThisMessageMap() {
  using E = MessageMapEntry;
  using P = CVideoOutSettingPage;
  // Each edit has a change handler that sends the typed value and usually a leave handler that
  // rewrites the edit from stored settings. The PWM high-time edit has no leave handler.
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnContinuous>(kContinuous, BN_CLICKED),
      E::Command<P, &P::OnSoftware>(kSoftware, BN_CLICKED),
      E::Command<P, &P::OnHardware>(kHardware, BN_CLICKED),
      E::Command<P, &P::OnTriggerOnce>(kTriggerOnce, BN_CLICKED),
      E::Command<P, &P::OnTriggerEdge>(kTriggerEdge, CBN_SELCHANGE),
      E::Command<P, &P::OnInputChoice>(kInput, CBN_SELCHANGE),
      E::Command<P, &P::OnInputMode>(kInputMode, CBN_SELCHANGE),
      E::Command<P, &P::OnOutputChoice>(kOutput, CBN_SELCHANGE),
      E::Command<P, &P::OnWorkMode>(kWorkMode, CBN_SELCHANGE),
      E::Command<P, &P::OnStrobeMode>(kStrobeMode, CBN_SELCHANGE),
      E::Command<P, &P::OnPolarity>(kPolarity, CBN_SELCHANGE),
      E::Command<P, &P::OnLevel>(kLevel, CBN_SELCHANGE),
      E::Command<P, &P::OnFramesChange>(kFrames, EN_CHANGE),
      E::Command<P, &P::OnFramesLeave>(kFrames, EN_KILLFOCUS),
      E::Command<P, &P::OnDelayChange>(kTriggerDelay, EN_CHANGE),
      E::Command<P, &P::OnDelayLeave>(kTriggerDelay, EN_KILLFOCUS),
      E::Command<P, &P::OnDebounceChange>(kDebounce, EN_CHANGE),
      E::Command<P, &P::OnDebounceLeave>(kDebounce, EN_KILLFOCUS),
      E::Command<P, &P::OnStrobeDelayChange>(kStrobeDelay, EN_CHANGE),
      E::Command<P, &P::OnStrobeDelayLeave>(kStrobeDelay, EN_KILLFOCUS),
      E::Command<P, &P::OnPulseWidthChange>(kPulseWidth, EN_CHANGE),
      E::Command<P, &P::OnPulseWidthLeave>(kPulseWidth, EN_KILLFOCUS),
      E::Command<P, &P::OnPwmHighChange>(kPwmHigh, EN_CHANGE),
      E::Command<P, &P::OnPwmCycleChange>(kPwmCycle, EN_CHANGE),
      E::Command<P, &P::OnPwmCycleLeave>(kPwmCycle, EN_KILLFOCUS),
      E::End(),
  };
  // Messages not in kEntries fall through to the base page's map.
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

// Like InputCount and OutputCount, this returns 0 without a camera, so loops over it add nothing
// and range checks against it fail.
int CVideoOutSettingPage::TriggerModeCount() {
  if (m_camera == nullptr) return 0;
  return CameraSettingsAccess::SettingsWithCapability(*m_camera).mCapability.mTriggerModeCount;
}

int CVideoOutSettingPage::InputCount() {
  if (m_camera == nullptr) return 0;
  return CameraSettingsAccess::SettingsWithCapability(*m_camera).mCapability.mTriggerInputCount;
}

int CVideoOutSettingPage::OutputCount() {
  if (m_camera == nullptr) return 0;
  return CameraSettingsAccess::SettingsWithCapability(*m_camera).mCapability.mOutputLineCount;
}

// True only when the bit with value 4 is set in the camera's trigger mode mask, and false without
// a camera.
bool CVideoOutSettingPage::DebounceAllowed() {
  if (m_camera == nullptr) return false;
  return (CameraSettingsAccess::Settings(*m_camera).mTriggerModeMask & 4u) != 0;
}

// OutputCount is 0 without a camera, so a true result also means m_camera is non-null. The leave
// handlers read settings through it without a further check.
bool CVideoOutSettingPage::ValidOutput(int output) {
  return output >= 0 && output < OutputCount() && output < kMaxOutputs;
}

// The sensor is refreshed before the combos are filled, so the input and output counts they use
// are current. The combos are filled before RefreshFromCamera, which selects items by index.
int CVideoOutSettingPage::OnInitDialog(Hwnd window) {
  CBasePage::OnInitDialog(window);
  if (CameraReady()) CameraSettingsAccess::RefreshSensor(*m_camera);
  FillCombos();
  RefreshFromCamera();
  return 0;
}

void CVideoOutSettingPage::FillCombos() {
  FillFromStrings(*this, kTriggerEdge, kTriggerEdges);
  FillFromStrings(*this, kStrobeMode, kStrobeModes);
  FillFromStrings(*this, kPolarity, kPolarities);
  // Items are "0", "1", …, so a selection index is the input number itself. The output combo below
  // follows the same scheme.
  for (int i = 0, n = InputCount(); i < n; ++i) ComboAdd(*this, kInput, std::to_string(i));
  ComboSelect(*this, kInput, 0);
  FillFromStrings(*this, kInputMode, kInputModes);
  for (int i = 0, n = OutputCount(); i < n; ++i) ComboAdd(*this, kOutput, std::to_string(i));
  ComboSelect(*this, kOutput, 0);
  FillFromStrings(*this, kWorkMode, kWorkModes);
  FillFromStrings(*this, kLevel, kLevels);
}

void CVideoOutSettingPage::RefreshFromCamera() {
  // Defaults are selected before the camera is queried, so these combos show a choice even when
  // the camera is not ready.
  ComboSelect(*this, kTriggerEdge, 0);
  ComboSelect(*this, kStrobeMode, 0);
  ComboSelect(*this, kPolarity, 0);
  CameraInfo info{};
  // Nothing below runs unless the camera is ready and reports its info with status 0. Only the
  // repaint happens in that case.
  if (CameraReady() && m_camera->CameraGetCameraInfo(&info) == 0) {
    const int modes = TriggerModeCount();
    const int inputs = InputCount();
    const int outputs = OutputCount();
    // Hardware trigger needs at least three trigger modes and one input. For example, 3 modes with
    // 0 inputs leaves the button disabled.
    EnableItem(kHardware, modes >= 3 && inputs >= 1);
    // Modes 0, 1 and 2 are those set by OnContinuous, OnSoftware and OnHardware. Any other value
    // leaves the buttons and edits as they were.
    switch (info.mImage.mTriggerMode) {
      case 1:
        EnableItem(kTriggerOnce, true);
        // Uses the same rule as OnSoftware: the frames and delay edits need more than two trigger
        // modes.
        EnableItems(*this, {kFrames, kTriggerDelay}, modes > 2);
        SetCheck(kSoftware, BST_CHECKED);
        SetCheck(kContinuous, BST_UNCHECKED);
        SetCheck(kHardware, BST_UNCHECKED);
        break;
      case 0:
        EnableItems(*this, {kTriggerOnce, kFrames, kTriggerDelay}, false);
        SetCheck(kContinuous, BST_CHECKED);
        SetCheck(kSoftware, BST_UNCHECKED);
        SetCheck(kHardware, BST_UNCHECKED);
        break;
      case 2:
        EnableItem(kTriggerOnce, false);
        EnableItems(*this, {kFrames, kTriggerDelay}, true);
        SetCheck(kHardware, BST_CHECKED);
        SetCheck(kContinuous, BST_UNCHECKED);
        SetCheck(kSoftware, BST_UNCHECKED);
        break;
      default:
        break;
    }
    // Fields are disabled, not hidden, when the camera has no input. The same holds for outputs
    // below.
    if (inputs <= 0) EnableItems(*this, {kInput, kInputMode, kTriggerEdge, kDebounce}, false);
    if (outputs <= 0) {
      EnableItems(*this, {kOutput, kWorkMode, kStrobeMode, kPolarity, kStrobeDelay, kPulseWidth, kLevel, kPwmHigh, kPwmCycle},
                  false);
    }
    // A copy, taken once, so every value shown below comes from the same snapshot.
    const CameraParameterBlock params = CameraSettingsAccess::Settings(*m_camera).mParameters;
    if (inputs > 0) {
      ComboSelect(*this, kInputMode, params.mInputs[0].mIoMode);
      // Input 0, matching the selection made in FillCombos.
      InputModeLayout(params.mInputs[0].mIoMode);
    }
    SetIntText(kFrames, params.mTriggerFrameCount);
    SetIntText(kTriggerDelay, params.mTriggerDelay);
    int32_t edge = 0;
    // A failed read shows the first edge item rather than leaving a stale selection.
    if (CameraControl::CameraGetTriggerInputMode(m_camera, &edge) != 0) edge = 0;
    ComboSelect(*this, kTriggerEdge, edge);
    // Shows input 0's stored debounce only when an input exists and DebounceAllowed holds.
    // Otherwise it shows 50000.
    SetIntText(kDebounce, inputs > 0 && DebounceAllowed() ? params.mInputs[0].mDebounce : kDefaultDebounce);
    ComboSelect(*this, kWorkMode, outputs > 0 ? params.mOutputs[0].mIoMode : 0);
    ComboSelect(*this, kLevel, 0);
    // Runs before WorkModeLayout, so whichever field group that call shows already sits in the
    // strobe fields' places.
    RelocateLabels();
    if (outputs > 0) WorkModeLayout(0, params.mOutputs[0].mIoMode);
  }
  RepaintPage(*this);
}

void CVideoOutSettingPage::RelocateLabels() {
  DialogHost* host = Host();
  // Gives the item's rectangle in the page's client coordinates. It returns false when the item is
  // missing or its rectangle cannot be read.
  auto placeOf = [&](int id, Rect* rect) {
    Hwnd item = Item(id);
    if (item == nullptr || !host->GetWindowRect(item, rect)) return false;
    Point topLeft{rect->left, rect->top};
    Point bottomRight{rect->right, rect->bottom};
    host->ScreenToClient(m_hwnd, &topLeft);
    host->ScreenToClient(m_hwnd, &bottomRight);
    *rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    return true;
  };
  // Moves the item to both the target's position and its size. Missing items are skipped.
  auto moveOnto = [&](int id, int target) {
    Rect rect{};
    Hwnd item = Item(id);
    if (item != nullptr && placeOf(target, &rect)) host->MoveWindow(item, rect.left, rect.top, rect.Width(), rect.Height(), true);
  };
  // Level and PWM high-time fields take the strobe mode row, and the PWM cycle fields take the
  // polarity row. The targets themselves never move, so repeating the call gives the same layout.
  moveOnto(kLevelLabel, kStrobeModeLabel);
  moveOnto(kPwmHighLabel, kStrobeModeLabel);
  moveOnto(kLevel, kStrobeMode);
  moveOnto(kPwmHigh, kStrobeMode);
  moveOnto(kPwmCycleLabel, kPolarityLabel);
  moveOnto(kPwmCycle, kPolarity);
}

void CVideoOutSettingPage::InputModeLayout(int mode) {
  // Any mode other than 0 hides the edge and debounce fields together with their labels.
  const bool trigger = mode == 0;
  EnableItems(*this, {kTriggerEdge, kDebounce}, trigger);
  ShowItems(*this, {kTriggerEdge, kDebounce, kTriggerEdgeLabel, kDebounceLabel}, trigger);
}

void CVideoOutSettingPage::WorkModeLayout(int output, int mode) {
  OutputLineSetting line{};
  const bool valid = ValidOutput(output);
  // For an invalid output, line stays value-initialised and only defaults are shown.
  if (valid) line = CameraSettingsAccess::Settings(*m_camera).mParameters.mOutputs[output];
  if (mode == 0) {
    ShowAll(*this, kPwmFields, false);
    ShowAll(*this, kLevelFields, false);
    ShowAll(*this, kStrobeFields, true);
    if (valid) {
      ComboSelect(*this, kStrobeMode, line.mStrobeMode);
      // Camera polarity 1 shows as index 0, high. Any other stored value shows as low.
      ComboSelect(*this, kPolarity, line.mStrobePolarity == 1 ? 0 : 1);
      SetIntText(kStrobeDelay, line.mStrobeDelay);
      SetIntText(kPulseWidth, line.mStrobePulseWidth);
      // The delay and pulse width are editable only in strobe mode 1, the same rule OnStrobeMode
      // applies.
      EnableItems(*this, {kStrobeDelay, kPulseWidth}, line.mStrobeMode == 1);
    } else {
      ComboSelect(*this, kStrobeMode, 0);
      ComboSelect(*this, kPolarity, 0);
      EnableItems(*this, {kStrobeDelay, kPulseWidth}, false);
      SetIntText(kStrobeDelay, kDefaultStrobeDelay);
      SetIntText(kPulseWidth, kDefaultPulseWidth);
    }
    // Polarity stays enabled in strobe mode even where RefreshFromCamera disabled it for a camera
    // without outputs.
    EnableItem(kPolarity, true);
  } else if (mode == 1) {
    ShowAll(*this, kStrobeFields, false);
    ShowAll(*this, kPwmFields, false);
    ShowAll(*this, kLevelFields, true);
    // Any nonzero stored level shows as index 1, high. An invalid output shows low.
    ComboSelect(*this, kLevel, valid && line.mLevel != 0 ? 1 : 0);
  } else {
    ShowAll(*this, kStrobeFields, false);
    ShowAll(*this, kLevelFields, false);
    ShowAll(*this, kPwmFields, true);
    int32_t cycle = kDefaultPwmCycle, high = kDefaultPwmHigh;
    // The PWM pair is read from the camera itself, not from the settings copy. A failed read shows
    // 100000 and 50.
    if (CameraControl::CameraGetOutputIoPwm(m_camera, output, &cycle, &high) != 0) {
      cycle = kDefaultPwmCycle;
      high = kDefaultPwmHigh;
    }
    // Each edit notifies as it is filled: the cycle arrives while the high-time edit
    // still shows the previous output's value, a pair the camera must never get.
    // What the camera holds needs no sending back.
    m_showingPwm = true;
    SetIntText(kPwmCycle, cycle);
    SetIntText(kPwmHigh, high);
    m_showingPwm = false;
    // Ends any cycle-typing session, so the next cycle keystroke is checked against the high time
    // just shown rather than the previous output's.
    m_pwmCycleTyping.End();
  }
}

// The edits are disabled even without a camera; mode 0 is sent only when there is one.
void CVideoOutSettingPage::OnContinuous() {
  EnableItems(*this, {kTriggerOnce, kFrames, kTriggerDelay}, false);
  if (m_camera != nullptr) m_camera->CameraSetTriggerMode(0);
}

void CVideoOutSettingPage::OnSoftware() {
  if (CameraReady()) {
    // Refreshed so TriggerModeCount reflects the sensor before it decides whether frames and delay
    // are editable.
    CameraSettingsAccess::RefreshSensor(*m_camera);
    EnableItems(*this, {kFrames, kTriggerDelay}, TriggerModeCount() > 2);
  }
  EnableItem(kTriggerOnce, true);
  if (m_camera != nullptr) m_camera->CameraSetTriggerMode(1);
}

void CVideoOutSettingPage::OnHardware() {
  EnableItem(kTriggerOnce, false);
  EnableItems(*this, {kFrames, kTriggerDelay}, true);
  if (m_camera != nullptr) m_camera->CameraSetTriggerMode(2);
}

void CVideoOutSettingPage::OnTriggerOnce() {
  if (m_camera != nullptr) m_camera->CameraSoftTrigger();
}

// Handlers that name an input or an output by a combo's selection send nothing
// while that combo has none (-1).
void CVideoOutSettingPage::OnTriggerEdge() {
  const int input = ComboSelection(*this, kInput);
  const int edge = ComboSelection(*this, kTriggerEdge);
  // The edge index is sent as is, since the combo order is the order the camera takes.
  if (m_camera == nullptr || input < 0 || edge < 0) return;
  m_camera->CameraSetTriggerInputMode(input, edge);
}

void CVideoOutSettingPage::OnInputChoice() {
  const int input = ComboSelection(*this, kInput);
  // The index is checked against both the array bound and the camera's input count before mInputs
  // is read.
  if (m_camera == nullptr || input < 0 || input >= kMaxInputs || input >= InputCount()) return;
  const int mode = CameraSettingsAccess::Settings(*m_camera).mParameters.mInputs[input].mIoMode;
  // The input-mode combo follows the chosen input, as the work mode follows the output.
  ComboSelect(*this, kInputMode, mode);
  InputModeLayout(mode);
}

void CVideoOutSettingPage::OnInputMode() {
  const int input = ComboSelection(*this, kInput);
  const int mode = ComboSelection(*this, kInputMode);
  if (input < 0 || mode < 0) return;
  // The layout follows the chosen mode even when there is no camera to send it to.
  if (m_camera != nullptr) m_camera->CameraSetInputIoMode(input, mode);
  InputModeLayout(mode);
}

void CVideoOutSettingPage::OnOutputChoice() {
  const int output = ComboSelection(*this, kOutput);
  if (output < 0) return;
  int mode = 0;
  // An output that fails ValidOutput is shown in work mode 0, the strobe layout with its defaults.
  if (ValidOutput(output)) mode = CameraSettingsAccess::Settings(*m_camera).mParameters.mOutputs[output].mIoMode;
  ComboSelect(*this, kWorkMode, mode);
  WorkModeLayout(output, mode);
}

void CVideoOutSettingPage::OnWorkMode() {
  const int output = ComboSelection(*this, kOutput);
  const int mode = ComboSelection(*this, kWorkMode);
  if (output < 0 || mode < 0) return;
  // The page is laid out for the new mode before it is sent, so the fields change even without a
  // camera.
  WorkModeLayout(output, mode);
  if (m_camera != nullptr) m_camera->CameraSetOutputIoMode(output, mode);
}

void CVideoOutSettingPage::OnStrobeMode() {
  const int output = ComboSelection(*this, kOutput);
  const int mode = ComboSelection(*this, kStrobeMode);
  if (output < 0 || mode < 0) return;
  if (m_camera != nullptr) m_camera->CameraSetStrobeMode(output, mode);
  // The camera gets the strobe mode first; then mode 1 alone enables the delay and pulse width
  // edits.
  EnableItems(*this, {kStrobeDelay, kPulseWidth}, mode == 1);
  EnableItem(kPolarity, true);
}

void CVideoOutSettingPage::OnPolarity() {
  const int output = ComboSelection(*this, kOutput);
  const int index = ComboSelection(*this, kPolarity);
  if (m_camera == nullptr || output < 0 || index < 0) return;
  // The inverse of the mapping in WorkModeLayout: index 0, high, sends 1.
  m_camera->CameraSetStrobePolarity(output, index == 0 ? 1 : 0);
}

void CVideoOutSettingPage::OnLevel() {
  const int output = ComboSelection(*this, kOutput);
  const int level = ComboSelection(*this, kLevel);
  if (m_camera == nullptr || output < 0 || level < 0) return;
  m_camera->CameraSetOutputIoLevel(output, level);
}

void CVideoOutSettingPage::OnFramesChange() {
  const int frames = GetIntText(kFrames);
  // Counts of zero or below are not sent. The leave handler then restores the stored count.
  if (m_camera == nullptr || frames <= 0) return;
  CameraSettingsAccess::ApplyTriggerFrameCount(*m_camera, static_cast<uint32_t>(frames));
}

void CVideoOutSettingPage::OnFramesLeave() {
  int frames = 1;
  // The edit is rewritten with the count the camera keeps, discarding anything typed that was not
  // applied. Without a camera it shows 1.
  if (m_camera != nullptr) frames = CameraSettingsAccess::Settings(*m_camera).mParameters.mTriggerFrameCount;
  SetIntText(kFrames, frames);
}

void CVideoOutSettingPage::OnDelayChange() {
  const int delay = GetIntText(kTriggerDelay);
  // Unlike the frame count, a delay of 0 is sent; only negative values are dropped.
  if (m_camera == nullptr || delay < 0) return;
  CameraSettingsAccess::ApplyTriggerDelay(*m_camera, static_cast<uint32_t>(delay));
}

void CVideoOutSettingPage::OnDelayLeave() {
  if (m_camera == nullptr) return;
  SetIntText(kTriggerDelay, CameraSettingsAccess::Settings(*m_camera).mParameters.mTriggerDelay);
}

void CVideoOutSettingPage::OnDebounceChange() {
  const int input = ComboSelection(*this, kInput);
  const int value = GetIntText(kDebounce);
  if (m_camera == nullptr || input < 0 || value < 0) return;
  m_camera->CameraSetTriggerDebounce(input, value);
}

void CVideoOutSettingPage::OnDebounceLeave() {
  const int input = ComboSelection(*this, kInput);
  // The edit is restored only for an input within both bounds and when debounce is allowed.
  // Otherwise the typed text stays.
  if (m_camera == nullptr || input < 0 || input >= InputCount() || input >= kMaxInputs || !DebounceAllowed()) return;
  SetIntText(kDebounce, CameraSettingsAccess::Settings(*m_camera).mParameters.mInputs[input].mDebounce);
}

void CVideoOutSettingPage::OnStrobeDelayChange() {
  const int output = ComboSelection(*this, kOutput);
  const int value = GetIntText(kStrobeDelay);
  if (m_camera == nullptr || output < 0 || value < 0) return;
  m_camera->CameraSetStrobeDelay(output, value);
}

void CVideoOutSettingPage::OnStrobeDelayLeave() {
  const int output = ComboSelection(*this, kOutput);
  // ValidOutput guarantees a camera and an index within mOutputs before the stored delay is read.
  if (!ValidOutput(output)) return;
  SetIntText(kStrobeDelay, CameraSettingsAccess::Settings(*m_camera).mParameters.mOutputs[output].mStrobeDelay);
}

void CVideoOutSettingPage::OnPulseWidthChange() {
  const int output = ComboSelection(*this, kOutput);
  const int value = GetIntText(kPulseWidth);
  if (m_camera == nullptr || output < 0 || value < 0) return;
  m_camera->CameraSetStrobePulseWidth(output, value);
}

void CVideoOutSettingPage::OnPulseWidthLeave() {
  const int output = ComboSelection(*this, kOutput);
  if (!ValidOutput(output)) return;
  SetIntText(kPulseWidth, CameraSettingsAccess::Settings(*m_camera).mParameters.mOutputs[output].mStrobePulseWidth);
}

void CVideoOutSettingPage::OnPwmHighChange() {
  // The cycle edit's handler rewriting this edit sends the pair itself.
  if (m_rewritingPwmHigh || m_showingPwm) return;
  // Typing a high time ends any cycle session, so later cycle keystrokes are checked against this
  // high time.
  m_pwmCycleTyping.End();
  const int output = ComboSelection(*this, kOutput);
  const std::optional<PwmRequest> request = PwmFromHighEdit(GetIntText(kPwmCycle), GetIntText(kPwmHigh));
  // When PwmFromHighEdit gives no request, nothing is sent and the edit keeps its text.
  if (m_camera == nullptr || output < 0 || !request) return;
  m_camera->CameraSetOutputIoPwm(output, request->cycle, request->high);
}

void CVideoOutSettingPage::OnPwmCycleChange() {
  // Both edits change while WorkModeLayout shows a stored pair, and that pair is not sent back.
  if (m_showingPwm) return;
  const int output = ComboSelection(*this, kOutput);
  // Applied to the cycle typed so far against the high time shown before the typing
  // began: each keystroke notifies, and the first digit of "150" must not leave the
  // high time at 1.
  const std::optional<PwmRequest> request = m_pwmCycleTyping.Change(GetIntText(kPwmCycle), GetIntText(kPwmHigh));
  if (!request) return;
  // The flag makes OnPwmHighChange ignore this rewrite. The high-time edit is updated even when no
  // camera will receive the pair.
  if (request->rewriteHigh) {
    m_rewritingPwmHigh = true;
    SetIntText(kPwmHigh, request->high);
    m_rewritingPwmHigh = false;
  }
  if (m_camera == nullptr || output < 0) return;
  m_camera->CameraSetOutputIoPwm(output, request->cycle, request->high);
}

// Leaving the cycle edit ends the session, so a later edit starts from the high time then shown.
void CVideoOutSettingPage::OnPwmCycleLeave() { m_pwmCycleTyping.End(); }
