/*
 * Drives the MT9T001, whose pixel clock comes from a divider register and whose frame stretches to
 * fit a long exposure. SetFrameSpeed picks one of three dividers and derives clock, line and frame
 * periods from the blanking held in mHorizontalBlanking and mVerticalBlanking. SetLongExposure
 * works on the same fields: it moves the vertical blanking, steps the divider by one factor of two
 * when a blanking limit is reached, and refits the horizontal blanking when pinned; the divider
 * and blanking registers are written only at its end. SetClockDivider updates mClockDivider,
 * mPixelClock and register 0x0A together.
 */
#include "sensors/mt9t001.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/mt9t001_tables.h"

using namespace mt9t001;

namespace {

// Limits of the blanking registers that SetLongExposure moves.
constexpr int64_t kMinVerticalBlanking = 3;
// SetLongExposure keeps the vertical blanking written to 0x06 within 3..2047 rows.
constexpr int64_t kMaxVerticalBlanking = 2047;
constexpr double kMinHorizontalBlanking = 21;
constexpr double kMaxHorizontalBlanking = 2047;
// Largest divider SetLongExposure reaches by doubling: 1, 2, 4, 8, 16, 32 from 0.
constexpr uint32_t kMaxClockDivider = 32;
// Pixel clocks of a row beyond the visible columns and the blanking.
constexpr uint32_t kRowOverhead = 369;

}  // namespace

CMT9T001::CMT9T001(SensorTypeCode code, CWQDevice* device) : AptinaFamilyBase(code, device) {
  mTiming = &kExposureTiming;
  if (code == 1) SetIdentity("MT9T001", "CMOS_3M");
  mSensorOption = 7;
  mPixelClock = kBaseClockHz;
  mHorizontalBlanking = 255;
  mVerticalBlanking = 100;
  mClockDivider = 0;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 32000,
                       .linesMin = 1, .linesMax = 0x3000, .maxHeight = 1536, .minHeight = 32,
                       .maxWidth = 2048, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(CAMERA_MEDIA_TYPE_BAYGR8);
}

void CMT9T001::GetDefaults(SensorDefaults* defaults) {
  if (defaults == nullptr) return;
  defaults->mMono = 0;
  defaults->mDefaultResolution = 7;
  defaults->mResolutionMask = 0x27FF;
  defaults->mRedGain = 126;
  defaults->mGreenGain = 100;
  defaults->mBlueGain = 126;
  defaults->mMediaTypes.clear();
  if (mSensorType != 1) return;
  defaults->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_BAYGR8);
  if (CurrentModel() != 0) defaults->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_BAYGR12);
}

int CMT9T001::PowerUp() {
  return PowerUpSequence(kResetRecipes, kBusAddress, kBusMode, 20, UnknownModelPolicy::kSkipReset);
}

void CMT9T001::ComputeWindow() {
  mSensorWidth = static_cast<uint16_t>(mRoiSensorWidth);
  mSensorHeight = static_cast<uint16_t>(mRoiSensorHeight);
  mWindowY = static_cast<uint16_t>(mRoiY);
  // Row start is 20 rows and column start 32 columns into the array: a window at (0, 0) starts at
  // row 20, column 32.
  mRowStart = static_cast<uint16_t>(mRoiY + 20);
  mWindowX = static_cast<uint16_t>(mRoiX);
  mColumnStart = static_cast<uint16_t>(mRoiX + 32);
  mDecimation = static_cast<uint16_t>(mRoiDecimation);
  mImageWidth = static_cast<uint16_t>(mRoiWidth);
  mImageHeight = static_cast<uint16_t>(mRoiHeight);
  // Example: width 2048, overhead 369 and blanking 255 give 2672 clocks per line.
  mLineLength = mHorizontalBlanking + kRowOverhead + mImageWidth;
  mFrameLength = mImageHeight + mVerticalBlanking;
}

int CMT9T001::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // Without a model row the generic blanking values are used and no device set-up runs.
  if (const ModelRow* row = FindModelRow<ModelRow>(kModelRows, CurrentModel())) {
    mHorizontalBlanking = row->horizontalBlanking;
    mVerticalBlanking = row->verticalBlanking;
    if ((status = RunDeviceSetup(row->setup)) != CAMERA_STATUS_SUCCESS) return status;
  } else {
    mHorizontalBlanking = kGenericHorizontalBlanking;
    mVerticalBlanking = kGenericVerticalBlanking;
  }

  SetRoi(&params->mResolution);
  ComputeWindow();
  mBlackLevel = 0;
  if ((status = WriteRegs(kRestartList)) != CAMERA_STATUS_SUCCESS) return status;

  // The sensor cannot run without a valid clock divider: any refusal is reported as an
  // unsupported set-up.
  if (SetFrameSpeed(params->mFrameSpeedParam) != CAMERA_STATUS_SUCCESS) {
    return CAMERA_STATUS_UNSUPPORTED;
  }

  mGainRegister = 16;
  // The window registers take size minus one, as 0x03 = 1535 for a 1536-row window, and the
  // decimation goes to both 0x22 and 0x23.
  status = WriteRegs({
      {0x07, 0}, {0x08, 0}, {0x09, 0x0177}, {0x07, 0}, {0x1E, 0xC740}, {0x07, 0}, {0x08, 0},
      {0x09, 0x0177}, SensorReg(0x35, mGainRegister), RegPause(10), SensorReg(0x01, mRowStart),
      SensorReg(0x02, mColumnStart), SensorReg(0x22, mDecimation), SensorReg(0x23, mDecimation),
      SensorReg(0x03, mSensorHeight - 1u), SensorReg(0x04, mSensorWidth - 1u), {0x07, 0},
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;

  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  mExposureLines = 10;
  // 10 exposure lines go out as 0 in 0x08 and 10 in 0x09; 0xC640 in 0x1E is the value
  // SetTriggerMode writes for mode 0.
  status = WriteRegs({{0x08, 0}, {0x09, 10}, {0x07, 0}, {0x1E, 0xC640}});
  if (status != CAMERA_STATUS_SUCCESS) return status;

  mLineTimeUs = mLinePeriodNs / 1000.0;
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  mAnalogGain = 2000;  // register value 16 read back
  return CAMERA_STATUS_SUCCESS;
}

int CMT9T001::Uninit() { return Mt9UninitOutputOff(); }

uint32_t CMT9T001::ClockForDivider(uint32_t divider) {
  // Divider 0 keeps the base clock; n divides it by 2n, so 1 halves it and 2 quarters it.
  return divider != 0 ? kBaseClockHz / (2 * divider) : kBaseClockHz;
}

int CMT9T001::SetClockDivider(uint32_t n) {
  // Only the low seven bits of n are kept; the pixel clock follows the masked value.
  mClockDivider = static_cast<uint8_t>(n & 0x7F);
  WriteReg(0x0A, mClockDivider);
  SleepMs(10);
  mPixelClock = ClockForDivider(mClockDivider);
  return CAMERA_STATUS_SUCCESS;
}

int CMT9T001::SetFrameSpeed(int speed) {
  static constexpr uint32_t kDividerBySpeed[] = {2, 1, 0};  // 12, 24, 48 MHz
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  const uint32_t divider = kDividerBySpeed[speed];
  mFrameSpeed = speed;
  mLineLength = mImageWidth + kRowOverhead + mHorizontalBlanking;
  mFrameLength = mImageHeight + mVerticalBlanking;
  // The periods are computed from the new divider before SetClockDivider writes it.
  mClockPeriodNs = 1e9 / ClockForDivider(divider);
  mLinePeriodNs = mLineLength * mClockPeriodNs;
  mFramePeriodNs = mFrameLength * mLinePeriodNs;
  SetClockDivider(divider);
  // Write results are ignored; any valid speed returns success.
  WriteRegs({SensorReg(0x05, mHorizontalBlanking), SensorReg(0x06, mVerticalBlanking)});
  mLineTimeUs = mLinePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

int CMT9T001::GetLongExposureRange(int* min, int* max) {
  if (min) *min = static_cast<int>(kLongExposureMinUs);
  if (max) *max = static_cast<int>(kLongExposureMaxUs);
  return CAMERA_STATUS_SUCCESS;
}

void CMT9T001::FitHorizontalBlanking(double ns, uint32_t frameLines) {
  // The target line length in clocks is ns spread over frameLines rows; removing width and
  // overhead leaves the blanking, then clamped to 21..2047.
  const double denominator = static_cast<double>(frameLines) * mClockPeriodNs;
  double blanking = kMaxHorizontalBlanking;
  if (denominator > 0.0) {
    blanking = std::round(ns / denominator) - mImageWidth - kRowOverhead;
  }
  // std::clamp does not order NaN, so it is replaced with the largest blanking first.
  if (std::isnan(blanking)) blanking = kMaxHorizontalBlanking;
  blanking = std::clamp(blanking, kMinHorizontalBlanking, kMaxHorizontalBlanking);
  mHorizontalBlanking = static_cast<uint32_t>(blanking);
  mLineLength = mImageWidth + kRowOverhead + mHorizontalBlanking;
  mLinePeriodNs = mLineLength * mClockPeriodNs;
}

int CMT9T001::SetLongExposure(double microseconds) {
  double t = microseconds;
  // NaN counts as the shortest exposure; values are held to the long-exposure range.
  if (std::isnan(t) || t < kLongExposureMinUs) t = kLongExposureMinUs;
  if (t > kLongExposureMaxUs) t = kLongExposureMaxUs;
  const double ns = t * 1000.0;
  const int64_t height = mImageHeight;
  // Measured at the line period in force on entry; after a divider step neededBlanking measures
  // again.
  const uint32_t lines = LinesForTime(ns, mLinePeriodNs, 0.0);
  uint32_t divider = mClockDivider;

  // A new clock divider: the line keeps its length in clocks, its period changes.
  auto stepClock = [&](uint32_t newDivider) {
    divider = newDivider;
    mPixelClock = ClockForDivider(divider);
    mClockPeriodNs = 1e9 / mPixelClock;
    mLinePeriodNs = mLineLength * mClockPeriodNs;
  };
  // Pins the vertical blanking to its limits, refitting the line length when pinned.
  auto settleBlanking = [&](int64_t vb) {
    if (vb > kMaxVerticalBlanking) {
      mVerticalBlanking = kMaxVerticalBlanking;
      FitHorizontalBlanking(ns, static_cast<uint32_t>(height + kMaxVerticalBlanking));
    } else if (vb < kMinVerticalBlanking) {
      mVerticalBlanking = kMinVerticalBlanking;
      FitHorizontalBlanking(ns, static_cast<uint32_t>(height + kMinVerticalBlanking));
    } else {
      mVerticalBlanking = static_cast<uint32_t>(vb);
    }
  };
  // Blanking the frame needs at the current line period: whole lines of t less the window.
  auto neededBlanking = [&]() -> int64_t {
    const double whole = mLinePeriodNs > 0.0 ? std::floor(ns / mLinePeriodNs)
                                              : std::numeric_limits<double>::infinity();
    return static_cast<int64_t>(SaturateToUint32(whole)) - height;
  };

  // vb is the blanking that makes the frame exactly `lines` rows long.
  const int64_t vb = static_cast<int64_t>(lines) - height;
  if (lines > mFrameLength) {  // the frame must grow
    // Example: 1536 rows and 4000 lines give vb 2464, above 2047, so divider 0 steps to 1; the
    // line period doubles and neededBlanking gives about 2000 - 1536 = 464.
    if (vb <= kMaxVerticalBlanking) {
      mVerticalBlanking = static_cast<uint32_t>(std::max(vb, kMinVerticalBlanking));
    } else if (divider >= kMaxClockDivider) {
      settleBlanking(vb);
    } else {
      // One step per call: the divider doubles toward 32, with 0 counting as 1.
      stepClock(divider == 0 ? 1 : std::min(divider * 2, kMaxClockDivider));
      settleBlanking(neededBlanking());
    }
  } else {  // the frame shrinks or stays
    if (vb >= kMinVerticalBlanking) {
      mVerticalBlanking = static_cast<uint32_t>(std::min(vb, kMaxVerticalBlanking));
    } else if (divider == 0) {
      settleBlanking(vb);
    } else {
      // The divider halves, 1 going to 0 (the full clock).
      stepClock(divider == 1 ? 0 : divider / 2);
      settleBlanking(neededBlanking());
    }
  }

  // Frame length and period use the final blanking and line period; SetClockDivider then writes
  // the chosen divider.
  mFrameLength = mImageHeight + mVerticalBlanking;
  mFramePeriodNs = mFrameLength * mLinePeriodNs;
  SetClockDivider(divider);
  const int status =
      WriteRegs({SensorReg(0x05, mHorizontalBlanking), SensorReg(0x06, mVerticalBlanking)});
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mLineTimeUs = mLinePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

int CMT9T001::SetAnalogGain(int gain) { return Mt9SetAnalogGain(gain, Mt9GainAboveEight::kAnalogSteps); }

int CMT9T001::SetBlackLevel(int level) {
  // Only the low 8 bits are kept; they sit four bits up in 0x49, so level 0x12 writes 0x120.
  mBlackLevel = level & 0xFF;
  WriteReg(0x49, static_cast<uint16_t>((level & 0xFF) << 4));
  return CAMERA_STATUS_SUCCESS;
}

int CMT9T001::Img_Enable() {
  WriteReg(0x07, 2);
  // Group D is tested first and also clears the format flag on disable; group C only gets its
  // word.
  if (ModelIn(kFormatModelsD)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x8D);
  } else if (ModelIn(kFormatModelsC)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x8C);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CMT9T001::Img_Disable() {
  WriteReg(0x07, 0);
  if (ModelIn(kFormatModelsD)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x10D);
    SetFormatFlag(0);
  } else if (ModelIn(kFormatModelsC)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x10C);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CMT9T001::SetTriggerMode(int mode) {
  // Modes outside 0..2 change nothing and report success.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (ModelIn(kTriggerModels)) {
    const int status = RunTriggerDevicePart(mode, 1000, 1000);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  // 0xC740 for trigger modes, 0xC640 for free run; InitSensor ends on 0xC640.
  return WriteReg(0x1E, mode == 0 ? 0xC640 : 0xC740);
}

int CMT9T001::SoftTrigger() {
  if (ModelIn(kTriggerModels)) return FireSoftTrigger();
  // Models outside the trigger set write 1 to 0x0B and leave it there.
  return WriteReg(0x0B, 1);
}

QZ_REGISTER_SENSOR_CLASS(CMT9T001);
