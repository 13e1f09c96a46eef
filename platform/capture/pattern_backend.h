#pragma once
// Moving-pattern video devices for tests and demonstrations: diagonal colour
// bars that move with every frame, a white square that crosses the picture, and
// the frame number in the top-left row. Each device streams on a thread of its
// own at the interval of its format, like a real device.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/capture_device.h"

namespace qz::capture {

constexpr const char* kPatternBackendName = "pattern";
// Setting naming the pattern devices to offer: names separated by ";".
constexpr const char* kPatternDevicesSetting = "QZCAM_CAPTURE_PATTERN";

// Control ids of a pattern device.
constexpr uint32_t kPatternBrightness = 1;  // 0..255, added to every pixel's base level
constexpr uint32_t kPatternMoving = 2;      // boolean: the pattern moves
constexpr uint32_t kPatternKind = 3;        // menu: 0 bars, 1 checkerboard

struct PatternDeviceConfig {
  std::string name = "Pattern Camera";
  std::string bus = "pattern";
  bool usb = false;
  uint16_t usbVendor = 0;
  std::vector<FrameSize> sizes = {{640, 480, {{1, 30}, {1, 15}}}, {1280, 720, {{1, 30}}}, {641, 481, {{1, 25}}}};
  size_t strideAlign = 4;    // rows padded to a multiple of this many bytes (1: no padding)
  uint32_t errorEvery = 0;   // every n-th frame comes flagged as damaged (0: none)
  bool failStart = false;    // Start fails as a device that cannot stream
  bool paced = true;         // false: frames follow each other as fast as they are taken
};

class PatternBackend : public CaptureBackend {
 public:
  explicit PatternBackend(std::vector<PatternDeviceConfig> devices);
  // The devices the setting names (none without it).
  static std::vector<PatternDeviceConfig> FromSetting();

  std::string Name() const override { return kPatternBackendName; }
  std::vector<DeviceDescriptor> Enumerate() override;
  std::unique_ptr<CaptureDevice> Open(const DeviceDescriptor& device, int* status) override;

 private:
  std::vector<PatternDeviceConfig> devices_;
};

class PatternDevice : public CaptureDevice {
 public:
  PatternDevice(DeviceDescriptor descriptor, PatternDeviceConfig config);
  ~PatternDevice() override;

  const DeviceDescriptor& Descriptor() const override { return descriptor_; }
  std::vector<PixelFormat> Formats() override;
  int GetFormat(StreamFormat* format) override;
  int SetFormat(const StreamFormat& format) override;
  std::vector<ControlInfo> Controls() override;
  int SetControl(uint32_t id, int32_t value) override;
  int Start(FrameCallback callback) override;
  void Stop() override;
  bool Streaming() const override { return streaming_.load(); }

  // Frames made and frames dropped as damaged since the device was opened.
  uint64_t FramesMade() const { return made_.load(); }
  uint64_t FramesDropped() const { return dropped_.load(); }

  // The pattern of frame number `sequence` into rows of the given stride.
  static void Paint(uint8_t* rows, size_t stride, int width, int height, uint64_t sequence, int brightness,
                    int kind);

 private:
  void Run(FrameCallback callback, StreamFormat format);

  DeviceDescriptor descriptor_;
  PatternDeviceConfig config_;
  mutable std::mutex lock_;  // format, controls
  StreamFormat format_;
  std::atomic<int32_t> brightness_{0};
  std::atomic<int32_t> moving_{1};
  std::atomic<int32_t> kind_{0};
  std::atomic<bool> streaming_{false};
  std::atomic<uint64_t> made_{0};
  std::atomic<uint64_t> dropped_{0};
  std::mutex stopLock_;
  std::condition_variable stopped_;
  bool stop_ = false;  // under stopLock_
  std::thread thread_;
};

}  // namespace qz::capture
