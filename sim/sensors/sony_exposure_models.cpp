/*
 * One exposure model serves three Sony register layouts: a SonyRegisterMap gives the addresses of
 * frame length, line length, shutter and gain, plus the gain step, the pixel clock and an optional
 * high-gain bit. The model reads and writes through that map. Exposure is frame length minus
 * shutter, in lines, times the line time, which is line length over pixel clock. Gain is code ×
 * step in dB, plus 6 dB when the high-gain bit is set. SetExposure writes the inverse, and
 * Exposure and Brightness read it back. MakeSonyExposureModel returns null for unlisted types,
 * while the registered factory flags its models to show the nominal scene until the lengths are
 * programmed.
 */
#include "sim/sensors/sony_exposure_models.h"

#include <algorithm>
#include <cmath>

namespace qzsim {

// The IMX290 gain is one byte in 0.3 dB steps plus a separate high-gain bit, with a 146,823,528 Hz
// pixel clock.
const SonyRegisterMap kImx290Registers = {
    .frameLength = 0x3018, .lineLength = 0x301C, .shutter = 0x3020, .gainLow = 0x3014, .gainHigh = 0,
    .gainStepDb = 0.3, .highGainReg = 0x3009, .highGainBit = 0x10, .pixelClockHz = 4.0 * 36705882.0};
// The IMX392 and IMX264 share one layout at different base addresses: a 9-bit gain in 0.1 dB
// steps, no high-gain bit and a 74.25 MHz clock.
const SonyRegisterMap kImx392Registers = {
    .frameLength = 0x3010, .lineLength = 0x3014, .shutter = 0x308D, .gainLow = 0x3204, .gainHigh = 0x3205,
    .gainStepDb = 0.1, .highGainReg = 0, .highGainBit = 0, .pixelClockHz = 74250000.0};
const SonyRegisterMap kImx264Registers = {
    .frameLength = 0x0210, .lineLength = 0x0214, .shutter = 0x028D, .gainLow = 0x0404, .gainHigh = 0x0405,
    .gainStepDb = 0.1, .highGainReg = 0, .highGainBit = 0, .pixelClockHz = 74250000.0};

namespace {

// Registers are byte-wide here: missing ones read 0 and upper bits are dropped.
uint32_t Byte(const SensorRegisters& regs, uint16_t reg) {
  auto it = regs.find(reg);
  return it == regs.end() ? 0 : (it->second & 0xFF);
}

// A 20-bit value made of the low byte, the middle byte and the low nibble of the third byte;
// kMaxFrameLines is its largest value.
uint32_t Triple(const SensorRegisters& regs, uint16_t reg) {
  return Byte(regs, reg) | Byte(regs, static_cast<uint16_t>(reg + 1)) << 8 |
         (Byte(regs, static_cast<uint16_t>(reg + 2)) & 0x0F) << 16;
}

void PutTriple(SensorRegisters& regs, uint16_t reg, uint32_t value) {
  regs[reg] = static_cast<uint16_t>(value & 0xFF);
  regs[static_cast<uint16_t>(reg + 1)] = static_cast<uint16_t>((value >> 8) & 0xFF);
  regs[static_cast<uint16_t>(reg + 2)] = static_cast<uint16_t>((value >> 16) & 0x0F);
}

// Frame timing a client that knows nothing of the sensor gets: 1125 lines of 30
// frames a second.
constexpr uint32_t kPlainFrameLines = 1125;
constexpr double kPlainFrameUs = 1e6 / 30.0;
constexpr uint32_t kMaxFrameLines = 0xFFFFF;

}  // namespace

// For example, 2200 clocks at 74.25 MHz give 29.63 µs; a missing line length gives 0.
double SonyExposureModel::LineUs(const SensorRegisters& regs) const {
  const uint32_t line = Byte(regs, mMap.lineLength) | Byte(regs, static_cast<uint16_t>(mMap.lineLength + 1)) << 8;
  return line * 1e6 / mMap.pixelClockHz;
}

double SonyExposureModel::ExposureUs(const SensorRegisters& regs) const {
  const uint32_t frame = Triple(regs, mMap.frameLength);
  const uint32_t shutter = Triple(regs, mMap.shutter);
  // A shutter at or beyond the frame gives 0 instead of wrapping.
  const uint32_t lines = frame > shutter ? frame - shutter : 0;
  return lines * LineUs(regs);
}

double SonyExposureModel::GainDb(const SensorRegisters& regs) const {
  uint32_t code = Byte(regs, mMap.gainLow);
  if (mMap.gainHigh != 0) code |= (Byte(regs, mMap.gainHigh) & 1) << 8;
  // For example, IMX290 code 100 gives 30 dB, or 36 dB with the high-gain bit; the high register
  // adds only bit 8.
  double db = code * mMap.gainStepDb;
  if (mMap.highGainReg != 0 && (Byte(regs, mMap.highGainReg) & mMap.highGainBit) != 0) db += 6.0;
  return db;
}

// Both lengths must be nonzero; if either is zero, exposure and period both decode to 0.
bool SonyExposureModel::Programmed(const SensorRegisters& regs) const {
  return Triple(regs, mMap.frameLength) != 0 &&
         (Byte(regs, mMap.lineLength) | Byte(regs, static_cast<uint16_t>(mMap.lineLength + 1))) != 0;
}

double SonyExposureModel::Brightness(const SensorRegisters& regs) const {
  // Without the flag, an unprogrammed sensor decodes to 0 exposure and so to brightness 0.
  if (mNominalUntilProgrammed && !Programmed(regs)) return 1.0;
  // dB converts to amplitude as 10^(dB/20), so 6 dB is about ×2.
  return ExposureUs(regs) / kNominalExposureUs * std::pow(10.0, GainDb(regs) / 20.0);
}

bool SonyExposureModel::SetExposure(SensorRegisters& regs, double exposureUs, double gainDb) const {
  if (!Programmed(regs)) {
    PutTriple(regs, mMap.frameLength, kPlainFrameLines);
    // 33333.3 / 1125 × 74.25 = 2200 clocks for the 74.25 MHz maps, and 4350 for the IMX290.
    const uint32_t line = static_cast<uint32_t>(std::lround(kPlainFrameUs / kPlainFrameLines * mMap.pixelClockHz / 1e6));
    regs[mMap.lineLength] = static_cast<uint16_t>(line & 0xFF);
    regs[static_cast<uint16_t>(mMap.lineLength + 1)] = static_cast<uint16_t>((line >> 8) & 0xFF);
  }
  // Whole lines of exposure; a longer one than the frame stretches the frame.
  const double lineUs = LineUs(regs);
  const double wanted = std::clamp(exposureUs / lineUs, 1.0, static_cast<double>(kMaxFrameLines - 1));
  // For example, 5000 µs over 29.63 µs lines is 168.75, rounded to 169.
  const uint32_t lines = static_cast<uint32_t>(std::lround(wanted));
  uint32_t frame = Triple(regs, mMap.frameLength);
  // A frame no longer than the exposure is stretched to exposure + 1 lines, so the shutter stays
  // at least 1 and the period grows.
  if (lines >= frame) {
    frame = lines + 1;
    PutTriple(regs, mMap.frameLength, frame);
  }
  PutTriple(regs, mMap.shutter, frame - lines);
  // Gain in whole code steps, without the high-gain mode.
  const uint32_t maxCode = mMap.gainHigh != 0 ? 0x1FF : 0xFF;
  const uint32_t code = static_cast<uint32_t>(std::lround(std::clamp(gainDb / mMap.gainStepDb, 0.0, double(maxCode))));
  regs[mMap.gainLow] = static_cast<uint16_t>(code & 0xFF);
  if (mMap.gainHigh != 0) regs[mMap.gainHigh] = static_cast<uint16_t>(code >> 8);
  // With the extra 6 dB cleared, GainDb reads back the request rounded to a whole step.
  if (mMap.highGainReg != 0) regs[mMap.highGainReg] = static_cast<uint16_t>(Byte(regs, mMap.highGainReg) & ~mMap.highGainBit);
  return true;
}

bool SonyExposureModel::Exposure(const SensorRegisters& regs, double* exposureUs, double* gainDb) const {
  if (!Programmed(regs)) return false;
  if (exposureUs) *exposureUs = ExposureUs(regs);
  if (gainDb) *gainDb = GainDb(regs);
  return true;
}

uint32_t SonyExposureModel::FramePeriodUs(const SensorRegisters& regs) const {
  const double us = Triple(regs, mMap.frameLength) * LineUs(regs);
  if (!(us >= 1.0)) return 0;  // lengths not programmed yet: the default period
  // Periods past 4e9 µs saturate at the largest 32-bit value instead of overflowing the cast.
  return us > 4e9 ? 0xFFFFFFFFu : static_cast<uint32_t>(us);
}

std::shared_ptr<SensorModel> MakeSonyExposureModel(SensorTypeCode code) {
  switch (code) {
    case 13:
    case 14:
    case 36:
    case 37:
      return std::make_shared<SonyExposureModel>(kImx290Registers);
    case 55:
    case 56:
      return std::make_shared<SonyExposureModel>(kImx392Registers);
    case 32:
    case 33:
    case 34:
    case 35:
      return std::make_shared<SonyExposureModel>(kImx264Registers);
    default:
      return nullptr;  // the WDR camera's stage runs its own exposure; others are not modelled here
  }
}

namespace {

std::shared_ptr<SensorModel> MakeRegistered(const HardwareIdentity& identity) {
  switch (identity.sensorType) {
    case 13:
    case 14:
    case 36:
    case 37:
      return std::make_shared<SonyExposureModel>(kImx290Registers, true);
    case 55:
    case 56:
      return std::make_shared<SonyExposureModel>(kImx392Registers, true);
    default:
      // The default case covers 32–35, the only other codes registered to this factory, so the
      // IMX265 entries share the IMX264 map.
      return std::make_shared<SonyExposureModel>(kImx264Registers, true);
  }
}

}  // namespace

QZSIM_REGISTER_SENSOR_MODEL(13, MakeRegistered);  // IMX290C KRV
QZSIM_REGISTER_SENSOR_MODEL(14, MakeRegistered);  // IMX290C
QZSIM_REGISTER_SENSOR_MODEL(36, MakeRegistered);  // IMX290M KRV
QZSIM_REGISTER_SENSOR_MODEL(37, MakeRegistered);  // IMX290M
QZSIM_REGISTER_SENSOR_MODEL(55, MakeRegistered);  // IMX392
QZSIM_REGISTER_SENSOR_MODEL(56, MakeRegistered);
QZSIM_REGISTER_SENSOR_MODEL(32, MakeRegistered);  // IMX264
QZSIM_REGISTER_SENSOR_MODEL(33, MakeRegistered);
QZSIM_REGISTER_SENSOR_MODEL(34, MakeRegistered);  // IMX265
QZSIM_REGISTER_SENSOR_MODEL(35, MakeRegistered);

}  // namespace qzsim
