/*
 * Synthetic capture devices that paint test pictures on their own thread. PatternBackend holds one
 * config per device and identifies each device by its index in that list. Start spawns Run, which
 * repaints one buffer per frame, optionally paced by the format's interval, and flags every
 * errorEvery-th frame as damaged so FrameIsSound drops it. Sound frames go to the callback. Stop
 * sets stop_ under stopLock_, wakes the wait and joins the thread. Controls are atomics read for
 * each painted frame, so a SetControl shows on the next frame.
 */
#include "platform/capture/pattern_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qz::capture {

namespace {

constexpr int kSquare = 64;  // side of the moving square in pixels

// Eight bar colours, blue-green-red.
constexpr uint8_t kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                 {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {32, 32, 32}};

// The sum is taken in int and clamped, so 200 lifted by 100 gives 255 rather than wrapping.
uint8_t Lift(uint8_t v, int brightness) { return static_cast<uint8_t>(std::min(255, v + brightness)); }

}  // namespace

PatternBackend::PatternBackend(std::vector<PatternDeviceConfig> devices) : devices_(std::move(devices)) {}

// Splits on ';' and skips empty pieces, so "a;;b;" gives two devices named "a" and "b", each with
// the other config fields at their defaults. The loop runs while start <= size so the piece after
// the last ';' is read, and start = end + 1 passes size once end reaches it.
std::vector<PatternDeviceConfig> PatternBackend::FromSetting() {
  std::vector<PatternDeviceConfig> devices;
  const char* setting = std::getenv(kPatternDevicesSetting);
  if (setting == nullptr) return devices;
  std::string text(setting);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    std::string name = text.substr(start, end - start);
    if (!name.empty()) {
      PatternDeviceConfig config;
      config.name = name;
      devices.push_back(config);
    }
    start = end + 1;
  }
  return devices;
}

std::vector<DeviceDescriptor> PatternBackend::Enumerate() {
  std::vector<DeviceDescriptor> list;
  for (size_t i = 0; i < devices_.size(); ++i) {
    DeviceDescriptor d;
    d.backend = kPatternBackendName;
    // The index as text is the id that Open matches.
    d.id = std::to_string(i);
    d.name = devices_[i].name;
    d.bus = devices_[i].bus;
    d.usb = devices_[i].usb;
    d.usbVendor = devices_[i].usbVendor;
    list.push_back(d);
  }
  return list;
}

std::unique_ptr<CaptureDevice> PatternBackend::Open(const DeviceDescriptor& device, int* status) {
  for (size_t i = 0; i < devices_.size(); ++i) {
    // The backend name is checked too, so a descriptor from another backend with the same id is
    // refused.
    if (device.backend == kPatternBackendName && device.id == std::to_string(i)) {
      if (status != nullptr) *status = kCaptureOk;
      return std::make_unique<PatternDevice>(Enumerate()[i], devices_[i]);
    }
  }
  if (status != nullptr) *status = kCaptureNoDevice;
  return nullptr;
}

PatternDevice::PatternDevice(DeviceDescriptor descriptor, PatternDeviceConfig config)
    : descriptor_(std::move(descriptor)), config_(std::move(config)) {
  // A zero alignment would divide by zero in Run's stride rounding.
  if (config_.strideAlign == 0) config_.strideAlign = 1;
  // Without sizes format_ stays zero, and Start then fails because the width is 0.
  if (!config_.sizes.empty()) {
    const FrameSize& first = config_.sizes.front();
    format_ = {kFourCcBgr24, first.width, first.height,
               first.intervals.empty() ? FrameInterval{1, 30} : first.intervals.front()};
  }
}

PatternDevice::~PatternDevice() { Stop(); }

std::vector<PixelFormat> PatternDevice::Formats() {
  return {PixelFormat{kFourCcBgr24, "24-bit BGR", config_.sizes}};
}

int PatternDevice::GetFormat(StreamFormat* format) {
  if (format == nullptr) return kCaptureBadArgument;
  std::lock_guard<std::mutex> lock(lock_);
  *format = format_;
  return kCaptureOk;
}

int PatternDevice::SetFormat(const StreamFormat& format) {
  if (streaming_.load()) return kCaptureBusy;
  if (format.fourcc != kFourCcBgr24) return kCaptureUnsupported;
  for (const FrameSize& size : config_.sizes) {
    if (size.width != format.width || size.height != format.height) continue;
    StreamFormat chosen = format;
    // An interval the size does not list becomes the size's first, or 1/30 when it lists none; a
    // size not offered gives kCaptureBadArgument.
    const bool known = std::find(size.intervals.begin(), size.intervals.end(), format.interval) != size.intervals.end();
    if (!known) chosen.interval = size.intervals.empty() ? FrameInterval{1, 30} : size.intervals.front();
    std::lock_guard<std::mutex> lock(lock_);
    format_ = chosen;
    return kCaptureOk;
  }
  return kCaptureBadArgument;
}

std::vector<ControlInfo> PatternDevice::Controls() {
  std::vector<ControlInfo> list;
  ControlInfo brightness;
  brightness.id = kPatternBrightness;
  brightness.name = "Brightness";
  brightness.maximum = 255;
  brightness.value = brightness_.load();
  list.push_back(brightness);
  ControlInfo moving;
  moving.id = kPatternMoving;
  moving.name = "Moving";
  moving.type = ControlType::Boolean;
  moving.maximum = 1;
  moving.defaultValue = 1;
  moving.value = moving_.load();
  list.push_back(moving);
  ControlInfo kind;
  kind.id = kPatternKind;
  kind.name = "Pattern";
  kind.type = ControlType::Menu;
  kind.maximum = 1;
  kind.value = kind_.load();
  kind.menu = {{0, "Colour bars"}, {1, "Checkerboard"}};
  list.push_back(kind);
  return list;
}

int PatternDevice::SetControl(uint32_t id, int32_t value) {
  switch (id) {
    case kPatternBrightness:
      if (value < 0 || value > 255) return kCaptureBadArgument;
      brightness_ = value;
      return kCaptureOk;
    case kPatternMoving:
      if (value != 0 && value != 1) return kCaptureBadArgument;
      moving_ = value;
      return kCaptureOk;
    case kPatternKind:
      if (value != 0 && value != 1) return kCaptureBadArgument;
      kind_ = value;
      return kCaptureOk;
    default:
      return kCaptureBadArgument;
  }
}

int PatternDevice::Start(FrameCallback callback) {
  if (!callback) return kCaptureBadArgument;
  if (streaming_.load()) return kCaptureBusy;
  if (config_.failStart) return kCaptureFailed;
  StreamFormat format;
  GetFormat(&format);
  if (format.width <= 0 || format.height <= 0) return kCaptureFailed;
  {
    std::lock_guard<std::mutex> lock(stopLock_);
    // Clears a stop left by an earlier Stop so the device can stream again.
    stop_ = false;
  }
  // Set before the thread starts, so a second Start returns kCaptureBusy.
  streaming_ = true;
  thread_ = std::thread(&PatternDevice::Run, this, std::move(callback), format);
  return kCaptureOk;
}

// When not streaming this only sets stop_ and finds nothing to join; stop_ stays true until the
// next Start.
void PatternDevice::Stop() {
  {
    std::lock_guard<std::mutex> lock(stopLock_);
    stop_ = true;
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Cleared only after the join, once no callback can still run.
  streaming_ = false;
}

void PatternDevice::Run(FrameCallback callback, StreamFormat format) {
  const size_t row = static_cast<size_t>(format.width) * 3;
  // Rounds the row up to a multiple of strideAlign: width 10 gives a 30-byte row and, with
  // alignment 16, a 32-byte stride.
  const size_t stride = (row + config_.strideAlign - 1) / config_.strideAlign * config_.strideAlign;
  // One buffer for the life of the stream, as a device's mapped buffers are.
  std::vector<uint8_t> buffer(stride * static_cast<size_t>(format.height), 0);
  // An unknown interval paces at 30 frames per second.
  const double fps = format.interval.Fps() > 0 ? format.interval.Fps() : 30.0;
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps));
  auto due = std::chrono::steady_clock::now();
  uint64_t sequence = 0;
  uint64_t shown = 0;  // the picture's own position: still while not moving
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(stopLock_);
      if (config_.paced) {
        // Due times advance from the stream's start, not from now, so frames that fall behind come
        // back to back until caught up. Unpaced, the loop only checks stop_ and runs as fast as
        // the callback returns.
        due += period;
        stopped_.wait_until(lock, due, [this] { return stop_; });
      }
      if (stop_) break;
    }
    // shown advances only while Moving is on, so a still picture keeps its position while sequence
    // still counts every frame.
    if (moving_.load() != 0) ++shown;
    Paint(buffer.data(), stride, format.width, format.height, shown, brightness_.load(), kind_.load());
    ++sequence;
    made_.fetch_add(1);
    // With errorEvery 3, frames 3, 6 and 9 are dropped and counted in dropped_; sequence still
    // counts them, so the callback sees the gaps.
    const bool damaged = config_.errorEvery != 0 && sequence % config_.errorEvery == 0;
    if (!FrameIsSound(buffer.size(), format.width, format.height, stride, damaged)) {
      dropped_.fetch_add(1);
      continue;
    }
    Frame frame;
    frame.bgr = buffer.data();
    frame.stride = stride;
    frame.width = format.width;
    frame.height = format.height;
    frame.sequence = sequence;
    callback(frame);
  }
}

void PatternDevice::Paint(uint8_t* rows, size_t stride, int width, int height, uint64_t sequence, int brightness,
                          int kind) {
  // The pattern slides 4 pixels per shown frame and wraps after 1024.
  const int shift = static_cast<int>((sequence * 4) % 1024);
  const int band = std::max(1, width / 8);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = rows + stride * static_cast<size_t>(y);
    for (int x = 0; x < width; ++x) {
      uint8_t b;
      uint8_t g;
      uint8_t r;
      if (kind == 1) {
        const bool light = (((x + shift) / 32) + (y / 32)) % 2 == 0;
        b = g = r = light ? 200 : 40;
      } else {
        // Adding half of y to x slants the eight bars; band is at least 1 so narrow frames never
        // divide by zero.
        const int bar = ((x + y / 2 + shift) / band) % 8;
        b = kBars[bar][0];
        g = kBars[bar][1];
        r = kBars[bar][2];
      }
      p[3 * x] = Lift(b, brightness);
      p[3 * x + 1] = Lift(g, brightness);
      p[3 * x + 2] = Lift(r, brightness);
    }
  }
  // The square crosses from left to right along the middle.
  if (width > kSquare && height > kSquare) {
    // The square moves 8 pixels per shown frame and wraps within width - kSquare: at width 640,
    // left runs from 0 to 575.
    const int left = static_cast<int>((sequence * 8) % static_cast<uint64_t>(width - kSquare));
    const int top = (height - kSquare) / 2;
    for (int y = top; y < top + kSquare; ++y) {
      std::memset(rows + stride * static_cast<size_t>(y) + static_cast<size_t>(left) * 3, 255, kSquare * 3);
    }
  }
  // The frame number, one bit per 4-pixel cell of the top row: a test reads it back.
  for (int bit = 0; bit < 32 && (bit + 1) * 4 <= width; ++bit) {
    const uint8_t v = ((sequence >> bit) & 1) != 0 ? 255 : 0;
    std::memset(rows + static_cast<size_t>(bit) * 12, v, 12);
  }
}

}  // namespace qz::capture
