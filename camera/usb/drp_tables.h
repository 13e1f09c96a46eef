#pragma once
// The sensor clock PLL of the FPGA, reprogrammed through its dynamic
// reconfiguration port (DRP): how a divider and a phase become a counter value, the
// lock and loop-filter settings by feedback multiplier, and where every bit of them
// goes in the 23 DRP registers. Pure data and functions; SetSensorClock
// (sensor_clock.cpp) moves the values to the camera.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sensors/sensor_records.h"  // SensorClockSetting

namespace qz::usb {

// Count word (14 bits) of a divider n taken as 8 bits: low time, high time (6 bits
// each), no-count bit 12 (n = 1) and edge bit 13 (n odd).
uint16_t PllCountWord(int n);
// Phase word (9 bits) of a divider and a phase in thousandths of a degree.
uint16_t PllPhaseWord(int n, int32_t phaseMilliDegrees);
// Counter value (23 bits): phase word << 14 | count word.
uint32_t PllCounterValue(int n, int32_t phaseMilliDegrees);

// Lock entry (40 bits) and loop-filter value (10 bits) of a feedback multiplier
// 1..64; false outside that range.
bool PllLockEntry(int m, uint64_t* lock);
bool PllFilterValue(int m, uint16_t* filter);

// What a DRP register bit carries.
enum class DrpSource : uint8_t {
  kKept,  // the bit read from the register
  kZero,
  // bit n of the counter value of a SensorClockSetting field: M multiplier,
  // D inputDivider, b..g out0Divider..out5Divider (lower-case d is out2Divider)
  kM, kD, kB, kC, kLowerD, kE, kF, kG,
  kLock,    // bit n of the lock entry
  kFilter,  // bit n of the filter value
};

struct DrpBit {
  DrpSource source;
  uint8_t bit;  // bit number within the source (unused for kKept and kZero)
};

struct DrpRegisterLayout {
  uint8_t address;
  uint16_t keepMask;          // the bits kept from the value read
  std::array<DrpBit, 16> bits;  // bits[0] is register bit 15, bits[15] register bit 0
};

inline constexpr size_t kDrpRegisterCount = 23;
// The 23 DRP registers in the order they are read and written.
std::span<const DrpRegisterLayout, kDrpRegisterCount> DrpRegisters();

// Everything a clock setting puts into the DRP registers.
struct PllSetting {
  uint32_t counters[8];  // M, D, b, c, d, e, f, g: in SensorClockSetting field order
  uint64_t lock;
  uint16_t filter;
};

// The setting for a sensor clock; false when its multiplier is outside 1..64.
bool MakePllSetting(const SensorClockSetting& clock, PllSetting* out);

// The value to write into a DRP register: the bits of `read` under its keep-mask,
// the setting's bits at their places, 0 elsewhere.
uint16_t ComposeDrpValue(const DrpRegisterLayout& layout, uint16_t read, const PllSetting& setting);

}  // namespace qz::usb
