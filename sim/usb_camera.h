#pragma once
// A simulated USB camera behind the USB driver stand-in: it answers the driver's
// control codes and the camera's vendor requests (with their status bytes) from its
// hardware model, and fills stream pipe reads with frames while its stream is on.
//
// Frames: each frame is one transfer of header (16 bytes on the models that send one)
// plus image bytes. The image size is the frame size the FPGA registers hold (33/34,
// or 1/2 on models 8, 9, 300-302 and 304-306) when set, else the stream set-up's
// frame bytes less the header. A frame goes into the oldest pending read; with no
// read pending it is dropped and counted. Frames come from EmitFrame (tests) or, with
// auto frames on, from a thread at the scene's frame period (free run, or one frame
// per software trigger or trigger pulse when the control word enables triggering).
//
// Scripting: failing requests, wrong status bytes, unplug/replug, short and long
// frames; every control call is kept in a transcript.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/usbdrv/usb_backend.h"
#include "sim/hardware_model.h"
#include "sim/storage_builder.h"
#include "sim/usb/fpga_port.h"

namespace qzsim {

struct SimUsbCameraConfig {
  std::string serial = "SIM0001";
  DeviceModelCode model = 110;
  SensorTypeCode sensorType = 17;
  uint16_t deviceType = 0;         // 0: by model (USB3 for 100-111, USB2 otherwise)
  uint16_t firmwareVersion = 0x1000;
  int eepromLayout = 1;            // USB2 cameras: EEPROM layout 0 or 1
  bool writeStorage = true;        // write identity and configuration into the memory
  bool hasDescription = true;
  std::string description;         // empty: "QZ USB2.0 Camera" / "QZ USB3.0 Camera"
  bool hasDriverVersion = true;
  uint16_t driverVersion[4] = {1, 0, 0, 0};
  bool fpgaLoaded = false;         // the FPGA already runs an accepted design
  bool autoFrames = false;         // a frame thread runs while the stream is on
  // When the stream starts, one frame already waits in the camera and leaves at the
  // host's first read: what the sensor shows at that moment (black while it stands
  // by) is what the host gets first.
  bool frameWaitingAtStart = false;
};

// One control call as the camera saw it.
struct UsbRequestRecord {
  uint32_t code = 0;       // control code
  bool pipe = false;       // made on the stream pipe handle
  // Vendor requests only:
  uint8_t direction = 0;
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  uint16_t inLength = 0;
  uint16_t outLength = 0;
  std::vector<uint8_t> outData;  // the first 64 OUT bytes
  std::vector<uint8_t> reply;    // the first 64 IN bytes returned
  bool ok = false;
  bool IsVendor(uint8_t request) const;
  // e.g. "VR OUT 0xBC wValue=0x0000 wIndex=0x0000 out=4 [00 50 01 00] ok",
  //      "IOCTL 0xFFDCA024 pipe ok"
  std::string ToString() const;
};

enum class FrameResult { kDelivered, kDropped, kNotStreaming };

class SimUsbCamera : public std::enable_shared_from_this<SimUsbCamera> {
 public:
  explicit SimUsbCamera(const SimUsbCameraConfig& config);
  ~SimUsbCamera();
  SimUsbCamera(const SimUsbCamera&) = delete;
  SimUsbCamera& operator=(const SimUsbCamera&) = delete;

  HardwareModel& Hardware() { return hardware_; }
  // The FPGA configuration port (requests 0xE3 and 0xE4) and its configuration flash.
  SimFpgaPort& FpgaPort() { return fpgaPort_; }
  const SimUsbCameraConfig& Config() const { return config_; }
  const StorageContents& Storage() const { return storage_; }
  // Device interface path; the stream pipe is this path followed by "\PIPE0".
  const std::string& InterfacePath() const { return path_; }
  qz::usbdrv::DeviceInterface Interface() const;
  bool HasFrameHeader() const;

  // ---- driver side (the bus) ----
  uint32_t Open(bool pipe, qz::usbdrv::PipeReadQueue* reads,
                std::unique_ptr<qz::usbdrv::BackendEndpoint>* endpoint);

  // ---- plugging ----
  // Unplug: control calls fail, pending reads complete with
  // STATUS_DEVICE_NOT_CONNECTED, handles stay dead; the camera leaves enumeration.
  void Unplug();
  // Replug: the camera is present again and may be opened anew (old handles stay dead).
  void Replug();
  bool Plugged() const;
  bool ControlOpen() const;
  bool PipeOpen() const;
  // Another process holds the camera. The driver then reports the device as opened
  // in its driver information; that byte means exactly this on Linux. Handles of
  // this process never set it: within the process the driver admits one opener per
  // handle kind, and a second opener is refused instead.
  void SetHeldByOtherProcess(bool held);

  // ---- scripted faults ----
  // The next `count` vendor requests with this bRequest (-1: any) fail as a stall.
  void FailNextRequests(int count, int bRequest = -1);
  // The next `count` vendor requests with a status byte and this bRequest (-1: any)
  // answer a wrong status byte.
  void WrongStatusNext(int count, int bRequest = -1);
  // The next frame is `delta` bytes shorter (negative) or longer than it should be.
  void SetNextFrameLengthDelta(int32_t delta);

  // ---- stream ----
  bool Streaming() const;
  bool StreamConfigured() const;
  qz::usbdrv::UsbStreamSetup StreamSetup() const;
  // Bytes of the next frame (header and image), 0 when nothing says how large it is.
  uint32_t FrameBytes() const;
  // Sends one frame now, whatever the trigger mode.
  FrameResult EmitFrame();
  // An edge on the trigger input: one frame in hardware trigger mode (auto frames).
  void PulseTriggerInput();
  void SetAutoFrames(bool on);
  uint64_t DeliveredFrames() const;
  uint64_t DroppedFrames() const;
  uint32_t CameraFrameCounter() const;
  size_t PendingReads() const;
  // Waits (real time, for tests with threads) until at least n reads are pending.
  bool WaitForPendingReads(size_t n, std::chrono::milliseconds timeout);

  // ---- transcript ----
  std::vector<UsbRequestRecord> Transcript() const;
  // Only the vendor requests, as ToString lines.
  std::vector<std::string> VendorTranscript() const;
  void ClearTranscript();

 private:
  class Endpoint;
  struct VendorCall;
  using VendorHandler = bool (SimUsbCamera::*)(VendorCall&);
  struct VendorRow {
    uint8_t bRequest;
    VendorHandler handler;
  };
  static const VendorRow kVendorRows[];

  uint32_t Control(uint64_t generation, bool pipe, uint32_t code, const uint8_t* in,
                   uint32_t inLength, uint8_t* out, uint32_t outLength, uint32_t* returned);
  uint32_t VendorRequest(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t outLength,
                         uint32_t* returned, UsbRequestRecord* record);
  void Record(UsbRequestRecord record);
  void CloseEndpoint(uint64_t generation, bool pipe);
  uint32_t CanRead(uint64_t generation) const;
  void ReadQueued(uint64_t generation, qz::usbdrv::PipeReadQueue* reads);
  void FailPendingReadsLocked(qz::usbdrv::PipeReadQueue* reads);
  FrameResult ProduceFrame();
  void FrameThread();
  void StopFrameThread();
  bool TriggerAllowsFrame();

  // Vendor request handlers; false is a stall.
  bool OnResetCpu(VendorCall& c);
  bool OnEeprom(VendorCall& c);
  bool OnStatusOnly(VendorCall& c);
  bool OnFirmwareVersion(VendorCall& c);
  bool OnStartStream(VendorCall& c);
  bool OnStopStream(VendorCall& c);
  bool OnDeviceType(VendorCall& c);
  bool OnFlashCommand(VendorCall& c);
  bool OnFlashRead(VendorCall& c);
  bool OnFlashWrite(VendorCall& c);
  bool OnI2cStatus(VendorCall& c);
  bool OnSensorWrite(VendorCall& c);
  bool OnSensorRead(VendorCall& c);
  bool OnSensorBus(VendorCall& c);
  bool OnI2c(VendorCall& c);
  bool OnI2cTransfer(VendorCall& c);
  bool OnFpgaWrite(VendorCall& c);
  bool OnFpgaRead(VendorCall& c);
  bool OnWriteD8(VendorCall& c);
  bool OnCoolerDrive(VendorCall& c);
  bool OnTemperature(VendorCall& c);
  bool OnCoolerSetup(VendorCall& c);
  bool OnGpioLevel(VendorCall& c);
  bool OnGpioRead(VendorCall& c);
  bool OnGpioDirection(VendorCall& c);
  bool OnFpgaConfigPort(VendorCall& c);
  bool OnFpgaConfigData(VendorCall& c);

  const SimUsbCameraConfig config_;
  bool frameWaiting_ = false;  // under mutex_: see SimUsbCameraConfig::frameWaitingAtStart
  HardwareModel hardware_;
  SimFpgaPort fpgaPort_{hardware_};
  StorageContents storage_;
  std::string path_;

  // Lock order: streamMutex_ before mutex_; the hardware model's lock is innermost.
  mutable std::mutex streamMutex_;  // the pipe's read queue and frame production
  mutable std::mutex mutex_;        // everything else below
  std::condition_variable readsChanged_;  // with streamMutex_
  qz::usbdrv::PipeReadQueue* pipeReads_ = nullptr;  // of the live pipe endpoint

  bool plugged_ = true;
  uint64_t generation_ = 1;  // handles of an earlier generation are dead
  bool controlClaimed_ = false;
  bool pipeClaimed_ = false;
  bool heldByOtherProcess_ = false;
  bool streaming_ = false;
  bool streamConfigured_ = false;
  qz::usbdrv::UsbStreamSetup setup_ = {};
  int failCount_ = 0;
  int failRequest_ = -1;
  int wrongStatusCount_ = 0;
  int wrongStatusRequest_ = -1;
  int32_t nextFrameDelta_ = 0;
  uint32_t frameCounter_ = 0;
  uint64_t timestampUs_ = 0;
  uint64_t delivered_ = 0;
  uint64_t dropped_ = 0;
  uint32_t triggerPulses_ = 0;
  uint8_t i2cStatus_ = 8;
  uint16_t lastD8_ = 0;
  std::vector<UsbRequestRecord> transcript_;

  std::mutex threadMutex_;  // serialises starting and stopping the frame thread
  std::thread frameThread_;
  std::shared_ptr<std::atomic<bool>> frameThreadStop_;
  std::condition_variable frameWake_;  // with mutex_
};

// BoardId stored for a USB model (0 for a code without one).
uint32_t BoardIdForModel(DeviceModelCode model);

}  // namespace qzsim
