#pragma once
// "Select custom resolution": a modal dialog over a snapshot of the camera that
// builds a custom ResolutionEntry (index 255): the region on the sensor, its pixel
// mode (decimation) with the alignment each mode needs, and hardware or software
// scaling. Offsets and sizes are sensor pixels.
//
//   CSelectResRectDialog dialog(pageHwnd, camera);
//   if (RunRegionDialog(page, dialog, CSelectResRectDialog::kResourceId) == IDOK) {
//     camera->CameraSetResolutionEx(&dialog.m_result);
//   }
#include "ocx/dialogs/base_dialog.h"
#include "ocx/dialogs/select_img_roi.h"

class CSelectResRectDialog : public CBaseDialog {
 public:
  static constexpr uint16_t kResourceId = 338;

  CSelectResRectDialog(Hwnd parent, CameraControl* camera);

  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnInitDialog(Hwnd window) override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // The selection into the result (offsets, region size), aligned for the pixel
  // mode, then shown.
  void UpdateFromSelection();

  void OnLeftChange();
  void OnTopChange();
  void OnWidthChange();
  void OnHeightChange();
  void OnFieldLeave();
  void OnMaximum();
  void OnCentered();
  void OnUpperLeft();
  void OnTopRight();
  void OnLowerLeft();
  void OnBottomRight();
  void OnRefreshImage();
  void OnPresetResolution();
  void OnPixelMode();
  void OnHardwareScaling();
  void OnSoftwareScaling();
  void OnHardwareWidthChange();
  void OnHardwareWidthLeave();
  void OnHardwareHeightChange();
  void OnHardwareHeightLeave();
  void OnSoftwareWidthChange();
  void OnSoftwareWidthLeave();
  void OnSoftwareHeightChange();
  void OnSoftwareHeightLeave();

  // --- fields added ---
  CSelectImgROI m_preview;
  int m_fullWidth = 0;
  int m_fullHeight = 0;
  ResolutionEntry m_result{};
  ImageRect m_initial{};

 private:
  bool Focused(int id) const;
  void Preset(int preset);
  void ShowResult();
  void ShowScalingControls();
  int EvenText(int id);
};

// Offsets even, the region a whole number of the mode's units (at least one unit)
// and the output size the region reduced by the mode; another mode changes only
// the offsets.
void AlignResolution(ResolutionEntry* entry);
