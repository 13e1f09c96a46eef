#include "platform/debugout/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "platform/debugout/debug_out.h"

// The setting that sends the traces to stderr also switches them on: a user who
// asks for the diagnostic output gets it without a debugger.
std::atomic<uint8_t> DebugTraceEnabled{qz::debugout::DebugOutputSetting() ? uint8_t{1} : uint8_t{0}};

namespace {
constexpr size_t kTraceChars = 256;
}

void DebugTraceW(const wchar_t* format, ...) {
  if (DebugTraceEnabled.load(std::memory_order_relaxed) == 0 || format == nullptr) return;
  wchar_t buffer[kTraceChars] = {};
  va_list args;
  va_start(args, format);
  // vswprintf reports truncation as -1 but still writes what fits; the terminator
  // is forced so a cut text never runs past the buffer.
  std::vswprintf(buffer, kTraceChars, format, args);
  va_end(args);
  buffer[kTraceChars - 1] = L'\0';
  qz::debugout::OutputWide(buffer);
}

void DebugTraceA(const char* format, ...) {
  if (DebugTraceEnabled.load(std::memory_order_relaxed) == 0 || format == nullptr) return;
  char buffer[kTraceChars] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, kTraceChars, format, args);
  va_end(args);
  buffer[kTraceChars - 1] = '\0';
  qz::debugout::Output(buffer);
}
