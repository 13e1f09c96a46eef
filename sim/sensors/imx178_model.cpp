/*
 * Decodes the IMX178's byte-wide registers into a State that brightness, frame period and exposure
 * readback all start from, so the three agree on one reading of frame length, line length,
 * shutter, gain and pixel clock. Layout reads the window and bit-depth registers directly.
 * SetExposure writes the other way: it sets the shutter, frame length and gain codes that Decode
 * then reads back. Codes 17 and 21 build the same model, and it keeps the device model code
 * because that code selects the pixel clock.
 */
#include "sim/sensors/imx178_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace qzsim {

namespace {

// An unwritten register reads as 0, so an unprogrammed sensor decodes to zero lengths and counts
// as not programmed.
uint16_t Reg(const SensorRegisters& regs, uint16_t address) {
  auto it = regs.find(address);
  return it == regs.end() ? 0 : it->second;
}

// A 17-bit value in three byte registers: low, middle, bit 16.
uint32_t Value17(const SensorRegisters& regs, uint16_t address) {
  // For example, 0x34, 0x08 and 0x00 at the three addresses give 0x0834 = 2100; bits above each
  // mask are ignored.
  return (Reg(regs, address) & 0xFFu) | (Reg(regs, address + 1) & 0xFFu) << 8 |
         (Reg(regs, address + 2) & 1u) << 16;
}

// A 12-bit window value: low byte, then the high nibble.
uint32_t Value12(const SensorRegisters& regs, uint16_t address) {
  return (Reg(regs, address) & 0xFFu) | (Reg(regs, address + 1) & 0xFu) << 8;
}

constexpr uint16_t kStandby = 0x3000;
constexpr uint16_t kStop = 0x3008;
constexpr uint16_t kBitDepth = 0x300D;
constexpr uint16_t kGainLow = 0x301F;
constexpr uint16_t kGainHigh = 0x3020;
constexpr uint16_t kFrameLength = 0x302C;
constexpr uint16_t kLineLengthLow = 0x302F;
constexpr uint16_t kLineLengthHigh = 0x3030;
constexpr uint16_t kShutter = 0x3034;
constexpr uint16_t kWindowWidth = 0x319E;
constexpr uint16_t kWindowHeight = 0x31A2;
constexpr uint32_t kWindowPadding = 4;  // the window reads 4 columns and rows beyond the image
constexpr uint16_t kTwelveBitReadout = 5;

}  // namespace

Imx178SensorModel::State Imx178SensorModel::Decode(const SensorRegisters& regs) const {
  State s;
  s.frameLength = Value17(regs, kFrameLength);
  s.lineLength = (Reg(regs, kLineLengthLow) & 0xFFu) | (Reg(regs, kLineLengthHigh) & 0xFFu) << 8;
  s.programmed = s.frameLength != 0 && s.lineLength != 0;
  s.standby = Reg(regs, kStandby) != 0 || Reg(regs, kStop) != 0;
  s.twelveBit = Reg(regs, kBitDepth) == kTwelveBitReadout;
  s.shutter = Value17(regs, kShutter);
  s.gainCode = (Reg(regs, kGainLow) & 0xFFu) | (Reg(regs, kGainHigh) & 1u) << 8;
  // Model 104 runs the 12-bit readout from a halved clock; everywhere else 54 MHz.
  s.pixelClockHz = model_ == 104 && s.twelveBit ? 27e6 : 54e6;
  // For example, a line length of 857 clocks at 54 MHz gives 15.87 µs per line.
  s.lineTimeUs = s.lineLength * 1e6 / s.pixelClockHz;
  // A shutter at or past the frame length gives no exposure instead of wrapping the unsigned
  // subtraction.
  const uint32_t lines = s.shutter < s.frameLength ? s.frameLength - s.shutter : 0;
  s.exposureUs = lines * s.lineTimeUs;
  // The code counts 0.1 dB steps, so the amplitude is 10^(code/10/20) = 10^(code/200); code 60 (6
  // dB) gives about 1.995.
  s.gain = std::pow(10.0, s.gainCode / 200.0);
  return s;
}

double Imx178SensorModel::Brightness(const SensorRegisters& regs) const {
  const State s = Decode(regs);
  if (!s.programmed) return 1.0;
  if (s.standby) return 0.0;  // no light is integrated while the sensor stands by
  // For example, 9998 µs at 6 dB gives about 0.9998 × 1.995 ≈ 2.0 times the nominal scene.
  return s.exposureUs / kNominalExposureUs * s.gain;
}

bool Imx178SensorModel::Layout(const SensorRegisters& regs, FrameLayout* layout) const {
  const uint32_t width = Value12(regs, kWindowWidth);
  const uint32_t height = Value12(regs, kWindowHeight);
  // A window no larger than the padding leaves no image, so false is returned and layout is left
  // untouched.
  if (layout == nullptr || width <= kWindowPadding || height <= kWindowPadding) return false;
  layout->width = width - kWindowPadding;
  layout->height = height - kWindowPadding;
  // Only the 12-bit code takes two bytes per sample; any other bit-depth value is read as one
  // byte.
  layout->bytesPerPixel = Reg(regs, kBitDepth) == kTwelveBitReadout ? 2 : 1;
  return true;
}

uint32_t Imx178SensorModel::FramePeriodUs(const SensorRegisters& regs) const {
  const State s = Decode(regs);
  if (!s.programmed) return 0;
  const double us = s.frameLength * s.lineTimeUs;
  // A programmed sensor reports at least 1 µs, so 0 keeps meaning "not programmed"; the negated
  // test also catches NaN.
  if (!(us >= 1.0)) return 1;
  if (us >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(us);
}

namespace {

void Put17(SensorRegisters& regs, uint16_t address, uint32_t value) {
  regs[address] = static_cast<uint16_t>(value & 0xFF);
  regs[static_cast<uint16_t>(address + 1)] = static_cast<uint16_t>((value >> 8) & 0xFF);
  regs[static_cast<uint16_t>(address + 2)] = static_cast<uint16_t>((value >> 16) & 1);
}

// Frame timing a client that knows nothing of the sensor gets: 2100 lines of 30
// frames a second.
constexpr uint32_t kPlainFrameLines = 2100;
constexpr double kPlainFrameUs = 1e6 / 30.0;
constexpr uint32_t kMaxLines = 0x1FFFF;
constexpr uint32_t kMaxGainCode = 0x1FF;

}  // namespace

bool Imx178SensorModel::SetExposure(SensorRegisters& regs, double exposureUs, double gainDb) const {
  State s = Decode(regs);
  if (!s.programmed) {
    Put17(regs, kFrameLength, kPlainFrameLines);
    // 33333.3 µs / 2100 lines × 54 clocks per µs = 857.14, rounded to 857, or 429 on model 104's
    // halved 12-bit clock, which Decode already picked from the bit depth.
    const uint32_t line = static_cast<uint32_t>(std::lround(kPlainFrameUs / kPlainFrameLines * s.pixelClockHz / 1e6));
    regs[kLineLengthLow] = static_cast<uint16_t>(line & 0xFF);
    regs[kLineLengthHigh] = static_cast<uint16_t>((line >> 8) & 0xFF);
    // Decoding again gives the line time of the lengths just written.
    s = Decode(regs);
  }
  // Whole lines of exposure; a longer one than the frame stretches the frame.
  const double wanted = std::clamp(exposureUs / s.lineTimeUs, 1.0, static_cast<double>(kMaxLines - 1));
  // For example, 10000 µs over 15.87 µs lines rounds to 630 lines.
  const uint32_t lines = static_cast<uint32_t>(std::lround(wanted));
  uint32_t frame = s.frameLength;
  // The frame must stay at least one line longer than the exposure so the shutter is at least 1;
  // 3000 lines in a 2100-line frame make the frame 3001 lines and lengthen the period.
  if (lines >= frame) {
    frame = lines + 1;
    Put17(regs, kFrameLength, frame);
  }
  // 2100 − 630 = 1470, which Decode reads back as 630 lines, about 9998 µs.
  Put17(regs, kShutter, frame - lines);
  // dB × 10 gives 0.1 dB codes, clamped to 0..511 (51.1 dB), so negative requests become 0.
  const uint32_t code = static_cast<uint32_t>(std::lround(std::clamp(gainDb * 10.0, 0.0, double(kMaxGainCode))));
  regs[kGainLow] = static_cast<uint16_t>(code & 0xFF);
  regs[kGainHigh] = static_cast<uint16_t>(code >> 8);
  return true;
}

bool Imx178SensorModel::Exposure(const SensorRegisters& regs, double* exposureUs, double* gainDb) const {
  const State s = Decode(regs);
  if (!s.programmed) return false;
  if (exposureUs) *exposureUs = s.exposureUs;
  // Reads back the coded gain, so a request returns rounded to 0.1 dB and clamped.
  if (gainDb) *gainDb = s.gainCode / 10.0;
  return true;
}

namespace {

std::shared_ptr<SensorModel> MakeImx178(const HardwareIdentity& identity) {
  return std::make_shared<Imx178SensorModel>(identity.model);
}

}  // namespace

QZSIM_REGISTER_SENSOR_MODEL(17, MakeImx178);  // IMX178 colour
QZSIM_REGISTER_SENSOR_MODEL(21, MakeImx178);  // IMX178 monochrome

}  // namespace qzsim
