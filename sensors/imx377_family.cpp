/*
 * Drives two Sony sensors, the IMX377 and the IMX577, on camera models 110 (USB) and 205 (GigE)
 * through a shared base class. The base constructor sets the reset recipes and capability limits.
 * StartInit is the common first step of each InitSensor: it picks the pixel clock, writes the
 * data-format word and the ROI, and derives the readout origin from the window plus per-sensor
 * offsets. Each sensor then writes its register tables, frame timing, window and frame buffer.
 * SetFrameSpeed fills mFrameLength and the line period, and the exposure setters read both, so
 * exposure is only meaningful after InitSensor has run.
 */
#include "sensors/imx377_family.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx377_family_regs.h"

using namespace imx377_family;

namespace {

// Only these two models are accepted; StartInit returns CAMERA_STATUS_UNSUPPORTED for any other
// model before it writes a register.
constexpr DeviceModelCode kUsbModel = 110;
constexpr DeviceModelCode kGigeModel = 205;
// GetDefaults makes this the sole resolution bit, 1 << 24 = 0x1000000, and on the IMX377 this
// index selects the crop-off table instead of a computed window.
constexpr int32_t kFullPreset = 24;  // "4000X3000"
// 90 % of one gigabit per second, as nanoseconds per bit.
constexpr double kGigabitShare = 100.0 / 90.0;

// The USB model resets through GPIO 29 and the GigE model through an FPGA pulse; the base
// constructor hands this table to mPowerUp.
constexpr ResetRecipe kResets[] = {
    {.models = Models(kUsbModel), .steps = {GpioPulse(29)}},
    {.models = Models(kGigeModel), .steps = {FpgaPulse()}},
};

// Keeps only the low byte, so 0x1234 gives 0x34; callers shift right first to reach the higher
// bytes.
uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFF); }

// Whole frames of the IMX377's frame-count register.
constexpr uint32_t kMaxFrameCount = 0xFFFF;
// The IMX377 shutter value is never left below this; SetExposureLines moves into the next frame
// instead.
constexpr uint32_t kImx377ShutterMinimum = 8;
// 65505 + kImx577Margin = 65525, so a frame length stretched to fit the longest exposure still
// fits the two bytes written to 0x0340/0x0341.
constexpr uint32_t kImx577MaxExposure = 65505;
constexpr uint32_t kImx577Margin = 20;

}  // namespace

// ---------------------------------------------------------------- family

CImx377Family::CImx377Family(SensorTypeCode code, CWQDevice* device, SensorTypeCode ownCode, uint32_t pixelClock,
                             uint16_t readoutColumnOffset, uint16_t readoutRowOffset)
    : SensorDriverBase(code, device),
      mOwnCode(ownCode),
      mModelPixelClock(pixelClock),
      mReadoutColumnOffset(readoutColumnOffset),
      mReadoutRowOffset(readoutRowOffset) {
  mPowerUp = {kResets, 0x34, 0x12, 20};
  mSoftTrigger = {.models = Models(kUsbModel, kGigeModel)};
  mPixelClock = pixelClock;
  // Example: 72 MHz gives about 13.89 ns and 420 MHz about 2.38 ns. StartInit recomputes this
  // after it may replace the clock.
  mClockPeriodNs = 1e9 / static_cast<double>(pixelClock);
  mSensorOption = kFullPreset;
  mFrameSpeed = 2;
  mCapability = {};
  // Gains are in thousandths, so 1000 to 30000 means 1x to 30x, as SetAnalogGain divides by 1000.
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = 168000, .maxHeight = 3000, .minHeight = 32,
                       .maxWidth = 4000, .minWidth = 32, .decimation = 3});
}

// This gates the trigger-control and data-format writes, so drivers on other models skip them and
// touch only the sensor registers.
bool CImx377Family::OnOwnModel() const {
  const DeviceModelCode model = CurrentModel();
  return model == kUsbModel || model == kGigeModel;
}

int CImx377Family::StartInit(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // 0 stands for twelve-bit output and 1 for anything else; WriteBitDepthList and WriteModeList
  // read it to pick their register values.
  mBitDepthMode = TwelveBit() ? 0 : 1;
  const DeviceModelCode model = CurrentModel();
  // The GigE model takes the clock given to the constructor, and the USB model keeps what
  // mPixelClock already holds.
  if (model == kGigeModel) {
    mPixelClock = mModelPixelClock;
  } else if (model != kUsbModel) {
    return CAMERA_STATUS_UNSUPPORTED;
  }
  mFormatExtraBits = 4;
  if ((status = WriteDataFormatWord(kDataFormatInit)) != CAMERA_STATUS_SUCCESS) return status;
  // Only the USB model gets this trigger-control write during init.
  if (model == kUsbModel && (status = Hw()->WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  mClockPeriodNs = 1e9 / static_cast<double>(mPixelClock);
  // SetRoi's status is not checked. The readout origin is the window origin plus the sensor's
  // offsets. Example: with mWindowX 0, the IMX377 reads from column 48, and the IMX577 from column
  // 28 and row 20.
  SetRoi(&params->mResolution);
  ApplyWindowRequest();
  mReadoutRow = static_cast<uint16_t>(mWindowY + mReadoutRowOffset);
  mReadoutColumn = static_cast<uint16_t>(mWindowX + mReadoutColumnOffset);
  return CAMERA_STATUS_SUCCESS;
}

// Lengthens the frame so that a free-running frame is never shorter than its transfer at 90 % of a
// gigabit. Example: 4000 x 3000 x 8 bits gives about 106.7 ms. For the IMX377 on GigE, the line is
// 750 x 13.89 ns = 10416.7 ns, and 3062 lines give about 31.9 ms, so the frame grows to about
// 10240 lines. Callers apply the speed multiplier and the twelve-bit doubling after this.
void CImx377Family::ApplyBandwidthFloor() {
  mFramePeriodNs = static_cast<double>(mFrameLength) * mLinePeriodNs;
  // Triggered modes keep the plain frame length. The negated comparison also returns on a NaN line
  // period.
  if (mTriggerMode != 0 || !(mLinePeriodNs > 0.0)) return;
  // One byte per pixel, eight bits a nanosecond at full rate, of which 90 % is used.
  const double ns = static_cast<double>(static_cast<uint64_t>(mImageHeight) * mImageWidth * 8) * kGigabitShare;
  if (ns > mFramePeriodNs) {
    mFrameLength = SaturateToUint32(ns / mLinePeriodNs);
    mFramePeriodNs = static_cast<double>(mFrameLength) * mLinePeriodNs;
  }
}

// Only stores the level; no sensor register is written here.
int CImx377Family::SetBlackLevel(int level) { return StoreBlackLevel(level); }

int CImx377Family::SetTriggerMode(int mode) {
  if (OnOwnModel()) {
    // A failed write returns before mTriggerMode changes, so the stored mode matches the last
    // successful hardware write.
    const int status = RunTriggerControlWrite(mode);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  mTriggerMode = mode;
  // The status of SetFrameSpeed is ignored, so SetTriggerMode reports success even when the timing
  // write fails.
  SetFrameSpeed(mFrameSpeed);  // the bandwidth floor follows the trigger mode
  return CAMERA_STATUS_SUCCESS;
}

int CImx377Family::SetRoi(const ResolutionEntry* roi) { return SetRoiWithIndex(roi); }

// Writes the window with the current sensor size but leaves mReadoutColumn and mReadoutRow
// unchanged, and ignores the write status.
int CImx377Family::SetRoiOffset(int x, int y) {
  WriteWindow(static_cast<uint16_t>(x), static_cast<uint16_t>(y), mSensorWidth, mSensorHeight);  // not reported
  return CAMERA_STATUS_SUCCESS;
}

void CImx377Family::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // The colour gains and media types apply only when the driver runs as its own sensor code, 70
  // for the IMX377 and 74 for the IMX577.
  const bool own = mSensorType == mOwnCode;
  if (own) {
    d->mMono = 0;
    d->mRedGain = 176;
    d->mGreenGain = 100;
    d->mBlueGain = 168;
  }
  d->mDefaultResolution = kFullPreset;
  d->mResolutionMask = uint64_t{1} << kFullPreset;
  if (own && OnOwnModel()) d->mMediaTypes = {0x01080008, 0x01100010};
}

// ---------------------------------------------------------------- IMX377

CIMX377::CIMX377(SensorTypeCode code, CWQDevice* device) : CImx377Family(code, device, 70, 72000000, 48, 0) {
  // The IMX377 uses sensor code 70, a 72 MHz pixel clock and a readout column offset of 48 with no
  // row offset.
  SetIdentity("IMX377", "CMOS_12M");
  SelectPixelFormat(0x01080008);
}

int CIMX377::WriteBitDepthList() {
  // The patch goes into a copy, so the shared table keeps its values between calls: 0x07 in
  // twelve-bit mode, 0x01 otherwise.
  auto list = kImx377BitDepth;
  list[kImx377ReadoutDepthEntry].mValue = mBitDepthMode == 0 ? 0x07 : 0x01;
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX377::InitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  int status = StartInit(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Order: clocking, bit depth, main table, 0x3045, frame timing, then the window or crop-off,
  // frame buffer and resting table.
  if ((status = WriteRegs(kImx377Clocking)) != CAMERA_STATUS_SUCCESS) return status;
  WriteBitDepthList();  // not checked
  if ((status = WriteRegs(kImx377Main)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(kImx377Register3045, 0x00)) != CAMERA_STATUS_SUCCESS) return status;
  SetFrameSpeed(params->mFrameSpeedParam);  // not checked
  if (mRoiIndex == kFullPreset) {
    if ((status = WriteRegs(kImx377CropOff)) != CAMERA_STATUS_SUCCESS) return status;
  } else {
    WriteWindow(mReadoutColumn, mReadoutRow, mSensorWidth, mSensorHeight);  // not checked
  }
  if ((status = SetupFrameBuffer(75, 24, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                                 FrameBufferMode(params->mRingMode))) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  return WriteRegs(kImx377Resting);
}

// Widths below 240 and heights below 1500 are raised to those minimums. The end column is rounded
// up to a multiple of 12 and the start column down. Example: x 48 and width 4000 give end 4104
// (342 x 12) and left 48; x 50 gives end 4116 and left 48. Height 3000 gives 1500 pairs, start 0,
// h 3046 and h16 3062. Height 1000 is raised to 1500, giving start 750.
int CIMX377::WriteWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  const uint16_t w = std::max<uint16_t>(width, 240);
  uint16_t end = static_cast<uint16_t>(w + 56 + x);
  end = static_cast<uint16_t>((end + 11) / 12 * 12);
  const uint16_t left = static_cast<uint16_t>(x - x % 12);
  // The row register counts pairs of rows, so y 20 is written as 10.
  const uint16_t row = static_cast<uint16_t>(y / 2);
  const uint16_t b = std::max<uint16_t>(height, 1500);
  const uint16_t pairs = static_cast<uint16_t>(b / 2);
  const uint16_t h = static_cast<uint16_t>(2 * pairs + 46);
  const uint16_t start = static_cast<uint16_t>(1500 - pairs);
  const uint16_t h16 = static_cast<uint16_t>(h + 16);
  const RegisterEntry list[] = {
      {0x30D5, 0x01},      {0x30D6, Lo(start)},  {0x30D7, static_cast<uint16_t>(start >> 8)},
      {0x30D8, Lo(row)},   {0x30D9, static_cast<uint16_t>(row >> 8)},
      {0x312F, Lo(h16)},   {0x3130, static_cast<uint16_t>(h16 >> 8)},
      {0x3131, Lo(h)},     {0x3132, static_cast<uint16_t>(h >> 8)},
      {0x3039, Lo(end)},   {0x303A, static_cast<uint16_t>((end >> 8) & 0x1F)},
      {0x303E, Lo(left)},  {0x303F, static_cast<uint16_t>((left >> 8) & 0x1F)},
      {0x3040, 0x01},
  };
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX377::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  if (model == kUsbModel) {
    // The USB model uses a fixed 819 x 3519 timing; only the GigE branch sets the line period and
    // the bandwidth floor.
    mLineLength = 819;
    mFrameLength = 3519;
  } else if (model == kGigeModel) {
    mLineLength = 750;
    mFrameLength = std::max<uint32_t>(static_cast<uint32_t>(mSensorHeight) + 62, 600);
    mLinePeriodNs = mClockPeriodNs * 750.0;
    ApplyBandwidthFloor();
  } else {
    return CAMERA_STATUS_UNSUPPORTED;
  }
  if (const int speedStatus = MultiplyFrameLengthForSpeed(speed); speedStatus != CAMERA_STATUS_SUCCESS) {
    return speedStatus;
  }
  // The doubling follows the speed step and precedes the write. Example: 3519 becomes 7038 =
  // 0x1B7E, written as 0x7E, 0x1B, 0x00; the frame length spans 20 bits and the line length 16.
  if (TwelveBit()) mFrameLength *= 2;
  const uint32_t v = mFrameLength;
  const uint32_t h = mLineLength;
  const RegisterEntry list[] = {{0x30F7, Lo(v)}, {0x30F8, Lo(v >> 8)}, {0x30F9, static_cast<uint16_t>((v >> 16) & 0x0F)},
                                {0x30F5, Lo(h)}, {0x30F6, Lo(h >> 8)}};
  const int status = WriteRegs(std::span<const RegisterEntry>(list));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  RecomputeTimingFromClockPeriod();
  return CAMERA_STATUS_SUCCESS;
}

// An exposure of l lines is expressed as d whole frames plus a shutter s, with l = (d + 1) x frame
// - s. Example with frame 3519: 1000 lines give d 0 and s 2519. 3515 lines would give s 4, below
// 8, so d becomes 1 and s 3523. Requests below 4 become 4. The products are 64-bit, so (d + 1) x
// frame cannot overflow.
int CIMX377::SetExposureLines(uint32_t lines) {
  DebugTraceW(L"explines:%d\n", static_cast<int>(lines));
  if (mFrameLength == 0) return CAMERA_STATUS_NOT_INITIALIZED;  // no frame to count in yet
  const uint64_t frame = mFrameLength;
  uint64_t l = std::max<uint32_t>(lines, 4);
  uint64_t d = l / frame;
  uint64_t s = (d + 1) * frame - l;
  if (s < kImx377ShutterMinimum) {
    ++d;
    s = (d + 1) * frame - l;
  }
  // The frame count register holds 16 bits: a longer request becomes the longest
  // exposure it can express instead of wrapping to a short one.
  if (d > kMaxFrameCount) {
    d = kMaxFrameCount;
    s = kImx377ShutterMinimum;
    // With frame 3519 the cap gives 65536 x 3519 - 8 = 230621176 lines.
    l = (d + 1) * frame - s;
  }
  mExposureLines = static_cast<uint32_t>(std::min<uint64_t>(l, UINT32_MAX));
  mExposureTimeUs = static_cast<double>(mExposureLines) * mLinePeriodNs / 1000.0;
  const RegisterEntry frames[] = {{0x300D, Lo(static_cast<uint32_t>(d))}, {0x300E, Lo(static_cast<uint32_t>(d >> 8))}};
  // The frame count is written before the shutter, and a failure here leaves the shutter
  // untouched.
  const int status = WriteRegs(std::span<const RegisterEntry>(frames));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const RegisterEntry shutter[] = {{0x300C, Lo(static_cast<uint32_t>(s >> 8))}, {0x300B, Lo(static_cast<uint32_t>(s))}};
  return WriteRegs(std::span<const RegisterEntry>(shutter));
}

int CIMX377::SetAnalogGain(int gain) {
  // Example: 8000 gives x 8 and code 2048 x 0.875 = 1792 = 0x700, written as 0x07 and 0x00, and
  // reported as 2048000 / 256 = 8000. Exactly 16000 stays analog with code 1920.
  const int32_t g = std::clamp<int32_t>(gain, std::max(mCapability.mGainMin, 1000), mCapability.mGainMax);
  double x = static_cast<double>(g) / 1000.0;
  const bool digital = x > 16.0;  // the digital stage doubles what the analog one gives
  if (digital) x *= 0.5;
  const uint16_t code = static_cast<uint16_t>(SaturateToUint32(2048.0 * (1.0 - 1.0 / x)) & 0xFFFF);
  int status = WriteReg(0x3011, digital ? 0x01 : 0x00);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x300A, static_cast<uint16_t>((code >> 8) & 0x07))) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x3009, Lo(code))) != CAMERA_STATUS_SUCCESS) return status;
  // The reported gain is rebuilt from the written code, so it shows the rounding. Capping the code
  // at 2047 keeps the divisor at least 1.
  mAnalogGain = SaturateToInt32((digital ? 4096000.0 : 2048000.0) / static_cast<double>(2048 - std::min<int>(code, 2047)));
  return CAMERA_STATUS_SUCCESS;
}

int CIMX377::Img_Enable() {
  if (OnOwnModel()) {
    const int status = WriteDataFormatWord(kDataFormatStreaming);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return WriteRegs(kImx377Start);
}

int CIMX377::Img_Disable() {
  if (OnOwnModel()) {
    int status = WriteDataFormatWord(kDataFormatStandby);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    // On the camera's own models, standby is written before these two registers and before the
    // stop table.
    if ((status = WriteReg(0x3000, 0x01)) != CAMERA_STATUS_SUCCESS) return status;
    if ((status = WriteReg(0x3002, 0x01)) != CAMERA_STATUS_SUCCESS) return status;
  }
  return WriteRegs(kImx377Stop);
}

// ---------------------------------------------------------------- IMX577

CIMX577::CIMX577(SensorTypeCode code, CWQDevice* device) : CImx377Family(code, device, 74, 420000000, 28, 20) {
  // The IMX577 uses sensor code 74, a 420 MHz pixel clock and readout offsets of 28 columns and 20
  // rows.
  SetIdentity("IMX577", "CMOS_12M");
  SelectPixelFormat(0x01080008);
}

int CIMX577::WriteModeList() {
  const bool twelve = mBitDepthMode == 0;
  // Each entry takes its twelve-bit or other value according to mBitDepthMode from StartInit.
  RegisterEntry list[std::size(kImx577Mode)];
  for (size_t i = 0; i < std::size(kImx577Mode); ++i) {
    list[i] = {kImx577Mode[i].address, twelve ? kImx577Mode[i].value12 : kImx577Mode[i].value8};
  }
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX577::InitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  int status = StartInit(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The main table precedes clocking here, and a window is always written, with no full-preset
  // shortcut.
  if ((status = WriteRegs(kImx577Main)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx577Clock)) != CAMERA_STATUS_SUCCESS) return status;
  WriteModeList();                          // not checked
  SetFrameSpeed(params->mFrameSpeedParam);  // not checked
  WriteWindow(mReadoutColumn, mReadoutRow, mSensorWidth, mSensorHeight);  // not checked
  if ((status = SetupFrameBuffer(1, 0, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                                 FrameBufferMode(params->mRingMode))) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  return WriteRegs(kImx577Resting);
}

// The crop spans x to x + width + 1, which is width + 2 columns, and y to y + height - 1. The
// output size is width + 2 by height. Example: x 28, y 20, 4000 x 3000 give end column 4029, end
// row 3019 and an output width of 4002 = 0x0FA2.
int CIMX577::WriteWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  const uint16_t w2 = static_cast<uint16_t>(width + 2);
  const uint16_t endColumn = static_cast<uint16_t>(x + width + 1);
  const uint16_t endRow = static_cast<uint16_t>(y + height - 1);
  auto hi = [](uint16_t v) { return static_cast<uint16_t>(v >> 8); };
  const RegisterEntry list[] = {
      {0x0344, hi(x)},         {0x0345, Lo(x)},         {0x0346, hi(y)},      {0x0347, Lo(y)},
      {0x0348, hi(endColumn)}, {0x0349, Lo(endColumn)}, {0x034A, hi(endRow)}, {0x034B, Lo(endRow)},
      {0x0401, 0x00},          {0x0404, 0x00},          {0x0405, 0x10},       {0x0408, 0x00},
      {0x0409, 0x00},          {0x040A, 0x00},          {0x040B, 0x00},       {0x040C, hi(w2)},
      {0x040D, Lo(w2)},        {0x040E, hi(height)},    {0x040F, Lo(height)}, {0x034C, hi(w2)},
      {0x034D, Lo(w2)},        {0x034E, hi(height)},    {0x034F, Lo(height)},
  };
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX577::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  // The line and frame lengths depend on bit depth, and only the GigE branch sets the line period
  // and the bandwidth floor.
  mLineLength = TwelveBit() ? 6224 : 4512;
  mFrameLength = TwelveBit() ? 3364 : 3102;
  if (model == kGigeModel) {
    mLinePeriodNs = mClockPeriodNs * static_cast<double>(mLineLength);
    ApplyBandwidthFloor();
  }
  if (const int speedStatus = MultiplyFrameLengthForSpeed(speed); speedStatus != CAMERA_STATUS_SUCCESS) {
    return speedStatus;
  }
  if (TwelveBit()) mFrameLength *= 2;
  // The frame length register is rewritten below, so no stretch from SetExposureLines remains.
  mFrameStretched = 0;
  const uint32_t v = mFrameLength;
  const uint32_t h = mLineLength;
  const RegisterEntry list[] = {
      {0x0341, Lo(v)}, {0x0340, Lo(v >> 8)}, {0x3210, 0x00}, {0x0343, Lo(h)}, {0x0342, Lo(h >> 8)}};
  const int status = WriteRegs(std::span<const RegisterEntry>(list));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  RecomputeTimingFromClockPeriod();
  return CAMERA_STATUS_SUCCESS;
}

int CIMX577::SetExposureLines(uint32_t lines) {
  DebugTraceW(L"explines:%d\n", static_cast<int>(lines));
  mExposureLines = std::min(lines, kImx577MaxExposure);
  if (mExposureLines == 0) mExposureLines = 1;
  const uint32_t l = mExposureLines;
  const uint32_t v = mFrameLength;
  int status;
  // mFrameLength keeps the configured length, so a shorter exposure after a stretched one restores
  // that length inside the same hold.
  if (static_cast<uint64_t>(l) + kImx577Margin <= v) {
    if ((status = WriteReg(0x0104, 0x01)) != CAMERA_STATUS_SUCCESS) return status;  // grouped hold
    if (mFrameStretched) {
      const RegisterEntry frame[] = {{0x0341, Lo(v)}, {0x0340, Lo(v >> 8)}};
      if ((status = WriteRegs(std::span<const RegisterEntry>(frame))) != CAMERA_STATUS_SUCCESS) return status;
      mFrameStretched = 0;
    }
    const RegisterEntry exposure[] = {{0x0202, Lo(l >> 8)}, {0x0203, Lo(l)}};
    if ((status = WriteRegs(std::span<const RegisterEntry>(exposure))) != CAMERA_STATUS_SUCCESS) return status;
    if ((status = WriteReg(0x0104, 0x00)) != CAMERA_STATUS_SUCCESS) return status;
  } else {
    // Example: 5000 lines stretch the frame to 5020 = 0x139C, written as 0x9C and 0x13 together
    // with the exposure in one held list.
    const uint32_t n = l + kImx577Margin;
    const RegisterEntry list[] = {{0x0104, 0x01}, {0x0202, Lo(l >> 8)}, {0x0203, Lo(l)},
                                  {0x0341, Lo(n)},  {0x0340, Lo(n >> 8)}, {0x0104, 0x00}};
    if ((status = WriteRegs(std::span<const RegisterEntry>(list))) != CAMERA_STATUS_SUCCESS) return status;
    mFrameStretched = 1;
  }
  // The time uses the clamped line count, so requests of 0 or above 65505 report the lines
  // actually set.
  mExposureTimeUs = static_cast<double>(l) * mLinePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX577::SetExposureTime(double microseconds) {
  // Lines toward zero, less the sensor's fixed offset of 0.429 lines; 0 becomes 1 line.
  const double lines = (mLinePeriodNs > 0.0) ? microseconds * 1000.0 / mLinePeriodNs - 0.429 : 0.0;
  return SetExposureLines(SaturateToUint32(lines));
}

int CIMX577::SetAnalogGain(int gain) {
  const int32_t g = std::clamp<int32_t>(gain, std::max(mCapability.mGainMin, 1000), mCapability.mGainMax);
  const double x = static_cast<double>(g) / 1000.0;
  // Analog code a gives 1024 / (1024 - a); the digital gain d / 256 carries the rest.
  uint32_t a = SaturateToUint32(1024.0 - 1024.0 / x);
  if (a > 978) a = 978;
  const double left = static_cast<double>(1024 - a);
  // d = x / A x 256 with A = 1024 / (1024 - a), in a form that keeps whole results whole.
  const uint32_t d = std::clamp<uint32_t>(SaturateToUint32(x * left / 4.0), 256, 0x0FD9);
  mAnalogGain = SaturateToInt32(static_cast<double>(d) * 4000.0 / left);
  const RegisterEntry list[] = {{0x0104, 0x01},
                                {0x0204, static_cast<uint16_t>((a >> 8) & 0x03)},
                                {0x0205, Lo(a)},
                                {0x020E, Lo(d >> 8)},
                                {0x020F, Lo(d)},
                                {0x0104, 0x00}};
  // The analog and digital codes sit inside one grouped hold, so they apply together.
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX577::Img_Enable() {
  if (OnOwnModel()) {
    const int status = WriteDataFormatWord(kDataFormatStreaming);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return WriteReg(0x0100, 0x01);
}

int CIMX577::Img_Disable() {
  if (OnOwnModel()) {
    const int status = WriteDataFormatWord(kDataFormatStandby);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return WriteReg(0x0100, 0x00);
}

// Both drivers are registered through the sensor factory's registration macro.
QZ_REGISTER_SENSOR_CLASS(CIMX377);
QZ_REGISTER_SENSOR_CLASS(CIMX577);
