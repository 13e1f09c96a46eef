/*
 * Drives two sensors through SensorDriverBase and registers both classes with the sensor factory.
 * For CIMX392, InitSensor sets the model's sensor clock (model 106 does this through its channel
 * setup), takes line and frame lengths from the model timing table and writes the start-up, timing
 * and depth lists and the window. It then applies the frame speed and sets up the frame buffer.
 * Frame speed and line-based exposure need those lengths, so they work only after InitSensor has
 * found them. CIMX290_WDR runs only on model 201: it maps exposures to a processing stage's
 * shutter step and keeps WDR mode and its parameter in step.
 */
#include "sensors/imx392_wdr.h"

#include <algorithm>
#include <bit>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx392_wdr_regs.h"

namespace {

// Passed to PowerUpSequence with the IMX392's reset recipe; the WDR power-up uses the same value.
constexpr uint32_t kBusWaitMs = 20;
// The data-format word for twelve bits; InitSensor maps it to bit-depth mode 0 and every other
// format to mode 2.
constexpr uint16_t kTwelveBit = 0x20;

// ---- IMX392 ----
constexpr uint8_t kImx392BusAddress = 0x34;
constexpr uint8_t kImx392BusMode = 0x12;
// The models on which OnOwnModel holds; InitSensor still picks a clock for each of them and
// refuses any other model.
constexpr ModelSet kImx392Models = Models(100, 106, 9, 201);
// A GPIO pulse 28 on models 100 and 106, an FPGA pulse on model 201 and a GPIO pulse 23 on model
// 9.
constexpr ResetRecipe kImx392Resets[] = {
    {.models = Models(100, 106), .steps = {GpioPulse(28)}},
    {.models = Models(201), .steps = {FpgaPulse()}},
    {.models = Models(9), .steps = {GpioPulse(23)}},
};
// Upper clamp of the scaled frame length in SetFrameSpeed.
constexpr uint32_t kMaxFrameLength = 0xFFFFF;
constexpr uint32_t kTriggerLinesMin = 15;         // trigger modes count microseconds
// Both limits replace the capability's exposure range when a trigger mode is switched on.
constexpr uint32_t kTriggerLinesMax = 1000000;

// ---- IMX290 WDR ----
constexpr uint8_t kWdrBusAddress = 0;
constexpr uint8_t kWdrBusMode = 0x12;
constexpr ModelSet kWdrModels = Models(201);
constexpr ResetRecipe kWdrResets[] = {
    {.models = Models(201), .steps = {FpgaPulse()}},
};
// One stage line in nanoseconds; SetFrameSpeed stores it and SetExposureLines converts lines with
// it.
constexpr double kWdrLinePeriodNs = 20000.0;

}  // namespace

// ================================================================ CIMX392

CIMX392::CIMX392(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
  mSoftTrigger = {.models = kImx392Models};
  SetIdentity("IMX392");
  mTiming = &imx392::kExposureTiming;
  mSensorOption = 21;
  mPixelClock = 74250000;
  // Speed 2 leaves the frame length unscaled in SetFrameSpeed.
  mFrameSpeed = 2;
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = 9600, .maxHeight = 1200, .minHeight = 32,
                       .maxWidth = 1920, .minWidth = 32, .decimation = 3});
  SelectPixelFormat(0x01080008);
}

bool CIMX392::OnOwnModel() const { return ModelIn(kImx392Models); }
bool CIMX392::RunsOnModel(DeviceModelCode model) const { return kImx392Models.Contains(model); }

int CIMX392::PowerUp() {
  return PowerUpSequence(kImx392Resets, kImx392BusAddress, kImx392BusMode, kBusWaitMs);
}

// Resolves the stored window request and copies its start into the readout row and column that
// InitSensor passes to WriteWindow.
void CIMX392::ApplyRoi() {
  ApplyWindowRequest();
  mReadoutRow = mWindowY;
  mReadoutColumn = mWindowX;
}

int CIMX392::WriteWindow(uint16_t column, uint16_t row, uint16_t width, uint16_t height) {
  // The sensor reads at least 516 columns; a narrower window is read that wide.
  if (width < 516) {
    width = 516;
    // Only a widened window has its column capped at 1420; a window of 516 columns or more is
    // written as requested.
    column = std::min<uint16_t>(column, 1420);
  }
  return WriteReadoutWindow(kReadoutWindowBaseAlt, column, row, width, height);
}

int CIMX392::SetupChannels(const SensorInitParams& params) {
  // One channel per set bit among the low four bits of the mask; a mask with none of them set is
  // refused before anything is written.
  const uint32_t mask = static_cast<uint32_t>(params.mChannelMask) & 0xF;
  mChannelCount = static_cast<uint8_t>(std::popcount(mask));
  if (mChannelCount == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  Hw()->WriteFpgaReg(40, mask);  // the channel selection is best effort
  // Three channels use the four-channel timing row, while the frame-buffer width is still scaled
  // by three.
  const uint8_t channels = mChannelCount >= 3 ? 4 : mChannelCount;
  const bool twelveBit = mDataFormat != 0;
  // The first row matching channel count and depth sets the clock; on a clock failure the lengths
  // stay as they were, and with no matching row nothing changes and CAMERA_STATUS_UNSUPPORTED is
  // returned.
  for (const imx392::ChannelTiming& row : imx392::kChannelTimings) {
    if (row.channels != channels || row.twelveBit != twelveBit) continue;
    const int status = Hw()->SetSensorClock(row.clock);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    mPixelClock = row.pixelClock;
    mLineLength = row.lineLength;
    mFrameLength = row.frameLength;
    return CAMERA_STATUS_SUCCESS;
  }
  return CAMERA_STATUS_UNSUPPORTED;
}

int CIMX392::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The depth lists below are chosen by this mode, while the timing rows test mDataFormat against
  // zero.
  mBitDepthMode = mDataFormat == kTwelveBit ? 0 : 2;

  auto clock = [this](const SensorClockSetting& setting) { return Hw()->SetSensorClock(setting); };
  // On models 100, 106 and 201 a clock failure ends InitSensor before any sensor register is
  // written; a model outside the four is refused.
  switch (CurrentModel()) {
    case 100:
      if ((status = clock(imx392::kClockModel100)) != CAMERA_STATUS_SUCCESS) return status;
      mPixelClock = 74250000;
      break;
    case 106:
      if ((status = SetupChannels(*params)) != CAMERA_STATUS_SUCCESS) return status;
      break;
    case 201:
      if ((status = clock(imx392::kClockModel201)) != CAMERA_STATUS_SUCCESS) return status;
      mPixelClock = 37125000;
      break;
    case 9:
      clock(imx392::kClockModel9);  // this model's clock chip does not report back
      mPixelClock = 37125000;
      break;
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
  // Model 106 took its lengths with its channels; the other models take theirs by depth.
  for (const imx392::ModelTiming& row : imx392::kModelTimings) {
    // Every matching row is applied, so with several matches the last one's lengths stand; with
    // none, the lengths stay as they were.
    if (row.model != CurrentModel() || row.twelveBit != (mDataFormat != 0)) continue;
    mLineLength = row.lineLength;
    mFrameLength = row.frameLength;
  }
  SleepMs(20);
  mFormatExtraBits = 4;
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;
  // The window request from the init parameters is stored and resolved before the register lists;
  // SetRoi's result is not checked.
  SetRoi(&params->mResolution);
  ApplyRoi();

  // Start-up, timing and the two depth lists go in this order, and the first failing write ends
  // InitSensor with its status.
  if ((status = WriteRegs(imx392::kStartUp)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(imx392::kTiming)) != CAMERA_STATUS_SUCCESS) return status;
  const bool twelveBit = mBitDepthMode == 0;
  if ((status = WriteRegs(twelveBit ? std::span<const RegisterEntry>(imx392::kDepth12A)
                                    : std::span<const RegisterEntry>(imx392::kDepth8A))) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  if ((status = WriteRegs(twelveBit ? std::span<const RegisterEntry>(imx392::kDepth12B)
                                    : std::span<const RegisterEntry>(imx392::kDepth8B))) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  // Frame-buffer origin of a cropped window; the full 1920 x 1200 window uses the kFullWindow list
  // instead of WriteWindow and starts at (8, 19).
  int startX = 0;
  int startY = 11;
  if (mImageWidth == 1920 && mImageHeight == 1200) {
    if ((status = WriteRegs(imx392::kFullWindow)) != CAMERA_STATUS_SUCCESS) return status;
    startX = 8;
    startY = 19;
  } else {
    // The result of WriteWindow is not checked.
    WriteWindow(mReadoutColumn, mReadoutRow, mImageWidth, mImageHeight);
  }
  // On a model without line timing this returns CAMERA_STATUS_UNSUPPORTED and writes nothing;
  // InitSensor goes on regardless.
  SetFrameSpeed(params->mFrameSpeedParam);
  SleepMs(10);
  // Channels lie side by side, so the buffer width is channels times image width: two channels of
  // 1920 give 3840.
  return SetupFrameBuffer(startX, startY, static_cast<uint16_t>(mChannelCount * mImageWidth), mImageHeight,
                          mSensorWidth, mSensorHeight, FrameBufferMode(params->mRingMode));
}

int CIMX392::SetFrameSpeed(int speed) {
  // Refused off the own models and for speeds outside 0 to 2, before any state changes.
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  // Without lengths for the model there is no frame to scale: nothing is written
  // rather than a zero frame length.
  if (!HasLineTiming()) return CAMERA_STATUS_UNSUPPORTED;
  // Speed 0 triples, 1 doubles and 2 keeps the frame length in force; 1250 lines at speed 0 become
  // 3750.
  const uint64_t factor = speed == 0 ? 3 : speed == 1 ? 2 : 1;
  // The product is taken in 64 bits and clamped to 0xFFFFF, so it cannot wrap before the clamp.
  mFrameLength = static_cast<uint32_t>(std::min<uint64_t>(mFrameLength * factor, kMaxFrameLength));
  mFrameSpeed = speed;
  // mFrameSpeed holds the new speed even if WriteFrameTiming then fails.
  return WriteFrameTiming();
}

int CIMX392::SetExposureLines(uint32_t lines) {
  // Refused until InitSensor has set both lengths; the base class then does the conversion.
  if (!HasLineTiming()) return CAMERA_STATUS_UNSUPPORTED;
  return SensorDriverBase::SetExposureLines(lines);
}

int CIMX392::SetExposureTime(double microseconds) { return SetExposureTimeTriggerAware(microseconds); }

int CIMX392::GetLineTime(double* microseconds) { return GetLineTimeTriggerAware(microseconds); }

int CIMX392::SetAnalogGain(int gain) { return SetAnalogGainDecibel(gain, kGainDbLow, kGainDbHigh); }

int CIMX392::SetBlackLevel(int) { return CAMERA_STATUS_SUCCESS; }

// The sensor writes happen on every model, with 1 ms and 10 ms waits; only the own models then
// switch the data-format word to streaming.
int CIMX392::Img_Enable() {
  int status = WriteReg(0x3000, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(1);
  if ((status = WriteReg(0x300A, 0)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  return WriteDataFormatWord(kDataFormatStreaming);
}

// Reverses Img_Enable: the data-format word goes to standby first, then 0x3000 and 0x300A to 1,
// and the format flag is cleared last; off the own models nothing is written.
int CIMX392::Img_Disable() {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x3000, 1)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x300A, 1)) != CAMERA_STATUS_SUCCESS) return status;
  Hw()->SetFormatFlag(0);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX392::SetTriggerMode(int mode) {
  // A mode outside 0 to 2 returns success with nothing written.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  int status = CAMERA_STATUS_SUCCESS;
  // On the own models the trigger control is written first; its failure ends the call before the
  // sensor registers change.
  if (OnOwnModel()) {
    if ((status = RunTriggerControlWrite(mode)) != CAMERA_STATUS_SUCCESS) return status;
  }
  // Modes 1 and 2 both set the two sensor registers to 1; mode 0 sets them to 0.
  const uint16_t on = mode == 0 ? 0 : 1;
  if ((status = WriteReg(0x30AE, on)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x300B, on)) != CAMERA_STATUS_SUCCESS) return status;
  mTriggerActive = static_cast<uint8_t>(on);
  // Only entering a trigger mode changes the exposure range; mode 0 leaves it as it is.
  if (mTriggerActive) {
    mCapability.mExposureLinesMin = kTriggerLinesMin;
    mCapability.mExposureLinesMax = kTriggerLinesMax;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CIMX392::GetFrameInfo(FrameHead* head) {
  // Only model 106 reports its channel count; every other model describes one channel.
  return SideBySideFrameInfo(head, CurrentModel() == 106 ? mChannelCount : 1);
}

int CIMX392::SetRoiOffset(int x, int y) {
  // Each coordinate is split into a low byte and three high bits: x = 1000 (0x3E8) gives 0xE8 and
  // 3. The list sets 0x3008 to 1 before them and back to 0 after, in one WriteRegs call.
  const uint32_t ux = static_cast<uint32_t>(x);
  const uint32_t uy = static_cast<uint32_t>(y);
  const RegisterEntry list[] = {{0x3008, 1},
                                {0x3310, static_cast<uint16_t>(ux & 0xFF)},
                                {0x3311, static_cast<uint16_t>((ux >> 8) & 7)},
                                {0x3312, static_cast<uint16_t>(uy & 0xFF)},
                                {0x3313, static_cast<uint16_t>((uy >> 8) & 7)},
                                {0x3008, 0}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

void CIMX392::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // Sensor type 56 is reported as monochrome, any other type as colour.
  const bool mono = mSensorType == 56;
  d->mMono = mono ? 1 : 0;
  d->mRedGain = 100;
  d->mGreenGain = 100;
  d->mBlueGain = 100;
  d->mDefaultResolution = 21;
  d->mResolutionMask = 0x200000;
  d->mImageDefault232 = 60;
  // The own models offer two media types; other models only the first of the pair.
  if (OnOwnModel()) {
    d->mMediaTypes = mono ? std::vector<uint32_t>{0x01080000, 0x01100005} : std::vector<uint32_t>{0x01080008, 0x01100010};
  } else {
    d->mMediaTypes = {mono ? 0x01080000u : 0x01080008u};
  }
}

// ================================================================ CIMX290_WDR

CIMX290_WDR::CIMX290_WDR(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
  // This driver powers up through the stored recipe rather than a PowerUp override: FPGA reset on
  // model 201, bus address 0 and the shared bus wait.
  mPowerUp = {kWdrResets, kWdrBusAddress, kWdrBusMode, kBusWaitMs};
  // Off model 201 a soft trigger returns CAMERA_STATUS_UNSUPPORTED.
  mSoftTrigger = {.models = kWdrModels, .elsewhere = CAMERA_STATUS_UNSUPPORTED};
  SetIdentity("IMX290C WDR");
  mSensorOption = 15;
  mFrameSpeed = 2;
  SetCapabilityLimits({.aeTargetMin = 1, .aeTargetMax = 100, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = 8640, .maxHeight = 1080, .minHeight = 32,
                       .maxWidth = 1920, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(0x01080008);
}

bool CIMX290_WDR::OnOwnModel() const { return ModelIn(kWdrModels); }
bool CIMX290_WDR::RunsOnModel(DeviceModelCode model) const { return kWdrModels.Contains(model); }

int CIMX290_WDR::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // BeginInitSensor runs first, so other models are refused only after it.
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  if ((status = Hw()->SetSensorClock(imx290_wdr::kClock)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  SleepMs(10);
  SleepMs(20);
  // The data-format word combines the chosen format with the init flag.
  if ((status = Hw()->SetDataFormat(static_cast<uint16_t>(mDataFormat | kDataFormatInit))) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  if ((status = Hw()->WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(1000);  // the processing stage boots behind the sensor
  // The window is stored and resolved only after the one-second wait, and the stage setup list
  // follows it.
  SetRoi(&params->mResolution);
  ApplyWindowRequest();
  // The stage acknowledges each write; a missed one is set again by the next change.
  for (const RegisterEntry& e : imx290_wdr::kStageSetup) WriteReg(e.mAddress, e.mValue);
  SetFrameSpeed(params->mFrameSpeedParam);
  SleepMs(10);
  return SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                          FrameBufferMode(params->mRingMode));
}

int CIMX290_WDR::SetFrameSpeed(int) {
  // The stage fixes its own timing: one line is 20 us at every speed.
  mLinePeriodNs = kWdrLinePeriodNs;
  // 20000 ns gives a line time of 20 us.
  mLineTimeUs = kWdrLinePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290_WDR::SetExposureLines(uint32_t lines) {
  // Lines convert through the stored line period: 50 lines at 20000 ns are 1000 us.
  const double ns = static_cast<double>(lines) * mLinePeriodNs;
  const double us = ns / 1000.0;
  // A shutter step is written only without WDR; in WDR mode the time is only stored.
  if (mWdrMode == 0) {
    uint16_t step = imx290_wdr::kShutterStepLongest;
    // The first row whose bound exceeds the time gives the step; a time at or above every bound
    // keeps the longest step.
    for (const auto& row : imx290_wdr::kShutterSteps) {
      if (us < row.belowUs) {
        step = row.step;
        break;
      }
    }
    // 0x803D is cleared before 0x803C takes the step; neither write is checked, and success is
    // returned regardless.
    WriteReg(0x803D, 0);
    WriteReg(0x803C, step);
  }
  mExposureTimeUs = us;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290_WDR::SetExposureTime(double microseconds) { return SetExposureTimeMin1(microseconds); }

int CIMX290_WDR::SetAnalogGain(int gain) {
  // Clamped to the capability's gain range and stored; nothing is written to the sensor.
  mAnalogGain = std::clamp(gain, mCapability.mGainMin, mCapability.mGainMax);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290_WDR::SetBlackLevel(int level) { return StoreBlackLevel(level); }

int CIMX290_WDR::SetWdr(int mode) {
  // 0x8168 takes 3 for any non-zero mode and 0 otherwise. The mode is stored before SetWdrParam,
  // which branches on it, so the kept parameter is re-sent to the registers of the new mode.
  WriteReg(0x8168, mode != 0 ? 3 : 0);
  mWdrMode = mode != 0 ? 1 : 0;
  SetWdrParam(mWdrParam);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290_WDR::GetWdr(int* mode) {
  if (mode == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *mode = mWdrMode;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290_WDR::SetWdrParam(int value) {
  const uint16_t a = static_cast<uint16_t>(value);
  if (mWdrMode) {
    // With WDR on, the value goes to 0x8090 and, after a pause, value plus 16 goes to 0x808E: 48
    // gives 64.
    const RegisterEntry list[] = {{0x8090, a}, RegPause(100), {0x808E, static_cast<uint16_t>(a + 16)}};
    WriteRegs(std::span<const RegisterEntry>(list));
  } else {
    WriteReg(0x803F, a);
  }
  // The value is stored whatever the writes return, and the call always reports success.
  mWdrParam = value;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290_WDR::Img_Enable() {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  // Off model 201, this and Img_Disable do nothing and report success.
  return Hw()->SetDataFormat(static_cast<uint16_t>(mDataFormat | kDataFormatStreaming | 4));
}

int CIMX290_WDR::Img_Disable() {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  const int status = Hw()->SetDataFormat(static_cast<uint16_t>(mDataFormat | kDataFormatStandby));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX290_WDR::SetTriggerMode(int mode) {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  // Only model 201 reaches the shared trigger sequence; other models report success unchanged.
  return RunTriggerControlSequence(mode, 0xFFFF);
}

int CIMX290_WDR::GetFrameInfo(FrameHead* head) {
  return SideBySideFrameInfo(head, 1, FrameSamples::kOneByte);  // one byte per pixel
}

void CIMX290_WDR::GetDefaults(SensorDefaults* d) {
  // Only sensor type 50 fills the defaults; for any other type the structure is left untouched.
  if (d == nullptr || mSensorType != 50) return;
  d->mMono = 0;
  d->mRedGain = 100;
  d->mGreenGain = 100;
  d->mBlueGain = 100;
  d->mDefaultResolution = 15;
  d->mResolutionMask = 0x8000;
  d->mMediaTypes = {0x01080008};
  d->mWdrFlag = 1;
  d->mAeInSensor = 1;
  d->mImageDefault20 = 39;
}

// Registers both classes with the sensor factory.
QZ_REGISTER_SENSOR_CLASS(CIMX392);
QZ_REGISTER_SENSOR_CLASS(CIMX290_WDR);
