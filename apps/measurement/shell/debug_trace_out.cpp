/*
 * Formats with vsnprintf, which cuts the text at 4095 characters and always terminates it. The
 * result then goes to the debugger output.
 */
#include "apps/measurement/shell/debug_trace_out.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "platform/debugout/debug_out.h"

namespace quantora {

void DebugTraceOut(const char* format, ...) {
  char buffer[4096] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  qz::debugout::Output(std::string_view(buffer));
}

}  // namespace quantora
