#pragma once
// The pages run the region selection dialogs modally through their configuration
// dialog, which ends such a dialog when the camera closes meanwhile; a page shown on
// its own runs it straight on the host. Afterwards the focus goes back to the page,
// and the caller checks its camera again before using it (it is null when the camera
// went away).
#include "ocx/dialogs/base_page.h"

namespace qzocx {

// The dialog's result (IDOK when the user confirmed), 0 when it could not run or the
// camera went away.
intptr_t RunRegionDialog(CBasePage& page, CBaseDialog& dialog, int resourceId);

}  // namespace qzocx
