/*
 * Drives the MT9J003 through its init, frame-speed, gain, streaming and trigger calls on top of
 * AptinaFamilyBase. InitSensor picks per-model blanking and device set-up, derives the window
 * registers from the ROI, writes the analog and window lists, then sets up the frame buffer and
 * the first exposure and gain. SetFrameSpeed turns half of mLineLength into the line period, so
 * InitSensor computes mLineLength before calling it. SetAnalogGain encodes a gain x1000 into the
 * stage bits and fine step of register 0x305E, and GainReadBack decodes a register value back so
 * mAnalogGain follows what was written. On the dual-channel model the channel count set in
 * InitSensor also scales the frame-buffer width, the line time and the frame info.
 */
#include "sensors/mt9j003.h"

#include <algorithm>
#include <bit>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/mt9j003_tables.h"

using namespace mt9j003;

namespace {

// Speeds 0, 1 and 2 are the only ones InitSensor and SetFrameSpeed accept.
bool ValidSpeed(int speed) { return speed >= 0 && speed <= 2; }

// Odd increment of the read-out for a decimation mode: 1 reads every pair of rows and
// columns, 3 every second pair, 7 every fourth.
uint16_t IncrementFor(uint16_t decimation) {
  // Any decimation other than 1 or 3 gives an increment of 1; the increment also sets the end
  // registers, so with window X 0, width 3664 and increment 1 the start is 112 and the end 3775.
  if (decimation == 1) return 3;
  if (decimation == 3) return 7;
  return 1;
}

}  // namespace

CMT9J003::CMT9J003(SensorTypeCode code, CWQDevice* device) : AptinaFamilyBase(code, device) {
  mSoftTrigger = {.models = kDrivenModels, .elsewhere = CAMERA_STATUS_UNSUPPORTED};
  mTiming = &kExposureTiming;
  // Codes other than 8 and 9 get no identity from this constructor.
  if (code == 8) SetIdentity("MT9J003C", "CMOS_10M");
  if (code == 9) SetIdentity("MT9J003M", "CMOS_10M");
  mSensorOption = 12;
  mPixelClock = 36000000;
  mVerticalBlanking = 50;
  mHorizontalBlanking = 500;
  mChannelCount = 1;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 8000,
                       .linesMin = 1, .linesMax = 10992, .maxHeight = 2748, .minHeight = 32,
                       .maxWidth = 3664, .minWidth = 32, .decimation = 7});
  // Code 9 is read out as 8-bit mono, every other code as 8-bit Bayer.
  SelectPixelFormat(code == 9 ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BAYGR8);
}

void CMT9J003::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  const bool colour = mSensorType == 8;
  // The colour code gets red 175 and blue 122 white-balance defaults; twelveBit is false on models
  // 0, 9, 300, 301, 302 and 305 and true on every other model.
  ReportDefaults(d, {.mono = mSensorType == 9, .resolution = 14, .resolutionMask = 0x647E,
                     .redGain = colour ? 175 : 100, .blueGain = colour ? 122 : 100,
                     .listsTypes = colour || mSensorType == 9,
                     .twelveBit = !ModelIn(Models(0, 9, 300, 301, 302, 305))});
}

bool CMT9J003::Driven() const { return ModelIn(kDrivenModels); }

int CMT9J003::PowerUp() {
  return PowerUpSequence(kReset, kBusAddress, kBusMode, 0, UnknownModelPolicy::kSkipReset);
}

int CMT9J003::InitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The frame-speed result is not checked further down; without a valid index the
  // timing would stay unset.
  if (!ValidSpeed(params->mFrameSpeedParam)) return CAMERA_STATUS_BAD_ARGUMENT;
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);

  const DeviceModelCode model = CurrentModel();
  const ModelRow* row = FindModelRow<ModelRow>(kModelRows, model);
  // Models without a row of their own use the generic row's blanking and set-up.
  if (row == nullptr) row = &kGenericRow;
  mVerticalBlanking = row->blanking.vertical;
  // The horizontal blanking grows with the ROI width: a 3664-wide ROI adds 3664 to the row's
  // extra.
  mHorizontalBlanking = static_cast<uint32_t>(mRoiWidth) + row->blanking.horizontalExtra;
  if ((status = RunDeviceSetup(row->setup)) != CAMERA_STATUS_SUCCESS) return status;

  // Channels: model 7 takes one or two; the reduced mask is ours, the caller's
  // parameters stay as they were.
  uint32_t channelMask = 0;
  mChannelCount = 1;
  if (model == kDualChannelModel) {
    // Only bits 0 and 1 of the request count: a mask of 0x6 keeps bit 1 alone, one channel, while
    // 0x4 keeps none and fails.
    channelMask = static_cast<uint32_t>(params->mChannelMask) & 0x3;
    mChannelCount = static_cast<uint8_t>(std::popcount(channelMask));
    if (mChannelCount == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  }

  ApplyWindowRequest();
  mXIncrement = IncrementFor(mDecimation);
  mYIncrement = mXIncrement;
  // A window at (0, 0) starts at column 112 and row 8 of the array.
  mXStart = static_cast<uint16_t>(mWindowX + 112);
  mYStart = static_cast<uint16_t>(mWindowY + 8);
  mXEnd = static_cast<uint16_t>(mXStart + mSensorWidth - mXIncrement);
  mYEnd = static_cast<uint16_t>(mYStart + mSensorHeight - mYIncrement);
  // Line length in pixel clocks is blanking, output width and row overhead together; SetFrameSpeed
  // halves it for the line period.
  mLineLength = mHorizontalBlanking + mImageWidth + kRowOverhead;
  mFrameLength = mVerticalBlanking + mImageHeight;

  WriteRegs(kResetList);
  SetFrameSpeed(params->mFrameSpeedParam);  // failing PLL writes keep the last clock
  SleepMs(10);

  const RegisterEntry window[] = {
      SensorReg(0x3002, mYStart), SensorReg(0x3004, mXStart), SensorReg(0x3006, mYEnd),
      SensorReg(0x3008, mXEnd), SensorReg(0x0382, mXIncrement), SensorReg(0x0386, mYIncrement),
      SensorReg(0x0342, mLineLength), SensorReg(0x0340, mFrameLength),
      SensorReg(0x034C, mImageWidth), SensorReg(0x034E, mImageHeight),
  };
  // The analog set-up and window registers go out as one list, analog entries first.
  RegisterEntry setup[std::size(kAnalogSetup) + std::size(window)];
  std::copy(std::begin(kAnalogSetup), std::end(kAnalogSetup), setup);
  std::copy(std::begin(window), std::end(window), setup + std::size(kAnalogSetup));
  WriteRegs(setup);

  // The reduced channel mask reaches the FPGA only on the dual-channel model.
  if (model == kDualChannelModel) WriteFpgaReg(kChannelMaskFpgaRegister, channelMask);

  // With two channels the buffer is twice the image width, since the channels arrive side by side.
  status = SetupFrameBuffer(0, 0, static_cast<uint16_t>(mChannelCount * mImageWidth), mImageHeight,
                            mImageWidth, mImageHeight, FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);

  // The output width is taken as the first exposure, in lines.
  mExposureLines = mImageWidth;
  status = WriteRegs({
      {0x3170, 0x0071}, {0x3010, 0x009C}, {0x3014, 0x03F2}, {0x3018, 0x0000},
      SensorReg(0x0202, mExposureLines), {0x30D4, 0xB080},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // mGainRegister and mAnalogGain are set from the same value written to 0x305E.
  mGainRegister = kInitialGain;
  WriteReg(0x305E, kInitialGain);
  SleepMs(10);

  mLineTimeUs = mLinePeriodNs / 1000.0;
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  mAnalogGain = GainReadBack(kInitialGain, mAnalogGain);
  return CAMERA_STATUS_SUCCESS;
}

int CMT9J003::SetFrameSpeed(int speed) {
  // The PLL preset and the model's PLL registers are written before the speed is checked, so an
  // out-of-range speed still reprograms the PLL and returns BAD_ARGUMENT with the timing fields
  // unchanged.
  WriteRegs(kPllPreset);
  const PllRow* pll = FindModelRow<PllRow>(kPllRows, CurrentModel());
  if (pll == nullptr) pll = &kPllGeneric;
  RegisterEntry list[std::size(kPllRegisters)];
  for (size_t i = 0; i < std::size(kPllRegisters); ++i) list[i] = {kPllRegisters[i], pll->values[i]};
  WriteRegs(list);
  if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;

  // Two lanes of output (or both channels on model 7) double the line time.
  const bool dualAtFullSpeed = CurrentModel() == kDualChannelModel && mChannelCount == 2;
  // Only speed 2 with fewer than two active channels keeps factor 1 and writes 0x0121; speeds 0
  // and 1 always use factor 2.
  const uint32_t factor = (speed == 2 && !dualAtFullSpeed) ? 1 : 2;
  WriteReg(0x3016, factor == 1 ? 0x0121 : 0x0222);
  mFrameSpeed = speed;

  mClockPeriodNs = 1e9 / pll->clockHz;
  // mLineLength / 2 is integer division: a line length of 4001 clocks counts as 2000 before the
  // clock period and the factor apply.
  mLinePeriodNs = static_cast<double>(mLineLength / 2) * mClockPeriodNs * factor;
  RecomputeTimingFromLinePeriod();
  return CAMERA_STATUS_SUCCESS;
}

int32_t CMT9J003::GainReadBack(uint16_t value, int32_t current) {
  const int64_t c = value & 0x7F;
  int64_t gain;
  // Order matters: 0xD00 is tested before 0xC80 because a value such as 0x1DC0 matches both masks.
  // Example: 0x1060 has no stage bits and fine value 0x60 = 96, giving (96000 - 32000) >> 6 =
  // 1000.
  if ((value & 0xC00) == 0) {
    gain = (c * 1000 - 32000) >> 6;
  } else if ((value & 0xD00) == 0xD00) {
    gain = c * 16000 >> 6;
  } else if ((value & 0xC80) == 0xC80) {
    gain = c * 8000 >> 6;
  } else if ((value & 0xC00) == 0xC00) {
    gain = c * 4000 >> 6;
  } else if ((value & 0xC00) == 0x800) {
    gain = c * 2000 >> 6;
  } else {
    return current;
  }
  return static_cast<int32_t>(gain);
}

int CMT9J003::SetAnalogGain(int gain) {
  // Products in 64 bits: a large request must not wrap before the 16-bit register cut.
  const uint64_t g = static_cast<uint32_t>(gain);  // compared unsigned
  uint64_t value;
  // Each branch spreads a doubling range over the fine steps: 4000 gives 16 x 4 + 0x1C00 = 0x1C40,
  // read back as 64 x 4000 >> 6 = 4000.
  if (g >= 16000) {
    value = 4 * g / 1000 + 0x1D80;
  } else if (g >= 8000) {
    value = 8 * g / 1000 + 0x1C80;
  } else if (g >= 4000) {
    value = 16 * g / 1000 + 0x1C00;
  } else if (g >= 2000) {
    value = 32 * g / 1000 + 0x1800;
  } else {
    // Below 2000 the register is held to 0x1060..0x107F: 500 becomes 0x1060 (1000) and 1500
    // becomes 0x107F, read back as 1484.
    value = std::clamp<uint64_t>(64 * g / 1000 + 0x1020, 0x1060, 0x107F);
  }
  const uint16_t reg = static_cast<uint16_t>(value & 0xFFFF);
  // The register copy and mAnalogGain are updated even when the write fails; the write status is
  // still returned.
  mGainRegister = reg;
  const int status = WriteReg(0x305E, reg);
  mAnalogGain = GainReadBack(reg, mAnalogGain);
  return status;
}

int CMT9J003::Img_Enable() {
  WriteReg(0x301A, 0x10DE);
  // The 100 ms wait after the streaming write comes before the data-format change on driven
  // models.
  SleepMs(100);
  if (Driven()) {
    SetDataFormatWord(uint32_t{mDataFormat} | (CurrentModel() == kPlainFormatModel ? 0x8C : 0x9C));
  }
  return CAMERA_STATUS_SUCCESS;
}

int CMT9J003::Img_Disable() {
  if (Driven()) {
    // Disable reverses the order of Img_Enable: the format word changes first, then streaming
    // stops.
    SetDataFormatWord(uint32_t{mDataFormat} | 0x10C);
    SetFormatFlag(0);
  }
  WriteReg(0x301A, 0x90D8);
  SleepMs(100);
  return CAMERA_STATUS_SUCCESS;
}

int CMT9J003::SetTriggerMode(int mode) {
  // Modes outside 0..2 are ignored and reported as success; modes 1 and 2 need a driven model.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (mode != 0 && !Driven()) return CAMERA_STATUS_UNSUPPORTED;
  if (Driven()) {
    const int status = RunTriggerDevicePart(mode, 10, 10);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  WriteReg(0x315E, 0);
  return CAMERA_STATUS_SUCCESS;
}

int CMT9J003::GetFrameInfo(FrameHead* head) {
  return SideBySideFrameInfo(head, CurrentModel() == kDualChannelModel ? mChannelCount : 1);
}

QZ_REGISTER_SENSOR_CLASS(CMT9J003);
