// Behaviour of the "Gamma settings" page.
#include "ocx/dialogs/gamma_ctl_page.h"

#include <algorithm>
#include <vector>

#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "control/debug_trace.h"
#include "ocx/dialogs/config_page_ids.h"
#include "ocx/dialogs/open_file_dialog.h"
#include "ocx/dialogs/page_controls.h"
#include "ocx/dialogs/gamma_curve.h"
#include "ocx/dialogs/lut_file.h"
#include "ocx/dialogs/typed_number.h"

using namespace qz::dialog;
using namespace qzocx;

namespace {

// The trackbars run from 0 to these step counts. PlaceTrackbar and GetTrackbarValue map those
// positions to and from the capability's range, which is in hundredths.
constexpr int kGammaSteps = 1000;
constexpr int kContrastSteps = 200;

}  // namespace

// The base initialisation runs before RefreshFromCamera, which fills the controls and records
// where the curve box is.
int CGammaCtlPage::OnInitDialog(Hwnd window) {
  CBasePage::OnInitDialog(window);
  RefreshFromCamera();
  return 0;
}

const MessageMap* CGammaCtlPage::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMap* CGammaCtlPage::GetThisMessageMap() {
  using E = MessageMapEntry;
  using P = CGammaCtlPage;
  // Each entry sends one control notification to its handler. WM_HSCROLL from either trackbar goes
  // to OnHScroll, which tells the two bars apart by the sender's id.
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnDynamic>(kDynamic, BN_CLICKED),
      E::Command<P, &P::OnPreset>(kPreset, BN_CLICKED),
      E::Command<P, &P::OnCustom>(kCustom, BN_CLICKED),
      E::Command<P, &P::OnGammaChange>(kGammaEdit, EN_CHANGE),
      E::Command<P, &P::OnGammaLeave>(kGammaEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnContrastChange>(kContrastEdit, EN_CHANGE),
      E::Command<P, &P::OnContrastLeave>(kContrastEdit, EN_KILLFOCUS),
      E::Command<P, &P::OnPresetTable>(kPresetTable, CBN_SELCHANGE),
      E::Command<P, &P::OnChannel>(kChannel, CBN_SELCHANGE),
      E::Command<P, &P::OnLoad>(kLoad, BN_CLICKED),
      E::WpLp<P, &P::OnHScroll>(WM_HSCROLL),
      E::End(),
  };
  // Messages that no entry matches fall through to CBasePage's map.
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

// WM_PAINT is handled here so the curve is drawn in the page's own paint pass. Before the page has
// a window, and for every other message, the base class handles it. EndPaint is called even when
// no dc was returned, so it always pairs with BeginPaint.
LRESULT CGammaCtlPage::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && m_hwnd != nullptr) {
    PAINTSTRUCT paint{};
    qz::gdi::Dc* dc = Host()->BeginPaint(window, &paint);
    if (dc != nullptr) DrawCurve(*dc);
    Host()->EndPaint(window, &paint);
    return 0;
  }
  return CBasePage::WindowProc(window, message, wParam, lParam);
}

// The table is zero-filled first, so without a camera the curve is drawn from all zeros. With a
// camera, the ISP fills the table for m_channel (0 all, 1 red, 2 green, 3 blue).
void CGammaCtlPage::DrawCurve(qz::gdi::Dc& dc) {
  std::vector<uint16_t> table(qzocx::kLutEntries, 0);
  if (m_camera != nullptr) m_camera->Isp().GetLut(m_channel, table.data());
  qzocx::DrawGammaCurve(dc, m_curveRect, table.data());
}

// Invalidates and erases only the curve box, so the next WM_PAINT repaints just the curve. It does
// nothing before the page window exists.
void CGammaCtlPage::RedrawCurve() {
  if (m_hwnd != nullptr) Host()->InvalidateRect(m_hwnd, &m_curveRect, true);
}

void CGammaCtlPage::KeepCurveRect() {
  // The group box's client area in the page's coordinates.
  Hwnd box = Item(kCurve);
  Rect screen{};
  // GetWindowRect gives screen coordinates, and converting both corners gives the rect that
  // DrawCurve and InvalidateRect use. If the box or its rect can't be had, m_curveRect keeps its
  // last value.
  if (box == nullptr || !Host()->GetWindowRect(box, &screen)) return;
  Point topLeft{screen.left, screen.top};
  Point bottomRight{screen.right, screen.bottom};
  Host()->ScreenToClient(m_hwnd, &topLeft);
  Host()->ScreenToClient(m_hwnd, &bottomRight);
  m_curveRect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Modes are 0 dynamic, 1 preset and 2 custom; any other value leaves every control as it is. The
// edits follow dynamic mode, the preset combo follows preset, and Load and the channel combo
// follow custom. Exactly one radio ends up checked.
void CGammaCtlPage::LutModeLayout(int mode) {
  if (mode < 0 || mode > 2) return;
  const bool dynamic = mode == 0;
  EnableItems(*this, {kGammaEdit, kContrastEdit}, dynamic);
  // A range without span leaves its trackbar off.
  EnableItem(kGammaBar, dynamic && m_gammaMax > m_gammaMin);
  EnableItem(kContrastBar, dynamic && m_contrastMax > m_contrastMin);
  EnableItem(kLoad, mode == 2);
  EnableItem(kPresetTable, mode == 1);
  EnableItem(kChannel, mode == 2);
  SetCheck(kDynamic, mode == 0 ? BST_CHECKED : BST_UNCHECKED);
  SetCheck(kPreset, mode == 1 ? BST_CHECKED : BST_UNCHECKED);
  SetCheck(kCustom, mode == 2 ? BST_CHECKED : BST_UNCHECKED);
}

// The controls are refreshed only for a ready camera whose info read succeeds. The curve rect is
// recorded and the page repainted either way.
void CGammaCtlPage::RefreshFromCamera() {
  CameraInfo info{};
  if (CameraReady() && m_camera->CameraGetCameraInfo(&info) == 0) {
    const ImageSettingBlock& image = info.mImage;
    std::vector<ModeEntry> presets;
    {
      // The bounds are copied into fields because the edit, trackbar and Apply handlers all reuse
      // them later.
      const CameraCapability capability = CameraSettingsAccess::SettingsWithCapability(*m_camera).mCapability;
      m_gammaMin = capability.mGammaMin;
      m_gammaMax = capability.mGammaMax;
      m_contrastMin = capability.mLutContrastMin;
      m_contrastMax = capability.mLutContrastMax;
      presets = capability.mLutPresets;
    }
    LutModeLayout(image.mLutMode);
    // The ranges are set before PlaceTrackbar so the positions land on the 0..steps scale. The
    // camera holds hundredths, so a gamma of 220 shows as 2.2.
    SetTrackbarRange(kGammaBar, 0, kGammaSteps);
    SetTrackbarRange(kContrastBar, 0, kContrastSteps);
    SetDoubleText(kGammaEdit, image.mGamma / 100.0);
    PlaceTrackbar(*this, kGammaBar, image.mGamma, m_gammaMin, m_gammaMax, kGammaSteps);
    SetDoubleText(kContrastEdit, image.mLutContrast / 100.0);
    PlaceTrackbar(*this, kContrastBar, image.mLutContrast, m_contrastMin, m_contrastMax, kContrastSteps);
    // Each combo is emptied before it is filled, so repeated refreshes don't add duplicate
    // entries. Preset names are fixed-size fields and are read together with their size.
    ComboReset(*this, kPresetTable);
    for (const ModeEntry& preset : presets) ComboAdd(*this, kPresetTable, FieldText(preset.mName, sizeof(preset.mName)));
    ComboSelect(*this, kPresetTable, image.mLutPreset);
    ComboReset(*this, kChannel);
    // The list order matches m_channel (0 all, 1 red, 2 green, 3 blue), and the channel chosen
    // last is selected again after a refresh.
    for (uint32_t id : {IDS_ALL_CHANNEL, IDS_CHANNEL_RED, IDS_CHANNEL_GREEN, IDS_CHANNEL_BLUE}) {
      ComboAdd(*this, kChannel, LoadOcxString(id));
    }
    ComboSelect(*this, kChannel, m_channel);
  }
  KeepCurveRect();
  RepaintPage(*this);
}

// The camera is told first, then the controls are updated, then the curve is redrawn, so the
// redraw reads the table of the new mode.
void CGammaCtlPage::SetLutMode(int mode) {
  if (m_camera != nullptr) CameraSettingsAccess::ApplyLutMode(*m_camera, mode);
  LutModeLayout(mode);
  RedrawCurve();
}

void CGammaCtlPage::OnDynamic() { SetLutMode(0); }
void CGammaCtlPage::OnPreset() { SetLutMode(1); }
void CGammaCtlPage::OnCustom() { SetLutMode(2); }

int32_t CGammaCtlPage::ApplyGamma(double typed) {
  // A typed 1.5 becomes 150, which is then kept within [min, max]. std::max makes the upper bound
  // no less than the lower one, because std::clamp requires lo <= hi.
  const int32_t value = std::clamp(ScaleTyped(typed, 100.0), m_gammaMin, std::max(m_gammaMin, m_gammaMax));
  if (m_camera != nullptr) CameraSettingsAccess::ApplyGamma(*m_camera, value);
  return value;
}

int32_t CGammaCtlPage::ApplyContrast(double typed) {
  const int32_t value = std::clamp(ScaleTyped(typed, 100.0), m_contrastMin, std::max(m_contrastMin, m_contrastMax));
  if (m_camera != nullptr) CameraSettingsAccess::ApplyLutContrast(*m_camera, value);
  return value;
}

void CGammaCtlPage::OnGammaChange() {
  // OnHScroll sets m_slider before it writes this edit. The EN_CHANGE that the write raises is
  // swallowed here and the flag is cleared, so the trackbar's value is not applied a second time
  // and the thumb is not moved under a drag.
  if (m_slider) {
    m_slider = false;
    return;
  }
  // While typing, the thumb shows the value applied (the typed one kept in range).
  PlaceTrackbar(*this, kGammaBar, ApplyGamma(GetDoubleText(kGammaEdit)), m_gammaMin, m_gammaMax, kGammaSteps);
  RedrawCurve();
}

void CGammaCtlPage::OnContrastChange() {
  if (m_slider) {
    m_slider = false;
    return;
  }
  // As for gamma: the clamped contrast that was applied places the thumb, and the curve is
  // redrawn.
  PlaceTrackbar(*this, kContrastBar, ApplyContrast(GetDoubleText(kContrastEdit)), m_contrastMin, m_contrastMax,
                kContrastSteps);
  RedrawCurve();
}

void CGammaCtlPage::OnGammaLeave() {
  // On leaving the edit, the number is written back in the edit's own format, the thumb is placed
  // from the typed value, and the value is applied within range.
  const double typed = GetDoubleText(kGammaEdit);
  SetDoubleText(kGammaEdit, typed);
  PlaceTrackbar(*this, kGammaBar, typed * 100.0, m_gammaMin, m_gammaMax, kGammaSteps);
  ApplyGamma(typed);
  DebugTraceA("===val1:%f\n", typed * 100.0);
}

void CGammaCtlPage::OnContrastLeave() {
  // The same steps as OnGammaLeave, but for contrast.
  const double typed = GetDoubleText(kContrastEdit);
  SetDoubleText(kContrastEdit, typed);
  PlaceTrackbar(*this, kContrastBar, typed * 100.0, m_contrastMin, m_contrastMax, kContrastSteps);
  ApplyContrast(typed);
}

void CGammaCtlPage::OnHScroll(WPARAM wParam, LPARAM lParam) {
  // For WM_HSCROLL, lParam is the trackbar's window. Its control id picks gamma or contrast, and
  // any other scroll source is traced and then ignored.
  const int id = Host()->GetDlgCtrlID(reinterpret_cast<Hwnd>(lParam));
  const uint16_t code = LOWORD(wParam);
  DebugTraceA("id:%d, SB:%d, pos:%d\n", id, code, GetTrackbarPos(id));
  if (id != kGammaBar && id != kContrastBar) return;
  // Only thumb drag, thumb release and end-of-track update the value; line and page steps are
  // skipped.
  if (code != TB_THUMBPOSITION && code != TB_THUMBTRACK && code != TB_ENDTRACK) return;
  m_slider = true;
  if (id == kGammaBar) {
    // The thumb position is mapped back to hundredths. The edit shows that value divided by 100,
    // and the camera gets it cut to an integer.
    const double value = GetTrackbarValue(kGammaBar, kGammaSteps, m_gammaMin, m_gammaMax);
    SetDoubleText(kGammaEdit, value / 100.0);
    CameraControl::CameraSetGamma(m_camera, static_cast<int32_t>(value));
  } else {
    const double value = GetTrackbarValue(kContrastBar, kContrastSteps, m_contrastMin, m_contrastMax);
    SetDoubleText(kContrastEdit, value / 100.0);
    CameraControl::CameraSetLutContrast(m_camera, static_cast<int32_t>(value));
  }
  // The curve is redrawn only on TB_THUMBPOSITION, not on every TB_THUMBTRACK during a drag.
  if (code == TB_THUMBPOSITION) RedrawCurve();
}

void CGammaCtlPage::OnPresetTable() {
  const int selection = ComboSelection(*this, kPresetTable);
  if (selection < 0) return;  // nothing chosen names no preset
  // Without a camera the status is the bad-argument code, so only the trace fires. The curve is
  // redrawn in every case.
  const int status =
      m_camera != nullptr ? CameraSettingsAccess::ApplyLutPreset(*m_camera, selection) : CAMERA_STATUS_BAD_ARGUMENT;
  if (status != 0) DebugTraceA("CameraSelectLutPreset err:%d\n", status);
  RedrawCurve();
}

void CGammaCtlPage::OnChannel() {
  const int selection = ComboSelection(*this, kChannel);
  // A combo with no selection (-1) keeps the previous channel.
  if (selection >= 0) m_channel = selection;
  RedrawCurve();
}

void CGammaCtlPage::OnLoad() {
  // The filter offers only *.QZLut files; cancelling the dialog ends the load.
  OpenFileDialog chooser(OpenFileDialog::kOpen, nullptr, {{"Camera config  files (*.*)", "*.QZLut"}});
  if (!chooser.Show(m_hwnd)) return;
  DebugTraceA("File path:%s\n", chooser.m_fileName.c_str());
  // The file must fill all kLutEntries values. A failed read leaves the camera untouched, and the
  // curve is redrawn only when the ISP accepts the table for the current channel.
  uint16_t table[qzocx::kLutEntries];
  if (ReadLutFile(chooser.m_fileName.c_str(), table) != 0) return;
  if (m_camera != nullptr && m_camera->Isp().SetCustomLut(m_channel, table) == 0) RedrawCurve();
}
