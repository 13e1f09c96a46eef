#pragma once
// comhost's window: a top-level window whose client area the control shows its
// pictures in. The calls run once the window is up; the window stays until it is
// closed (or, with QZCAM_COMHOST_LINGER_MS set, that many milliseconds after the
// last call). Without the window system the host says so and runs nothing.
#include <vector>

#include "call_script.h"

namespace comhost {

bool RunInWindow(qz::com::IDispatch* object, const qz::com::TypeInfo& type, const std::vector<Step>& steps, int argc,
                 char** argv);

}  // namespace comhost
