/*
 * Drives a 1280 x 1024 sensor whose window, line length and frame length are sensor registers and
 * whose exposure is a 16-bit count of eighths of a line. InitSensor powers up, optionally sets the
 * clock from the model row, writes the standby and configuration lists, the margin-offset window
 * and the frame buffer, then sets frame speed, which derives the line period the exposure setters
 * divide by. SetTriggerMode toggles the base's mTriggerActive, and SetExposureTime, GetLineTime
 * and the exposure limits in mCapability switch between line counts and camera-timed microseconds
 * on it.
 */
#include "sensors/sc130gs.h"

#include <algorithm>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/sc130gs_tables.h"

using namespace sc130gs;

namespace {

const ModelRow* FindRow(DeviceModelCode model) { return FindModelRow<ModelRow>(kModelRows, model); }

// The pair holds 16 bits of eighths; a longer request takes the longest exposure
// instead of wrapping to a short one.
uint32_t EighthsInRegister(uint64_t eighths) { return static_cast<uint32_t>(std::min<uint64_t>(eighths, 0xFFFF)); }

}  // namespace

CSC130GS::CSC130GS(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
  mSoftTrigger = {.models = kDrivenModels};
  SetIdentity(code == 54 ? "SC130GSM" : "SC130GSC", "CMOS_1.3M");
  mSensorOption = 9;
  mPixelClock = 48000000;  // kept for the record; the timing runs on its own clock
  mFrameSpeed = 2;
  mFramePeriodNs = 200000000.0;
  mTriggerActive = 0;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 10000,
                       .linesMin = 1, .linesMax = kExposureLinesMax, .maxHeight = 1024, .minHeight = 32,
                       .maxWidth = 1280, .minWidth = 32, .decimation = 1});
  SelectPixelFormat(CAMERA_MEDIA_TYPE_BAYGR8);  // the mono code falls back to Mono8
}

bool CSC130GS::Driven() const { return ModelIn(kDrivenModels); }

void CSC130GS::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  const bool colour = mSensorType == 53;
  // Type 53 gets default red and blue gains of 185 and 150, others 100; the 12-bit flag is set for
  // every model code except 0.
  ReportDefaults(d, {.mono = mSensorType == 54, .resolution = 9, .resolutionMask = 0x200,
                     .redGain = colour ? 185 : 100, .blueGain = colour ? 150 : 100,
                     .twelveBit = CurrentModel() != 0});
}

int CSC130GS::PowerUp() {
  // An unknown model skips the reset steps but still gets its sensor bus set; no wait follows.
  return PowerUpSequence(kReset, kBusAddress, kBusMode, 0, UnknownModelPolicy::kSkipReset);
}

void CSC130GS::ComputeWindow() {
  ApplyWindowRequest();
  mDecimation = 0;  // the sensor has no decimation, whatever the request says
  // The sensor's own start positions sit the fixed margins beyond the requested, even offsets.
  mXStart = static_cast<uint16_t>(mWindowX + kWindowXMargin);
  mYStart = static_cast<uint16_t>(mWindowY + kWindowYMargin);
}

int CSC130GS::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  const ModelRow* row = FindRow(CurrentModel());
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  imginf* hw = Hw();
  if (row->setClock) {
    status = hw->SetSensorClock(row->clock);
    // A failed clock write ends initialisation only for rows that ask for the check; the 10 ms
    // wait follows any clock write.
    if (row->clockResultChecked && status != CAMERA_STATUS_SUCCESS) return status;
    SleepMs(10);
  }
  if ((status = WriteDataFormatWord(kFormatSetup)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = hw->WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  ComputeWindow();
  if ((status = WriteRegs(kStandbyList)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kConfigList)) != CAMERA_STATUS_SUCCESS) return status;
  // Each value is split into a low byte and its top three bits, e.g. width 1280 = 0x500 writes
  // 0x00 and 0x05; the result is not checked.
  WriteRegs({
      SensorReg(0x3211, mXStart & 0xFFu), SensorReg(0x3210, (mXStart >> 8) & 7u),
      SensorReg(0x3209, mImageWidth & 0xFFu), SensorReg(0x3208, (mImageWidth >> 8) & 7u),
      SensorReg(0x3213, mYStart & 0xFFu), SensorReg(0x3212, (mYStart >> 8) & 7u),
      SensorReg(0x320B, mImageHeight & 0xFFu), SensorReg(0x320A, (mImageHeight >> 8) & 7u),
  });
  // The sensor crops itself, so the frame buffer starts at 0, 0 and its full size equals the
  // window.
  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Its status is ignored; if refused, the line period keeps its previous value and the exposure
  // figures below use it.
  SetFrameSpeed(params->mFrameSpeedParam);

  // The configuration list has left the gain at x1 and the exposure at 100 lines.
  mAnalogGain = 1000;
  mLineTimeUs = mLinePeriodNs / 1000.0;
  mExposureTimeUs = 100.0 * mLinePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

int CSC130GS::SetFrameSpeed(int speed) {
  const ModelRow* row = FindRow(CurrentModel());
  if (row == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  mLineLength = row->lineLength8;
  mFrameLength = row->frameLength[2];
  if (speed == 0 || speed == 1) {
    mFrameLength = row->frameLength[speed];
  } else if (speed != 2) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  if (mDataFormat == 0x20) mLineLength = row->lineLength12;
  // The registers take the lengths halved: a frame length of 2200 becomes 1100 = 0x44C, written as
  // 0x4C and 0x04.
  const int status = WriteRegs({
      SensorReg(0x320F, (mFrameLength >> 1) & 0xFFu), SensorReg(0x320E, (mFrameLength >> 9) & 0xFFu),
      SensorReg(0x320D, (mLineLength >> 1) & 0xFFu), SensorReg(0x320C, (mLineLength >> 9) & 0xFFu),
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Timing runs on the fixed clock period, not mPixelClock; mFrameSpeed changes only after the
  // writes succeed.
  mClockPeriodNs = kClockPeriodNs;
  RecomputeTimingFromClockPeriod();
  mFrameSpeed = speed;
  return CAMERA_STATUS_SUCCESS;
}

int CSC130GS::WriteExposureEighths(uint32_t eighths) {
  return WriteRegs({SensorReg(kRegExposureHigh, (eighths >> 8) & 0xFFu), SensorReg(kRegExposureLow, eighths & 0xFFu)});
}

int CSC130GS::SetExposureLines(uint32_t lines) {
  // E.g. 100 lines are 800 eighths, and the time is 800 * line period / 8000 µs.
  const uint32_t eighths = EighthsInRegister(uint64_t{lines} * 8);
  mExposureTimeUs = eighths * mLinePeriodNs / 8000.0;
  return WriteExposureEighths(eighths);
}

// With a 10000 ns line, 125 µs gives 125000 / 10000 * 8 = 100 eighths, 12.5 lines, reported back
// as 125 µs; a result of 0 is raised to one eighth.
int CSC130GS::SetExposureTime(double microseconds) {
  if (mTriggerActive) return SetExposureTimeTriggerAware(microseconds);
  // Without a frame speed in force there is no line to count eighths of.
  if (!(mLinePeriodNs > 0.0)) return CAMERA_STATUS_NOT_INITIALIZED;
  uint32_t eighths = EighthsInRegister(SaturateToUint32(microseconds * 1000.0 / mLinePeriodNs * 8.0));
  if (eighths == 0) eighths = 1;
  mExposureTimeUs = eighths * mLinePeriodNs / 8000.0;
  return WriteExposureEighths(eighths);
}

// The first band whose lower bound the capped gain reaches is taken, else the last; the fine code
// is the remainder in 1/32 steps, capped at kFineGainMax. With band factor 1, 1500 gives 48,
// reported back as 48 * 0.03125 * 1000 = 1500.
int CSC130GS::SetAnalogGain(int gain) {
  const uint32_t requested = static_cast<uint32_t>(gain);  // a negative request counts as very large
  const double g = std::min(requested, static_cast<uint32_t>(mCapability.mGainMax)) / 1000.0;
  const GainBand* band = &kGainBands[std::size(kGainBands) - 1];
  for (const GainBand& b : kGainBands) {
    if (g >= b.from) {
      band = &b;
      break;
    }
  }
  const uint16_t fine =
      static_cast<uint16_t>(std::min<uint32_t>(SaturateToUint32(g / band->factor * 32.0), kFineGainMax));
  const int status = WriteRegs({{kRegCoarseGain, band->coarse}, {kRegFineGain, fine}});
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mAnalogGain = SaturateToInt32(fine * band->factor * 0.03125 * 1000.0);
  return CAMERA_STATUS_SUCCESS;
}

// The results are not checked and success is always returned; the format word follows streaming
// after 50 ms.
int CSC130GS::Img_Enable() {
  WriteReg(kRegStream, 0x01);
  SleepMs(50);
  if (Driven()) WriteDataFormatWord(kFormatStreaming);
  return CAMERA_STATUS_SUCCESS;
}

// Only a failed stream-off is reported.
int CSC130GS::Img_Disable() {
  const int status = WriteReg(kRegStream, 0x00);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (Driven()) WriteDataFormatWord(kFormatStandby);
  return CAMERA_STATUS_SUCCESS;
}

// Mode 0 returns exposure to lines; modes 1 and 2 zero the exposure pair and switch the sensor to
// trigger mode; any other mode writes nothing to the sensor.
int CSC130GS::SetTriggerMode(int mode) {
  int status = CAMERA_STATUS_SUCCESS;
  if (Driven() && (status = RunTriggerControlWrite(mode)) != CAMERA_STATUS_SUCCESS) return status;
  if (mode == 0) {
    if ((status = WriteReg(kRegTriggerMode, kTriggerModeOff)) != CAMERA_STATUS_SUCCESS) return status;
    mTriggerActive = 0;
    // Exposure is counted in lines again.
    mCapability.mExposureLinesMin = 1;
    mCapability.mExposureLinesMax = kExposureLinesMax;
  } else if (mode == 1 || mode == 2) {
    const RegisterEntry writes[] = {
        {kRegExposureHigh, 0x00}, {kRegExposureLow, 0x00}, {kRegTriggerSelect, 0x02}, {kRegTriggerMode, kTriggerModeOn}};
    for (const RegisterEntry& w : writes) {
      if ((status = WriteReg(w.mAddress, w.mValue)) != CAMERA_STATUS_SUCCESS) return status;
    }
    mTriggerActive = 1;
  }
  // Reached also by an unknown mode while a trigger mode is still in force, so the microsecond
  // limits are reapplied.
  if (mTriggerActive) {
    mCapability.mExposureLinesMin = kTriggerExposureMinUs;
    mCapability.mExposureLinesMax = kTriggerExposureMaxUs;
  }
  return CAMERA_STATUS_SUCCESS;
}

QZ_REGISTER_SENSOR_CLASS(CSC130GS);
