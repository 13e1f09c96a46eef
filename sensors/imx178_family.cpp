/*
 * Implements the CIMX178 and CIMX225 drivers on SensorDriverBase and registers both with the
 * sensor factory. Each constructor fills the base's power-up recipe, soft-trigger model set,
 * timing table and capability limits. InitSensor then finds the device model's row, programs the
 * clock, pushes fixed register lists and the window, picks frame lengths, and sets up the frame
 * buffer. Frame speed, exposure and gain work on shared timing members (mLineLength, mFrameLength,
 * mPixelClock), which the base turns into a line period. On IMX225 model 8, mSlowClockBit and
 * mSavedLineLength carry state between exposure calls, so they are reset in InitSensor before any
 * exposure is set.
 */
#include "sensors/imx178_family.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx178_family_regs.h"

using namespace imx178_family;

namespace {

// The bus address, mode and wait are shared by both drivers' mPowerUp descriptions.
constexpr uint8_t kBusAddress = 0x34;
constexpr uint8_t kBusMode = 0x12;
constexpr uint32_t kBusWaitMs = 20;
// These media type codes are offered by GetDefaults; the constructors select the 8-bit Bayer one
// as the starting pixel format.
constexpr uint32_t kBayerGr8 = 0x01080008;
constexpr uint32_t kBayerGr12 = 0x01100010;
constexpr uint32_t kMono8 = 0x01080000;
constexpr uint32_t kMono12 = 0x01100005;

// ---- IMX178 ----
constexpr SensorTypeCode kImx178Colour = 17;
// GetDefaults tests against the mono code; SetBlackLevel writes only for the colour code.
constexpr SensorTypeCode kImx178Mono = 21;
// This set backs OnOwnModel, RunsOnModel and the soft-trigger models, so a model added here also
// needs a reset recipe below and a row in kImx178Models.
constexpr ModelSet kImx178ModelSet = Models(104, 110, 201, 203, 205);
// There is one recipe per model group: models 104 and 110 pulse different GPIO lines, and the
// other three reset through an FPGA pulse.
constexpr ResetRecipe kImx178Resets[] = {
    {.models = Models(104), .steps = {GpioPulse(28)}},
    {.models = Models(110), .steps = {GpioPulse(29)}},
    {.models = Models(201, 203, 205), .steps = {FpgaPulse()}},
};

// ---- IMX225 ----
constexpr SensorTypeCode kImx225Colour = 51;
// Model 8 is the slow-clock model, with its own exposure and frame-speed paths.
constexpr ModelSet kImx225ModelSet = Models(8, 100, 201);
constexpr ResetRecipe kImx225Resets[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(201), .steps = {FpgaPulse()}},
    {.models = Models(8), .steps = {GpioPulse(23)}},
};
// This is the 17-bit frame-length ceiling that model 8's slowest speed doubles up to.
constexpr uint32_t kImx225MaxFrame = 0x1FFFF;
// On this model SetExposureTime takes the slow-clock path and the exposure limit is recomputed
// from the line time.
constexpr DeviceModelCode kSlowClockModel = 8;
// A request strictly above this value moves onto the slow clock; one at or below it returns to the
// normal clock.
constexpr double kSlowClockThresholdUs = 20000000.0;  // 20 s
constexpr uint32_t kSlowPixelClock = 1000000;
// This is restored as the pixel clock on leaving the slow clock, before WriteNormalClock may halve
// it for 12-bit output.
constexpr uint32_t kModel8PixelClock = 96000000;
constexpr uint16_t kSlowClockBit = 0x1000;
// LimitSlowClockExposure divides this by the line time in microseconds.
constexpr double kLongestExposureUs = 2000000000.0;   // the exposure limit on model 8, in us
constexpr double kShutterCountLimit = 131068.0;       // lines the shutter counts on the slow path
// This is a little under the count limit, so a stretched exposure lands just inside what the
// shutter can count.
constexpr double kStretchDivisor = 131056.0;          // lines a stretched line length aims at
// The cap matches WriteLineLength, which keeps 8 low bits and 6 high bits.
constexpr uint32_t kMaxLineLength = 0x3FFF;           // 14 bits of 0x301B/0x301C
constexpr uint8_t kHighGainBit = 0x10;

// This is a linear search that returns nullptr for a model without a row; every caller then
// returns CAMERA_STATUS_UNSUPPORTED.
const Imx178ModelRow* FindImx178Row(DeviceModelCode model) {
  for (const Imx178ModelRow& row : kImx178Models) {
    if (row.model == model) return &row;
  }
  return nullptr;
}

const Imx225ModelRow* FindImx225Row(DeviceModelCode model) {
  for (const Imx225ModelRow& row : kImx225Models) {
    if (row.model == model) return &row;
  }
  return nullptr;
}

// A missing hardware interface reports not-initialized instead of programming the clock.
int CallClock(imginf* hw, const SensorClockSetting& clock) {
  if (hw == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  return hw->SetSensorClock(clock);
}

// Gain code in 0.1 dB of a gain already clamped to at least x1 (1000).
uint32_t GainCode(int32_t gain) {
  // Worked values: 1000 gives 0, 2000 gives 20·log10(2)·10 ≈ 60.2, and 30000 gives about 295.4,
  // before conversion.
  return SaturateToUint32(20.0 * std::log10(static_cast<double>(gain) / 1000.0) * 10.0);
}

// Taking the max of min and max keeps std::clamp's low bound no higher than its high bound, even
// if limits were set inverted. For example, 0 becomes 1000.
int32_t ClampGain(int gain, const SensorCapability& cap) {
  // A gain below x1 has no code (its logarithm is negative, and 0 has none at all):
  // it is raised to the minimum as a gain above the maximum is lowered to it.
  return std::clamp<int32_t>(gain, cap.mGainMin, std::max(cap.mGainMin, cap.mGainMax));
}

// Lines for ns at the line period, + 0.5 for rounding; unbounded (the caller
// saturates). A zero or unset period makes any positive exposure "as long as possible".
double LinesFor(double ns, double periodNs) {
  // The negated test also catches a NaN period. Example: 10000 ns at a 25 ns period gives 400.5,
  // which the caller turns into 400 lines.
  if (!(periodNs > 0.0)) return ns > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
  return ns / periodNs + 0.5;
}

}  // namespace

// ================================================================ CIMX178

CIMX178::CIMX178(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
  // The reset recipes are picked by the current model at PowerUp.
  mPowerUp = {kImx178Resets, kBusAddress, kBusMode, kBusWaitMs};
  mSoftTrigger = {.models = kImx178ModelSet};
  mTiming = &kImx178Timing;
  SetIdentity("IMX178");
  mSensorOption = 20;
  mPixelClock = 54000000;
  // Speed 2 and the 54 MHz clock hold only until InitSensor takes both from the model row.
  mFrameSpeed = 2;
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = 16384, .maxHeight = 2048, .minHeight = 32,
                       .maxWidth = 3072, .minWidth = 32, .decimation = 3});
  SelectPixelFormat(kBayerGr8);
}

// OnOwnModel checks the device in use, while RunsOnModel checks a model passed in by the factory.
bool CIMX178::OnOwnModel() const { return ModelIn(kImx178ModelSet); }
bool CIMX178::RunsOnModel(DeviceModelCode model) const { return kImx178ModelSet.Contains(model); }

int CIMX178::WriteWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  // lo keeps 8 bits and hi keeps 4, so each window value is 12 bits; bits above 4095 are dropped.
  auto lo = [](uint16_t v) { return static_cast<uint16_t>(v & 0xFF); };
  auto hi = [](uint16_t v) { return static_cast<uint16_t>((v >> 8) & 0xF); };
  const RegisterEntry list[] = {
      {0x319C, lo(x)},      {0x319D, hi(x)},      {0x319E, lo(width)}, {0x319F, hi(width)},
      {0x31A0, lo(y)},      {0x31A1, hi(y)},      {0x31A2, lo(height)}, {0x31A3, hi(height)},
      {0x31A4, 1},          {0x31A5, 1},
  };
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX178::InitSensor(const SensorInitParams* params) {
  // Any failure stops initialisation at that step and returns its status.
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Depth mode 0 means 12-bit output and 1 means 8-bit.
  mBitDepthMode = TwelveBit() ? 0 : 1;
  const Imx178ModelRow* row = FindImx178Row(CurrentModel());
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  const bool twelve = TwelveBit();

  // Rows without setsClock leave the sensor clock as it is but still supply the pixel clock below.
  if (row->setsClock) {
    status = CallClock(Hw(), twelve ? row->clock12 : row->clock8);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  // The timing that SetFrameSpeed derives uses this clock, so it must be set before the frame
  // speed.
  mPixelClock = twelve ? row->pixelClock12 : row->pixelClock8;
  SleepMs(20);
  mFormatExtraBits = row->formatExtraBits;
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;

  // The window must be in force before the lists, because WriteWindow and SetupFrameBuffer read
  // mWindowX/Y and the sensor and image sizes.
  SetRoi(&params->mResolution);
  ApplyRoi();
  if ((status = WriteRegs(std::span<const RegisterEntry>(kImx178StartUp))) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(std::span<const RegisterEntry>(kImx178ClearSync))) != CAMERA_STATUS_SUCCESS) return status;
  // The crop window is best effort: the FPGA keeps the frame geometry either way.
  WriteWindow(mWindowX, mWindowY, static_cast<uint16_t>(mSensorWidth + 4), static_cast<uint16_t>(mSensorHeight + 4));
  // The 1080 output mode is chosen only for exactly 1920 x 1080; every other size, including
  // presets, takes the other list.
  const bool full1080 = mImageWidth == 1920 && mImageHeight == 1080;
  status = WriteRegs(std::span<const RegisterEntry>(full1080 ? kImx178OutputMode1080 : kImx178OutputModeOther));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  status = WriteRegs(std::span<const RegisterEntry>(twelve ? kImx178BitDepth12 : kImx178BitDepth8));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Model 205 has its own output lists for both depths.
  if (row->model == 205) {
    status = WriteRegs(std::span<const RegisterEntry>(twelve ? kImx178Output12Model205 : kImx178Output8Model205));
  } else {
    status = WriteRegs(std::span<const RegisterEntry>(twelve ? kImx178Output12 : kImx178Output8));
  }
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // The status is ignored on purpose: an out-of-range speed returns before changing anything.
  SetFrameSpeed(params->mFrameSpeedParam);  // an unknown speed keeps the lengths in force
  SleepMs(10);
  // The frame buffer starts at column 1, row 17 of the sensor image.
  status = SetupFrameBuffer(1, 17, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteRegs(std::span<const RegisterEntry>(kImx178Final));
}

int CIMX178::SetFrameSpeed(int speed) {
  const Imx178ModelRow* row = FindImx178Row(CurrentModel());
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  // The speed indexes a three-entry frameLength array, so the range is checked before any member
  // changes.
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  // The line length follows the bit depth and the frame length follows the speed.
  mLineLength = TwelveBit() ? row->lineLength12 : row->lineLength8;
  mFrameLength = row->frameLength[speed];
  mFrameSpeed = speed;
  return WriteFrameTiming();
}

int CIMX178::SetAnalogGain(int gain) {
  // The base converts and writes the gain through the low and high gain registers.
  return SetAnalogGainDecibel(gain, kImx178GainLow, kImx178GainHigh);
}

int CIMX178::SetBlackLevel(int level) {
  // The level is stored even on the mono sensor, so later reads see it.
  mBlackLevel = level & 0xFF;
  // The monochrome sensor keeps its own black level; only the colour one is written.
  if (mSensorType != kImx178Colour) return CAMERA_STATUS_SUCCESS;
  return WriteReg(kImx178BlackLevel, static_cast<uint16_t>(level & 0xFF));
}

int CIMX178::Img_Enable() {
  int status = CAMERA_STATUS_SUCCESS;
  // On its own models the data-format word switches to streaming first, and then standby and stop
  // are released; on other models only the two sensor registers are written.
  if (OnOwnModel() && (status = WriteDataFormatWord(kDataFormatStreaming)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(kImx178Standby, 0)) != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(kImx178Stop, 0);
}

int CIMX178::Img_Disable() {
  // On a foreign model nothing is written and success is returned.
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(kImx178Standby, 7)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(kImx178Stop, 1)) != CAMERA_STATUS_SUCCESS) return status;
  // The format flag is cleared last, and only after every write has succeeded.
  Hw()->SetFormatFlag(0);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX178::SetTriggerMode(int mode) {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  return RunTriggerControlSequence(mode);
}

void CIMX178::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // The mono sensor gets neutral 100 gains, while colour gets raised red and blue defaults.
  const bool mono = mSensorType == kImx178Mono;
  d->mMono = mono ? 1 : 0;
  d->mRedGain = mono ? 100 : 172;
  d->mGreenGain = 100;
  d->mBlueGain = mono ? 100 : 187;
  d->mDefaultResolution = 20;
  d->mResolutionMask = 0x100850;  // presets 4, 6, 11 and 20
  if (OnOwnModel()) {
    // Own models offer 8- and 12-bit media types; any other model offers only the 8-bit one.
    d->mMediaTypes = mono ? std::vector<uint32_t>{kMono8, kMono12} : std::vector<uint32_t>{kBayerGr8, kBayerGr12};
  } else {
    d->mMediaTypes = {mono ? kMono8 : kBayerGr8};
  }
}

// ================================================================ CIMX225

CIMX225::CIMX225(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
  mPowerUp = {kImx225Resets, kBusAddress, kBusMode, kBusWaitMs};
  mSoftTrigger = {.models = kImx225ModelSet};
  mTiming = &kImx225Timing;
  SetIdentity("IMX225");
  mSensorOption = 5;
  // The constructor clock holds until InitSensor takes the row's pixel clock.
  mPixelClock = 37125000;
  mFrameSpeed = 2;
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = 7680, .maxHeight = 960, .minHeight = 32,
                       .maxWidth = 1280, .minWidth = 32, .decimation = 3});
  SelectPixelFormat(kBayerGr8);
}

bool CIMX225::OnOwnModel() const { return ModelIn(kImx225ModelSet); }
bool CIMX225::RunsOnModel(DeviceModelCode model) const { return kImx225ModelSet.Contains(model); }

// The kept preset index (mRoiIndex) selects the readout branch in InitSensor.
int CIMX225::SetRoi(const ResolutionEntry* roi) { return SetRoiWithIndex(roi); }

void CIMX225::ApplyRoi() {
  ApplyWindowRequest();
  // The offsets are stored for WriteWindow, which InitSensor calls with them.
  mReadoutRow = static_cast<uint16_t>(mWindowY + 8);
  mReadoutColumn = static_cast<uint16_t>(mWindowX + 24);
}

int CIMX225::WriteWindow(uint16_t column, uint16_t row, uint16_t width, uint16_t height) {
  // Small windows are padded to the minimum read size. For example, width 320 becomes 324 and then
  // 372, and height 240 becomes 304. The row and height keep 10 bits and the column and width keep
  // 11.
  const uint16_t h = std::max<uint16_t>(height, 304);
  const uint16_t w = std::max<uint16_t>(static_cast<uint16_t>(width + 4), 372);
  const RegisterEntry list[] = {
      {0x3036, 0x10},
      {0x3038, static_cast<uint16_t>(row & 0xFF)},    {0x3039, static_cast<uint16_t>((row >> 8) & 3)},
      {0x303A, static_cast<uint16_t>(h & 0xFF)},      {0x303B, static_cast<uint16_t>((h >> 8) & 3)},
      {0x303C, static_cast<uint16_t>(column & 0xFF)}, {0x303D, static_cast<uint16_t>((column >> 8) & 7)},
      {0x303E, static_cast<uint16_t>(w & 0xFF)},      {0x303F, static_cast<uint16_t>((w >> 8) & 7)},
  };
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX225::WriteNormalClock() {
  if (TwelveBit()) {
    const int status = WriteRegs(std::span<const RegisterEntry>(kImx225Clock12));
    if (status != CAMERA_STATUS_SUCCESS) return status;
    // The halving acts on whatever mPixelClock holds, so callers set the full-rate clock first, as
    // InitSensor and the slow-clock return do.
    mPixelClock /= 2;
    return CAMERA_STATUS_SUCCESS;
  }
  return WriteRegs(std::span<const RegisterEntry>(kImx225Clock8));
}

int CIMX225::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // This clears any line saved by a stretch in an earlier session, so it is not restored onto the
  // new timing.
  mSavedLineLength = 0;
  const DeviceModelCode model = CurrentModel();
  const Imx225ModelRow* row = FindImx225Row(model);
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  // Model 8 always reads the sensor out with the 12-bit AD depth.
  mBitDepthMode = !TwelveBit() && model != kSlowClockModel ? 1 : 0;

  if (row->setsClock) {
    status = CallClock(Hw(), mBitDepthMode == 0 ? row->clockAdc12 : row->clockAdc10);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  mPixelClock = row->pixelClock;
  // The sensor always starts on the normal clock, so the slow-clock path sees a clean state.
  mSlowClockBit = 0;
  SleepMs(20);
  mFormatExtraBits = row->formatExtraBits;
  if ((status = WriteDataFormat(kDataFormatInit)) != CAMERA_STATUS_SUCCESS) return status;
  // The data format and trigger control are reset before any sensor register list is written.
  if ((status = Hw()->WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  ApplyRoi();
  if ((status = WriteRegs(std::span<const RegisterEntry>(kImx225StartUp))) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteNormalClock()) != CAMERA_STATUS_SUCCESS) return status;
  status = WriteRegs(std::span<const RegisterEntry>(mBitDepthMode == 0 ? kImx225Adc12 : kImx225Adc10));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // Readout mode and lengths by the requested preset: 640 x 480 and 1280 x 720 have
  // their own; any other window is read from the full readout with lengths that
  // follow its size.
  int startColumn = 5;
  int startRow = 17;
  switch (mRoiIndex) {
    case 1:
      status = WriteRegs(std::span<const RegisterEntry>(kImx225Readout640));
      mFrameLength = 550;
      mLineLength = 9000;
      startColumn = 9;
      startRow = 13;
      break;
    case 4:
      status = WriteRegs(std::span<const RegisterEntry>(kImx225Readout720));
      mFrameLength = 750;
      mLineLength = 4500;
      startColumn = 17;
      startRow = 11;
      break;
    default:
      status = WriteRegs(std::span<const RegisterEntry>(kImx225ReadoutWindow));
      // Example: 1280 x 960 gives 1100 and 4500; 320 x 240 gives 275 and 1125, which are raised to
      // 348 and 2250.
      mFrameLength = std::max<uint32_t>(uint32_t{mImageHeight} * 1100 / 960, 348);
      mLineLength = std::max<uint32_t>(uint32_t{mImageWidth} * 4500 / 1280, 2250);
      break;
  }
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(std::span<const RegisterEntry>(kImx225BlackLevelZero))) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  // On model 8 this scales the lengths just chosen instead of replacing them.
  SetFrameSpeed(params->mFrameSpeedParam);  // an unknown speed keeps the lengths chosen above
  // The readout window uses the image size, and its status is not checked.
  WriteWindow(mReadoutColumn, mReadoutRow, mImageWidth, mImageHeight);
  SleepMs(10);
  status = SetupFrameBuffer(startColumn, startRow, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(std::span<const RegisterEntry>(kImx225Final))) != CAMERA_STATUS_SUCCESS) return status;
  // Gain x1 and 2000 lines are the starting values, and their statuses are ignored.
  SetAnalogGain(1000);
  SetExposureLines(2000);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX225::WriteLineLength() {
  // The line length keeps 14 bits: 8 in 0x301B and 6 in 0x301C.
  const uint32_t h = mLineLength;
  const RegisterEntry list[] = {{0x301B, static_cast<uint16_t>(h & 0xFF)},
                                {0x301C, static_cast<uint16_t>((h >> 8) & 0x3F)}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

void CIMX225::RecomputeTimingAndLimit() {
  RecomputeTiming();
  LimitSlowClockExposure();
}

void CIMX225::LimitSlowClockExposure() {
  if (CurrentModel() == kSlowClockModel) {
    // Example: a 30 µs line time allows 2e9 / 30 ≈ 66,666,667 lines.
    mCapability.mExposureLinesMax = SaturateToUint32(kLongestExposureUs / mLineTimeUs);
  }
}

int CIMX225::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  const Imx225ModelRow* row = FindImx225Row(model);
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  // Model 8 scales the lengths in force, so each call acts on the result of the last. The
  // frame-rate select still comes from the row.
  if (model == kSlowClockModel) {
    // The lengths InitSensor chose for the window are scaled: the fastest speed
    // halves the line, the slowest doubles the frame (within the 17-bit frame length).
    if (speed == 2) mLineLength /= 2;
    // Doubling in 64 bits cannot overflow before the 17-bit cap applies.
    if (speed == 0) mFrameLength = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{mFrameLength} * 2, kImx225MaxFrame));
  } else {
    mLineLength = row->lineLength[speed];
    // Rows flagged for 12-bit double the frame for 12-bit output only.
    mFrameLength = row->frameLength[speed] * (row->doubleFrameFor12Bit && TwelveBit() ? 2u : 1u);
  }
  mFrameSpeed = speed;
  // Writing the row's value also drops any high-gain bit set before.
  mFrameRateSelect = row->frameRateSelect[speed];
  int status = WriteReg(kImx225FrameRateSelect, mFrameRateSelect);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteFrameTiming()) != CAMERA_STATUS_SUCCESS) return status;
  // The limit is recomputed after the timing write, so it follows the new line time.
  LimitSlowClockExposure();
  return CAMERA_STATUS_SUCCESS;
}

int CIMX225::SetExposureTime(double microseconds) {
  if (CurrentModel() == kSlowClockModel) return SetExposureTimeSlowClock(microseconds);
  return SensorDriverBase::SetExposureTime(microseconds);
}

int CIMX225::StopSensor() {
  // Standby is entered, then master mode is set after a 10 ms wait; RestartSensor undoes both with
  // a 20 ms wait.
  int status = WriteReg(kImx225Standby, 1);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  return WriteReg(kImx225Master, 1);
}

int CIMX225::RestartSensor() {
  int status = WriteReg(kImx225Standby, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(20);
  return WriteReg(kImx225Master, 0);
}

// Three cases set the line count: crossing above 20 s switches to the 1 MHz clock, crossing back
// restores the normal clock, and otherwise only the count changes. After a switch the sensor is
// restarted. In every case the line may then be stretched or restored before the lines are
// written.
int CIMX225::SetExposureTimeSlowClock(double microseconds) {
  const double ns = microseconds * 1000.0;
  int status = CAMERA_STATUS_SUCCESS;
  double lines = 0.0;
  bool restart = false;
  if (microseconds > kSlowClockThresholdUs && mSlowClockBit == 0) {
    // Onto the 1 MHz clock: the stream stops while the sensor changes clock.
    if ((status = WriteDataFormat(kDataFormatInit)) != CAMERA_STATUS_SUCCESS) return status;
    // The bit and clock are set before the timing is recomputed, so the line period reflects 1
    // MHz.
    mSlowClockBit = kSlowClockBit;
    mPixelClock = kSlowPixelClock;
    if ((status = StopSensor()) != CAMERA_STATUS_SUCCESS) return status;
    if ((status = WriteRegs(std::span<const RegisterEntry>(kImx225ClockSlow))) != CAMERA_STATUS_SUCCESS) return status;
    RecomputeTimingAndLimit();
    lines = LinesFor(ns, mLinePeriodNs);
    if ((status = WriteDataFormat(kDataFormatStreaming)) != CAMERA_STATUS_SUCCESS) return status;
    restart = true;
  } else if (microseconds <= kSlowClockThresholdUs && mSlowClockBit != 0) {
    // Back to the normal clock.
    if ((status = WriteDataFormat(kDataFormatInit)) != CAMERA_STATUS_SUCCESS) return status;
    mSlowClockBit = 0;
    mPixelClock = kModel8PixelClock;
    if ((status = StopSensor()) != CAMERA_STATUS_SUCCESS) return status;
    // WriteNormalClock runs after the 96 MHz clock is restored, so 12-bit output halves that
    // value.
    if ((status = WriteNormalClock()) != CAMERA_STATUS_SUCCESS) return status;
    RecomputeTimingAndLimit();
    lines = LinesFor(ns, mLinePeriodNs);
    if ((status = WriteDataFormat(kDataFormatStreaming)) != CAMERA_STATUS_SUCCESS) return status;
    SleepMs(10);
    restart = true;
  } else {
    lines = LinesFor(ns, mLinePeriodNs);
    // At least 2 lines are used; an unchanged count returns without writing, leaving the line
    // length as it is.
    if (!(lines >= 2.0)) lines = 2.0;  // also a NaN request
    if (SaturateToUint32(lines) == mExposureLines) return CAMERA_STATUS_SUCCESS;
  }
  // Only a clock switch restarts the sensor, after the stream was set back to streaming.
  if (restart && (status = RestartSensor()) != CAMERA_STATUS_SUCCESS) return status;

  // The shutter counts at most 131068 lines: longer exposures stretch the line instead.
  auto stretch = [&](double divisor) -> int {
    // This is the line length in clocks that makes ns span divisor lines. For example, 30 s at a
    // 1000 ns clock period over 131056 lines gives about 228.9, so 228.
    const double length = ns / divisor / mClockPeriodNs;
    mLineLength = length >= kMaxLineLength ? kMaxLineLength : SaturateToUint32(length);
    const int result = WriteLineLength();
    if (result != CAMERA_STATUS_SUCCESS) return result;
    RecomputeTimingAndLimit();
    lines = LinesFor(ns, mLinePeriodNs);
    return CAMERA_STATUS_SUCCESS;
  };
  // Below the limit, a line saved by an earlier stretch is restored; if the count at that line
  // then exceeds the limit, the line is saved again and stretched to exactly the count limit.
  if (lines < kShutterCountLimit) {
    if (mSavedLineLength != 0) {
      mLineLength = mSavedLineLength;
      mSavedLineLength = 0;
      if ((status = WriteLineLength()) != CAMERA_STATUS_SUCCESS) return status;
      RecomputeTimingAndLimit();
      lines = LinesFor(ns, mLinePeriodNs);
      if (lines > kShutterCountLimit) {
        mSavedLineLength = mLineLength;
        if ((status = stretch(kShutterCountLimit)) != CAMERA_STATUS_SUCCESS) return status;
      }
    }
  } else {
    // Only the first stretch saves the line, so the unstretched length survives repeated
    // stretches.
    if (mSavedLineLength == 0) mSavedLineLength = mLineLength;
    if ((status = stretch(kStretchDivisor)) != CAMERA_STATUS_SUCCESS) return status;
  }
  // The lines go through SetExposureLines, which writes the shutter for the final line period.
  return SetExposureLines(SaturateToUint32(lines));
}

int CIMX225::SetAnalogGain(int gain) {
  const int32_t g = ClampGain(gain, mCapability);
  const uint32_t code = GainCode(g);
  // The code is split into 8 low bits and 2 high bits; the largest code, 295, fits in 10 bits.
  int status = WriteReg(kImx225GainLow, static_cast<uint16_t>(code & 0xFF));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(kImx225GainHigh, static_cast<uint16_t>((code >> 8) & 3))) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  // The code and gain are stored only after the gain writes succeed.
  mGainCode = code;
  // The high-gain bit is always cleared, whatever the gain.
  mFrameRateSelect = static_cast<uint8_t>(mFrameRateSelect & ~kHighGainBit);
  if ((status = WriteReg(kImx225FrameRateSelect, mFrameRateSelect)) != CAMERA_STATUS_SUCCESS) return status;
  mAnalogGain = g;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX225::SetBlackLevel(int level) {
  mBlackLevel = level & 0xFF;
  // Only the colour sensor writes the black level, with the high byte 0x300B zeroed.
  if (mSensorType != kImx225Colour) return CAMERA_STATUS_SUCCESS;
  const int status = WriteReg(0x300A, static_cast<uint16_t>(level & 0xFF));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(0x300B, 0);
}

int CIMX225::Img_Enable() {
  int status = CAMERA_STATUS_SUCCESS;
  if (OnOwnModel() && (status = WriteDataFormat(kDataFormatStreaming)) != CAMERA_STATUS_SUCCESS) return status;
  // The sensor is released from standby and master mode even on a foreign model.
  return RestartSensor();
}

int CIMX225::Img_Disable() {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  // The stream is set to standby first, then the sensor, with 10 ms and 20 ms waits.
  int status = WriteDataFormat(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteReg(kImx225Standby, 1)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(20);
  return WriteReg(kImx225Master, 1);
}

int CIMX225::SetTriggerMode(int mode) {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  return RunTriggerControlSequence(mode);
}

void CIMX225::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  d->mMono = 0;
  d->mRedGain = 100;
  d->mGreenGain = 100;
  d->mBlueGain = 100;
  d->mDefaultResolution = 5;
  d->mResolutionMask = 0x32;  // presets 1, 4 and 5
  // Own models offer both depths; others get only 8-bit Bayer.
  if (OnOwnModel()) {
    d->mMediaTypes = {kBayerGr8, kBayerGr12};
  } else {
    d->mMediaTypes = {kBayerGr8};
  }
}

// Registration lets the factory create either driver by its sensor code.
QZ_REGISTER_SENSOR_CLASS(CIMX178);
QZ_REGISTER_SENSOR_CLASS(CIMX225);
