#pragma once
// Camera registers reached over GVCP: bootstrap registers (READREG/WRITEREG), the
// vendor memory read with READMEM, and the FPGA registers behind the vendor commands.
#include <cstdint>

namespace gige {

enum BootstrapRegister : uint32_t {
  REG_GVCP_CAPABILITY = 0x0934,       // bit 2: PACKETRESEND supported
  REG_HEARTBEAT_TIMEOUT = 0x0938,     // ms
  REG_GVCP_CONFIGURATION = 0x0954,
  REG_CCP = 0x0A00,                   // control channel privilege
  REG_SCP0 = 0x0D00,                  // stream channel 0 host port; 0 = closed
  REG_SCPS0 = 0x0D04,                 // stream channel 0 packet size
  REG_SCPD0 = 0x0D08,                 // stream channel 0 packet delay
  REG_SCDA0 = 0x0D18,                 // stream channel 0 destination address
  REG_SCSP0 = 0x0D1C,                 // stream channel 0 source port
  REG_SCC0 = 0x0D20,                  // stream channel 0 capability
  REG_SCCFG0 = 0x0D24,                // stream channel 0 configuration
  REG_ACQUISITION_START = 0x20000000, // vendor
  REG_ACQUISITION_STOP = 0x20000004,  // vendor
};

constexpr uint32_t kCcpControlAccess = 2;
constexpr uint32_t kGvcpCapResend = 0x4;
constexpr uint32_t kScpsFireTestPacket = 0xC0000000;
constexpr uint32_t kSccStartStopRegisters = 0x00200000;
constexpr uint32_t kSccPacketSizeProbe = 0x00100000;

// Vendor memory: the hardware version text that selects the flash layout.
constexpr uint32_t kHardwareVersionAddress = 0x00030024;
constexpr uint16_t kHardwareVersionBytes = 32;

enum GigeFpgaRegister : uint16_t {
  FPGA_REG_VERSION = 0,
  FPGA_REG_WIDTH = 6,
  FPGA_REG_HEIGHT = 7,
  FPGA_REG_PIXEL_FORMAT = 8,
  FPGA_REG_WINDOW_START = 10,
  FPGA_REG_RING_START = 11,
  FPGA_REG_RING_END = 12,
  FPGA_REG_RING_STRIDE_MODE = 13,
  FPGA_REG_FRAME_BYTES = 14,
  FPGA_REG_DATA_FORMAT = 15,
  FPGA_REG_IO_CONTROL = 20,
  FPGA_REG_TRIGGER_TIMING = 21,
  FPGA_REG_TRIGGER_FRAMES = 22,
  FPGA_REG_TRIGGER_DEBOUNCE = 23,
  FPGA_REG_TRIGGER_DELAY = 24,
  FPGA_REG_OUT0_WIDTH = 25,
  FPGA_REG_OUT0_DELAY = 26,
  FPGA_REG_OUT1_WIDTH = 27,
  FPGA_REG_OUT1_DELAY = 28,
  FPGA_REG_SYNC_TIMING_A = 31,
  FPGA_REG_SYNC_TIMING_B = 32,
  FPGA_REG_WINDOW_EXTENT = 33,
  FPGA_REG_INPUT_LEVEL = 128,
};

constexpr uint16_t kDataFormatMask = 0x31FF;

// IO control word (FPGA register 20, 16 significant bits).
namespace io {
constexpr uint32_t kEnableBit = 1u << 0;
constexpr unsigned kSourceShift = 1;  // 3 bits
constexpr uint32_t kSourceMask = 7;
constexpr unsigned kFlagShift = 4;
constexpr unsigned kOutput0ModeShift = 6;   // 3 bits
constexpr unsigned kOutput0PolarityShift = 10;
constexpr unsigned kOutput1ModeShift = 11;  // 3 bits
constexpr unsigned kOutput1PolarityShift = 15;
constexpr uint32_t kModeMask = 7;
// Output mode field codes.
constexpr uint32_t kModeStrobeAuto = 0;
constexpr uint32_t kModeStrobeSemi = 1;
constexpr uint32_t kModeLevelHigh = 2;
constexpr uint32_t kModeLevelLow = 3;
constexpr uint32_t kModePwm = 4;
constexpr uint32_t kModeCode255 = 6;
// Trigger sources.
constexpr uint32_t kSourceFreeRun = 0;
constexpr uint32_t kSourceRisingEdge = 1;
constexpr uint32_t kSourceLowLevel = 4;

struct ControlWord {
  uint32_t outputs;  // bits 6 and up
  uint32_t source;
  uint32_t flag;
  uint32_t enable;
};

// (outputs << 6 | (flag != 0) << 4 | source << 1 | (enable != 0)) cut to 16 bits.
inline uint32_t Compose(uint32_t outputs, uint32_t source, uint32_t flag, uint32_t enable) {
  return (outputs << 6 | (flag != 0 ? 1u : 0u) << kFlagShift | source << kSourceShift | (enable != 0 ? 1u : 0u)) &
         0xFFFF;
}
inline ControlWord Decompose(uint32_t v) {
  return {v >> 6, (v >> kSourceShift) & kSourceMask, (v >> kFlagShift) & 1, v & 1};
}
}  // namespace io

}  // namespace gige
