#pragma once
// The MachXO2's I2C configuration port as the USB2 cameras reach it: device address
// 0x40 behind the I2C vendor request. Every command is a write of its bytes; a
// write with stop is request 0xD4 with wIndex 1, a write without stop uses wIndex 0
// and is followed by a read (request 0xD4, wIndex 1) whose first byte is the status 8.
#include <cstdint>

namespace machxo2 {

constexpr uint8_t kI2cAddress = 0x40;
constexpr uint16_t kWriteWithStop = 1;
constexpr uint16_t kWriteNoStop = 0;
constexpr uint16_t kReadIndex = 1;
constexpr uint8_t kReadStatusOk = 8;

struct Command {
  uint8_t bytes[4];
  uint8_t length;
};

constexpr Command kEnableTransparent = {{0x74, 0x08, 0x00}, 3};
constexpr Command kEnableOffline = {{0xC6, 0x08, 0x00}, 3};
constexpr Command kDisable = {{0x26, 0x00, 0x00}, 3};
constexpr Command kNoOperation = {{0xFF}, 1};
constexpr Command kReadFeatureRow = {{0xE7, 0x00, 0x00, 0x00}, 4};     // read 8
constexpr Command kReadFeatureBits = {{0xFB, 0x00, 0x00, 0x00}, 4};    // read 2
constexpr Command kEraseConfigAndUfm = {{0x0E, 0x0C, 0x00, 0x00}, 4};
constexpr Command kConfigAddressFirst = {{0x46, 0x00, 0x00, 0x00}, 4};
constexpr Command kUfmAddressFirst = {{0x47, 0x00, 0x00, 0x00}, 4};
constexpr Command kProgramConfigPage = {{0x70, 0x00, 0x00, 0x01}, 4};  // + 16 bytes
constexpr Command kReadConfigPage = {{0x73, 0x00, 0x00, 0x01}, 4};     // read 16
constexpr Command kProgramUfmPage = {{0xC9, 0x00, 0x00, 0x01}, 4};     // + 16 bytes
constexpr Command kReadUfmPage = {{0xCA, 0x00, 0x00, 0x01}, 4};        // read 16
constexpr Command kProgramFeatureRow = {{0xE4, 0x00, 0x00, 0x00}, 4};  // + 8 bytes
constexpr Command kProgramFeatureBits = {{0xF8, 0x00, 0x00, 0x00}, 4}; // + 2 bytes
constexpr Command kProgramDone = {{0x5E, 0x00, 0x00, 0x00}, 4};
constexpr Command kAfterProgramDone = {{0xCE, 0x00, 0x00, 0x00}, 4};
constexpr Command kRefresh = {{0x79, 0x00, 0x00}, 3};
constexpr Command kReadStatus = {{0x3C, 0x00, 0x00, 0x00}, 4};         // read 4

// Status word S: byte 2 of the 4 read is bits 8-15, byte 3 bits 0-7.
constexpr uint16_t kStatusDone = 0x0100;
constexpr uint16_t kStatusBusy = 0x1000;
constexpr uint16_t kStatusFail = 0x2000;
// After programming: done, not busy, no failure.
constexpr uint16_t kProgrammedMask = 0x3100;
// After the refresh: done and nothing else of bits 8-13.
constexpr uint16_t kRefreshedMask = 0x3F00;

constexpr uint16_t StatusWord(const uint8_t bytes[4]) { return static_cast<uint16_t>(bytes[2] << 8 | bytes[3]); }

constexpr int kBusyPolls = 10000;

}  // namespace machxo2
