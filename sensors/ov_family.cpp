/*
 * Implements two OmniVision drivers over the shared MT9 state. COV5640 never writes a register:
 * InitSensor picks the format and ROI, forces a fixed output size, and derives timing from a
 * constant clock period. Exposure and gain are only computed and stored. COV7725 runs the base
 * start-up, builds one register list from a head table, its packed 8-bit window and a setup table,
 * then selects a clock row per speed index and writes exposure and gain registers. Both report the
 * same unity colour gains and one Bayer GR8 media type, differing in resolution index and mask.
 */
#include "sensors/ov_family.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/ov_family_tables.h"

using namespace ov_family;

namespace {

// Assigning the media types replaces any earlier list with Bayer GR8 alone.
void FillDefaults(SensorDefaults* d, int32_t defaultResolution, uint64_t mask) {
  d->mMono = 0;
  d->mDefaultResolution = defaultResolution;
  d->mResolutionMask = mask;
  d->mRedGain = 100;
  d->mGreenGain = 100;
  d->mBlueGain = 100;
  d->mMediaTypes.assign({CAMERA_MEDIA_TYPE_BAYGR8});
}

}  // namespace

// ---------------------------------------------------------------- COV5640

COV5640::COV5640(SensorTypeCode code, CWQDevice* device) : OvFamilyDriver(code, device) {
  SetIdentity("OV5640", "CMOS_5M");
  mSensorOption = 11;
  mPixelClock = 48000000;  // kept for the record; the timing runs on a fixed period
  mHorizontalBlanking = 300;
  mVerticalBlanking = 10;
  mClockDivider = 0;
  // Frame speed 2 and a 200 ms frame period stand until InitSensor recomputes the timing.
  mFrameSpeed = 2;
  mFramePeriodNs = 200000000.0;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 8000,
                       .linesMin = 1, .linesMax = 15552, .maxHeight = 1944, .minHeight = 32,
                       .maxWidth = 2592, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(CAMERA_MEDIA_TYPE_BAYGR8);
}

void COV5640::GetDefaults(SensorDefaults* d) {
  if (d != nullptr) FillDefaults(d, 11, 0x800);
}

void COV5640::ComputeWindow() {
  // Whatever ROI was requested, the output size is forced to the fixed constants, and both lengths
  // follow from them.
  ApplyWindowRequest();
  mImageWidth = kOv5640Width;
  mImageHeight = kOv5640Height;
  mLineLength = mHorizontalBlanking + kOv5640Width;
  mFrameLength = mVerticalBlanking + kOv5640Height;
}

int COV5640::InitSensor(const SensorInitParams* params) {
  // Only null is rejected; there is no BeginInitSensor call, so no hardware is touched.
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  SelectPixelFormat(params->mMediaTypeParam);
  SetRoi(&params->mResolution);
  ComputeWindow();
  // The status is ignored; the SetFrameSpeed shown always succeeds.
  SetFrameSpeed(params->mFrameSpeedParam);
  mLineTimeUs = mLinePeriodNs / 1000.0;
  // Uses whatever line count is already stored; InitSensor sets none.
  mExposureTimeUs = mExposureLines * mLinePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

int COV5640::SetExposureLines(uint32_t lines) {
  // Only the count is stored; mExposureTimeUs keeps its old value until SetExposureTime runs.
  mExposureLines = lines;
  return CAMERA_STATUS_SUCCESS;
}

int COV5640::SetExposureTime(double microseconds) {
  mExposureLines = LinesFromTimeMin1(microseconds);
  mExposureTimeUs = mExposureLines * mLinePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

int COV5640::SetFrameSpeed(int speed) {
  // The index is recorded but the period is constant, so every speed gives the same timing.
  mFrameSpeed = speed;
  mClockPeriodNs = kOv5640ClockPeriodNs;
  RecomputeTimingFromClockPeriod();
  return CAMERA_STATUS_SUCCESS;
}

int COV5640::SetAnalogGain(int gain) {
  const uint64_t g = static_cast<uint32_t>(gain);  // a negative request counts as very large
  uint64_t code;
  // The code has three ranges. Above the digital threshold, each full 1000 adds 256 to a base of
  // 96. From the coarse threshold up, each 250 adds one step above 64. Below it, each 125 adds one
  // step from 0.
  if (g > kOv5640DigitalFrom) {
    code = (g - kOv5640DigitalFrom) / 1000 * 256 + 96;
  } else if (g >= kOv5640CoarseFrom) {
    code = g / 250 + 64;
  } else {
    code = g / 125;
  }
  // The code is 16 bits; a request beyond it takes the largest code, not a wrapped one.
  const uint16_t reg = static_cast<uint16_t>(std::min<uint64_t>(code, 0xFFFF));
  mGainRegister = reg;
  // The reported gain comes from the quantised code, so it can differ from the request.
  mAnalogGain = Mt9DigitalGainReadBack(reg);
  return CAMERA_STATUS_SUCCESS;
}

int COV5640::GetRoi(ResolutionEntry* roi) {
  // A null pointer succeeds without effect; otherwise the base values are kept except the size,
  // which is replaced by the fixed output.
  if (roi == nullptr) return CAMERA_STATUS_SUCCESS;
  SensorDriverBase::GetRoi(roi);
  roi->mWidth = kOv5640Width;
  roi->mHeight = kOv5640Height;
  return CAMERA_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- COV7725

COV7725::COV7725(SensorTypeCode code, CWQDevice* device) : OvFamilyDriver(code, device) {
  SetIdentity("OV7725", "CMOS_36W");
  mSensorOption = 1;
  mPixelClock = 24000000;  // never changed; the timing uses the clock of the speed index
  mHorizontalBlanking = 18;
  mVerticalBlanking = 8;
  mClockDivider = 0;
  mFrameSpeed = 2;
  mFramePeriodNs = 200000000.0;
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 0, .gainMax = 32000,
                       .linesMin = 1, .linesMax = 510, .maxHeight = 480, .minHeight = 32,
                       .maxWidth = 640, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(CAMERA_MEDIA_TYPE_BAYGR8);
}

void COV7725::GetDefaults(SensorDefaults* d) {
  if (d != nullptr) FillDefaults(d, 1, 2);
}

int COV7725::PowerUp() {
  return PowerUpSequence(kOv7725Reset, kOv7725BusAddress, kOv7725BusMode, 0, UnknownModelPolicy::kSkipReset);
}

void COV7725::ComputeWindow() {
  ApplyWindowRequest();
  // Only the start positions are offset; the lengths below use the window size plus blanking.
  mRowStart = static_cast<uint16_t>(mWindowY + kOv7725RowOffset);
  mColumnStart = static_cast<uint16_t>(mWindowX + kOv7725ColumnOffset);
  mLineLength = mHorizontalBlanking + mImageWidth;
  mFrameLength = mVerticalBlanking + mImageHeight;
}

int COV7725::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ComputeWindow();
  // The setup format word is written before the register list; a failure stops init before any
  // window write.
  if ((status = SetDataFormatWord(kFormatSetup)) != CAMERA_STATUS_SUCCESS) return status;

  // The window packs its start, size and line/frame lengths into 8-bit registers,
  // with the low bits gathered in 0x32 and 0x2A.
  const RegisterEntry window[kOv7725WindowWrites] = {
      SensorReg(0x17, mColumnStart >> 2u),
      SensorReg(0x18, mLineLength >> 2u),
      SensorReg(0x19, mRowStart >> 1u),
      SensorReg(0x1A, mFrameLength >> 1u),
      SensorReg(0x32, ((mRowStart & 1u) << 6) | ((mColumnStart & 3u) << 4) | ((mFrameLength & 1u) << 2) |
                          (mLineLength & 3u)),
      SensorReg(0x29, mImageWidth >> 2u),
      SensorReg(0x2C, mImageHeight >> 1u),
      SensorReg(0x2A, ((mImageHeight & 1u) << 2) | (mImageWidth & 3u)),
  };
  // The array holds kOv7725ListLength entries, so the three tables must fit; any entries left over
  // stay value-initialised and are written too.
  std::array<RegisterEntry, kOv7725ListLength> list{};
  auto out = std::copy(std::begin(kOv7725ListHead), std::end(kOv7725ListHead), list.begin());
  // The window writes follow the head. E.g. a column start of 0x123 puts 0x48 in 0x17 and its low
  // bits, 3, into bits 4 and 5 of 0x32.
  out = std::copy(std::begin(window), std::end(window), out);
  std::copy(std::begin(kOv7725Setup), std::end(kOv7725Setup), out);
  if ((status = WriteRegs(list)) != CAMERA_STATUS_SUCCESS) return status;

  // Speed comes before exposure because SetExposureLines derives the time from mLinePeriodNs; the
  // exposure status is ignored.
  if ((status = SetFrameSpeed(params->mFrameSpeedParam)) != CAMERA_STATUS_SUCCESS) return status;
  SetExposureLines(10);
  return CAMERA_STATUS_SUCCESS;
}

int COV7725::SetFrameSpeed(int speed) {
  // Out-of-range indices fall to the middle row, 1.
  const ClockRow& row = kOv7725Clocks[speed == 0 ? 0 : speed == 2 ? 2 : 1];
  const int status = WriteRegs({{kRegClock, row.reg11}, {kRegClockA, row.reg22}, {kRegClockB, row.reg23}});
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // State changes only after all three clock registers are written.
  mFrameSpeed = speed;
  // Integer division truncates, e.g. 24 MHz would give 41 ns instead of 41.67.
  mClockPeriodNs = static_cast<double>(1000000000u / row.clockHz);  // whole nanoseconds
  // Line and frame periods use fixed clock counts, not the lengths from ComputeWindow.
  mLinePeriodNs = mClockPeriodNs * kOv7725LineClocks;
  mLineTimeUs = mLinePeriodNs / 1000.0;
  mFramePeriodNs = mLinePeriodNs * kOv7725FrameLines;
  return CAMERA_STATUS_SUCCESS;
}

int COV7725::SetExposureLines(uint32_t lines) {
  mExposureLines = lines;
  const int status = WriteRegs({SensorReg(kRegExposureHigh, lines >> 8), SensorReg(kRegExposureLow, lines)});
  // The line count is stored even when the write fails; the time is updated only on success.
  if (status == CAMERA_STATUS_SUCCESS) mExposureTimeUs = lines * mLinePeriodNs / 1000.0;
  return status;
}

int COV7725::SetAnalogGain(int gain) {
  const uint32_t a = static_cast<uint32_t>(gain);  // a negative request counts as very large
  uint16_t code = 0;
  uint16_t channel = kOv7725ChannelUnity;
  // Above the maximum, the code is 0xFF with unity channels. Below 1000, the code is 0 and the
  // channels scale, e.g. 500 gives 64.
  if (a > kOv7725GainMax) {
    code = 0xFF;
  } else if (a < 1000) {
    channel = static_cast<uint16_t>(a * 128 / 1000);  // below x1 the channels attenuate
  } else {
    // The first band in table order whose start is at or below the request wins; with no match,
    // the code stays 0.
    for (const GainBand& band : kOv7725GainBands) {
      if (a >= band.from) {
        // The step is the fraction above the band base in sixteenths, capped at 15, e.g. 1.5 times
        // the base gives 8.
        const uint32_t step = std::min<uint32_t>(SaturateToUint32((a / band.base - 1.0) * 16.0), 15);
        code = static_cast<uint16_t>(band.bits | step);
        break;
      }
    }
  }
  mGainRegister = code;
  // The write status is ignored; SetAnalogGain always succeeds.
  WriteRegs({{kRegGain, code},
             {kRegChannelGain[0], channel},
             {kRegChannelGain[1], channel},
             {kRegChannelGain[2], channel}});
  // The reported gain is the request capped at the maximum, not a read-back of the code.
  mAnalogGain = static_cast<int32_t>(std::min(a, kOv7725GainMax));
  return CAMERA_STATUS_SUCCESS;
}

int COV7725::Img_Enable() { return SetDataFormatWord(kFormatStreaming); }

int COV7725::Img_Disable() {
  // The soft-reset status is ignored; only the standby format status is returned.
  WriteReg(kRegCommon7, kSoftReset);
  return SetDataFormatWord(kFormatStandby);
}

int COV7725::GetFrameInfo(FrameHead* head) {
  if (head == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The camera delivers two bytes per window pixel, described as a frame twice as wide.
  const int64_t width = 2 * int64_t{mImageWidth};
  head->mWidth = static_cast<int32_t>(width);
  head->mHeight = mImageHeight;
  // Example: a 640 x 480 window reports width 1280 and 614400 data bytes.
  head->mDataBytes = SaturateToInt32(static_cast<double>(width * mImageHeight));
  head->mMediaType = mPixelFormat;
  head->mExposureTimeUs = mExposureTimeUs;
  head->mLineTimeUs = mLineTimeUs;
  head->mAnalogGain = mAnalogGain;
  return CAMERA_STATUS_SUCCESS;
}

int COV7725::SetRoiOffset(int x, int y) {
  mRoiX = x;
  mRoiY = y;
  // Only the stored window changes; the window registers are written only by InitSensor.
  ComputeWindow();
  return CAMERA_STATUS_SUCCESS;
}

QZ_REGISTER_SENSOR_CLASS(COV5640);
QZ_REGISTER_SENSOR_CLASS(COV7725);
