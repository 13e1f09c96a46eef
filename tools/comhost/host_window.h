#pragma once
// comhost's window: a top-level window whose client area the control shows its
// pictures in (handed to the control through IControlWindow before the first
// call). The calls run once the window is up, waits keep the window painting;
// then the window stays until it is closed, or for QZCAM_COMHOST_LINGER_MS
// milliseconds when that is set. QZCAM_COMHOST_SCREENSHOT names a PNG file the
// window is grabbed into at the end. The control is released before the window
// goes, so no picture reaches a window that is gone.
#include <vector>

#include "call_script.h"
#include "platform/com/unknown.h"

namespace comhost {

// The calls' result, or kRefused when the control takes no window.
RunResult RunInWindow(qz::com::ComPtr<qz::com::IDispatch>& object, const qz::com::TypeInfo& type,
                 const std::vector<Step>& steps, const char* title, int argc, char** argv);

}  // namespace comhost
