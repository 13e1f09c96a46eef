/*
 * Drives the IMX290 on the models in kModels, from power-up data set in the constructor through
 * streaming. InitSensor runs BeginInitSensor, then SetupClock (per-model clock, output extra bits,
 * FPGA trigger reset), the ROI, the standby, black-level and common register lists, and then
 * either GeneralSetup or MultiChannelSetup, which fix the line and frame lengths and the frame
 * buffer before a default gain and exposure are applied. SetFrameSpeed scales those lengths by a
 * rule table and writes them; SetExposureLines programs the shutter either inside the frame or by
 * stretching the frame. On long-exposure models SetExposureTime switches to a slow clock above 100
 * s and lengthens the line once the shutter counter would overflow, with Img_Disable and
 * Img_Enable holding the sensor in standby around the changes.
 */
#include "sensors/imx290.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx290_regs.h"

using namespace imx290;

namespace {

constexpr uint8_t kBusAddress = 0x34;
constexpr uint8_t kBusMode = 0x12;
constexpr uint32_t kBusWaitMs = 20;
// Passed as the timing argument to RunTriggerControlSequence in SetTriggerMode.
constexpr uint16_t kTriggerTimingImx290 = 0xFFFF;

// Each of these 13 models has its own case in SetupClock and exactly one entry in kResets;
// OnOwnModel tests the current device against this set and RunsOnModel tests a given model.
constexpr ModelSet kModels = Models(4, 5, 9, 102, 105, 106, 108, 304, 200, 201, 202, 204, 205);
// Models in this group get an 0xE0 or 0xF0 high part in the 0x3046 output format and their own row
// offsets in GeneralSetup.
constexpr ModelSet kFirstOutputGroup = Models(5, 102, 105, 108, 201, 205);
// These two models take the MultiChannelSetup path, a channel mask in SetupClock and side-by-side
// frames in GetFrameInfo.
constexpr ModelSet kMultiChannelModels = Models(106, 204);

constexpr ResetRecipe kResets[] = {
    {.models = Models(102, 105, 106), .steps = {GpioPulse(28)}},
    {.models = Models(108), .steps = {GpioPulse(29)}},
    {.models = Models(4, 5, 9, 304), .steps = {GpioPulse(23)}},
    {.models = Models(200, 201, 202, 204, 205), .steps = {FpgaPulse()}},
};

// Equal to kStretchLimit (262143), so SetExposureLines never asks for more lines than the shutter
// can count.
constexpr uint32_t kMaxExposureLines = 0x3FFFF;
constexpr uint32_t kMaxFrameLength = 0xFFFFF;      // 20 bits of 0x3018..0x301A
constexpr uint32_t kStretchLimit = 262143;         // lines the shutter can count
constexpr double kSlowClockThresholdUs = 100000000.0;  // 100 s
constexpr double kLongestExposureUs = 1800000000.0;    // 1800 s

// Clamps to the 20-bit frame-length maximum and clears bit 0, so frame lengths stay even: 1687
// gives 1686, and 2,000,000 gives 0xFFFFF with the low bit cleared, 1048574.
uint32_t EvenDown(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, kMaxFrameLength) & ~1ull); }

// max(2, ns / period + 0.5), as a double (the callers truncate).
double LinesFor(double ns, double periodNs) {
  // Without a line period any positive request is "as long as possible".
  double n = periodNs > 0.0 ? ns / periodNs + 0.5 : (ns > 0.0 ? HUGE_VAL : 2.0);
  // Covers a NaN request and rounding below two lines: 10,000 ns at a 20,000 ns period gives 1.0 +
  // 0.5 = 1.5, which is raised to 2.0.
  if (std::isnan(n) || n < 2.0) n = 2.0;
  return n;
}

}  // namespace

// Only fills in power-up data, identity, defaults and limits; mPixelClock is replaced by 4 x
// mInputClock once the setup routines run.
CIMX290::CIMX290(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
  mPowerUp = {kResets, kBusAddress, kBusMode, kBusWaitMs};
  const SensorTypeEntry* entry = FindSensorType(code);
  // A code that has no entry in the sensor factory table still gets the name "IMX290".
  SetIdentity(entry != nullptr ? entry->name : "IMX290");
  mSensorOption = 15;
  mPixelClock = 146824000;
  mFrameSpeed = 2;
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 3000000,
                       .linesMin = 1, .linesMax = 8640, .maxHeight = 1080, .minHeight = 32,
                       .maxWidth = 1920, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(0x01080008);
}

bool CIMX290::OnOwnModel() const { return ModelIn(kModels); }
bool CIMX290::RunsOnModel(DeviceModelCode model) const { return kModels.Contains(model); }
bool CIMX290::MultiChannel() const { return ModelIn(kMultiChannelModels); }
bool CIMX290::FirstOutputGroup() const { return ModelIn(kFirstOutputGroup); }

// mInputClock changes only when the FPGA accepts the clock, so the 4 x mInputClock pixel clock
// derived later always follows the last clock that was actually set.
int CIMX290::SetClock(const SensorClockSetting& clock, uint32_t inputHz) {
  const int status = Hw()->SetSensorClock(clock);
  if (status == CAMERA_STATUS_SUCCESS) mInputClock = inputHz;
  return status;
}

int CIMX290::SetupClock(const SensorInitParams& params) {
  const DeviceModelCode model = CurrentModel();
  const int speed = params.mFrameSpeedParam;
  // Each set-up starts on the normal clock, so SetExposureTimeSlowClock re-selects the slow clock
  // when a long exposure needs it.
  mSlowClock = 0;
  if (MultiChannel()) {
    // Only the low four bits count, so at most four channels: a mask of 0x13 becomes 0x3, which
    // gives two channels.
    const uint32_t mask = static_cast<uint32_t>(params.mChannelMask) & 0xF;
    mChannelCount = static_cast<uint8_t>(std::popcount(mask));
    // An empty mask is rejected before any FPGA or clock register is written.
    if (mChannelCount == 0) return CAMERA_STATUS_BAD_ARGUMENT;
    Hw()->WriteFpgaReg(model == 106 ? 40 : 37, mask);  // the channel selection is best effort
  }
  int status = CAMERA_STATUS_SUCCESS;
  bool triggerReset = true;  // models whose FPGA trigger is reset with the clock
  switch (model) {
    case 102:
    case 105:
      // Speeds 0 and 1 take the slow row and speed 2 takes the fast row, but mInputClock is
      // recorded from kClock102Slow in both cases.
      status = SetClock(speed == 0 || speed == 1 ? kClock102Slow.args : kClock102Fast.args, kClock102Slow.inputHz);
      mFormatExtraBits = 0;
      break;
    case 106:
      // Model 106 uses its single-channel fast clock only for speed 2 with one channel; two or
      // more channels at speed 2 stay on the base clock.
      if (speed == 0 || speed == 1 || (speed == 2 && mChannelCount > 1)) {
        status = SetClock(kClock106.args, kClock106.inputHz);
      } else if (speed == 2) {
        status = SetClock(kClock106OneChannelFast.args, kClock106OneChannelFast.inputHz);
      }
      mFormatExtraBits = 4;
      break;
    case 108:
      status = SetClock(kClock108.args, kClock108.inputHz);
      mFormatExtraBits = 0;
      break;
    case 4:
    case 5:
      status = SetClock(kClock4And5.args, kClock4And5.inputHz);
      // Model 4 gets 12 extra format bits and model 5 gets none, although both share a clock row.
      mFormatExtraBits = model == 4 ? 12 : 0;
      break;
    case 304: {
      // Models 304 and 9 pick their clock row by the 12-bit media flag and skip both the 20 ms
      // wait and the trigger reset.
      const ClockRow& row = TwelveBitMedia() ? kClock304_12Bit : kClock304;
      status = SetClock(row.args, row.inputHz);
      mFormatExtraBits = 12;
      triggerReset = false;
      break;
    }
    case 9: {
      const ClockRow& row = TwelveBitMedia() ? kClock9_12Bit : kClock9;
      status = SetClock(row.args, row.inputHz);
      mFormatExtraBits = 12;
      triggerReset = false;
      break;
    }
    case 201:
      // Models 201, 200, 202 and 204 wait 10 ms after a clock change succeeds, before the common
      // 20 ms settle.
      if ((status = SetClock(kClock201.args, kClock201.inputHz)) == CAMERA_STATUS_SUCCESS) SleepMs(10);
      mFormatExtraBits = 4;
      break;
    case 205:
      // Model 205 programs no clock; recording 36 MHz makes GeneralSetup's pixel clock 4 x 36 MHz
      // = 144 MHz.
      mInputClock = 36000000;
      mFormatExtraBits = 4;
      break;
    case 200:
    case 202:
      if ((status = SetClock(kClock200.args, kClock200.inputHz)) == CAMERA_STATUS_SUCCESS) SleepMs(10);
      mFormatExtraBits = 12;
      break;
    case 204:
      if ((status = SetClock(kClock204.args, kClock204.inputHz)) == CAMERA_STATUS_SUCCESS) SleepMs(10);
      mFormatExtraBits = 4;
      break;
    // An unknown model returns before the data format word or the trigger control is touched.
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (triggerReset) SleepMs(20);
  if ((status = WriteDataFormatWord(kDataFormatInit)) != CAMERA_STATUS_SUCCESS) return status;
  // The trigger reset comes after the data format word; models with triggerReset false end on the
  // format word.
  if (triggerReset) return Hw()->WriteTriggerControl(0, 0, 1, 0);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Cleared so that a line length saved by a stretched long exposure in an earlier session is not
  // restored into this one.
  mSavedLineLength = 0;
  const DeviceModelCode model = CurrentModel();
  // 0 for 12-bit media and for models 304 and 9, 1 otherwise.
  mBitDepthMode = (TwelveBitMedia() || model == 304 || model == 9) ? 0 : 1;
  // SetupClock sets mInputClock and mFormatExtraBits, which GeneralSetup and MultiChannelSetup
  // read further down.
  if ((status = SetupClock(*params)) != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyRoi();
  if ((status = WriteRegs(kStandby)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kBlackLevelZero)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kCommonSetup)) != CAMERA_STATUS_SUCCESS) return status;
  status = MultiChannel() ? MultiChannelSetup(*params) : GeneralSetup(*params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // 1000 is unity gain (0 dB) and 2000 lines is the starting exposure; the return values of both
  // calls are not checked.
  SetAnalogGain(1000);
  SetExposureLines(2000);
  return CAMERA_STATUS_SUCCESS;
}

// Writes the ADC width bit, the output format and a zero to 0x305D as one list, so the three
// always change together.
int CIMX290::WriteOutputFormat(uint16_t format) {
  const RegisterEntry list[] = {{0x3005, static_cast<uint16_t>(TwelveBitAdc() ? 1 : 0)}, {0x3046, format}, {0x305D, 0}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX290::GeneralSetup(const SensorInitParams& params) {
  int status = WriteRegs(kGeneralOutput);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kGeneralClockLanes)) != CAMERA_STATUS_SUCCESS) return status;
  // Four pixels per input clock: a 36 MHz input gives a 146824000-style constructor value replaced
  // by 144 MHz.
  mPixelClock = 4 * mInputClock;
  SleepMs(50);

  const bool first = FirstOutputGroup();
  const uint16_t adc = TwelveBitAdc() ? 1 : 0;
  // Frame-buffer offsets used unless a readout below sets its own.
  int column = 13;
  int row = 13;
  // The dedicated 720-line readout is used only when HasSmallReadouts holds; otherwise 1280 x 720
  // falls through to the cropping window.
  if (mImageWidth == 1280 && mImageHeight == 720 && HasSmallReadouts()) {
    if ((status = WriteRegs(kReadout720)) != CAMERA_STATUS_SUCCESS) return status;
    if (first) {
      status = WriteOutputFormat(static_cast<uint16_t>(0xE0 | adc));
      mFormatExtraBits = 4;
      row = mWindowY + 13;
    } else {
      status = WriteOutputFormat(adc);
      mFormatExtraBits = 12;
      // The row offset differs by one between the two output groups in this readout.
      row = mWindowY + 14;
    }
    if (status != CAMERA_STATUS_SUCCESS) return status;
    column = mWindowX + 13;
    if ((status = WriteRegs(kReadout720Tail)) != CAMERA_STATUS_SUCCESS) return status;
    // The 720-line readout has fixed lengths of 6600 clocks by 750 lines.
    mLineLength = 6600;
    mFrameLength = 750;
  } else if (mImageWidth == 640 && mImageHeight == 360 && mRoiDecimation == 2 && HasSmallReadouts()) {
    if ((status = WriteRegs(kReadoutBinnedMode)) != CAMERA_STATUS_SUCCESS) return status;
    row = first ? 13 : 28;
    mLineLength = 4400;
    mFrameLength = 1125;
    if ((status = WriteRegs(kReadoutBinnedLengths)) != CAMERA_STATUS_SUCCESS) return status;
    status = WriteOutputFormat(first ? static_cast<uint16_t>(0xF0 | adc) : adc);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    mFormatExtraBits = first ? 0 : 12;
    if ((status = WriteRegs(kReadoutTail)) != CAMERA_STATUS_SUCCESS) return status;
  } else {
    // The full 1920 x 1080 readout writes 0x00 to 0x3007; any other size writes 0x40 and programs
    // a window.
    if (mImageWidth == 1920 && mImageHeight == 1080) {
      if ((status = WriteReg(0x3007, 0x00)) != CAMERA_STATUS_SUCCESS) return status;
      row = first ? 13 : 28;
      mLineLength = 4400;
      mFrameLength = 1125;
    } else {
      if ((status = WriteReg(0x3007, 0x40)) != CAMERA_STATUS_SUCCESS) return status;
      row = first ? 13 : 12;
      column = first ? 3 : 1;
      const uint16_t w8 = PaddedWidth();
      const uint16_t h8 = PaddedHeight();
      // Example: a padded width of 640 gives 2 x 640 + 560 = 1840, raised to 2000; a padded height
      // of 480 gives 535, raised to 563.
      mLineLength = std::max<uint32_t>(2u * w8 + 560, 2000);
      mFrameLength = std::max<uint32_t>(h8 + 55u, 563);
      // The sensor window is at least 368 x 304 even for smaller images, while the frame buffer
      // still takes mImageWidth x mImageHeight.
      status = WriteWindow(mWindowX, mWindowY, std::max<uint16_t>(w8, 368), std::max<uint16_t>(h8, 304));
      if (status != CAMERA_STATUS_SUCCESS) return status;
    }
    if ((status = WriteReg(0x3005, adc)) != CAMERA_STATUS_SUCCESS) return status;
    uint16_t format = adc;
    if (first) {
      // First-group models that SetupClock left with no extra bits (5, 102, 105, 108) get 0xF0;
      // those with 4 extra bits (201, 205) get 0xE0.
      format = static_cast<uint16_t>((mFormatExtraBits == 0 ? 0xF0 : 0xE0) | adc);
    } else {
      mFormatExtraBits = 12;
    }
    const RegisterEntry output[] = {{0x3046, format}, {0x305D, 0x00}};
    if ((status = WriteRegs(std::span<const RegisterEntry>(output))) != CAMERA_STATUS_SUCCESS) return status;
    if ((status = WriteRegs(kReadoutTail)) != CAMERA_STATUS_SUCCESS) return status;
  }

  // Must follow the length assignments above, because SetFrameSpeed scales mFrameLength and
  // mLineLength and writes them to the sensor.
  SetFrameSpeed(params.mFrameSpeedParam);
  SleepMs(10);
  status = SetupFrameBuffer(column, row, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                            FrameBufferMode(params.mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The binning bit is later passed with the streaming format word by Img_Enable and SetRoiOffset.
  mBinningBit = mRoiDecimation == 2 ? 0x2000 : 0;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290::MultiChannelSetup(const SensorInitParams& params) {
  int status = WriteRegs(kMultiChannelSetup);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The multi-channel path sets the same 4 x mInputClock pixel clock as GeneralSetup.
  mPixelClock = 4 * mInputClock;
  if (mImageWidth == 1920 && mImageHeight == 1080) {
    if ((status = WriteRegs(kMultiChannelFull)) != CAMERA_STATUS_SUCCESS) return status;
    mLineLength = 4400;
    mFrameLength = 1125;
  } else {
    if ((status = WriteReg(0x3007, 0x40)) != CAMERA_STATUS_SUCCESS) return status;
    const uint16_t w8 = PaddedWidth();
    const uint16_t h8 = PaddedHeight();
    mLineLength = std::max<uint32_t>(2u * w8 + 560, 2000);
    mFrameLength = std::max<uint32_t>(h8 + 55u, 563);
    const uint16_t w = std::max<uint16_t>(w8, 368);
    const uint16_t h = std::max<uint16_t>(h8, 304);
    // Example: w = 368 gives 396 = 0x18C, written as 0x8C to 0x3472 and 0x01 to 0x3473.
    const uint32_t lane = w + 28u;
    const RegisterEntry size[] = {{0x3418, static_cast<uint16_t>(h & 0xFF)},
                                  {0x3419, static_cast<uint16_t>(h >> 8)},
                                  {0x3472, static_cast<uint16_t>(lane & 0xFF)},
                                  {0x3473, static_cast<uint16_t>((lane >> 8) & 0xFF)}};
    if ((status = WriteRegs(std::span<const RegisterEntry>(size))) != CAMERA_STATUS_SUCCESS) return status;
    if ((status = WriteWindow(mWindowX, mWindowY, w, h)) != CAMERA_STATUS_SUCCESS) return status;
  }
  // The channel list is chosen by the ADC width, 12-bit or 10-bit.
  if ((status = WriteRegs(TwelveBitAdc() ? std::span<const RegisterEntry>(kMultiChannel12Bit)
                                         : std::span<const RegisterEntry>(kMultiChannel10Bit))) !=
      CAMERA_STATUS_SUCCESS) {
    return status;
  }
  // Multi-channel streams never carry the binning bit.
  mBinningBit = 0;
  SetFrameSpeed(params.mFrameSpeedParam);
  SleepMs(10);
  // The frame buffer holds the channels side by side, so two channels of 640 pixels make a
  // 1280-pixel line, starting at column 1, row 0.
  return SetupFrameBuffer(1, 0, static_cast<uint16_t>(mChannelCount * mImageWidth), mImageHeight, mSensorWidth,
                          mSensorHeight, FrameBufferMode(params.mRingMode));
}

// Each value is split into a low byte and three high bits, so values up to 2047: column 1000 =
// 0x3E8 is written as 0xE8 and 3.
int CIMX290::WriteWindow(uint16_t column, uint16_t row, uint16_t width, uint16_t height) {
  auto lo = [](uint16_t v) { return static_cast<uint16_t>(v & 0xFF); };
  auto hi = [](uint16_t v) { return static_cast<uint16_t>((v >> 8) & 7); };
  const RegisterEntry list[] = {{0x3040, lo(column)}, {0x3041, hi(column)}, {0x3042, lo(width)},
                                {0x3043, hi(width)},  {0x303C, lo(row)},    {0x303D, hi(row)},
                                {0x303E, lo(height)}, {0x303F, hi(height)}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

// The frame length spans 20 bits over three registers and the line length 16 bits over two: frame
// 1125 = 0x465 is written as 0x65, 0x04, 0x00.
int CIMX290::WriteLengths(uint32_t frame, uint32_t line) {
  const RegisterEntry list[] = {{0x3018, static_cast<uint16_t>(frame & 0xFF)},
                                {0x3019, static_cast<uint16_t>((frame >> 8) & 0xFF)},
                                {0x301A, static_cast<uint16_t>((frame >> 16) & 0x0F)},
                                {0x301C, static_cast<uint16_t>(line & 0xFF)},
                                {0x301D, static_cast<uint16_t>((line >> 8) & 0xFF)}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

// Rewrites only the line length, leaving the frame length as it is.
int CIMX290::WriteLineLength() {
  const RegisterEntry list[] = {{0x301C, static_cast<uint16_t>(mLineLength & 0xFF)},
                                {0x301D, static_cast<uint16_t>((mLineLength >> 8) & 0xFF)}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

void CIMX290::RecomputeLongExposureLimit() {
  // Caps exposure lines so that lines x line time stays within 1800 s: a 30 us line allows
  // 60,000,000 lines. Nothing changes while the line time is not positive.
  if (mLineTimeUs > 0.0) mCapability.mExposureLinesMax = SaturateToUint32(kLongestExposureUs / mLineTimeUs);
}

int CIMX290::SetFrameSpeed(int speed) {
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  // Only speeds 0, 1 and 2 have a column in kSpeedRules.
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  SpeedGroup group;
  // The two multi-channel models, 106 and 204, reach the last branch, where the group depends on
  // the channel count.
  if (ModelIn(Models(102, 105, 108))) {
    group = TwelveBitMedia() ? SpeedGroup::kUsbFast12 : SpeedGroup::kUsbFast;
  } else if (ModelIn(Models(201, 205))) {
    group = TwelveBitMedia() ? SpeedGroup::kGige12 : SpeedGroup::kGige;
  } else if (ModelIn(Models(200, 202))) {
    group = SpeedGroup::kGige200;
  } else if (ModelIn(Models(4, 5, 304, 9))) {
    group = SpeedGroup::kUsbSlow;
  } else {
    group = mChannelCount <= 1 ? SpeedGroup::kMulti1 : mChannelCount == 2 ? SpeedGroup::kMulti2 : SpeedGroup::kMulti34;
  }
  const SpeedRule& rule = kSpeedRules[static_cast<int>(group)][speed];
  uint32_t frame = mFrameLength;
  uint32_t line = mLineLength;
  // A rule with fDiv 0 keeps the frame length; otherwise it is scaled and made even. With fMul 3
  // and fDiv 2, 1125 becomes 1687 and then 1686.
  if (rule.fDiv != 0) frame = EvenDown(static_cast<uint64_t>(frame) * rule.fMul / rule.fDiv);
  // Example: a line length of 4400 with lDiv 2 becomes 2200.
  line /= rule.lDiv;
  if (rule.lineAtLeast1000 && line < 1000) line = 1000;
  mFrameRateSelect = rule.select;
  int status = CAMERA_STATUS_SUCCESS;
  // laneList counts from 1 into kLaneTiming, and 0 means no lane list is written.
  if (rule.laneList != 0) {
    if ((status = WriteRegs(kLaneTiming[rule.laneList - 1])) != CAMERA_STATUS_SUCCESS) return status;
  }
  // The members are updated only after the lane timing write has succeeded.
  mFrameLength = frame;
  mLineLength = line;
  mFrameSpeed = speed;
  mClockSpeed = speed;
  if ((status = WriteReg(0x3009, mFrameRateSelect)) != CAMERA_STATUS_SUCCESS) return status;
  // Writing the frame length below overrides any stretch left by a long exposure, so the flag is
  // cleared.
  mFrameStretched = 0;
  if ((status = WriteLengths(mFrameLength, mLineLength)) != CAMERA_STATUS_SUCCESS) return status;
  // RecomputeTiming refreshes the line and clock periods that the exposure calculations read.
  RecomputeTiming();
  if (HasLongExposure()) RecomputeLongExposureLimit();
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290::SetExposureLines(uint32_t lines) {
  // Keeps the count between 2 lines and the 18-bit shutter limit.
  const uint32_t l = std::clamp<uint32_t>(lines, 2, kMaxExposureLines);
  mExposureLines = l;
  // The cached time uses the current line period, whichever branch is taken below.
  mExposureTimeUs = static_cast<double>(l) * mLinePeriodNs / 1000.0;
  const uint32_t frame = mFrameLength;
  int status = CAMERA_STATUS_SUCCESS;
  // A short exposure keeps the frame and programs the shutter start as frame - l: frame 1125 with
  // 1000 lines writes 125 = 0x7D into 0x3020, and 0 into 0x3021 and 0x3022.
  if (l < frame) {
    // A previous long exposure left the stretched length in 0x3018..0x301A, so the normal frame
    // length is written back first.
    if (mFrameStretched) {
      const RegisterEntry restore[] = {{0x3018, static_cast<uint16_t>(frame & 0xFF)},
                                       {0x3019, static_cast<uint16_t>((frame >> 8) & 0xFF)},
                                       {0x301A, static_cast<uint16_t>((frame >> 16) & 1)}};
      if ((status = WriteRegs(std::span<const RegisterEntry>(restore))) != CAMERA_STATUS_SUCCESS) return status;
      mFrameStretched = 0;
    }
    const uint32_t s = frame - l;
    const RegisterEntry shutter[] = {{0x3022, static_cast<uint16_t>((s >> 16) & 1)},
                                     {0x3021, static_cast<uint16_t>((s >> 8) & 0xFF)},
                                     {0x3020, static_cast<uint16_t>(s & 0xFF)}};
    return WriteRegs(std::span<const RegisterEntry>(shutter));
  }
  // Long exposure: the frame is stretched to the exposure and the shutter opens at line 0.
  const RegisterEntry stretch[] = {{0x3018, static_cast<uint16_t>(l & 0xFF)},
                                   {0x3019, static_cast<uint16_t>((l >> 8) & 0xFF)},
                                   {0x301A, static_cast<uint16_t>((l >> 16) & 0x0F)},
                                   {0x3020, 0},
                                   {0x3021, 0},
                                   {0x3022, 0}};
  if ((status = WriteRegs(std::span<const RegisterEntry>(stretch))) != CAMERA_STATUS_SUCCESS) return status;
  // Recorded so that the next short exposure restores the frame length.
  mFrameStretched = 1;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290::SetExposureTime(double microseconds) {
  // Long-exposure models use the slow-clock path; the others use the base implementation.
  if (HasLongExposure()) return SetExposureTimeSlowClock(microseconds);
  return SensorDriverBase::SetExposureTime(microseconds);
}

// Puts back the normal clock for the current model; models 102 and 105 choose theirs by
// mClockSpeed as SetupClock did by speed.
int CIMX290::RestoreClock() {
  switch (CurrentModel()) {
    case 102:
    case 105:
      return SetClock(mClockSpeed == 0 || mClockSpeed == 1 ? kClock102Slow.args : kClock102Fast.args,
                      kClock102Slow.inputHz);
    case 108:
      return SetClock(kClock108.args, kClock108.inputHz);
    case 4:
      return SetClock(kClock4And5.args, kClock4And5.inputHz);
    case 304:
      return TwelveBitMedia() ? SetClock(kClock304_12Bit.args, kClock304_12Bit.inputHz)
                              : SetClock(kClock304.args, kClock304.inputHz);
    case 9:
      return TwelveBitMedia() ? SetClock(kClock9_12Bit.args, kClock9_12Bit.inputHz)
                              : SetClock(kClock9.args, kClock9.inputHz);
    default:
      return CAMERA_STATUS_SUCCESS;  // other models keep their clock
  }
}

int CIMX290::SetExposureTimeSlowClock(double microseconds) {
  const double ns = microseconds * 1000.0;
  bool clockChanged = false;
  int status = CAMERA_STATUS_SUCCESS;
  // Above 100 s the slow clock is selected once; models without a slow clock row keep their clock
  // but are still marked slow.
  if (microseconds > kSlowClockThresholdUs && !mSlowClock) {
    switch (CurrentModel()) {
      case 102:
      case 105: status = SetClock(kSlowClock102.args, kSlowClock102.inputHz); break;
      case 108: status = SetClock(kSlowClock108.args, kSlowClock108.inputHz); break;
      case 4: status = SetClock(kSlowClock4.args, kSlowClock4.inputHz); break;
      case 304: status = SetClock(kSlowClock304.args, kSlowClock304.inputHz); break;
      case 9: status = SetClock(kSlowClock9.args, kSlowClock9.inputHz); break;
      default: break;  // other models keep their clock
    }
    if (status != CAMERA_STATUS_SUCCESS) return status;
    mPixelClock = 4 * mInputClock;
    mSlowClock = 1;
    clockChanged = true;
  } else if (!(microseconds > kSlowClockThresholdUs) && mSlowClock) {
    if ((status = RestoreClock()) != CAMERA_STATUS_SUCCESS) return status;
    mPixelClock = 4 * mInputClock;
    mSlowClock = 0;
    clockChanged = true;
  }
  // After a clock change the timing and exposure limit are recomputed; otherwise an unchanged line
  // count returns without touching the sensor.
  if (clockChanged) {
    RecomputeTiming();
    RecomputeLongExposureLimit();
  } else if (SaturateToUint32(LinesFor(ns, mLinePeriodNs)) == mExposureLines) {
    return CAMERA_STATUS_SUCCESS;
  }

  double n = LinesFor(ns, mLinePeriodNs);
  // Img_Disable and Img_Enable bracket the line-length and exposure writes below.
  Img_Disable();
  bool stretch = n >= kStretchLimit;
  // A previous stretch that is no longer needed gets its saved line length back, and the line
  // count is recomputed with the restored line period.
  if (!stretch && mSavedLineLength != 0) {
    mLineLength = mSavedLineLength;
    mSavedLineLength = 0;
    if ((status = WriteLineLength()) != CAMERA_STATUS_SUCCESS) return status;
    RecomputeTiming();
    RecomputeLongExposureLimit();
    n = LinesFor(ns, mLinePeriodNs);
    stretch = n > kStretchLimit;
  }
  if (stretch) {
    // The shutter counts at most 262143 lines: longer exposures lengthen the line.
    if (mSavedLineLength == 0) mSavedLineLength = mLineLength;
    // Clocks per line = ns / 262143 / clock period: 1800 s = 1.8e12 ns gives about 6,866,557 ns
    // per line, which with a 1000 ns clock period is 6866 clocks.
    const double clocks = mClockPeriodNs > 0.0 ? ns / kStretchLimit / mClockPeriodNs : 0.0;
    // The result is clamped into the 16-bit line-length range, with at least 1 clock.
    mLineLength = std::clamp<uint32_t>(SaturateToUint32(clocks), 1, 0xFFFF);
    if ((status = WriteLineLength()) != CAMERA_STATUS_SUCCESS) return status;
    RecomputeTiming();
    RecomputeLongExposureLimit();
    n = LinesFor(ns, mLinePeriodNs);
  }
  // The truncated count is clamped again to 2..0x3FFFF by SetExposureLines.
  status = SetExposureLines(SaturateToUint32(n));
  Img_Enable();
  return status;
}

int CIMX290::SetAnalogGain(int gain) {
  // A gain below unity has no code; it is raised to the minimum like the camera control does.
  const int32_t g = std::clamp(gain, mCapability.mGainMin, mCapability.mGainMax);
  // Gain is in thousandths: 1000 gives 0 dB and 100000 gives 40 dB.
  double db = g > 0 ? 20.0 * std::log10(static_cast<double>(g) / 1000.0) : 0.0;
  // At exactly 30 dB (gain 31623) high-gain mode stays off.
  const bool highGain = db > 30.0;
  if (highGain) db -= 6.0;
  // Codes are in 0.3 dB steps: 40 dB, reduced by 6 to 34 dB, gives code 113; the maximum gain of
  // 3000000 (about 69.5 dB) gives 211.
  const uint32_t code = SaturateToUint32(db * 10.0 / 3.0);
  int status = WriteReg(0x3014, static_cast<uint16_t>(code & 0xFF));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mGainCode = code & 0xFF;
  // Bit 0x10 of the 0x3009 value is kept in mFrameRateSelect, which SetFrameSpeed also assigns
  // from its rule.
  mFrameRateSelect = static_cast<uint8_t>(highGain ? (mFrameRateSelect | 0x10) : (mFrameRateSelect & ~0x10));
  if ((status = WriteReg(0x3009, mFrameRateSelect)) != CAMERA_STATUS_SUCCESS) return status;
  mAnalogGain = g;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290::SetBlackLevel(int level) {
  // The level is always stored, but 0x300A is written only on long-exposure models.
  mBlackLevel = level & 0xFF;
  if (!HasLongExposure()) return CAMERA_STATUS_SUCCESS;
  return WriteReg(0x300A, static_cast<uint16_t>(level & 0xFF));
}

int CIMX290::Img_Enable() {
  // Clears 0x3000, waits 50 ms, clears 0x3002, then sends the streaming format word with the
  // binning bit on the driver's own models.
  int status = WriteReg(0x3000, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(50);
  if ((status = WriteReg(0x3002, 0)) != CAMERA_STATUS_SUCCESS) return status;
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  return WriteDataFormatWord(kDataFormatStreaming, mBinningBit);
}

int CIMX290::Img_Disable() {
  // Sends the standby format word first, waits 10 ms, then sets 0x3000 and 0x3002; on other models
  // nothing is written.
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteReg(0x3000, 1)) != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(0x3002, 1);
}

int CIMX290::SetTriggerMode(int mode) {
  // On other models the call reports success without writing anything.
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  return RunTriggerControlSequence(mode, kTriggerTimingImx290);
}

int CIMX290::SoftTrigger() {
  // Off the driver's own models a soft trigger is refused, unlike SetTriggerMode, which reports
  // success.
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  if (ModelIn(Models(105, 108))) {
    // These models take a trigger only while the sensor is held in standby.
    Img_Disable();
    const int status = Hw()->FireSoftTrigger();
    Img_Enable();
    return status;
  }
  return Hw()->FireSoftTrigger();
}

int CIMX290::GetFrameInfo(FrameHead* head) {
  if (!MultiChannel()) return SensorDriverBase::GetFrameInfo(head);
  // The channels arrive side by side in one 8-bit frame.
  return SideBySideFrameInfo(head, mChannelCount, FrameSamples::kOneByte);
}

int CIMX290::SetRoiOffset(int x, int y) {
  mRoiX = x;
  mRoiY = y;
  // ApplyRoi runs before the window registers are written from mWindowX and mWindowY.
  ApplyRoi();
  // Readouts without a sensor window have nothing to move. The multi-channel set-up
  // has no dedicated 720-line readout, so there a 1280 x 720 window is a crop too.
  const bool readout720 = mImageWidth == 1280 && mImageHeight == 720 && HasSmallReadouts() && !MultiChannel();
  const bool full = mImageWidth == 1920 && mImageHeight == 1080;
  if (readout720 || full) return CAMERA_STATUS_SUCCESS;
  // The line and frame lengths and the binning bit of the running stream stay as they
  // are: only the window start moves.
  const bool own = OnOwnModel();
  int status = CAMERA_STATUS_SUCCESS;
  // On the driver's own models the format word goes to standby around the window write and returns
  // to streaming with the current binning bit.
  if (own && (status = WriteDataFormatWord(kDataFormatStandby)) != CAMERA_STATUS_SUCCESS) return status;
  // Uses the same 368 x 304 minimum window as the set-up routines.
  status = WriteWindow(mWindowX, mWindowY, std::max<uint16_t>(PaddedWidth(), 368),
                       std::max<uint16_t>(PaddedHeight(), 304));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (own) return WriteDataFormatWord(kDataFormatStreaming, mBinningBit);
  return CAMERA_STATUS_SUCCESS;
}

void CIMX290::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // Sensor types 36 and 37 are monochrome; their red and blue gains are 100 instead of 181 and
  // 198.
  const bool mono = mSensorType == 36 || mSensorType == 37;
  d->mMono = mono ? 1 : 0;
  d->mDefaultResolution = 15;
  d->mRedGain = mono ? 100 : 181;
  d->mGreenGain = 100;
  d->mBlueGain = mono ? 100 : 198;
  const bool multi = MultiChannel();
  // A monochrome multi-channel sensor offers only the 0x8000 resolution mask.
  if (mono && multi) {
    d->mResolutionMask = 0x8000;
  } else {
    d->mResolutionMask = HasSmallReadouts() ? 0x8110 : 0x8100;
  }
  const DeviceModelCode model = CurrentModel();
  if (multi) {
    d->mMediaTypes = {0x01080008};
  } else if (model == 0) {
    if (mSensorType == 14) d->mMediaTypes = {0x01080008};
    if (mSensorType == 37) d->mMediaTypes = {0x01080000};
  } else if (mono) {
    // Monochrome and colour sensors on other models each offer two media types.
    d->mMediaTypes = {0x01080000, 0x01100005};
  } else {
    d->mMediaTypes = {0x01080008, 0x01100010};
  }
}

QZ_REGISTER_SENSOR_CLASS(CIMX290);
