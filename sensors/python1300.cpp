/*
 * Drives a 1280 x 1024 sensor from a per-model table row. InitSensor powers up and picks the pixel
 * format through the base, sets the sensor clock, writes the camera's data-format word and trigger
 * control, then the bring-up lists and window registers, and finally frame speed, frame buffer,
 * gain and exposure in that order. Frame length and exposure are counted in timer units sized by
 * the timer multiplier, which both SetFrameSpeed and SetExposureLines rewrite, so whichever ran
 * last decides the unit. SetFrameSpeed also sets mLinePeriodNs, which SetExposureTime needs before
 * it will convert a time.
 */
#include "sensors/python1300.h"

#include <algorithm>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/python1300_tables.h"

using namespace python1300;

namespace {

bool ValidSpeed(int speed) { return speed >= 0 && speed <= 2; }

}  // namespace

CPYTHON1300::CPYTHON1300(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
  mPowerUp = {kReset, kBusAddress, kBusMode, kPowerUpWaitMs};
  mSoftTrigger = {.models = kDrivenModels};
  SetIdentity("PYTHON1300", "CMOS_1.3M");
  mSensorOption = 9;
  mPixelClock = 36000000;
  mTimerMultiplier = 1;
  mFrameSpeed = 2;
  mFramePeriodNs = 200000000.0;
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 8000,
                       .linesMin = 1, .linesMax = 1000000, .maxHeight = 1024, .minHeight = 4,
                       .maxWidth = 1280, .minWidth = 4, .decimation = 7});
  SelectPixelFormat(CAMERA_MEDIA_TYPE_BAYGR8);  // the mono code falls back to Mono8
}

bool CPYTHON1300::Driven() const { return ModelIn(kDrivenModels); }

void CPYTHON1300::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  ReportDefaults(d, {.mono = mSensorType == 29, .resolution = 9, .resolutionMask = 0x200, .twelveBit = Driven()});
}

// Start 100, width 200: first = (100 / 16) * 2 = 12, end = 300, last = 300 / 8 = 37, giving
// 0x250C. Start 0, width 1280: first 0, end 1280 lies on a unit boundary so last = 159, giving
// 0x9F00.
uint16_t CPYTHON1300::ColumnWindowRegister(uint16_t xStart, uint16_t width) {
  const uint32_t first = (xStart / 16u) * 2u;
  const uint16_t end = static_cast<uint16_t>(xStart + width);
  // The last unit holding a column of the window.
  uint32_t last = end / 8u;
  // An end on a multiple of 8 is the first column after the window, so end / 8 names the unit past
  // it and is stepped back; the last > 0 test keeps a zero end from wrapping.
  if (end % 8u == 0 && last > 0) --last;
  return static_cast<uint16_t>(((last << 8) | first) & 0xFFFF);
}

int CPYTHON1300::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // FormatBits ORs this flag in, so every data-format word from here on carries bit 0, starting
  // with the setup word below.
  mFormatFlag = 1;

  const ModelRow* row = FindModelRow<ModelRow>(kModelRows, CurrentModel());
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  imginf* hw = Hw();
  SensorClockSetting clock = row->clock;
  // 0x20 is what DataFormatBitsFor gives the 12-bit types; with 12-bit output both clock outputs
  // take the row's 12-bit divider when the row has a non-zero one.
  if (row->clockDivider12Bit != 0 && mDataFormat == 0x20) {
    clock.out0Divider = clock.out1Divider = row->clockDivider12Bit;
  }
  status = hw->SetSensorClock(clock);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Replaces the constructor's 36 MHz; the timer multiplier and clock period in SetFrameSpeed are
  // derived from this value.
  mPixelClock = row->pixelClock;
  SleepMs(10);
  if ((status = WriteDataFormatWord(kFormatSetup, FormatBits())) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = hw->WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;

  // SetRoi only stores the request; ApplyWindowRequest turns it into the image size and even
  // window offsets that the window registers and frame buffer below read.
  SetRoi(&params->mResolution);
  ApplyWindowRequest();

  // Bring-up: the results are not checked; a sensor that missed a write shows it in
  // the frames, not in a status.
  WriteRegs(kBringUp1);
  WriteRegs(kBringUp2);
  WriteReg(kRegControl, kControlStopped);
  WriteRegs(kConfigList);
  WriteReg(kRegGainCode, kGainCodeUnity);
  WriteRegs(kBringUp3);

  WriteReg(kRegWindowX, ColumnWindowRegister(mWindowX, mImageWidth));
  WriteReg(kRegWindowYStart, mWindowY);
  WriteReg(kRegWindowYEnd, static_cast<uint16_t>(mWindowY + mImageHeight));

  // The status is not checked. If the speed is refused, the line period keeps its previous value,
  // and while that is not positive SetExposureTime below returns CAMERA_STATUS_NOT_INITIALIZED
  // without writing.
  SetFrameSpeed(params->mFrameSpeedParam);
  SleepMs(10);

  // The sensor reads whole 16-column units; the camera drops the columns before the
  // window. This camera keeps no frame ring mode of its own.
  status = SetupFrameBuffer(mWindowX & 0xF, 0, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // 1000 is unity gain; both results are ignored.
  SetAnalogGain(1000);
  SetExposureTime(1000.0);
  return CAMERA_STATUS_SUCCESS;
}

// The row's frame time for the speed and data format is scaled by the window's share of kFullArea,
// so a window of a quarter of that area gets a quarter of the units, capped at the register's
// 0xFFFF.
int CPYTHON1300::SetFrameSpeed(int speed) {
  // Clock in MHz, e.g. 36000000 gives 36, so a unit lasts one microsecond; this runs even when the
  // call is then refused.
  mTimerMultiplier = TimerMultiplierForClock();
  const ModelRow* row = FindModelRow<ModelRow>(kModelRows, CurrentModel());
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  if (!ValidSpeed(speed)) return CAMERA_STATUS_BAD_ARGUMENT;
  mFrameSpeed = speed;
  const uint64_t frameUs = (mDataFormat == 0x20 ? row->frameUs12 : row->frameUs8)[speed];
  // Window area x frame time exceeds 32 bits at full size (1280 x 1024 x 40000).
  const uint64_t units = uint64_t{mImageHeight} * mImageWidth * frameUs / kFullArea;
  mFrameLength = static_cast<uint32_t>(std::min<uint64_t>(units, 0xFFFF));
  WriteReg(kRegTimerMult, mTimerMultiplier);
  WriteReg(kRegFrameLength, static_cast<uint16_t>(mFrameLength));
  // At 36 MHz the clock period is about 27.78 ns and 36 of them make a 1000 ns line.
  mClockPeriodNs = 1e9 / mPixelClock;
  mLinePeriodNs = mTimerMultiplier * mClockPeriodNs;
  RecomputeTimingFromLinePeriod();
  return CAMERA_STATUS_SUCCESS;
}

// Short exposures go straight into the register in 1 µs units. Longer ones fix the register and
// stretch each unit instead: at 36 MHz, 600000 lines give a multiplier of 600000 * 36 / 60000 =
// 360, so 60000 units of 360 clocks make 600 ms.
int CPYTHON1300::SetExposureLines(uint32_t lines) {
  DebugTraceW(L"explines:%d\n", static_cast<int>(lines));
  uint32_t value;
  if (lines <= kMaxPlainExposure) {
    value = lines;
    mTimerMultiplier = TimerMultiplierForClock();
  } else {
    // 60000 stretched units as long as the requested lines; the multiplier saturates
    // at its 16 bits instead of wrapping to a short exposure.
    value = kStretchedExposure;
    const double multiplier = static_cast<double>(lines) * mPixelClock / 1e6 / kStretchedExposure;
    mTimerMultiplier = static_cast<uint16_t>(std::min<uint32_t>(SaturateToUint32(multiplier), 0xFFFF));
  }
  mExposureLines = value;
  // Reported from the requested lines and the line period of the last SetFrameSpeed, not from the
  // written value and multiplier.
  mExposureTimeUs = static_cast<double>(lines) * mLinePeriodNs / 1000.0;
  DebugTraceW(L"mult_timer:%d, m_expLines:%d\n", static_cast<int>(mTimerMultiplier), static_cast<int>(value));
  WriteReg(kRegSyncHold, kSyncHoldOn);
  const int multStatus = WriteReg(kRegTimerMult, mTimerMultiplier);
  const int exposureStatus = WriteReg(kRegExposure, static_cast<uint16_t>(value));
  WriteReg(kRegSyncHold, kSyncHoldOff);  // released whatever happened in between
  // Both essential writes answer together: 0 only when both took, negative when
  // either failed.
  return multStatus | exposureStatus;
}

// The request is capped at mGainMax; the first stage whose threshold it exceeds is taken, else the
// last stage, and the remainder goes to the digital register in 1/128 steps. With a stage factor
// of 2, a request of 3000 gives 1.5, digital 192, reported back as 192 / 128 * 2 * 1000 = 3000.
int CPYTHON1300::SetAnalogGain(int gain) {
  const uint32_t requested = static_cast<uint32_t>(gain);  // a negative request counts as very large
  double g = std::min(requested, static_cast<uint32_t>(mCapability.mGainMax)) / 1000.0;
  const GainStage* stage = &kGainStages[std::size(kGainStages) - 1];
  for (const GainStage& s : kGainStages) {
    if (g > s.above) {
      stage = &s;
      break;
    }
  }
  g /= stage->factor;
  const uint16_t digital = static_cast<uint16_t>(std::min<uint32_t>(SaturateToUint32(g * 128.0), 0xFFFF));
  const int status = WriteRegs({{kRegGainCode, stage->code}, {kRegDigitalGain, digital}});
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Reported from the code actually written, so the 1/128 truncation shows in GetAnalogGain.
  mAnalogGain = SaturateToInt32(digital / 128.0 * stage->factor * 1000.0);
  return CAMERA_STATUS_SUCCESS;
}

int CPYTHON1300::Img_Enable() {
  if (!Driven()) return CAMERA_STATUS_SUCCESS;
  return WriteDataFormatWord(kFormatStreaming, FormatBits());
}

// A failed stop returns before any other write; the shutdown lists' results are ignored.
int CPYTHON1300::Img_Disable() {
  int status = WriteReg(kRegControl, kControlStopped);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (Driven()) {
    if ((status = WriteDataFormatWord(kFormatStandby, FormatBits())) != CAMERA_STATUS_SUCCESS) return status;
    Hw()->SetFormatFlag(0);
  }
  WriteRegs(kShutDown1);
  WriteRegs(kShutDown2);
  WriteRegs(kShutDown3);
  return CAMERA_STATUS_SUCCESS;
}

// Modes outside 0 to 2 write nothing and still succeed; on driven models a failed camera trigger
// write stops before the sensor register.
int CPYTHON1300::SetTriggerMode(int mode) {
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (Driven()) {
    const int status = RunTriggerControlSequence(mode);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return WriteReg(kRegControl, mode == 0 ? kControlContinuous : kControlTriggered);
}

QZ_REGISTER_SENSOR_CLASS(CPYTHON1300);
