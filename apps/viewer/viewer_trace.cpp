/*
 * Formats a printf-style trace into a 4096-byte stack buffer, cutting longer text short, then
 * writes it to the debug output.
 */
#include "apps/viewer/viewer_trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/debugout/debug_out.h"

namespace qzcameraapp {

void ViewerTrace(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  qz::debugout::Output(buffer);
}

}  // namespace qzcameraapp
