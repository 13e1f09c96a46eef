// FPGA configuration of the USB cameras: the GPIO-driven configuration port
// (program / ready / done lines, request 0xE3 begin and end, 0xE4 data), the
// decision whether a camera's FPGA already runs the right design, and the
// model-specific ways of loading one: non-volatile designs that are only compared,
// the first-stage FPGA of model 108 behind its command port, and model 7, which
// also writes its second design into the configuration flash and reboots from it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/status_codes.h"
#include "camera/usb/fpga_image_store.h"
#include "camera/usb/fpga_image_table.h"
#include "camera/usb/usb_camera.h"
#include "camera/usb/usb_vendor_requests.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

using namespace qz::usb;

namespace {

constexpr int kOk = CAMERA_STATUS_SUCCESS;
constexpr int kTransferFailed = CAMERA_STATUS_FILE_CREATE_FAILED;  // -13
constexpr int kNoImage = CAMERA_STATUS_NO_FPGA_IMAGE;              // -59

using qz::kNoFpgaLine;
constexpr uint8_t kGpioOutput = 0;
constexpr uint8_t kGpioInput = 1;
constexpr uint32_t kChunkBytes = 1024;
constexpr int kReadyPolls = 1000;
constexpr int kDonePolls = 1001;
constexpr uint16_t kFpgaVersionCurrentNonVolatile = 0x2201;
constexpr uint8_t kBootModeLine = 16;  // high: boot from the host, low: from flash
constexpr uint8_t kResetLine = 23;      // models 8, 9, 108, 300-306
// Bytes appended to an Efinix image: the passive interface needs clocks beyond its end.
constexpr size_t kTrionTrailerBytes = 200;

// Configuration port (request 0xE3) functions by wIndex.
constexpr uint16_t kPortBegin = 0xA0;
constexpr uint16_t kPortEnd = 0xA1;
constexpr uint16_t kPortCommand = 0xA2;
constexpr uint16_t kPortRead32 = 0xA3;

// Flash command kinds (request 0xBC) of the configuration flash write.
constexpr uint8_t kFlashChipErase = 4;
constexpr uint8_t kFlashWriteBegin = 3;
constexpr uint8_t kFlashWriteEnd = 5;

// Commands of the first-stage FPGA's command port.
enum FirstStageCommand : uint8_t {
  kCmdNoop = 0x02,
  kCmdEraseSram = 0x05,
  kCmdTransferDone = 0x09,
  kCmdReadIdCode = 0x11,
  kCmdInitAddress = 0x12,
  kCmdEnableConfig = 0x15,
  kCmdWriteSram = 0x17,
  kCmdDisableConfig = 0x3A,
  kCmdReadStatus = 0x41,
};
constexpr uint32_t kStatusConfigured = 0x2000;

// ---- configuration port requests ----

// Begin or end on the configuration port: IN 1 whose status byte must be 0.
int PortStatusRequest(CUsbCamera& cam, uint16_t function) {
  uint8_t status = 0xFF;
  if (cam.VendorRequest(kReqFpgaConfigPort, 0, function, 1, &status, 0, nullptr) != kOk) {
    return kTransferFailed;
  }
  return status == 0 ? kOk : kTransferFailed;
}

// A command of the first-stage FPGA; its status byte is not examined.
void PortCommand(CUsbCamera& cam, uint16_t command) {
  uint8_t status = 0;
  cam.VendorRequest(kReqFpgaConfigPort, static_cast<uint16_t>(0x500 | command), kPortCommand, 1,
                    &status, 0, nullptr);
}

// A 32-bit read of the command port; a failed read leaves 0.
uint32_t PortRead32(CUsbCamera& cam) {
  uint8_t reply[4] = {};
  if (cam.VendorRequest(kReqFpgaConfigPort, 0x400, kPortRead32, 4, reply, 0, nullptr) != kOk) {
    return 0;
  }
  return uint32_t{reply[0]} | uint32_t{reply[1]} << 8 | uint32_t{reply[2]} << 16 |
         uint32_t{reply[3]} << 24;
}

uint32_t PortCommandRead32(CUsbCamera& cam, uint8_t command) {
  PortCommand(cam, command);
  return PortRead32(cam);
}

// Reads a GPIO line; a failed read counts as low.
uint8_t LineLevel(CUsbCamera& cam, uint8_t line) {
  uint8_t level = 0;
  if (cam.GetGpioLevel(line, &level) != kOk) return 0;
  return level;
}

// Turns the configuration port's ready line into an output once a design runs.
void ReadyLineToOutput(CUsbCamera& cam, const qz::FpgaConfigLines& lines) {
  if (lines.ready != kNoFpgaLine) cam.SetGpioDirection(lines.ready, kGpioOutput);
}

// Loads the first-stage design through the command port (model 108).
int LoadThroughCommandPort(CUsbCamera& cam, const std::vector<uint8_t>& image) {
  if (image.empty()) return kTransferFailed;
  // A running design is cleared first.
  if (PortCommandRead32(cam, kCmdReadStatus) & kStatusConfigured) {
    PortCommand(cam, kCmdEnableConfig);
    PortCommand(cam, kCmdEraseSram);
    PortCommand(cam, kCmdNoop);
    qz::SleepMs(10);
    PortCommand(cam, kCmdTransferDone);
    PortCommand(cam, kCmdNoop);
    PortCommand(cam, kCmdDisableConfig);
    PortCommand(cam, kCmdNoop);
  }
  PortCommand(cam, kCmdEnableConfig);
  PortCommand(cam, kCmdInitAddress);
  PortCommand(cam, kCmdWriteSram);
  for (size_t offset = 0; offset < image.size(); offset += kChunkBytes) {
    const size_t length = std::min<size_t>(kChunkBytes, image.size() - offset);
    const bool last = offset + length == image.size();
    const uint16_t flags = static_cast<uint16_t>((offset == 0 ? 1 : 0) | (last ? 0x500 : 0));
    if (cam.VendorRequest(kReqFpgaConfigData, flags, 0, 0, nullptr, static_cast<uint16_t>(length),
                          image.data() + offset) != kOk) {
      return kTransferFailed;
    }
  }
  PortCommand(cam, kCmdDisableConfig);
  PortCommand(cam, kCmdNoop);
  return (PortCommandRead32(cam, kCmdReadStatus) & kStatusConfigured) ? kOk : kTransferFailed;
}

}  // namespace

// ---- configuration port ----

int CUsbCamera::BeginFpgaConfig() {
  const qz::CameraModelInfo& info = qz::CameraModelInfoFor(GetModelCode());
  const qz::FpgaConfigLines& lines = info.fpgaLines;
  // The line requests of the handshake are not checked one by one: a camera that
  // does not answer never shows the ready line, and the port request fails.
  SetGpioDirection(lines.program, kGpioOutput);
  SetGpioDirection(lines.done, kGpioInput);
  if (lines.ready != kNoFpgaLine) SetGpioDirection(lines.ready, kGpioInput);
  if (info.fpgaBootsFromFlash) {
    SetGpioDirection(kBootModeLine, kGpioOutput);
    SetGpioLevel(kBootModeLine, 1);
  }
  SetGpioLevel(lines.program, 0);
  if (info.efinixFpga) qz::SleepUs(100);
  SetGpioLevel(lines.program, 1);
  if (info.efinixFpga) qz::SleepMs(1);
  SetGpioDirection(lines.program, kGpioInput);

  if (lines.ready != kNoFpgaLine) {
    int polls = 0;
    while (LineLevel(*this, lines.ready) != 1) {
      if (++polls >= kReadyPolls) {
        DebugTraceA("FPGA never ready for configuration\n");
        return CAMERA_STATUS_FAILED;
      }
    }
  }
  return PortStatusRequest(*this, kPortBegin);
}

int CUsbCamera::WriteFpgaConfigData(const uint8_t* data, uint32_t length) {
  if (length == 0) return CAMERA_STATUS_FAILED;
  if (data == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  for (uint32_t offset = 0; offset < length; offset += kChunkBytes) {
    const uint32_t chunk = std::min(kChunkBytes, length - offset);
    if (VendorRequest(kReqFpgaConfigData, 0, 0, 0, nullptr, static_cast<uint16_t>(chunk),
                      data + offset) != kOk) {
      return kTransferFailed;
    }
  }
  return kOk;
}

int CUsbCamera::EndFpgaConfig() {
  const qz::CameraModelInfo& info = qz::CameraModelInfoFor(GetModelCode());
  const qz::FpgaConfigLines& lines = info.fpgaLines;
  for (int poll = 0; poll < kDonePolls; ++poll) {
    const uint8_t ready = lines.ready == kNoFpgaLine ? 0 : LineLevel(*this, lines.ready);
    const uint8_t done = LineLevel(*this, lines.done);
    if (done != 0) {
      if (info.fpgaReadyLineToOutput) ReadyLineToOutput(*this, lines);
      return PortStatusRequest(*this, kPortEnd);
    }
    if (ready != 1) break;
  }
  DebugTraceA("FPGA configuration not done\n");
  return CAMERA_STATUS_FAILED;
}

// ---- image loading ----

int CUsbCamera::LoadFpgaImage() {
  const DeviceModelCode model = GetModelCode();
  const SensorTypeCode sensor = mSensorType;
  const qz::CameraModelInfo& info = qz::CameraModelInfoFor(model);
  const FpgaLoadPath path = info.fpgaLoad;

  if (path != FpgaLoadPath::kConfigPort) {
    int status = SetGpioDirection(kResetLine, kGpioOutput);
    if (status == kOk) status = SetGpioLevel(kResetLine, 0);
    if (status != kOk) return status;
    qz::SleepMs(10);
    status = SetGpioLevel(kResetLine, 1);
    if (status != kOk) return status;
    qz::SleepMs(10);
    VendorWriteD8(info.fpgaStartByte, 0x21);

    if (path == FpgaLoadPath::kFirstStage) {
      PortStatusRequest(*this, kPortBegin);
      PortCommandRead32(*this, kCmdReadIdCode);
      int loaded = kOk;
      if ((PortCommandRead32(*this, kCmdReadStatus) & kStatusConfigured) == 0) {
        const FpgaImageInfo* image = SelectFpgaImage(FpgaImagePurpose::kCommandPort, model, sensor);
        std::vector<uint8_t> design;
        if (image == nullptr || InflateFpgaImage(*image, &design) != kOk) {
          loaded = kNoImage;
        } else if (LoadThroughCommandPort(*this, design) != kOk) {
          // A first stage that did not come up is a failed load, not a success.
          DebugTraceA("first-stage FPGA not configured\n");
          loaded = kNoImage;
        }
      }
      PortStatusRequest(*this, kPortEnd);
      if (loaded != kOk) return loaded;
    }

    uint16_t version = 0;
    if (GetFpgaVersion(&version) != kOk) return kNoImage;
    if (path == FpgaLoadPath::kFirstStage) return kOk;
    return version == kFpgaVersionCurrentNonVolatile ? kOk : kNoImage;
  }

  // Is the right design running already?
  const uint8_t doneLine = info.fpgaCheckDoneLine;
  SetGpioDirection(doneLine, kGpioInput);
  uint8_t done = 0;
  if (GetGpioLevel(doneLine, &done) != kOk) return kNoImage;
  if (done == 1) {
    if (info.fpgaReadyLineToOutput) ReadyLineToOutput(*this, info.fpgaLines);
    VendorWriteD8(0xD8, 0x21);
    uint16_t version = 0;
    if (GetFpgaVersion(&version) == kOk && FpgaVersionAccepted(model, sensor, version)) return kOk;
  }

  if (BeginFpgaConfig() != kOk) return kNoImage;
  const FpgaImageInfo* image = SelectFpgaImage(FpgaImagePurpose::kConfigPort, model, sensor);
  if (image == nullptr) {
    DebugTraceA("no FPGA image for model %d sensor %d\n", model, sensor);
    return kNoImage;
  }
  std::vector<uint8_t> design;
  if (InflateFpgaImage(*image, &design) != kOk) return kNoImage;
  if (info.efinixFpga) design.resize(design.size() + kTrionTrailerBytes, 0);
  if (WriteFpgaConfigData(design.data(), static_cast<uint32_t>(design.size())) != kOk) return kNoImage;
  design = {};
  if (EndFpgaConfig() != kOk) return kNoImage;

  if (info.fpgaBootsFromFlash) {
    // Second stage: the design the camera boots from its configuration flash.
    EraseFlashSector(0, kFlashChipErase);
    const FpgaImageInfo* flashImage = SelectFpgaImage(FpgaImagePurpose::kConfigFlash, model, sensor);
    if (flashImage == nullptr || InflateFpgaImage(*flashImage, &design) != kOk) return kNoImage;
    EraseFlashSector(0, kFlashWriteBegin);
    for (size_t offset = 0; offset < design.size(); offset += kChunkBytes) {
      const uint32_t length = static_cast<uint32_t>(std::min<size_t>(kChunkBytes, design.size() - offset));
      if (WriteFlash(static_cast<uint32_t>(offset), length, design.data() + offset) != kOk) {
        DebugTraceA("FPGA flash write failed at 0x%zX\n", offset);
        return kTransferFailed;
      }
    }
    design = {};
    EraseFlashSector(0, kFlashWriteEnd);
    // Reboot from the flash: boot-mode line low, then a program pulse.
    const qz::FpgaConfigLines& lines = info.fpgaLines;
    SetGpioDirection(lines.program, kGpioOutput);
    SetGpioDirection(lines.done, kGpioInput);
    SetGpioDirection(lines.ready, kGpioInput);
    SetGpioDirection(kBootModeLine, kGpioOutput);
    SetGpioLevel(kBootModeLine, 0);
    SetGpioLevel(lines.program, 0);
    SetGpioLevel(lines.program, 1);
    SetGpioDirection(lines.program, kGpioInput);
    qz::SleepMs(1000);
    SetGpioDirection(lines.done, kGpioInput);
    uint8_t booted = 0;
    if (GetGpioLevel(lines.done, &booted) != kOk || booted == 0) return kNoImage;
  }

  VendorWriteD8(0xD8, 0x21);
  return kOk;
}
