#pragma once
// Diagnostic traces of the camera stack. Silent unless DebugTraceEnabled is set;
// a disabled trace costs one test of the flag and formats nothing.
#include <atomic>
#include <cstdint>

// Process-wide flag, set at start when QZCAM_DEBUG_OUTPUT is (a debugger or a test
// may also set it).
extern std::atomic<uint8_t> DebugTraceEnabled;

// printf-style trace of at most 255 characters; longer text is cut.
// On Linux a wide format's %s takes a narrow string; use %ls for wide strings.
void DebugTraceW(const wchar_t* format, ...);
void DebugTraceA(const char* format, ...) __attribute__((format(printf, 1, 2)));
