#pragma once
// Metering windows are kept in the coordinates of the displayed image at the time
// they were set (with that resolution and mirroring as their reference); the metering
// components work in the coordinates of the raw frame of the current stream. This
// maps the first to the second, so a window stays on the same sensor area when the
// resolution or the mirroring changes.
#include <cstdint>

#include "camera/device_records.h"
#include "control/camera_parameter_block.h"

struct SensorRect {
  int32_t mLeft;
  int32_t mTop;
  int32_t mRight;
  int32_t mBottom;
};

// A window whose width or height is not above 0 is no window.
inline bool WindowSet(const WindowRect& window) { return window.mWidth > 0 && window.mHeight > 0; }

// window: left, top, width, height in displayed pixels of the reference entry with
// its mirror and flip flags; sensorMaxWidth/Height: the sensor's full size. No
// window gives {0, 0, 0, 0}.
SensorRect MapWindowToSensor(const WindowRect& window, const ResolutionEntry& reference, int32_t referenceMirror,
                             int32_t referenceFlip, const ResolutionEntry& current, int32_t sensorMaxWidth,
                             int32_t sensorMaxHeight);

// The same window in displayed pixels of the current entry with its mirror and flip
// flags, cut to the current output size.
SensorRect MapWindowToImage(const WindowRect& window, const ResolutionEntry& reference, int32_t referenceMirror,
                            int32_t referenceFlip, const ResolutionEntry& current, int32_t currentMirror,
                            int32_t currentFlip, int32_t sensorMaxWidth, int32_t sensorMaxHeight);
