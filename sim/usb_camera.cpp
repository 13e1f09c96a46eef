/*
 * Simulates one USB camera as the driver backend sees it: interface path and description, control
 * and pipe handles, IOCTLs, firmware vendor requests and a frame stream. Open hands out Endpoint
 * objects stamped with the current generation, and Unplug bumps the generation so every older
 * endpoint reports the device gone. Control checks IOCTLs, and VendorRequest decodes the vendor
 * header, applies scripted faults and dispatches through kVendorRows to handlers that drive the
 * hardware model or the FPGA configuration port. Every call lands in a bounded transcript.
 * ProduceFrame writes frames into reads claimed from the pipe's queue, driven by the frame thread,
 * ReadQueued or EmitFrame. Where both locks are held, streamMutex_ comes before mutex_.
 */
#include "sim/usb_camera.h"

#include "sim/factory_config.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sensors/sensor_factory.h"
#include "sim/machxo2.h"

namespace qzsim {

using namespace qz::usbdrv;

namespace {

constexpr size_t kTranscriptLimit = 200000;  // older half dropped beyond this
// Cap on the out-data and reply bytes kept in each transcript record; longer transfers keep only
// their first 64 bytes.
constexpr size_t kRecordBytes = 64;
constexpr uint8_t kStatusOk0 = 0;
constexpr uint8_t kStatusOk8 = 8;
constexpr uint8_t kStatusI2cNack = 0x20;
// Frame header layout: the microsecond timestamp as low then high 32-bit word, then the frame
// number, then four zero bytes.
constexpr uint32_t kFrameHeaderBytes = 16;
// Interface class of the camera driver (a value of the driver).
constexpr const char* kInterfaceClass = "{6c1a2e7d-0b3f-4e59-a1d4-9f2c5b7e8a31}";
constexpr uint16_t kVendorId = 0xF5C0;

bool InRange(DeviceModelCode m, DeviceModelCode lo, DeviceModelCode hi) { return m >= lo && m <= hi; }

// Models whose frame size sits in FPGA registers 1/2 instead of 33/34.
bool GroupA(DeviceModelCode m) { return m == 8 || m == 9 || InRange(m, 300, 302) || InRange(m, 304, 306); }

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct BoardRow {
  uint32_t boardId;
  DeviceModelCode model;
};
// Model-to-board-id table. BoardIdForModel returns the first row whose model matches, and 0 for a
// model not listed.
constexpr BoardRow kBoardIds[] = {
    {0xAA000001, 1},   {0xAA010001, 2},   {0xAA010002, 3},   {0xAA020001, 4},
    {0xAA030001, 6},   {0xAA030002, 5},   {0xAA040001, 300}, {0xAA040002, 305},
    {0xAA050001, 301}, {0xAA060001, 302}, {0xAA070001, 303}, {0xAA080001, 304},
    {0xAA090001, 7},   {0xAA0A0001, 306}, {0xAA0B0001, 8},   {0xAA0C0001, 9},
    {0xAA210001, 100}, {0xAA220001, 103}, {0xAA220002, 102}, {0xAA220003, 101},
    {0xAA220004, 104}, {0xAA220005, 105}, {0xAA220006, 106}, {0xAA220007, 107},
    {0xAA220008, 108}, {0xAA220009, 109}, {0xAA22000A, 110}, {0xAA22000B, 111},
};

// A non-zero deviceType in the config overrides the default. Otherwise models 100 to 111 are USB3
// and all others USB2.
uint16_t DeviceTypeFor(const SimUsbCameraConfig& config) {
  if (config.deviceType != 0) return config.deviceType;
  return InRange(config.model, 100, 111) ? DEVICE_TYPE_USB3 : DEVICE_TYPE_USB2;
}

HardwareIdentity IdentityFor(const SimUsbCameraConfig& config) {
  HardwareIdentity id;
  id.deviceType = DeviceTypeFor(config);
  id.firmwareVersion = config.firmwareVersion;
  // The board id comes from kBoardIds, so an unlisted model gets 0.
  id.boardId = BoardIdForModel(config.model);
  id.model = config.model;
  id.sensorType = config.sensorType;
  return id;
}

}  // namespace

uint32_t BoardIdForModel(DeviceModelCode model) {
  for (const BoardRow& row : kBoardIds) {
    if (row.model == model) return row.boardId;
  }
  return 0;
}

// ---------------------------------------------------------------- records

bool UsbRequestRecord::IsVendor(uint8_t request) const {
  return code == IOCTL_USBCAM_VENDOR_REQUEST && bRequest == request;
}

std::string UsbRequestRecord::ToString() const {
  char text[160];
  if (code != IOCTL_USBCAM_VENDOR_REQUEST) {
    // Non-vendor calls show only the IOCTL code, whether it came on the pipe handle, and the
    // outcome.
    std::snprintf(text, sizeof(text), "IOCTL 0x%08X%s %s", code, pipe ? " pipe" : "", ok ? "ok" : "failed");
    return text;
  }
  std::string s;
  if (direction == kVendorDirectionOut) {
    std::snprintf(text, sizeof(text), "VR OUT 0x%02X wValue=0x%04X wIndex=0x%04X out=%u", bRequest,
                  wValue, wIndex, outLength);
    s = text;
    if (!outData.empty()) {
      s += " [";
      // At most 8 out bytes are shown, then " ...". out= is the header's length, which can exceed
      // what the record holds, since records keep at most 64 bytes. Example: VR OUT 0xD4
      // wValue=0x0040 wIndex=0x0000 out=3 [01 02 03] ok.
      const size_t shown = std::min<size_t>(outData.size(), 8);
      for (size_t i = 0; i < shown; ++i) {
        std::snprintf(text, sizeof(text), i ? " %02X" : "%02X", outData[i]);
        s += text;
      }
      if (outData.size() > shown) s += " ...";
      s += "]";
    }
  } else {
    std::snprintf(text, sizeof(text), "VR IN 0x%02X wValue=0x%04X wIndex=0x%04X in=%u", bRequest, wValue,
                  wIndex, inLength);
    s = text;
  }
  s += ok ? " ok" : " failed";
  return s;
}

// ---------------------------------------------------------------- endpoint

class SimUsbCamera::Endpoint : public BackendEndpoint {
 public:
  // The shared_ptr keeps a camera alive while any of its handles is open, even after the bus drops
  // it.
  Endpoint(std::shared_ptr<SimUsbCamera> camera, uint64_t generation, bool pipe, PipeReadQueue* reads)
      : camera_(std::move(camera)), generation_(generation), pipe_(pipe), reads_(reads) {}
  // Closing releases the claim for this handle kind only if no unplug happened since the open; see
  // CloseEndpoint.
  ~Endpoint() override { camera_->CloseEndpoint(generation_, pipe_); }
  uint32_t Control(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t outLength,
                   uint32_t* returned) override {
    return camera_->Control(generation_, pipe_, code, in, inLength, out, outLength, returned);
  }
  // A control handle cannot read; a pipe handle asks whether its generation is still live.
  uint32_t CanRead() override { return pipe_ ? camera_->CanRead(generation_) : ERROR_INVALID_FUNCTION; }
  void ReadQueued() override {
    if (pipe_) camera_->ReadQueued(generation_, reads_);
  }

 private:
  std::shared_ptr<SimUsbCamera> camera_;
  const uint64_t generation_;
  const bool pipe_;
  PipeReadQueue* const reads_;
};

struct SimUsbCamera::VendorCall {
  uint8_t direction;
  uint8_t bRequest;
  uint16_t wValue;
  uint16_t wIndex;
  uint16_t inLength;
  uint16_t outLength;
  const uint8_t* outData;
  uint8_t* reply;        // inLength bytes, zeroed
  int statusIndex = -1;  // the reply byte that is a status byte

  bool In(uint16_t length) const { return direction == kVendorDirectionIn && inLength == length; }
  bool Out() const { return direction == kVendorDirectionOut; }
  // Marks reply[index] as the status byte, which the wrong-status fault in VendorRequest may later
  // corrupt. It always returns true, so handlers can end with it.
  bool Status(uint8_t value, int index = 0) {
    reply[index] = value;
    statusIndex = index;
    return true;
  }
};

// Every vendor request the camera firmware knows; anything else stalls.
const SimUsbCamera::VendorRow SimUsbCamera::kVendorRows[] = {
    {0xA0, &SimUsbCamera::OnResetCpu},        {0xA9, &SimUsbCamera::OnEeprom},
    {0xB0, &SimUsbCamera::OnStatusOnly},      {0xB6, &SimUsbCamera::OnFirmwareVersion},
    {0xB7, &SimUsbCamera::OnStartStream},     {0xB8, &SimUsbCamera::OnStopStream},
    {0xB9, &SimUsbCamera::OnDeviceType},      {0xBC, &SimUsbCamera::OnFlashCommand},
    {0xBD, &SimUsbCamera::OnFlashRead},       {0xBE, &SimUsbCamera::OnFlashWrite},
    {0xC2, &SimUsbCamera::OnI2cStatus},       {0xD0, &SimUsbCamera::OnSensorWrite},
    {0xD1, &SimUsbCamera::OnSensorRead},      {0xD3, &SimUsbCamera::OnSensorBus},
    {0xD4, &SimUsbCamera::OnI2c},             {0xD5, &SimUsbCamera::OnI2cTransfer},
    {0xD6, &SimUsbCamera::OnFpgaWrite},       {0xD7, &SimUsbCamera::OnFpgaRead},
    {0xD8, &SimUsbCamera::OnWriteD8},         {0xDA, &SimUsbCamera::OnCoolerDrive},
    {0xDB, &SimUsbCamera::OnTemperature},     {0xDC, &SimUsbCamera::OnCoolerSetup},
    {0xE0, &SimUsbCamera::OnGpioLevel},       {0xE1, &SimUsbCamera::OnGpioRead},
    {0xE2, &SimUsbCamera::OnGpioDirection},   {0xE3, &SimUsbCamera::OnFpgaConfigPort},
    {0xE4, &SimUsbCamera::OnFpgaConfigData},
};

// ---------------------------------------------------------------- construction

SimUsbCamera::SimUsbCamera(const SimUsbCameraConfig& config)
    : config_(config), hardware_(IdentityFor(config)) {
  // Model and friendly names follow QZ<model>-<chip>. A sensor type with no table entry gives, for
  // model 2, "QZ2-SENSOR".
  const uint16_t type = DeviceTypeFor(config);
  const bool usb3 = type == DEVICE_TYPE_USB3;
  const SensorTypeEntry* sensor = FindSensorType(config.sensorType);
  const std::string chip = sensor ? sensor->name : "SENSOR";
  char text[64];
  std::snprintf(text, sizeof(text), "QZ%d-%s", config.model, chip.c_str());
  storage_.serial = config.serial;
  storage_.modelName = text;
  storage_.friendlyName = text;
  storage_.seriesName = usb3 ? "QZ USB3" : "QZ USB2";
  storage_.interfaceText = usb3 ? "USB3.0" : "USB2.0";
  // typeWord packs the device type into the high half and the low 16 bits of the sensor type into
  // the low half.
  storage_.typeWord = (uint32_t{type} << 16) | (static_cast<uint32_t>(config.sensorType) & 0xFFFF);
  storage_.sensorType = config.sensorType;
  // A chip name ending in 'M' selects the mono variant of the factory configuration.
  storage_.config = FactoryPropertyConfig(config.sensorType, !chip.empty() && chip.back() == 'M');
  storage_.config.mBoardId = BoardIdForModel(config.model);
  // Storage is written only when asked. USB3 cameras get flash blocks, and USB2 cameras an EEPROM
  // layout, where any non-zero eepromLayout selects layout 1.
  if (config.writeStorage) {
    if (usb3) {
      WriteFlashBlocks(hardware_, FlashLayoutFor(type, ""), storage_);
    } else {
      WriteEepromLayout(hardware_, config.eepromLayout == 0 ? 0 : 1, storage_);
    }
  }
  // A camera configured as loaded starts with a design running at the model's accepted version,
  // without going through the configuration port.
  if (config.fpgaLoaded) hardware_.SetFpgaConfigured(AcceptedFpgaVersion(config.model, config.sensorType));
  // USB2 cameras carry a MachXO2 on their I2C bus.
  if (type == DEVICE_TYPE_USB2) hardware_.AttachI2cSlave(0x40, std::make_shared<SimMachXO2>());
  // Example: model 300 gives ...#vid_f5c0&pid_012c#<serial>#<class>, since the product id is the
  // model's low 16 bits in hex.
  std::snprintf(text, sizeof(text), "\\\\?\\usb#vid_%04x&pid_%04x#", kVendorId,
                static_cast<unsigned>(config.model) & 0xFFFF);
  path_ = std::string(text) + config.serial + "#" + kInterfaceClass;
  // The frame thread starts last, once every member it reads has been set.
  if (config.autoFrames) SetAutoFrames(true);
}

// The frame thread captures this, so it must be joined before the members are destroyed.
SimUsbCamera::~SimUsbCamera() { StopFrameThread(); }

DeviceInterface SimUsbCamera::Interface() const {
  DeviceInterface info;
  info.path = path_;
  info.hasDescription = config_.hasDescription;
  if (config_.hasDescription) {
    // Without a configured description, the default text depends on the device type.
    info.description = !config_.description.empty() ? config_.description
                       : DeviceTypeFor(config_) == DEVICE_TYPE_USB3 ? "QZ USB3.0 Camera"
                                                                    : "QZ USB2.0 Camera";
  }
  info.hasDriverVersion = config_.hasDriverVersion;
  std::copy(std::begin(config_.driverVersion), std::end(config_.driverVersion), info.driverVersion);
  return info;
}

bool SimUsbCamera::HasFrameHeader() const {
  const DeviceModelCode m = config_.model;
  // Models with a 16-byte frame header; within 100 to 111, only model 109 has none.
  return InRange(m, 1, 9) || InRange(m, 100, 108) || m == 110 || m == 111 || InRange(m, 300, 306);
}

// ---------------------------------------------------------------- open, close, plug

uint32_t SimUsbCamera::Open(bool pipe, PipeReadQueue* reads, std::unique_ptr<BackendEndpoint>* endpoint) {
  // A pipe handle needs a read queue to deliver frames into.
  if (endpoint == nullptr || (pipe && reads == nullptr)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> streamLock(streamMutex_);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!plugged_) return ERROR_FILE_NOT_FOUND;
  // Claims are per kind, so one control and one pipe handle may be open together. A second handle
  // of either kind is denied until the first closes or the camera is unplugged.
  bool& claimed = pipe ? pipeClaimed_ : controlClaimed_;
  if (claimed) return ERROR_ACCESS_DENIED;  // the driver allows one opener per handle kind
  claimed = true;
  if (pipe) pipeReads_ = reads;
  *endpoint = std::make_unique<Endpoint>(shared_from_this(), generation_, pipe, reads);
  return ERROR_SUCCESS;
}

void SimUsbCamera::CloseEndpoint(uint64_t generation, bool pipe) {
  std::lock_guard<std::mutex> streamLock(streamMutex_);
  std::lock_guard<std::mutex> lock(mutex_);
  if (generation != generation_) return;  // a dead handle: its claim went with the unplug
  if (pipe) {
    pipeClaimed_ = false;
    pipeReads_ = nullptr;
  } else {
    controlClaimed_ = false;
  }
}

// Drains the queue: each read that can still be claimed completes with STATUS_DEVICE_NOT_CONNECTED
// and no data. Callers hold streamMutex_ but not mutex_.
void SimUsbCamera::FailPendingReadsLocked(PipeReadQueue* reads) {
  if (reads == nullptr) return;
  qz::iocp::Overlapped* ov = nullptr;
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  while (reads->ClaimRead(&ov, &buffer, &capacity)) reads->CompleteRead(ov, STATUS_DEVICE_NOT_CONNECTED, 0);
}

void SimUsbCamera::Unplug() {
  std::lock_guard<std::mutex> streamLock(streamMutex_);
  PipeReadQueue* reads = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unplugging twice is a no-op.
    if (!plugged_) return;
    plugged_ = false;
    // Bumping the generation retires every endpoint opened so far, and their claims are dropped
    // now, not when they close.
    ++generation_;
    controlClaimed_ = pipeClaimed_ = false;
    streaming_ = false;
    streamConfigured_ = false;
    reads = pipeReads_;
    pipeReads_ = nullptr;
  }
  // Pending reads are failed after mutex_ is released but still under streamMutex_, so
  // ProduceFrame cannot claim one in between.
  FailPendingReadsLocked(reads);
  // Wakes WaitForPendingReads so it rechecks the now-empty queue.
  readsChanged_.notify_all();
}

void SimUsbCamera::Replug() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replug only marks the camera present. Endpoints from before the unplug stay dead because their
  // generation is old, and the stream must be set up and started again.
  plugged_ = true;
}

bool SimUsbCamera::Plugged() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return plugged_;
}

bool SimUsbCamera::ControlOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return controlClaimed_;
}

void SimUsbCamera::SetHeldByOtherProcess(bool held) {
  std::lock_guard<std::mutex> lock(mutex_);
  heldByOtherProcess_ = held;
}

bool SimUsbCamera::PipeOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pipeClaimed_;
}

// ---------------------------------------------------------------- scripting

void SimUsbCamera::FailNextRequests(int count, int bRequest) {
  std::lock_guard<std::mutex> lock(mutex_);
  // count calls fail with ERROR_GEN_FAILURE; a negative bRequest makes the fault apply to any
  // vendor request.
  failCount_ = count;
  failRequest_ = bRequest;
}

void SimUsbCamera::WrongStatusNext(int count, int bRequest) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The next count status bytes, for a matching request or any request when bRequest is negative,
  // are XORed with 0x5A.
  wrongStatusCount_ = count;
  wrongStatusRequest_ = bRequest;
}

void SimUsbCamera::SetNextFrameLengthDelta(int32_t delta) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Added once to the next frame's length, then reset to zero by ProduceFrame.
  nextFrameDelta_ = delta;
}

// ---------------------------------------------------------------- control calls

void SimUsbCamera::Record(UsbRequestRecord record) {
  // Called with mutex_ held by Control. Example: at 200000 records the oldest 100000 are erased,
  // leaving 100001 after the push.
  if (transcript_.size() >= kTranscriptLimit) {
    transcript_.erase(transcript_.begin(), transcript_.begin() + kTranscriptLimit / 2);
  }
  transcript_.push_back(std::move(record));
}

// mutex_ is held for the whole call, so vendor handlers run under it. Every call, failed or not,
// becomes one transcript record.
uint32_t SimUsbCamera::Control(uint64_t generation, bool pipe, uint32_t code, const uint8_t* in,
                               uint32_t inLength, uint8_t* out, uint32_t outLength, uint32_t* returned) {
  std::lock_guard<std::mutex> lock(mutex_);
  *returned = 0;
  UsbRequestRecord record;
  record.code = code;
  record.pipe = pipe;
  uint32_t error = ERROR_SUCCESS;
  // bcdUSB is derived from the device type and reported in both the driver info and the device
  // descriptor.
  const uint16_t bcdUsb = DeviceTypeFor(config_) == DEVICE_TYPE_USB3 ? 0x0300 : 0x0200;
  // A handle from before an unplug, or any handle while unplugged, gets
  // ERROR_DEVICE_NOT_CONNECTED. The vendor header is still decoded so the transcript shows what
  // was tried.
  if (!plugged_ || generation != generation_) {
    error = ERROR_DEVICE_NOT_CONNECTED;
    if (code == IOCTL_USBCAM_VENDOR_REQUEST && inLength >= sizeof(UsbVendorRequestHeader)) {
      record.direction = in[0];
      record.bRequest = in[1];
      record.wValue = Le16(in + 2);
      record.wIndex = Le16(in + 4);
    }
  } else {
    switch (code) {
      case IOCTL_USBCAM_RESET_DEVICE:
        if (pipe) {
          error = ERROR_INVALID_FUNCTION;
        } else {
          streaming_ = false;  // a port reset restarts the camera's USB side
        }
        break;
      case IOCTL_USBCAM_RESET_PIPE:
        // Resetting the pipe is accepted on a pipe handle and changes nothing.
        if (!pipe) error = ERROR_INVALID_FUNCTION;
        break;
      case IOCTL_USBCAM_STREAM_SETUP:
        if (!pipe) {
          error = ERROR_INVALID_FUNCTION;
        } else if (inLength != sizeof(UsbStreamSetup)) {
          error = ERROR_INVALID_PARAMETER;
        } else {
          // setup_ is kept for FrameBytes, which falls back to its frameBytes when the FPGA
          // registers hold no image size.
          std::memcpy(&setup_, in, sizeof(setup_));
          streamConfigured_ = true;
        }
        break;
      case IOCTL_USBCAM_GET_DRIVER_INFO:
        if (pipe) {
          error = ERROR_INVALID_FUNCTION;
        } else if (outLength < kDriverInfoReplyBytes) {
          error = ERROR_INSUFFICIENT_BUFFER;
        } else {
          std::memset(out, 0, kDriverInfoReplyBytes);
          // Driver version as major in the high and minor in the low 16 bits, followed by bcdUSB.
          PutLe32(out, (uint32_t{config_.driverVersion[0]} << 16) | config_.driverVersion[1]);
          PutLe32(out + 4, bcdUsb);
          // Opened by another client (process), not by the handle asking.
          out[kDriverInfoOpenedOffset] = heldByOtherProcess_ ? 1 : 0;
          const char* name = "QZUsbCam";
          // The name is written as little-endian UTF-16 code units, cut to kDriverInfoNameChars.
          // The rest of the reply stays zero from the memset.
          for (size_t i = 0; name[i] && i < kDriverInfoNameChars; ++i) {
            PutLe16(out + kDriverInfoNameOffset + 2 * i, static_cast<uint16_t>(name[i]));
          }
          *returned = kDriverInfoReplyBytes;
        }
        break;
      case IOCTL_USBCAM_GET_DEVICE_DESCRIPTOR:
        if (pipe) {
          error = ERROR_INVALID_FUNCTION;
        } else if (outLength < kDeviceDescriptorBytes) {
          error = ERROR_INSUFFICIENT_BUFFER;
        } else {
          // A standard 18-byte USB device descriptor: vendor-specific class 0xFF and a control
          // packet size of 2^9 bytes on USB3 or 64 on USB2. It then holds the vendor id, the model
          // as product id, the firmware version as bcdDevice, string indices 1 to 3 and one
          // configuration.
          const uint8_t descriptor[kDeviceDescriptorBytes] = {
              18, 1, static_cast<uint8_t>(bcdUsb & 0xFF), static_cast<uint8_t>(bcdUsb >> 8),
              0xFF, 0, 0, static_cast<uint8_t>(bcdUsb >= 0x300 ? 9 : 64),
              kVendorId & 0xFF, kVendorId >> 8,
              static_cast<uint8_t>(config_.model & 0xFF), static_cast<uint8_t>((config_.model >> 8) & 0xFF),
              static_cast<uint8_t>(config_.firmwareVersion & 0xFF), static_cast<uint8_t>(config_.firmwareVersion >> 8),
              1, 2, 3, 1};
          std::memcpy(out, descriptor, sizeof(descriptor));
          *returned = kDeviceDescriptorBytes;
        }
        break;
      case IOCTL_USBCAM_VENDOR_REQUEST:
        if (pipe) {
          error = ERROR_INVALID_FUNCTION;
        } else {
          error = VendorRequest(in, inLength, out, outLength, returned, &record);
        }
        break;
      default:
        error = ERROR_INVALID_FUNCTION;
        break;
    }
  }
  record.ok = error == ERROR_SUCCESS;
  Record(std::move(record));
  return error;
}

uint32_t SimUsbCamera::VendorRequest(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t outLength,
                                     uint32_t* returned, UsbRequestRecord* record) {
  // Header layout: direction, bRequest, then little-endian wValue, wIndex, inLength and outLength,
  // with any OUT data following.
  if (inLength < sizeof(UsbVendorRequestHeader)) return ERROR_INVALID_PARAMETER;
  VendorCall call{};
  call.direction = in[0];
  call.bRequest = in[1];
  call.wValue = Le16(in + 2);
  call.wIndex = Le16(in + 4);
  call.inLength = Le16(in + 6);
  call.outLength = Le16(in + 8);
  call.outData = in + sizeof(UsbVendorRequestHeader);
  record->direction = call.direction;
  record->bRequest = call.bRequest;
  record->wValue = call.wValue;
  record->wIndex = call.wIndex;
  record->inLength = call.inLength;
  record->outLength = call.outLength;
  // The header must agree with itself and with the buffers it came with.
  if (call.direction == kVendorDirectionIn) {
    // An IN request carries only the header and needs room for inLength reply bytes. An OUT
    // request's buffer must be exactly the header plus outLength, and any other direction is
    // rejected.
    if (call.outLength != 0 || inLength != sizeof(UsbVendorRequestHeader)) return ERROR_INVALID_PARAMETER;
    if (outLength < call.inLength) return ERROR_INSUFFICIENT_BUFFER;
  } else if (call.direction == kVendorDirectionOut) {
    if (call.inLength != 0 || inLength != sizeof(UsbVendorRequestHeader) + call.outLength) {
      return ERROR_INVALID_PARAMETER;
    }
    record->outData.assign(call.outData, call.outData + std::min<size_t>(call.outLength, kRecordBytes));
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  // Scripted failures are counted after the header checks but before the table lookup, so even an
  // unknown request uses one up.
  if (failCount_ > 0 && (failRequest_ < 0 || failRequest_ == call.bRequest)) {
    --failCount_;
    return ERROR_GEN_FAILURE;
  }
  const VendorRow* row = nullptr;
  // Linear scan of the table; a bRequest not listed stalls.
  for (const VendorRow& r : kVendorRows) {
    if (r.bRequest == call.bRequest) row = &r;
  }
  if (row == nullptr) return ERROR_GEN_FAILURE;
  // Handlers see a zeroed reply, so any fields they do not write read as 0.
  if (call.inLength) std::memset(out, 0, call.inLength);
  call.reply = out;
  if (!(this->*row->handler)(call)) return ERROR_GEN_FAILURE;
  // Only replies that marked a status byte are corrupted, and only those use up the fault count.
  if (call.statusIndex >= 0 && wrongStatusCount_ > 0 &&
      (wrongStatusRequest_ < 0 || wrongStatusRequest_ == call.bRequest)) {
    --wrongStatusCount_;
    out[call.statusIndex] = static_cast<uint8_t>(out[call.statusIndex] ^ 0x5A);
  }
  *returned = call.inLength;
  record->reply.assign(out, out + std::min<size_t>(call.inLength, kRecordBytes));
  return ERROR_SUCCESS;
}

// ---------------------------------------------------------------- vendor requests

bool SimUsbCamera::OnResetCpu(VendorCall& c) {
  if (!c.Out() || c.wValue != 0xE600 || c.outLength != 1) return false;
  // A byte of 1 stops the stream; any other value leaves it as it is.
  if (c.outData[0] == 1) streaming_ = false;  // bridge CPU held in reset
  return true;
}

bool SimUsbCamera::OnEeprom(VendorCall& c) {
  if (c.Out()) return hardware_.WriteEeprom(c.wValue, c.outData, c.outLength);
  // An IN read of zero bytes stalls.
  return c.inLength != 0 && hardware_.ReadEeprom(c.wValue, c.reply, c.inLength);
}

bool SimUsbCamera::OnStatusOnly(VendorCall& c) { return c.In(1) && c.Status(kStatusOk0); }

bool SimUsbCamera::OnFirmwareVersion(VendorCall& c) {
  if (!c.In(2)) return false;
  PutLe16(c.reply, hardware_.Identity().firmwareVersion);
  return true;
}

bool SimUsbCamera::OnStartStream(VendorCall& c) {
  if (!c.In(1)) return false;
  // frameWaiting_ is armed only when a stopped stream starts. A repeated start keeps whatever
  // ReadQueued has already consumed.
  if (!streaming_) frameWaiting_ = config_.frameWaitingAtStart;
  streaming_ = true;
  return c.Status(kStatusOk0);
}

bool SimUsbCamera::OnStopStream(VendorCall& c) {
  if (!c.In(1)) return false;
  streaming_ = false;
  return c.Status(kStatusOk0);
}

bool SimUsbCamera::OnDeviceType(VendorCall& c) {
  if (!c.In(2)) return false;
  PutLe16(c.reply, hardware_.Identity().deviceType);
  return true;
}

bool SimUsbCamera::OnFlashCommand(VendorCall& c) {
  if (!c.Out()) return false;
  // The low byte of wIndex selects the flash operation.
  switch (c.wIndex & 0xFF) {
    case 0:  // sector erase at the 32-bit address that follows
      if (c.outLength != 4) return false;
      return hardware_.EraseFlashSector(static_cast<uint32_t>(c.outData[0] | (c.outData[1] << 8) |
                                                              (c.outData[2] << 16) |
                                                              (uint32_t{c.outData[3]} << 24)));
    case 4:  // whole-chip erase before a configuration image is written
      if (c.outLength != 0) return false;
      hardware_.EraseFlashChip();
      return true;
    case 3:  // prepare and finish a configuration image write
    case 5:
      return c.outLength == 0;
    default:
      return false;
  }
}

bool SimUsbCamera::OnFlashRead(VendorCall& c) {
  if (c.direction != kVendorDirectionIn || c.inLength == 0) return false;
  // The 32-bit flash address is wValue in the high half and wIndex in the low: wValue 0x0012 with
  // wIndex 0x3400 gives 0x00123400.
  return hardware_.ReadFlash((uint32_t{c.wValue} << 16) | c.wIndex, c.reply, c.inLength);
}

bool SimUsbCamera::OnFlashWrite(VendorCall& c) {
  if (!c.Out() || c.outLength == 0) return false;
  return hardware_.WriteFlash((uint32_t{c.wValue} << 16) | c.wIndex, c.outData, c.outLength);
}

// Reports the status stored by the last raw transfer in OnI2cTransfer.
bool SimUsbCamera::OnI2cStatus(VendorCall& c) { return c.In(1) && c.Status(i2cStatus_); }

bool SimUsbCamera::OnSensorWrite(VendorCall& c) {
  if (!c.In(1)) return false;
  hardware_.WriteSensorReg(c.wIndex, c.wValue);
  return c.Status(kStatusOk8);
}

bool SimUsbCamera::OnSensorRead(VendorCall& c) {
  if (!c.In(3)) return false;
  // The value fills bytes 0 and 1, little-endian, with the status byte at index 2.
  PutLe16(c.reply, hardware_.ReadSensorReg(c.wIndex));
  return c.Status(kStatusOk8, 2);
}

bool SimUsbCamera::OnSensorBus(VendorCall& c) {
  if (!c.In(1)) return false;
  hardware_.SetSensorBus(static_cast<uint8_t>(c.wValue & 0xFF), static_cast<uint8_t>(c.wValue >> 8));
  return c.Status(kStatusOk0);
}

bool SimUsbCamera::OnI2c(VendorCall& c) {
  const uint8_t device = static_cast<uint8_t>(c.wValue & 0xFF);
  // wIndex 1 passes true as the write's flag; every other wIndex passes false.
  if (c.Out()) return hardware_.I2cWrite(device, c.outData, c.outLength, c.wIndex == 1);
  if (c.inLength == 0) return false;
  // Byte 0 of the reply is the status, so an IN length of n reads n - 1 data bytes. A NACK still
  // completes the request, with status 0x20.
  const bool ack = hardware_.I2cRead(device, c.reply + 1, c.inLength - 1u);
  return c.Status(ack ? kStatusOk8 : kStatusI2cNack);
}

bool SimUsbCamera::OnI2cTransfer(VendorCall& c) {
  // Raw bus transfers: kinds 0 and 1 are bare bus conditions, 2 reads, 3 writes. No
  // target answers on the raw bus beyond acknowledging, so reads give zeros.
  switch (c.wValue) {
    case 0:
    case 1:
      if (!c.Out() || c.outLength != 0) return false;
      break;
    case 2:
      if (c.direction != kVendorDirectionIn || c.inLength == 0) return false;
      break;
    case 3:
      if (!c.Out() || c.outLength == 0) return false;
      break;
    default:
      return false;
  }
  // Every accepted transfer, reads included, leaves status 8 for request 0xC2.
  i2cStatus_ = kStatusOk8;
  return true;
}

bool SimUsbCamera::OnFpgaWrite(VendorCall& c) {
  if (!c.In(1)) return false;
  hardware_.WriteFpgaReg(c.wIndex, c.wValue);
  return c.Status(kStatusOk8);
}

bool SimUsbCamera::OnFpgaRead(VendorCall& c) {
  if (!c.In(3)) return false;
  // The register value is cut to its low 16 bits.
  PutLe16(c.reply, static_cast<uint16_t>(hardware_.ReadFpgaReg(c.wIndex)));
  return c.Status(kStatusOk8, 2);
}

bool SimUsbCamera::OnWriteD8(VendorCall& c) {
  if (!c.In(1)) return false;
  lastD8_ = c.wValue;
  return c.Status(kStatusOk0);
}

bool SimUsbCamera::OnCoolerDrive(VendorCall& c) {
  const DeviceModelCode m = config_.model;
  // Accepted only on models 107 and 111, and only 111 passes the drive to the hardware model.
  if ((m != 107 && m != 111) || !c.In(1)) return false;
  if (m == 111) hardware_.SetCoolerDrive(c.wValue);
  return c.Status(kStatusOk8);
}

bool SimUsbCamera::OnTemperature(VendorCall& c) {
  if (config_.model != 107 || !c.In(3)) return false;
  // 12-bit two's complement in 1/16 degree, left-aligned; the sensor reads 3 degrees low.
  const double t = hardware_.ReadTemperature();
  // Example: 22 degrees gives (22 + 3) / 0.0625 = 400, or 0x190, sent as 0x1900. -10 degrees gives
  // -112, whose 12 bits 0xF90 are sent as 0xF900.
  long raw = std::lround((t + 3.0) / 0.0625);
  // The clamp keeps the value inside 12-bit two's complement.
  raw = std::clamp(raw, -2048L, 2047L);
  PutLe16(c.reply, static_cast<uint16_t>((static_cast<uint16_t>(raw) & 0xFFF) << 4));
  return c.Status(kStatusOk8, 2);
}

bool SimUsbCamera::OnCoolerSetup(VendorCall& c) {
  const DeviceModelCode m = config_.model;
  if ((m != 107 && m != 111) || !c.In(1)) return false;
  return c.Status(kStatusOk0);
}

bool SimUsbCamera::OnGpioLevel(VendorCall& c) {
  if (!c.In(1)) return false;
  hardware_.SetGpioLevel(static_cast<uint8_t>(c.wValue & 0xFF), static_cast<uint8_t>(c.wValue >> 8));
  return c.Status(kStatusOk0);
}

bool SimUsbCamera::OnGpioRead(VendorCall& c) {
  if (!c.In(1)) return false;
  c.reply[0] = hardware_.GetGpioLevel(static_cast<uint8_t>(c.wValue & 0xFF));
  return true;
}

bool SimUsbCamera::OnGpioDirection(VendorCall& c) {
  if (!c.In(1)) return false;
  hardware_.SetGpioDirection(static_cast<uint8_t>(c.wValue & 0xFF), (c.wValue >> 8) != 0);
  return c.Status(kStatusOk0);
}

// The configuration port lives in sim/usb/fpga_port.cpp.
bool SimUsbCamera::OnFpgaConfigPort(VendorCall& c) {
  // The port writes its status index straight into the VendorCall, so the wrong-status fault
  // reaches configuration-port replies too. The port is called with mutex_ held, so its own mutex
  // is always taken after the camera's.
  const FpgaPortCall call{.in = c.direction == kVendorDirectionIn, .wValue = c.wValue, .wIndex = c.wIndex,
                          .inLength = c.inLength, .outLength = c.outLength, .outData = c.outData,
                          .reply = c.reply};
  return fpgaPort_.ConfigPort(call, &c.statusIndex);
}

bool SimUsbCamera::OnFpgaConfigData(VendorCall& c) {
  const FpgaPortCall call{.in = c.direction == kVendorDirectionIn, .wValue = c.wValue, .wIndex = c.wIndex,
                          .inLength = c.inLength, .outLength = c.outLength, .outData = c.outData,
                          .reply = c.reply};
  return fpgaPort_.ConfigData(call);
}

// ---------------------------------------------------------------- stream

bool SimUsbCamera::Streaming() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streaming_;
}

bool SimUsbCamera::StreamConfigured() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streamConfigured_;
}

UsbStreamSetup SimUsbCamera::StreamSetup() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return setup_;
}

uint32_t SimUsbCamera::FrameBytes() const {
  const uint32_t header = HasFrameHeader() ? kFrameHeaderBytes : 0;
  // Image size in bytes from two 16-bit FPGA registers, high word then low. Example: 0x0001 and
  // 0x2C00 give 76800, plus 16 for a model with a header.
  const uint32_t high = hardware_.FpgaRegister(GroupA(config_.model) ? 1 : 33) & 0xFFFF;
  const uint32_t low = hardware_.FpgaRegister(GroupA(config_.model) ? 2 : 34) & 0xFFFF;
  const uint32_t image = (high << 16) | low;
  if (image != 0) return header + image;
  std::lock_guard<std::mutex> lock(mutex_);
  // Without a register size, a configured stream's frameBytes is used as is, but only when it is
  // larger than the header; otherwise there is no frame.
  if (streamConfigured_ && setup_.frameBytes > header) return setup_.frameBytes;
  return 0;
}

// Lets a test drive one frame directly; the result tells whether it was delivered, dropped or not
// produced because the camera is not streaming.
FrameResult SimUsbCamera::EmitFrame() { return ProduceFrame(); }

FrameResult SimUsbCamera::ProduceFrame() {
  // streamMutex_ is held across the whole frame, so Unplug or CloseEndpoint cannot replace or fail
  // pipeReads_ while a read is being filled.
  std::lock_guard<std::mutex> streamLock(streamMutex_);
  // FrameBytes is called before mutex_ is taken because it may take mutex_ itself.
  const uint32_t bytes = FrameBytes();
  int32_t delta = 0;
  uint32_t frameNumber = 0;
  uint64_t timestamp = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!plugged_ || !streaming_ || bytes == 0) return FrameResult::kNotStreaming;
    // The length delta is consumed, and the frame counter and timestamp advance, even when the
    // frame is then dropped for lack of a read.
    delta = nextFrameDelta_;
    nextFrameDelta_ = 0;
    frameNumber = frameCounter_++;
    timestampUs_ += hardware_.FramePeriodUs();
    timestamp = timestampUs_;
  }
  qz::iocp::Overlapped* ov = nullptr;
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  if (pipeReads_ == nullptr || !pipeReads_->ClaimRead(&ov, &buffer, &capacity)) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++dropped_;
    return FrameResult::kDropped;
  }
  // The transfer ends at the frame's end or at the read's capacity, whichever is first.
  const int64_t sent = std::max<int64_t>(0, int64_t{bytes} + delta);
  const uint32_t length = static_cast<uint32_t>(std::min<int64_t>(sent, capacity));
  uint32_t offset = 0;
  if (HasFrameHeader()) {
    uint8_t header[kFrameHeaderBytes] = {};
    PutLe32(header, static_cast<uint32_t>(timestamp & 0xFFFFFFFF));
    PutLe32(header + 4, static_cast<uint32_t>(timestamp >> 32));
    PutLe32(header + 8, frameNumber);
    // A read shorter than the header gets only the header's first bytes and no image.
    offset = std::min<uint32_t>(kFrameHeaderBytes, length);
    std::memcpy(buffer, header, offset);
  }
  if (length > offset) hardware_.RenderFrame(buffer + offset, length - offset, frameNumber);
  // The read completes without mutex_ held.
  pipeReads_->CompleteRead(ov, STATUS_SUCCESS, length);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++delivered_;
  }
  readsChanged_.notify_all();
  return FrameResult::kDelivered;
}

uint32_t SimUsbCamera::CanRead(uint64_t generation) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return plugged_ && generation == generation_ ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED;
}

void SimUsbCamera::ReadQueued(uint64_t generation, PipeReadQueue* reads) {
  bool dead = false;
  bool waiting = false;
  {
    std::lock_guard<std::mutex> streamLock(streamMutex_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      dead = !plugged_ || generation != generation_;
      // Only one frame is produced per start with frameWaitingAtStart set, by the first read
      // queued on a live, streaming camera.
      waiting = !dead && streaming_ && frameWaiting_;
      if (waiting) frameWaiting_ = false;
    }
    // A read that slipped in while the camera went away fails like the others did.
    if (dead) FailPendingReadsLocked(reads);
    readsChanged_.notify_all();
  }
  // ProduceFrame runs after streamMutex_ is released because it takes that non-recursive mutex
  // itself.
  if (waiting) ProduceFrame();
}

void SimUsbCamera::PulseTriggerInput() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++triggerPulses_;
}

bool SimUsbCamera::TriggerAllowsFrame() {
  uint32_t source = 0;
  // With triggering off, every frame is allowed.
  if (!hardware_.TriggerEnabled(&source)) return true;  // free run
  // Source 6 uses the hardware model's soft trigger. Every other source consumes one pulse counted
  // by PulseTriggerInput, and with none pending the frame is skipped.
  if (source == 6) return hardware_.TakeSoftTrigger();
  std::lock_guard<std::mutex> lock(mutex_);
  if (triggerPulses_ == 0) return false;
  --triggerPulses_;
  return true;
}

void SimUsbCamera::FrameThread() {
  std::shared_ptr<std::atomic<bool>> stop;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The stop flag is copied, so this thread keeps its own flag even if a later SetAutoFrames
    // installs a new one.
    stop = frameThreadStop_;
  }
  // The camera paces its frames by its own oscillator, not by the host's clock, so
  // this wait is real time even when a test installs a manual host clock. Frames start
  // one period apart whatever producing one took (a sensor reads out while the last
  // frame is sent); a camera that fell more than a period behind starts afresh.
  auto due = std::chrono::steady_clock::now();
  while (!stop->load()) {
    const auto period = std::chrono::microseconds(hardware_.FramePeriodUs());
    due += period;
    const auto now = std::chrono::steady_clock::now();
    // Example with a 100 ms period: if the loop wakes 250 ms after the last due time, due + period
    // is already past. The schedule then restarts from now instead of firing a burst of catch-up
    // frames.
    if (due + period < now) due = now;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Waiting on mutex_ with the stop predicate lets SetAutoFrames wake the thread at once. The
      // schedule keeps advancing while the camera is not streaming or unplugged.
      frameWake_.wait_until(lock, due, [&] { return stop->load(); });
      if (stop->load()) break;
      if (!streaming_ || !plugged_) continue;
    }
    // mutex_ is released before ProduceFrame, which takes streamMutex_ first.
    if (TriggerAllowsFrame()) ProduceFrame();
  }
}

void SimUsbCamera::SetAutoFrames(bool on) {
  // threadMutex_ keeps concurrent start and stop calls from racing on frameThread_.
  std::lock_guard<std::mutex> threadLock(threadMutex_);
  if (on && !frameThread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      frameThreadStop_ = std::make_shared<std::atomic<bool>>(false);
    }
    frameThread_ = std::thread([this] { FrameThread(); });
  } else if (!on && frameThread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The flag is set under mutex_ so the waiting thread cannot miss it between its predicate
      // check and its wait.
      frameThreadStop_->store(true);
    }
    frameWake_.notify_all();
    // Joined without mutex_ held, since the thread needs mutex_ to wake and exit.
    frameThread_.join();
  }
}

void SimUsbCamera::StopFrameThread() { SetAutoFrames(false); }

uint64_t SimUsbCamera::DeliveredFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delivered_;
}

uint64_t SimUsbCamera::DroppedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

uint32_t SimUsbCamera::CameraFrameCounter() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frameCounter_;
}

size_t SimUsbCamera::PendingReads() const {
  std::lock_guard<std::mutex> streamLock(streamMutex_);
  // Read under streamMutex_, the lock held wherever pipeReads_ is replaced.
  return pipeReads_ ? pipeReads_->PendingCount() : 0;
}

bool SimUsbCamera::WaitForPendingReads(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> streamLock(streamMutex_);
  // Waits on readsChanged_, which Unplug, ReadQueued and ProduceFrame signal. Returns true once
  // the pipe's queue holds at least n reads, false on timeout.
  return readsChanged_.wait_for(streamLock, timeout,
                                [&] { return pipeReads_ && pipeReads_->PendingCount() >= n; });
}

// ---------------------------------------------------------------- transcript

std::vector<UsbRequestRecord> SimUsbCamera::Transcript() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transcript_;
}

std::vector<std::string> SimUsbCamera::VendorTranscript() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  for (const UsbRequestRecord& r : transcript_) {
    // Only vendor requests are listed, in their ToString form.
    if (r.code == IOCTL_USBCAM_VENDOR_REQUEST) lines.push_back(r.ToString());
  }
  return lines;
}

void SimUsbCamera::ClearTranscript() {
  std::lock_guard<std::mutex> lock(mutex_);
  transcript_.clear();
}

}  // namespace qzsim
