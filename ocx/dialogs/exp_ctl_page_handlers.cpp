// Behaviour of the "Exposure control" page.
#include "ocx/dialogs/exp_ctl_page.h"


#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "control/debug_trace.h"
#include "ocx/dialogs/metering_window_choice.h"
#include "ocx/dialogs/page_controls.h"
#include "ocx/dialogs/typed_number.h"

using namespace qz::dialog;

namespace {

// While AE is on, each tick rewrites the gain and exposure edits with the device's values and
// leaves the trackbars where they are.
constexpr unsigned kRefreshMs = 1000;
// The gain and exposure trackbars run from 0 to 1000 positions, which PlaceTrackbar and
// GetTrackbarValue map onto m_gainMin..m_gainMax and m_exposureMin..m_exposureMax. The target
// trackbar instead uses the sensor's target range directly.
constexpr int kSteps = 1000;

}  // namespace

int CExpCtlPage::OnInitDialog(Hwnd window) {
  CBasePage::OnInitDialog(window);
  RefreshFromCamera();
  return 0;
}

// Re-reads the camera on each entry, so mode, limits and values are current whenever the page is
// shown.
void CExpCtlPage::OnPageEnter() { RefreshFromCamera(); }

const MessageMap* CExpCtlPage::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMap* CExpCtlPage::GetThisMessageMap() {
  using E = MessageMapEntry;
  using P = CExpCtlPage;
  // EN_CHANGE entries send each keystroke to the camera, and EN_KILLFOCUS entries rewrite the edit
  // with what the camera kept. The four range edits share OnRangeLeave. A single WM_HSCROLL entry
  // serves all three trackbars.
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnAutomatic>(kAutomatic, BN_CLICKED),
      E::Command<P, &P::OnManual>(kManual, BN_CLICKED),
      E::Command<P, &P::OnTargetChange>(kTargetEdit, EN_CHANGE),
      E::Command<P, &P::OnTargetLeave>(kTargetEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnExposureMinChange>(kExposureMinEdit, EN_CHANGE),
      E::Command<P, &P::OnRangeLeave>(kExposureMinEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnExposureMaxChange>(kExposureMaxEdit, EN_CHANGE),
      E::Command<P, &P::OnRangeLeave>(kExposureMaxEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnGainMinChange>(kGainMinEdit, EN_CHANGE),
      E::Command<P, &P::OnRangeLeave>(kGainMinEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnGainMaxChange>(kGainMaxEdit, EN_CHANGE),
      E::Command<P, &P::OnRangeLeave>(kGainMaxEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnAntiFlicker>(kAntiFlicker, BN_CLICKED),
      E::Command<P, &P::On50Hz>(k50Hz, BN_CLICKED),
      E::Command<P, &P::On60Hz>(k60Hz, BN_CLICKED),
      E::Command<P, &P::OnGainChange>(kGainEdit, EN_CHANGE),
      E::Command<P, &P::OnGainLeave>(kGainEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnExposureChange>(kExposureEdit, EN_CHANGE),
      E::Command<P, &P::OnExposureLeave>(kExposureEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnReferenceWindow>(kReferenceWindow, BN_CLICKED),
      E::Command<P, &P::OnWindowShown>(kWindowShown, BN_CLICKED),
      E::WpLp<P, &P::OnHScroll>(WM_HSCROLL),
      E::Continue<P, &P::OnTimer>(WM_TIMER),
      E::End(),
  };
  // Links to CBasePage's map for messages not listed here.
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

// Only the controls and the timer change here; the camera's AE state is set by the caller, as
// OnAutomatic does.
void CExpCtlPage::AutomaticLayout() {
  SetCheck(kAutomatic, BST_CHECKED);
  SetCheck(kManual, BST_UNCHECKED);
  qzocx::EnableItems(*this, {kGainEdit, kExposureEdit, kGainBar, kExposureBar}, false);
  qzocx::EnableItems(*this,
                     {kTargetEdit, kExposureMinEdit, kGainMinEdit, kExposureMaxEdit, kGainMaxEdit, kAntiFlicker, k50Hz,
                      k60Hz, kTargetBar, kReferenceWindow, kWindowShown},
                     true);
  qzocx::StartPageTimer(*this, kRefreshTimer, kRefreshMs);
}

void CExpCtlPage::ManualLayout() {
  // The timer is stopped first, so no tick overwrites the manual edits while the user types in
  // them.
  qzocx::StopPageTimer(*this, kRefreshTimer);
  SetCheck(kAutomatic, BST_UNCHECKED);
  SetCheck(kManual, BST_CHECKED);
  qzocx::EnableItems(*this, {kGainEdit, kExposureEdit}, true);
  // A range without span (one gain, no line time) cannot be dragged through.
  EnableItem(kGainBar, m_gainMax > m_gainMin);
  EnableItem(kExposureBar, m_exposureMax > m_exposureMin);
  qzocx::EnableItems(*this,
                     {kTargetEdit, kExposureMinEdit, kGainMinEdit, kExposureMaxEdit, kGainMaxEdit, kAntiFlicker, k50Hz,
                      k60Hz, kTargetBar, kReferenceWindow, kWindowShown},
                     false);
}

// Nothing but the repaint happens unless the camera is ready and returns its info. The limits are
// stored before ManualLayout, which uses them to enable the trackbars, and before PlaceTrackbar.
void CExpCtlPage::RefreshFromCamera() {
  CameraInfo info{};
  if (CameraReady() && m_camera->CameraGetCameraInfo(&info) == 0) {
    const ImageSettingBlock& image = info.mImage;
    // The sensor's limits are read from the device again, in the same hold as the values shown.
    const CameraSettingsSnapshot settings = CameraSettingsAccess::RefreshSensorThenSettings(*m_camera);
    const SensorCapability& sensor = settings.mSensor;
    const bool windowShown = settings.mParameters.mAeWindowShown != 0;
    double lineTime = 0.0;
    // The result is not checked; lineTime stays 0 on failure and both exposure limits become 0.
    // For example, 2 to 3000 lines at 15 µs give 30 to 45000 µs.
    m_camera->GetLineTime(&lineTime);
    m_exposureMin = sensor.mExposureLinesMin * lineTime;
    m_exposureMax = sensor.mExposureLinesMax * lineTime;
    m_gainMin = sensor.mGainMin;
    m_gainMax = sensor.mGainMax;

    if (image.mAeOn != 0) {
      AutomaticLayout();
    } else {
      ManualLayout();
    }
    SetIntText(kTargetEdit, image.mAeTarget);
    SetTrackbarRange(kTargetBar, sensor.mAeTargetMin, sensor.mAeTargetMax);
    SetTrackbarPos(kTargetBar, image.mAeTarget);
    SetCheck(kAntiFlicker, image.mAntiFlicker != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetTrackbarRange(kGainBar, 0, kSteps);
    SetTrackbarRange(kExposureBar, 0, kSteps);
    // 1 means 50 Hz and 2 means 60 Hz, the same values On50Hz and On60Hz send; any other value
    // leaves both radios clear.
    SetCheck(k50Hz, image.mMainsFrequency == 1 ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(k60Hz, image.mMainsFrequency == 2 ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kWindowShown, windowShown ? BST_CHECKED : BST_UNCHECKED);

    // Stored gain is in thousandths and exposure in microseconds, so a gain of 2500 shows as 2.5
    // and an exposure of 33000 shows as 33.
    SetDoubleText(kGainEdit, image.mAnalogGain / 1000.0);
    qzocx::PlaceTrackbar(*this, kGainBar, image.mAnalogGain, m_gainMin, m_gainMax, kSteps);
    SetDoubleText(kExposureEdit, image.mExposureTime / 1000.0);
    qzocx::PlaceTrackbar(*this, kExposureBar, image.mExposureTime, m_exposureMin, m_exposureMax, kSteps);
    ShowAeRanges();
  }
  qzocx::RepaintPage(*this);
}

// The AE gain range comes from the stored settings and the exposure range from the camera. If
// CameraGetAeExposureRange fails, the exposure edits keep their text.
void CExpCtlPage::ShowAeRanges() {
  if (m_camera == nullptr) return;
  const ImageSettingBlock image = CameraSettingsAccess::Settings(*m_camera).mParameters.mImage;
  const int32_t gainMin = image.mAeGainMin;
  const int32_t gainMax = image.mAeGainMax;
  SetDoubleText(kGainMinEdit, gainMin / 1000.0);
  SetDoubleText(kGainMaxEdit, gainMax / 1000.0);
  double exposureMin = 0.0, exposureMax = 0.0;
  if (m_camera->CameraGetAeExposureRange(&exposureMin, &exposureMax) == 0) {
    SetDoubleText(kExposureMinEdit, exposureMin / 1000.0);
    SetDoubleText(kExposureMaxEdit, exposureMax / 1000.0);
  }
}

// This dereferences m_camera, so every caller checks it for null first; it falls back to the
// stored gain when the device read fails.
int CExpCtlPage::DeviceGain() {
  int gain = 0;
  if (m_camera->GetAnalogGain(&gain) == 0) return gain;
  return CameraSettingsAccess::Settings(*m_camera).mParameters.mImage.mAnalogGain;
}

double CExpCtlPage::DeviceExposure() {
  double exposure = 0.0;
  if (m_camera->GetExposureTime(&exposure) == 0) return exposure;
  return CameraSettingsAccess::Settings(*m_camera).mParameters.mImage.mExposureTime;
}

// Timer ticks pass false; switching to manual passes true, because the trackbars were not moved
// while AE ran.
void CExpCtlPage::ShowDeviceValues(bool moveTrackbars) {
  if (m_camera == nullptr) return;
  const int gain = DeviceGain();
  const double exposure = DeviceExposure();
  SetDoubleText(kGainEdit, gain / 1000.0);
  SetDoubleText(kExposureEdit, exposure / 1000.0);
  if (moveTrackbars) {
    qzocx::PlaceTrackbar(*this, kGainBar, gain, m_gainMin, m_gainMax, kSteps);
    qzocx::PlaceTrackbar(*this, kExposureBar, exposure, m_exposureMin, m_exposureMax, kSteps);
  }
}

void CExpCtlPage::OnAutomatic() {
  if (m_camera != nullptr) m_camera->CameraSetAeState(1);
  AutomaticLayout();
}

// Device values are shown before the layout, so the manual edits and trackbars start from what AE
// last reached.
void CExpCtlPage::OnManual() {
  if (m_camera != nullptr) m_camera->CameraSetAeState(0);
  ShowDeviceValues(true);
  ManualLayout();
}

// A trackbar move sets m_slider and then writes an edit. The next EN_CHANGE of the target, gain or
// exposure edit clears the flag and is swallowed, so the value is not sent twice.
void CExpCtlPage::OnTargetChange() {
  if (m_slider) {
    m_slider = false;
    return;
  }
  const int value = GetIntText(kTargetEdit);
  SetTrackbarPos(kTargetBar, value);
  if (m_camera != nullptr) m_camera->CameraSetAeTarget(value);
}

// Sends the typed target again, then shows the target the camera reports back.
void CExpCtlPage::OnTargetLeave() {
  if (m_camera == nullptr) return;
  m_camera->CameraSetAeTarget(GetIntText(kTargetEdit));
  CameraInfo info{};
  if (m_camera->CameraGetCameraInfo(&info) == 0) SetIntText(kTargetEdit, info.mImage.mAeTarget);
}

// The other end is read back from the camera, so only the edited end changes; if the read fails
// nothing is sent. For example, 2.5 ms becomes 2500 µs.
void CExpCtlPage::OnExposureMinChange() {
  if (m_camera == nullptr) return;
  double min = 0.0, max = 0.0;
  if (m_camera->CameraGetAeExposureRange(&min, &max) != 0) return;
  m_camera->CameraSetAeExposureRange(GetDoubleText(kExposureMinEdit) * 1000.0, max);
}

void CExpCtlPage::OnExposureMaxChange() {
  if (m_camera == nullptr) return;
  double min = 0.0, max = 0.0;
  if (m_camera->CameraGetAeExposureRange(&min, &max) != 0) return;
  m_camera->CameraSetAeExposureRange(min, GetDoubleText(kExposureMaxEdit) * 1000.0);
}

// The opposite end comes from the stored settings, and the typed multiple is scaled by 1000
// through ScaleTyped.
void CExpCtlPage::OnGainMinChange() {
  if (m_camera == nullptr) return;
  const int32_t max = CameraSettingsAccess::Settings(*m_camera).mParameters.mImage.mAeGainMax;
  m_camera->CameraSetAeAnalogGainRange(qzocx::ScaleTyped(GetDoubleText(kGainMinEdit), 1000.0), max);
}

void CExpCtlPage::OnGainMaxChange() {
  if (m_camera == nullptr) return;
  const int32_t min = CameraSettingsAccess::Settings(*m_camera).mParameters.mImage.mAeGainMin;
  m_camera->CameraSetAeAnalogGainRange(min, qzocx::ScaleTyped(GetDoubleText(kGainMaxEdit), 1000.0));
}

// Leaving a range edit shows the range the camera kept.
void CExpCtlPage::OnRangeLeave() { ShowAeRanges(); }

// The camera gets 1 when the box is checked and 0 otherwise.
void CExpCtlPage::OnAntiFlicker() {
  if (m_camera != nullptr) m_camera->CameraSetAntiFlicker(IsChecked(kAntiFlicker) == BST_CHECKED ? 1 : 0);
}
void CExpCtlPage::On50Hz() {
  if (m_camera != nullptr) m_camera->CameraSetFlickerFrequency(1);
}
void CExpCtlPage::On60Hz() {
  if (m_camera != nullptr) m_camera->CameraSetFlickerFrequency(2);
}

// The trackbar is placed from the typed value × 1000, while the camera receives the same scaling
// through ScaleTyped. The exposure version below sends the double directly.
void CExpCtlPage::ApplyTypedGain() {
  const double gain = GetDoubleText(kGainEdit) * 1000.0;
  qzocx::PlaceTrackbar(*this, kGainBar, gain, m_gainMin, m_gainMax, kSteps);
  if (m_camera != nullptr) m_camera->CameraSetAnalogGain(qzocx::ScaleTyped(GetDoubleText(kGainEdit), 1000.0));
}

void CExpCtlPage::ApplyTypedExposure() {
  const double exposure = GetDoubleText(kExposureEdit) * 1000.0;
  qzocx::PlaceTrackbar(*this, kExposureBar, exposure, m_exposureMin, m_exposureMax, kSteps);
  if (m_camera != nullptr) m_camera->CameraSetExposureTime(exposure);
}

void CExpCtlPage::OnGainChange() {
  if (m_slider) {
    m_slider = false;
    return;
  }
  ApplyTypedGain();
}

// After the value is applied, the edit shows the gain the device reports, which can differ from
// what was typed.
void CExpCtlPage::OnGainLeave() {
  ApplyTypedGain();
  if (m_camera != nullptr) SetDoubleText(kGainEdit, DeviceGain() / 1000.0);
}

void CExpCtlPage::OnExposureChange() {
  if (m_slider) {
    m_slider = false;
    return;
  }
  ApplyTypedExposure();
}

void CExpCtlPage::OnExposureLeave() {
  ApplyTypedExposure();
  if (m_camera != nullptr) SetDoubleText(kExposureEdit, DeviceExposure() / 1000.0);
}

// Only the three trackbars are handled. m_slider is cleared on each of their notifications and set
// only for thumb-position, thumb-track and end-track codes, just before an edit is written.
void CExpCtlPage::OnHScroll(WPARAM wParam, LPARAM lParam) {
  const int id = Host()->GetDlgCtrlID(reinterpret_cast<Hwnd>(lParam));
  if (id != kGainBar && id != kExposureBar && id != kTargetBar) return;
  m_slider = false;
  const uint16_t code = LOWORD(wParam);
  if (code != TB_THUMBPOSITION && code != TB_THUMBTRACK && code != TB_ENDTRACK) return;
  m_slider = true;
  if (id == kGainBar) {
    const double gain = GetTrackbarValue(kGainBar, kSteps, m_gainMin, m_gainMax);
    SetDoubleText(kGainEdit, gain / 1000.0);
    // The gain in thousandths is truncated to an integer when sent.
    if (m_camera != nullptr) m_camera->CameraSetAnalogGain(static_cast<int32_t>(gain));
  } else if (id == kExposureBar) {
    const double exposure = GetTrackbarValue(kExposureBar, kSteps, m_exposureMin, m_exposureMax);
    SetDoubleText(kExposureEdit, exposure / 1000.0);
    if (m_camera != nullptr) m_camera->CameraSetExposureTime(exposure);
  } else {
    const int target = GetTrackbarPos(kTargetBar);
    SetIntText(kTargetEdit, target);
    if (m_camera != nullptr) m_camera->CameraSetAeTarget(target);
  }
}

// Only the refresh timer's id is acted on.
void CExpCtlPage::OnTimer(WPARAM id) {
  if (id == kRefreshTimer) ShowDeviceValues(false);
}

void CExpCtlPage::OnReferenceWindow() { qzocx::ChooseMeteringWindow(*this, qzocx::MeteringWindow::Exposure); }

// The check state is read first, but nothing is sent when there is no camera or no display, and
// the box keeps its clicked state.
void CExpCtlPage::OnWindowShown() {
  const int checked = IsChecked(kWindowShown) == BST_CHECKED ? 1 : 0;
  if (m_camera == nullptr || m_camera->GetDisplay() == nullptr) return;
  CameraSettingsAccess::SetAeWindowShown(*m_camera, checked != 0);
  DebugTraceA("CameraSetAeWinVisible  %d\n", checked);
}
