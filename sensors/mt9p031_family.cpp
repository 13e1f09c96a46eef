/*
 * Drives two 5-megapixel sensors on AptinaFamilyBase. CMT9P031::InitSensor runs the model's
 * set-up, computes the window, writes the start lists and then calls SetFrameSpeed, whose line
 * period reads the window's width and decimation, so ComputeWindow must run first; SetRoiOffset
 * reruns ComputeWindow and rewrites only the start registers. CAR052x initialises only on its GigE
 * and USB models: InitSensor picks the clock and data-format bits per model, pulses a reset, loads
 * the sequencer, and SetFrameSpeed scales a fixed frame length by speed. In both classes
 * Img_Enable and Img_Disable OR state bits into mDataFormat to form the data-format word.
 */
#include "sensors/mt9p031_family.h"

#include <algorithm>
#include <cstring>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/mt9p031_family_tables.h"

using namespace mt9p031_family;

namespace {

bool ValidSpeed(int speed) { return speed >= 0 && speed <= 2; }

}  // namespace

// ---------------------------------------------------------------- CMT9P031

CMT9P031::CMT9P031(SensorTypeCode code, CWQDevice* device) : AptinaFamilyBase(code, device) {
  if (code == 3) SetIdentity("MT9P031C", "CMOS_5M");
  if (code == 4) SetIdentity("MT9P031M", "CMOS_5M");
  mSensorOption = 11;
  mPixelClock = 40000000;
  mHorizontalBlanking = 300;
  mVerticalBlanking = 10;
  mShutterDelay = 0;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 8000,
                       .linesMin = 1, .linesMax = 15552, .maxHeight = 1944, .minHeight = 32,
                       .maxWidth = 2592, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(code == 4 ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BAYGR8);
}

void CMT9P031::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // Only code 4 reports mono; the 146 and 157 colour gains apply to code 3 alone.
  d->mMono = mSensorType == 4 ? 1 : 0;
  d->mDefaultResolution = 11;
  d->mResolutionMask = 0x2FFF;
  d->mRedGain = mSensorType == 3 ? 146 : 100;
  d->mGreenGain = 100;
  d->mBlueGain = mSensorType == 3 ? 157 : 100;
  d->mMediaTypes.clear();
  // 12-bit types are listed on any model other than 0; codes other than 3 and 4 list no type at
  // all.
  const bool withModel = CurrentModel() != 0;
  if (mSensorType == 3) {
    d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_BAYGR8);
    if (withModel) d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_BAYGR12);
  } else if (mSensorType == 4) {
    d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_MONO8);
    if (withModel) d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_MONO12);
  }
}

int CMT9P031::PowerUp() {
  return PowerUpSequence(kMt9p031Reset, kMt9p031BusAddress, kMt9p031BusMode, 20,
                         UnknownModelPolicy::kSkipReset);
}

void CMT9P031::ComputeWindow() {
  ApplyWindowRequest();
  // Example: a window at (10, 20) starts at row 72, column 22.
  mRowStart = static_cast<uint16_t>(mWindowY + 52);
  mColumnStart = static_cast<uint16_t>(mWindowX + 12);
  mDecimation = static_cast<uint16_t>(mRoiDecimation);
  // These lengths are in columns and rows; SetFrameSpeed derives its line period from mSensorWidth
  // and mDecimation instead.
  mLineLength = mHorizontalBlanking + mImageWidth;
  mFrameLength = mVerticalBlanking + mImageHeight;
}

int CMT9P031::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // Every model gets the same horizontal blanking, replacing the constructor's 300; only the
  // vertical blanking comes from the model row.
  mHorizontalBlanking = kMt9p031HorizontalBlanking;
  const Mt9p031ModelRow* row = FindModelRow<Mt9p031ModelRow>(kMt9p031Models, CurrentModel());
  if (row == nullptr) row = &kMt9p031Generic;
  mVerticalBlanking = row->verticalBlanking;
  if ((status = RunDeviceSetup(row->setup)) != CAMERA_STATUS_SUCCESS) return status;

  // Must precede SetFrameSpeed, whose line period reads mDecimation and mSensorWidth set by
  // ComputeWindow.
  SetRoi(&params->mResolution);
  ComputeWindow();

  if ((status = WriteRegs(kMt9p031StartA)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteRegs(kMt9p031StartB)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);

  if ((status = SetFrameSpeed(params->mFrameSpeedParam)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);

  // Size registers take the window minus one: a 2592 x 1944 window writes 1943 to 0x03 and 2591 to
  // 0x04; the decimation goes to both 0x22 and 0x23.
  status = WriteRegs({
      SensorReg(0x01, mRowStart), SensorReg(0x02, mColumnStart), SensorReg(0x22, mDecimation),
      SensorReg(0x23, mDecimation), SensorReg(0x03, mSensorHeight - 1u),
      SensorReg(0x04, mSensorWidth - 1u), SensorReg(0x05, mHorizontalBlanking),
      SensorReg(0x06, mVerticalBlanking),
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  mShutterDelay = 0;
  mExposureLines = 100;
  mGainRegister = 8;
  // The exposure of 100 lines goes out as 0 in 0x08 and 100 in 0x09; 8 goes to the four colour
  // gain registers and the global gain 0x35.
  status = WriteRegs({
      SensorReg(0x0C, mShutterDelay), {0x0A, 0}, {0x20, 0x0040}, {0x49, 0}, {0x08, 0}, {0x09, 100},
      {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x2E, 8}, SensorReg(0x35, mGainRegister),
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteRegs(kMt9p031Analog)) != CAMERA_STATUS_SUCCESS) return status;

  mLineTimeUs = mLinePeriodNs / 1000.0;
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  // Read back from the same value 8 written to 0x35.
  mAnalogGain = Mt9DigitalGainReadBack(static_cast<uint16_t>(mGainRegister));
  return CAMERA_STATUS_SUCCESS;
}

int CMT9P031::SetFrameSpeed(int speed) {
  // Checked before any write, since the speed indexes the per-speed divider and clock arrays.
  if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;
  const Mt9p031PllRow* pll = FindModelRow<Mt9p031PllRow>(kMt9p031Pll, CurrentModel());
  if (pll == nullptr) pll = &kMt9p031PllGeneric;
  mFrameSpeed = speed;
  // The PLL control word 0x51 goes out with the multiplier and divider; it becomes 0x53 only after
  // a 10 ms wait.
  int status = WriteRegs({
      {0x10, 0x0051}, SensorReg(0x11, (uint32_t{pll->multiplier} << 8) | 1),
      {0x12, pll->outputDivider[speed]},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteReg(0x10, 0x0053)) != CAMERA_STATUS_SUCCESS) return status;

  mClockPeriodNs = 1e9 / pll->clockHz[speed];
  // Half a row: the read-out columns (rounded up) plus blanking, but never shorter than
  // the sensor's minimum for the decimation.
  const uint32_t step = 2 * (uint32_t{mDecimation} + 1);
  // Example: decimation 0 and a 2592-wide window give step 2 and 1296 columns; with blanking 300
  // the half row is max(1597, 486) = 1597, so the line lasts 3194 clocks. With decimation 1 the
  // floor rises to 832.
  const uint32_t columns = (uint32_t{mSensorWidth} + step - 1) / step;
  const uint32_t halfRow =
      std::max(columns + mHorizontalBlanking + 1, 346 * uint32_t{mDecimation} + 486);
  mLinePeriodNs = 2.0 * halfRow * mClockPeriodNs;
  RecomputeTimingFromLinePeriod();
  return CAMERA_STATUS_SUCCESS;
}

int CMT9P031::SetExposureLines(uint32_t lines) {
  mExposureLines = lines;
  // With shutter delay 0 the overhead is 2 x 213 = 426 clocks, subtracted once from the lines'
  // total time.
  const double overheadNs = 2.0 * (mShutterDelay + kShutterOverheadBase) * mClockPeriodNs;
  mExposureTimeUs = (static_cast<double>(lines) * mLinePeriodNs - overheadNs) / 1000.0;
  // The bits above 16 of the line count go to 0x08, the rest to 0x09.
  return WriteRegs({SensorReg(0x08, lines >> 16), SensorReg(0x09, lines)});
}

int CMT9P031::SetExposureTime(double microseconds) {
  return SetExposureLines(LinesForTime(microseconds * 1000.0, mLinePeriodNs, 1.0));
}

int CMT9P031::Img_Enable() {
  if (ModelIn(kMt9p031KnownModels)) {
    const int status = SetDataFormatWord(uint32_t{mDataFormat} | 0xCC);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  // 0x1F82 in 0x07 starts output; Img_Disable writes 0x1F80 there before touching the format word.
  return WriteReg(0x07, 0x1F82);
}

int CMT9P031::Img_Disable() {
  int status = WriteReg(0x07, 0x1F80);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (ModelIn(kMt9p031KnownModels)) {
    if ((status = SetDataFormatWord(uint32_t{mDataFormat} | 0x14C)) != CAMERA_STATUS_SUCCESS) {
      return status;
    }
    SetFormatFlag(0);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CMT9P031::SetTriggerMode(int mode) {
  // Modes outside 0..2 are accepted without any write.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  int status;
  if (ModelIn(kMt9p031KnownModels) &&
      (status = RunTriggerDevicePart(mode, 100, 100)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  // Mode 0 restores 0x4012 in 0x1E and writes 1 to 0x0B; modes 1 and 2 set 0x4312 and wait 300 ms
  // before returning.
  if (mode == 0) return WriteRegs({{0x1E, 0x4012}, {0x0B, 0x0001}});
  if ((status = WriteReg(0x1E, 0x4312)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(300);
  return CAMERA_STATUS_SUCCESS;
}

int CMT9P031::SoftTrigger() {
  if (ModelIn(kMt9p031KnownModels)) return FireSoftTrigger();
  // Models outside the known set pulse 0x0B: 4 for one millisecond, then 0.
  const int status = WriteReg(0x0B, 4);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(1);
  return WriteReg(0x0B, 0);
}

int CMT9P031::SetRoiOffset(int x, int y) {
  mRoiX = x;
  mRoiY = y;
  // ComputeWindow also recomputes line and frame length, but only the row and column start
  // registers are written here.
  ComputeWindow();
  return WriteRegs({SensorReg(0x01, mRowStart), SensorReg(0x02, mColumnStart)});
}

// ---------------------------------------------------------------- CAR052x

CAR052x::CAR052x(SensorTypeCode code, CWQDevice* device) : AptinaFamilyBase(code, device) {
  // Soft trigger is enabled on the GigE and USB models only.
  mSoftTrigger = {.models = Models(kAr052xGigeModel, kAr052xUsbModel)};
  mTiming = &kArExposureTiming;
  if (code == 64) SetIdentity("AR0521C", "CMOS_5M");
  if (code == 65) SetIdentity("AR0521M", "CMOS_5M");
  if (code == 66) SetIdentity("AR0522M", "CMOS_5M");
  mSensorOption = 11;
  mPixelClock = kAr052xGigeInputClock;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 10000,
                       .linesMin = 1, .linesMax = 15552, .maxHeight = 1944, .minHeight = 32,
                       .maxWidth = 2592, .minWidth = 32, .decimation = 1});
  // The monochrome codes do not list Bayer: the choice falls back to their first type.
  SelectPixelFormat(CAMERA_MEDIA_TYPE_BAYGR8);
}

void CAR052x::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // Codes 65 and 66 are mono; code 64 lists Bayer types and any other code lists none.
  const bool mono = mSensorType == 65 || mSensorType == 66;
  d->mMono = mono ? 1 : 0;
  d->mDefaultResolution = 11;
  d->mResolutionMask = 0x800;
  d->mRedGain = 100;
  d->mGreenGain = 100;
  d->mBlueGain = 100;
  d->mMediaTypes.clear();
  if (mSensorType == 64) {
    d->mMediaTypes = {CAMERA_MEDIA_TYPE_BAYGR8, CAMERA_MEDIA_TYPE_BAYGR12};
  } else if (mono) {
    d->mMediaTypes = {CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_MONO12};
  }
}

bool CAR052x::StreamingModel() const {
  const DeviceModelCode model = CurrentModel();
  return model == kAr052xGigeModel || model == kAr052xUsbModel;
}

int CAR052x::PowerUp() {
  return PowerUpSequence(kAr052xReset, kAr052xBusAddress, kAr052xBusMode, 20,
                         UnknownModelPolicy::kSkipReset);
}

void CAR052x::ComputeWindow() {
  ApplyWindowRequest();
  // A window at (10, 20) starts at row 24, column 14; decimation is always 0.
  mRowStart = static_cast<uint16_t>(mWindowY + 4);
  mColumnStart = static_cast<uint16_t>(mWindowX + 4);
  mDecimation = 0;
}

int CAR052x::LoadSequencer() {
  WriteRegs(kAr052xSequencer);
  WriteRegs(kAr052xAnalog);
  WriteRegs(kAr052xInterfaceTiming);
  return CAMERA_STATUS_SUCCESS;
}

int CAR052x::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const DeviceModelCode model = CurrentModel();
  // The parallel-to-serial bridge needs the extra bit for 8-bit data on the GigE camera.
  mFormatExtra = (mDataFormat == 0x20 || model == kAr052xUsbModel) ? 0 : 1;

  // Only the GigE model programs a sensor clock; each path selects the input clock that
  // SetFrameSpeed multiplies. Any other model stops with UNSUPPORTED.
  if (model == kAr052xGigeModel) {
    if ((status = SetSensorClock(kAr052xGigeClock)) != CAMERA_STATUS_SUCCESS) return status;
    SleepMs(20);
    mFormatBits = 4;
    mPixelClock = kAr052xGigeInputClock;
    status = SetDataFormatWord(uint32_t{mDataFormat} | mFormatExtra | 4);
  } else if (model == kAr052xUsbModel) {
    mPixelClock = kAr052xUsbInputClock;
    SleepMs(20);
    mFormatBits = 4;
    status = SetDataFormatWord(uint32_t{mDataFormat} | mFormatExtra | 0x44);
  } else {
    return CAMERA_STATUS_UNSUPPORTED;
  }
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  ComputeWindow();

  // 0x11 then 0x10 go to 0x301A, 1 ms apart, before the sequencer load.
  if ((status = WriteReg(0x301A, 0x0011)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(1);
  if ((status = WriteReg(0x301A, 0x0010)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  // LoadSequencer ignores its write results, so a failed sequencer load does not stop InitSensor.
  LoadSequencer();
  WriteReg(0x31AE, 0x0204);

  // Both lengths are set before SetFrameSpeed, which reads mLineLength and rescales the frame
  // length.
  mLineLength = kAr052xLineLength;
  mFrameLength = kAr052xFrameLength;
  if ((status = SetFrameSpeed(params->mFrameSpeedParam)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr052xLaneTiming)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr052xFullFrame)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr052xFinish)) != CAMERA_STATUS_SUCCESS) return status;
  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  mLineTimeUs = mLinePeriodNs / 1000.0;
  mAnalogGain = 1000;
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  return CAMERA_STATUS_SUCCESS;
}

int CAR052x::SetFrameSpeed(int speed) {
  // Speed 0 gives four times the base frame length, speed 1 twice, speed 2 once.
  static constexpr uint32_t kFrameLengthFactor[] = {4, 2, 1};
  const DeviceModelCode model = CurrentModel();
  if (model != kAr052xGigeModel && model != kAr052xUsbModel) return CAMERA_STATUS_UNSUPPORTED;
  const bool gige = model == kAr052xGigeModel;
  RegisterEntry pll[std::size(kAr052xPllList)];
  std::copy(std::begin(kAr052xPllList), std::end(kAr052xPllList), pll);
  // The list is copied so only the multiplier entry changes per model.
  pll[kAr052xPllMultiplierIndex].mValue = gige ? kAr052xGigeMultiplierReg : kAr052xUsbMultiplierReg;
  const int status = WriteRegs(pll);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // The PLL list is already written here, so an out-of-range speed returns BAD_ARGUMENT with the
  // timing fields unchanged.
  if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;
  mFrameLength = kFrameLengthFactor[speed] * kAr052xFrameLength;
  mFrameSpeed = speed;
  // 74.25 MHz x 112 does not fit 32 bits: the product is taken in 64 bits.
  const uint32_t multiplier = gige ? kAr052xGigeMultiplier : kAr052xUsbMultiplier;
  // Integer division by 3 and then 6 truncates at each step.
  const uint64_t clockHz = uint64_t{mPixelClock} * multiplier / 3 / 6;
  // A zero clock leaves a zero period rather than dividing by zero.
  mClockPeriodNs = clockHz != 0 ? 1e9 / static_cast<double>(clockHz) : 0.0;
  // The line period is half the line length in clocks.
  mLinePeriodNs = mLineLength * mClockPeriodNs * 0.5;
  RecomputeTimingFromLinePeriod();
  return CAMERA_STATUS_SUCCESS;
}

int CAR052x::Img_Enable() {
  // Non-streaming models succeed without any write.
  if (!StreamingModel()) return CAMERA_STATUS_SUCCESS;
  return SetDataFormatWord(uint32_t{mDataFormat} | mFormatBits | mFormatExtra | 0xC0);
}

int CAR052x::Img_Disable() {
  // 0x0218 goes to 0x301A on every model; the format word changes only on streaming models.
  WriteReg(0x301A, 0x0218);
  if (StreamingModel()) {
    const int status = SetDataFormatWord(uint32_t{mDataFormat} | mFormatBits | mFormatExtra | 0x140);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    SetFormatFlag(0);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CAR052x::SetTriggerMode(int mode) {
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (StreamingModel()) {
    const int status = RunTriggerDevicePart(mode, 1, 2000);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  // Mode 0 writes 0x021C; modes 1 and 2 write 0x0218, the same value Img_Disable writes.
  return WriteReg(0x301A, mode == 0 ? 0x021C : 0x0218);
}

QZ_REGISTER_SENSOR_CLASS(CMT9P031);
QZ_REGISTER_SENSOR_CLASS(CAR052x);
