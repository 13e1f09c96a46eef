#pragma once
// What a sensor's exposure and frame timing is made of, told as data. A driver's table
// holds one SensorTiming (designated initialisers, one comment per field) and the
// driver base applies it (SensorDriverBase::ApplyExposureLines): exposure lines against
// a frame-length register and a shutter register counted back from the frame end, the
// frame stretched when the exposure does not fit; and the frame timing
// (SensorDriverBase::WriteFrameTiming): frame and line length written, the periods
// worked out again and the exposure limit that follows from them.
#include <cstdint>

// How the sensor takes the exposure.
enum class ExposureControl : uint8_t {
  kFrameStretch,  // a shutter counted back from the frame end; the frame grows to fit
  kLineRegister,  // the lines go to an exposure register as they are; no frame stretch
};

// How the shutter value follows from the frame length and the exposure lines.
enum class ShutterFormula : uint8_t {
  kFrameMinusLines,         // shutter = frame length - lines
  kFrameMinusLinesMinusOne, // shutter = frame length - lines - 1
};

// Which count decides whether the exposure still fits in the frame.
enum class FitTest : uint8_t {
  kCappedLines,      // the lines after the cap
  kRequestedLines,   // the lines as asked (before the cap)
};

// The debug trace lines the body writes.
enum class TimingTrace : uint8_t {
  kNone,     // nothing
  kDecimal,  // "explines:%d" on entry, "VMax:%d,shs1:%d" for an exposure that fits
  kHexBytes, // "explines:%d" (at most INT_MAX) on entry, "VMax:%d,shs1:%x" and the three
             // shutter bytes "val:%x,%x,%x" for an exposure that fits
};

struct SensorTiming {
  // How the sensor takes the exposure: kFrameStretch uses the register, margin, cap,
  // stretch, offset and trace fields; kLineRegister the three exposure-register fields
  // at the end. The frame timing uses the frame and line length and longestExposureUs;
  // minimumExposureLines serves both kinds.
  ExposureControl control = ExposureControl::kFrameStretch;
  // Frame length (VMAX): three byte registers from here, low byte first.
  uint16_t frameLengthReg = 0;
  // Line length (HMAX): two byte registers from here, low byte first.
  uint16_t lineLengthReg = 0;
  // Bits the second byte of the line length keeps.
  uint8_t lineLengthTopMask = 0xFF;
  // Shutter (SHS): three byte registers from here, low byte first.
  uint16_t shutterReg = 0;
  // Bits the third (top) byte of both values keeps: 0x0F for 20-bit, 0x01 for 17-bit.
  uint8_t topByteMask = 0x0F;
  // Register-hold (group parameter hold) register: 1 before the writes, 0 after; 0 =
  // the sensor has none.
  uint16_t holdReg = 0;
  // Lines the shutter keeps from the start of the frame; a longer exposure stretches it.
  uint32_t margin = 8;
  // The shutter value of an exposure that fits.
  ShutterFormula shutter = ShutterFormula::kFrameMinusLines;
  // Which count the fit test uses.
  FitTest fit = FitTest::kCappedLines;
  // The most exposure lines a request keeps.
  uint32_t maxExposureLines = 0xFFFF8;
  // A stretched frame longer than this is cut back to maxFrameLength.
  uint32_t stretchLimit = 0xFFFFF;
  // The longest frame the frame-length register holds.
  uint32_t maxFrameLength = 0xFFFFF;
  // The exposure lines left when a stretched frame is cut back.
  uint32_t maxStretchedLines = 0xFFFF7;
  // The shutter value while the frame is stretched.
  uint32_t stretchedShutter = 8;
  // Microseconds added to the exposure time the lines make.
  double exposureOffsetUs = 0.0;
  // The longest exposure in microseconds: after each frame timing the capability's
  // mExposureLinesMax becomes the lines it takes; 0 = the frame timing leaves it.
  double longestExposureUs = 0.0;
  // The debug trace lines.
  TimingTrace trace = TimingTrace::kNone;
  // The fewest lines an exposure time becomes (SetExposureTime: time / line period,
  // rounded).
  uint8_t minimumExposureLines = 2;
  // kLineRegister: the register that takes the low 16 bits of the lines.
  uint16_t exposureReg = 0;
  // kLineRegister: the register of the bits above 16, written first in one list with
  // the low one; 0 = none (a single write of the low register).
  uint16_t exposureHighReg = 0;
  // kLineRegister: pixel clocks by which the exposure falls short of the lines.
  uint32_t shutterOverheadClocks = 0;
};
