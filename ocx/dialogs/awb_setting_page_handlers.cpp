// Behaviour of the "White balance" page.
#include "ocx/dialogs/awb_setting_page.h"


#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "control/debug_trace.h"
#include "ocx/dialogs/metering_window_choice.h"
#include "ocx/dialogs/page_controls.h"
#include "ocx/dialogs/trackbar_scale.h"
#include "ocx/dialogs/typed_number.h"

using namespace qz::dialog;

namespace {

// One trackbar step is 400 / 1000 = 0.4 hundredths of gain.
constexpr int kSteps = 1000;
constexpr double kGainSpan = 400.0;  // the trackbars stand for 0 to 4.00

struct Channel {
  int edit;
  int trackbar;
};
// Indices 0, 1 and 2 follow the red, green and blue order of CameraGetWbGain and CameraSetWbGain.
constexpr Channel kChannels[3] = {{CAWBSettingPage::kRedEdit, CAWBSettingPage::kRedBar},
                                 {CAWBSettingPage::kGreenEdit, CAWBSettingPage::kGreenBar},
                                 {CAWBSettingPage::kBlueEdit, CAWBSettingPage::kBlueBar}};

// The position of a gain in hundredths (kept within the trackbar).
int GainPosition(double gain) { return qzocx::PlaceOnTrackbar(gain, 0.0, kGainSpan, kSteps).position; }

}  // namespace

// The base call sets m_hwnd first; without it Item() finds no controls, and the refresh would
// leave the page empty.
int CAWBSettingPage::OnInitDialog(Hwnd window) {
  CBasePage::OnInitDialog(window);
  RefreshFromCamera();
  return 0;
}

const MessageMap* CAWBSettingPage::GetMessageMap() const { return GetThisMessageMap(); }

// The chain goes to CBasePage and then to CBaseDialog, so IDOK still reaches OnOK.
const MessageMap* CAWBSettingPage::GetThisMessageMap() {
  using E = MessageMapEntry;
  using P = CAWBSettingPage;
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnAutomatic>(kAutomatic, BN_CLICKED),
      E::Command<P, &P::OnManual>(kManual, BN_CLICKED),
      E::Command<P, &P::OnWindow>(kWindow, BN_CLICKED),
      E::Command<P, &P::OnWindowShown>(kWindowShown, BN_CLICKED),
      E::Command<P, &P::OnOnce>(kOnce, BN_CLICKED),
      E::Command<P, &P::OnRedChange>(kRedEdit, EN_CHANGE),
      E::Command<P, &P::OnRedLeave>(kRedEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnGreenChange>(kGreenEdit, EN_CHANGE),
      E::Command<P, &P::OnGreenLeave>(kGreenEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnBlueChange>(kBlueEdit, EN_CHANGE),
      E::Command<P, &P::OnBlueLeave>(kBlueEdit, EN_KILLFOCUS),
      E::WpLp<P, &P::OnHScroll>(WM_HSCROLL),
      E::End(),
  };
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

// The window controls are always enabled and the temperature always disabled; the gains and Once
// work only in manual mode.
void CAWBSettingPage::Layout(bool automatic) {
  qzocx::EnableItems(*this, {kWindow, kWindowShown}, true);
  DisableItem(kTemperature);
  qzocx::EnableItems(*this, {kRedEdit, kGreenEdit, kBlueEdit, kRedBar, kGreenBar, kBlueBar, kOnce}, !automatic);
}

void CAWBSettingPage::ShowGains(const int32_t gains[3]) {
  for (int i = 0; i < 3; ++i) {
    // The edit first: its change notification positions the trackbar the same way.
    SetDoubleText(kChannels[i].edit, gains[i] / 100.0);
    SetTrackbarPos(kChannels[i].trackbar, GainPosition(gains[i]));
  }
}

void CAWBSettingPage::ShowCameraGains() {
  uint16_t r = 0, g = 0, b = 0;
  // Gains are in hundredths, e.g. 100 is shown as 1.0000; if the read fails, the controls keep
  // their values.
  if (CameraControl::CameraGetWbGain(m_camera, &r, &g, &b) != 0) return;
  const int32_t gains[3] = {r, g, b};
  ShowGains(gains);
}

void CAWBSettingPage::RefreshFromCamera() {
  CameraInfo info{};
  // The layout and gains are refreshed only when the camera is ready and its info could be read;
  // the mode radios below need only a camera object.
  if (CameraReady() && m_camera->CameraGetCameraInfo(&info) == 0) {
    const ImageSettingBlock& image = info.mImage;
    Layout(image.mWbMode != 0);
    for (const Channel& channel : kChannels) SetTrackbarRange(channel.trackbar, 0, kSteps);
    ShowGains(image.mWbGain);
    const bool windowShown = CameraSettingsAccess::Settings(*m_camera).mParameters.mWbWindowShown != 0;
    SetCheck(kWindowShown, windowShown ? BST_CHECKED : BST_UNCHECKED);
  }
  if (m_camera != nullptr) {
    // A nonzero mode means automatic, matching the 1 that OnAutomatic writes.
    const int32_t mode = CameraSettingsAccess::Settings(*m_camera).mParameters.mImage.mWbMode;
    SetCheck(kAutomatic, mode != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kManual, mode != 0 ? BST_UNCHECKED : BST_CHECKED);
  }
  qzocx::RepaintPage(*this);
}

void CAWBSettingPage::OnAutomatic() {
  if (m_camera != nullptr) m_camera->CameraSetWbMode(1);
  Layout(true);
}

void CAWBSettingPage::OnManual() {
  if (m_camera != nullptr) m_camera->CameraSetWbMode(0);
  Layout(false);
  if (m_camera != nullptr) ShowCameraGains();
}

void CAWBSettingPage::OnOnce() {
  if (m_camera == nullptr || m_camera->CameraOneShotWb() != 0) return;
  ShowCameraGains();
}

void CAWBSettingPage::ChannelChange(int channel) {
  // OnHScroll sets the flag before it writes the edit, so the change notification that write
  // causes is swallowed here, once. The trackbar is not moved back, and the camera is not written
  // a second time.
  if (m_slider) {
    m_slider = false;
    return;
  }
  const double value = GetDoubleText(kChannels[channel].edit);
  SetTrackbarPos(kChannels[channel].trackbar, GainPosition(value * 100.0));
  if (m_camera == nullptr) return;
  uint16_t gains[3] = {0, 0, 0};
  // The other two channels keep the camera's current gains; if they cannot be read, nothing is
  // written.
  if (CameraControl::CameraGetWbGain(m_camera, &gains[0], &gains[1], &gains[2]) != 0) return;
  const int32_t hundredths = qzocx::ScaleTyped(value, 100.0);
  // The result is clamped to 0..65535 before it is narrowed to 16 bits.
  gains[channel] = static_cast<uint16_t>(hundredths < 0 ? 0 : hundredths > 0xFFFF ? 0xFFFF : hundredths);
  m_camera->CameraSetWbGain(gains[0], gains[1], gains[2]);
}

void CAWBSettingPage::ChannelLeave(int channel) {
  // Shows the typed value the way the camera's values are shown.
  const double value = GetDoubleText(kChannels[channel].edit);
  SetDoubleText(kChannels[channel].edit, value);
  SetTrackbarPos(kChannels[channel].trackbar, GainPosition(value * 100.0));
}

void CAWBSettingPage::OnRedChange() { ChannelChange(0); }
void CAWBSettingPage::OnRedLeave() { ChannelLeave(0); }
void CAWBSettingPage::OnGreenChange() { ChannelChange(1); }
void CAWBSettingPage::OnGreenLeave() { ChannelLeave(1); }
void CAWBSettingPage::OnBlueChange() { ChannelChange(2); }
void CAWBSettingPage::OnBlueLeave() { ChannelLeave(2); }

void CAWBSettingPage::OnHScroll(WPARAM wParam, LPARAM lParam) {
  const int id = Host()->GetDlgCtrlID(reinterpret_cast<Hwnd>(lParam));
  int channel = -1;
  for (int i = 0; i < 3; ++i) {
    if (kChannels[i].trackbar == id) channel = i;
  }
  if (channel < 0) return;
  // Cleared first so a scroll code that is not handled leaves no stale flag for the next edit
  // change.
  m_slider = false;
  const uint16_t code = LOWORD(wParam);
  // Line and page steps are ignored, so only dragging or releasing the thumb changes the gain.
  if (code != TB_THUMBPOSITION && code != TB_THUMBTRACK && code != TB_ENDTRACK) return;
  m_slider = true;
  // Example: position 250 gives 0 + 400 x 250 / 1000 = 100 hundredths, shown as 1.0000.
  const double value = GetTrackbarValue(id, kSteps, 0.0, kGainSpan);
  SetDoubleText(kChannels[channel].edit, value / 100.0);
  if (m_camera == nullptr) return;
  uint16_t gains[3] = {100, 100, 100};
  if (CameraControl::CameraGetWbGain(m_camera, &gains[0], &gains[1], &gains[2]) != 0) {
    // If the read fails, the two other channels fall back to 100, i.e. a gain of 1.00.
    gains[0] = gains[1] = gains[2] = 100;
  }
  // Truncated: e.g. position 3 gives 1.2, which becomes 1.
  gains[channel] = static_cast<uint16_t>(value);
  m_camera->CameraSetWbGain(gains[0], gains[1], gains[2]);
}

void CAWBSettingPage::OnWindow() { qzocx::ChooseMeteringWindow(*this, qzocx::MeteringWindow::WhiteBalance); }

void CAWBSettingPage::OnWindowShown() {
  const int checked = IsChecked(kWindowShown) == BST_CHECKED ? 1 : 0;
  // The choice is stored only when the camera has a display; the second trace is written in every
  // case.
  if (m_camera != nullptr && m_camera->GetDisplay() != nullptr) {
    CameraSettingsAccess::SetWbWindowShown(*m_camera, checked != 0);
    DebugTraceA("CameraSetWbWinVisible  %d\n", checked);
  }
  DebugTraceA("nCheck:%d\n", checked);
}
