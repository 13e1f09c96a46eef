// Behaviour of the "Video parameters" page.
#include "ocx/dialogs/image_setting_page.h"

#include <iterator>

#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "ocx/dialogs/config_page_ids.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/page_controls.h"

using namespace qz::dialog;
using qzocx::ComboAdd;
using qzocx::ComboItemData;
using qzocx::ComboReset;
using qzocx::ComboSelect;
using qzocx::ComboSelection;

namespace {

// One edit and trackbar pair, together with the upper end of the trackbar range (the lower end is
// always 0).
struct Pair {
  int edit;
  int trackbar;
  int maximum;
};
// The index order, 0 contrast, 1 sharpness and 2 saturation, must match ApplyPair's switch and the
// values array in RefreshFromCamera. Saturation runs from 0 to 255, the other two from 0 to 100.
constexpr Pair kPairs[] = {
    {CImageSettingPage::kContrastEdit, CImageSettingPage::kContrastBar, 100},
    {CImageSettingPage::kSharpnessEdit, CImageSettingPage::kSharpnessBar, 100},
    {CImageSettingPage::kSaturationEdit, CImageSettingPage::kSaturationBar, 255},
};

}  // namespace

// Runs the base initialisation first so the page's controls exist before RefreshFromCamera fills
// them; the base result is ignored and 0 is always returned.
int CImageSettingPage::OnInitDialog(Hwnd window) {
  CBasePage::OnInitDialog(window);
  RefreshFromCamera();
  return 0;
}

const MessageMap* CImageSettingPage::GetMessageMap() const { return GetThisMessageMap(); }

// Button, combo and edit commands are matched by control id and notification code. Every
// trackbar's WM_HSCROLL reaches OnHScroll, and anything unlisted falls through to CBasePage's map.
const MessageMap* CImageSettingPage::GetThisMessageMap() {
  using E = MessageMapEntry;
  using P = CImageSettingPage;
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnFormat>(kFormat, CBN_SELCHANGE),
      E::Command<P, &P::OnLowSpeed>(kLowSpeed, BN_CLICKED),
      E::Command<P, &P::OnMediumSpeed>(kMediumSpeed, BN_CLICKED),
      E::Command<P, &P::OnHighSpeed>(kHighSpeed, BN_CLICKED),
      E::Command<P, &P::OnMirror>(kMirror, BN_CLICKED),
      E::Command<P, &P::OnFlip>(kFlip, BN_CLICKED),
      E::Command<P, &P::OnContrastChange>(kContrastEdit, EN_CHANGE),
      E::Command<P, &P::OnContrastLeave>(kContrastEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnSharpnessChange>(kSharpnessEdit, EN_CHANGE),
      E::Command<P, &P::OnSharpnessLeave>(kSharpnessEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnSaturationChange>(kSaturationEdit, EN_CHANGE),
      E::Command<P, &P::OnSaturationLeave>(kSaturationEdit, EN_KILLFOCUS),
      E::WpLp<P, &P::OnHScroll>(WM_HSCROLL),
      E::Command<P, &P::OnMono>(kMono, BN_CLICKED),
      E::Command<P, &P::OnDeadPixel>(kDeadPixel, BN_CLICKED),
      E::Command<P, &P::OnWdr>(kWdr, BN_CLICKED),
      E::End(),
  };
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

// The combo is reset first, so repeated refreshes do not stack entries; while the camera is not
// ready it stays empty. Controls fed by the camera info keep their previous states when the camera
// does not answer.
void CImageSettingPage::RefreshFromCamera() {
  ComboReset(*this, kFormat);
  const bool ready = CameraReady();
  if (ready) {
    // Each format's media type is stored as its item data, and OnFormat reads it back. If no entry
    // matches the current type, nothing is selected.
    const CameraSettingsSnapshot settings = CameraSettingsAccess::SettingsWithCapability(*m_camera);
    const std::vector<MediaTypeEntry>& types = settings.mCapability.mRawMediaTypes;
    const uint32_t current = settings.mParameters.mRawMediaType;
    for (const MediaTypeEntry& type : types) {
      // FieldText is bounded by the size of the name field.
      const int index = ComboAdd(*this, kFormat, qzocx::FieldText(type.mName, sizeof(type.mName)), type.mMediaType);
      if (type.mMediaType == current) ComboSelect(*this, kFormat, index);
    }
  }

  CameraInfo info{};
  // The info is only asked for when the camera is ready, and it counts only if the call returns 0.
  const bool answered = ready && m_camera->CameraGetCameraInfo(&info) == 0;
  // The speed radios follow the camera's setting even before it is ready.
  int speed = -1;
  // With no camera, or a stored speed outside 0..2, speed never equals a radio's index and all
  // three stay unchecked.
  if (m_camera != nullptr) speed = CameraSettingsAccess::Settings(*m_camera).mParameters.mImage.mFrameSpeed;
  constexpr int kSpeeds[] = {kLowSpeed, kMediumSpeed, kHighSpeed};
  // Index i matches the value OnLowSpeed, OnMediumSpeed and OnHighSpeed send, so a speed of 1
  // checks only Medium.
  for (int i = 0; i < 3; ++i) SetCheck(kSpeeds[i], speed == i ? BST_CHECKED : BST_UNCHECKED);

  if (answered) {
    const ImageSettingBlock& image = info.mImage;
    SetCheck(kMono, image.mMonochrome != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kMirror, image.mMirror != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kFlip, image.mFlip != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kDeadPixel, image.mDeadPixel != 0 ? BST_CHECKED : BST_UNCHECKED);
    const int values[] = {image.mContrast, image.mSharpness, image.mSaturation};
    for (size_t i = 0; i < std::size(kPairs); ++i) {
      // The range is set before the position, so the position is taken within 0..maximum.
      SetTrackbarRange(kPairs[i].trackbar, 0, kPairs[i].maximum);
      SetTrackbarPos(kPairs[i].trackbar, values[i]);
      SetIntText(kPairs[i].edit, values[i]);
    }
    // The WDR capability is read afresh. Without support the box is disabled and keeps whatever
    // check it had.
    const bool wdr = CameraSettingsAccess::SettingsWithCapability(*m_camera).mCapability.mWdrSupported != 0;
    EnableItem(kWdr, wdr);
    if (wdr) SetCheck(kWdr, image.mWdr != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  DisableItem(kFilm);
  qzocx::RepaintPage(*this);
}

void CImageSettingPage::OnFormat() {
  // Nothing selected (-1) names no format.
  const int selection = ComboSelection(*this, kFormat);
  // Does nothing without a camera or when no item is selected.
  if (m_camera == nullptr || selection < 0) return;
  // The selected item's stored media type is sent back to the camera.
  m_camera->CameraSetMediaType(static_cast<uint32_t>(ComboItemData(*this, kFormat, selection)));
}

void CImageSettingPage::OnLowSpeed() {
  // Speeds 0, 1 and 2 are the indices of kSpeeds in RefreshFromCamera.
  if (m_camera != nullptr) m_camera->CameraSetFrameSpeed(0);
}
void CImageSettingPage::OnMediumSpeed() {
  if (m_camera != nullptr) m_camera->CameraSetFrameSpeed(1);
}
void CImageSettingPage::OnHighSpeed() {
  if (m_camera != nullptr) m_camera->CameraSetFrameSpeed(2);
}

void CImageSettingPage::OnMirror() {
  // Axis 0 is set from kMirror and axis 1 from kFlip.
  if (m_camera != nullptr) m_camera->CameraSetMirror(0, IsChecked(kMirror) == BST_CHECKED ? 1 : 0);
}
void CImageSettingPage::OnFlip() {
  if (m_camera != nullptr) m_camera->CameraSetMirror(1, IsChecked(kFlip) == BST_CHECKED ? 1 : 0);
}
void CImageSettingPage::OnMono() {
  if (m_camera != nullptr) m_camera->CameraSetMonochrome(IsChecked(kMono) == BST_CHECKED ? 1 : 0);
}
void CImageSettingPage::OnDeadPixel() {
  if (m_camera != nullptr) m_camera->CameraSetDeadPixelCorrection(IsChecked(kDeadPixel) == BST_CHECKED ? 1 : 0);
}
void CImageSettingPage::OnWdr() {
  if (m_camera != nullptr) m_camera->CameraSetParameter(CAMERA_PARAM_WDR, IsChecked(kWdr) == BST_CHECKED ? 1 : 0);
}

// Any pair other than 0 or 1 sets saturation.
void CImageSettingPage::ApplyPair(int pair, int value) {
  if (m_camera == nullptr) return;
  switch (pair) {
    case 0:
      m_camera->CameraSetContrast(value);
      break;
    case 1:
      m_camera->CameraSetSharpness(value);
      break;
    default:
      m_camera->CameraSetSaturation(value);
      break;
  }
}

// Runs on every edit change: the typed value is sent to the camera at once and moves the trackbar
// to match.
void CImageSettingPage::PairChange(int pair) {
  const int value = GetIntText(kPairs[pair].edit);
  ApplyPair(pair, value);
  SetTrackbarPos(kPairs[pair].trackbar, value);
}

// On focus loss the edit is rewritten with the number GetIntText read, and that number is applied
// again.
void CImageSettingPage::PairLeave(int pair) {
  const int value = GetIntText(kPairs[pair].edit);
  SetIntText(kPairs[pair].edit, value);
  ApplyPair(pair, value);
}

void CImageSettingPage::OnContrastChange() { PairChange(0); }
void CImageSettingPage::OnContrastLeave() { PairLeave(0); }
void CImageSettingPage::OnSharpnessChange() { PairChange(1); }
void CImageSettingPage::OnSharpnessLeave() { PairLeave(1); }
void CImageSettingPage::OnSaturationChange() { PairChange(2); }
void CImageSettingPage::OnSaturationLeave() { PairLeave(2); }

// Acts only on thumb drags and TB_ENDTRACK, which ends keyboard and mouse scrolling, so step and
// page moves are applied when they end. lParam is the trackbar's handle, and its control id
// selects the pair; a trackbar outside kPairs is ignored.
void CImageSettingPage::OnHScroll(WPARAM wParam, LPARAM lParam) {
  const uint16_t code = LOWORD(wParam);
  if (code != TB_THUMBTRACK && code != TB_ENDTRACK) return;
  const int id = Host()->GetDlgCtrlID(reinterpret_cast<Hwnd>(lParam));
  for (size_t i = 0; i < std::size(kPairs); ++i) {
    if (kPairs[i].trackbar != id) continue;
    const int value = GetTrackbarPos(id);
    SetIntText(kPairs[i].edit, value);
    ApplyPair(static_cast<int>(i), value);
  }
}
