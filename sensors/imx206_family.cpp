/*
 * Drives the IMX206, IMX183 and IMX226 sensors through one shared base class. Each InitSensor runs
 * BeginInitSensor, applies the requested window, picks a pixel clock by device model and writes
 * fixed register tables. It then writes a readout mode that sets mFrameLength and mLineLength,
 * hands those lengths to the FPGA through SetSyncTiming, and ends in FinishInit. On IMX183 and
 * IMX226, a frame-speed change rescales the lengths saved by the readout mode, and
 * ReprogramFrameTiming then resends the sync and the exposure. mShutterFrames and mFrameStretched
 * mirror what was last written to the hardware, so later exposure calls can skip a write or undo
 * one.
 */
#include "sensors/imx206_family.h"

#include <algorithm>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx206_family_regs.h"

using namespace imx206_family;

namespace {

constexpr uint8_t kBusAddress = 0x81;
constexpr uint8_t kBusMode = 0x12;
constexpr uint32_t kBusWaitMs = 20;
constexpr uint32_t kDefaultPixelClock = 72000000;
// Passed as the third argument of every SetSyncTiming call in this file.
constexpr uint32_t kSyncTimingMode = 18;
constexpr uint16_t kTwelveBit = 0x20;  // mDataFormat of 12-bit media

// The IMX183 set is also the model set of CIMX226; OnOwnModel tests the device against the set
// passed to the constructor.
constexpr ModelSet kImx206Models = Models(6, 103, 200, 201, 203);
constexpr ModelSet kImx183Models = Models(100, 110, 201, 203, 205);

// One reset step per model group, used by the power-up set in the constructor: two USB models
// pulse a GPIO line, and the other models pulse through the FPGA.
constexpr ResetRecipe kImx206Resets[] = {
    {.models = Models(103), .steps = {GpioPulse(28)}},
    {.models = Models(6), .steps = {GpioPulse(23)}},
    {.models = Models(200, 201, 203), .steps = {FpgaPulse()}},
};
constexpr ResetRecipe kImx183Resets[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(110), .steps = {GpioPulse(29)}},
    {.models = Models(201, 203, 205), .steps = {FpgaPulse()}},
};

// Presets the drivers treat specially.
constexpr int32_t kImx206Binned720 = 16;   // "2304X1296 binning crop"
constexpr int32_t kImx206Binned = 17;      // "2304X1728 binning"
constexpr int32_t kImx206Full = 18;        // "4608X3456"
constexpr int32_t kImx183Full = 22;        // "5472X3648"
constexpr int32_t kImx183Binned = 27;      // "2736X1824(2 binning)"
constexpr int32_t kImx226Full = 24;        // "4000X3000"

// The most whole frames the frame-count registers 0x0D/0x0E can hold.
constexpr uint32_t kMaxShutterFrames = 0xFFFF;

// Media types of the IMX183 and IMX226 by model and colour.
void FillMediaTypes(SensorDefaults* d, bool mono, bool twelveBitModel) {
  // Callers pass OnOwnModel() as twelveBitModel, so a driver on one of its own models lists two
  // media types and any other model lists only the first.
  if (mono) {
    d->mMediaTypes = twelveBitModel ? std::vector<uint32_t>{0x01080000, 0x01100005}
                                    : std::vector<uint32_t>{0x01080000};
  } else {
    d->mMediaTypes = twelveBitModel ? std::vector<uint32_t>{0x01080008, 0x01100010}
                                    : std::vector<uint32_t>{0x01080008};
  }
}

}  // namespace

// ---------------------------------------------------------------- common

CImx206Family::CImx206Family(SensorTypeCode code, CWQDevice* device, const ModelSet& models)
    : SensorDriverBase(code, device), mModels(models) {
  // Soft trigger is offered only on the family's models; every other model answers
  // CAMERA_STATUS_UNSUPPORTED.
  mSoftTrigger = {.models = models, .elsewhere = CAMERA_STATUS_UNSUPPORTED};
  // Rate used until InitSensor's ApplyClock or the model switch replaces it.
  mPixelClock = kDefaultPixelClock;
  // Speed 2 is the one SelectSpeedLengths leaves unscaled, so a new driver starts at the readout
  // mode's own lengths.
  mFrameSpeed = 2;
}

// Example: gain 2000 gives gf 2.0 and code (1 - 0.5) x 2048 = 1024, which writes 0x0A = 0x04 and
// 0x09 = 0x00 and reports 2048000 / 1024 = 2000. Gain 16000 gives code 1920 and reports 16000.
int CImx206Family::SetAnalogGain(int gain) {
  int32_t g = std::clamp(gain, mCapability.mGainMin, mCapability.mGainMax);
  if (g < 1000) g = 1000;  // the code formula has no meaning below unity gain
  const double gf = static_cast<double>(g) / 1000.0;
  const uint16_t code = static_cast<uint16_t>(SaturateToUint32((1.0 - 1.0 / gf) * 2048.0) & 0xFFFF);
  // Register 0x11 is cleared before the two code bytes. A failed write returns at once and leaves
  // mAnalogGain at its old value.
  int status = WriteReg(0x11, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x0A, static_cast<uint16_t>(code >> 8))) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x09, static_cast<uint16_t>(code & 0xFF))) != CAMERA_STATUS_SUCCESS) return status;
  mAnalogGain = SaturateToInt32(2048000.0 / static_cast<double>(2048 - code));
  return CAMERA_STATUS_SUCCESS;
}

// Only the value is kept; CIMX226 overrides this to write register 0x0045.
int CImx206Family::SetBlackLevel(int level) { return StoreBlackLevel(level); }

// On a model outside the family, enable and disable succeed without touching the hardware.
int CImx206Family::Img_Enable() {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  return WriteDataFormatWord(kDataFormatStreaming);
}

int CImx206Family::Img_Disable() {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  const int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  Hw()->SetFormatFlag(0);  // the FPGA stops the sensor's sync; the flag is a courtesy
  return CAMERA_STATUS_SUCCESS;
}

// Trigger set-up runs only on the family's models; any other model gets success with no effect.
int CImx206Family::SetTriggerMode(int mode) {
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  return RunTriggerControlSequence(mode);
}

// The base keeps the preset index in mRoiIndex, which each InitSensor reads right after this call
// to choose its readout mode and window.
int CImx206Family::SetRoi(const ResolutionEntry* roi) { return SetRoiWithIndex(roi); }

// ApplyRoi is virtual, so on CIMX226 this also recomputes mReadoutColumn and mReadoutRow. The
// result is always success.
int CImx206Family::SetRoiOffset(int x, int y) {
  mRoiX = x;
  mRoiY = y;
  ApplyRoi();
  return CAMERA_STATUS_SUCCESS;
}

// mPixelClock changes only when the clock call succeeds, so a failed change leaves the previous
// rate in place for timing computations.
int CImx206Family::ApplyClock(const SensorClockSetting& clock, uint32_t hz) {
  const int status = Hw()->SetSensorClock(clock);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mPixelClock = hz;
  return CAMERA_STATUS_SUCCESS;
}

int CImx206Family::ReprogramFrameTiming() {
  int status = Hw()->SetSyncTiming(mFrameLength, mLineLength, kSyncTimingMode);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mFrameStretched = 0;  // the sync now runs the new frame; the exposure stretches it again if it must
  // The exposure must follow the sync. IMX206 and IMX183 count the shutter back from the new
  // mFrameLength, and CIMX226 stretches the frame again only when the new length is too short.
  return SetExposureLines(mExposureLines);
}

// Model 205 gets its own output-select table; every other model gets the common one.
int CImx206Family::WriteOutputSelect() {
  return WriteRegs(CurrentModel() == 205 ? std::span<const RegisterEntry>(kOutputSelectModel205)
                                         : std::span<const RegisterEntry>(kOutputSelect));
}

// Image size is passed as both the image and the sensor size of the frame ring. The exposure of 2
// lines is raised to 4 by each SetExposureLines minimum.
int CImx206Family::FinishInit(int startX, int startY, int ringMode) {
  const int status = SetupFrameBuffer(startX, startY, mImageWidth, mImageHeight, mImageWidth,
                                      mImageHeight, FrameBufferMode(ringMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetAnalogGain(1000);
  SetExposureLines(2);
  return CAMERA_STATUS_SUCCESS;
}

// Registers 0x08 and 0x1A are always written as 0, whatever the mode.
int CImx206Family::WriteReadoutRegisters(const ReadoutMode& m) {
  const RegisterEntry list[] = {{0x04, m.r04}, {0x05, m.r05}, {0x06, m.r06}, {0x07, m.r07}, {0x08, 0}, {0x1A, 0}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

// Example with frame 3575 and margin 10: 10000 lines give n = 2 and s = 3 x 3575 - 10000 = 725.
// Then 3570 lines give n = 0 and s = 5. That is under the margin, so n becomes 1 and s = 7150 -
// 3570 = 3580.
int CImx206Family::SetExposureLinesInFrames(uint32_t lines, uint32_t margin, const wchar_t* trace) {
  DebugTraceW(trace, static_cast<int>(lines));
  if (mFrameLength == 0) return CAMERA_STATUS_NOT_INITIALIZED;  // no frame to count in yet
  const uint64_t frame = mFrameLength;
  // Requests under 4 lines are raised to 4. The arithmetic is done in 64 bits so that (n + 1) x
  // frame cannot wrap.
  uint64_t l = std::max<uint32_t>(lines, 4);
  uint64_t n = l / frame;
  uint64_t s = (n + 1) * frame - l;
  // One extra frame always restores the margin, because it adds a whole frame length to s.
  if (s < margin) {
    ++n;
    s = (n + 1) * frame - l;
  }
  // The frame count register holds 16 bits: a longer request is cut to the longest
  // exposure it can express instead of wrapping to a short one.
  if (n > kMaxShutterFrames) {
    // At the cap the exposure is 65536 x frame - margin lines, the longest the registers can
    // express.
    n = kMaxShutterFrames;
    s = margin;
    l = (n + 1) * frame - s;
  }
  // The stored line count is clamped to 32 bits, and the exposure time is derived from that stored
  // value.
  mExposureLines = static_cast<uint32_t>(std::min<uint64_t>(l, UINT32_MAX));
  mExposureTimeUs = static_cast<double>(mExposureLines) * mLinePeriodNs / 1000.0;
  // The frame count is written only when it changes. InitSensor sets mShutterFrames to 0 so the
  // first exposure after it compares against a known state.
  if (n != mShutterFrames) {
    const RegisterEntry frames[] = {{0x0D, static_cast<uint16_t>(n & 0xFF)},
                                    {0x0E, static_cast<uint16_t>((n >> 8) & 0xFF)}};
    const int status = WriteRegs(std::span<const RegisterEntry>(frames));
    if (status != CAMERA_STATUS_SUCCESS) return status;
    // Updated only after a successful write, so a failed write is retried by the next call.
    mShutterFrames = static_cast<uint16_t>(n);
  }
  // The shutter is written high byte (0x0C) first, then low byte (0x0B), on every call even when n
  // did not change.
  const RegisterEntry shutter[] = {{0x0C, static_cast<uint16_t>((s >> 8) & 0xFF)},
                                   {0x0B, static_cast<uint16_t>(s & 0xFF)}};
  return WriteRegs(std::span<const RegisterEntry>(shutter));
}

// ---------------------------------------------------------------- IMX206

CIMX206::CIMX206(SensorTypeCode code, CWQDevice* device) : CImx206Family(code, device, kImx206Models) {
  // Power-up uses the IMX206 reset recipes and the family's bus address, mode and wait.
  mPowerUp = {kImx206Resets, kBusAddress, kBusMode, kBusWaitMs};
  SetIdentity("IMX206");
  mSensorOption = kImx206Full;
  // The capability is cleared before the limits are set, so fields not named in the limits start
  // at their defaults.
  mCapability = {};
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 16000,
                       .linesMin = 4, .linesMax = 27648, .maxHeight = 3456, .minHeight = 32,
                       .maxWidth = 4608, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(0x01080008);
}

// mBitDepthMode 0 (set only for 12-bit data at the full preset) takes the full 12-bit readout. The
// two binning presets share one readout but differ in lengths. Register write results are ignored
// here.
void CIMX206::WriteReadoutMode() {
  if (mBitDepthMode == 0) {
    WriteReadoutRegisters(kImx206ReadoutFull12);
    mLineLength = 3360;
    mFrameLength = 3728;
  } else if (mRoiIndex == kImx206Binned720 || mRoiIndex == kImx206Binned) {
    WriteReadoutRegisters(kImx206ReadoutBinned);
    mLineLength = mRoiIndex == kImx206Binned720 ? 880 : 1320;
    mFrameLength = mRoiIndex == kImx206Binned720 ? 1365 : 1820;
  } else {
    WriteReadoutRegisters(kImx206ReadoutStandard);
    mLineLength = 1680;
    mFrameLength = 3575;
  }
}

// Example: x = 10 and w = 1002 move left to 8 and widen to 1010, which rounds up to 1016, so right
// = 1024. For h = 3456, hh = 3458 and vs = 21; any h under 1748 clamps hh to 1750, so vs = 875.
int CIMX206::WriteWindow(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  // The row start is written in half units.
  const int yv = y >> 1;
  const int hh = std::max(h + 2, 1750);
  const int vs = (3500 - hh) / 2;
  int left = x;
  int width = w;
  if (left % 8 != 0) {
    left &= ~7;
    // Moving left down to a multiple of 8 loses up to 7 columns, so the width grows by 8 to keep
    // the requested columns covered.
    width = (width + 8) & 0xFFFF;
  }
  // The width is raised to at least 240 and then rounded up to a multiple of 8.
  width = std::max(width, 240);
  width = ((width + 7) & ~7) & 0xFFFF;
  const int right = left + width;
  auto b = [](int v) { return static_cast<uint16_t>(v & 0xFF); };
  // Each value is written as a low byte plus a high part masked to 4, 3 or 5 bits. The list ends
  // by writing 1 to 0xFC.
  const RegisterEntry list[] = {
      {0x6F, b(yv)},          {0x70, b((yv >> 8) & 0x0F)}, {0x71, b(vs)},
      {0x72, b((vs >> 8) & 7)}, {0xF8, b(left)},           {0xF9, b((left >> 8) & 0x1F)},
      {0xFA, b(right)},       {0xFB, b((right >> 8) & 0x1F)}, {0xFC, 1},
  };
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX206::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyRoi();
  // 12-bit operation is used only at the full 4608x3456 preset; every other case, including 12-bit
  // at another size, takes mode 1.
  mBitDepthMode = (mDataFormat == kTwelveBit && mRoiIndex == kImx206Full) ? 0 : 1;
  mFormatExtraBits = 4;

  const DeviceModelCode model = CurrentModel();
  // Model 103 and model 6 have their own clock tables; every other model uses the GigE table.
  const ClockRow* clocks = model == 103 ? kImx206ClockModel103
                           : model == 6 ? kImx206ClockModel6
                                        : kImx206ClockGige;
  const int speed = params->mFrameSpeedParam;
  // Out of range, the speed leaves the clock at the default or previous rate. SetFrameSpeed later
  // rejects the same value without changing anything.
  if (speed >= 0 && speed <= 2) {
    if ((status = ApplyClock(clocks[speed].args, clocks[speed].hz)) != CAMERA_STATUS_SUCCESS) return status;
  }
  // The wait gives the new clock time to settle before the sensor setup starts.
  SleepMs(10);
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;

  // The tables are written in this fixed order, and the first failing write ends InitSensor with
  // its status.
  for (std::span<const RegisterEntry> list :
       {std::span<const RegisterEntry>(kImx206ClearFrames), std::span<const RegisterEntry>(kImx206Step2),
        std::span<const RegisterEntry>(kInitialShutter), std::span<const RegisterEntry>(kInitialGain)}) {
    if ((status = WriteRegs(list)) != CAMERA_STATUS_SUCCESS) return status;
  }
  WriteReadoutMode();  // not checked: the lengths are the driver's whatever the bus did
  if ((status = WriteRegs(kBlackLevelZero)) != CAMERA_STATUS_SUCCESS) return status;
  // The two binning presets take fixed window tables. Any other ROI gets a computed window two
  // columns wider than the image. None of these results are checked.
  if (mRoiIndex == kImx206Binned720) {
    WriteRegs(kImx206WindowPreset16);
  } else if (mRoiIndex == kImx206Binned) {
    WriteRegs(kImx206WindowPreset17);
  } else {
    WriteWindow(mWindowX, mWindowY, static_cast<uint16_t>(mImageWidth + 2), mImageHeight);
  }
  // Register 0x7C holds bits 1..8 and 0x7D bits 9..16 of the line length. For 1680 that is 0x48
  // and 0x03. The list also zeroes the frame-count registers, matching mShutterFrames = 0 below.
  const RegisterEntry lineLength[] = {{0x7C, static_cast<uint16_t>((mLineLength >> 1) & 0xFF)},
                                      {0x7D, static_cast<uint16_t>((mLineLength >> 9) & 0xFF)},
                                      {0x0D, 0},
                                      {0x0E, 0}};
  if ((status = WriteRegs(std::span<const RegisterEntry>(lineLength))) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kOutputSelect)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kSequencerRestart)) != CAMERA_STATUS_SUCCESS) return status;

  // The FPGA sync uses the readout mode's lengths, which the frame speed does not change on the
  // IMX206.
  if ((status = Hw()->SetSyncTiming(mFrameLength, mLineLength, kSyncTimingMode)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  mShutterFrames = 0;
  // The result is not checked: an unsupported model or bad speed leaves mFrameSpeed and the limit
  // untouched.
  SetFrameSpeed(params->mFrameSpeedParam);
  const bool binned = mRoiIndex == kImx206Binned720 || mRoiIndex == kImx206Binned;
  // The binning presets start the frame ring at column 49 and row 8; all others start at 97 and
  // 16.
  return FinishInit(binned ? 49 : 97, binned ? 8 : 16, params->mRingMode);
}

int CIMX206::SetExposureLines(uint32_t lines) {
  // The IMX206 keeps the shutter at least 10 lines before the frame's end.
  return SetExposureLinesInFrames(lines, 10, L"explines:%x\n");
}

int CIMX206::SetFrameSpeed(int speed) {
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  // The speed acts through the pixel clock InitSensor chose; the lengths stay.
  mFrameSpeed = speed;
  RecomputeTiming();
  // Example: frame 3575 gives a limit of 3575 x 8 - 10 = 28590 lines.
  mCapability.mExposureLinesMax = mFrameLength * 8 - 10;
  return CAMERA_STATUS_SUCCESS;
}

void CIMX206::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  d->mMono = 0;
  d->mRedGain = 134;
  d->mGreenGain = 100;
  d->mBlueGain = 152;
  d->mDefaultResolution = kImx206Full;
  d->mResolutionMask = 0x70000;
  // Model code 0 lists only the 8-bit colour type; any other model also lists a second type.
  d->mMediaTypes = CurrentModel() != 0 ? std::vector<uint32_t>{0x01080008, 0x01100010}
                                       : std::vector<uint32_t>{0x01080008};
}

// ---------------------------------------------------------------- IMX183

CIMX183::CIMX183(SensorTypeCode code, CWQDevice* device) : CImx206Family(code, device, kImx183Models) {
  // The IMX183 and IMX226 share one reset-recipe table.
  mPowerUp = {kImx183Resets, kBusAddress, kBusMode, kBusWaitMs};
  SetIdentity("IMX183");
  mSensorOption = kImx183Full;
  mCapability = {};
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 16000,
                       .linesMin = 4, .linesMax = 29184, .maxHeight = 3648, .minHeight = 32,
                       .maxWidth = 5472, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(0x01080008);
}

void CIMX183::WriteReadoutMode() {
  const bool model205 = CurrentModel() == 205;
  // On model 205 all three readouts use longer lines (for example 2200 against 900 at full size),
  // while the frame length is the same on every model.
  if (mRoiIndex == kImx183Full) {
    WriteReadoutRegisters(kImx183ReadoutFull);
    mFrameLength = 4000;
    mLineLength = model205 ? 2200 : 900;
  } else if (mRoiIndex == kImx183Binned) {
    WriteReadoutRegisters(kImx183ReadoutBinned);
    mFrameLength = 3713;
    mLineLength = model205 ? 808 : 362;
  } else {
    WriteReadoutRegisters(kImx183ReadoutStandard);
    mFrameLength = 2200;
    mLineLength = model205 ? 1608 : 580;
  }
  // The unscaled lengths are saved so that each speed change scales from them and never from the
  // lengths of an earlier speed.
  mReadoutFrameLength = mFrameLength;
  mReadoutLineLength = mLineLength;
}

int CIMX183::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyRoi();
  // Both the full and the binning presets take mode 0 whatever the data format; only other ROIs
  // take mode 1.
  mBitDepthMode = (mRoiIndex == kImx183Full || mRoiIndex == kImx183Binned) ? 0 : 1;
  const bool twelveBit = mDataFormat == kTwelveBit;

  // The driver picks its clock only after BeginInitSensor. A model outside the switch returns
  // CAMERA_STATUS_UNSUPPORTED at this point.
  switch (CurrentModel()) {
    case 100: {
      mFormatExtraBits = 12;
      // Model 100 chooses one of four clock rows, from the full preset or any other ROI crossed
      // with 12-bit or 8-bit data.
      const ClockRow& row = mRoiIndex == kImx183Full ? (twelveBit ? kImx183Model100Full12 : kImx183Model100Full8)
                                                     : (twelveBit ? kImx183Model100Other12 : kImx183Model100Other8);
      if ((status = ApplyClock(row.args, row.hz)) != CAMERA_STATUS_SUCCESS) return status;
      SleepMs(10);
      break;
    }
    // Models 110 and 205 make no clock call; only the recorded rate is set.
    case 110:
      mFormatExtraBits = 12;
      mPixelClock = 72000000;
      break;
    case 201:
    case 203:
      mFormatExtraBits = 12;
      if ((status = ApplyClock(kImx183Gige.args, kImx183Gige.hz)) != CAMERA_STATUS_SUCCESS) return status;
      SleepMs(10);
      break;
    case 205:
      mFormatExtraBits = 4;
      mPixelClock = 48000000;
      SleepMs(10);
      break;
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;

  for (std::span<const RegisterEntry> list :
       {std::span<const RegisterEntry>(kImx183ClearFrames), std::span<const RegisterEntry>(kInitialShutter),
        std::span<const RegisterEntry>(kInitialGain), std::span<const RegisterEntry>(kImx183ListB)}) {
    if ((status = WriteRegs(list)) != CAMERA_STATUS_SUCCESS) return status;
  }
  WriteReadoutMode();
  if ((status = WriteRegs(kBlackLevelZero)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx183WindowZero)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteOutputSelect()) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kSequencerRestart)) != CAMERA_STATUS_SUCCESS) return status;

  mShutterFrames = 0;
  SelectSpeedLengths(params->mFrameSpeedParam);  // not checked: another speed keeps the readout's lengths
  if ((status = Hw()->SetSyncTiming(mFrameLength, mLineLength, kSyncTimingMode)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  const bool binned = mRoiIndex == kImx183Binned;
  // The binning preset starts the frame ring at column 49 and row 10; others start at 97 and 18.
  return FinishInit(binned ? 49 : 97, binned ? 10 : 18, params->mRingMode);
}

int CIMX183::SetExposureLines(uint32_t lines) {
  // The IMX183 keeps the shutter at least 8 lines before the frame's end.
  return SetExposureLinesInFrames(lines, 8, L"explines:%d\n");
}

int CIMX183::SetFrameSpeed(int speed) {
  const int status = SelectSpeedLengths(speed);
  // Before InitSensor the saved readout length is 0, so only the members change and no hardware is
  // touched.
  if (status != CAMERA_STATUS_SUCCESS || mReadoutFrameLength == 0) return status;
  return ReprogramFrameTiming();
}

int CIMX183::SelectSpeedLengths(int speed) {
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  mFrameLength = mReadoutFrameLength;
  mLineLength = mReadoutLineLength;
  if (ModelIn(Models(201, 203, 205))) {
    // Example with a base of 4000 lines: speed 0 gives 12000 and speed 1 gives 6000 on every
    // model. On 201, 203 and 205, 12-bit data then doubles this to 24000, 12000 or 8000.
    if (speed == 0) mFrameLength = mFrameLength * 6 / 2;
    if (speed == 1) mFrameLength = mFrameLength * 6 / 4;
    if (mDataFormat == kTwelveBit) mFrameLength *= 2;
  } else {
    if (speed == 0) mFrameLength = mFrameLength * 30 / 10;
    if (speed == 1) mFrameLength = mFrameLength * 30 / 20;
  }
  mFrameSpeed = speed;
  RecomputeTiming();
  // The exposure limit is eight frames minus 10 lines, for example 12000 x 8 - 10 = 95990.
  mCapability.mExposureLinesMax = mFrameLength * 8 - 10;
  return CAMERA_STATUS_SUCCESS;
}

void CIMX183::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // Sensor type 23 is the monochrome variant, with neutral 100 gains; colour gets the red and blue
  // defaults.
  const bool mono = mSensorType == 23;
  d->mMono = mono ? 1 : 0;
  d->mRedGain = mono ? 100 : 214;
  d->mGreenGain = 100;
  d->mBlueGain = mono ? 100 : 174;
  d->mDefaultResolution = kImx183Full;
  d->mResolutionMask = 0xC400000;
  FillMediaTypes(d, mono, OnOwnModel());
}

// ---------------------------------------------------------------- IMX226

CIMX226::CIMX226(SensorTypeCode code, CWQDevice* device) : CImx206Family(code, device, kImx183Models) {
  mPowerUp = {kImx183Resets, kBusAddress, kBusMode, kBusWaitMs};
  SetIdentity("IMX226");
  mSensorOption = kImx226Full;
  mCapability = {};
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 16000,
                       .linesMin = 4, .linesMax = 96000, .maxHeight = 3000, .minHeight = 32,
                       .maxWidth = 4000, .minWidth = 32, .decimation = 7});
  mFrameStretched = 0;
  SelectPixelFormat(0x01080008);
}

void CIMX226::ApplyRoi() {
  ApplyWindowRequest();
  // Example: a window at 0,0 starts the frame ring at column 133 and row 58; FinishInit receives
  // these values.
  mReadoutColumn = static_cast<uint16_t>(mWindowX + 133);
  mReadoutRow = static_cast<uint16_t>(mWindowY + 58);
}

void CIMX226::WriteReadoutMode() {
  // The readout table is copied so that only its depth entry can be patched for 12-bit or 10-bit
  // output. The write result is ignored.
  RegisterEntry list[std::size(kImx226Readout)];
  std::copy(std::begin(kImx226Readout), std::end(kImx226Readout), list);
  list[kImx226ReadoutDepthEntry].mValue = mBitDepthMode == 0 ? kImx226Readout12Bit : kImx226Readout10Bit;
  WriteRegs(std::span<const RegisterEntry>(list));
  mFrameLength = 3080;
  // The frame length is fixed at 3080 for every ROI, and model 205 doubles the line.
  mLineLength = CurrentModel() == 205 ? 1560 : 780;
  mReadoutFrameLength = mFrameLength;
  mReadoutLineLength = mLineLength;
}

int CIMX226::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const bool twelveBit = mDataFormat == kTwelveBit;
  // Unlike the other two sensors, the bit depth follows the data format alone, not the preset.
  mBitDepthMode = twelveBit ? 0 : 1;

  switch (CurrentModel()) {
    case 100: {
      mFormatExtraBits = 12;
      const ClockRow& row = twelveBit ? kImx226Model100_12 : kImx226Model100_8;
      if ((status = ApplyClock(row.args, row.hz)) != CAMERA_STATUS_SUCCESS) return status;
      SleepMs(10);
      break;
    }
    case 110:
      mFormatExtraBits = 12;
      mPixelClock = 72000000;
      break;
    case 201:
    case 203: {
      mFormatExtraBits = 12;
      const ClockRow& row = twelveBit ? kImx226Gige12 : kImx226Gige8;
      if ((status = ApplyClock(row.args, row.hz)) != CAMERA_STATUS_SUCCESS) return status;
      SleepMs(10);
      break;
    }
    case 205:
      mFormatExtraBits = 4;
      mPixelClock = 48000000;
      break;
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
  // Here the window is applied after the clock, and before StartCameraSetup.
  SetRoi(&params->mResolution);
  ApplyRoi();
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;

  for (std::span<const RegisterEntry> list :
       {std::span<const RegisterEntry>(kImx226ClearFrames), std::span<const RegisterEntry>(kInitialShutter),
        std::span<const RegisterEntry>(kInitialGain), std::span<const RegisterEntry>(kImx226ListB)}) {
    if ((status = WriteRegs(list)) != CAMERA_STATUS_SUCCESS) return status;
  }
  WriteReadoutMode();
  if ((status = WriteRegs(kBlackLevelZero)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteOutputSelect()) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx226SequencerRestart)) != CAMERA_STATUS_SUCCESS) return status;

  SelectSpeedLengths(params->mFrameSpeedParam);  // not checked: another speed keeps the readout's lengths
  if ((status = Hw()->SetSyncTiming(mFrameLength, mLineLength, kSyncTimingMode)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  return FinishInit(mReadoutColumn, mReadoutRow, params->mRingMode);
}

int CIMX226::SetExposureLines(uint32_t lines) {
  DebugTraceW(L"explines:%d\n", static_cast<int>(lines));
  if (mFrameLength == 0) return CAMERA_STATUS_NOT_INITIALIZED;  // no frame to count in yet
  mExposureLines = std::max<uint32_t>(lines, 4);
  mExposureTimeUs = static_cast<double>(mExposureLines) * mLinePeriodNs / 1000.0;
  int status = CAMERA_STATUS_SUCCESS;
  // The branch tests the raw request, while the stored value is at least 4 lines.
  if (static_cast<int64_t>(lines) > static_cast<int64_t>(mFrameLength) - 8) {
    // Long exposure: the FPGA stretches its frame to v lines, and the sensor divides
    // its line clock by the divider code when v alone would not fit 14 bits. v is
    // worked out in 64 bits so that the longest requests hit the cap instead of
    // wrapping to a short frame.
    const uint64_t needed = static_cast<uint64_t>(mExposureLines) + 8;
    // Example with frame 3080: 20000 lines need 20008, so v = 10004 with divider 2. 40000 lines
    // give v = 10002 with divider 3. 70000 lines still exceed 16383 after dividing by 4, so the
    // exposure is capped at 0xFFF4 lines and v = 0x3FFF.
    uint64_t v = needed;
    uint16_t divider = 0;
    if (v > 0x3FFF) {
      v = needed / 2;
      divider = 2;
      if (v > 0x3FFF) {
        v = needed / 4;
        divider = 3;
        if (v > 0x3FFF) {
          mExposureLines = 0xFFF4;
          v = 0x3FFF;
        }
      }
      // The time changes only when the cap replaced mExposureLines.
      mExposureTimeUs = static_cast<double>(mExposureLines) * mLinePeriodNs / 1000.0;
    }
    if ((status = Hw()->SetSyncTiming(static_cast<uint32_t>(v), mLineLength, kSyncTimingMode)) !=
        CAMERA_STATUS_SUCCESS) {
      return status;
    }
    // A stretched frame always uses shutter 8, and the divider code goes into 0x0D/0x0E.
    const RegisterEntry list[] = {{0x0B, 8}, {0x0C, 0}, {0x0D, static_cast<uint16_t>(divider & 0xFF)},
                                  {0x0E, static_cast<uint16_t>(divider >> 8)}};
    if ((status = WriteRegs(std::span<const RegisterEntry>(list))) != CAMERA_STATUS_SUCCESS) return status;
    mFrameStretched = 1;
    return CAMERA_STATUS_SUCCESS;
  }
  // Example: frame 3080 and 1000 lines give a shutter of 2080. The shutter is 0 if the stored
  // lines reach the frame.
  const uint32_t s = mFrameLength > mExposureLines ? mFrameLength - mExposureLines : 0;
  const RegisterEntry shutter[] = {{0x0B, static_cast<uint16_t>(s & 0xFF)}, {0x0C, static_cast<uint16_t>((s >> 8) & 0xFF)}};
  if ((status = WriteRegs(std::span<const RegisterEntry>(shutter))) != CAMERA_STATUS_SUCCESS) return status;
  // After a stretched frame, the FPGA sync goes back to the normal frame length, and the flag
  // clears only when that succeeds.
  if (mFrameStretched) {
    if ((status = Hw()->SetSyncTiming(mFrameLength, mLineLength, kSyncTimingMode)) != CAMERA_STATUS_SUCCESS) {
      return status;
    }
    mFrameStretched = 0;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CIMX226::SetFrameSpeed(int speed) {
  const int status = SelectSpeedLengths(speed);
  if (status != CAMERA_STATUS_SUCCESS || mReadoutFrameLength == 0) return status;
  return ReprogramFrameTiming();
}

// Example with base lengths 3080 and 780: speed 0 gives 9240 and speed 1 gives 4620. Twelve-bit
// data doubles the line on model 205 (1560 to 3120) and on model 110 (780 to 1560).
int CIMX226::SelectSpeedLengths(int speed) {
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  const DeviceModelCode model = CurrentModel();
  const bool twelveBit = mDataFormat == kTwelveBit;
  mFrameLength = mReadoutFrameLength;
  mLineLength = mReadoutLineLength;
  if (model == 205 && twelveBit) mLineLength *= 2;
  if (speed == 0) mFrameLength = mFrameLength * 6 / 2;
  if (speed == 1) mFrameLength = mFrameLength * 6 / 4;
  if (model == 110 && twelveBit) mLineLength *= 2;
  mFrameSpeed = speed;
  RecomputeTiming();
  // The limit is 32 frames minus 10 lines, for example 3080 x 32 - 10 = 98550.
  mCapability.mExposureLinesMax = mFrameLength * 32 - 10;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX226::SetBlackLevel(int level) {
  // Only the low 8 bits are stored and written.
  mBlackLevel = level & 0xFF;
  return WriteReg(0x0045, static_cast<uint16_t>(level & 0xFF));
}

void CIMX226::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // Sensor type 31 is the monochrome variant.
  const bool mono = mSensorType == 31;
  d->mMono = mono ? 1 : 0;
  d->mRedGain = mono ? 100 : 204;
  d->mGreenGain = 100;
  d->mBlueGain = mono ? 100 : 176;
  d->mDefaultResolution = kImx226Full;
  d->mResolutionMask = 0x1000000;
  FillMediaTypes(d, mono, OnOwnModel());
}

QZ_REGISTER_SENSOR_CLASS(CIMX206);
QZ_REGISTER_SENSOR_CLASS(CIMX183);
QZ_REGISTER_SENSOR_CLASS(CIMX226);
