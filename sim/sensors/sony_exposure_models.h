#pragma once
// Sensor models for the simulated cameras with IMX290, IMX392, IMX264 and IMX265
// sensors: the scene's brightness follows the exposure and analog gain that the sensor
// registers encode, and the frame period follows the frame and line lengths. (The IMX290
// WDR camera's processing stage runs its own exposure and has no model here.) Every
// hardware model of these sensors starts with one, which shows the nominal scene
// until the frame and line lengths are programmed.
//
// Brightness is exposure time x linear gain relative to a nominal 10 ms at unity gain
// (kNominalExposureUs).
// These sensors are not identified by a chip probe, so no identification registers are
// preset for them.
#include <cstdint>
#include <memory>

#include "sensors/sensor_records.h"
#include "sim/hardware_model.h"

namespace qzsim {

// Where a sensor keeps its timing and gain, and how to read them.
struct SonyRegisterMap {
  uint16_t frameLength;   // three bytes, the top one 4 bits (VMAX)
  uint16_t lineLength;    // two bytes (HMAX)
  uint16_t shutter;       // three bytes: lines from the exposure start to the frame end
  uint16_t gainLow;       // gain code, low byte
  uint16_t gainHigh;      // gain code, bit 8 (0 when the code is one byte)
  double gainStepDb;      // decibels per code step
  uint16_t highGainReg;   // register with a +6 dB high-gain bit (0: none)
  uint16_t highGainBit;
  double pixelClockHz;    // nominal clock of the line length
};

// The decoding of the IMX290 (0x3018 VMAX, 0x301C HMAX, 0x3020 SHS, 0x3014 gain in
// 0.3 dB with the high-gain bit 0x10 of 0x3009).
extern const SonyRegisterMap kImx290Registers;
// IMX392 (0x3010, 0x3014, 0x308D, 0x3204/0x3205 in 0.1 dB).
extern const SonyRegisterMap kImx392Registers;
// IMX264 and IMX265 (0x0210, 0x0214, 0x028D, 0x0404/0x0405 in 0.1 dB).
extern const SonyRegisterMap kImx264Registers;

class SonyExposureModel : public SensorModel {
 public:
  // `nominalUntilProgrammed`: the scene keeps its nominal brightness while the frame
  // or line length is 0 (as a camera whose sensor nobody set up yet shows it);
  // otherwise such registers expose nothing.
  explicit SonyExposureModel(const SonyRegisterMap& map, bool nominalUntilProgrammed = false)
      : mMap(map), mNominalUntilProgrammed(nominalUntilProgrammed) {}
  double Brightness(const SensorRegisters& regs) const override;
  uint32_t FramePeriodUs(const SensorRegisters& regs) const override;
  bool SetExposure(SensorRegisters& regs, double exposureUs, double gainDb) const override;
  bool Exposure(const SensorRegisters& regs, double* exposureUs, double* gainDb) const override;

  // Decoded values, for tests and tools.
  double ExposureUs(const SensorRegisters& regs) const;
  double GainDb(const SensorRegisters& regs) const;

 private:
  double LineUs(const SensorRegisters& regs) const;
  bool Programmed(const SensorRegisters& regs) const;
  const SonyRegisterMap& mMap;
  const bool mNominalUntilProgrammed;
};

// The model for a sensor type code (13, 14, 36, 37, 55, 56, 32 to 35), or null; the
// same one hardware models of these sensors start with.
std::shared_ptr<SensorModel> MakeSonyExposureModel(SensorTypeCode code);

}  // namespace qzsim
