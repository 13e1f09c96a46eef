#pragma once
// The library's printf-style trace: at most 255 characters per call, written to
// the debugger-output stand-in only while the process-wide switch is on. Nothing
// in the library turns it on, so the trace is silent unless a tool or test does.
#include <atomic>

namespace qz::measure {

extern std::atomic<bool> DebugTraceEnabled;

void DebugTraceW(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qz::measure
