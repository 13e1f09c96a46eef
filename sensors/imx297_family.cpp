/*
 * Drives three sensors (IMX297, IMX296 and IMX287) through one base class whose Traits fix each
 * class's register block base, the models it programs and its defaults, so every sensor register
 * is the block base plus an offset. Each InitSensor runs StartInit with its own clock rows, then
 * sets the window, writes its register lists, sets the frame length and calls its own
 * SetFrameSpeed. That SetFrameSpeed sets the line length and hands over to FinishFrameSpeed, which
 * runs the AdjustFrameLength and BeforeTimingList hooks. mTriggerActive, set by SetTriggerMode,
 * decides whether SetExposureTime gives exposure lines or microseconds for the FPGA's trigger
 * timer.
 */
#include "sensors/imx297_family.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx297_family_regs.h"

using namespace imx297_family;

namespace {

// Offsets from the class's block base.
constexpr uint16_t kStandby = 0x000;
constexpr uint16_t kMaster = 0x00A;
constexpr uint16_t kTriggerSlave = 0x00B;
constexpr uint16_t kShutter = 0x08D;
constexpr uint16_t kTriggerMode = 0x0AE;
constexpr uint16_t kBlackLevel = 0x254;
constexpr uint16_t kWindow = 0x300;

// IMX297 and IMX287 take the low block base through their Traits, IMX296 the high one.
constexpr uint16_t kLowBase = 0x0200;
constexpr uint16_t kHighBase = 0x3000;

// FPGA timer value of a shutter restart (high word flag).
constexpr uint16_t kShutterTimerFlag = 0x400;

// Reset recipes are listed per group of model codes: a GPIO pulse on models 100 and 9, an FPGA
// pulse on model 201.
constexpr ResetRecipe kImx297Resets[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(201), .steps = {FpgaPulse()}},
    {.models = Models(9), .steps = {GpioPulse(23)}},
};
constexpr ResetRecipe kImx296Resets[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(201, 204, 205), .steps = {FpgaPulse()}},
    {.models = Models(9), .steps = {GpioPulse(23)}},
};
constexpr ResetRecipe kImx287Resets[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(110), .steps = {GpioPulse(29)}},
    {.models = Models(201, 205), .steps = {FpgaPulse()}},
};

// Keeps the low byte for an 8-bit register write, e.g. Lo(0x1234) gives 0x34.
uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFF); }

}  // namespace

// ---------------------------------------------------------------- family

CImx297Family::CImx297Family(SensorTypeCode code, CWQDevice* device, const Traits& traits, const char* name,
                             uint16_t width, uint16_t height, uint32_t linesMax)
    : SensorDriverBase(code, device), mTraits(traits), mFullWidth(width), mFullHeight(height) {
  // Soft trigger is offered on the same models whose FPGA the class programs.
  mSoftTrigger = {.models = traits.drives};
  SetIdentity(name);
  // Default pixel clock until StartInit replaces it with the hz of the model's clock row.
  mPixelClock = 74250000;
  mSensorOption = traits.resolution;
  mFrameSpeed = 2;
  mCapability = {};
  // The lines ceiling comes from the class: 4320 for the 720 x 540 sensors, 8640 for the 1440 x
  // 1080 one.
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = linesMax, .maxHeight = height, .minHeight = 32,
                       .maxWidth = width, .minWidth = 32, .decimation = 3});
}

// mBitDepthMode is chosen before BeforeClock so that a class's hook can rely on it. Any step that
// fails ends the initialisation with its status, before the clock or register writes that follow.
int CImx297Family::StartInit(const SensorInitParams* params, std::span<const ClockRow> clocks, bool writeTrigger) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mBitDepthMode = BitDepthModeForFormat();
  if ((status = BeforeClock(params)) != CAMERA_STATUS_SUCCESS) return status;
  const DeviceModelCode model = CurrentModel();
  const ClockRow* row = nullptr;
  // The loop does not stop at a match, so a later row for the same model overrides an earlier one.
  for (const ClockRow& r : clocks) {
    if (r.models.Contains(model)) row = &r;
  }
  // A model with no clock row fails with CAMERA_STATUS_UNSUPPORTED before any clock or register is
  // touched.
  if (row == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  // A row with multiplier 0 leaves the clock generator as it is and only sets the pixel clock. A
  // failing clock write is ignored when the row is not checked.
  if (row->args.multiplier != 0) {
    status = Hw()->SetSensorClock(row->args);
    if (row->checked && status != CAMERA_STATUS_SUCCESS) return status;
  }
  // The row's pixel clock is taken even when an unchecked clock write has failed.
  mPixelClock = row->hz;
  if (row->waitMs != 0) SleepMs(row->waitMs);
  mFormatExtraBits = 4;
  if ((status = WriteDataFormatWord(kDataFormatInit)) != CAMERA_STATUS_SUCCESS) return status;
  // IMX296 on model 204 passes false here and skips the trigger-control write.
  if (writeTrigger && (status = Hw()->WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;
  return CAMERA_STATUS_SUCCESS;
}

// The family level sets no line length. The subclasses override this with their own line length
// before calling FinishFrameSpeed.
int CImx297Family::SetFrameSpeed(int speed) { return FinishFrameSpeed(speed); }

// mLineLength and the base mFrameLength must already be set. A failing speed factor returns before
// the hooks run, so AdjustFrameLength scales the frame only after the speed factor has been
// applied.
int CImx297Family::FinishFrameSpeed(int speed) {
  if (const int speedStatus = MultiplyFrameLengthForSpeed(speed); speedStatus != CAMERA_STATUS_SUCCESS) {
    return speedStatus;
  }
  AdjustFrameLength();
  int status = BeforeTimingList();
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteFrameTiming();
}

// Only the low 8 bits of level are kept and stored, e.g. 0x1F0 becomes 0xF0. As a result the shift
// for the second register always yields 0.
int CImx297Family::SetBlackLevel(int level) {
  const uint16_t v = static_cast<uint16_t>(level & 0xFF);
  mBlackLevel = v;
  const int status = WriteReg(Reg(kBlackLevel), v);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(Reg(kBlackLevel + 1), static_cast<uint16_t>((v >> 8) & 0x0F));
}

// Standby is cleared first, then master after 1 ms. The wait that follows is the class's mediaMs:
// 100 ms on IMX297 and IMX296, 10 ms on IMX287.
int CImx297Family::Img_Enable() {
  int status = WriteReg(Reg(kStandby), 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(1);
  if ((status = WriteReg(Reg(kMaster), 0)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(mTraits.mediaMs);
  // On models the class does not drive, no data-format word is written.
  if (!Drives()) return CAMERA_STATUS_SUCCESS;
  return WriteDataFormatWord(kDataFormatStreaming);
}

int CImx297Family::Img_Disable() {
  // On undriven models nothing is written, and the sensor is left as it is.
  if (!Drives()) return CAMERA_STATUS_SUCCESS;
  int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(Reg(kStandby), 1)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(Reg(kMaster), 1)) != CAMERA_STATUS_SUCCESS) return status;
  // The FPGA format flag is cleared only after both sensor registers are set back to 1.
  Hw()->SetFormatFlag(0);
  return CAMERA_STATUS_SUCCESS;
}

int CImx297Family::SetTriggerMode(int mode) {
  // Modes outside 0 to 2 are ignored and report success without changing anything.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  int status;
  if (Drives() && (status = RunTriggerControlWrite(mode)) != CAMERA_STATUS_SUCCESS) return status;
  // Modes 1 and 2 both switch the sensor's trigger and slave registers on; mode 0 switches them
  // off.
  const uint16_t on = mode != 0 ? 1 : 0;
  if ((status = WriteReg(Reg(kTriggerMode), on)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(Reg(kTriggerSlave), on)) != CAMERA_STATUS_SUCCESS) return status;
  // mTriggerActive changes only once both sensor writes have succeeded. A failure therefore leaves
  // the earlier exposure path in use.
  mTriggerActive = static_cast<uint8_t>(on);
  return CAMERA_STATUS_SUCCESS;
}

int CImx297Family::GetLineTime(double* microseconds) { return GetLineTimeTriggerAware(microseconds); }

// The colour code comes from Traits and the monochrome code is the next one, e.g. 42 and 43 for
// IMX297. Any other code gets neutral gains and a resolution but no media types.
void CImx297Family::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  const bool colour = mSensorType == mTraits.colourCode;
  const bool mono = mSensorType == mTraits.colourCode + 1;
  d->mMono = mono ? 1 : 0;
  d->mRedGain = colour ? mTraits.redGain : 100;
  d->mGreenGain = 100;
  d->mBlueGain = colour ? mTraits.blueGain : 100;
  d->mDefaultResolution = mTraits.resolution;
  // A single bit at the full-size preset, e.g. preset 30 gives 0x40000000.
  d->mResolutionMask = uint64_t{1} << mTraits.resolution;
  if (!colour && !mono) return;
  // The 12-bit media type is offered only on the models listed in twelveBitModels.
  const bool twelve = ModelIn(mTraits.twelveBitModels);
  if (colour) {
    d->mMediaTypes = twelve ? std::vector<uint32_t>{0x01080008, 0x01100010} : std::vector<uint32_t>{0x01080008};
  } else {
    d->mMediaTypes = twelve ? std::vector<uint32_t>{0x01080000, 0x01100005} : std::vector<uint32_t>{0x01080000};
  }
}

// ---------------------------------------------------------------- IMX297

namespace {

// IMX297: low block base, 12-bit on models 201 and 100, colour code 42 and full-size preset 29.
constexpr CImx297Family::Traits kImx297Traits = {
    .base = kLowBase, .drives = Models(201, 100), .twelveBitModels = Models(201, 100), .mediaMs = 100,
    .colourCode = 42, .redGain = 144, .blueGain = 205, .resolution = 29};

}  // namespace

CIMX297::CIMX297(SensorTypeCode code, CWQDevice* device)
    : CImx297Family(code, device, kImx297Traits, "IMX297", 720, 540, 4320) {
  mPowerUp = {kImx297Resets, 0x00, 0x12, 20};
  mTiming = &kImx297Timing;
  SelectPixelFormat(0x01080008);
}

int CIMX297::InitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  static constexpr ClockRow kClocks[] = {
      kUsbClock,
      kGigeClock,
  };
  // Both supported models, 100 and 201, write the resting trigger control.
  int status = StartInit(params, kClocks, true);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  // ApplyWindowRequest turns the ROI just set into mWindowX and mWindowY, which the window write
  // below uses.
  ApplyWindowRequest();
  if ((status = WriteRegs(kImx297Main)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx297Second)) != CAMERA_STATUS_SUCCESS) return status;
  mLineLength = 1070;
  // A full frame uses a fixed frame length and the window-off list. A smaller window is placed at
  // its offset with 30 extra lines, e.g. 480 rows give a frame of 510.
  if (FullFrame()) {
    mFrameLength = 574;
    if ((status = WriteRegs(kWindowOffLow)) != CAMERA_STATUS_SUCCESS) return status;
  } else {
    WriteReadoutWindow(Reg(kWindow), mWindowX, mWindowY, mImageWidth, mImageHeight);  // not checked
    mFrameLength = static_cast<uint32_t>(mImageHeight) + 30;
  }
  // The status is dropped, so a speed failure still lets the frame buffer be set up.
  SetFrameSpeed(params->mFrameSpeedParam);  // not checked
  SleepMs(10);
  return SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                          FrameBufferMode(params->mRingMode));
}

int CIMX297::SetExposureTime(double us) {
  // The overhead is subtracted first. A NaN or a time below the overhead becomes 0.
  const double t = (std::isnan(us) || us < kExposureOverheadUs) ? 0.0 : us - kExposureOverheadUs;
  if (!mTriggerActive) return SetExposureLines(LinesFromTimeMin2(t));
  // The microseconds are saturated to 32 bits and split into 16-bit words, e.g. 100000 is sent as
  // low 0x86A0 and high 0x0001.
  const uint32_t timer = SaturateToUint32(t);
  return Hw()->SetTriggerTiming(static_cast<uint16_t>(timer & 0xFFFF), static_cast<uint16_t>(timer >> 16));
}

int CIMX297::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  // Only models 100 and 201 are served. On model 100 with 12-bit media the line length doubles,
  // e.g. the 1070 set by InitSensor becomes 2140.
  if (model != 100 && model != 201) return CAMERA_STATUS_UNSUPPORTED;
  if (model == 100 && TwelveBit()) mLineLength *= 2;
  return FinishFrameSpeed(speed);
}

int CIMX297::SetAnalogGain(int gain) { return SetAnalogGainDecibel(gain, kGainDbLowAlt, kGainDbHighAlt); }

// ---------------------------------------------------------------- IMX296

namespace {

// IMX296: high block base. It drives model 204 as well, but has no 12-bit media there. Colour code
// 48, preset 30.
constexpr CImx297Family::Traits kImx296Traits = {
    .base = kHighBase, .drives = Models(201, 205, 100, 9, 204), .twelveBitModels = Models(201, 205, 100, 9),
    .mediaMs = 100, .colourCode = 48, .redGain = 144, .blueGain = 205, .resolution = 30};

}  // namespace

CIMX296::CIMX296(SensorTypeCode code, CWQDevice* device)
    : CImx297Family(code, device, kImx296Traits, "IMX296", 1440, 1080, 8640) {
  mPowerUp = {kImx296Resets, 0x34, 0x12, 20};
  mTiming = &kImx296Timing;
  SelectPixelFormat(0x01080008);
}

int CIMX296::InitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  static constexpr ClockRow kClocks[] = {
      kUsbClock,
      kGigeClock,
      {.models = Models(205), .args = {}, .checked = true, .hz = 74250000, .waitMs = 0},
      {.models = Models(9), .args = {.multiplier = 1, .inputDivider = 8, .out0Divider = 128},
       .checked = false, .hz = 37125000, .waitMs = 20},
      {.models = Models(204), .args = {.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                       .out2Divider = 48, .out3Divider = 12, .out4Divider = 8, .out5Divider = 27},
       .checked = true, .hz = 18562500,
       .waitMs = 20},
  };
  // Model 204's channel selection runs in BeforeClock, ahead of its 18.5625 MHz clock. That model
  // skips the trigger-control write.
  int status = StartInit(params, kClocks, CurrentModel() != 204);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyWindowRequest();
  if ((status = WriteRegs(kImx296Main)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx296Second)) != CAMERA_STATUS_SUCCESS) return status;
  mLineLength = 1120;
  if (FullFrame()) {
    mFrameLength = 1118;
    if ((status = WriteRegs(kWindowOffHigh)) != CAMERA_STATUS_SUCCESS) return status;
  } else {
    // The readout window is 4 columns and 4 rows larger than the image, e.g. 640 x 480 is read as
    // 644 x 484.
    WriteReadoutWindow(Reg(kWindow), mWindowX, mWindowY, static_cast<uint16_t>(mImageWidth + 4),
                       static_cast<uint16_t>(mImageHeight + 4));  // not checked
    mFrameLength = static_cast<uint32_t>(mImageHeight) + 30;
  }
  SetFrameSpeed(params->mFrameSpeedParam);  // not checked
  SleepMs(10);
  // The channels sit side by side, so the buffer width is the channel count times the image width,
  // e.g. 4 x 1440 = 5760. The result is truncated to 16 bits.
  const int width = static_cast<uint16_t>(mChannelCount * mImageWidth);
  return SetupFrameBuffer(1, 0, width, mImageHeight, mSensorWidth, mSensorHeight, FrameBufferMode(params->mRingMode));
}

// Runs only on model 204, before the clock is set. An empty selection fails with
// CAMERA_STATUS_BAD_ARGUMENT before anything is written.
int CIMX296::BeforeClock(const SensorInitParams* params) {
  if (CurrentModel() != 204) return CAMERA_STATUS_SUCCESS;
  // Up to four channels side by side; the request's mask is read as its low four bits
  // (the caller's record is read-only here).
  const uint32_t mask = static_cast<uint32_t>(params->mChannelMask) & 0xF;
  // One channel per set bit, e.g. a mask of 0x1B is read as 0xB, which gives 3 channels.
  mChannelCount = static_cast<uint8_t>(std::popcount(mask));
  if (mChannelCount == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  Hw()->WriteFpgaReg(37, mask);  // not checked: the selection is best effort
  return CAMERA_STATUS_SUCCESS;
}

// A stretched frame gets the fixed timer value 8 with the flag set. Otherwise the value is the
// shutter line plus 4, which wraps past the frame end.
void CIMX296::BeforeExposureWrite(uint32_t shutter, uint32_t frameLength, bool stretched) {
  if (stretched) {
    Hw()->SetTriggerTiming(8, kShutterTimerFlag);
    return;
  }
  // The FPGA restarts the exposure four lines after the shutter, within the frame.
  uint32_t t = shutter + 4;
  // e.g. shutter 1116 in a 1118-line frame gives 1120, which wraps to 2.
  if (t > frameLength) t -= frameLength;
  // The flag word also carries bits 16 to 23 of the line count.
  Hw()->SetTriggerTiming(static_cast<uint16_t>(t & 0xFFFF), static_cast<uint16_t>(kShutterTimerFlag | ((t >> 16) & 0xFF)));
}

int CIMX296::SetExposureTime(double microseconds) { return SetExposureTimeTriggerAware(microseconds); }

// Model 204 is supported here even though it has no 12-bit media types. On models 100 and 204,
// 12-bit doubles the 1120 line length.
int CIMX296::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  if (!ModelIn(Models(100, 204, 201, 205, 9))) return CAMERA_STATUS_UNSUPPORTED;
  if ((model == 100 || model == 204) && TwelveBit()) mLineLength *= 2;
  return FinishFrameSpeed(speed);
}

void CIMX296::AdjustFrameLength() {
  // The GigE models read 12-bit frames out more slowly.
  if (TwelveBit() && ModelIn(Models(201, 205))) {
    // The 64-bit product cannot overflow, e.g. 1118 lines become 1118 x 60 / 38 = 1765.
    mFrameLength = static_cast<uint32_t>(static_cast<uint64_t>(mFrameLength) * 60 / 38);
  }
}

int CIMX296::SetAnalogGain(int gain) { return SetAnalogGainDecibel(gain, kGainDbLow, kGainDbHigh); }

int CIMX296::SetTriggerMode(int mode) {
  const int status = CImx297Family::SetTriggerMode(mode);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The limits are changed only when a trigger mode is active.
  if (mTriggerActive) {
    // Exposure steps are microseconds of the FPGA's trigger timer now.
    mCapability.mExposureLinesMin = 15;
    mCapability.mExposureLinesMax = 1000000;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CIMX296::GetFrameInfo(FrameHead* head) {
  // Only model 204 reports more than one channel.
  return SideBySideFrameInfo(head, CurrentModel() == 204 ? mChannelCount : 1);
}

// ---------------------------------------------------------------- IMX287

namespace {

// IMX287: low block base, shorter media wait of 10 ms, colour code 46 with its own white balance,
// preset 29.
constexpr CImx297Family::Traits kImx287Traits = {
    .base = kLowBase, .drives = Models(201, 100, 205, 110), .twelveBitModels = Models(201, 100, 205, 110),
    .mediaMs = 10, .colourCode = 46, .redGain = 218, .blueGain = 204, .resolution = 29};

// The shortest exposure the FPGA's trigger timer is given, in microseconds.
constexpr double kImx287MinTriggerUs = 100.0;

}  // namespace

CIMX287::CIMX287(SensorTypeCode code, CWQDevice* device)
    : CImx297Family(code, device, kImx287Traits, "IMX287", 720, 540, 4320) {
  mPowerUp = {kImx287Resets, 0x00, 0x12, 20};
  mTiming = &kImx287Timing;
  SelectPixelFormat(0x01080008);
}

int CIMX287::InitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Models 110 and 205 only set the pixel clock. Model 201 gets its own divider setting here, at
  // 74.25 MHz instead of kGigeClock's 37.125 MHz.
  static constexpr ClockRow kClocks[] = {
      kUsbClock,
      {.models = Models(110), .args = {}, .checked = true, .hz = 74250000, .waitMs = 0},
      {.models = Models(201), .args = {.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                       .out2Divider = 12, .out3Divider = 12, .out4Divider = 6, .out5Divider = 27},
       .checked = true, .hz = 74250000, .waitMs = 20},
      {.models = Models(205), .args = {}, .checked = true, .hz = 74250000, .waitMs = 20},
  };
  int status = StartInit(params, kClocks, true);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyWindowRequest();
  if ((status = WriteRegs(kImx287Main)) != CAMERA_STATUS_SUCCESS) return status;
  // BitDepthModeForFormat gives 0 for 12-bit media, so the 12-bit list follows. Mode 2 picks the
  // 8-bit list.
  if ((status = mBitDepthMode == 0 ? WriteRegs(kImx287Depth12) : WriteRegs(kImx287Depth8)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  if ((status = WriteRegs(kImx287Third)) != CAMERA_STATUS_SUCCESS) return status;
  const bool full = FullFrame();
  if (full) {
    mFrameLength = 586;
    if ((status = WriteRegs(kWindowOffLow)) != CAMERA_STATUS_SUCCESS) return status;
  } else {
    WriteReadoutWindow(Reg(kWindow), mWindowX, mWindowY, mImageWidth, mImageHeight);  // not checked
    // A window adds 42 lines here, e.g. 480 rows give 522.
    mFrameLength = static_cast<uint32_t>(mImageHeight) + 42;
  }
  SetFrameSpeed(params->mFrameSpeedParam);  // not checked
  SleepMs(10);
  // The buffer starts at column 5, row 13 for the full frame and at column 1, row 11 for a window.
  return SetupFrameBuffer(full ? 5 : 1, full ? 13 : 11, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                          FrameBufferMode(params->mRingMode));
}

int CIMX287::SetExposureTime(double us) {
  double t = (std::isnan(us) || us < kExposureOverheadUs) ? 0.0 : us - kExposureOverheadUs;
  if (!mTriggerActive) return SetExposureLines(LinesFromTimeMin2(t));
  // In trigger modes the timer is never given less than 100 us, e.g. a result of 30 us is raised
  // to 100. The raised value is what is stored.
  t = std::max(kImx287MinTriggerUs, t);
  mExposureTimeUs = t;
  const uint32_t timer = SaturateToUint32(t);
  return Hw()->SetTriggerTiming(static_cast<uint16_t>(timer & 0xFFFF), static_cast<uint16_t>(timer >> 16));
}

int CIMX287::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  if (model == 100 || model == 110) {
    // The line length is set outright rather than doubled, so repeated calls give the same value.
    // e.g. 12-bit on model 201 gives 816.
    mLineLength = TwelveBit() ? 396 : 242;
  } else if (model == 201 || model == 205) {
    mLineLength = TwelveBit() ? 816 : 408;
  } else {
    return CAMERA_STATUS_UNSUPPORTED;
  }
  return FinishFrameSpeed(speed);
}

// Written after the frame length is adjusted and before the frame timing.
int CIMX287::BeforeTimingList() { return WriteRegs(kImx287FrameSpeedMode); }

int CIMX287::SetAnalogGain(int gain) { return SetAnalogGainDecibel(gain, kGainDbLowAlt, kGainDbHighAlt); }

// The offset is written between 0x0280 = 1 and 0x0280 = 0, at absolute addresses that do not go
// through Reg(). x keeps 13 bits and y keeps 12 bits, e.g. x = 300 gives 0x2C and 0x01.
int CIMX287::SetRoiOffset(int x, int y) {
  const RegisterEntry list[] = {{0x0280, 0x01},
                                {0x0510, Lo(static_cast<uint32_t>(x))},
                                {0x0511, static_cast<uint16_t>((static_cast<uint32_t>(x) >> 8) & 0x1F)},
                                {0x0512, Lo(static_cast<uint32_t>(y))},
                                {0x0513, static_cast<uint16_t>((static_cast<uint32_t>(y) >> 8) & 0x0F)},
                                {0x0280, 0x00}};
  return WriteRegs(std::span<const RegisterEntry>(list));  // nothing is stored
}

// Each class is made available to the sensor factory under its type codes.
QZ_REGISTER_SENSOR_CLASS(CIMX297);
QZ_REGISTER_SENSOR_CLASS(CIMX296);
QZ_REGISTER_SENSOR_CLASS(CIMX287);
