/*
 * Lets the user pick the white-balance or auto-exposure window in a selection dialog and writes
 * the choice back to the camera. The current window is read as left, top, width and height, turned
 * into inclusive corners for the dialog, run modally through RunRegionDialog, and the selection is
 * turned back into a width and height. Nothing is written when the read fails, the dialog ends
 * without IDOK, or the camera is gone afterwards.
 */
#include "ocx/dialogs/metering_window_choice.h"

#include "control/camera_control.h"
#include "control/debug_trace.h"
#include "ocx/dialogs/region_dialog_run.h"
#include "ocx/dialogs/select_area_dialog.h"

using namespace qz::dialog;

namespace qzocx {

void ChooseMeteringWindow(CBasePage& page, MeteringWindow which) {
  CameraControl* camera = page.m_camera;
  if (camera == nullptr) return;
  const bool wb = which == MeteringWindow::WhiteBalance;
  int32_t left = 0, top = 0, width = 0, height = 0;
  const int status = wb ? camera->CameraGetWbWindow(&left, &top, &width, &height)
                        : camera->CameraGetAeWindow(&left, &top, &width, &height);
  if (status != 0) return;
  if (wb) DebugTraceA("0 left:%d, top:%d, width:%d, height:%d\n", left, top, width, height);

  CSelectAreaDialog dialog(page.m_hwnd, camera);
  // The corners are inclusive: left 10 with width 100 gives right 109.
  dialog.m_initial = {left, top, left + width - 1, top + height - 1};
  if (RunRegionDialog(page, dialog, CSelectAreaDialog::kResourceId) != IDOK) return;
  camera = page.m_camera;  // null when the camera closed while the dialog ran
  if (camera == nullptr) return;
  const ImageRect selection = dialog.m_preview.GetSelection();
  // The inverse of the conversion above: right 109 minus left 10, plus 1, gives a width of 100.
  const int32_t newWidth = selection.right - selection.left + 1;
  const int32_t newHeight = selection.bottom - selection.top + 1;
  if (wb) {
    DebugTraceA("10 :left:%d, top:%d, width:%d, height:%d\n", selection.left, selection.top, newWidth, newHeight);
    camera->CameraSetWbWindow(selection.left, selection.top, newWidth, newHeight);
  } else {
    camera->CameraSetAeWindow(selection.left, selection.top, newWidth, newHeight);
  }
}

}  // namespace qzocx
