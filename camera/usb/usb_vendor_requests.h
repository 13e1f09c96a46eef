#pragma once
// The vendor control requests a USB camera's bridge answers, and the rule for the
// status byte each one returns. Every hardware access of a USB camera is one or
// more of these requests (CUsbCamera::VendorRequest).
#include <cstddef>
#include <cstdint>

namespace qz::usb {

enum UsbRequestCode : uint8_t {
  kReqResetDevice = 0xA0,       // OUT 1 byte: 1, then 0
  kReqEeprom = 0xA9,            // wValue EEPROM address; OUT data / IN data
  kReqReadB0 = 0xB0,            // IN 1
  kReqFirmwareVersion = 0xB6,   // IN 2
  kReqStartStream = 0xB7,       // IN 1
  kReqStopStream = 0xB8,        // IN 1
  kReqDeviceType = 0xB9,        // IN 2
  kReqFlashCommand = 0xBC,      // wIndex command kind; OUT 4 address (erase)
  kReqFlashRead = 0xBD,         // wValue address >> 16, wIndex address & 0xFFFF
  kReqFlashWrite = 0xBE,        // as 0xBD, OUT data
  kReqI2cStatus = 0xC2,         // wValue transfer kind; IN 1
  kReqSensorWrite = 0xD0,       // wValue value, wIndex register; IN 1
  kReqSensorRead = 0xD1,        // wIndex register; IN 3
  kReqSensorBus = 0xD3,         // wValue mode << 8 | bus address; IN 1
  kReqI2c = 0xD4,               // wValue device; OUT data / IN length + 1
  kReqI2cTransfer = 0xD5,       // wValue kind
  kReqFpgaWrite = 0xD6,         // wValue value, wIndex register; IN 1
  kReqFpgaRead = 0xD7,          // wIndex register; IN 3
  kReqWriteD8 = 0xD8,           // wValue b << 8 | a; IN 1
  kReqCoolerDrive = 0xDA,       // wValue / wIndex drive code; IN 1
  kReqTemperature107 = 0xDB,    // IN 3
  kReqCoolerSetup = 0xDC,       // wValue set-up word; IN 1
  kReqGpioLevel = 0xE0,         // wValue level << 8 | line; IN 1
  kReqGpioRead = 0xE1,          // wValue line; IN 1
  kReqGpioDirection = 0xE2,     // wValue input << 8 | line; IN 1
  kReqFpgaConfigPort = 0xE3,    // wIndex 0xA0..0xA3
  kReqFpgaConfigData = 0xE4,    // OUT up to 1024 bytes
};

// What the device's status byte must be for the request to count as done.
enum class UsbStatusRule : uint8_t {
  kNone,     // the reply carries no status byte (or there is no reply)
  kZero,     // the status byte must be 0
  kEight,    // the status byte must be 8
  kIgnored,  // a status byte comes back but is not examined
};

// Where the status byte sits in an IN reply.
enum class UsbStatusAt : uint8_t { kFirst, kLast };

struct UsbRequestRule {
  uint8_t code;          // bRequest
  UsbStatusRule status;  // rule for its status byte
  UsbStatusAt at;        // place of the status byte in the reply
};

// The status rules, one row per request that returns a status byte.
// Requests not listed (EEPROM, flash, firmware version, device type, GPIO read,
// configuration data) return data without a status byte.
inline constexpr UsbRequestRule kUsbRequestRules[] = {
    {.code = kReqReadB0, .status = UsbStatusRule::kZero, .at = UsbStatusAt::kLast},
    {.code = kReqStartStream, .status = UsbStatusRule::kZero, .at = UsbStatusAt::kLast},
    {.code = kReqStopStream, .status = UsbStatusRule::kZero, .at = UsbStatusAt::kLast},
    {.code = kReqI2cStatus, .status = UsbStatusRule::kEight, .at = UsbStatusAt::kLast},
    {.code = kReqSensorWrite, .status = UsbStatusRule::kEight, .at = UsbStatusAt::kLast},
    // value low, value high, status
    {.code = kReqSensorRead, .status = UsbStatusRule::kEight, .at = UsbStatusAt::kLast},
    {.code = kReqSensorBus, .status = UsbStatusRule::kZero, .at = UsbStatusAt::kLast},
    // I2C read: status first, then the data (writes have no reply)
    {.code = kReqI2c, .status = UsbStatusRule::kEight, .at = UsbStatusAt::kFirst},
    {.code = kReqFpgaWrite, .status = UsbStatusRule::kEight, .at = UsbStatusAt::kLast},
    // value low, value high, status
    {.code = kReqFpgaRead, .status = UsbStatusRule::kEight, .at = UsbStatusAt::kLast},
    {.code = kReqWriteD8, .status = UsbStatusRule::kZero, .at = UsbStatusAt::kLast},
    // model 111 checks it; the model-107 set-up writes ignore it (see CUsbCamera)
    {.code = kReqCoolerDrive, .status = UsbStatusRule::kEight, .at = UsbStatusAt::kLast},
    // raw low, raw high, status
    {.code = kReqTemperature107, .status = UsbStatusRule::kEight, .at = UsbStatusAt::kLast},
    {.code = kReqCoolerSetup, .status = UsbStatusRule::kIgnored, .at = UsbStatusAt::kLast},
    {.code = kReqGpioLevel, .status = UsbStatusRule::kZero, .at = UsbStatusAt::kLast},
    {.code = kReqGpioDirection, .status = UsbStatusRule::kZero, .at = UsbStatusAt::kLast},
};

// The rule row of a request code, or null for requests without a status byte.
constexpr const UsbRequestRule* FindUsbRequestRule(uint8_t code) {
  for (const UsbRequestRule& r : kUsbRequestRules) {
    if (r.code == code) return &r;
  }
  return nullptr;
}

// True when an IN reply of `length` bytes to request `code` carries the status
// byte its rule asks for (always true for requests without one).
constexpr bool UsbReplyStatusOk(uint8_t code, const uint8_t* reply, size_t length) {
  const UsbRequestRule* rule = FindUsbRequestRule(code);
  if (rule == nullptr || rule->status == UsbStatusRule::kNone ||
      rule->status == UsbStatusRule::kIgnored) {
    return true;
  }
  if (reply == nullptr || length == 0) return false;
  const uint8_t status = rule->at == UsbStatusAt::kFirst ? reply[0] : reply[length - 1];
  return status == (rule->status == UsbStatusRule::kZero ? 0 : 8);
}

}  // namespace qz::usb
