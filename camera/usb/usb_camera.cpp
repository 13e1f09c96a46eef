/*
 * Turns camera operations into USB vendor control requests: In, InStatus and Out wrap
 * VendorRequest, map any transport failure to -13, and every register, GPIO, I2C, EEPROM and flash
 * access above them is built on these three. Model differences are chosen through the fields of
 * Traits(), so one method writes different registers, or none, for different models. The trigger
 * and IO control word is changed only by reading it with ReadTriggerControl, editing one part and
 * writing it back with WriteTriggerControl, and mSavedTriggerSource is shared between
 * SetTriggerInputMode and extended parameter 12. Two background jobs exist: a cooler regulation
 * thread that SetCoolerEnable starts and StopCoolerThread joins, and a 500 ms link poll timer that
 * SetDisconnectCallback arms; the destructor stops both.
 */
#include "camera/usb/usb_camera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "camera/camera_models.h"
#include "camera/status_codes.h"
#include "camera/upgrade/upgrade_for_device.h"
#include "camera/usb/usb_cooler.h"
#include "camera/usb/usb_vendor_requests.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

using namespace qz::usb;

namespace {

constexpr int kOk = CAMERA_STATUS_SUCCESS;
constexpr int kTransferFailed = CAMERA_STATUS_FILE_CREATE_FAILED;  // -13
// Largest 24-bit value, the limit of values split into a 16-bit register plus an 8-bit part.
constexpr uint32_t kMax24 = 0xFFFFFF;

// FPGA registers the protocol layer uses by number.
constexpr uint16_t kRegLensFocus = 15;
// Bits 4 and 5 of this register are changed with UpdateFpgaBits by the cooler code only, leaving
// the other bits as read.
constexpr uint16_t kRegCooler = 38;
// Writing 1 fires a software trigger; writing 2 is the second command of SendTriggerCommand2.
constexpr uint16_t kRegSoftTrigger = 128;
constexpr uint16_t kRegFpgaVersion = 129;
constexpr uint16_t kRegInputLevel = 130;
constexpr uint32_t kCoolerRunBit = 1u << 4;   // set while the cooler drives
constexpr uint32_t kCoolerOnBit = 1u << 5;    // set while regulation runs

constexpr uint8_t kLensI2cDevice = 0x0C;

// Trigger / IO control word.
constexpr uint16_t kEnableBit = 0x0001;
// Control word layout: bit 0 enable, bits 1-3 trigger source (read back through the mask 0x7), bit
// 4 flag, and the outputs part from bit 6 up.
constexpr uint16_t kFlagBit = 0x0010;
constexpr int kOutputsShift = 6;

// Field of one output inside the outputs part of the control word.
struct OutputField {
  // Output 1's mode bits therefore sit at word bits 11-13 and its polarity bit at bit 15; output
  // 0's at bits 6-8 and bit 10.
  int shift;  // 0 for output 0, 5 for output 1
};
constexpr OutputField kOutputFields[] = {{0}, {5}};
constexpr uint16_t kOutputModeMask = 0x7;
constexpr uint16_t kOutputPolarityBit = 1u << 4;

// Output modes of the control word.
constexpr uint16_t kOutputModePwm = 4;
constexpr uint16_t kOutputModeSpecial = 6;
// Level mode is 2 for a high level and 3 for a low one, see SetOutputIoLevel.
constexpr uint16_t kOutputModeLevelHigh = 2;  // + 1 for a low level

// Strobe register pairs (high 16 bits, low 16 bits) of the full register map.
struct StrobeRegisters {
  uint16_t delayHigh, delayLow, widthHigh, widthLow;
};
// Indexed by output number; each 32-bit value is split with the high 16 bits in the first register
// of its pair.
constexpr StrobeRegisters kStrobePairs[] = {
    {.delayHigh = 22, .delayLow = 23, .widthHigh = 20, .widthLow = 21},  // output 0
    {.delayHigh = 31, .delayLow = 32, .widthHigh = 29, .widthLow = 30},  // output 1
};

// The compact map's single strobe output: register 7 holds bits 16-23 of the delay
// (high byte) and of the pulse width (low byte); 9 and 8 their low 16 bits.
constexpr uint16_t kRegStrobeShared = 7;
constexpr uint16_t kRegStrobeDelayLow = 9;
constexpr uint16_t kRegStrobeWidthLow = 8;

// Model-107 cooler set-up at stream open: (wValue, wIndex) of the drive requests.
struct DriveSetup {
  uint16_t value, index;
};
constexpr uint16_t kCoolerSetup107 = 0x2190;
constexpr uint16_t kCoolerSetup111 = 0x115E;
constexpr DriveSetup kDriveSetup107[] = {{0x6000, 1}, {0xC900, 2}, {0x7FF0, 3}};
// Sent by CloseStream to switch the model-107 drive off.
constexpr DriveSetup kDriveOff107 = {1, 1};

// Used as wValue of both reset requests; the one data byte is 1, then 0.
constexpr uint16_t kResetValue = 0xE600;
constexpr uint32_t kResetPauseMs = 10;
constexpr int32_t kLinkPollMs = 500;

// Little-endian: bytes {0x34, 0x12} give 0x1234.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

CUsbCamera::CUsbCamera(const char* path, const char* name, const char* driverVersion)
    : CWQDevice(path, name, driverVersion) {}

// Both stops return at once when their job is not running, so destroying an idle camera makes no
// requests.
CUsbCamera::~CUsbCamera() { StopBackgroundWork(); }

void CUsbCamera::StopBackgroundWork() {
  StopLinkPoll();
  StopCoolerThread();
}

// ---- request helpers ----

int CUsbCamera::In(uint8_t code, uint16_t wValue, uint16_t wIndex, uint8_t* reply,
                   uint16_t length) {
  // A reply buffer that the transport did not fill stays zero, never stale.
  std::memset(reply, 0, length);
  // The reply also has to pass UsbReplyStatusOk for this request code, so a transport success with
  // a bad reply still returns -13.
  if (VendorRequest(code, wValue, wIndex, length, reply, 0, nullptr) != kOk) return kTransferFailed;
  return UsbReplyStatusOk(code, reply, length) ? kOk : kTransferFailed;
}

// For requests whose whole answer is one status byte; the byte itself is judged only by In.
int CUsbCamera::InStatus(uint8_t code, uint16_t wValue, uint16_t wIndex) {
  uint8_t status = 0;
  return In(code, wValue, wIndex, &status, 1);
}

int CUsbCamera::Out(uint8_t code, uint16_t wValue, uint16_t wIndex, const void* data,
                    uint32_t length) {
  // wLength is 16 bits, so longer payloads are refused before any transfer instead of being
  // truncated.
  if (length > 0xFFFF) return CAMERA_STATUS_BAD_ARGUMENT;
  if (length != 0 && data == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  if (VendorRequest(code, wValue, wIndex, 0, nullptr, static_cast<uint16_t>(length), data) != kOk) {
    return kTransferFailed;
  }
  return kOk;
}

// ---- identity and registers ----

bool CUsbCamera::IsAlive() {
  // A successful device-type request is the liveness test; PollLink relies on it.
  uint16_t type = 0;
  return GetDeviceType(&type) == kOk;
}

int CUsbCamera::GetDeviceType(uint16_t* type) {
  if (type == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t reply[2];
  int status = In(kReqDeviceType, 0, 0, reply, 2);
  if (status == kOk) *type = Le16(reply);
  return status;
}

int CUsbCamera::GetFirmwareVersion(uint16_t* version) {
  if (version == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t reply[2];
  int status = In(kReqFirmwareVersion, 0, 0, reply, 2);
  if (status == kOk) *version = Le16(reply);
  return status;
}

int CUsbCamera::SetSensorBus(uint8_t address, uint8_t mode) {
  // Mode goes in the high byte of wValue and the address in the low byte: address 0x48, mode 1
  // gives 0x0148.
  return InStatus(kReqSensorBus, static_cast<uint16_t>(mode << 8 | address), 0);
}

int CUsbCamera::WriteSensorReg(uint16_t address, uint16_t value) {
  // Value travels in wValue and the register address in wIndex; the answer is only a status byte.
  return InStatus(kReqSensorWrite, value, address);
}

int CUsbCamera::ReadSensorReg(uint16_t address, uint16_t* value) {
  if (value == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t reply[3];
  int status = In(kReqSensorRead, 0, address, reply, 3);
  // Only the first two of the three reply bytes form the value.
  if (status == kOk) *value = Le16(reply);
  return status;
}

int CUsbCamera::WriteSensorRegList(const RegisterList* list) {
  if (list == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Stays FAILED when the list is empty or holds only pause entries; a pause entry sleeps mValue
  // milliseconds and sends nothing.
  int result = CAMERA_STATUS_FAILED;  // a list without a single write
  for (size_t i = 0; i < list->size(); ++i) {
    const RegisterEntry& e = list->mBegin[i];
    if (e.mAddress == kRegisterPause) {
      qz::SleepMs(e.mValue);
      continue;
    }
    result = WriteSensorReg(e.mAddress, e.mValue);
    // The first failing write ends the list, leaving later entries unwritten.
    if (result != kOk) return result;
  }
  return result;
}

int CUsbCamera::WriteFpgaReg(uint16_t reg, uint32_t value) {
  // Only the low 16 bits of value fit in wValue: 0x12345 sends 0x2345.
  return InStatus(kReqFpgaWrite, static_cast<uint16_t>(value & 0xFFFF), reg);
}

int CUsbCamera::ReadFpgaReg(uint16_t reg, uint32_t* value) {
  if (value == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t reply[3];
  int status = In(kReqFpgaRead, 0, reg, reply, 3);
  if (status == kOk) *value = Le16(reply);
  return status;
}

int CUsbCamera::WriteFpgaRegList(const FpgaRegisterList* list) {
  if (list == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Unlike WriteSensorRegList, an empty list fails here before any request.
  if (list->size() == 0) return CAMERA_STATUS_FAILED;
  for (size_t i = 0; i < list->size(); ++i) {
    const FpgaRegisterEntry& e = list->mBegin[i];
    int status = WriteFpgaReg(static_cast<uint16_t>(e.mRegister & 0xFFFF), e.mValue & 0xFFFF);
    if (status != kOk) return status;
  }
  return kOk;
}

int CUsbCamera::UpdateFpgaBits(uint16_t reg, uint32_t clear, uint32_t set) {
  uint32_t value = 0;
  int status = ReadFpgaReg(reg, &value);
  if (status != kOk) return status;
  // Clears before it sets: value 0x1234, clear 0xFF00, set 0x0500 writes 0x0534. A failed read
  // writes nothing.
  return WriteFpgaReg(reg, (value & ~clear) | set);
}

int CUsbCamera::WriteSplit(uint16_t highReg, uint16_t lowReg, uint32_t value) {
  // High half first, and a failure there skips the low half: 123456 (0x1E240) writes 0x0001, then
  // 0xE240.
  int status = WriteFpgaReg(highReg, value >> 16);
  if (status != kOk) return status;
  return WriteFpgaReg(lowReg, value & 0xFFFF);
}

// ---- I2C and GPIO ----

int CUsbCamera::I2cWrite(uint8_t device, const uint8_t* data, uint8_t length) {
  return Out(kReqI2c, device, 0, data, length);
}

int CUsbCamera::I2cRead(uint8_t device, uint8_t* buffer, uint8_t length) {
  // One status byte precedes the data; length is at most 255, so 256 reply bytes is the most ever
  // requested.
  uint8_t reply[256 + 1];
  const uint16_t replyLength = static_cast<uint16_t>(length + 1);  // status, then data
  int status = In(kReqI2c, device, 0, reply, replyLength);
  if (status != kOk) return status;
  // The status byte is dropped; a null buffer makes this a read whose data is discarded.
  if (buffer != nullptr) std::memcpy(buffer, reply + 1, length);
  return kOk;
}

int CUsbCamera::I2cTransfer(uint8_t kind, uint8_t* data, uint8_t length) {
  int status = kOk;
  // Kind 2 reads into data through VendorRequest directly, so the reply is not checked by
  // UsbReplyStatusOk; kind 3 writes data; any other kind is a bare command returning without the
  // status request.
  if (kind == 2) {
    if (data == nullptr || length == 0) return CAMERA_STATUS_BAD_ARGUMENT;
    std::memset(data, 0, length);
    status = VendorRequest(kReqI2cTransfer, kind, 0, length, data, 0, nullptr) == kOk
                 ? kOk
                 : kTransferFailed;
  } else if (kind == 3) {
    status = Out(kReqI2cTransfer, kind, 0, data, length);
  } else {
    return Out(kReqI2cTransfer, kind, 0, nullptr, 0);
  }
  if (status != kOk) return status;
  // After a kind 2 or 3 transfer the outcome comes from a separate status request carrying the
  // same kind.
  return InStatus(kReqI2cStatus, kind, 0);
}

int CUsbCamera::SetGpioDirection(uint8_t line, uint8_t input) {
  return InStatus(kReqGpioDirection, static_cast<uint16_t>(input << 8 | line), 0);
}

int CUsbCamera::SetGpioLevel(uint8_t line, uint8_t level) {
  return InStatus(kReqGpioLevel, static_cast<uint16_t>(level << 8 | line), 0);
}

int CUsbCamera::GetGpioLevel(uint8_t line, uint8_t* level) {
  if (level == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t reply = 0;
  int status = In(kReqGpioRead, line, 0, &reply, 1);
  if (status == kOk) *level = reply;
  return status;
}

// Returns the cached mModelCode; no request is made.
DeviceModelCode CUsbCamera::GetModelCode() { return mModelCode; }

int CUsbCamera::GetFpgaVersion(uint16_t* version) {
  if (version == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint32_t value = 0;
  int status = ReadFpgaReg(kRegFpgaVersion, &value);
  // The version is the low 16 bits of FPGA register 129.
  if (status == kOk) *version = static_cast<uint16_t>(value & 0xFFFF);
  return status;
}

int CUsbCamera::StartDeviceStream() { return kOk; }
int CUsbCamera::StopDeviceStream() { return kOk; }

int CUsbCamera::VendorWriteD8(uint8_t a, uint8_t b) {
  // b in the high byte, a in the low: VendorWriteD8(0xD8, 0x21) sends 0x21D8.
  return InStatus(kReqWriteD8, static_cast<uint16_t>(b << 8 | a), 0);
}

int CUsbCamera::VendorReadB0() { return InStatus(kReqReadB0, 0, 0); }

// ---- geometry and timing for the sensor drivers ----

int CUsbCamera::SetFormatFlag(int flag) {
  // Only models whose traits set writesFormatFlag get the write: 1 when flag's low byte is zero,
  // else 0; its result is ignored and kOk is returned.
  if (Traits().writesFormatFlag) WriteFpgaReg(7, (flag & 0xFF) == 0 ? 1 : 0);
  return kOk;
}

int CUsbCamera::SetDataFormat(uint16_t flags) {
  return WriteFpgaReg(Traits().dataFormatRegister, flags);
}

int CUsbCamera::SetImageGeometry(uint32_t x0, uint32_t y0, uint32_t width, uint32_t height,
                                 uint32_t e, uint32_t f, uint32_t bits) {
  // Width and height are taken as 16 bits and bits as 8, multiplied in 64 bits: 1920 x 1080 x 12 /
  // 8 gives 3110400 bytes (0x2F7600).
  const uint16_t w = static_cast<uint16_t>(width);
  const uint16_t h = static_cast<uint16_t>(height);
  const uint32_t frameBytes =
      static_cast<uint32_t>(uint64_t{w} * h * static_cast<uint8_t>(bits) / 8);
  // x0 above the low byte of y0: x0 2, y0 3 give 0x0203; the register write keeps only 16 bits.
  const uint32_t start = x0 << 8 | (y0 & 0xFF);
  const UsbModelTraits& t = Traits();
  if (t.geometry == UsbGeometryKind::kWindowRegisters) {
    struct Write {
      uint16_t reg;
      uint32_t value;
    };
    // Full map: window in 25-28, frame bytes split over 33 (high) and 34 (low); 0x2F7600 writes
    // 0x2F and 0x7600.
    const Write writes[] = {{25, y0}, {26, x0}, {27, e}, {28, f},
                            {33, frameBytes >> 16}, {34, frameBytes & 0xFFFF}};
    int result = kOk;
    // Every write is tried; the OR of the statuses is nonzero when any failed.
    for (const Write& wr : writes) result |= WriteFpgaReg(wr.reg, wr.value);
    return result;
  }
  // The compact map: frame size first, then the window by model; results are not
  // reported.
  WriteFpgaReg(1, frameBytes >> 16);
  WriteFpgaReg(2, frameBytes & 0xFFFF);
  switch (t.geometry) {
    // Model 89 form: start in 12, then the end column and row as start plus e and f.
    case UsbGeometryKind::kStartEnd89:
      WriteFpgaReg(12, start);
      WriteFpgaReg(13, x0 + e);
      WriteFpgaReg(14, y0 + f);
      break;
    // Model 304 form writes width and height themselves; the 306 form below writes start plus
    // width and height.
    case UsbGeometryKind::kStartSize304:
      WriteFpgaReg(3, start);
      WriteFpgaReg(4, width);
      WriteFpgaReg(5, height);
      break;
    case UsbGeometryKind::kStartEnd306:
      WriteFpgaReg(3, start);
      WriteFpgaReg(4, x0 + width);
      WriteFpgaReg(5, y0 + height);
      break;
    // Other geometry kinds write only the frame size.
    default:
      break;
  }
  return kOk;
}

int CUsbCamera::SetSyncTiming(uint32_t a, uint32_t b, uint32_t c) {
  // Writes a - 1, b - c8 - 1 and c8 - 1: a 100, b 50, c 10 give 99, 39, 9; a c whose low byte is 0
  // writes 0xFFFF to 37. The language leaves the order of the three OR-ed writes open.
  if (Traits().compactFpga) return kOk;
  const uint32_t c8 = c & 0xFF;
  return WriteFpgaReg(35, a - 1) | WriteFpgaReg(36, b - c8 - 1) | WriteFpgaReg(37, c8 - 1);
}

int CUsbCamera::SetFrameBufferLayout(uint32_t ringStart, uint32_t ringEnd, uint32_t stride,
                                     uint32_t mode) {
  if (Traits().compactFpga) return kOk;
  // Ring start and end are split over registers 0-3 with the high half first.
  int result = WriteFpgaReg(0, ringStart >> 16);
  result |= WriteFpgaReg(1, ringStart & 0xFFFF);
  result |= WriteFpgaReg(2, ringEnd >> 16);
  result |= WriteFpgaReg(3, ringEnd & 0xFFFF);
  // Only two mode bits survive the 16-bit write, in bits 14-15 above stride's upper bits: mode 1,
  // stride 0x12345 write 0x4001 here and 0x2345 to register 5.
  result |= WriteFpgaReg(4, (mode & 0xFF) << 14 | stride >> 16);
  result |= WriteFpgaReg(5, stride & 0xFFFF);
  return result;
}

int CUsbCamera::SetPixelFormat(uint32_t) { return kOk; }

// ---- trigger timing ----

int CUsbCamera::SetTriggerTiming(uint16_t a, uint16_t b) {
  // The classic map writes a to 17 and b to 18 without checking either; model 304 and 306 accept
  // the call but write nothing.
  switch (Traits().timing) {
    case UsbTimingKind::kClassic:
      WriteFpgaReg(17, a);
      WriteFpgaReg(18, b);
      return kOk;
    case UsbTimingKind::kModel9: {
      // Model 9 keeps only the low four bits of b and writes register 18 before 11.
      int status = WriteFpgaReg(18, b & 0xF);
      if (status != kOk) return status;
      return WriteFpgaReg(11, a);
    }
    case UsbTimingKind::kCompact:
    case UsbTimingKind::kModel8:
      return WriteFpgaReg(11, a);
    case UsbTimingKind::kModel304:
    case UsbTimingKind::kModel306:
      return kOk;
    case UsbTimingKind::kNone:
      break;
  }
  return CAMERA_STATUS_UNSUPPORTED;
}

int CUsbCamera::SetTriggerFrameCount(uint32_t count) {
  // A count of 0 is sent as 1.
  if (count == 0) count = 1;
  switch (Traits().timing) {
    case UsbTimingKind::kClassic: {
      int status = WriteFpgaReg(10, count >> 16);
      if (status != kOk) return status;
      return WriteFpgaReg(11, count & 0xFFFF);
    }
    case UsbTimingKind::kModel9:
    case UsbTimingKind::kCompact:
      // These maps hold only the low 16 bits of the count.
      return WriteFpgaReg(3, count & 0xFFFF);
    case UsbTimingKind::kModel306: {
      uint32_t old = 0;
      int status = ReadFpgaReg(6, &old);
      if (status != kOk) return status;
      // Model 306 keeps register 6's low byte and puts the count above it: old 0x00A5, count 3
      // writes 0x03A5.
      return WriteFpgaReg(6, count << 8 | (old & 0xFF));
    }
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
}

int CUsbCamera::SetTriggerDebounce(int, uint32_t microseconds) {
  switch (Traits().timing) {
    case UsbTimingKind::kClassic:
      // The split write's result is not examined; kOk is returned either way.
      WriteSplit(12, 13, microseconds);
      return kOk;
    case UsbTimingKind::kModel9:
    case UsbTimingKind::kCompact:
      return WriteFpgaReg(4, microseconds & 0xFFFF);
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
}

int CUsbCamera::SetTriggerDelay(uint32_t microseconds) {
  switch (Traits().timing) {
    case UsbTimingKind::kClassic:
      WriteSplit(14, 15, microseconds);
      return kOk;
    case UsbTimingKind::kModel9:
    case UsbTimingKind::kCompact: {
      // 24-bit limit; low 16 bits go to 6 first, then bits 16-23 to 5: 0x123456 writes 0x3456,
      // then 0x12.
      if (microseconds > kMax24) return CAMERA_STATUS_OUT_OF_RANGE;
      int status = WriteFpgaReg(6, microseconds & 0xFFFF);
      if (status != kOk) return status;
      return WriteFpgaReg(5, (microseconds >> 16) & 0xFF);
    }
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
}

// ---- trigger / IO control word ----

int CUsbCamera::WriteTriggerControl(uint32_t outputs, uint32_t source, uint32_t flag,
                                    uint32_t enable) {
  // outputs 4, source 2, flag 0, enable 1 give 0x0100 | 0x0004 | 0x0001 = 0x0105.
  const uint32_t word = outputs << kOutputsShift | (flag ? kFlagBit : 0) |
                        (enable ? kEnableBit : 0) | source << 1;
  return WriteFpgaReg(Traits().triggerControlRegister, word);
}

int CUsbCamera::ReadTriggerControl(uint16_t* outputs, uint16_t* source, uint16_t* flag,
                                   uint16_t* enable) {
  uint32_t value = 0;
  int status = ReadFpgaReg(Traits().triggerControlRegister, &value);
  if (status != kOk) return status;
  // Null pointers skip their fields, so a caller can read the source alone.
  const uint16_t word = static_cast<uint16_t>(value);
  if (outputs) *outputs = word >> kOutputsShift;
  if (source) *source = (word >> 1) & 0x7;
  if (flag) *flag = (word & kFlagBit) ? 1 : 0;
  if (enable) *enable = word & kEnableBit;
  return kOk;
}

int CUsbCamera::UpdateOutputField(int output, uint16_t mask, uint16_t value) {
  // Only outputs 0 and 1 have a field.
  if (output < 0 || output >= static_cast<int>(std::size(kOutputFields))) {
    return CAMERA_STATUS_UNSUPPORTED;
  }
  const int shift = kOutputFields[output].shift;
  uint16_t outputs = 0, source = 0, flag = 0, enable = 0;
  int status = ReadTriggerControl(&outputs, &source, &flag, &enable);
  if (status != kOk) return status;
  // Clears mask at the field's shift and inserts value: output 1, mask 0x7, value 4 clear bits 5-7
  // of outputs and set 0x80.
  outputs = static_cast<uint16_t>((outputs & ~(mask << shift)) | ((value & mask) << shift));
  return WriteTriggerControl(outputs, source, flag, enable);
}

int CUsbCamera::SetTriggerInputMode(int, int mode) {
  if (!Traits().triggerInputMode) return CAMERA_STATUS_UNSUPPORTED;
  if (mode < 0 || mode > 4) return CAMERA_STATUS_BAD_ARGUMENT;
  // Modes 0-4 become sources 1-5; the source is saved before the read so extended parameter 12 can
  // restore it later.
  const uint16_t source = static_cast<uint16_t>(mode + 1);
  mSavedTriggerSource = source;
  uint16_t outputs = 0, old = 0, flag = 0, enable = 0;
  int status = ReadTriggerControl(&outputs, &old, &flag, &enable);
  if (status != kOk) return status;
  return WriteTriggerControl(outputs, source, flag, enable);
}

int CUsbCamera::SetStrobeMode(int output, int mode) {
  if (mode != 0 && mode != 1) return CAMERA_STATUS_BAD_ARGUMENT;
  // Strobe modes 0 and 1 are written straight into the output's mode bits.
  return UpdateOutputField(output, kOutputModeMask, static_cast<uint16_t>(mode));
}

int CUsbCamera::SetStrobePolarity(int output, int polarity) {
  return UpdateOutputField(output, kOutputPolarityBit, polarity ? kOutputPolarityBit : 0);
}

int CUsbCamera::SetOutputIoMode(int output, int mode) {
  switch (mode) {
    case 0:
    case 1:
      return kOk;  // strobe modes are chosen with SetStrobeMode
    case 2:
      return UpdateOutputField(output, kOutputModeMask, kOutputModePwm);
    case 255:
      return UpdateOutputField(output, kOutputModeMask, kOutputModeSpecial);
    default:
      return CAMERA_STATUS_BAD_ARGUMENT;
  }
}

int CUsbCamera::SetOutputIoLevel(int output, int level) {
  // Level 0 selects mode 3, any other level mode 2.
  return UpdateOutputField(output, kOutputModeMask,
                           static_cast<uint16_t>(kOutputModeLevelHigh + (level == 0 ? 1 : 0)));
}

int CUsbCamera::SetTriggerEnableBit(int, int flag) {
  uint16_t outputs = 0, source = 0, oldFlag = 0, enable = 0;
  int status = ReadTriggerControl(&outputs, &source, &oldFlag, &enable);
  if (status != kOk) return status;
  // The bit is inverted: a nonzero flag clears enable, zero sets it.
  return WriteTriggerControl(outputs, source, oldFlag, flag ? 0 : 1);
}

// ---- strobe and PWM ----

int CUsbCamera::SetStrobeDelay(int output, uint32_t microseconds) {
  switch (Traits().strobe) {
    case UsbStrobeKind::kNone:
      return CAMERA_STATUS_UNSUPPORTED;
    case UsbStrobeKind::kShared7: {
      if (output != 0) return CAMERA_STATUS_UNSUPPORTED;
      if (microseconds > kMax24) return CAMERA_STATUS_OUT_OF_RANGE;
      // Register 7 is read and rewritten so the pulse width's upper byte in its low byte survives:
      // 0x0A0B0C puts 0x0A in the high byte and 0x0B0C in register 9.
      int status = UpdateFpgaBits(kRegStrobeShared, 0xFF00, ((microseconds >> 16) & 0xFF) << 8);
      if (status != kOk) return status;
      return WriteFpgaReg(kRegStrobeDelayLow, microseconds & 0xFFFF);
    }
    case UsbStrobeKind::kRegisterPairs:
      if (output < 0 || output > 1) return CAMERA_STATUS_UNSUPPORTED;
      // The split write's result is ignored, as in the classic trigger timing.
      WriteSplit(kStrobePairs[output].delayHigh, kStrobePairs[output].delayLow, microseconds);
      return kOk;
  }
  return CAMERA_STATUS_UNSUPPORTED;
}

int CUsbCamera::SetStrobePulseWidth(int output, uint32_t microseconds) {
  switch (Traits().strobe) {
    case UsbStrobeKind::kNone:
      return CAMERA_STATUS_UNSUPPORTED;
    case UsbStrobeKind::kShared7: {
      if (output != 0) return CAMERA_STATUS_UNSUPPORTED;
      if (microseconds > kMax24) return CAMERA_STATUS_OUT_OF_RANGE;
      // Same as the delay, but the width's upper byte goes in register 7's low byte.
      int status = UpdateFpgaBits(kRegStrobeShared, 0x00FF, (microseconds >> 16) & 0xFF);
      if (status != kOk) return status;
      return WriteFpgaReg(kRegStrobeWidthLow, microseconds & 0xFFFF);
    }
    case UsbStrobeKind::kRegisterPairs:
      if (output < 0 || output > 1) return CAMERA_STATUS_UNSUPPORTED;
      WriteSplit(kStrobePairs[output].widthHigh, kStrobePairs[output].widthLow, microseconds);
      return kOk;
  }
  return CAMERA_STATUS_UNSUPPORTED;
}

int CUsbCamera::SetOutputIoPwm(int output, uint32_t cycle, uint32_t high) {
  // The high time never exceeds the cycle.
  high = std::min(high, cycle);
  switch (Traits().strobe) {
    case UsbStrobeKind::kNone:
      return CAMERA_STATUS_UNSUPPORTED;
    case UsbStrobeKind::kShared7: {
      if (output != 0) return CAMERA_STATUS_UNSUPPORTED;
      if (cycle > kMax24) return CAMERA_STATUS_OUT_OF_RANGE;
      int status = WriteFpgaReg(kRegStrobeDelayLow, cycle & 0xFFFF);
      if (status != kOk) return status;
      status = WriteFpgaReg(kRegStrobeWidthLow, high & 0xFFFF);
      if (status != kOk) return status;
      // Here register 7 is written whole, without a read: cycle 0x020000 and high 0x010000 give
      // 0x0201.
      return WriteFpgaReg(kRegStrobeShared, (cycle >> 16) << 8 | ((high >> 16) & 0xFF));
    }
    case UsbStrobeKind::kRegisterPairs: {
      if (output < 0 || output > 1) return CAMERA_STATUS_UNSUPPORTED;
      const StrobeRegisters& r = kStrobePairs[output];
      // All four writes are tried; the OR is nonzero when any failed.
      int result = WriteFpgaReg(r.delayHigh, cycle >> 16);
      result |= WriteFpgaReg(r.delayLow, cycle & 0xFFFF);
      result |= WriteFpgaReg(r.widthHigh, high >> 16);
      result |= WriteFpgaReg(r.widthLow, high & 0xFFFF);
      return result;
    }
  }
  return CAMERA_STATUS_UNSUPPORTED;
}

int CUsbCamera::GetInputLevel(int input, int* level) {
  if (input != 0) return CAMERA_STATUS_UNSUPPORTED;
  if (level == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint32_t value = 0;
  int status = ReadFpgaReg(kRegInputLevel, &value);
  // The whole 16-bit register value is reported as the level.
  if (status == kOk) *level = static_cast<int>(value);
  return status;
}

int CUsbCamera::FireSoftTrigger() { return WriteFpgaReg(kRegSoftTrigger, 1); }

int CUsbCamera::SendTriggerCommand2() {
  // Cameras with model code 0 do not take command 2; GetDeviceInfo also treats code 0 as interface
  // kind 1.
  if (GetModelCode() == 0) return CAMERA_STATUS_UNSUPPORTED;
  return WriteFpgaReg(kRegSoftTrigger, 2);
}

// ---- device operations ----

int CUsbCamera::ResetDevice() {
  // Holding the transport lock across both writes and the 10 ms pause keeps other requests out
  // between on and off; a failed first write skips the second.
  std::lock_guard<std::recursive_mutex> lock(mTransportLock);
  const uint8_t on = 1, off = 0;
  int status = Out(kReqResetDevice, kResetValue, 0, &on, 1);
  if (status != kOk) return status;
  qz::SleepMs(kResetPauseMs);
  return Out(kReqResetDevice, kResetValue, 0, &off, 1);
}

int CUsbCamera::WriteEeprom(uint32_t address, const void* data, uint32_t length) {
  // The address must fit wValue; Out rejects a null data pointer and lengths above 0xFFFF.
  if (address > 0xFFFF || length == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  return Out(kReqEeprom, static_cast<uint16_t>(address), 0, data, length);
}

int CUsbCamera::ReadEeprom(uint32_t address, void* buffer, uint32_t length) {
  if (address > 0xFFFF || buffer == nullptr || length == 0 || length > 0xFFFF) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  return In(kReqEeprom, static_cast<uint16_t>(address), 0, static_cast<uint8_t*>(buffer),
            static_cast<uint16_t>(length));
}

int CUsbCamera::EraseFlashSector(uint32_t address, uint8_t kind) {
  // Kinds 3, 4 and 5 are bare commands; the others carry the flash address.
  if (kind >= 3 && kind <= 5) return Out(kReqFlashCommand, 0, kind, nullptr, 0);
  // Other kinds carry the address as four little-endian bytes.
  const uint8_t data[4] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                           static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 24)};
  return Out(kReqFlashCommand, 0, kind, data, 4);
}

int CUsbCamera::ReadFlash(uint32_t address, uint32_t length, void* buffer) {
  if (buffer == nullptr || length == 0 || length > 0xFFFF) return CAMERA_STATUS_BAD_ARGUMENT;
  // The 32-bit address is split into wValue (high half) and wIndex (low half): 0x00012000 sends 1
  // and 0x2000.
  return In(kReqFlashRead, static_cast<uint16_t>(address >> 16),
            static_cast<uint16_t>(address & 0xFFFF), static_cast<uint8_t*>(buffer),
            static_cast<uint16_t>(length));
}

int CUsbCamera::WriteFlash(uint32_t address, uint32_t length, const void* data) {
  // Out applies the 0xFFFF length limit and the null check.
  if (length == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  return Out(kReqFlashWrite, static_cast<uint16_t>(address >> 16),
             static_cast<uint16_t>(address & 0xFFFF), data, length);
}

// These operations have no USB form and report unsupported for every model.
int CUsbCamera::VendorCommand16() { return CAMERA_STATUS_UNSUPPORTED; }
int CUsbCamera::VendorCommand16Byte(uint8_t) { return CAMERA_STATUS_UNSUPPORTED; }
int CUsbCamera::GetNetworkConfig(GigeNetInfo*) { return CAMERA_STATUS_UNSUPPORTED; }
int CUsbCamera::SetNetworkConfig(const GigeNetInfo*) { return CAMERA_STATUS_UNSUPPORTED; }
int CUsbCamera::SetPacketDelay(uint32_t) { return CAMERA_STATUS_UNSUPPORTED; }
int CUsbCamera::SetResendParam(int, int, int, int) { return CAMERA_STATUS_UNSUPPORTED; }
int CUsbCamera::GetPacketSize(int*) { return CAMERA_STATUS_UNSUPPORTED; }

int CUsbCamera::UpgradeFirmware(const char* file, UpgradeProgressCallback progress, int user) {
  return UpgradeUsbCamera(this, file, progress, user);
}

int CUsbCamera::GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) {
  if (info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Only the first kDeviceInfoFilledBytes of mDeviceInfo are copied.
  std::memcpy(info, &mDeviceInfo, kDeviceInfoFilledBytes);
  if (version != nullptr) {
    const uint16_t v = mDeviceInfo.mFirmwareVersion;
    std::memset(&mVersionInfo, 0, sizeof(mVersionInfo));
    std::snprintf(mVersionInfo.mFirmwareVersion, sizeof(mVersionInfo.mFirmwareVersion),
                  "v%hu.%hu.%hu.%hu", static_cast<unsigned short>(v >> 12 & 0xF),
                  static_cast<unsigned short>(v >> 8 & 0xF), static_cast<unsigned short>(v >> 4 & 0xF),
                  static_cast<unsigned short>(v & 0xF));
    // mVersionInfo is cleared and refilled on every call before being copied out.
    mVersionInfo.mInterfaceKind = GetModelCode() != 0 ? 2 : 1;
    std::memcpy(version, &mVersionInfo, sizeof(mVersionInfo));
  }
  return kOk;
}

// ---- stream steps ----

int CUsbCamera::OpenStream(FrameWriter*, SensorInitParams*) {
  switch (Traits().cooler) {
    case UsbCoolerKind::kModel107: {
      // The cooler bridge's set-up answers with status bytes of its own; they carry
      // no verdict on the set-up, so they are not examined.
      uint8_t ignored = 0;
      // Model 107 sends the set-up, then the three drive requests in table order.
      VendorRequest(kReqCoolerSetup, kCoolerSetup107, 0, 1, &ignored, 0, nullptr);
      for (const DriveSetup& d : kDriveSetup107) {
        VendorRequest(kReqCoolerDrive, d.value, d.index, 1, &ignored, 0, nullptr);
      }
      break;
    }
    case UsbCoolerKind::kModel111: {
      uint8_t ignored = 0;
      VendorRequest(kReqCoolerSetup, kCoolerSetup111, 0, 1, &ignored, 0, nullptr);
      break;
    }
    case UsbCoolerKind::kNone:
      break;
  }
  // Set for every model; CloseStream acts only while it is set.
  mStreamOpen = true;
  return kOk;
}

int CUsbCamera::CloseStream() {
  // A second close, or a close without an open, makes no requests.
  if (!mStreamOpen.load()) return kOk;
  const UsbModelTraits& t = Traits();
  // 0x3200 with no step bits is the focus value 0 of SetExtParam.
  if (t.lens) WriteFpgaReg(kRegLensFocus, 0x3200);
  if (t.cooler == UsbCoolerKind::kModel107) {
    uint8_t ignored = 0;
    VendorRequest(kReqCoolerDrive, kDriveOff107.value, kDriveOff107.index, 1, &ignored, 0, nullptr);
  }
  // Stops the thread for either cooler kind; the stop returns at once when none runs.
  if (t.cooler != UsbCoolerKind::kNone) StopCoolerThread();
  mStreamOpen = false;
  return kOk;
}

// ---- extended parameters ----

int CUsbCamera::LensRead(uint8_t reply[2]) { return I2cRead(kLensI2cDevice, reply, 2); }

int CUsbCamera::SetExtParam(int id, int value) {
  const UsbModelTraits& t = Traits();
  switch (id) {
    case CAMERA_PARAM_LENS_FOCUS:
      if (!t.lens) break;
      // Clamped to 0..50 and tagged with 0x3200: 70 writes 0x3232.
      return WriteFpgaReg(kRegLensFocus, static_cast<uint32_t>(std::clamp(value, 0, 50)) | 0x3200);
    case CAMERA_PARAM_LENS_VALUE: {
      if (!t.lens) break;
      // Offset by 120, then bits 4-9 form the first byte and bits 0-3 the high nibble of the
      // second: value 0 gives 120 (0x78), sent as 0x07, 0x80.
      const uint32_t v = static_cast<uint32_t>(value + 120);
      const uint8_t data[2] = {static_cast<uint8_t>((v >> 4) & 0x3F), static_cast<uint8_t>((v << 4) & 0xFF)};
      return I2cWrite(kLensI2cDevice, data, 2);
    }
    case 9:
      return SetReadRequestCount(value);
    case 12: {
      uint16_t outputs = 0, source = 0, flag = 0, enable = 0;
      int status = ReadTriggerControl(&outputs, &source, &flag, &enable);
      if (status != kOk) return status;
      // Value 0 saves the current source and forces source 1; any other value restores the saved
      // one, also the one SetTriggerInputMode saved.
      if (value == 0) {
        mSavedTriggerSource = source;
        source = 1;
      } else {
        source = mSavedTriggerSource.load();
      }
      return WriteTriggerControl(outputs, source, flag, enable);
    }
    case CAMERA_PARAM_COOLER_ON:
      return SetCoolerEnable(value != 0);
    case CAMERA_PARAM_COOLER_LEVEL:
      return SetCoolerTarget(value);
    case CAMERA_PARAM_COOLER_TARGET:
      // Tenths of a degree: 255 sets 25.5.
      return SetCoolerParam(static_cast<float>(value / 10.0));
    default:
      break;
  }
  return CAMERA_STATUS_UNSUPPORTED;
}

int CUsbCamera::GetExtParam(int id, int* value) {
  if (value == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const UsbModelTraits& t = Traits();
  switch (id) {
    case CAMERA_PARAM_LENS_MIN:
    case CAMERA_PARAM_LENS_MAX:
    case 6: {
      if (!t.lens) return CAMERA_STATUS_UNSUPPORTED;
      uint8_t reply[2];
      // The lens read only probes for the lens; its bytes are not used, and MAX reports 720 while
      // the others report 0.
      if (LensRead(reply) != kOk) return CAMERA_STATUS_UNSUPPORTED;
      *value = id == CAMERA_PARAM_LENS_MAX ? 720 : 0;
      return kOk;
    }
    case CAMERA_PARAM_LENS_PRESENT: {
      if (!t.lens) return CAMERA_STATUS_UNSUPPORTED;
      uint8_t reply[2];
      *value = LensRead(reply) == kOk ? 1 : 0;
      return kOk;
    }
    case CAMERA_PARAM_CHANNEL_COUNT:
      *value = qz::CameraModelInfoFor(GetModelCode()).channelCount;
      return kOk;
    case 9:
      return GetReadRequestCount(value);
    case 12: {
      uint16_t source = 0;
      int status = ReadTriggerControl(nullptr, &source, nullptr, nullptr);
      if (status != kOk) return status;
      *value = source <= 4 ? 1 : 0;
      return kOk;
    }
    case CAMERA_PARAM_COOLER_ON:
      if (t.cooler != UsbCoolerKind::kModel111) return CAMERA_STATUS_UNSUPPORTED;
      *value = CoolerRunning() ? 1 : 0;
      return kOk;
    case CAMERA_PARAM_COOLER_LEVEL:
      if (t.cooler != UsbCoolerKind::kModel111) return CAMERA_STATUS_UNSUPPORTED;
      *value = mCoolerLevel.load();
      return kOk;
    case CAMERA_PARAM_COOLER_TARGET:
      if (t.cooler != UsbCoolerKind::kModel111) return CAMERA_STATUS_UNSUPPORTED;
      *value = static_cast<int>(mCoolerTarget.load() * 10.0f);
      return kOk;
    case CAMERA_PARAM_TEMPERATURE: {
      float degrees = 0.0f;
      int status = GetTemperature(&degrees);
      // Only a temperature that was really read reaches the caller.
      if (status == kOk) *value = static_cast<int>(degrees * 10.0f);
      return status;
    }
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
}

// ---- cooler ----

int CUsbCamera::SetCoolerTarget(int level) {
  if (Traits().cooler != UsbCoolerKind::kModel111) return CAMERA_STATUS_UNSUPPORTED;
  if (level < 0 || level > 100) return CAMERA_STATUS_BAD_ARGUMENT;
  // The thread takes the stored level as its starting point each round.
  mCoolerLevel = level;
  return kOk;
}

int CUsbCamera::SetCoolerParam(float degrees) {
  if (Traits().cooler == UsbCoolerKind::kNone) return CAMERA_STATUS_UNSUPPORTED;
  // Stored for either cooler kind; the thread reads it each round.
  mCoolerTarget = degrees;
  return kOk;
}

bool CUsbCamera::CoolerRunning() const {
  std::lock_guard<std::mutex> lock(mCoolerThreadMutex);
  return mCoolerThread.joinable();
}

int CUsbCamera::SetCoolerEnable(bool on) {
  if (Traits().cooler == UsbCoolerKind::kNone) return CAMERA_STATUS_UNSUPPORTED;
  if (on) {
    std::lock_guard<std::mutex> lock(mCoolerThreadMutex);
    // A second enable while the thread runs changes nothing.
    if (!mCoolerThread.joinable()) {
      mCoolerStop = std::stop_source();  // a fresh stop token for each run
      mCoolerThread = std::thread(&CUsbCamera::CoolerControlThread, this, mCoolerStop.get_token());
    }
    return kOk;
  }
  // The thread is joined first, so it cannot set the bits again after they are cleared here.
  StopCoolerThread();
  UpdateFpgaBits(kRegCooler, kCoolerRunBit, 0);
  UpdateFpgaBits(kRegCooler, kCoolerOnBit, 0);
  mCoolerLevel = 0;
  return kOk;
}

void CUsbCamera::StopCoolerThread() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(mCoolerThreadMutex);
    if (!mCoolerThread.joinable()) return;
    mCoolerStop.request_stop();
    // Moving the thread out under the mutex lets it be joined without the mutex, and a concurrent
    // second stop finds nothing joinable and returns.
    thread = std::move(mCoolerThread);
  }
  {
    // Taking the wait lock orders the stop request before the thread's next wait.
    std::lock_guard<std::mutex> lock(mCoolerLock);
  }
  mCoolerWake.notify_all();
  thread.join();
}

int CUsbCamera::SendCoolerDrive(int32_t levelPercent) {
  if (Traits().cooler != UsbCoolerKind::kModel111) return CAMERA_STATUS_UNSUPPORTED;
  const uint16_t code = CoolerDriveCode(levelPercent);
  // CoolerDriveCode's result goes in both wValue and wIndex.
  return InStatus(kReqCoolerDrive, code, code);
}

int CUsbCamera::GetTemperature(float* degrees) {
  if (degrees == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  switch (Traits().cooler) {
    case UsbCoolerKind::kModel107: {
      uint8_t reply[3];
      // A failed read returns FAILED, not -13; the first two reply bytes are the raw value.
      if (In(kReqTemperature107, 0, 0, reply, 3) != kOk) return CAMERA_STATUS_FAILED;
      *degrees = Temperature107FromRaw(Le16(reply));
      return kOk;
    }
    case UsbCoolerKind::kModel111: {
      SensorInf* sensor = Sensor();
      // Model 111 reads through the sensor driver, so it needs a sensor.
      if (sensor == nullptr) return CAMERA_STATUS_NO_SENSOR;
      return sensor->GetTemperature(degrees);
    }
    case UsbCoolerKind::kNone:
      break;
  }
  return CAMERA_STATUS_UNSUPPORTED;
}

void CUsbCamera::CoolerControlThread(std::stop_token stop) {
  CoolerRegulation s;
  s.level = mCoolerLevel.load();
  s.previousLevel = s.level;
  s.waitMs = 10000;
  // The stored level is sent and the on bit set before the first reading.
  SendCoolerDrive(s.level);
  UpdateFpgaBits(kRegCooler, 0, kCoolerOnBit);
  // The first reading is the reference of the first round; without one the first
  // round adjusts unconditionally.
  float first = 0.0f;
  s.previousTemperature = GetTemperature(&first) == kOk ? first : -1000.0f;

  while (!stop.stop_requested()) {
    float current = 0.0f;
    // A failed reading skips the round's adjustment but still waits.
    if (GetTemperature(&current) == kOk) {
      s.level = mCoolerLevel.load();  // a level set meanwhile is the new starting point
      // Only when the step reports a change are the level stored, the drive sent, and the run bit
      // set for a level above 0 or cleared for 0.
      if (CoolerRegulationStep(s, current, mCoolerTarget.load())) {
        mCoolerLevel = s.level;
        SendCoolerDrive(s.level);
        if (s.level > 0) {
          UpdateFpgaBits(kRegCooler, 0, kCoolerRunBit);
        } else {
          UpdateFpgaBits(kRegCooler, kCoolerRunBit, 0);
        }
      }
    }
    std::unique_lock<std::mutex> lock(mCoolerLock);
    // The predicate is always false, so a notify alone never ends the wait; it ends on the
    // s.waitMs timeout or a stop request, which StopCoolerThread makes before notifying.
    mCoolerWake.wait_for(lock, stop, std::chrono::milliseconds(s.waitMs),
                         [] { return false; });
  }
}

// ---- link poll ----

void CUsbCamera::PollLink() {
  // Each poll that finds the camera dead calls the callback again, every 500 ms until the timer is
  // removed.
  if (IsAlive()) return;
  std::lock_guard<std::recursive_mutex> device(DeviceLock());
  std::lock_guard<std::recursive_mutex> transport(mTransportLock);
  // Called with both locks held, so it runs serialized with other transport users.
  if (mDisconnectCallback != nullptr) mDisconnectCallback(0, 0, mDisconnectUser);
}

int CUsbCamera::LinkPollTimerProc(TimerRecord*, void* user) {
  static_cast<CUsbCamera*>(user)->PollLink();
  return 0;  // the poll runs until the callback is removed
}

int CUsbCamera::SetDisconnectCallback(DisconnectCallback callback, void* user) {
  // The base class records the callback before the timer is armed or removed.
  CWQDevice::SetDisconnectCallback(callback, user);
  // The timer is added and removed outside the device lock: removing waits for a
  // running poll, and the poll takes the device lock.
  if (callback == nullptr) {
    StopLinkPoll();
    return CAMERA_STATUS_SUCCESS;
  }
  std::lock_guard<std::mutex> lock(mLinkPollMutex);
  // Only one timer exists; later calls with a callback keep the armed one.
  if (mLinkPollTimer == nullptr) {
    mLinkPollTimer = GetTimerMng()->AddTimer({&CUsbCamera::LinkPollTimerProc, kLinkPollMs, this});
  }
  return CAMERA_STATUS_SUCCESS;
}

void CUsbCamera::StopLinkPoll() {
  std::lock_guard<std::mutex> lock(mLinkPollMutex);
  if (mLinkPollTimer == nullptr) return;
  // The pointer is cleared under the same mutex, so a second stop finds nothing to remove.
  GetTimerMng()->RemoveTimer(mLinkPollTimer);
  mLinkPollTimer = nullptr;
}

bool CUsbCamera::LinkPollArmed() {
  std::lock_guard<std::mutex> lock(mLinkPollMutex);
  return mLinkPollTimer != nullptr;
}
