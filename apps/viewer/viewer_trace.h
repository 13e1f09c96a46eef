#pragma once
// The viewer's own trace: printf-style text of at most 4095 bytes sent to the
// debugger output, always on (the stack's gated traces are another thing).
namespace qzcameraapp {
void ViewerTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
