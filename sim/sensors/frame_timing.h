#pragma once
// The frame period of a simulated camera whose sensor has no model of its own: read
// from what the host programmed across the driver boundary (the sensor's registers,
// the FPGA's sync generator that drives slave sensors, and the sensor clock the host
// set up through the FPGA's PLL or the camera's clock command), one table row per
// sensor family. A sensor whose exposure outlasts its frame (a long exposure, or a
// slave sensor whose shutter spans several sync frames) delivers at the longer of
// the two, as the real one does.
#include <cstdint>
#include <map>

#include "sim/hardware_model.h"

namespace qzsim {

// Everything the host has written that the period depends on.
struct TimingInputs {
  DeviceModelCode model = 0;
  SensorTypeCode sensor = 0;
  bool gige = false;                                  // sync registers at the GigE places
  const SensorRegisters* sensorRegs = nullptr;
  const std::map<uint32_t, uint32_t>* fpgaRegs = nullptr;
  const uint16_t* drp = nullptr;                      // the PLL's 32 DRP registers
  bool drpWritten = false;                            // the host reprogrammed the PLL
  const uint8_t* clockCommand = nullptr;              // the last clock command's 8 bytes; null: none
};

// The timing the registers encode.
struct DecodedTiming {
  double pixelClockHz = 0.0;
  uint32_t frameLines = 0;   // lines per frame
  uint32_t lineClocks = 0;   // pixel clocks per line
  double frameUs = 0.0;      // frame lines x line time
  double exposureUs = 0.0;   // 0 where the family's exposure never outlasts its frame
  uint32_t periodUs = 0;     // what the camera paces at: the longer of frame and exposure
};

// False when the sensor has no timing row, or the host has not yet programmed the
// lengths or the clock the period needs.
bool DecodeFrameTiming(const TimingInputs& in, DecodedTiming* out);
// The period to pace at; 0 when it cannot be decoded (the camera keeps its default).
uint32_t PacedFramePeriodUs(const TimingInputs& in);
// True when the sensor type has a timing row.
bool HasFrameTimingRow(SensorTypeCode sensor);

}  // namespace qzsim
