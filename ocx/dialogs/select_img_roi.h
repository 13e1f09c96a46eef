#pragma once
// The preview of the region dialogs: one processed snapshot of the camera scaled
// into a dialog frame, with a selection rectangle the user drags by its edges, its
// eight handles or its inside. The selection is kept in control pixels and in
// image pixels (inclusive edges); moving it tells the dialog (WM_USER+1).
//
//   CSelectImgROI preview;
//   preview.m_camera = camera;  preview.m_imageWidth = 1280;  preview.m_imageHeight = 960;
//   preview.m_resolution = entry;                    // the snapshot's resolution
//   preview.Attach(Item(1040));                       // snapshot, then takes over the frame
//   preview.SetSelection(0, 0, 1279, 959);
//   ImageRect r = preview.GetSelection();
#include <cstdint>
#include <vector>

#include "camera/device_records.h"
#include "ocx/dialogs/base_button.h"
#include "sensors/sensor_records.h"

struct ImageRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const ImageRect&, const ImageRect&) = default;
};

class CSelectImgROI : public CBaseButton {
 public:
  static constexpr UINT kSelectionMoved = qz::dialog::WM_USER + 1;
  static constexpr int kHandle = 4;  // half size of the grab zones

  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnMouseMove(WPARAM keys, int x, int y) override;
  void OnLButtonDown(WPARAM keys, int x, int y) override;
  void OnLButtonUp(WPARAM keys, int x, int y) override;

  // Takes over the dialog control as preview (display = its client area), takes a
  // snapshot with a camera. -1 for a null control.
  int Attach(Hwnd control);
  // A new snapshot into the preview, then a repaint.
  void RefreshPicture();
  // Image coordinates, inclusive; refused silently when it does not fit the display.
  void SetSelection(int left, int top, int right, int bottom);
  ImageRect GetSelection() const;
  // A side typed into one of the region dialogs' fields: a new left or top moves
  // the whole selection, a new width or height moves its far side (inclusive).
  enum class Field { Left, Top, Width, Height };
  void SetSelectionField(Field field, int value);
  // Paints a processed image (RGB8, RGBA8, BGR8, BGRA8 or Mono8, rows packed) into
  // the preview: 0, also without a preview; -1 for another pixel format.
  int SetImage(const FrameHead& head, const uint8_t* pixels);
  // The preview bitmap of the snapshot (what the desktop kept in a memory device
  // context): made by a successful snapshot; tests make it directly.
  void MakePreview(int width, int height);

  // The hit region of a control point: 1 to 9, 0 for none.
  int HitRegion(int x, int y) const;

  // --- fields, in order ---
  COLORREF m_selectionColor = 0x000000FF;
  int m_ctlLeft = 0, m_ctlTop = 0, m_ctlRight = 0, m_ctlBottom = 0;
  qz::dialog::Rect m_display{};
  int m_imgLeft = 0, m_imgTop = 0, m_imgRight = 0, m_imgBottom = 0;
  qz::dialog::Rect m_hit[9] = {};
  int m_changed = 0;
  int m_cursor = 0;  // 0 arrow, 1 vertical, 2 horizontal, 3 NW-SE, 4 NE-SW, 5 move
  int m_dragging = 0;
  qz::dialog::Point m_last{};
  int m_region = 0;
  int m_imageWidth = 0, m_imageHeight = 0;
  int m_displayWidth = 0, m_displayHeight = 0;
  std::vector<uint32_t> m_previewPixels;  // 0x00RRGGBB, m_previewWidth x m_previewHeight
  int m_previewWidth = 0, m_previewHeight = 0;
  bool m_hasPreview = false;
  ResolutionEntry m_resolution{};

 private:
  void Snapshot();
  void ComputeHits();
  void MoveSelection(int left, int top, int right, int bottom);
  void Paint(Hwnd window);
  void Repaint();
};
