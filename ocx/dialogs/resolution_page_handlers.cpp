// Behaviour of the "Resolution" page.
#include "ocx/dialogs/resolution_page.h"

#include <utility>
#include <vector>

#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "control/debug_trace.h"
#include "ocx/dialogs/camera_config_dialog.h"
#include "ocx/dialogs/config_page_ids.h"
#include "ocx/dialogs/page_controls.h"
#include "ocx/dialogs/region_dialog_run.h"
#include "ocx/dialogs/select_res_rect_dialog.h"

using namespace qz::dialog;
using namespace qzocx;

namespace {

// A current resolution with this index is shown as the custom entry, which is the combo's last
// item.
constexpr int32_t kCustomIndex = 255;

}  // namespace

const MessageMap* CResolutionPage::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMap* CResolutionPage::GetThisMessageMap() {
  using E = MessageMapEntry;
  using P = CResolutionPage;
  // Choosing a combo entry runs OnResolution; the ROI button opens the custom region dialog.
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnResolution>(kResolution, CBN_SELCHANGE),
      E::Command<P, &P::OnCustomRegion>(kRoi, BN_CLICKED),
      E::End(),
  };
  // Commands not listed here go on to CBasePage's map.
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

int CResolutionPage::OnInitDialog(Hwnd window) {
  CBasePage::OnInitDialog(window);
  // The combo is filled once: every preset's name in order, then the custom entry, so index i is
  // preset i and count - 1 is custom. Without a ready camera the combo stays empty.
  if (CameraReady()) {
    const std::vector<ResolutionEntry> presets =
        CameraSettingsAccess::SettingsWithCapability(*m_camera).mCapability.mResolutions;
    // Preset names are fixed fields, read only up to their size.
    for (const ResolutionEntry& entry : presets) ComboAdd(*this, kResolution, FieldText(entry.mName, sizeof(entry.mName)));
    ComboAdd(*this, kResolution, LoadOcxString(IDS_CUSTOMIZE));
  }
  RefreshFromCamera();
  return 0;
}

// The current resolution and the presets come from one snapshot, so the index lookup below matches
// what the camera reported.
void CResolutionPage::RefreshFromCamera() {
  ResolutionEntry current{};
  std::vector<ResolutionEntry> presets;
  if (m_camera != nullptr) {
    CameraSettingsSnapshot settings = CameraSettingsAccess::SettingsWithCapability(*m_camera);
    current = settings.mCurrentResolution;
    presets = std::move(settings.mCapability.mResolutions);
  }
  // This branch needs only a camera, because it picks the last combo entry without looking at the
  // presets.
  if (m_camera != nullptr && current.mIndex == kCustomIndex) {
    Hwnd combo = Item(kResolution);
    // count - 1 is the custom entry that OnInitDialog added last.
    if (combo != nullptr) ComboSelect(*this, kResolution, Host()->ComboGetCount(combo) - 1);
    EnableItem(kRoi, true);
  } else {
    if (CameraReady()) {
      int found = -1;
      // Presets are matched by mIndex, not by position, and the first match wins; with no match
      // found stays -1 and is passed to the combo as it is.
      for (size_t i = 0; i < presets.size() && found < 0; ++i) {
        if (presets[i].mIndex == current.mIndex) found = static_cast<int>(i);
      }
      ComboSelect(*this, kResolution, found);
    }
    // The ROI button stays enabled only while the custom entry is the one in force.
    DisableItem(kRoi);
  }
  ShowStatus();
  RepaintPage(*this);
}

// Reads the current window afresh from the camera; without a camera all four fields show the zeros
// of a value-initialised entry.
void CResolutionPage::ShowStatus() {
  ResolutionEntry current{};
  if (m_camera != nullptr) current = CameraSettingsAccess::Settings(*m_camera).mCurrentResolution;
  SetIntText(kOffsetX, current.mOffsetX);
  SetIntText(kOffsetY, current.mOffsetY);
  SetIntText(kWidth, current.mWidth);
  SetIntText(kHeight, current.mHeight);
}

void CResolutionPage::RefreshAllPages() {
  if (m_configDialog != nullptr) {
    m_configDialog->RefreshFromCamera();
  } else {
    RefreshFromCamera();
  }
}

// The last combo entry calls CameraSetResolution with no arguments and falls back to the region
// dialog if that fails; any other entry applies the preset at the same index through
// CameraSetResolutionEx.
void CResolutionPage::OnResolution() {
  const int selection = ComboSelection(*this, kResolution);
  DebugTraceA("resolution:%d\n", selection);
  Hwnd combo = Item(kResolution);
  if (selection < 0 || combo == nullptr) return;  // nothing chosen names no resolution
  const int count = Host()->ComboGetCount(combo);
  if (selection == count - 1) {
    const int status = m_camera != nullptr ? m_camera->CameraSetResolution() : CAMERA_STATUS_BAD_ARGUMENT;
    // A nonzero status, including CAMERA_STATUS_BAD_ARGUMENT when there is no camera, opens the
    // region dialog so the user supplies the window instead.
    if (status != 0) {
      RunCustomRegion();
    } else {
      RefreshAllPages();
    }
    // Stays enabled even when the dialog was cancelled, because the custom entry is still selected
    // in the combo.
    EnableItem(kRoi, true);
  } else {
    ResolutionEntry entry{};
    bool listed = false;
    if (m_camera != nullptr) {
      const std::vector<ResolutionEntry> presets =
          CameraSettingsAccess::SettingsWithCapability(*m_camera).mCapability.mResolutions;
      // The presets are read again here; a selection at or beyond their count is not applied.
      if (static_cast<size_t>(selection) < presets.size()) {
        entry = presets[selection];
        listed = true;
      }
    }
    // listed is true only when m_camera was non-null, so the camera is dereferenced only when it
    // exists.
    const int status = listed ? m_camera->CameraSetResolutionEx(&entry) : CAMERA_STATUS_BAD_ARGUMENT;
    if (status != 0) DebugTraceA("CameraSetResolutionEx err:%d\n", status);
    // The refresh runs on failure too, so the combo and status go back to what the camera actually
    // uses.
    RefreshAllPages();
    DisableItem(kRoi);
  }
  ShowStatus();
}

void CResolutionPage::OnCustomRegion() { RunCustomRegion(); }

// The dialog starts from the camera's state and runs through the configuration dialog when there
// is one.
void CResolutionPage::RunCustomRegion() {
  CSelectResRectDialog dialog(m_hwnd, m_camera);
  const intptr_t result = RunRegionDialog(*this, dialog, CSelectResRectDialog::kResourceId);
  DebugTraceA("ret:%d\n", static_cast<int>(result));
  // Cancel, a failed run or a lost camera leaves the resolution as it was.
  if (result != IDOK || m_camera == nullptr) return;
  ResolutionEntry entry = dialog.m_result;
  DebugTraceA("------Res index:%x-------\n", static_cast<unsigned>(entry.mIndex));
  // The status is not checked here; the refresh shows whatever resolution the camera ended up
  // with.
  m_camera->CameraSetResolutionEx(&entry);
  RefreshAllPages();
}
