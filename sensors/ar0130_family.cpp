#include "sensors/ar0130_family.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/ar0130_family_tables.h"

using namespace ar0130_family;

namespace {

// System divider by speed index: the slowest speed divides the PLL output by 4.
constexpr uint16_t kSystemDivider[] = {4, 2, 1};

// Speeds index kSystemDivider and set the clock shift 2-speed, so only 0, 1 and 2 are accepted.
bool ValidSpeed(int speed) { return speed >= 0 && speed <= 2; }

// Returns the first table entry whose atLeast the gain reaches, in table order, or the last entry
// when none does. A negative gain, compared unsigned, matches the first entry.
const GainStep& SnapGain(int gain) {
  const uint32_t g = static_cast<uint32_t>(gain);  // compared unsigned
  for (const GainStep& step : kGainSteps) {
    if (g >= step.atLeast) return step;
  }
  return kGainSteps[std::size(kGainSteps) - 1];
}

}  // namespace

// ---------------------------------------------------------------- shared AR window

void ArSensorDriver::ComputeArWindowCommon() {
  ApplyWindowRequest();
  mDecimation = 0;  // these sensors do not decimate
  // The line length never drops below kMinLineLength. Example: blanking 500 plus width 1280 gives
  // 1780.
  mLineLength = std::max(mHorizontalBlanking + mImageWidth, kMinLineLength);
}

void ArSensorDriver::ComputeWindow() {
  ComputeArWindowCommon();
  // The AR0130/AR0134 rule puts the row start two rows past the window origin and adds 12 lines to
  // the frame length. Example: height 960 with blanking 10 gives 982.
  mRowStart = static_cast<uint16_t>(mWindowY + 2);
  mColumnStart = mWindowX;
  mFrameLength = mVerticalBlanking + 12 + mImageHeight;
}

// ---------------------------------------------------------------- CAR0130C

CAR0130C::CAR0130C(SensorTypeCode code, CWQDevice* device) : ArSensorDriver(code, device) {
  // Identity is only set for sensor code 2; other codes keep what the base holds.
  if (code == 2) SetIdentity("AR0130", "CMOS_1.2M");
  mSensorOption = 5;
  mPixelClock = 48000000;
  mHorizontalBlanking = 500;
  mVerticalBlanking = 50;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 10000,
                       .linesMin = 1, .linesMax = 7680, .maxHeight = 960, .minHeight = 32,
                       .maxWidth = 1280, .minWidth = 32, .decimation = 1});
  SelectPixelFormat(CAMERA_MEDIA_TYPE_BAYGR8);
}

void CAR0130C::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  d->mMono = 0;
  d->mDefaultResolution = 5;
  d->mResolutionMask = 0x213F;
  d->mRedGain = 139;
  d->mGreenGain = 100;
  d->mBlueGain = 139;
  d->mMediaTypes.clear();
  // Media types are listed only for sensor code 2, and the 12-bit type only when a model code is
  // known.
  if (mSensorType != 2) return;
  d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_BAYGR8);
  if (CurrentModel() != 0) d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_BAYGR12);
}

int CAR0130C::PowerUp() {
  return PowerUpSequence(kAr0130Reset, kBusAddress, kBusMode, 20, UnknownModelPolicy::kSkipReset);
}

int CAR0130C::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  const ModelRow* row = FindModelRow<ModelRow>(kAr0130Models, CurrentModel());
  // Falls back to the generic row so the blanking and device set-up below always have a source.
  if (row == nullptr) row = &kAr0130Generic;
  mHorizontalBlanking = row->horizontalBlanking;
  // Overrides the constructor's 50 lines of vertical blanking for every model.
  mVerticalBlanking = 10;
  if ((status = RunDeviceSetup(row->setup)) != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  // Must follow SetRoi and come before the register lists, which write the members it derives.
  ComputeWindow();

  if ((status = WriteReg(0x301A, 0x0001)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(50);
  if ((status = WriteReg(0x301A, 0x10D8)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteRegs(kAr0130InitList)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteReg(0x301A, 0x10D8)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);

  // Window end registers are inclusive and cut to 16 bits by SensorReg. Example: width 1280 from
  // column 0 ends at 1279, and height 960 from row 2 ends at 961.
  status = WriteRegs({
      {0x3058, 32}, {0x305A, 32}, {0x30BA, 0}, {0x3012, 0x02A0}, {0x3032, 0},
      SensorReg(0x300C, mLineLength), SensorReg(0x300A, mFrameLength),
      SensorReg(0x3004, mColumnStart), SensorReg(0x3002, mRowStart),
      SensorReg(0x3008, mImageWidth + mColumnStart - 1u),
      SensorReg(0x3006, mImageHeight + mRowStart - 1u),
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x3032, 0)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs({{0x3032, 0}, {0x3064, 0x1802}, {0x3028, 0}})) != CAMERA_STATUS_SUCCESS) {
    return status;
  }

  // Runs after the lists so the PLL writes come last. It also sets mLinePeriodNs, which the line
  // and exposure times at the end depend on.
  if ((status = SetFrameSpeed(params->mFrameSpeedParam)) != CAMERA_STATUS_SUCCESS) return status;
  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // The shadows match the exposure (100 lines on 0x3012) and gain (32 on 0x305E) written next.
  mExposureLines = 100;
  mGainRegister = 32;
  status = WriteRegs({{0x3012, 100}, {0x305E, 32}, {0x30B0, 0}, {0x3EE4, 0xD208}});
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);

  mAnalogGain = 1000;
  mLineTimeUs = mLinePeriodNs / 1000.0;
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  return CAMERA_STATUS_SUCCESS;
}

int CAR0130C::SetFrameSpeed(int speed) {
  if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;
  const PllRow* pll = FindModelRow<PllRow>(kAr0130Pll, CurrentModel());
  if (pll == nullptr) pll = &kAr0130PllGeneric;
  // Speed 0 divides by 4 and speed 2 by 1, so higher indices run faster.
  const uint16_t divider = kSystemDivider[speed];
  mFrameSpeed = speed;
  const int status = WriteRegs({
      {0x301A, 0x10D8}, {0x31D0, 1}, {0x302C, divider}, {0x302A, 8}, {0x302E, pll->preDivider},
      {0x3030, pll->multiplier}, {0x30B0, 0x1300}, {0x301A, 0x10D8},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The shift mirrors the divider. For example, a full-speed clock of 48,000,000 Hz gives
  // 12,000,000 Hz at speed 0 and 24,000,000 Hz at speed 1.
  const uint32_t clockHz = pll->fullSpeedClockHz >> (2 - speed);
  mClockPeriodNs = 1e9 / clockHz;
  RecomputeTimingFromClockPeriod();
  return CAMERA_STATUS_SUCCESS;
}

int CAR0130C::SetAnalogGain(int gain) {
  const GainStep& step = SnapGain(gain);
  // The reported gain is the table's value for the snapped step, not the requested gain.
  mAnalogGain = step.reported;
  // 0x30B0 takes the coarse code as a whole word here, while CAR0134 keeps its other bits in a
  // shadow.
  return WriteRegs({{0x30B0, step.coarse}, {0x3EE4, static_cast<uint16_t>(step.fine ? 0xD308 : 0xD208)}});
}

// Results of the format writes are ignored; enabling always reports success.
int CAR0130C::Img_Enable() {
  if (ModelIn(kAr0130TriggerModels)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x8C);
  } else if (CurrentModel() == kAr0130DoubleWidthModel) {
    SetDataFormatWord(0x84);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CAR0130C::Img_Disable() {
  // Standby comes first; neither this write nor the format calls below can make the method fail.
  WriteReg(0x301A, 0x0058);
  if (ModelIn(kAr0130TriggerModels)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x10C);
    SetFormatFlag(0);
  } else if (CurrentModel() == kAr0130DoubleWidthModel) {
    SetDataFormatWord(0);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CAR0130C::SetTriggerMode(int mode) {
  // Register 0x301A words for modes 0, 1 and 2, indexed only after the range check.
  static constexpr uint16_t kModeWord[] = {0x1D94, 0x0D90, 0x1D90};
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (ModelIn(kAr0130TriggerModels)) {
    // Software timing 1 and hardware timing 2000 for mode 1 and mode 2.
    const int status = RunTriggerDevicePart(mode, 1, 2000);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return WriteReg(0x301A, kModeWord[mode]);
}

int CAR0130C::SoftTrigger() {
  if (ModelIn(kAr0130TriggerModels)) return FireSoftTrigger();
  // Non-trigger models pulse GPIO 67 high then low with no wait between.
  const int status = SetGpio(67, 1);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return SetGpio(67, 0);
}

int CAR0130C::GetFrameInfo(FrameHead* head) {
  const int status = SensorDriverBase::GetFrameInfo(head);
  if (status != CAMERA_STATUS_SUCCESS || CurrentModel() != kAr0130DoubleWidthModel) return status;
  // This camera delivers two samples per pixel side by side, whatever the format.
  head->mWidth = 2 * mImageWidth;
  head->mDataBytes = SaturateToInt32(2.0 * mImageWidth * mImageHeight);
  return CAMERA_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- CAR0144

CAR0144::CAR0144(SensorTypeCode code, CWQDevice* device) : ArSensorDriver(code, device) {
  // Only kAr0144Model is placed in the soft-trigger model set.
  mSoftTrigger = {.models = Models(kAr0144Model)};
  if (code == 52) SetIdentity("AR0144", "CMOS_1M");
  mSensorOption = 31;
  mPixelClock = 74250000;
  mHorizontalBlanking = 208;
  mVerticalBlanking = 27;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 10000,
                       .linesMin = 1, .linesMax = 6400, .maxHeight = 800, .minHeight = 32,
                       .maxWidth = 1280, .minWidth = 32, .decimation = 1});
  SelectPixelFormat(CAMERA_MEDIA_TYPE_BAYGR8);
}

void CAR0144::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  d->mMono = 1;
  d->mDefaultResolution = 31;
  d->mResolutionMask = 0x80000000;  // the 1280 x 800 preset only
  d->mRedGain = 100;
  d->mGreenGain = 100;
  d->mBlueGain = 100;
  d->mMediaTypes.clear();
  if (mSensorType != 52) return;
  d->mMediaTypes = {CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_MONO12};
}

int CAR0144::PowerUp() {
  return PowerUpSequence(kAr0144Reset, kBusAddress, kBusMode, 20, UnknownModelPolicy::kSkipReset);
}

// The AR0144 rule offsets the column start by 4 and adds no extra lines: blanking 27 plus height
// 800 gives a frame length of 827.
void CAR0144::ComputeWindow() {
  ComputeArWindowCommon();
  mRowStart = mWindowY;
  mColumnStart = static_cast<uint16_t>(mWindowX + 4);
  mFrameLength = mVerticalBlanking + mImageHeight;
}

int CAR0144::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Cleared before the model check, so the format words and the 0x31AC/0x3354 branch below see 0.
  mFormatExtra = 0;
  // Other models are refused after BeginInitSensor has already run.
  if (CurrentModel() != kAr0144Model) return CAMERA_STATUS_UNSUPPORTED;

  mHorizontalBlanking = 208;
  mVerticalBlanking = 27;
  if ((status = SetSensorClock(kAr0144Clock)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(20);
  mFormatBits = 4;
  mPixelClock = 74250000;
  // With mFormatExtra 0 and mFormatBits 4, this sends mDataFormat | 4.
  status = SetDataFormatWord(uint32_t{mDataFormat} | mFormatExtra | mFormatBits);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;

  // The camera always takes all four sensor outputs; the caller's mask is not consulted
  // and the caller's parameters stay untouched.
  const uint32_t channelMask = 0xF;
  // Four bits set in 0xF give four channels, which selects the slower PLL in SetFrameSpeed and
  // widens the frame buffer.
  mChannelCount = static_cast<uint8_t>(std::popcount(channelMask & 0xF));
  if (mChannelCount == 0) return CAMERA_STATUS_BAD_ARGUMENT;

  SetRoi(&params->mResolution);
  ComputeWindow();

  if ((status = WriteReg(0x301A, 0x0059)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(1);
  if ((status = WriteReg(0x301A, 0x0058)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteRegs(kAr0144AnalogList)) != CAMERA_STATUS_SUCCESS) return status;
  WriteReg(0x31AE, 0x0202);
  if (mFormatExtra == 0) {
    WriteReg(0x31AC, 0x0C0C);
    WriteReg(0x3354, 0x002C);
  }

  // Needs mChannelCount set above, since the PLL choice depends on it.
  if ((status = SetFrameSpeed(params->mFrameSpeedParam)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr0144InterfaceList)) != CAMERA_STATUS_SUCCESS) return status;
  status = WriteRegs({
      SensorReg(0x300C, mLineLength), SensorReg(0x300A, mFrameLength),
      SensorReg(0x3004, mColumnStart), SensorReg(0x3002, mRowStart),
      SensorReg(0x3008, mImageWidth + mColumnStart - 1u),
      SensorReg(0x3006, mImageHeight - 1u + mRowStart), {0x306E, 0x9010}, {0x30A2, 1},
      {0x30A6, 1}, {0x3082, 3}, {0x3040, 0}, {0x31D0, 0}, {0x311C, 0x033B},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // The destination holds all outputs side by side while the source stays one image wide. Example:
  // 4 x 1280 gives 5120.
  status = SetupFrameBuffer(0, 0, static_cast<uint16_t>(mChannelCount * mImageWidth), mImageHeight,
                            mImageWidth, mImageHeight, FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  mAnalogGain = 1000;
  mLineTimeUs = mLinePeriodNs / 1000.0;
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  return CAMERA_STATUS_SUCCESS;
}

int CAR0144::SetFrameSpeed(int speed) {
  if (CurrentModel() != kAr0144Model) return CAMERA_STATUS_UNSUPPORTED;
  if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;
  const uint16_t divider = kSystemDivider[speed];
  // A standalone call uses the channel count from the last InitSensor.
  const bool oneChannel = mChannelCount <= 1;
  const uint16_t multiplier = oneChannel ? 66 : 30;
  const uint16_t preDivider = oneChannel ? 4 : 8;
  mFrameSpeed = speed;
  const int status = WriteRegs({
      {0x302C, divider}, {0x302A, 6}, {0x302E, preDivider}, {0x3030, multiplier}, {0x3036, 12},
      {0x3038, divider},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // 27 MHz input through the PLL and a fixed divider of 6 (74.25 or 16.875 MHz).
  const uint64_t fullSpeedHz = uint64_t{multiplier} * 27000000 / preDivider / 6;
  // Example with four channels at speed 0: 16,875,000 >> 2 is 4,218,750 Hz, a clock period of
  // about 237 ns.
  const uint64_t clockHz = fullSpeedHz >> (2 - speed);
  mClockPeriodNs = 1e9 / static_cast<double>(clockHz);
  RecomputeTimingFromClockPeriod();
  return CAMERA_STATUS_SUCCESS;
}

// Example: 3000 gives k = 1 (2000 <= 3000 < 4000), fine trunc(0.5*16) = 8, reported (8+16)*2000/16
// = 3000, register 0x18. 500 gives k = 0 with fine clamped to 0, reported 1000. 10000 gives k = 3,
// fine 4, register 0x34.
int CAR0144::SetAnalogGain(int gain) {
  const int64_t g = gain;
  uint32_t k = 0;  // coarse: the largest power of two with 2^k x 1000 <= g, at most 7
  while (k < 7 && (int64_t{1000} << (k + 1)) <= g) ++k;
  const double coarseGain = static_cast<double>(int64_t{1000} << k);
  // Fine steps of 1/16 within the coarse step. Below x1 there is no step to take, and
  // past the last coarse step the fine field would spill into the coarse bits.
  double fine = std::trunc((static_cast<double>(g) / coarseGain - 1.0) * 16.0);
  fine = std::clamp(fine, 0.0, 15.0);
  const uint32_t fineSteps = static_cast<uint32_t>(fine);
  mAnalogGain = static_cast<int32_t>((fineSteps + 16) * (int64_t{1000} << k) / 16);
  return WriteReg(0x3060, static_cast<uint16_t>((k << 4) | fineSteps));
}

int CAR0144::Img_Enable() {
  if (CurrentModel() != kAr0144Model) return CAMERA_STATUS_SUCCESS;
  // Ignores the model's extra and format bits only for other models, which return success
  // untouched.
  return SetDataFormatWord(uint32_t{mFormatExtra} | mFormatBits | mDataFormat | 0xC0);
}

int CAR0144::Img_Disable() {
  WriteReg(0x301A, 0x0058);
  if (CurrentModel() == kAr0144Model) {
    // Only a failing format write is reported; the standby write and format flag results are
    // ignored.
    const int status = SetDataFormatWord(uint32_t{mFormatExtra} | mFormatBits | mDataFormat | 0x140);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    SetFormatFlag(0);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CAR0144::SetTriggerMode(int mode) {
  // Modes 1 and 2 write the same word; they differ only in the camera-side trigger set-up.
  static constexpr uint16_t kModeWord[] = {0x005C, 0x0058, 0x0058};
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (CurrentModel() == kAr0144Model) {
    const int status = RunTriggerDevicePart(mode, 1, 2000);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return WriteReg(0x301A, kModeWord[mode]);
}

int CAR0144::GetFrameInfo(FrameHead* head) {
  // The outputs' images arrive side by side in one frame.
  return SideBySideFrameInfo(head, mChannelCount);
}

// ---------------------------------------------------------------- CAR0134

CAR0134::CAR0134(SensorTypeCode code, CWQDevice* device) : ArSensorDriver(code, device) {
  // Code 10 is the mono variant and code 11 the color one; other codes keep the base identity.
  if (code == 10) SetIdentity("AR0134M", "CMOS_1.2M");
  if (code == 11) SetIdentity("AR0134C", "CMOS_1.2M");
  mSensorOption = 5;
  mPixelClock = 48000000;
  mHorizontalBlanking = 400;
  mVerticalBlanking = 10;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 10000,
                       .linesMin = 1, .linesMax = 7680, .maxHeight = 960, .minHeight = 32,
                       .maxWidth = 1280, .minWidth = 32, .decimation = 1});
  SelectPixelFormat(code == 10 ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BAYGR8);
}

void CAR0134::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  const bool mono = mSensorType == 10;
  d->mMono = mono ? 1 : 0;
  d->mDefaultResolution = 5;
  d->mResolutionMask = 0x213F;
  // Only the color variant starts with the 139 red and blue balance.
  d->mRedGain = mSensorType == 11 ? 139 : 100;
  d->mGreenGain = 100;
  d->mBlueGain = mSensorType == 11 ? 139 : 100;
  d->mMediaTypes.clear();
  if (mSensorType != 10 && mSensorType != 11) return;
  const bool withModel = CurrentModel() != 0;
  if (mono) {
    d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_MONO8);
    if (withModel) d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_MONO12);
  } else {
    d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_BAYGR8);
    if (withModel) d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_BAYGR12);
  }
}

int CAR0134::PowerUp() {
  return PowerUpSequence(kAr0134Reset, kBusAddress, kBusMode, 10, UnknownModelPolicy::kSkipReset);
}

int CAR0134::InitSensor(const SensorInitParams* params) {
  // Checked before BeginInitSensor because params is read right away for the speed index.
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The frame-speed result is not checked further down (the sensor keeps running at the
  // last rate); without a valid index the timing would never be set at all.
  if (!ValidSpeed(params->mFrameSpeedParam)) return CAMERA_STATUS_BAD_ARGUMENT;
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // Known models take blanking from their row. The generic path keeps the constructor's 400 and 10
  // and runs kAr0134Generic, a DeviceSetup rather than a model row.
  if (const ModelRow* row = FindModelRow<ModelRow>(kAr0134Models, CurrentModel())) {
    mHorizontalBlanking = row->horizontalBlanking;
    mVerticalBlanking = 10;
    status = RunDeviceSetup(row->setup);
  } else {
    status = RunDeviceSetup(kAr0134Generic);
  }
  if (status != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  ComputeWindow();

  if ((status = WriteRegs(kAr0134ResetList)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteRegs(kAr0134SequencerList)) != CAMERA_STATUS_SUCCESS) return status;
  status = WriteRegs({
      {0x3058, 32}, {0x305A, 32}, SensorReg(0x300C, mLineLength), SensorReg(0x300A, mFrameLength),
      SensorReg(0x3004, mColumnStart), SensorReg(0x3002, mRowStart),
      SensorReg(0x3008, mImageWidth + mColumnStart - 1u),
      SensorReg(0x3006, mImageHeight + mRowStart - 1u), {0x30A2, 1}, {0x30A6, 1}, {0x3040, 0},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr0134ModeList)) != CAMERA_STATUS_SUCCESS) return status;

  SetFrameSpeed(params->mFrameSpeedParam);  // a failing clock write leaves the last rate

  mExposureLines = 100;
  mGainRegister = 32;
  if ((status = WriteRegs({{0x3012, 100}, {0x305E, 32}})) != CAMERA_STATUS_SUCCESS) return status;
  mAnalogGain = 1000;
  mLineTimeUs = mLinePeriodNs / 1000.0;
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  return CAMERA_STATUS_SUCCESS;
}

int CAR0134::SetFrameSpeed(int speed) {
  if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;
  const PllRow* pll = FindModelRow<PllRow>(kAr0134Pll, CurrentModel());
  if (pll == nullptr) pll = &kAr0134PllGeneric;
  const uint16_t divider = kSystemDivider[speed];
  mFrameSpeed = speed;
  // 0x30B0 gets the mGainControl shadow, so gain and trigger bits set earlier survive a speed
  // change.
  const int status = WriteRegs({
      {0x301A, 0x00D8}, {0x31D0, 1}, {0x302C, divider}, {0x302A, 8}, {0x302E, pll->preDivider},
      {0x3030, pll->multiplier}, {0x30B0, mGainControl}, {0x301A, 0x00D8},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const uint32_t clockHz = pll->fullSpeedClockHz >> (2 - speed);
  mClockPeriodNs = 1e9 / clockHz;
  RecomputeTimingFromClockPeriod();
  return CAMERA_STATUS_SUCCESS;
}

int CAR0134::SetAnalogGain(int gain) {
  const GainStep& step = SnapGain(gain);
  // Clears bits 4 and 5 and ORs the step's coarse code, keeping the trigger bit 0x400. Example
  // with a coarse code of 0x0010: 0x0430 becomes 0x0410.
  mGainControl = static_cast<uint16_t>((mGainControl & 0xFFCF) | step.coarse);
  mAnalogGain = step.reported;
  // Register 0x305E takes 40 for a fine step and 32 otherwise.
  return WriteRegs({{0x30B0, mGainControl}, {0x305E, static_cast<uint16_t>(step.fine ? 40 : 32)}});
}

int CAR0134::Img_Enable() {
  if (ModelIn(kAr0134TriggerModels)) SetDataFormatWord(uint32_t{mDataFormat} | 0x8C);
  return CAMERA_STATUS_SUCCESS;
}

int CAR0134::Img_Disable() {
  // Unlike CAR0130C, a failing standby write ends the method here.
  const int status = WriteReg(0x301A, 0x0058);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (ModelIn(kAr0134TriggerModels)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x10C);
    SetFormatFlag(0);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CAR0134::SetTriggerMode(int mode) {
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  int status;
  if (ModelIn(kAr0134TriggerModels) &&
      (status = RunTriggerDevicePart(mode, 2000, 2000)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  // Bit 0x400 of the shadow is cleared for free-running mode and set for modes 1 and 2 before it
  // is written to 0x30B0.
  if (mode == 0) {
    mGainControl &= 0xFBFF;
    return WriteRegs({{0x30B0, mGainControl}, {0x301A, 0x1D94}});
  }
  mGainControl |= 0x400;
  if (mode == 1) return WriteRegs({{0x30B0, mGainControl}, {0x301A, 0x1D90}});
  // Mode 2 writes the same two registers as mode 1, but as separate writes, each checked.
  if ((status = WriteReg(0x30B0, mGainControl)) != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(0x301A, 0x1D90);
}

int CAR0134::SoftTrigger() {
  if (ModelIn(kAr0134TriggerModels)) return FireSoftTrigger();
  const int status = SetGpio(67, 1);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(1);
  return SetGpio(67, 0);
}

// Makes each class available to the sensor factory.
QZ_REGISTER_SENSOR_CLASS(CAR0130C);
QZ_REGISTER_SENSOR_CLASS(CAR0144);
QZ_REGISTER_SENSOR_CLASS(CAR0134);
