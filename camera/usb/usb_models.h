#pragma once
// What differs between the USB camera models: the model code a camera's board id
// stands for, and per model the FPGA registers that carry the trigger word,
// geometry, timing and strobe settings, the frame header on the stream pipe and
// the cooler. The facts beyond the register map (FPGA loading, channel count) are
// in the camera-model table, camera/camera_models.h.
#include <cstdint>

#include "camera/device_records.h"

namespace qz::usb {

// The model a board id (DevicePropertyConfig +516) stands for; 0 for any other id.
DeviceModelCode UsbModelFromBoardId(uint32_t boardId);

// How SetImageGeometry programs the window.
enum class UsbGeometryKind : uint8_t {
  kWindowRegisters,  // registers 25-28 window, 33/34 frame bytes
  kFrameBytesOnly,   // registers 1/2 frame bytes only (300-302, 305)
  kStartEnd89,       // frame bytes, then 12 start, 13/14 ends (8, 9)
  kStartSize304,     // frame bytes, then 3 start, 4/5 size (304)
  kStartEnd306,      // frame bytes, then 3 start, 4/5 ends (306)
};

// Which trigger timing registers a model has (SetTriggerTiming, frame count,
// debounce, delay).
enum class UsbTimingKind : uint8_t {
  kNone,        // every timing operation -4
  kClassic,     // 17/18 timing, 10/11 count, 12/13 debounce, 14/15 delay
  kModel9,      // 18 and 11 timing, 3 count, 4 debounce, 5/6 delay
  kCompact,     // 11 timing, 3 count, 4 debounce, 5/6 delay (300-302, 305)
  kModel8,      // 11 timing only
  kModel304,    // timing accepted without a write, nothing else
  kModel306,    // timing accepted without a write, count in register 6
};

// Where the strobe delay, pulse width and PWM go.
enum class UsbStrobeKind : uint8_t {
  kRegisterPairs,  // output 0: delay 22/23, width 20/21; output 1: delay 31/32, width 29/30
  kShared7,        // one output; 24-bit values share register 7 with 8 and 9
  kNone,           // -4
};

enum class UsbCoolerKind : uint8_t { kNone, kModel107, kModel111 };

struct UsbModelTraits {
  DeviceModelCode model;
  uint16_t triggerControlRegister;  // FPGA register of the trigger / IO control word
  bool writesFormatFlag;            // SetFormatFlag writes register 7
  uint16_t dataFormatRegister;      // SetDataFormat target
  UsbGeometryKind geometry;
  bool compactFpga;                 // no sync timing or frame-buffer layout registers
  UsbTimingKind timing;
  bool triggerInputMode;            // SetTriggerInputMode allowed
  UsbStrobeKind strobe;
  bool frameHeader;                 // 16-byte UsbFrameHeader in front of each frame
  bool lens;                        // motorised lens behind FPGA register 15 and I2C 0x0C
  UsbCoolerKind cooler;
};

// The traits of a model; any model without a row (0, GigE codes, unknown values)
// gets the traits of a plain camera without a model code.
const UsbModelTraits& UsbTraitsFor(DeviceModelCode model);

// Size of the UsbFrameHeader in front of each frame of the model: 16 or 0.
inline uint32_t UsbFrameHeaderSize(DeviceModelCode model) {
  return UsbTraitsFor(model).frameHeader ? 16u : 0u;
}

}  // namespace qz::usb
