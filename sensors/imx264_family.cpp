/*
 * Drives the IMX264 and IMX265 with one class, given a SensorFacts table (kImx264 or kImx265) and
 * a mono flag taken from the sensor type code. InitSensor sets the model's clock, writes the
 * start-up and output lists, and picks either full-frame readout or a programmed window with its
 * frame length. SetFrameSpeed then scales that length, picks the line length and calls
 * WriteFrameTiming. Exposure is given in lines, except while trigger mode is active, when the FPGA
 * timer takes it in microseconds; SetTriggerMode hands the current exposure to that timer.
 */
#include "sensors/imx264_family.h"

#include <algorithm>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "sensors/sensor_factory.h"

using namespace imx264_family;

namespace {

constexpr uint8_t kBusAddress = 0;
constexpr uint8_t kBusMode = 0x12;
constexpr uint32_t kBusWaitMs = 20;
constexpr uint32_t kPixelClock = 74250000;
constexpr uint16_t kTwelveBit = 0x20;
// Upper limit on the frame length after speed scaling.
constexpr uint32_t kMaxFrameLength = 0xFFFFF;

constexpr ModelSet kModels = Models(100, 110, 201, 203, 205);
constexpr ResetRecipe kResets[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(110), .steps = {GpioPulse(29)}},
    {.models = Models(201, 203, 205), .steps = {FpgaPulse()}},
};

}  // namespace

CImx264Family::CImx264Family(SensorTypeCode code, CWQDevice* device, const SensorFacts& facts, bool mono)
    : SensorDriverBase(code, device), mFacts(facts), mMono(mono) {
  mPowerUp = {kResets, kBusAddress, kBusMode, kBusWaitMs};
  mSoftTrigger = {.models = kModels};
  SetIdentity(facts.chipName);
  mTiming = &facts.timing;
  mSensorOption = facts.defaultResolution;
  mPixelClock = kPixelClock;
  mFrameSpeed = 2;
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = facts.exposureLinesMax,
                       .maxHeight = facts.fullHeight, .minHeight = 32,
                       .maxWidth = facts.fullWidth, .minWidth = 32, .decimation = 3});
  SelectPixelFormat(mono ? 0x01080000 : 0x01080008);
}

// Sensor type codes 33 and 35 select the monochrome variants.
CIMX264::CIMX264(SensorTypeCode code, CWQDevice* device) : CImx264Family(code, device, kImx264, code == 33) {}
CIMX265::CIMX265(SensorTypeCode code, CWQDevice* device) : CImx264Family(code, device, kImx265, code == 35) {}

bool CImx264Family::OnOwnModel() const { return ModelIn(kModels); }
bool CImx264Family::RunsOnModel(DeviceModelCode model) const { return kModels.Contains(model); }

void CImx264Family::ApplyRoi() {
  ApplyWindowRequest();
  mReadoutRow = mWindowY;
  // The readout starts one column right of the window offset.
  mReadoutColumn = static_cast<uint16_t>(mWindowX + 1);
}

int CImx264Family::WriteStartUpList() {
  // The chip is told apart by which facts object was passed, not by its contents.
  if (&mFacts == &kImx265) return WriteRegs(std::span<const RegisterEntry>(kImx265StartUp));
  return WriteRegs(std::span<const RegisterEntry>(kImx264StartUp));
}

int CImx264Family::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  auto clock = [this](const SensorClockSetting& setting) { return Hw()->SetSensorClock(setting); };
  // Models 110 and 205 make no clock call; a model outside the set returns UNSUPPORTED.
  switch (CurrentModel()) {
    case 100:
      status = clock(kClockModel100);
      break;
    case 110:
    case 205:
      break;
    case 201:
    case 203:
      status = clock(kClockGige);
      break;
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mPixelClock = kPixelClock;
  SleepMs(20);
  mFormatExtraBits = 4;
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyRoi();
  if ((status = WriteStartUpList()) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kOutputSetup)) != CAMERA_STATUS_SUCCESS) return status;
  int startX = 0;
  int startY = 11;
  // Only an exact full-size image uses the full frame length and ring start 9,15. Any smaller
  // image gets a programmed window and a frame of height + 40, for example 1040 lines for 1000
  // rows.
  if (mImageWidth == mFacts.fullWidth && mImageHeight == mFacts.fullHeight) {
    if ((status = WriteReg(0x0500, 0)) != CAMERA_STATUS_SUCCESS) return status;
    startX = 9;
    startY = 15;
    mFrameLength = mFacts.fullFrameLength;
  } else {
    WriteReadoutWindow(kReadoutWindowBase, mReadoutColumn, mReadoutRow, mImageWidth, mImageHeight);
    mFrameLength = mImageHeight + 40u;
  }
  SetFrameSpeed(params->mFrameSpeedParam);
  SleepMs(10);
  status = SetupFrameBuffer(startX, startY, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetAnalogGain(1000);
  SetExposureLines(2);
  return CAMERA_STATUS_SUCCESS;
}

int CImx264Family::SetFrameSpeed(int speed) {
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  // Example: a 1040-line frame becomes 3120 lines at speed 0 and 2080 at speed 1, and never more
  // than 0xFFFFF.
  const uint64_t factor = speed == 0 ? 3 : speed == 1 ? 2 : 1;
  mFrameLength = static_cast<uint32_t>(std::min<uint64_t>(mFrameLength * factor, kMaxFrameLength));
  mFrameSpeed = speed;
  const bool twelveBit = mDataFormat == kTwelveBit;
  if (ModelIn(Models(100, 110))) {
    mLineLength = twelveBit ? mFacts.lineUsb12 : mFacts.lineUsb8;
  } else {
    mLineLength = twelveBit ? mFacts.lineGige12 : mFacts.lineGige8;
  }
  return WriteFrameTiming();
}

int CImx264Family::SetExposureTime(double microseconds) {
  // The fixed overhead is taken off first, and a shorter request gives 0.
  const double y = microseconds < kExposureOverheadUs ? 0.0 : microseconds - kExposureOverheadUs;
  if (mTriggerActive) {
    mExposureTimeUs = y + mFacts.timing.exposureOffsetUs;
    const uint32_t t = SaturateToUint32(y);
    // The microsecond count goes to the FPGA as low and high 16-bit halves.
    return Hw()->SetTriggerTiming(static_cast<uint16_t>(t & 0xFFFF), static_cast<uint16_t>(t >> 16));
  }
  return SetExposureLines(LinesFromTimeMin2(y));
}

int CImx264Family::GetLineTime(double* microseconds) { return GetLineTimeTriggerAware(microseconds); }

int CImx264Family::SetAnalogGain(int gain) { return SetAnalogGainDecibel(gain, kGainDbLowAlt, kGainDbHighAlt); }

int CImx264Family::SetBlackLevel(int level) {
  mBlackLevel = level & 0xFF;
  const int status = WriteReg(0x0454, static_cast<uint16_t>(level & 0xFF));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(0x0455, 0);
}

// The data-format word is written only on the family's models, but registers 0x0200 and 0x020A are
// cleared on any model.
int CImx264Family::Img_Enable() {
  int status = CAMERA_STATUS_SUCCESS;
  if (OnOwnModel() && (status = WriteDataFormatWord(kDataFormatStreaming)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x0200, 0)) != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(0x020A, 0);
}

int CImx264Family::Img_Disable() {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x0200, 1)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x020A, 1)) != CAMERA_STATUS_SUCCESS) return status;
  Hw()->SetFormatFlag(0);
  return CAMERA_STATUS_SUCCESS;
}

int CImx264Family::SetTriggerMode(int mode) {
  // A mode outside 0..2 returns success and changes nothing.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  int status = CAMERA_STATUS_SUCCESS;
  if (OnOwnModel()) {
    if ((status = RunTriggerControlWrite(mode)) != CAMERA_STATUS_SUCCESS) return status;
    if (mode != 0) {
      // The FPGA timer takes over the exposure the lines gave so far.
      uint32_t t = SaturateToUint32(mExposureTimeUs);
      // Example: 1000 us with an offset of 20 hands 980 to the timer; an offset at or above the
      // time gives 0.
      if (mFacts.timing.exposureOffsetUs > 0.0) {
        const uint32_t offset = static_cast<uint32_t>(mFacts.timing.exposureOffsetUs);
        t = t > offset ? t - offset : 0;
      }
      Hw()->SetTriggerTiming(static_cast<uint16_t>(t & 0xFFFF), static_cast<uint16_t>(t >> 16));
    }
  }
  // The two sensor registers and mTriggerActive follow the mode on every model.
  const uint16_t on = mode == 0 ? 0 : 1;
  if ((status = WriteReg(0x02AE, on)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x020B, on)) != CAMERA_STATUS_SUCCESS) return status;
  mTriggerActive = static_cast<uint8_t>(on);
  return CAMERA_STATUS_SUCCESS;
}

void CImx264Family::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  d->mMono = mMono ? 1 : 0;
  // Only the colour IMX265 gets non-neutral red and blue gains.
  const bool tinted = !mMono && &mFacts == &kImx265;
  d->mRedGain = tinted ? 144 : 100;
  d->mGreenGain = 100;
  d->mBlueGain = tinted ? 205 : 100;
  d->mDefaultResolution = mFacts.defaultResolution;
  // The mask has exactly one bit set, the default preset.
  d->mResolutionMask = 1ull << mFacts.defaultResolution;
  if (OnOwnModel()) {
    d->mMediaTypes = mMono ? std::vector<uint32_t>{0x01080000, 0x01100005} : std::vector<uint32_t>{0x01080008, 0x01100010};
  } else {
    d->mMediaTypes = {mMono ? 0x01080000u : 0x01080008u};
  }
}

QZ_REGISTER_SENSOR_CLASS(CIMX264);
QZ_REGISTER_SENSOR_CLASS(CIMX265);
