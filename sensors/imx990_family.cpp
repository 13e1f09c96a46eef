/*
 * Drives the IMX990, IMX991 and IMX992 sensors. CImxHeldRegisterFamily holds helpers that bracket
 * register groups between the hold register at 1 and at 0, plus gain, trigger mode and capability
 * limits; CImx990Family adds the common init order, frame-stretching exposure, cropping and
 * temperature reading; the three leaf classes supply clocks, start lists, line lengths and standby
 * sequences per model. InitSensor resolves the window, writes the start lists and sets
 * mFrameLength before SetFrameSpeed writes the mode and lengths. mFrameStretched records whether
 * SetExposureLines lengthened the frame, so that the next fitting exposure restores it.
 */
#include "sensors/imx990_family.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx990_family_regs.h"

using namespace imx990_family;

namespace {

// Writes between this register at 1 and at 0 form one group; WriteHeldShutter leaves it at 1 for
// the caller to release.
constexpr uint16_t kHold = 0x3034;
constexpr uint16_t kShutter = 0x3240;
constexpr uint16_t kFrameLength = 0x30D4;
constexpr uint16_t kGainLow = 0x3514;
constexpr uint16_t kGainHigh = 0x3515;
constexpr uint16_t kWindowColumn = 0x3120;
constexpr uint16_t kWindowRow = 0x3122;
constexpr uint32_t kMaxExposureLines = 1048560;  // 0xFFFF0
// Largest value the three frame-length bytes carry; stretched frames are capped so lines plus
// margin stays within it.
constexpr uint32_t kMaxFrameLength = 0xFFFFF;
// On this model the FPGA carries the frame timing and the sensor's frame-length writes are
// skipped.
constexpr DeviceModelCode kCooledModel = 111;
constexpr uint16_t kTemperatureLow = 0x3490;
constexpr uint16_t kTemperatureHigh = 0x3491;
// Wait between enabling the temperature reading and reading its two registers.
constexpr uint32_t kTemperatureSettleMs = 10;

uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFF); }

// The IMX992 list below covers only models 110/111 and 205, a subset of these.
constexpr ResetRecipe kImx990Resets[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(110, 111), .steps = {GpioPulse(29)}},
    {.models = Models(201, 205), .steps = {FpgaPulse()}},
    {.models = Models(9), .steps = {GpioPulse(23)}},
};
constexpr ResetRecipe kImx992Resets[] = {
    {.models = Models(110, 111), .steps = {GpioPulse(29)}},
    {.models = Models(205), .steps = {FpgaPulse()}},
};

// Passed in as mDrives and as the set of models allowed to soft-trigger; the IMX991 uses the
// IMX990 set.
constexpr ModelSet kImx990Models = Models(201, 205, 100, 110, 111, 9);
constexpr ModelSet kImx992Models = Models(205, 111);

}  // namespace

// ---------------------------------------------------------------- held-register family

CImxHeldRegisterFamily::CImxHeldRegisterFamily(SensorTypeCode code, CWQDevice* device, const ModelSet& drives)
    : SensorDriverBase(code, device), mDrives(drives) {
  mSoftTrigger = {.models = drives};
  mPixelClock = 74250000;
  mFrameSpeed = 2;
}

// A non-zero decimation2 switches the decimation to 1; the SWIR drivers pass 0 and get 3.
void CImxHeldRegisterFamily::FillCapability(uint32_t linesMax, int32_t height, int32_t minHeight, int32_t width,
                                            uint32_t decimation2) {
  mCapability = {};
  SetCapabilityLimits({.aeTargetMin = 60, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 30000,
                       .linesMin = 1, .linesMax = linesMax, .maxHeight = height, .minHeight = minHeight,
                       .maxWidth = width, .minWidth = 32, .decimation = decimation2 != 0 ? 1u : 3u,
                       .decimation2 = decimation2});
}

// Both defer to the base's trigger-aware versions, since in triggered mode exposure steps belong
// to the FPGA's timer.
int CImxHeldRegisterFamily::SetExposureTime(double microseconds) {
  return SetExposureTimeTriggerAware(microseconds);
}

int CImxHeldRegisterFamily::GetLineTime(double* microseconds) { return GetLineTimeTriggerAware(microseconds); }

int CImxHeldRegisterFamily::SetAnalogGain(int gain) {
  // A gain below the minimum would give a negative decibel code.
  const int32_t g = std::clamp<int32_t>(gain, std::max(mCapability.mGainMin, 1000), mCapability.mGainMax);
  // The code is 200 · log10(x), steps of a tenth of a decibel: x30 gives about 295, whose bit 8
  // goes to the high register.
  const uint16_t code =
      static_cast<uint16_t>(SaturateToUint32(200.0 * std::log10(static_cast<double>(g) / 1000.0)) & 0xFFFF);
  const RegisterEntry list[] = {
      {kHold, 0x01}, {kGainLow, Lo(code)}, {kGainHigh, static_cast<uint16_t>((code >> 8) & 0x01)}, {kHold, 0x00}};
  const int status = WriteRegs(std::span<const RegisterEntry>(list));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The stored gain is the clamped request, not a value rebuilt from the code.
  mAnalogGain = g;
  mGainCode = code;
  return CAMERA_STATUS_SUCCESS;
}

int CImxHeldRegisterFamily::SetBlackLevel(int level) { return StoreBlackLevel(level); }

int CImxHeldRegisterFamily::SetTriggerMode(int mode) {
  // Modes outside 0..2 report success with no write; on driven models the FPGA trigger control
  // goes first, then the sensor's trigger registers.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  int status;
  if (Drives() && (status = RunTriggerControlWrite(mode)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteTriggerRegisters(mode != 0)) != CAMERA_STATUS_SUCCESS) return status;
  mTriggerActive = mode != 0 ? 1 : 0;
  if (mTriggerActive) {
    // Exposure steps are microseconds of the FPGA's trigger timer now.
    mCapability.mExposureLinesMin = 15;
    mCapability.mExposureLinesMax = 1000000;
  }
  return CAMERA_STATUS_SUCCESS;
}

// Leaves the hold at 1; the caller releases it with WriteFrameLength(…, true) or a plain write of
// 0 to kHold.
int CImxHeldRegisterFamily::WriteHeldShutter(uint32_t shutter) {
  const RegisterEntry list[] = {
      {kHold, 0x01}, {kShutter, Lo(shutter)}, {kShutter + 1, Lo(shutter >> 8)}, {kShutter + 2, Lo(shutter >> 16)}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

// With release false only the three length bytes go out, inside a group still open.
int CImxHeldRegisterFamily::WriteFrameLength(uint32_t frameLength, bool release) {
  const RegisterEntry list[] = {{kFrameLength, Lo(frameLength)},
                                {kFrameLength + 1, Lo(frameLength >> 8)},
                                {kFrameLength + 2, Lo(frameLength >> 16)},
                                {kHold, 0x00}};
  return WriteRegs(std::span<const RegisterEntry>(list, release ? 4 : 3));
}

// The column keeps 13 bits and the row 12.
int CImxHeldRegisterFamily::WriteWindowStart(uint32_t x, uint32_t y) {
  const RegisterEntry list[] = {{kHold, 0x01},
                                {kWindowColumn, Lo(x)},
                                {kWindowColumn + 1, static_cast<uint16_t>((x >> 8) & 0x1F)},
                                {kWindowRow, Lo(y)},
                                {kWindowRow + 1, static_cast<uint16_t>((y >> 8) & 0x0F)},
                                {kHold, 0x00}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

// Up to 7 prefix entries plus the 9 crop entries fill the 16 slots; a longer prefix is refused
// before anything is written.
int CImxHeldRegisterFamily::WriteCropRows(std::span<const RegisterEntry> prefix, uint16_t x, uint16_t y,
                                          uint16_t width, uint16_t height) {
  RegisterEntry list[16] = {};
  if (prefix.size() > 7) return CAMERA_STATUS_BAD_ARGUMENT;
  size_t n = 0;
  for (const RegisterEntry& e : prefix) list[n++] = e;
  const RegisterEntry rows[] = {
      {0x3104, 0x03},
      {0x3120, Lo(x)},
      {0x3121, static_cast<uint16_t>((x >> 8) & 0x1F)},
      {0x3124, Lo(width)},
      {0x3125, static_cast<uint16_t>((width >> 8) & 0x1F)},
      {0x3122, Lo(y)},
      {0x3123, static_cast<uint16_t>((y >> 8) & 0x0F)},
      {0x3126, Lo(height)},
      {0x3127, static_cast<uint16_t>((height >> 8) & 0x0F)},
  };
  for (const RegisterEntry& e : rows) list[n++] = e;
  return WriteRegs(std::span<const RegisterEntry>(list, n));
}

// ---------------------------------------------------------------- SWIR family

CImx990Family::CImx990Family(SensorTypeCode code, CWQDevice* device, const SwirTraits& traits,
                             const ModelSet& drives)
    : CImxHeldRegisterFamily(code, device, drives), mTraits(traits) {
  // Limits from the traits, with a minimum height of 8 and no decimation2.
  SetIdentity(traits.name, traits.description);
  mSensorOption = traits.resolution;
  FillCapability(traits.linesMax, traits.fullHeight, 8, traits.fullWidth, 0);
}

// Only the cooled model has these FPGA registers written: a frame of 1068 writes 1067 low and 0
// high, a line of 376 writes 357. Results are not checked, so every model gets success.
int CImx990Family::SetFpgaSyncTiming(uint32_t frameLength, uint32_t lineLength) {
  if (CurrentModel() != kCooledModel) return CAMERA_STATUS_SUCCESS;
  Hw()->WriteFpgaReg(35, (frameLength - 1) & 0xFFFF);
  Hw()->WriteFpgaReg(36, lineLength - 19);
  Hw()->WriteFpgaReg(37, (frameLength - 1) >> 16);
  return CAMERA_STATUS_SUCCESS;
}

int CImx990Family::WriteCropWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  // Crop rows preceded by register 0x303C cleared.
  static constexpr RegisterEntry kPrefix[] = {{0x303C, 0x00}};
  return WriteCropRows(kPrefix, x, y, width, height);
}

int CImx990Family::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // 12-bit output uses mode 0, 8-bit output the sensor's own mode, 2 or 1.
  mBitDepthMode = TwelveBit() ? 0 : mTraits.eightBitMode;
  if ((status = SetUpClock()) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteDataFormatWord(kDataFormatInit)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = Hw()->WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyWindowRequest();
  if ((status = WriteStartLists()) != CAMERA_STATUS_SUCCESS) return status;

  // Frame ring origin: 0, 21 when cropped, 8, 25 at full size, and 112, 29 on the IMX992 in either
  // case.
  int originX = 0;
  int originY = 21;
  // A full-size window turns cropping off and takes the full frame length, 1068 on the IMX990; any
  // other size crops and takes height + 44, so 512 rows give 556.
  if (mImageWidth == mTraits.fullWidth && mImageHeight == mTraits.fullHeight) {
    mFrameLength = mTraits.fullFrameLength;
    if ((status = WriteRegs(kCropOff)) != CAMERA_STATUS_SUCCESS) return status;
    originX = 8;
    originY = 25;
  } else {
    WriteCropWindow(mWindowX, mWindowY, mImageWidth, mImageHeight);  // not checked
    mFrameLength = static_cast<uint32_t>(mImageHeight) + 44;
  }
  if (IsImx992()) {
    originX = 112;
    originY = 29;
  }
  // Runs after mFrameLength is set, because on the IMX990 and IMX991 off the cooled model it
  // writes that length to the sensor.
  SetFrameSpeed(params->mFrameSpeedParam);  // not checked
  SleepMs(10);
  // The IMX992 and the cooled model also get the frame length in FPGA register 40; only the cooled
  // model gets the sync timing, since SetFpgaSyncTiming returns early elsewhere.
  if (IsImx992() || CurrentModel() == kCooledModel) {
    if ((status = Hw()->WriteFpgaReg(40, mFrameLength)) != CAMERA_STATUS_SUCCESS) return status;
    SetFpgaSyncTiming(mFrameLength, mLineLength);
  }
  return SetupFrameBuffer(originX, originY, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                          FrameBufferMode(params->mRingMode));
}

int CImx990Family::SetExposureLines(uint32_t lines) {
  const uint32_t margin = mTraits.margin;
  const bool cooled = CurrentModel() == kCooledModel;
  // Capped at 0xFFFF0 lines before the time is derived from it.
  mExposureLines = std::min(lines, kMaxExposureLines);
  mExposureTimeUs = static_cast<double>(mExposureLines) * mLinePeriodNs / 1000.0;
  const uint32_t v = mFrameLength;
  int status;
  if (static_cast<uint64_t>(mExposureLines) + margin <= v) {  // fits in the frame
    // The shutter is frame minus lines, so 500 lines in a 1068 frame give 568; a frame stretched
    // earlier is set back by FPGA timing on the cooled model, by the sensor's frame length
    // elsewhere except on the IMX992.
    if ((status = WriteHeldShutter(v - mExposureLines)) != CAMERA_STATUS_SUCCESS) return status;
    if (mFrameStretched) {
      if (cooled) {
        SetFpgaSyncTiming(v, mLineLength);
      } else if (!IsImx992() && (status = WriteFrameLength(v, false)) != CAMERA_STATUS_SUCCESS) {
        return status;
      }
      mFrameStretched = 0;
    }
    // Closes the group that WriteHeldShutter opened.
    return WriteReg(kHold, 0x00);
  }
  // Longer than the frame: the frame is stretched and the shutter sits at the margin.
  if (mExposureLines + margin > kMaxFrameLength) {
    mExposureLines = kMaxFrameLength - margin;
    mExposureTimeUs = static_cast<double>(mExposureLines) * mLinePeriodNs / 1000.0;
  }
  if ((status = WriteHeldShutter(margin)) != CAMERA_STATUS_SUCCESS) return status;
  // The IMX990 and IMX991 off the cooled model write the frame length lines + margin and release
  // in one group; the others release first, and on the IMX992 off the cooled model
  // SetFpgaSyncTiming writes nothing.
  if (!IsImx992() && !cooled) {
    if ((status = WriteFrameLength(mExposureLines + margin, true)) != CAMERA_STATUS_SUCCESS) return status;
  } else {
    if ((status = WriteReg(kHold, 0x00)) != CAMERA_STATUS_SUCCESS) return status;
    // On the cooled model the FPGA's frame follows the exposure line count.
    SetFpgaSyncTiming(mExposureLines, mLineLength);
  }
  mFrameStretched = 1;
  return CAMERA_STATUS_SUCCESS;
}

int CImx990Family::SetRoiOffset(int x, int y) {
  // Written to the sensor at once; x keeps 13 bits and y 12.
  return WriteWindowStart(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

int CImx990Family::GetTemperature(float* degrees) {
  // Overwritten by ReadReg on success; a failed read returns before anything is written.
  uint16_t control = 1;
  int status = ReadReg(kTemperatureControl, &control);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Sets bit 0 for the reading and clears it again at the end; a failed read of the value returns
  // with bit 0 still set.
  control = static_cast<uint16_t>(control | 1);
  if ((status = WriteReg(kTemperatureControl, control)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(kTemperatureSettleMs);
  uint16_t lo = 0;
  uint16_t hi = 0;
  if ((status = ReadReg(kTemperatureLow, &lo)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = ReadReg(kTemperatureHigh, &hi)) != CAMERA_STATUS_SUCCESS) return status;
  // A 12-bit two's-complement reading in eighths of a degree.
  const uint32_t raw = ((static_cast<uint32_t>(hi) << 8) | lo) & 0xFFF;
  // Bit 11 is the sign: raw 0x0C8 (200) gives 25.0 °C, raw 0xFF8 gives −8 eighths, −1.0 °C.
  const int32_t eighths = (raw & 0x800) != 0 ? static_cast<int32_t>(raw) - 0x1000 : static_cast<int32_t>(raw);
  const double celsius = static_cast<double>(eighths) / 8.0;
  DebugTraceA("IMX992 current temperature %lf\n", celsius);
  // A null target still runs the whole sequence and the trace.
  if (degrees != nullptr) *degrees = static_cast<float>(celsius);
  return WriteReg(kTemperatureControl, static_cast<uint16_t>(control & 0xFFFE));
}

// Mono with neutral gains; media types are set only when the sensor code matches the driver's own
// code.
void CImx990Family::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  d->mMono = 1;
  d->mDefaultResolution = mTraits.resolution;
  d->mResolutionMask = uint64_t{1} << mTraits.resolution;
  d->mRedGain = 100;
  d->mGreenGain = 100;
  d->mBlueGain = 100;
  d->mImageDefault232 = 60;
  if (mSensorType == mTraits.ownCode) d->mMediaTypes = {0x01080000, 0x01100005};
}

// ---------------------------------------------------------------- IMX990

namespace {

// fullFrameLength is the frame used for an uncropped window, and margin is the shutter's minimum
// distance from the frame end in SetExposureLines.
constexpr SwirTraits kImx990Traits = {.ownCode = 57, .name = "IMX990", .description = "CMOS_1.3I", .resolution = 9,
                                      .fullWidth = 1280, .fullHeight = 1024, .linesMax = 8192,
                                      .fullFrameLength = 1068, .margin = 15, .eightBitMode = 2,
                                      .constructorType = 0x01080008};
constexpr SwirTraits kImx991Traits = {.ownCode = 59, .name = "IMX991", .description = "CMOS_0.33I", .resolution = 36,
                                      .fullWidth = 640, .fullHeight = 512, .linesMax = 4096,
                                      .fullFrameLength = 556, .margin = 15, .eightBitMode = 1,
                                      .constructorType = 0x01080008};
constexpr SwirTraits kImx992Traits = {.ownCode = 73, .name = "IMX992", .description = "CMOS_5I", .resolution = 37,
                                      .fullWidth = 2560, .fullHeight = 2048, .linesMax = 16384,
                                      .fullFrameLength = 2140, .margin = 52, .eightBitMode = 2,
                                      .constructorType = 0x01080000};

// Line lengths per model group for 8- and 12-bit output, and the register set SetFrameSpeed writes
// to 0x30DC.
struct LineRow {
  ModelSet models;
  uint32_t line8;
  uint32_t line12;
  uint8_t registerSet;
};
constexpr LineRow kImx990Lines[] = {
    {.models = Models(100, 110), .line8 = 516, .line12 = 972, .registerSet = 0},
    {.models = Models(111), .line8 = 376, .line12 = 752, .registerSet = 0},
    {.models = Models(201, 205, 9), .line8 = 772, .line12 = 1544, .registerSet = 1},
};
constexpr LineRow kImx991Lines[] = {
    {.models = Models(100, 110), .line8 = 555, .line12 = 972, .registerSet = 0},
    {.models = Models(111), .line8 = 404, .line12 = 706, .registerSet = 0},
    {.models = Models(201, 205, 9), .line8 = 555, .line12 = 972, .registerSet = 1},
};

// The first row whose model set holds the model, or null when none does.
const LineRow* FindLineRow(std::span<const LineRow> rows, DeviceModelCode model) {
  for (const LineRow& r : rows) {
    if (r.models.Contains(model)) return &r;
  }
  return nullptr;
}

}  // namespace

// Delegates to the traits constructor, which CIMX991 also calls with its own traits.
CIMX990::CIMX990(SensorTypeCode code, CWQDevice* device) : CIMX990(code, device, kImx990Traits) {}

CIMX990::CIMX990(SensorTypeCode code, CWQDevice* device, const SwirTraits& traits)
    : CImx990Family(code, device, traits, kImx990Models) {
  mPowerUp = {kImx990Resets, 0x34, 0x12, 20};
  SelectPixelFormat(traits.constructorType);
}

// Models 100 and 201 program the sensor clock and stop on failure; 110 and 205 keep their clock;
// model 9 ignores the clock result; any other model is UNSUPPORTED before the extra format bits
// are set.
int CIMX990::SetUpClock() {
  int status = CAMERA_STATUS_SUCCESS;
  switch (CurrentModel()) {
    case 100:
      status = Hw()->SetSensorClock({.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                     .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 6});
      if (status != CAMERA_STATUS_SUCCESS) return status;
      mPixelClock = 74250000;
      SleepMs(20);
      break;
    case 201:
      status = Hw()->SetSensorClock({.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                     .out2Divider = 12, .out3Divider = 12, .out4Divider = 6, .out5Divider = 27});
      if (status != CAMERA_STATUS_SUCCESS) return status;
      mPixelClock = 74250000;
      SleepMs(20);
      break;
    case 110:
    case 205:
      mPixelClock = 74250000;
      SleepMs(20);
      break;
    case kCooledModel:
      mPixelClock = 54000000;
      break;
    case 9:
      Hw()->SetSensorClock({.multiplier = 1, .inputDivider = 8, .out0Divider = 128});  // not checked
      mPixelClock = 37125000;
      SleepMs(20);
      break;
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
  mFormatExtraBits = 4;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX990::WriteStartLists() {
  // The IMX990's main and second lists, then the depth list chosen by TwelveBit().
  int status = WriteRegs(kImx990Main);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx990Second)) != CAMERA_STATUS_SUCCESS) return status;
  return TwelveBit() ? WriteRegs(kImx990Depth12) : WriteRegs(kImx990Depth8);
}

uint32_t CIMX990::LineLength(DeviceModelCode model, bool twelveBit) const {
  const LineRow* row = FindLineRow(kImx990Lines, model);
  return row == nullptr ? 0 : (twelveBit ? row->line12 : row->line8);
}

int CIMX990::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  const LineRow* row = FindLineRow(kImx990Lines, model);  // same model groups for both twins
  const uint32_t line = LineLength(model, TwelveBit());
  // An unknown model or a zero length refuses the speed before any state changes.
  if (row == nullptr || line == 0) return CAMERA_STATUS_UNSUPPORTED;
  mLineLength = line;
  mRegisterSet = row->registerSet;
  if (const int speedStatus = MultiplyFrameLengthForSpeed(speed); speedStatus != CAMERA_STATUS_SUCCESS) {
    return speedStatus;
  }
  // Register set 1 (models 201, 205, 9) writes 0xA3, set 0 writes 0x93.
  const RegisterEntry mode[] = {{0x3226, static_cast<uint16_t>(mRegisterSet ? 0xA3 : 0x93)},
                                {0x30DC, mRegisterSet}};
  int status = WriteRegs(std::span<const RegisterEntry>(mode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The lengths below are the normal ones, so a stretched frame counts as restored.
  mFrameStretched = 0;
  // Skipped on the cooled model, whose FPGA timing InitSensor writes after this call.
  if (model != kCooledModel) {
    const uint32_t v = mFrameLength;
    const uint32_t h = mLineLength;
    const RegisterEntry lengths[] = {
        {0x30D4, Lo(v)}, {0x30D5, Lo(v >> 8)}, {0x30D6, Lo(v >> 16)}, {0x30D8, Lo(h)}, {0x30D9, Lo(h >> 8)}};
    if ((status = WriteRegs(std::span<const RegisterEntry>(lengths))) != CAMERA_STATUS_SUCCESS) return status;
  }
  RecomputeTiming();
  // Exposure limit of 3 s in lines: with a 10 µs line, 300 000 lines.
  mCapability.mExposureLinesMax = SaturateToUint32(3000000.0 / mLineTimeUs);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX990::Img_Enable() {
  // Leaves standby on every model; only driven models also clear 0x300C and wait 100 ms before
  // streaming.
  int status = WriteReg(0x3000, 0x00);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(1);
  if (!Drives()) return CAMERA_STATUS_SUCCESS;
  if ((status = WriteReg(0x300C, 0x00)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(100);
  return WriteDataFormatWord(kDataFormatStreaming);
}

int CIMX990::Img_Disable() {
  // On models not driven nothing is written, not even the sensor's standby.
  if (!Drives()) return CAMERA_STATUS_SUCCESS;
  int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x3000, 0x01)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x300C, 0x01)) != CAMERA_STATUS_SUCCESS) return status;
  Hw()->SetFormatFlag(0);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX990::WriteTriggerRegisters(bool triggered) {
  const int status = WriteReg(0x3230, triggered ? 0x13 : 0x11);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(0x3400, triggered ? 0x01 : 0x00);
}

// ---------------------------------------------------------------- IMX991

CIMX991::CIMX991(SensorTypeCode code, CWQDevice* device) : CIMX990(code, device, kImx991Traits) {}

// Its own main and depth lists around the IMX990's second list.
int CIMX991::WriteStartLists() {
  int status = WriteRegs(kImx991Main);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx990Second)) != CAMERA_STATUS_SUCCESS) return status;
  return TwelveBit() ? WriteRegs(kImx991Depth12) : WriteRegs(kImx991Depth8);
}

// Same model groups as the IMX990 table, which SetFrameSpeed relies on when it takes the register
// set from that table.
uint32_t CIMX991::LineLength(DeviceModelCode model, bool twelveBit) const {
  const LineRow* row = FindLineRow(kImx991Lines, model);
  return row == nullptr ? 0 : (twelveBit ? row->line12 : row->line8);
}

// ---------------------------------------------------------------- IMX992

CIMX992::CIMX992(SensorTypeCode code, CWQDevice* device)
    : CImx990Family(code, device, kImx992Traits, kImx992Models) {
  mPowerUp = {kImx992Resets, 0x34, 0x12, 20};
  SelectPixelFormat(kImx992Traits.constructorType);
}

// Only models 205 and 111 run; the cooled model gets no wait and no extra format bits.
int CIMX992::SetUpClock() {
  switch (CurrentModel()) {
    case 205:
      mPixelClock = 54000000;
      SleepMs(20);
      mFormatExtraBits = 4;
      return CAMERA_STATUS_SUCCESS;
    case kCooledModel:
      mPixelClock = 54000000;
      mFormatExtraBits = 0;
      return CAMERA_STATUS_SUCCESS;
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
}

int CIMX992::WriteStartLists() {
  int status = WriteRegs(kImx992Main);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx992Second)) != CAMERA_STATUS_SUCCESS) return status;
  return TwelveBit() ? WriteRegs(kImx992Depth12) : WriteRegs(kImx992Depth8);
}

int CIMX992::SetFrameSpeed(int speed) {
  const DeviceModelCode model = CurrentModel();
  const bool twelve = TwelveBit();
  if (model == kCooledModel) {
    // Fixed per model, the 12-bit length twice the 8-bit one; unlike the IMX990, no frame length
    // is written to the sensor here.
    mLineLength = twelve ? 720 : 360;
  } else if (model == 205) {
    mLineLength = twelve ? 1544 : 772;
  } else {
    return CAMERA_STATUS_UNSUPPORTED;
  }
  if (const int speedStatus = MultiplyFrameLengthForSpeed(speed); speedStatus != CAMERA_STATUS_SUCCESS) {
    return speedStatus;
  }
  static constexpr RegisterEntry kMode[] = {{0x3226, 0x92}, {0x30DC, 0x01}};
  const int status = WriteRegs(kMode);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mFrameStretched = 0;
  RecomputeTiming();
  mCapability.mExposureLinesMax = SaturateToUint32(3000000.0 / mLineTimeUs);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX992::Img_Enable() {
  const int status = WriteReg(0x3000, 0x00);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // 101 ms in total after leaving standby, on every model, before the driven-model check.
  SleepMs(1);
  SleepMs(100);
  if (!Drives()) return CAMERA_STATUS_SUCCESS;
  return WriteDataFormatWord(kDataFormatStreaming);
}

// Unlike the IMX990, register 0x300C is not touched.
int CIMX992::Img_Disable() {
  if (!Drives()) return CAMERA_STATUS_SUCCESS;
  int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x3000, 0x01)) != CAMERA_STATUS_SUCCESS) return status;
  Hw()->SetFormatFlag(0);
  return CAMERA_STATUS_SUCCESS;
}

int CIMX992::WriteTriggerRegisters(bool triggered) {
  // Same registers as the IMX990, with other values for 0x3230.
  const int status = WriteReg(0x3230, triggered ? 0x2B : 0x29);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return WriteReg(0x3400, triggered ? 0x01 : 0x00);
}

// Registers the three drivers with the sensor factory.
QZ_REGISTER_SENSOR_CLASS(CIMX990);
QZ_REGISTER_SENSOR_CLASS(CIMX991);
QZ_REGISTER_SENSOR_CLASS(CIMX992);
