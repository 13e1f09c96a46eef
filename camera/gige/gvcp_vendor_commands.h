#pragma once
// Vendor GVCP commands: the camera answers each with the same code. Their time-outs
// and tries live in one table; the builders cut register lists into packets.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/device_records.h"
#include "sensors/sensor_records.h"

namespace gige {

enum VendorCommand : uint16_t {
  VENDOR_CMD_RESET = 0x8000,
  VENDOR_CMD_FLASH_ERASE = 0x8001,
  VENDOR_CMD_FLASH_WRITE = 0x8002,
  VENDOR_CMD_FLASH_READ = 0x8003,
  VENDOR_CMD_SENSOR_BUS = 0x8006,
  VENDOR_CMD_BUS_WRITE = 0x8007,
  VENDOR_CMD_SENSOR_READ = 0x8008,
  VENDOR_CMD_I2C = 0x800C,
  VENDOR_CMD_GPIO_DIRECTION = 0x800D,
  VENDOR_CMD_GPIO_SET = 0x800E,
  VENDOR_CMD_GPIO_GET = 0x800F,
  VENDOR_CMD_FPGA_WRITE = 0x8010,
  VENDOR_CMD_FPGA_READ = 0x8011,
  VENDOR_CMD_FPGA_WRITE_MASKED = 0x8012,
  VENDOR_CMD_SOFT_TRIGGER = 0x8013,
  VENDOR_CMD_SENSOR_CLOCK = 0x8014,
  VENDOR_CMD_TRIGGER_2 = 0x8015,
  VENDOR_CMD_16 = 0x8016,
  VENDOR_CMD_1B = 0x801B,
  VENDOR_CMD_1C = 0x801C,
  VENDOR_CMD_LINK_TEST_START = 0x8F01,
  VENDOR_CMD_LINK_TEST_DATA = 0x8F02,
  VENDOR_CMD_LINK_TEST_RESULT = 0x8F03,
};

struct VendorCommandRow {
  uint16_t code;
  const char* name;
  uint32_t timeoutMs;  // fixed time-out; register lists add their own share on top
  int tries;
};

// The row of a vendor command, or null for a code that is not one.
const VendorCommandRow* FindVendorCommand(uint16_t code);
// Every row, in code order.
const VendorCommandRow* VendorCommandTable(size_t* count);

// Sensor register writes per packet: a leading 0 word and 134 pairs fill 538 of the
// 540 payload bytes a camera takes.
constexpr size_t kMaxSensorWritesPerPacket = 134;
// FPGA writes per packet: 127 pairs of 8 bytes fill the 1016-byte payload.
constexpr size_t kMaxFpgaWritesPerPacket = 127;
// Flash transfer sizes.
constexpr uint32_t kFlashReadChunk = 540;
constexpr uint32_t kFlashWriteChunk = 532;
constexpr size_t kLinkTestDataBytes = 540;
constexpr uint8_t kLinkTestFill = 0x5A;

struct ListPacket {
  std::vector<uint8_t> payload;
  uint32_t timeoutMs;
};

// VENDOR_CMD_BUS_WRITE packets of a sensor list, in list order. Each packet's time-out
// is that of the whole list (10 ms per entry + 600 ms) plus the pauses it carries.
std::vector<ListPacket> BuildSensorListPackets(const RegisterList& list);
// VENDOR_CMD_FPGA_WRITE packets of an FPGA list: a list longer than one packet holds
// is cut into several. Time-out: 100 ms + 5 ms per list entry + the packet's pauses.
std::vector<ListPacket> BuildFpgaListPackets(const FpgaRegisterList& list);

}  // namespace gige
