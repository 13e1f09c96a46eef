/*
 * One driver class serves the CEV76C560 and the CEV76C570, which differ only in the Variant table
 * passed in: names, limits, reset recipe, init lists, line-length flags and several behaviour
 * switches. InitSensor runs the model's clock and format setup, then writes the init lists, line
 * length, readout and the ADC clock for 8- or 12-bit data. SetFrameSpeed then derives the frame
 * length from the model's rate for the window, after which gain and exposure are applied.
 * SetFrameSpeed refuses to run until InitSensor has set the window, line length and pixel clock.
 * SetExposureLines switches to a stretched line-length unit for exposures beyond kMaxPlainExposure
 * lines.
 */
#include "sensors/ev76c5x0_family.h"

#include <algorithm>
#include <cmath>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/sensor_factory.h"

using namespace ev76c5x0;

namespace {

// Speed indices 0 to 2 select an entry of the model row's rate table.
bool ValidSpeed(int speed) { return speed >= 0 && speed <= 2; }

}  // namespace

// Until InitSensor runs, speed 2 and a 200 ms frame period are the defaults, and a zero
// line-length base means no line length is known yet.
Ev76c5x0Driver::Ev76c5x0Driver(SensorTypeCode code, CWQDevice* device, const Variant& variant)
    : SensorDriverBase(code, device), mVariant(variant) {
  SetIdentity(variant.chipName, variant.description);
  mSensorOption = variant.sensorOption;
  mFrameSpeed = 2;
  mFramePeriodNs = 200000000.0;
  mLineLengthBase = 0;
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = variant.exposureLinesMax,
                       .maxHeight = variant.maxHeight, .minHeight = 32,
                       .maxWidth = variant.maxWidth, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(Mono() ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BAYGR8);
}

CEV76C560::CEV76C560(SensorTypeCode code, CWQDevice* device) : Ev76c5x0Driver(code, device, kEv76c560) {}

CEV76C570::CEV76C570(SensorTypeCode code, CWQDevice* device) : Ev76c5x0Driver(code, device, kEv76c570) {}

// Looks the model up in the variant's own table; null means the model is unsupported.
const ModelRow* Ev76c5x0Driver::CurrentModelRow() const {
  return FindModelRow<ModelRow>(mVariant.models, CurrentModel());
}

void Ev76c5x0Driver::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  ReportDefaults(d, {.mono = Mono(), .resolution = mVariant.defaultResolution,
                     .resolutionMask = mVariant.resolutionMask, .twelveBit = Driven()});
}

// PowerUp and RunsOnModel share the variant's reset table.
int Ev76c5x0Driver::PowerUp() {
  return PowerUpSequence(mVariant.reset, kBusAddress, kBusMode, kPowerUpWaitMs);
}

bool Ev76c5x0Driver::RunsOnModel(DeviceModelCode model) const {
  return FindResetRecipe(mVariant.reset, model) != nullptr;
}

int Ev76c5x0Driver::InitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The frame-speed result is not checked further down, and without a valid index no
  // line or frame period would exist for the closing exposure step.
  if (!ValidSpeed(params->mFrameSpeedParam)) return CAMERA_STATUS_BAD_ARGUMENT;
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // mFormatFlag goes with every later data-format word written by Img_Enable and Img_Disable.
  mFormatFlag = 1;

  const ModelRow* row = CurrentModelRow();
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  imginf* hw = Hw();
  // Only rows that ask for it change the sensor clock, followed by a 10 ms wait.
  if (row->setClock) {
    status = hw->SetSensorClock(row->clock);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    SleepMs(10);
  }
  if ((status = WriteDataFormatWord(kFormatSetup)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = hw->WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  ApplyWindowRequest();
  // The start registers sit kWindowStartMargin in from the requested offset.
  mColumnStartValue = static_cast<uint16_t>(mWindowX + kWindowStartMargin);
  mRowStartValue = static_cast<uint16_t>(mWindowY + kWindowStartMargin);

  // The sensor goes to standby and waits 10 ms before the init lists, whose results are not
  // checked.
  if ((status = WriteReg(kRegMode, kModeStandby)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  WriteRegs(mVariant.initList);
  if (!mVariant.initList2.empty()) WriteRegs(mVariant.initList2);

  mLineLengthBase = row->lineBase;
  // The line length counts units of 8 clocks, so a base of 100 gives 800 clocks; the register gets
  // the base with the variant's flags ORed in.
  mLineLength = 8u * mLineLengthBase;
  status = WriteReg(kRegLineLength, static_cast<uint16_t>(mVariant.lineLengthFlags | mLineLengthBase));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(kRegReadout, Mono() ? kReadoutMono : kReadoutColour)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  if ((status = WriteReg(kRegTiming, kTimingValue)) != CAMERA_STATUS_SUCCESS) return status;
  // Data format 0x20 selects the 12-bit pixel and ADC clocks, and SetFrameSpeed divides whichever
  // pixel clock is chosen here.
  const bool twelveBit = mDataFormat == 0x20;
  mPixelClock = twelveBit ? kPixelClock12Bit : kPixelClock8Bit;
  if ((status = WriteReg(kRegAdcClock, twelveBit ? kAdcClock12Bit : kAdcClock8Bit)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  if ((status = WriteReg(kRegBias, kBiasValue)) != CAMERA_STATUS_SUCCESS) return status;

  // SetFrameSpeed relies on the image size, line length and pixel clock set above.
  SetFrameSpeed(params->mFrameSpeedParam);
  SleepMs(10);

  // The window writes are not checked.
  WriteReg(kRegRowStart, mRowStartValue);
  WriteReg(kRegRowCount, mImageHeight);
  WriteReg(kRegColumnStart, mColumnStartValue);
  WriteReg(kRegColumnCount, mImageWidth);

  // The buffer is given both the window size and the full sensor size.
  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  SetAnalogGain(1000);
  SetExposureTime(1000.0);
  return CAMERA_STATUS_SUCCESS;
}

// Scales the model's full-size rate by the ratio of sensor area to window area, then converts it
// to lines per frame. For example a rate of 30 with a window a quarter of the sensor area gives
// 120. A pixel clock of 48000000 over a 1000-clock line then gives 48000 / 120 = 400 lines.
int Ev76c5x0Driver::SetFrameSpeed(int speed) {
  if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;
  const ModelRow* row = CurrentModelRow();
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  // Before InitSensor there is no window, clock or line length to scale the rate with.
  if (mImageWidth == 0 || mImageHeight == 0 || mLineLength == 0 || mPixelClock == 0) {
    return CAMERA_STATUS_NOT_INITIALIZED;
  }
  uint64_t rate = row->rates[speed];
  // At 12 bit the fastest speed uses its own rate from the row.
  if (speed == 2 && mDataFormat == 0x20) rate = row->rate2At12Bit;
  mFrameSpeed = speed;

  // The full-size rate scaled to the window, in the order of the unsigned divisions.
  const uint64_t fullArea = static_cast<uint64_t>(mVariant.maxWidth) * static_cast<uint64_t>(mVariant.maxHeight);
  uint64_t scaledRate = rate * fullArea / mImageWidth / mImageHeight;
  if (scaledRate == 0) scaledRate = 1;  // a window larger than the sensor
  uint64_t frameLength = mPixelClock / mLineLength / scaledRate;
  // Tiny windows scale the rate past what one line allows and the length collapses to
  // 0, which the sensor cannot run; it then gets one line more than the window.
  if (frameLength == 0) frameLength = uint64_t{mImageHeight} + 1;
  // The frame-length register holds 16 bits, so longer frames are clipped to 65535.
  frameLength = std::min<uint64_t>(frameLength, 0xFFFF);
  mFrameLength = static_cast<uint32_t>(frameLength);

  const int status = WriteReg(kRegFrameLength, static_cast<uint16_t>(mFrameLength));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  RecomputeTiming();
  // With a 20000 ns line period this sets the exposure limit to 100000 lines.
  if (mVariant.exposureMaxFollowsSpeed) {
    mCapability.mExposureLinesMax = SaturateToUint32(2e9 / mLinePeriodNs);  // lines in 2 s
  }
  return CAMERA_STATUS_SUCCESS;
}

// Short exposures keep the normal line length and write the line count directly. The variant
// decides whether the reported time is updated before or after the line-length write, which only
// matters when that write fails.
int Ev76c5x0Driver::SetExposureLines(uint32_t lines) {
  DebugTraceW(L"explines:%d\n", static_cast<int>(lines));
  int status;
  if (lines <= kMaxPlainExposure) {
    mExposureLines = lines;
    const double timeUs = static_cast<double>(lines) * mLinePeriodNs / 1000.0;
    if (mVariant.exposureTimeBeforeWrite) mExposureTimeUs = timeUs;
    status = WriteReg(kRegLineLength, static_cast<uint16_t>(mVariant.lineLengthFlags | mLineLengthBase));
    if (status != CAMERA_STATUS_SUCCESS) return status;
    if (!mVariant.exposureTimeBeforeWrite) mExposureTimeUs = timeUs;
    return WriteReg(kRegExposure, static_cast<uint16_t>(lines));
  }

  // Stretched unit: c line-length units of 8 clocks, chosen so that the exposure
  // comes to about 60000 of them. The unit stays inside the register's field beside
  // its flag bits and at least one, and the count saturates at 16 bits, so extreme
  // requests give the longest exposure the registers hold instead of a wrapped one.
  const double unitsRaw = static_cast<double>(lines) / kStretchTarget * mLineLengthBase;
  const uint32_t units = std::clamp<uint32_t>(SaturateToUint32(unitsRaw), 1, mVariant.stretchUnitMax);
  const double unitNs = 8.0 * units * mClockPeriodNs;
  const double exposureNs = std::trunc(mLinePeriodNs * static_cast<double>(lines));
  // A zero unit length gives a zero count instead of a division by zero.
  uint32_t count = unitNs > 0.0 ? SaturateToUint32(exposureNs / unitNs + 0.5) : 0;
  count = std::min<uint32_t>(count, 0xFFFF);
  mExposureLines = count;
  mExposureTimeUs = count * unitNs / 1000.0;
  status = WriteReg(kRegLineLength, static_cast<uint16_t>(units | mVariant.lineLengthFlags));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(kRegExposure, static_cast<uint16_t>(count));
}

// Splits the gain into an analog stage, a digital power-of-two step and a six-bit fine value in
// sixty-fourths, then reports the product actually written. For example a remaining x1.5 on a step
// starting at x1 with 64 fine steps per unit gives fine 32. That reports 1500 times the stage
// factor.
int Ev76c5x0Driver::SetAnalogGain(int gain) {
  // Taken as unsigned: a negative request counts as very large.
  const uint32_t requested = static_cast<uint32_t>(gain);
  const uint32_t limit = static_cast<uint32_t>(mCapability.mGainMax);
  double g = std::min(requested, limit) / 1000.0;

  uint16_t stage = 0;
  double factor = 1.0;
  for (const GainStage& s : kGainStages) {
    // The variant decides whether a gain exactly on a threshold already takes that stage.
    const bool above = mVariant.gainStageInclusive ? g >= s.threshold : g > s.threshold;
    if (above) {
      stage = s.code;
      factor = s.factor;
      g /= s.factor;
      break;
    }
  }
  // Gains below every step fall back to the last entry.
  const DigitalStep* step = &kDigitalSteps[std::size(kDigitalSteps) - 1];
  for (const DigitalStep& d : kDigitalSteps) {
    if (g >= d.from) {
      step = &d;
      break;
    }
  }
  // Below x1 the fine value would go negative; the register then holds x1 and the
  // reported gain says so.
  const int32_t fine = std::clamp<int32_t>(SaturateToInt32((g - step->from) * step->finePerUnit), 0, 63);
  // The stage sits from bit 8 up, the digital code from bit 6 and the fine value in the low six
  // bits.
  const uint16_t reg = static_cast<uint16_t>(stage << 8 | step->code << 6 | (fine & 0x3F));
  // The write result is ignored, and the reported gain is updated regardless.
  WriteReg(kRegGain, reg);
  const double digital = static_cast<double>(1u << step->code);
  mAnalogGain = SaturateToInt32(digital * (1.0 + fine / 64.0) * factor * 1000.0);
  return CAMERA_STATUS_SUCCESS;
}

// When Driven() is false nothing is written.
int Ev76c5x0Driver::Img_Enable() {
  if (!Driven()) return CAMERA_STATUS_SUCCESS;
  return WriteDataFormatWord(kFormatStreaming, mFormatFlag);
}

// Standby comes first; driven models then get the standby format word and a cleared format flag.
int Ev76c5x0Driver::Img_Disable() {
  int status = WriteReg(kRegMode, kModeStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (Driven()) {
    if ((status = WriteDataFormatWord(kFormatStandby, mFormatFlag)) != CAMERA_STATUS_SUCCESS) return status;
    Hw()->SetFormatFlag(0);
  }
  return CAMERA_STATUS_SUCCESS;
}

// Out-of-range modes are ignored; mode 0 writes the continuous mode word and modes 1 and 2 the
// triggered one, after the trigger sequence on driven models.
int Ev76c5x0Driver::SetTriggerMode(int mode) {
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (Driven()) {
    const int status = RunTriggerControlSequence(mode, kTriggerTimingDefault, mVariant.triggerTimingA);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return WriteReg(kRegMode, mode == 0 ? kModeContinuous : kModeTriggered);
}

// When Driven() is false a soft trigger does nothing and reports success.
int Ev76c5x0Driver::SoftTrigger() {
  return Driven() ? Hw()->FireSoftTrigger() : CAMERA_STATUS_SUCCESS;
}

QZ_REGISTER_SENSOR_CLASS(CEV76C560);
QZ_REGISTER_SENSOR_CLASS(CEV76C570);
