#pragma once
// An open video input device and the backends that find and open devices.
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/capture_types.h"

namespace qz::capture {

class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;  // implementations stop a running stream first

  virtual const DeviceDescriptor& Descriptor() const = 0;

  // What the device offers: formats, their frame sizes and frame intervals.
  virtual std::vector<PixelFormat> Formats() = 0;
  virtual int GetFormat(StreamFormat* format) = 0;
  // Not while streaming (kCaptureBusy). The device may adjust the size or the
  // interval to the nearest it has; GetFormat tells what it chose.
  virtual int SetFormat(const StreamFormat& format) = 0;

  virtual std::vector<ControlInfo> Controls() = 0;
  virtual int SetControl(uint32_t id, int32_t value) = 0;

  // Starts the stream: callback receives every sound frame as BGR24 on the
  // backend's thread until Stop. kCaptureBusy when already streaming.
  virtual int Start(FrameCallback callback) = 0;
  // Ends the stream and joins the backend's thread: no callback runs after it
  // returns. Harmless when not streaming. Never call it from the callback.
  virtual void Stop() = 0;
  virtual bool Streaming() const = 0;
};

class CaptureBackend {
 public:
  virtual ~CaptureBackend() = default;
  virtual std::string Name() const = 0;
  // The devices present now, in a stable order.
  virtual std::vector<DeviceDescriptor> Enumerate() = 0;
  // Opens a device this backend enumerated; null with *status set on failure.
  virtual std::unique_ptr<CaptureDevice> Open(const DeviceDescriptor& device, int* status) = 0;
};

}  // namespace qz::capture
