// comhost built without the window system.
#include <cstdio>

#include "host_window.h"

namespace comhost {

bool RunInWindow(qz::com::IDispatch*, const qz::com::TypeInfo&, const std::vector<Step>&, int, char**) {
  std::fprintf(stderr, "comhost: built without a window system; run without --window\n");
  return false;
}

}  // namespace comhost
