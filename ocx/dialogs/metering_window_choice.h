#pragma once
// "Reference window settings" of the exposure page and "White balance window
// settings" of the white-balance page: the metering window is drawn in the area
// selection dialog over a snapshot at the camera's current resolution.
#include "ocx/dialogs/base_page.h"

namespace qzocx {

enum class MeteringWindow { Exposure, WhiteBalance };

// Runs the area dialog starting at the window in force and, when the user confirms,
// gives the camera the new window. Nothing happens when the camera cannot say which
// window is in force, or when the dialog is cancelled or the camera went away.
void ChooseMeteringWindow(CBasePage& page, MeteringWindow which);

}  // namespace qzocx
