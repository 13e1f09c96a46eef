#pragma once
// The trace functions live with the debugger-output stand-in, below every layer that
// uses them; this name stays for the camera control's own files.
#include "platform/debugout/debug_trace.h"
