#pragma once
// Video input devices other than the maker's cameras (webcams, capture cards):
// what a device offers and what it delivers. Every backend hands its frames to
// the program as top-down BGR24 rows (blue, green, red per pixel) with an explicit
// row stride, whatever the device itself sends.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qz::capture {

// Results: 0 or a negative code of the same values as the camera status codes.
enum CaptureStatus : int {
  kCaptureOk = 0,
  kCaptureFailed = -1,
  kCaptureUnsupported = -4,
  kCaptureBadArgument = -6,
  kCaptureNoDevice = -16,
  kCaptureBusy = -28,
};

constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
// The only format frames are delivered in.
constexpr uint32_t kFourCcBgr24 = FourCc('B', 'G', 'R', '3');
std::string FourCcText(uint32_t fourcc);

// Seconds per frame as a fraction (1/30 for 30 frames per second).
struct FrameInterval {
  uint32_t numerator = 0;
  uint32_t denominator = 0;
  // Frames per second; 0 when the interval is unknown.
  double Fps() const;
  bool operator==(const FrameInterval&) const = default;
};

struct FrameSize {
  int width = 0;
  int height = 0;
  std::vector<FrameInterval> intervals;  // empty when the device names none
};

// One format as the device offers it; frames of any of them arrive as BGR24.
struct PixelFormat {
  uint32_t fourcc = 0;
  std::string description;
  std::vector<FrameSize> sizes;
};

// The format a stream runs in.
struct StreamFormat {
  uint32_t fourcc = 0;
  int width = 0;
  int height = 0;
  FrameInterval interval;  // {0, 0}: the device's choice
  bool operator==(const StreamFormat&) const = default;
};

enum class ControlType { Integer, Boolean, Menu };

struct ControlInfo {
  uint32_t id = 0;
  std::string name;
  ControlType type = ControlType::Integer;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t step = 1;
  int32_t defaultValue = 0;
  int32_t value = 0;
  std::vector<std::pair<int32_t, std::string>> menu;  // Menu: value and its text
};

// A device as enumeration finds it.
struct DeviceDescriptor {
  std::string backend;  // which backend opens it
  std::string id;       // the backend's own key (a device node, a pattern index)
  std::string name;     // the device's own name, as users know it
  std::string bus;      // where it is attached ("usb-0000:00:14.0-1"), may be empty
  bool usb = false;
  uint16_t usbVendor = 0;  // valid when usb
};

// One delivered frame: height rows of width x 3 bytes, top row first, rows
// stride bytes apart. Valid only during the callback.
struct Frame {
  const uint8_t* bgr = nullptr;
  size_t stride = 0;
  int width = 0;
  int height = 0;
  uint64_t sequence = 0;  // counts the device's frames, dropped ones included
  // Bytes from the first row to the end of the last row's pixels.
  size_t Bytes() const { return height > 0 ? stride * static_cast<size_t>(height - 1) + static_cast<size_t>(width) * 3 : 0; }
};

// Called on the backend's own thread, one frame at a time.
using FrameCallback = std::function<void(const Frame&)>;

// The checks every backend applies before a buffer becomes a Frame: a buffer
// the device flagged as damaged, one shorter than its rows, or rows shorter than
// width x 3 are dropped (false) and never reach the program.
bool FrameIsSound(size_t length, int width, int height, size_t stride, bool flaggedError);

}  // namespace qz::capture
