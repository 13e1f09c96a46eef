/*
 * Drives the JXF28P monochrome sensor on one camera model, kModel. InitSensor writes the
 * data-format word, trigger control, window and configuration list, then applies the frame speed,
 * sets up a frame buffer and starts exposure, in that order. The frame speed picks a line and
 * frame length from kSpeeds and sets the line time that bounds exposure lines. Init, frame-speed,
 * stream and trigger calls refuse or do nothing on other models, but exposure and gain writes do
 * not check the model.
 */
#include "sensors/jxf28p.h"

#include <algorithm>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/aptina_family_base.h"  // SensorReg
#include "sensors/sensor_factory.h"
#include "sensors/tables/jxf28p_tables.h"

using namespace jxf28p;

CJXF28P::CJXF28P(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
  mSoftTrigger = {.models = Models(kModel)};
  SetIdentity("JXF28P", "CMOS_2M");
  mSensorOption = 15;
  mPixelClock = 24000000;
  mFrameSpeed = 2;
  mFramePeriodNs = 200000000.0;
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = 60480, .maxHeight = 1080, .minHeight = 32,
                       .maxWidth = 1920, .minWidth = 32, .decimation = 3});
  SelectPixelFormat(CAMERA_MEDIA_TYPE_BAYGR8);  // monochrome: falls back to Mono8
}

bool CJXF28P::OnItsCamera() const { return CurrentModel() == kModel; }

void CJXF28P::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  d->mMono = 1;
  d->mDefaultResolution = 15;
  d->mResolutionMask = 0x8000;
  d->mRedGain = 100;
  d->mGreenGain = 100;
  d->mBlueGain = 100;
  d->mMediaTypes.clear();
  d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_MONO8);
  // Mono12 is offered only on kModel; on other models the list holds Mono8 alone.
  if (OnItsCamera()) d->mMediaTypes.push_back(CAMERA_MEDIA_TYPE_MONO12);
}

// A model counts as supported when the reset table has a recipe for it.
bool CJXF28P::RunsOnModel(DeviceModelCode model) const { return FindResetRecipe(kReset, model) != nullptr; }

int CJXF28P::PowerUp() {
  int status = PowerUpSequence(kReset, kBusAddress, kBusMode, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = Hw()->SetDataFormat(kFormatPowerUp)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(kPowerUpWaitMs);
  return CAMERA_STATUS_SUCCESS;
}

int CJXF28P::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Stored before the model check, so it stays set even when init returns unsupported.
  mFormatWord1 = kFormatWord1;
  if (!OnItsCamera()) return CAMERA_STATUS_UNSUPPORTED;

  mFormatWord2 = kFormatWord2;
  mPixelClock = kPixelClock;
  if ((status = WriteDataFormatWord(kDataFormatInit, FormatWords())) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = Hw()->WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  ApplyWindowRequest();
  if ((status = WriteRegs(kConfigList)) != CAMERA_STATUS_SUCCESS) return status;
  // Its result is not checked: a speed outside 0 to 2 leaves the earlier line and frame lengths in
  // place, and init goes on.
  SetFrameSpeed(params->mFrameSpeedParam);
  SleepMs(10);

  // The full frame comes out of the sensor; the camera cuts the window from it.
  status = SetupFrameBuffer(mWindowX, mWindowY, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteRegs(kStartExposure);
}

int CJXF28P::SetFrameSpeed(int speed) {
  if (!OnItsCamera()) return CAMERA_STATUS_UNSUPPORTED;
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  const SpeedRow& row = kSpeeds[speed];
  mFrameSpeed = speed;
  mLineLength = row.lineLength;
  mFrameLength = row.frameLength;
  // Lengths are split into low and high byte registers; a frame length of 1125 (0x465) writes
  // 0x65, then 0x04.
  const int status = WriteRegs({
      {0x29, row.reg29},
      {0x2B, row.reg2B},
      SensorReg(kRegFrameLow, mFrameLength & 0xFFu),
      SensorReg(kRegFrameHigh, mFrameLength >> 8),
      SensorReg(kRegLineLow, mLineLength & 0xFFu),
      SensorReg(kRegLineHigh, mLineLength >> 8),
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  RecomputeTiming();
  // The exposure-line limit is the longest exposure divided by the new line time, so it changes
  // with every speed.
  mCapability.mExposureLinesMax = SaturateToUint32(kLongestExposureUs / mLineTimeUs);
  return CAMERA_STATUS_SUCCESS;
}

int CJXF28P::SetExposureLines(uint32_t lines) {
  DebugTraceW(L"explines:%d\n", static_cast<int>(lines));
  const uint32_t n = std::min(lines, kMaxExposureLines);
  mExposureLines = n;
  // The frame grows to hold a longer exposure and shrinks back with a shorter one.
  const uint32_t frame = std::max(mFrameLength, n);
  // The stored time follows the clamped line count, not the request.
  mExposureTimeUs = n * mLinePeriodNs / 1000.0;
  return WriteRegs({
      SensorReg(kRegExposureLow, n & 0xFFu),
      SensorReg(kRegExposureHigh, n >> 8),
      SensorReg(kRegFrameLow, frame & 0xFFu),
      SensorReg(kRegFrameHigh, frame >> 8),
  });
}

int CJXF28P::SetAnalogGain(int gain) {
  const uint32_t requested = static_cast<uint32_t>(gain);  // a negative request counts as very large
  // Gain is in thousandths: 2500 asks for x2.5.
  double g = std::min(requested, static_cast<uint32_t>(mCapability.mGainMax)) / 1000.0;
  // Below x1 the lowest band's step would go negative: such requests get x1.
  g = std::max(g, 1.0);
  // The first band in table order whose from is at most g wins; the last band is the fallback.
  const GainBand* band = &kGainBands[std::size(kGainBands) - 1];
  for (const GainBand& b : kGainBands) {
    if (g >= b.from) {
      band = &b;
      break;
    }
  }
  // The step is the fraction above the band factor in sixteenths, capped at 15: factor 2 and g 3.0
  // give (1.5 - 1) * 16 = 8.
  const uint32_t step = std::min<uint32_t>(SaturateToUint32((g / band->factor - 1.0) * 16.0), 15);
  const uint16_t code = static_cast<uint16_t>(band->bits | step);
  const int status = WriteReg(kRegGain, code);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The stored gain is rebuilt from the written code, so it reports the quantised value: step 8 on
  // factor 2 gives (8/16 + 1) * 2 * 1000 = 3000.
  mAnalogGain = SaturateToInt32(((code & 0xF) / 16.0 + 1.0) * band->factor * 1000.0);
  return CAMERA_STATUS_SUCCESS;
}

int CJXF28P::Img_Enable() {
  // On other models the streaming calls report success without writing anything.
  return OnItsCamera() ? WriteDataFormatWord(kDataFormatStreaming, FormatWords()) : CAMERA_STATUS_SUCCESS;
}

int CJXF28P::Img_Disable() {
  return OnItsCamera() ? WriteDataFormatWord(kDataFormatStandby, FormatWords()) : CAMERA_STATUS_SUCCESS;
}

int CJXF28P::SetTriggerMode(int mode) {
  return OnItsCamera() ? RunTriggerControlSequence(mode) : CAMERA_STATUS_SUCCESS;
}

QZ_REGISTER_SENSOR_CLASS(CJXF28P);
