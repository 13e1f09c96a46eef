#pragma once
// "Custom region selection": a modal dialog over a snapshot of the camera in which
// the user picks the metering window of automatic exposure or white balance, by
// dragging in the preview, typing offsets and sizes, or a preset.
//
//   CSelectAreaDialog area(pageHwnd, camera);        // full size = current output size
//   area.m_initial = {left, top, left + width - 1, top + height - 1};
//   if (RunRegionDialog(page, area, CSelectAreaDialog::kResourceId) == IDOK) {
//     ImageRect r = area.m_preview.GetSelection();
//   }
#include "ocx/dialogs/base_dialog.h"
#include "ocx/dialogs/select_img_roi.h"

class CSelectAreaDialog : public CBaseDialog {
 public:
  static constexpr uint16_t kResourceId = 336;

  // The full image is the output size of the camera's current resolution, and the
  // snapshot is taken at that resolution.
  CSelectAreaDialog(Hwnd parent, CameraControl* camera);

  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnInitDialog(Hwnd window) override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // 1044 to 1047 from the selection.
  void UpdateFields();

  void OnLeftChange();
  void OnLeftLeave();
  void OnTopChange();
  void OnTopLeave();
  void OnWidthChange();
  void OnWidthLeave();
  void OnHeightChange();
  void OnHeightLeave();
  void OnMaximum();
  void OnCentered();
  void OnUpperLeft();
  void OnTopRight();
  void OnLowerLeft();
  void OnBottomRight();
  void OnRefreshPicture();

  // --- fields added ---
  CSelectImgROI m_preview;
  int m_fullWidth = 0;
  int m_fullHeight = 0;
  ImageRect m_initial{};

 private:
  bool Focused(int id) const;
  void Preset(int preset);
};

// The six preset selections (0 maximum, 1 centred, 2 upper left, 3 top right,
// 4 lower left, 5 bottom right) of a full size, inclusive.
ImageRect PresetSelection(int preset, int width, int height);
