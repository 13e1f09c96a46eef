#pragma once
// DebugTraceOut: the measurement program's trace, always on. The text is
// formatted into a zeroed 4096-byte buffer (at most 4095 characters) and goes to
// the debugger output.
namespace quantora {

void DebugTraceOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quantora
