/*
 * Drives the IMX335 (2592 x 1944) on models 110, 106, 201, 205, 306 and 9. InitSensor picks each
 * model's pixel clock (plus the channel mask on 106 and the skip mode on 9), writes the register
 * lists, and calls SetFrameSpeed for the frame and line lengths. It then writes the window and,
 * when FPGA-timed, hands those lengths to the FPGA. FpgaTimed() splits the timing: sensor-timed
 * frames keep their lengths in sensor registers, while FPGA-timed ones keep them in the FPGA's
 * sync timing. An exposure longer than the frame stretches the frame, and mFrameStretched records
 * that until the frame is restored.
 */
#include "sensors/imx335.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx335_regs.h"

using namespace imx335;

namespace {

constexpr uint16_t kTwelveBit = 0x20;  // mDataFormat of 12-bit media
// Selected only on model 9, when the requested resolution index equals this preset.
constexpr int32_t kSkipPreset = 32;    // "1296x972 skip", model 9 only
constexpr uint16_t kSkipModeBit = 0x1000;
constexpr uint32_t kMaxExposureLines = 0x1FFF8;
// The shutter register never goes below 9: a stretched frame is the exposure plus 9 lines, with
// the shutter written as 9.
constexpr uint32_t kShutterMargin = 9;
// The sensor's frame-length register (0x3030-0x3032) holds 17 bits: the longest
// exposure a sensor-timed frame can take is that frame less the shutter margin.
constexpr uint32_t kMaxSensorFrameLength = 0x1FFFF;
// 0x1FFFF - 9 = 131062 lines at most in a sensor-timed exposure.
constexpr uint32_t kMaxSensorTimedLines = kMaxSensorFrameLength - kShutterMargin;
// The FPGA's sync timing (imginf::SetSyncTiming) counts the frame in 16 bits; model 9
// has a register of its own for the bits above.
constexpr uint32_t kMaxSyncFrameLength = 0xFFFF;
// Compared with the exposure time held before the new one is computed.
constexpr double kFrameResetAboveUs = 2000000.0;  // previous exposure longer than 2 s
// The mode passed to SetSyncTiming on every model except 9.
constexpr uint32_t kSyncTimingMode = 18;

// Only these models get data-format words, trigger control and soft trigger. Model 100 has a reset
// recipe but is not among them.
constexpr ModelSet kStreamingModels = Models(110, 106, 201, 205, 306, 9);

// On model 306 two GPIOs are set as outputs and driven low, then high 10 ms later, with a further
// 10 ms wait.
constexpr ResetRecipe kResets[] = {
    {.models = Models(100, 106), .steps = {GpioPulse(28)}},
    {.models = Models(110), .steps = {GpioPulse(29)}},
    {.models = Models(201, 205), .steps = {FpgaPulse()}},
    {.models = Models(306),
     .steps = {GpioDirection(23), GpioDirection(71), GpioLevel(23, 0), GpioLevel(71, 0), ResetWait(10),
               GpioLevel(23, 1), GpioLevel(71, 1), ResetWait(10)}},
    {.models = Models(9), .steps = {GpioPulse(23)}},
};

// Sensor clocks of model 201 with 12 bits (bit-depth mode 0) and otherwise.
constexpr SensorClockSetting kModel201Clock12 = {
    .multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
    .out2Divider = 48, .out3Divider = 12, .out4Divider = 5, .out5Divider = 27};
// Differs from the 12-bit setting only in dividers out0 and out1 (2 instead of 1).
constexpr SensorClockSetting kModel201Clock = {
    .multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
    .out2Divider = 48, .out3Divider = 12, .out4Divider = 5, .out5Divider = 27};

// Sensor clocks of model 106 by channel count (1, 2, 3 or 4) and bit depth.
struct ChannelClock {
  SensorClockSetting args;
  uint32_t hz;
};
// Indexed by channel count less one, capped at the third row, so three and four channels share
// that row.
constexpr ChannelClock kModel106Clock8[] = {
    {.args = {.multiplier = 27, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
              .out2Divider = 9, .out3Divider = 52, .out4Divider = 13, .out5Divider = 8}, .hz = 37125000},
    {.args = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
              .out2Divider = 9, .out3Divider = 52, .out4Divider = 13, .out5Divider = 8}, .hz = 37125000},
    {.args = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
              .out2Divider = 9, .out3Divider = 52, .out4Divider = 13, .out5Divider = 6}, .hz = 37125000},
};
// With 12 bits, two or more channels halve the pixel clock to 18.5625 MHz.
constexpr ChannelClock kModel106Clock12[] = {
    {.args = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
              .out2Divider = 9, .out3Divider = 52, .out4Divider = 13, .out5Divider = 16}, .hz = 37125000},
    {.args = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
              .out2Divider = 9, .out3Divider = 104, .out4Divider = 13, .out5Divider = 16}, .hz = 18562500},
    {.args = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
              .out2Divider = 9, .out3Divider = 104, .out4Divider = 13, .out5Divider = 12}, .hz = 18562500},
};

// Frame timing at the fastest speed by model: V = height x numerator / 1944 (output
// height, or sensor height where the sensor area is counted), H by sensor timing.
enum class TwelveBitRule : uint8_t { kDoubleLine, kDoubleFrame, kNone, kModel9Line };
// numerator scales the height into the frame length. sensorHeight picks the sensor height over the
// output height. The two line lengths serve the two timings, and twelveBit says how 12-bit media
// change them.
struct FrameTimingRow {
  ModelSet models;
  uint32_t numerator;
  bool sensorHeight;
  uint32_t lineSensorTimed;
  uint32_t lineFpgaTimed;
  TwelveBitRule twelveBit;
};
// Model 106 keeps zero line lengths because its line comes from Model106Line.
constexpr FrameTimingRow kFrameTiming[] = {
    {.models = Models(110), .numerator = 4500, .sensorHeight = false, .lineSensorTimed = 275, .lineFpgaTimed = 100,
     .twelveBit = TwelveBitRule::kDoubleLine},
    {.models = Models(106), .numerator = 4024, .sensorHeight = false, .lineSensorTimed = 0, .lineFpgaTimed = 0,
     .twelveBit = TwelveBitRule::kNone},
    {.models = Models(201, 205), .numerator = 4024, .sensorHeight = false, .lineSensorTimed = 418,
     .lineFpgaTimed = 152, .twelveBit = TwelveBitRule::kDoubleFrame},
    {.models = Models(306), .numerator = 4500, .sensorHeight = true, .lineSensorTimed = 550, .lineFpgaTimed = 1422,
     .twelveBit = TwelveBitRule::kDoubleFrame},
    {.models = Models(9), .numerator = 4500, .sensorHeight = true, .lineSensorTimed = 550, .lineFpgaTimed = 1422,
     .twelveBit = TwelveBitRule::kModel9Line},
};

// Line length of model 106 by channel count (it is the same for both timings).
uint32_t Model106Line(uint8_t channels, bool twelveBit) {
  // e.g. one channel gives 308 (616 with 12 bits), two give 420, and three or four give 550.
  if (channels <= 1) return twelveBit ? 616 : 308;
  return channels == 2 ? 420 : 550;
}

uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFF); }

}  // namespace

CIMX335::CIMX335(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
  mPowerUp = {kResets, 0x34, 0x12, 20};
  mSoftTrigger = {.models = kStreamingModels};
  SetIdentity("IMX335", "CMOS_5M");
  mPixelClock = 37125000;
  // Matches the default resolution preset 11 that GetDefaults reports.
  mSensorOption = 11;
  mFrameSpeed = 2;
  mCapability = {};
  // The lines ceiling is 108864 = 1944 x 56.
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = 108864, .maxHeight = 1944, .minHeight = 32,
                       .maxWidth = 2592, .minWidth = 32, .decimation = 3});
  SelectPixelFormat(0x01080008);
}

bool CIMX335::OnStreamingModel() const { return ModelIn(kStreamingModels); }

// The sensor's readout starts 48 columns to the right of the window, e.g. window X 0 reads from
// column 48.
void CIMX335::ApplyRoi() {
  ApplyWindowRequest();
  mReadoutRow = mWindowY;
  mReadoutColumn = static_cast<uint16_t>(mWindowX + 48);
}

int CIMX335::SetRoi(const ResolutionEntry* roi) { return SetRoiWithIndex(roi); }

int CIMX335::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const DeviceModelCode model = CurrentModel();
  const bool twelveBit = mDataFormat == kTwelveBit;
  // 12-bit AD (mode 0) is used for 12-bit media and always on models 306 and 9, whatever the
  // media.
  mBitDepthMode = (twelveBit || model == 306 || model == 9) ? 0 : 1;
  const bool fpgaTimed = FpgaTimed();

  switch (model) {
    case 110:
      // Model 110 writes no clock and only takes 27 MHz FPGA-timed or 74.25 MHz sensor-timed.
      mPixelClock = fpgaTimed ? 27000000 : 74250000;
      break;
    case 201:
      status = Hw()->SetSensorClock(mBitDepthMode == 0 ? kModel201Clock12 : kModel201Clock);
      if (status != CAMERA_STATUS_SUCCESS) return status;
      mPixelClock = 37125000;
      SleepMs(20);
      break;
    case 205:
      mPixelClock = fpgaTimed ? 13500000 : 37125000;
      SleepMs(20);
      break;
    case 106: {
      // The request's mask is taken as its low four bits (the caller's record is
      // read-only here).
      const uint32_t mask = static_cast<uint32_t>(params->mChannelMask) & 0xF;
      mChannelCount = static_cast<uint8_t>(std::popcount(mask));
      if (mChannelCount == 0) return CAMERA_STATUS_BAD_ARGUMENT;
      Hw()->WriteFpgaReg(40, mask);  // not checked: the selection is best effort
      // e.g. four channels use row 2, the same as three.
      const size_t row = std::min<size_t>(mChannelCount, 3) - 1;
      const ChannelClock& clock = twelveBit ? kModel106Clock12[row] : kModel106Clock8[row];
      if ((status = Hw()->SetSensorClock(clock.args)) != CAMERA_STATUS_SUCCESS) {
        return status;
      }
      mPixelClock = clock.hz;
      SleepMs(20);
      break;
    }
    case 306:
    case 9: {
      // On models 306 and 9 the clock writes are unchecked. Skip mode changes the clock and the
      // pixel clock and sets the bit that Img_Enable adds to the data-format word.
      const bool skip = model == 9 && params->mResolution.mIndex == kSkipPreset;
      if (skip) {
        Hw()->SetSensorClock({.multiplier = 5, .inputDivider = 16, .out0Divider = 64});  // not checked
      } else {
        Hw()->SetSensorClock({.multiplier = 1, .inputDivider = 8, .out0Divider = 128});  // not checked
      }
      mPixelClock = fpgaTimed ? 48000000 : (skip ? 46406250 : 18562500);
      mSkipModeBit = skip ? kSkipModeBit : 0;
      SleepMs(20);
      break;
    }
    // Model 100 has reset and default data but ends here with CAMERA_STATUS_UNSUPPORTED.
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }

  mFormatExtraBits = 4;
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyRoi();

  if ((status = WriteRegs(kStartup)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = fpgaTimed ? WriteRegs(kSlaveTiming) : WriteRegs(kMasterTiming)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  if ((status = WriteRegs(kReadoutSetup)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = mBitDepthMode == 0 ? WriteRegs(kAd12Bit) : WriteRegs(kAd10Bit)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  const bool slowModel = model == 306 || model == 9;
  if ((status = slowModel ? WriteRegs(kSlowModels) : WriteRegs(kFastModels)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kBlackLevelZero)) != CAMERA_STATUS_SUCCESS) return status;

  // Must come before the sync-timing write below, which sends the mFrameLength and mLineLength
  // this call computes.
  SetFrameSpeed(params->mFrameSpeedParam);                                // not checked
  // The window uses the sensor area, not the output image, starting at the readout origin that
  // ApplyRoi set.
  WriteWindow(mReadoutColumn, mReadoutRow, mSensorWidth, mSensorHeight);  // not checked
  SleepMs(10);

  if (fpgaTimed) {
    // Model 9 also takes the whole frame length, unmasked, in FPGA register 21.
    if (model == 9 && (status = Hw()->WriteFpgaReg(21, mFrameLength)) != CAMERA_STATUS_SUCCESS) return status;
    if ((status = ApplySyncTiming(mFrameLength, mLineLength)) != CAMERA_STATUS_SUCCESS) return status;
  }
  // The buffer starts at column 13 on models 205, 110 and 106, at column 12 elsewhere, and always
  // at row 8. Its width covers every channel side by side.
  const int startX = (model == 205 || model == 110 || model == 106) ? 13 : 12;
  const int width = static_cast<uint16_t>(mChannelCount * mImageWidth);
  if ((status = SetupFrameBuffer(startX, 8, width, mImageHeight, mSensorWidth, mSensorHeight,
                                 FrameBufferMode(params->mRingMode))) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  return WriteRegs(kRestingExposure);
}

// a and b are the readout column and row, c and d the width and height. For the full sensor at row
// 0 the width is 2592 + 24 = 2616, start 176, f 2 x 1964 = 3928, and end min(4312, 4172) = 4172.
int CIMX335::WriteWindow(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  const uint32_t w = std::max<uint32_t>(c, 312);
  // The width is at least 312, rounded down to a multiple of 24, plus 48 below 800 or plus 24 from
  // 800 on; e.g. 500 becomes 480 + 48 = 528.
  const uint32_t width = w - (w % 24) + (w < 800 ? 48 : 24);
  const uint32_t start = 2 * (b - (b % 4)) + 176;
  const uint32_t span = std::max<uint32_t>(d, 372) + 20;
  const uint32_t f = 2 * (span - (span % 4));
  const uint32_t end = std::min<uint32_t>(start + f + 208, 4172);
  // Rows 0 to 51 (start below 276) write 0 to both registers; later rows write 18 and 100.
  const uint16_t h = start < 276 ? 0 : 18;
  const uint16_t m = start < 276 ? 0 : 100;
  const RegisterEntry list[] = {
      {0x3018, 0x04},       {0x302C, Lo(a)},      {0x302D, Lo(a >> 8)},     {0x302E, Lo(width)},
      {0x302F, Lo(width >> 8)}, {0x3056, Lo(f >> 1)}, {0x3057, Lo(f >> 9)}, {0x3074, Lo(start)},
      {0x3075, Lo(start >> 8)}, {0x3076, Lo(f)},    {0x3077, Lo(f >> 8)},     {0x30D8, Lo(end)},
      {0x30D9, Lo(end >> 8)},   {0x30C6, h},        {0x30C7, 0x00},           {0x30CE, m},
      {0x30CF, 0x00},
  };
  return WriteRegs(std::span<const RegisterEntry>(list));
}

// Model 9 writes three FPGA registers: frame length less 1 (low 16 bits), line length less 19, and
// the bits of frame length less 1 above 16. e.g. 4500 lines give 4499 and 0.
int CIMX335::ApplySyncTiming(uint32_t frameLength, uint32_t lineLength) {
  if (CurrentModel() == 9) {
    // The first failing write is the result (an OR of two status codes would be no
    // status code at all).
    int status = Hw()->WriteFpgaReg(18, (frameLength - 1) & 0xFFFF);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    if ((status = Hw()->WriteFpgaReg(19, (lineLength & 0xFFFF) - 19)) != CAMERA_STATUS_SUCCESS) return status;
    return Hw()->WriteFpgaReg(20, (frameLength - 1) >> 16);
  }
  return Hw()->SetSyncTiming(frameLength, lineLength, kSyncTimingMode);
}

// A no-op except on model 9, where FPGA register 22 gets 8 and then 0.
int CIMX335::PulseFrameReset() {
  if (CurrentModel() != 9) return CAMERA_STATUS_SUCCESS;
  const int status = Hw()->WriteFpgaReg(22, 8);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return Hw()->WriteFpgaReg(22, 0);
}

// Takes the last row matching the model. The frame length is the height times the numerator over
// 1944, e.g. model 201 at full height gives 4024. Model 106 sets its line before the speed factor,
// other models after it.
int CIMX335::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  const FrameTimingRow* row = nullptr;
  for (const FrameTimingRow& r : kFrameTiming) {
    if (r.models.Contains(model)) row = &r;
  }
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  const bool twelveBit = mDataFormat == kTwelveBit;
  // Models 306 and 9 count the sensor area; the others count the output image.
  const uint32_t height = row->sensorHeight ? mSensorHeight : mImageHeight;
  mFrameLength = height * row->numerator / 1944;
  if (model == 106) mLineLength = Model106Line(mChannelCount, twelveBit);
  if (const int speedStatus = MultiplyFrameLengthForSpeed(speed); speedStatus != CAMERA_STATUS_SUCCESS) {
    return speedStatus;
  }
  if (model != 106) mLineLength = FpgaTimed() ? row->lineFpgaTimed : row->lineSensorTimed;
  if (twelveBit) {
    switch (row->twelveBit) {
      case TwelveBitRule::kDoubleLine:
        mLineLength *= 2;
        break;
      case TwelveBitRule::kDoubleFrame:
        mFrameLength *= 2;
        break;
      case TwelveBitRule::kModel9Line:
        // Model 9 with 12 bits sets its line outright: 3102 FPGA-timed, 1200 sensor-timed.
        mLineLength = FpgaTimed() ? 3102 : 1200;
        break;
      case TwelveBitRule::kNone:
        break;
    }
  }
  // A fresh frame length ends any stretch. FPGA-timed models only get the new lengths from
  // InitSensor's sync-timing write.
  mFrameStretched = 0;
  if (!FpgaTimed()) {
    const uint32_t v = mFrameLength;
    const uint32_t h = mLineLength;
    // The frame takes 17 bits, with bit 16 going to 0x3032. The line takes 16 bits.
    const RegisterEntry list[] = {{0x3030, Lo(v)}, {0x3031, Lo(v >> 8)}, {0x3032, static_cast<uint16_t>((v >> 16) & 1)},
                                  {0x3034, Lo(h)}, {0x3035, Lo(h >> 8)}};
    const int status = WriteRegs(std::span<const RegisterEntry>(list));
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  RecomputeTiming();
  return CAMERA_STATUS_SUCCESS;
}

int CIMX335::SetExposureLines(uint32_t lines) {
  return FpgaTimed() ? SetExposureLinesFpgaTimed(lines) : SetExposureLinesSensorTimed(lines);
}

// While the exposure plus 9 lines fits the frame, the shutter is the frame length less the
// exposure, and a stretched frame is restored. Otherwise the frame is stretched to the exposure
// plus 9 with shutter 9. e.g. in a 4024-line frame, 4000 lines give shutter 24 and 5000 lines a
// 5009-line frame.
int CIMX335::SetExposureLinesSensorTimed(uint32_t lines) {
  // Capped so that the stretched frame (lines + margin) still fits the frame-length
  // register; a longer one would lose its top bits and run the shortest frame.
  const uint32_t l = std::min(lines, kMaxSensorTimedLines);
  mExposureLines = l;
  // Derived from the line period that RecomputeTiming keeps current.
  mExposureTimeUs = static_cast<double>(l) * mLinePeriodNs / 1000.0;
  const uint32_t v = mFrameLength;
  int status;
  if (static_cast<uint64_t>(l) + kShutterMargin <= v) {
    const uint32_t s = v - l;
    const RegisterEntry shutter[] = {{0x3058, Lo(s)}, {0x3059, Lo(s >> 8)}, {0x305A, static_cast<uint16_t>((s >> 16) & 0x0F)}};
    if ((status = WriteRegs(std::span<const RegisterEntry>(shutter))) != CAMERA_STATUS_SUCCESS) return status;
    if (mFrameStretched) {
      const RegisterEntry frame[] = {{0x3030, Lo(v)}, {0x3031, Lo(v >> 8)}, {0x3032, static_cast<uint16_t>((v >> 16) & 0x0F)}};
      if ((status = WriteRegs(std::span<const RegisterEntry>(frame))) != CAMERA_STATUS_SUCCESS) return status;
      mFrameStretched = 0;
    }
    return CAMERA_STATUS_SUCCESS;
  }
  const uint32_t n = l + kShutterMargin;
  const RegisterEntry list[] = {{0x3030, Lo(n)}, {0x3031, Lo(n >> 8)}, {0x3032, static_cast<uint16_t>((n >> 16) & 1)},
                                {0x3058, 0x09},  {0x3059, 0x00},       {0x305A, 0x00}};
  if ((status = WriteRegs(std::span<const RegisterEntry>(list))) != CAMERA_STATUS_SUCCESS) return status;
  mFrameStretched = 1;
  return CAMERA_STATUS_SUCCESS;
}

// Exposure is clamped to at least 2 lines and at most 0x1FFF8 on model 9, or 65526 elsewhere.
// Unlike the sensor-timed path, it must be strictly shorter than frame minus margin to avoid a
// stretch.
int CIMX335::SetExposureLinesFpgaTimed(uint32_t lines) {
  // A ceiling so that the stretched frame L + 9 fits the FPGA's frame length: a longer
  // one would lose its top bits and run a short frame.
  const uint32_t most = CurrentModel() == 9 ? kMaxExposureLines : kMaxSyncFrameLength - kShutterMargin;
  const uint32_t l = std::clamp<uint32_t>(lines, 2, most);
  mExposureLines = l;
  const uint32_t v = mFrameLength;
  const uint32_t h = mLineLength & 0xFFFF;
  int status;
  if (static_cast<uint64_t>(l) + kShutterMargin < v) {
    if (mFrameStretched) {
      // The unstretched frame goes back to the FPGA before the new shutter is written.
      if ((status = ApplySyncTiming(v, h)) != CAMERA_STATUS_SUCCESS) return status;
      mFrameStretched = 0;
    }
    const uint32_t s = v - l;
    // The shutter bytes are written high to low, between 0x3001 = 1 and 0x3001 = 0.
    const RegisterEntry list[] = {{0x3001, 0x01},
                                  {0x305A, static_cast<uint16_t>((s >> 16) & 0x0F)},
                                  {0x3059, Lo(s >> 8)},
                                  {0x3058, Lo(s)},
                                  {0x3001, 0x00}};
    if ((status = WriteRegs(std::span<const RegisterEntry>(list))) != CAMERA_STATUS_SUCCESS) return status;
  } else {
    const uint32_t n = l + kShutterMargin;
    // The time computed at the end therefore counts the whole stretched frame.
    mExposureLines = n;  // the stretched frame is what the sensor exposes
    const RegisterEntry list[] = {{0x3001, 0x01}, {0x3058, 0x09}, {0x3059, 0x00}, {0x305A, 0x00}, {0x3001, 0x00}};
    if ((status = WriteRegs(std::span<const RegisterEntry>(list))) != CAMERA_STATUS_SUCCESS) return status;
    // The FPGA frame is stretched only after the shutter is set to 9.
    if ((status = ApplySyncTiming(n, h)) != CAMERA_STATUS_SUCCESS) return status;
    mFrameStretched = 1;
  }
  // After an exposure of more than 2 s the FPGA's frame is restarted.
  if (mExposureTimeUs > kFrameResetAboveUs) PulseFrameReset();
  // Updated after the reset check, so that check sees the exposure that was running before this
  // call.
  mExposureTimeUs = static_cast<double>(mExposureLines) * mLinePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX335::SetAnalogGain(int gain) {
  // 0.3 dB steps; a gain below the minimum would give a negative code.
  const int32_t g = std::clamp<int32_t>(gain, std::max(mCapability.mGainMin, 1000), mCapability.mGainMax);
  // Decibels over 0.3, e.g. 30000 is 29.54 dB, about 98.5 steps.
  const double steps = 20.0 * std::log10(static_cast<double>(g) / 1000.0) * 10.0 / 3.0;
  const uint16_t code = static_cast<uint16_t>(SaturateToUint32(steps) & 0xFFFF);
  int status = WriteReg(0x30E8, Lo(code));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The code is 9 bits: low byte to 0x30E8 and bit 8 to 0x30E9. Stored values change only once
  // both writes succeed.
  if ((status = WriteReg(0x30E9, static_cast<uint16_t>((code >> 8) & 1))) != CAMERA_STATUS_SUCCESS) return status;
  mAnalogGain = g;
  mGainCode = code;
  return CAMERA_STATUS_SUCCESS;
}

// Only the low byte is kept; 0x3303 is always written as 0.
int CIMX335::SetBlackLevel(int level) {
  mBlackLevel = level & 0xFF;
  const int status = WriteReg(0x3302, static_cast<uint16_t>(level & 0xFF));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(0x3303, 0);
}

// Standby (0x3000) is cleared on every model. Sensor-timed frames also need master start (0x3002)
// 20 ms later, while FPGA-timed frames stop after standby.
int CIMX335::Img_Enable() {
  int status;
  if (OnStreamingModel()) {
    if ((status = WriteDataFormatWord(kDataFormatStreaming, mSkipModeBit)) != CAMERA_STATUS_SUCCESS) return status;
  }
  if ((status = WriteReg(0x3000, 0)) != CAMERA_STATUS_SUCCESS) return status;
  if (FpgaTimed()) return CAMERA_STATUS_SUCCESS;
  SleepMs(20);
  return WriteReg(0x3002, 0);  // master start
}

// Models outside the streaming set are left running. The others go through the reverse order:
// format word, standby, then master stop when sensor-timed.
int CIMX335::Img_Disable() {
  if (!OnStreamingModel()) return CAMERA_STATUS_SUCCESS;
  int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x3000, 1)) != CAMERA_STATUS_SUCCESS) return status;
  if (FpgaTimed()) return CAMERA_STATUS_SUCCESS;
  return WriteReg(0x3002, 1);
}

int CIMX335::SetTriggerMode(int mode) {
  if (!OnStreamingModel()) return CAMERA_STATUS_SUCCESS;
  return RunTriggerControlWrite(mode);
}

// mChannelCount stays 1 except after InitSensor on model 106.
int CIMX335::GetFrameInfo(FrameHead* head) { return SideBySideFrameInfo(head, mChannelCount); }

void CIMX335::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // Codes 41 and 69 are monochrome; any other code is treated as colour.
  const bool mono = mSensorType == 41 || mSensorType == 69;
  d->mMono = mono ? 1 : 0;
  d->mRedGain = mono ? 100 : 172;
  d->mGreenGain = 100;
  d->mBlueGain = mono ? 100 : 187;
  d->mDefaultResolution = 11;
  d->mResolutionMask = uint64_t{1} << 11;
  // Model 9 also offers the skip preset.
  if (CurrentModel() == 9) d->mResolutionMask |= uint64_t{1} << kSkipPreset;
  const uint32_t eight = mono ? 0x01080000 : 0x01080008;
  const uint32_t twelve = mono ? 0x01100005 : 0x01100010;
  // These models offer 8-bit and 12-bit media; others only 8-bit.
  if (ModelIn(Models(201, 205, 100, 106, 110, 306, 9))) {
    d->mMediaTypes = {eight, twelve};
  } else {
    d->mMediaTypes.push_back(eight);
  }
}

QZ_REGISTER_SENSOR_CLASS(CIMX335);
