/*
 * Holds the table of vendor GVCP commands, each with a time-out and a try count, and cuts sensor
 * and FPGA register lists into write payloads. The builders take a list's length and its pause
 * entries into account when setting each packet's time-out. Lookups and builders share no state.
 */
#include "camera/gige/gvcp_vendor_commands.h"

#include <algorithm>

#include "camera/gige/big_endian.h"

namespace gige {
namespace {

// Shared by every row that moves a single register or a small request, so their time-outs change
// together.
constexpr uint32_t kRegisterTimeoutMs = 100;

// Rows are in ascending code order, but FindVendorCommand scans them all and does not rely on that
// order.
constexpr VendorCommandRow kVendorCommands[] = {
    {.code = VENDOR_CMD_RESET, .name = "RESET", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_FLASH_ERASE, .name = "FLASH_ERASE", .timeoutMs = 1000, .tries = 3},
    {.code = VENDOR_CMD_FLASH_WRITE, .name = "FLASH_WRITE", .timeoutMs = 1000, .tries = 3},
    {.code = VENDOR_CMD_FLASH_READ, .name = "FLASH_READ", .timeoutMs = 500, .tries = 3},
    {.code = VENDOR_CMD_SENSOR_BUS, .name = "SENSOR_BUS", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    // Sensor lists add 10 ms per entry + 600 ms and their pauses (see the builder).
    {.code = VENDOR_CMD_BUS_WRITE, .name = "BUS_WRITE", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_SENSOR_READ, .name = "SENSOR_READ", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_I2C, .name = "I2C", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_GPIO_DIRECTION, .name = "GPIO_DIRECTION", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_GPIO_SET, .name = "GPIO_SET", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_GPIO_GET, .name = "GPIO_GET", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    // FPGA lists: 100 ms + 5 ms per entry + pauses (see the builder).
    {.code = VENDOR_CMD_FPGA_WRITE, .name = "FPGA_WRITE", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_FPGA_READ, .name = "FPGA_READ", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_FPGA_WRITE_MASKED, .name = "FPGA_WRITE_MASKED", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_SOFT_TRIGGER, .name = "SOFT_TRIGGER", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_SENSOR_CLOCK, .name = "SENSOR_CLOCK", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_TRIGGER_2, .name = "TRIGGER_2", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_16, .name = "CMD_16", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_1B, .name = "CMD_1B", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    {.code = VENDOR_CMD_1C, .name = "CMD_1C", .timeoutMs = kRegisterTimeoutMs, .tries = 3},
    // The link test measures loss, so nothing is repeated.
    {.code = VENDOR_CMD_LINK_TEST_START, .name = "LINK_TEST_START", .timeoutMs = kRegisterTimeoutMs, .tries = 1},
    {.code = VENDOR_CMD_LINK_TEST_DATA, .name = "LINK_TEST_DATA", .timeoutMs = kRegisterTimeoutMs, .tries = 1},
    {.code = VENDOR_CMD_LINK_TEST_RESULT, .name = "LINK_TEST_RESULT", .timeoutMs = kRegisterTimeoutMs, .tries = 1},
};

}  // namespace

// Linear scan. The codes are distinct enumerators, so at most one row matches. The pointer refers
// to static storage and stays valid for the life of the program.
const VendorCommandRow* FindVendorCommand(uint16_t code) {
  for (const VendorCommandRow& row : kVendorCommands) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// The count comes from the array's size, so adding a row needs no other change. A null count is
// allowed and yields only the pointer.
const VendorCommandRow* VendorCommandTable(size_t* count) {
  if (count) *count = sizeof(kVendorCommands) / sizeof(kVendorCommands[0]);
  return kVendorCommands;
}

// Example with 300 entries: the base time-out is 3600 ms, and the packets carry 134, 134 and 32
// entries in payloads of 538, 538 and 130 bytes.
std::vector<ListPacket> BuildSensorListPackets(const RegisterList& list) {
  std::vector<ListPacket> packets;
  const size_t n = list.size();
  if (n == 0) return packets;
  // (2n + 120) * 5 is 10 ms per entry plus 600 ms. It covers the whole list, and every packet
  // starts from it.
  const uint32_t base = static_cast<uint32_t>((2 * n + 120) * 5);
  for (size_t first = 0; first < n; first += kMaxSensorWritesPerPacket) {
    const size_t count = std::min(kMaxSensorWritesPerPacket, n - first);
    ListPacket p;
    // Zero-filling leaves the leading 16-bit word at zero. The pairs follow it, address first,
    // both big-endian.
    p.payload.assign(2 + 4 * count, 0);
    p.timeoutMs = base;
    for (size_t i = 0; i < count; ++i) {
      const RegisterEntry& e = list.mBegin[first + i];
      PutBe16(p.payload.data() + 2 + 4 * i, e.mAddress);
      PutBe16(p.payload.data() + 4 + 4 * i, e.mValue);
      // A pause entry is still sent as a pair, and its value is added only to the time-out of the
      // packet that carries it.
      if (e.mAddress == kRegisterPause) p.timeoutMs += e.mValue;
    }
    packets.push_back(std::move(p));
  }
  return packets;
}

// Pairs are a 32-bit register and a 32-bit value, big-endian, with no leading word. Example with
// 200 entries: the base is 1100 ms, and the payloads hold 127 and 73 pairs, 1016 and 584 bytes.
std::vector<ListPacket> BuildFpgaListPackets(const FpgaRegisterList& list) {
  std::vector<ListPacket> packets;
  const size_t n = list.size();
  if (n == 0) return packets;
  const uint32_t base = static_cast<uint32_t>(100 + 5 * n);
  for (size_t first = 0; first < n; first += kMaxFpgaWritesPerPacket) {
    const size_t count = std::min(kMaxFpgaWritesPerPacket, n - first);
    ListPacket p;
    p.payload.assign(8 * count, 0);
    p.timeoutMs = base;
    for (size_t i = 0; i < count; ++i) {
      const FpgaRegisterEntry& e = list.mBegin[first + i];
      PutBe32(p.payload.data() + 8 * i, e.mRegister);
      PutBe32(p.payload.data() + 8 * i + 4, e.mValue);
      if (e.mRegister == kFpgaPauseRegister) p.timeoutMs += e.mValue;
    }
    packets.push_back(std::move(p));
  }
  return packets;
}

}  // namespace gige
