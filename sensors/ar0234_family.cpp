/*
 * Drives the AR0234 and AR0135 sensors on top of the Aptina family base. Each constructor sets
 * identity, capability limits and pixel format from the sensor code, and PowerUp runs a per-model
 * reset recipe. InitSensor then works in a fixed order: model setup, window computation, register
 * lists, clock and frame speed, frame-buffer setup, and finally the first exposure and gain.
 * ComputeWindow and SetFrameSpeed fill the row and column starts, line and frame lengths and line
 * period that SetRoiOffset and the exposure calls reuse afterwards. Model lists decide which
 * data-format words and trigger writes apply. On the AR0234's multi-channel model, mChannelCount
 * widens the frame buffer and splits each delivered frame.
 */
#include "sensors/ar0234_family.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/ar0234_family_tables.h"

using namespace ar0234_family;

namespace {

// Speed indices 0 to 2 index kFrameLengthFactor; InitSensor checks this before anything is
// written.
bool ValidSpeed(int speed) { return speed >= 0 && speed <= 2; }

// Frame length multiplier by speed index: the slowest speed repeats each frame's lines 4x.
constexpr uint32_t kFrameLengthFactor[] = {4, 2, 1};

// The read-mode list of one decimation request: 1 skips to every second pair of
// rows and columns (increment 3), 3 to every fourth (increment 7); others write nothing.
int DecimationIncrement(int32_t request) {
  if (request == 1) return 3;
  if (request == 3) return 7;
  // Any other value, including 0, makes the caller skip the read-mode write for that request.
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- CAR0234

CAR0234::CAR0234(SensorTypeCode code, CWQDevice* device) : AptinaFamilyBase(code, device) {
  // Soft triggering is tied to the models in kAr0234TriggerModels.
  mSoftTrigger = {.models = kAr0234TriggerModels};
  mTiming = &kArExposureTiming;
  // Only codes 19 (mono) and 20 (colour) set an identity, and both share one description.
  if (code == 19) SetIdentity("AR0234M", "CMOS_2M10B");
  if (code == 20) SetIdentity("AR0234C", "CMOS_2M10B");
  mSensorOption = 21;
  // These blanking values feed ComputeWindow's line and frame lengths: a 1920-wide window gives a
  // line length of 528 + 1920 = 2448 clocks.
  mHorizontalBlanking = 528;
  mVerticalBlanking = 22;
  mChannelCount = 1;
  // Only the mono code 19 advertises the second decimation mode.
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 10000,
                       .linesMin = 1, .linesMax = 57600, .maxHeight = 1200, .minHeight = 32,
                       .maxWidth = 1920, .minWidth = 32, .decimation = 1,
                       .decimation2 = code == 19 ? 5u : 0u, .decimation3 = 5});
  SelectPixelFormat(code == 19 ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BAYGR8);
}

// Colour (code 20) reports red 126 and blue 151, mono 100 for both; resolution entries 21 and 33
// are marked, and twelve-bit is offered except on model 0 and the multi-channel model.
void CAR0234::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  const bool colour = mSensorType == 20;
  const DeviceModelCode model = CurrentModel();
  ReportDefaults(d, {.mono = mSensorType == 19, .resolution = 21,
                     .resolutionMask = (uint64_t{1} << 21) | (uint64_t{1} << 33),
                     .redGain = colour ? 126 : 100, .blueGain = colour ? 151 : 100,
                     .listsTypes = mSensorType == 19 || colour,
                     .twelveBit = model != 0 && model != kAr0234MultiChannelModel});
}

// A model counts as supported exactly when the reset table PowerUp uses has a recipe for it.
bool CAR0234::RunsOnModel(DeviceModelCode model) const { return FindResetRecipe(kAr0234Reset, model) != nullptr; }

int CAR0234::PowerUp() {
  // Unknown models are reported unsupported, whereas the AR0135 skips the reset for them.
  return PowerUpSequence(kAr0234Reset, kBusAddress, kBusMode, 10, UnknownModelPolicy::kUnsupported);
}

// ApplyWindowRequest fills the window offset and image size; the first active row and column sit
// eight in, so a window at (0, 0) starts at row 8, column 8.
void CAR0234::ComputeWindow() {
  ApplyWindowRequest();
  mDecimation = 0;
  mRowStart = static_cast<uint16_t>(mWindowY + 8);
  mColumnStart = static_cast<uint16_t>(mWindowX + 8);
  mLineLength = mHorizontalBlanking + mImageWidth;
  mFrameLength = mVerticalBlanking + mImageHeight;
}

// Besides the base fields, the two extra decimation requests are kept for InitSensor's read-mode
// loop; a null entry changes nothing and still succeeds.
int CAR0234::SetRoi(const ResolutionEntry* roi) {
  if (roi == nullptr) return CAMERA_STATUS_SUCCESS;
  SensorDriverBase::SetRoi(roi);
  mRoiDecimation2 = roi->mDecimation2;
  mRoiDecimation3 = roi->mDecimation3;
  return CAMERA_STATUS_SUCCESS;
}

int CAR0234::GetRoi(ResolutionEntry* roi) {
  if (roi == nullptr) return CAMERA_STATUS_SUCCESS;
  SensorDriverBase::GetRoi(roi);
  roi->mDecimation3 = mRoiDecimation3;
  return CAMERA_STATUS_SUCCESS;
}

int CAR0234::InitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The frame-speed result is not checked further down; without a valid index the
  // line period would stay unset and every exposure conversion would divide by zero.
  if (!ValidSpeed(params->mFrameSpeedParam)) return CAMERA_STATUS_BAD_ARGUMENT;
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // mFormatBits goes into RunDeviceSetup and into every later data-format word.
  mFormatBits = 1;

  const DeviceModelCode model = CurrentModel();
  const Ar0234ModelRow* row = FindModelRow<Ar0234ModelRow>(kAr0234Models, model);
  // Models without a row in kAr0234Models stop here, before the device setup runs.
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  // Blanking is set again here because ComputeWindow below derives line and frame length from it.
  mHorizontalBlanking = 528;
  mVerticalBlanking = 22;
  // Rows with serial output add 4 to the data-format word through mFormatExtra.
  if (row->serialOutput) mFormatExtra = 4;
  if ((status = RunDeviceSetup(row->setup, mFormatBits)) != CAMERA_STATUS_SUCCESS) return status;

  mChannelCount = 1;
  if (model == kAr0234MultiChannelModel) {
    // Only the four low bits name channels; the reduced mask is ours, the caller's
    // parameters stay as they were.
    const uint32_t channelMask = static_cast<uint32_t>(params->mChannelMask) & 0xF;
    // For example a mask of 0x1B reduces to 0xB and gives three channels; a mask with none of the
    // low four bits set fails before the FPGA register is written.
    mChannelCount = static_cast<uint8_t>(std::popcount(channelMask));
    if (mChannelCount == 0) return CAMERA_STATUS_BAD_ARGUMENT;
    WriteFpgaReg(kChannelMaskFpgaRegister, channelMask);
  }

  // The window must be computed before the start and end registers below are written.
  SetRoi(&params->mResolution);
  ComputeWindow();

  if ((status = WriteRegs(kAr0234ResetList)) != CAMERA_STATUS_SUCCESS) return status;
  status = WriteRegs({{0x30B0, static_cast<uint16_t>(mSensorType == 19 ? 0x00A8 : 0x0028)}});
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(20);
  if (ModelIn(kAr0234ParallelModels) &&
      (status = WriteRegs(kAr0234ParallelSequencer)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }

  SetFrameSpeed(params->mFrameSpeedParam);  // a failing clock list leaves the last clock

  // End row and column are inclusive: a 1200-line sensor height starting at row 8 ends at row
  // 1207.
  status = WriteRegs({
      SensorReg(0x3002, mRowStart), SensorReg(0x3004, mColumnStart),
      SensorReg(0x3006, mSensorHeight + mRowStart - 1u),
      SensorReg(0x3008, mSensorWidth + mColumnStart - 1u), {0x3064, 0x1802}, {0x30A2, 1},
      {0x30A6, 1}, SensorReg(0x300A, mFrameLength), {0x300C, 0x0264}, {0x3012, 0x02DC},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // Decimation requests, each with its read mode; their results are not checked.
  const struct {
    int32_t request;
    uint16_t readMode;
  } decimations[] = {{mRoiDecimation, 0x0000}, {mRoiDecimation3, 0x3000}, {mRoiDecimation2, 0x3020}};
  // Each applicable request rewrites 0x3040, 0x30A2 and 0x30A6, so when several are set the last
  // one in this list wins.
  for (const auto& d : decimations) {
    const int increment = DecimationIncrement(d.request);
    if (increment == 0) continue;
    WriteRegs({{0x3040, d.readMode}, SensorReg(0x30A2, increment), SensorReg(0x30A6, increment)});
  }

  if (ModelIn(kAr0234SerialModels) && (status = WriteReg(0x3786, 6)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  if ((status = WriteRegs(kAr0234ReadoutList)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr0234AnalogList)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr0234GainList)) != CAMERA_STATUS_SUCCESS) return status;

  // The buffer line spans all merged images side by side: four 1920-wide channels give 7680 pixels
  // per row.
  status = SetupFrameBuffer(0, 0, static_cast<uint16_t>(mChannelCount * mImageWidth), mImageHeight,
                            mImageWidth, mImageHeight, FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // Exposure and gain come last because both depend on the line period SetFrameSpeed produced;
  // gain 1000 writes 128 to 0x305E.
  SetExposureTime(10000.0);
  SetAnalogGain(1000);
  return CAMERA_STATUS_SUCCESS;
}

// Chooses a clock list by model. GigE models, model 110 and merged models with at most one channel
// take the serial list. Merged models with more channels take a clock per channel count, and all
// others take the parallel list. Only the multiplier entry, plus the pre-divider at 12 bit, is
// patched into a local copy before it is written.
int CAR0234::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  // The local array is sized for kSerialClockList, so no list copied into it may be longer.
  RegisterEntry list[std::size(kSerialClockList)] = {};
  size_t count = 0;
  ClockRow clock;
  auto useList = [&](const RegisterEntry* entries, size_t n) {
    std::copy(entries, entries + n, list);
    count = n;
  };
  bool merging = model == 100 || model == kAr0234MultiChannelModel;
  if (kGigeClockModels.Contains(model) || model == 110 || (merging && mChannelCount <= 1)) {
    clock = kGigeClockModels.Contains(model) ? kGigeClock : kUsbSingleClock;
    useList(kSerialClockList, std::size(kSerialClockList));
    list[kMultiplierIndex].mValue = clock.multiplierRegister;
  } else if (merging) {
    // Two channels take entry 0, three entry 1, four or more entry 2.
    clock = kMultiChannelClock[std::min<uint32_t>(mChannelCount, 4) - 2];
    useList(kMultiChannelClockList, std::size(kMultiChannelClockList));
    list[kMultiplierIndex].mValue = clock.multiplierRegister;
  } else {
    useList(kParallelClockList, std::size(kParallelClockList));
    if (mDataFormat == 0x20) {
      // 12-bit data: the PLL is slowed down with the sensor width.
      const uint32_t width = std::max<uint32_t>(kParallel12BitMinWidth, mSensorWidth);
      const uint16_t multiplier = static_cast<uint16_t>(kParallel12BitMultiplierNumerator / width);
      clock = {.multiplierRegister = multiplier, .m = multiplier, .p = kParallel12BitPreDivider,
               .s = 1, .inputHz = kParallel8BitClock.inputHz};
      list[kParallelPreDividerIndex].mValue = kParallel12BitPreDivider;
    } else {
      clock = kParallel8BitClock;
    }
    list[kParallelMultiplierIndex].mValue = clock.multiplierRegister;
  }
  const int status = WriteRegs(std::span<const RegisterEntry>(list, count));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // M x F overflows 32 bits (232 x 27 MHz): the clock is worked out in double.
  const double pixelClockHz = static_cast<double>(clock.m) * clock.inputHz / clock.p / clock.s / 5.0;
  if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;
  // Speed 0 with a 1200-line window gives 4 x (1200 + 22) = 4888 lines per frame; speed 2 gives
  // 1222.
  mFrameLength = kFrameLengthFactor[speed] * (mImageHeight + mVerticalBlanking);
  mFrameSpeed = speed;
  mClockPeriodNs = 1e9 / pixelClockHz;
  // The line period never counts fewer than kMinTimingLineLength clocks, and on all but the
  // parallel models it is then divided by four.
  mLinePeriodNs = std::max(mLineLength, kMinTimingLineLength) * mClockPeriodNs;
  if (!ModelIn(kAr0234ParallelModels)) mLinePeriodNs *= 0.25;
  RecomputeTimingFromLinePeriod();
  return CAMERA_STATUS_SUCCESS;
}

// Gain is in thousandths with 128 register steps per x1, truncated both ways. 2500 writes 320 and
// reports 2500, while 1010 writes 129 and reports 1007. Requests above 16000, and negative ones
// read as unsigned, are held at 16000, which writes 2048.
int CAR0234::SetAnalogGain(int gain) {
  const uint32_t g = std::min<uint32_t>(static_cast<uint32_t>(gain), 16000);  // unsigned
  const uint32_t r = g * 128 / 1000;
  mAnalogGain = static_cast<int32_t>(r * 1000 / 128);
  return WriteReg(0x305E, static_cast<uint16_t>(r));
}

// Only serial and parallel models get a data-format word; any other model returns success without
// writing.
int CAR0234::Img_Enable() {
  if (ModelIn(kAr0234SerialModels)) {
    return SetDataFormatWord(uint32_t{mFormatExtra} | mFormatBits | mDataFormat | 0xC0);
  }
  if (ModelIn(kAr0234ParallelModels)) {
    return SetDataFormatWord(uint32_t{mFormatBits} | mDataFormat | 0x8C);
  }
  return CAMERA_STATUS_SUCCESS;
}

// The 0x301A word is written first, then the per-model standby format word; serial models also
// clear the format flag.
int CAR0234::Img_Disable() {
  int status = WriteReg(0x301A, 0x2058);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (ModelIn(kAr0234SerialModels)) {
    status = SetDataFormatWord(uint32_t{mFormatExtra} | mFormatBits | mDataFormat | 0x140);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    SetFormatFlag(0);
  } else if (ModelIn(kAr0234ParallelModels)) {
    status = SetDataFormatWord(uint32_t{mFormatBits} | mDataFormat | 0x4C);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return CAMERA_STATUS_SUCCESS;
}

// Modes outside 0 to 2 and models without trigger support return success with nothing written;
// mode 0 and modes 1-2 select different 0x301A words, with a separate pair for serial models.
int CAR0234::SetTriggerMode(int mode) {
  if (mode < 0 || mode > 2 || !ModelIn(kAr0234TriggerModels)) return CAMERA_STATUS_SUCCESS;
  const int status = RunTriggerDevicePart(mode, 2000, 2000);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (ModelIn(kAr0234SerialModels)) return WriteReg(0x301A, mode == 0 ? 0x205C : 0x2158);
  return WriteReg(0x301A, mode == 0 ? 0x30DC : 0x31D8);
}

int CAR0234::GetFrameInfo(FrameHead* head) {
  // Every model except the multi-channel one uses the base frame info.
  if (CurrentModel() != kAr0234MultiChannelModel) return SensorDriverBase::GetFrameInfo(head);
  // The merged sensors' images lie side by side; this camera delivers 8-bit data only.
  return SideBySideFrameInfo(head, mChannelCount, FrameSamples::kOneByte);
}

// Moves the window while streaming by storing the offset, recomputing the window and rewriting the
// start and end registers, columns first; write results are ignored. A 640-wide image starting at
// column 108 ends at 747.
int CAR0234::SetRoiOffset(int x, int y) {
  mRoiX = x;
  mRoiY = y;
  ComputeWindow();
  WriteReg(0x3004, mColumnStart);
  WriteReg(0x3002, mRowStart);
  WriteReg(0x3008, static_cast<uint16_t>(mImageWidth - 1 + mColumnStart));
  WriteReg(0x3006, static_cast<uint16_t>(mImageHeight - 1 + mRowStart));
  return CAMERA_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- CAR0135

CAR0135::CAR0135(SensorTypeCode code, CWQDevice* device) : AptinaFamilyBase(code, device) {
  // Soft triggering and every model-dependent step of this driver use kAr0135Models.
  mSoftTrigger = {.models = kAr0135Models};
  mTiming = &kArExposureTiming;
  if (code == 71) SetIdentity("AR0135C", "CMOS_1.2M");
  if (code == 72) SetIdentity("AR0135M", "CMOS_1.2M");
  mSensorOption = 5;
  mPixelClock = kAr0135PixelClock;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 8000,
                       .linesMin = 1, .linesMax = 7680, .maxHeight = 960, .minHeight = 32,
                       .maxWidth = 1280, .minWidth = 32, .decimation = 1});
  SelectPixelFormat(code == 72 ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BAYGR8);
}

// Mono reports neutral gains of 128 and colour 177 for red and blue. The media list holds the 8-
// and 12-bit formats of the matching kind and stays empty for any other code.
void CAR0135::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  const bool mono = mSensorType == 72;
  d->mMono = mono ? 1 : 0;
  d->mDefaultResolution = 5;
  d->mResolutionMask = 0x20;
  d->mRedGain = mono ? 128 : 177;
  d->mGreenGain = 128;
  d->mBlueGain = mono ? 128 : 177;
  d->mMediaTypes.clear();
  if (mSensorType == 72) {
    d->mMediaTypes = {CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_MONO12};
  } else if (mSensorType == 71) {
    d->mMediaTypes = {CAMERA_MEDIA_TYPE_BAYGR8, CAMERA_MEDIA_TYPE_BAYGR12};
  }
}

int CAR0135::PowerUp() {
  // Unknown models skip the reset instead of failing.
  return PowerUpSequence(kAr0135Reset, kBusAddress, kBusMode, 10, UnknownModelPolicy::kSkipReset);
}

// The window starts at the offset itself, with no margin.
void CAR0135::ComputeWindow() {
  ApplyWindowRequest();
  mDecimation = 0;
  mRowStart = mWindowY;
  mColumnStart = mWindowX;
}

int CAR0135::InitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The frame-speed result is not checked further down; without a valid index the
  // timing would stay unset.
  if (!ValidSpeed(params->mFrameSpeedParam)) return CAMERA_STATUS_BAD_ARGUMENT;
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mFormatBits = 0;
  // Only listed models continue past BeginInitSensor.
  if (!ModelIn(kAr0135Models)) return CAMERA_STATUS_UNSUPPORTED;
  if ((status = RunDeviceSetup(kAr0135Setup, mFormatBits)) != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  ComputeWindow();
  if ((status = WriteRegs(kAr0135ResetList)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr0135PllList)) != CAMERA_STATUS_SUCCESS) return status;
  // The fixed pixel clock is set before SetFrameSpeed recomputes timing from it.
  mPixelClock = kAr0135PixelClock;
  SetFrameSpeed(params->mFrameSpeedParam);  // a failing window write keeps the fixed timing

  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr0135ModeList)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAr0135ExposureList)) != CAMERA_STATUS_SUCCESS) return status;

  mExposureLines = 100;  // what the exposure register now holds
  mAnalogGain = 1000;
  mLineTimeUs = mLinePeriodNs / 1000.0;
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  return CAMERA_STATUS_SUCCESS;
}

// On listed models every valid speed sets the same fixed lengths. On other models no speed check
// applies, and the current lengths are rewritten together with the window registers.
int CAR0135::SetFrameSpeed(int speed) {
  if (ModelIn(kAr0135Models)) {
    if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;
    // Every speed runs the same fixed line and frame.
    mLineLength = kAr0135LineLength;
    mFrameLength = kAr0135FrameLength;
    mFrameSpeed = speed;
  }
  const int status = WriteRegs({
      SensorReg(0x300C, mLineLength), SensorReg(0x300A, mFrameLength),
      SensorReg(0x3004, mColumnStart), SensorReg(0x3002, mRowStart),
      SensorReg(0x3008, mImageWidth + mColumnStart - 1u),
      SensorReg(0x3006, mImageHeight + mRowStart - 1u), {0x30A2, 1}, {0x30A6, 1}, {0x3040, 0},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  RecomputeTiming();
  return CAMERA_STATUS_SUCCESS;
}

// Takes the first step in table order whose threshold the gain reaches and falls back to the floor
// below all of them; the reported gain is the step's value, not the request.
int CAR0135::SetAnalogGain(int gain) {
  const Ar0135GainStep* step = &kAr0135GainFloor;
  for (const Ar0135GainStep& s : kAr0135GainSteps) {
    if (gain >= s.atLeast) {
      step = &s;
      break;
    }
  }
  mAnalogGain = step->reported;
  return WriteRegs({{0x30B0, static_cast<uint16_t>(step->coarse | 0x0480)}});
}

// The data-format word's result is ignored and success is returned either way.
int CAR0135::Img_Enable() {
  if (ModelIn(kAr0135Models)) SetDataFormatWord(uint32_t{mFormatBits} | mDataFormat | 0x8C);
  return CAMERA_STATUS_SUCCESS;
}

// The 0x301A word is written first; listed models then get the standby format word, whose result
// is ignored.
int CAR0135::Img_Disable() {
  const int status = WriteReg(0x301A, 0x10D8);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (ModelIn(kAr0135Models)) SetDataFormatWord(uint32_t{mFormatBits} | mDataFormat | 0x0C);
  return CAMERA_STATUS_SUCCESS;
}

// Out-of-range modes do nothing; unlisted models skip the device trigger part but still get the
// 0x301A word.
int CAR0135::SetTriggerMode(int mode) {
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (ModelIn(kAr0135Models)) {
    const int status = RunTriggerDevicePart(mode, 2000, 2000);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return WriteReg(0x301A, mode == 0 ? 0x10D4 : 0x19D0);
}

QZ_REGISTER_SENSOR_CLASS(CAR0234);
QZ_REGISTER_SENSOR_CLASS(CAR0135);
