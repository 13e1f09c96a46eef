// Behaviour of the special settings page.
#include "ocx/dialogs/special_setting_page.h"

#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "ocx/dialogs/page_controls.h"
#include "ocx/dialogs/typed_number.h"

using namespace qz::dialog;
using namespace qzocx;

namespace {

// Period of the cooler status timer. OnTimer rereads power and temperature once a second while the
// timer runs.
constexpr unsigned kCoolerMs = 1000;

}  // namespace

const MessageMap* CSpecialSettingPage::GetMessageMap() const { return GetThisMessageMap(); }

// One static map is built on first use and shared by every instance of the page.
const MessageMap* CSpecialSettingPage::GetThisMessageMap() {
  using E = MessageMapEntry;
  using P = CSpecialSettingPage;
  // Each channel box has its own OnChannel instantiation, which hands its zero-based index to
  // ChannelClicked. The ids kChannel1 + i must stay in step with the template.
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnChannel<0>>(kChannel1, BN_CLICKED),
      E::Command<P, &P::OnChannel<1>>(kChannel1 + 1, BN_CLICKED),
      E::Command<P, &P::OnChannel<2>>(kChannel1 + 2, BN_CLICKED),
      E::Command<P, &P::OnChannel<3>>(kChannel1 + 3, BN_CLICKED),
      E::Command<P, &P::OnCooler>(kCoolerOn, BN_CLICKED),
      E::Command<P, &P::OnTargetChange>(kTarget, EN_CHANGE),
      E::WpLp<P, &P::OnHScroll>(WM_HSCROLL),
      E::Continue<P, &P::OnTimer>(WM_TIMER),
      E::End(),
  };
  // Messages with no entry here are looked up next in CBasePage's map.
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

// The tab strip calls OnPageEnter and OnPageLeave when the page gains or loses the selection. So
// the cooler readings update only while this page is the one shown.
void CSpecialSettingPage::OnPageEnter() { StartPageTimer(*this, kCoolerTimer, kCoolerMs); }
void CSpecialSettingPage::OnPageLeave() { StopPageTimer(*this, kCoolerTimer); }

int CSpecialSettingPage::OnInitDialog(Hwnd window) {
  // Base set-up comes first, so the page's controls are ready before Refresh fills them.
  CBasePage::OnInitDialog(window);
  Refresh();
  return 0;
}

// Used when the camera's state may have changed under an open page: it reloads every control and
// then repaints.
void CSpecialSettingPage::RefreshFromCamera() {
  Refresh();
  RepaintPage(*this);
}

int CSpecialSettingPage::Parameter(int id, int32_t* value) {
  // Without a camera, every read fails with this status. The channel and lens sections then fall
  // back to one channel and no lens.
  if (m_camera == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return m_camera->CameraGetParameter(id, value);
}

void CSpecialSettingPage::Refresh() {
  int32_t channels = 1;
  // A failed count read is treated as a single channel, so all four boxes end up disabled.
  if (Parameter(CAMERA_PARAM_CHANNEL_COUNT, &channels) != 0) channels = 1;
  if (channels > 1) {
    int32_t mask = 0;
    // Bit i of the mask is channel i. With 2 channels and mask 0b101, boxes 1 and 3 show checked,
    // but only boxes 1 and 2 are enabled.
    Parameter(CAMERA_PARAM_CHANNEL_MASK, &mask);
    for (int i = 0; i < kChannels; ++i) {
      EnableItem(kChannel1 + i, i < channels);
      SetCheck(kChannel1 + i, (mask >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
    }
  } else {
    for (int i = 0; i < kChannels; ++i) DisableItem(kChannel1 + i);
    SetCheck(kChannel1, BST_CHECKED);
  }

  int32_t lens = 0;
  // The lens counts as present only when the read succeeds and reports a nonzero value.
  if (Parameter(CAMERA_PARAM_LENS_PRESENT, &lens) == 0 && lens != 0) {
    int32_t min = 0, max = 0, value = 0;
    Parameter(CAMERA_PARAM_LENS_MIN, &min);
    Parameter(CAMERA_PARAM_LENS_MAX, &max);
    Parameter(CAMERA_PARAM_LENS_VALUE, &value);
    m_lensMin = min;
    m_lensMax = max;
    EnableItem(kLens, true);
    SetTrackbarRange(kLens, min, max);
    // The trackbar's range is the lens's own: the thumb sits at the value itself.
    SetTrackbarPos(kLens, value);
    SetIntText(kLensValue, value);
  } else {
    DisableItem(kLens);
    SetTrackbarPos(kLens, 0);
  }

  int32_t coolerOn = 0;
  // Only an UNSUPPORTED answer disables the cooler controls. Any other result enables them.
  if (Parameter(CAMERA_PARAM_COOLER_ON, &coolerOn) == CAMERA_STATUS_UNSUPPORTED) {
    DisableItem(kCoolerOn);
    DisableItem(kTarget);
    return;
  }
  EnableItem(kCoolerOn, true);
  SetCheck(kCoolerOn, coolerOn != 0 ? BST_CHECKED : BST_UNCHECKED);
  EnableItem(kTarget, true);
  int32_t target = 0;
  Parameter(CAMERA_PARAM_COOLER_TARGET, &target);
  // The target is stored in tenths of a degree: 255 shows as 25.5.
  SetDoubleText(kTarget, target / 10.0);
}

void CSpecialSettingPage::ChannelClicked(int channel) {
  int32_t mask = 0;
  // The current mask is read first so that only this channel's bit changes. If the read fails,
  // nothing is sent.
  if (Parameter(CAMERA_PARAM_CHANNEL_MASK, &mask) != 0) return;
  // Turning channel index 1 on against mask 0b0001 gives 0b0011; turning it off gives 0b0001
  // again.
  if (IsChecked(kChannel1 + channel) != BST_UNCHECKED) {  // a missing box counts as checked
    mask |= 1 << channel;
  } else {
    mask &= ~(1 << channel);
  }
  m_camera->CameraSetParameter(CAMERA_PARAM_CHANNEL_MASK, mask);
}

void CSpecialSettingPage::OnCooler() {
  if (m_camera != nullptr) m_camera->CameraSetParameter(CAMERA_PARAM_COOLER_ON, IsChecked(kCoolerOn) == BST_CHECKED ? 1 : 0);
}

void CSpecialSettingPage::OnTargetChange() {
  // Every edit change sends the typed degrees times ten: "-5.3" becomes -53.
  if (m_camera != nullptr) m_camera->CameraSetParameter(CAMERA_PARAM_COOLER_TARGET, ScaleTyped(GetDoubleText(kTarget), 10.0));
}

void CSpecialSettingPage::OnHScroll(WPARAM wParam, LPARAM lParam) {
  // lParam is the window of the trackbar that scrolled. Only the lens trackbar is handled here.
  if (Host()->GetDlgCtrlID(reinterpret_cast<Hwnd>(lParam)) != kLens) return;
  const uint16_t code = LOWORD(wParam);
  // Dragging sends each position as it moves. Key and page steps are not sent on their own, but
  // the TB_ENDTRACK that follows them is.
  if (code != TB_THUMBPOSITION && code != TB_THUMBTRACK && code != TB_ENDTRACK) return;
  const int position = GetTrackbarPos(kLens);
  SetIntText(kLensValue, position);
  if (m_camera != nullptr) m_camera->CameraSetParameter(CAMERA_PARAM_LENS_VALUE, position);
}

void CSpecialSettingPage::OnTimer(WPARAM id) {
  if (id != kCoolerTimer) return;
  int32_t power = 0, temperature = 0;
  // A failed read shows 0. Temperature is in tenths, so 253 shows as 25.3.
  if (Parameter(CAMERA_PARAM_COOLER_LEVEL, &power) != 0) power = 0;
  if (Parameter(CAMERA_PARAM_TEMPERATURE, &temperature) != 0) temperature = 0;
  SetIntText(kPower, power);
  SetDoubleText(kTemperature, temperature / 10.0);
}
