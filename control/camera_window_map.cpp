/*
 * Maps a metering window from displayed pixels of a reference resolution entry onto the current
 * entry's raw frame, and from there into the current displayed image. MapWindowToSensor scales the
 * window by the reference decimation factor. It then places the window on the full sensor, either
 * by the reference offset or mirrored and flipped against the sensor's full size. Next it clips
 * the window at the left and top to the current entry's sensor area and divides by the current
 * decimation factor. MapWindowToImage takes that result, applies the current mirror and flip, and
 * cuts it to the output size. All arithmetic runs in 64 bits before narrowing.
 */
#include "control/camera_window_map.h"

#include <algorithm>
#include <limits>

namespace {

// Stored windows and reference entries come from parameter files: the arithmetic is
// done in 64 bits and the result brought back into the 32-bit range.
int32_t Narrow(int64_t v) {
  // Saturates instead of wrapping: 3000000000 becomes 2147483647 and -3000000000 becomes
  // -2147483648.
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Decimation factor of the third mode; a mode outside 0..3 counts as none.
int64_t Factor(int32_t mode) { return (mode >= 0 && mode <= 3) ? mode + 1 : 1; }

}  // namespace

SensorRect MapWindowToSensor(const WindowRect& window, const ResolutionEntry& reference, int32_t referenceMirror,
                             int32_t referenceFlip, const ResolutionEntry& current, int32_t sensorMaxWidth,
                             int32_t sensorMaxHeight) {
  // A zero or negative width or height gives the empty rectangle before any arithmetic.
  if (!WindowSet(window)) return SensorRect{0, 0, 0, 0};
  // Decimation factors of the reference and the current geometry (third mode).
  const int64_t f = Factor(reference.mDecimation);
  const int64_t g = Factor(current.mDecimation);

  // Reference pixels go to full-sensor pixels: with mode 1 (f = 2), left 100 and offset 8, x is
  // 208.
  int64_t x = f * window.mLeft + reference.mOffsetX;
  int64_t y = f * window.mTop + reference.mOffsetY;
  int64_t w = f * window.mWidth;
  int64_t h = f * window.mHeight;
  // Mirroring measures from the sensor's right edge: full width 1920, left 100, width 200, f = 1
  // and offset 0 give x = 1920 - 300 = 1620.
  if (referenceMirror != 0) x = int64_t{sensorMaxWidth} - (int64_t{window.mLeft} + window.mWidth) * f - reference.mOffsetX;
  if (referenceFlip != 0) y = int64_t{sensorMaxHeight} - f * window.mTop - h - reference.mOffsetY;
  // A window mirrored or flipped past the sensor edge starts at 0 instead of going negative.
  x = std::max<int64_t>(x, 0);
  y = std::max<int64_t>(y, 0);

  const int64_t cx = current.mOffsetX, cy = current.mOffsetY;
  // Compares against the current entry's area on the full sensor, from its offset to offset plus
  // sensor size.
  const bool inside = x >= cx && y >= cy && x + w <= cx + current.mSensorWidth && y + h <= cy + current.mSensorHeight;
  if (!inside) {
    // Clipped only at the left and the top.
    if (x < cx) {
      w += x - cx;
      x = cx;
      // A window lying wholly left of the area leaves w negative, so the width becomes the current
      // sensor width minus the offset.
      if (w < 0) w = current.mSensorWidth - cx;
    }
    if (y < cy) {
      h += y - cy;
      y = cy;
      if (h < 0) h = current.mSensorHeight - cy;
    }
  }
  // After the clipping, x and y are never below cx and cy, so these are never negative; the
  // division truncates, as in (208 - 0) / 2 = 104.
  const int64_t left = (x - cx) / g;
  const int64_t top = (y - cy) / g;
  // Right and bottom are left plus the decimated size: w = 400 with g = 2 gives right = 104 + 200
  // = 304.
  return SensorRect{Narrow(left), Narrow(top), Narrow(left + w / g), Narrow(top + h / g)};
}

SensorRect MapWindowToImage(const WindowRect& window, const ResolutionEntry& reference, int32_t referenceMirror,
                            int32_t referenceFlip, const ResolutionEntry& current, int32_t currentMirror,
                            int32_t currentFlip, int32_t sensorMaxWidth, int32_t sensorMaxHeight) {
  const SensorRect r = MapWindowToSensor(window, reference, referenceMirror, referenceFlip, current, sensorMaxWidth,
                                         sensorMaxHeight);
  // An empty window arrives here as a zero-size rectangle, so w and h are 0.
  int64_t w = int64_t{r.mRight} - r.mLeft;
  int64_t h = int64_t{r.mBottom} - r.mTop;
  int64_t x = r.mLeft;
  int64_t y = r.mTop;
  // Mirroring happens in output pixels: width 640, x 104 and w 200 give 640 - 200 - 104 = 336.
  if (currentMirror != 0) x = current.mWidth - w - x;
  if (currentFlip != 0) y = current.mHeight - h - y;
  x = std::max<int64_t>(x, 0);
  y = std::max<int64_t>(y, 0);
  // Only this step bounds the right and bottom; the sensor mapping clips at the left and top
  // alone.
  if (x + w > current.mWidth) w = current.mWidth - x;
  if (y + h > current.mHeight) h = current.mHeight - y;
  return SensorRect{Narrow(x), Narrow(y), Narrow(x + w), Narrow(y + h)};
}
