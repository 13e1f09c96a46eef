#pragma once
// The library's printf-style trace: at most 255 characters per call, written to
// the debugger-output stand-in only while the process-wide switch is on: on at
// start when QZCAM_DEBUG_OUTPUT is set, else when a tool or test turns it on.
#include <atomic>

namespace qz::measure {

extern std::atomic<bool> DebugTraceEnabled;

void DebugTraceW(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qz::measure
