#pragma once
// Real video input devices through Video4Linux2. Devices are opened through
// libv4l2, which converts whatever the device sends (YUYV, MJPEG, Bayer...) into
// the BGR24 the program asks for.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/capture_device.h"

namespace qz::capture {

constexpr const char* kV4l2BackendName = "v4l2";

class V4l2Backend : public CaptureBackend {
 public:
  // devRoot holds the device nodes ("video0"...), sysRoot the video4linux class
  // folder that describes them; tests point both at folders of their own.
  explicit V4l2Backend(std::string devRoot = "/dev", std::string sysRoot = "/sys/class/video4linux");

  std::string Name() const override { return kV4l2BackendName; }
  // Nodes named video<N>, by N, that can capture video (metadata nodes are not listed).
  std::vector<DeviceDescriptor> Enumerate() override;
  std::unique_ptr<CaptureDevice> Open(const DeviceDescriptor& device, int* status) override;

  // The USB vendor of node "videoN": the idVendor of the nearest USB device above
  // it in the sysfs tree. False for a device not on USB.
  bool UsbVendorOf(const std::string& node, uint16_t* vendor) const;

 private:
  std::string devRoot_;
  std::string sysRoot_;
};

class V4l2Device : public CaptureDevice {
 public:
  V4l2Device(DeviceDescriptor descriptor, int fd);
  ~V4l2Device() override;

  const DeviceDescriptor& Descriptor() const override { return descriptor_; }
  std::vector<PixelFormat> Formats() override;
  int GetFormat(StreamFormat* format) override;
  int SetFormat(const StreamFormat& format) override;
  std::vector<ControlInfo> Controls() override;
  int SetControl(uint32_t id, int32_t value) override;
  int Start(FrameCallback callback) override;
  void Stop() override;
  bool Streaming() const override { return streaming_.load(); }

 private:
  struct Mapped {
    void* start = nullptr;
    size_t length = 0;
  };
  void Run(FrameCallback callback, int width, int height, size_t stride);
  void ReleaseBuffers();

  DeviceDescriptor descriptor_;
  int fd_ = -1;
  int wakeFd_ = -1;  // eventfd that ends the stream thread's poll
  std::mutex lock_;  // ioctls from the user-interface thread
  std::vector<Mapped> buffers_;
  std::atomic<bool> streaming_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace qz::capture
