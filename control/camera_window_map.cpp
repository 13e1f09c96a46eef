#include "control/camera_window_map.h"

#include <algorithm>

SensorRect MapWindowToSensor(const WindowRect& window, const ResolutionEntry& reference, int32_t referenceMirror,
                             int32_t referenceFlip, const ResolutionEntry& current, int32_t sensorMaxWidth,
                             int32_t sensorMaxHeight) {
  if (window.mWidth == 0 || window.mHeight == 0) return SensorRect{0, 0, 0, 0};
  // Decimation factors of the reference and the current geometry (third mode).
  const int32_t f = reference.mDecimation + 1;
  const int32_t g = std::max(current.mDecimation + 1, 1);

  int32_t x = f * window.mLeft + reference.mOffsetX;
  int32_t y = f * window.mTop + reference.mOffsetY;
  int32_t w = f * window.mWidth;
  int32_t h = f * window.mHeight;
  if (referenceMirror != 0) x = sensorMaxWidth - (window.mLeft + window.mWidth) * f - reference.mOffsetX;
  if (referenceFlip != 0) y = sensorMaxHeight - f * window.mTop - h - reference.mOffsetY;
  x = std::max(x, 0);
  y = std::max(y, 0);

  const bool inside = x >= current.mOffsetX && y >= current.mOffsetY &&
                      x + w <= current.mOffsetX + current.mSensorWidth &&
                      y + h <= current.mOffsetY + current.mSensorHeight;
  if (!inside) {
    // Clipped only at the left and the top.
    if (x < current.mOffsetX) {
      w += x - current.mOffsetX;
      x = current.mOffsetX;
      if (w < 0) w = current.mSensorWidth - current.mOffsetX;
    }
    if (y < current.mOffsetY) {
      h += y - current.mOffsetY;
      y = current.mOffsetY;
      if (h < 0) h = current.mSensorHeight - current.mOffsetY;
    }
  }
  SensorRect r;
  r.mLeft = (x - current.mOffsetX) / g;
  r.mTop = (y - current.mOffsetY) / g;
  r.mRight = r.mLeft + w / g;
  r.mBottom = r.mTop + h / g;
  return r;
}
