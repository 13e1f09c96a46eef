/*
 * Formats a trace into a 1024-byte buffer, cuts it to 255 UTF-16 units and writes it to the debug
 * output while the switch is on.
 */
#include "measure/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "measure/text16.h"
#include "platform/debugout/debug_out.h"

namespace qz::measure {

// The switch starts from the platform's debug-output setting.
std::atomic<bool> DebugTraceEnabled{debugout::DebugOutputSetting()};

void DebugTraceW(const char* format, ...) {
  if (!DebugTraceEnabled.load(std::memory_order_relaxed)) return;
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // The trace buffer holds 256 UTF-16 units: longer text is cut.
  std::u16string text = Utf8ToUtf16(buf);
  if (text.size() > 255) text.resize(255);
  debugout::Output(Utf16ToUtf8(text));
}

}  // namespace qz::measure
