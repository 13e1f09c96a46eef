#include "ocx/dialogs/metering_window_choice.h"

#include "control/debug_trace.h"

namespace qzocx {

// The area selection dialog comes with the region selection dialogs; until then the
// window in force stays.
void ChooseMeteringWindow(CBasePage& page, MeteringWindow which) {
  (void)page;
  DebugTraceA("metering window %d: no area dialog\n", static_cast<int>(which));
}

}  // namespace qzocx
