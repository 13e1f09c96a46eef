/*
 * Holds the behaviour shared by the sensor drivers: saturating conversions, the media-type to
 * data-format table, frame-ring setup, the timing chain, two ways of writing exposure, gain in
 * decibel codes, reset recipes and power-up, and the camera's trigger control. A driver's
 * InitSensor typically calls BeginInitSensor (power-up, then pixel format), SetRoi and
 * ApplyWindowRequest, then SetupFrameBuffer and its timing setters. Timing flows clock period to
 * line period to frame period and line time through the three Recompute methods, and exposure
 * converters divide by mLinePeriodNs. Every device access goes through mDevice and returns
 * CAMERA_STATUS_NOT_INITIALIZED when it is null.
 */
#include "sensors/sensor_driver_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"
#include "sensors/sensor_factory.h"

// ---- saturating conversions ----

uint32_t SaturateToUint32(double value) {
  // NaN, zero and negative values give 0, values at or above the maximum give the maximum, others
  // truncate, e.g. 2.9 gives 2.
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
    return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(value);
}

// Clamps both ends and truncates toward zero, e.g. -2.7 gives -2; NaN gives 0.
int32_t SaturateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}

// ---- media types ----

namespace {

// Exposure lines for a time (defined with the timing helpers below).
uint32_t LinesFromTime(double microseconds, double linePeriodNs, double minimum);

// One row covers the inclusive range first to last.
struct DataFormatRow {
  uint32_t first;  // first media type of a contiguous run
  uint32_t last;   // last media type of the run
  uint16_t bits;
};

// Scanned in order and the first matching run wins; 0x00 marks 8-bit, 0x20 12-bit, 0x30 the 16-bit
// container.
constexpr DataFormatRow kDataFormatRows[] = {
    {.first = 0x01080000, .last = 0x01080000, .bits = 0x00},  // Mono8
    {.first = 0x01080002, .last = 0x01080002, .bits = 0x00},  // signed Mono8
    {.first = 0x01080008, .last = 0x0108000B, .bits = 0x00},  // Bayer 8-bit GR, RG, GB, BG
    {.first = 0x010C0006, .last = 0x010C0006, .bits = 0x20},  // Mono12 packed
    {.first = 0x01100005, .last = 0x01100005, .bits = 0x20},  // Mono12 in 16 bits
    {.first = 0x01100010, .last = 0x01100013, .bits = 0x20},  // Bayer 12-bit in 16 bits
    {.first = 0x0210001F, .last = 0x0210001F, .bits = 0x30},  // 16-bit container, code 3
};

// Frame-ring geometry in camera memory.
constexpr uint64_t kRingBytes = 0x8000000;       // 128 MiB
// Each frame slot, frame plus header, is rounded up to a multiple of this.
constexpr uint64_t kStrideAlign = 0x100000;      // 1 MiB
constexpr uint64_t kFrameHeaderBytes = 256;
constexpr DeviceModelCode kLateRingModel = 205;  // its ring starts at 1 MiB

// Models that have a frame ring to program.
constexpr bool HasFrameRing(DeviceModelCode m) {
  // SetupFrameBuffer programs nothing and succeeds for any other model.
  return (m >= 1 && m <= 9) || (m >= 100 && m <= 108) || m == 110 || m == 111 ||
         (m >= 200 && m <= 205) || (m >= 300 && m <= 302) || (m >= 304 && m <= 306);
}

}  // namespace

// An unlisted type gives 0 bits, the 8-bit setting, and reports false through the optional
// `known`.
uint16_t DataFormatBitsFor(uint32_t mediaType, bool* known) {
  for (const DataFormatRow& row : kDataFormatRows) {
    if (mediaType >= row.first && mediaType <= row.last) {
      if (known) *known = true;
      return row.bits;
    }
  }
  if (known) *known = false;
  return 0;
}

// ---- construction ----

SensorDriverBase::SensorDriverBase(SensorTypeCode code, CWQDevice* device)
    : SensorInf(code, device) {
  // SetIdentity later clears the whole info block and sets this again from mSensorType.
  mSensorInfo.mTypeCode = code;
}

// ---- shared bodies ----

int SensorDriverBase::Uninit() { return CAMERA_STATUS_SUCCESS; }

int SensorDriverBase::SetSensorOption(int option) {
  mSensorOption = option;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::GetLinePeriod(int* ns) {
  if (ns) *ns = SaturateToInt32(mLinePeriodNs);
  return CAMERA_STATUS_SUCCESS;
}

// The minimum comes from mTiming, else 2 lines. With a 14800 ns line, 100 µs gives 100000 / 14800
// + 0.5 = 7.26, so 7 lines.
int SensorDriverBase::SetExposureTime(double microseconds) {
  const double minimum = mTiming != nullptr ? mTiming->minimumExposureLines : 2.0;
  return SetExposureLines(LinesFromTime(microseconds, mLinePeriodNs, minimum));
}

int SensorDriverBase::SetExposureTimeMin1(double microseconds) {
  return SetExposureLines(LinesFromTimeMin1(microseconds));
}

// The length is multiplied in place, so it must hold the speed-2 length on entry; a second call
// compounds.
int SensorDriverBase::MultiplyFrameLengthForSpeed(int speed) {
  switch (speed) {
    case 0:
      mFrameLength *= 3;
      break;
    case 1:
      mFrameLength *= 2;
      break;
    case 2:
      break;
    default:
      return CAMERA_STATUS_BAD_ARGUMENT;
  }
  mFrameSpeed = speed;
  return CAMERA_STATUS_SUCCESS;
}

// In trigger mode the time is at least the overhead plus 1 µs; what remains after the overhead
// goes to the camera timer as low and high 16-bit halves, and mExposureTimeUs is set even if no
// device is attached. Otherwise the overhead is taken off and the rest converted to lines, at
// least one.
int SensorDriverBase::SetExposureTimeTriggerAware(double microseconds) {
  if (mTriggerActive) {
    // At least one microsecond must reach the timer after the overhead comes off.
    double x = microseconds;
    if (std::isnan(x) || x < kExposureOverheadUs + 1.0) x = kExposureOverheadUs + 1.0;
    mExposureTimeUs = x;
    const uint32_t t = SaturateToUint32(x - kExposureOverheadUs);
    if (mDevice == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
    return mDevice->SetTriggerTiming(static_cast<uint16_t>(t & 0xFFFF), static_cast<uint16_t>(t >> 16));
  }
  const double y = microseconds < kExposureOverheadUs ? 0.0 : microseconds - kExposureOverheadUs;
  return SetExposureLines(LinesFromTimeMin1(y));
}

// In trigger mode exposure is counted in microseconds, so one "line" is 1 µs.
int SensorDriverBase::GetLineTimeTriggerAware(double* microseconds) {
  if (microseconds) *microseconds = mTriggerActive ? 1.0 : mLineTimeUs;
  return CAMERA_STATUS_SUCCESS;
}

// The code is tenths of a decibel: 2000 gives 200 * log10(2) = 60.2, code 60, written as a low
// byte and bit 8 in the high register. The maximum is applied before the minimum, so the minimum
// wins if they cross.
int SensorDriverBase::SetAnalogGainDecibel(int gain, uint16_t lowReg, uint16_t highReg) {
  // A gain below the minimum would give a negative or undefined logarithm; it is
  // raised to the minimum like a gain above the maximum is lowered to it.
  int32_t g = gain;
  if (g > mCapability.mGainMax) g = mCapability.mGainMax;
  if (g < mCapability.mGainMin) g = mCapability.mGainMin;
  const double db10 = g > 0 ? std::log10(static_cast<double>(g) / 1000.0) * 200.0 : 0.0;
  const uint16_t code = static_cast<uint16_t>(SaturateToUint32(db10) & 0xFFFF);
  int status = WriteReg(lowReg, static_cast<uint16_t>(code & 0xFF));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  status = WriteReg(highReg, static_cast<uint16_t>((code >> 8) & 1));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mAnalogGain = g;
  mGainCode = code;
  return CAMERA_STATUS_SUCCESS;
}

namespace {

// A register value as three byte registers from `reg`, low byte first, the top one
// masked to the sensor's width.
void PutTriple(RegisterEntry* out, uint16_t reg, uint32_t value, uint8_t topMask) {
  // E.g. 0x012345 with mask 0x0F writes 0x45, 0x23, 0x01.
  out[0] = {reg, static_cast<uint16_t>(value & 0xFF)};
  out[1] = {static_cast<uint16_t>(reg + 1), static_cast<uint16_t>((value >> 8) & 0xFF)};
  out[2] = {static_cast<uint16_t>(reg + 2), static_cast<uint16_t>((value >> 16) & topMask)};
}

}  // namespace

int SensorDriverBase::SetExposureLinesVmaxShs(uint32_t lines, uint16_t frameLengthReg,
                                              uint16_t shutterReg, double extraUs) {
  return ApplyExposureLines(SensorTiming{.frameLengthReg = frameLengthReg,
                                         .shutterReg = shutterReg,
                                         .exposureOffsetUs = extraUs,
                                         .trace = TimingTrace::kDecimal},
                            lines);
}

// Without timing the call is unsupported; line-register sensors take the count directly, others go
// through the frame and shutter path.
int SensorDriverBase::SetExposureLines(uint32_t lines) {
  if (mTiming == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  if (mTiming->control == ExposureControl::kLineRegister) return WriteExposureRegister(*mTiming, lines);
  return ApplyExposureLines(*mTiming, lines);
}

// With 100 lines of 15000 ns and 200 overhead clocks of 10 ns, the time is (1500000 - 2000) / 1000
// = 1498 µs. With a high register the high half is written first.
int SensorDriverBase::WriteExposureRegister(const SensorTiming& timing, uint32_t lines) {
  mExposureLines = lines;
  if (timing.shutterOverheadClocks == 0) {
    mExposureTimeUs = static_cast<double>(lines) * mLinePeriodNs / 1000.0;
  } else {
    mExposureTimeUs = (static_cast<double>(lines) * mLinePeriodNs -
                       static_cast<double>(timing.shutterOverheadClocks) * mClockPeriodNs) /
                      1000.0;
  }
  if (timing.exposureHighReg == 0) return WriteReg(timing.exposureReg, static_cast<uint16_t>(lines & 0xFFFF));
  return WriteRegs({RegisterEntry{timing.exposureHighReg, static_cast<uint16_t>((lines >> 16) & 0xFFFF)},
                    RegisterEntry{timing.exposureReg, static_cast<uint16_t>(lines & 0xFFFF)}});
}

// mTiming must be set; it is dereferenced unchecked. Clearing the stretch flag here means a
// following exposure write does not rewrite the frame length.
int SensorDriverBase::WriteFrameTiming() {
  const SensorTiming& timing = *mTiming;
  mFrameStretched = 0;
  const uint32_t h = mLineLength;
  RegisterEntry list[5];
  PutTriple(list, timing.frameLengthReg, mFrameLength, timing.topByteMask);
  list[3] = {timing.lineLengthReg, static_cast<uint16_t>(h & 0xFF)};
  list[4] = {static_cast<uint16_t>(timing.lineLengthReg + 1), static_cast<uint16_t>((h >> 8) & timing.lineLengthTopMask)};
  const int status = WriteRegs(std::span<const RegisterEntry>(list));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  RecomputeTiming();
  if (timing.longestExposureUs > 0.0) {
    // E.g. a longest exposure of 1000000 µs at 20 µs lines allows 50000 lines.
    mCapability.mExposureLinesMax = SaturateToUint32(timing.longestExposureUs / mLineTimeUs);
  }
  return CAMERA_STATUS_SUCCESS;
}

// Lines are capped at maxExposureLines. If the count chosen by `fit` plus the margin fits in the
// frame, the shutter is frame minus lines (minus one more for one formula): frame 1125 and 1000
// lines give 125. Otherwise the frame is stretched to lines plus margin and the shutter takes its
// fixed stretched value.
int SensorDriverBase::ApplyExposureLines(const SensorTiming& timing, uint32_t lines) {
  if (timing.trace == TimingTrace::kDecimal) {
    DebugTraceW(L"explines:%d\n", static_cast<int>(lines));
  } else if (timing.trace == TimingTrace::kHexBytes) {
    DebugTraceW(L"explines:%d\n", static_cast<int>(std::min<uint32_t>(lines, std::numeric_limits<int>::max())));
  }
  const uint32_t l = std::min(lines, timing.maxExposureLines);
  mExposureLines = l;
  mExposureTimeUs = static_cast<double>(l) * mLinePeriodNs / 1000.0 + timing.exposureOffsetUs;
  const uint32_t frame = mFrameLength;
  // Counted in 64 bits so that a frame shorter than the margin does not wrap around.
  const uint64_t decides = timing.fit == FitTest::kRequestedLines ? lines : l;
  const bool hold = timing.holdReg != 0;
  int status;
  if (decides + timing.margin <= frame) {
    uint32_t shutter = frame - l;
    if (timing.shutter == ShutterFormula::kFrameMinusLinesMinusOne) --shutter;
    if (timing.trace == TimingTrace::kDecimal) {
      DebugTraceW(L"VMax:%d,shs1:%d\n", static_cast<int>(frame), static_cast<int>(shutter));
    } else if (timing.trace == TimingTrace::kHexBytes) {
      DebugTraceW(L"VMax:%d,shs1:%x\n", static_cast<int>(frame), shutter);
      DebugTraceW(L"val:%x,%x,%x\n", (shutter >> 16) & timing.topByteMask, (shutter >> 8) & 0xFF, shutter & 0xFF);
    }
    BeforeExposureWrite(shutter, frame, false);
    RegisterEntry shs[4];
    if (hold) shs[0] = {timing.holdReg, 1};
    PutTriple(shs + (hold ? 1 : 0), timing.shutterReg, shutter, timing.topByteMask);
    status = WriteRegs(std::span<const RegisterEntry>(shs, hold ? 4 : 3));
    if (status != CAMERA_STATUS_SUCCESS) return status;
    // A previous stretched write left a longer frame length in the sensor; it is put back to
    // mFrameLength here.
    if (mFrameStretched) {
      RegisterEntry vmax[3];
      PutTriple(vmax, timing.frameLengthReg, frame, timing.topByteMask);
      status = WriteRegs(std::span<const RegisterEntry>(vmax));
      if (status != CAMERA_STATUS_SUCCESS) return status;
      mFrameStretched = 0;
    }
    return hold ? WriteReg(timing.holdReg, 0) : CAMERA_STATUS_SUCCESS;
  }
  uint32_t stretched = l + timing.margin;
  // Beyond the limit the frame goes to its maximum and the reported exposure to the longest
  // stretched one.
  if (stretched > timing.stretchLimit) {
    stretched = timing.maxFrameLength;
    mExposureLines = timing.maxStretchedLines;
    mExposureTimeUs = static_cast<double>(mExposureLines) * mLinePeriodNs / 1000.0 + timing.exposureOffsetUs;
  }
  BeforeExposureWrite(timing.stretchedShutter, stretched, true);
  RegisterEntry list[8];
  size_t n = 0;
  if (hold) list[n++] = {timing.holdReg, 1};
  PutTriple(list + n, timing.frameLengthReg, stretched, timing.topByteMask);
  PutTriple(list + n + 3, timing.shutterReg, timing.stretchedShutter, timing.topByteMask);
  n += 6;
  if (hold) list[n++] = {timing.holdReg, 0};
  status = WriteRegs(std::span<const RegisterEntry>(list, n));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Tells the next fitting exposure write to restore the frame length.
  mFrameStretched = 1;
  return CAMERA_STATUS_SUCCESS;
}

// The base register gets 3 first, then column, width, row and height as low byte and three top
// bits at offsets 0x10 to 0x17, e.g. column 1288 = 0x508 writes 0x08 and 0x05.
int SensorDriverBase::WriteReadoutWindow(uint16_t baseReg, uint16_t column, uint16_t row,
                                         uint16_t width, uint16_t height) {
  auto at = [baseReg](uint16_t offset) { return static_cast<uint16_t>(baseReg + offset); };
  auto lo = [](uint16_t v) { return static_cast<uint16_t>(v & 0xFF); };
  auto hi = [](uint16_t v) { return static_cast<uint16_t>((v >> 8) & 7); };
  const RegisterEntry list[] = {
      {baseReg, 3},
      {at(0x10), lo(column)}, {at(0x11), hi(column)},
      {at(0x14), lo(width)},  {at(0x15), hi(width)},
      {at(0x12), lo(row)},    {at(0x13), hi(row)},
      {at(0x16), lo(height)}, {at(0x17), hi(height)},
  };
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int SensorDriverBase::GetExposureTime(double* microseconds) {
  if (microseconds) *microseconds = mExposureTimeUs;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::GetLineTime(double* microseconds) {
  if (microseconds) *microseconds = mLineTimeUs;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::SetLongExposure(double) { return CAMERA_STATUS_SUCCESS; }

int SensorDriverBase::GetFramePeriod(double* microseconds) {
  if (microseconds) *microseconds = mFramePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::GetFrameSpeed(int* speed) {
  if (speed) *speed = mFrameSpeed;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::GetLongExposureRange(int*, int*) { return CAMERA_STATUS_SUCCESS; }

int SensorDriverBase::ReservedSensorOp(int, int) { return CAMERA_STATUS_SUCCESS; }

int SensorDriverBase::GetAnalogGainRange(int* min, int* max) {
  if (min) *min = mCapability.mGainMin;
  if (max) *max = mCapability.mGainMax;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::GetAnalogGain(int* gain) {
  // The pointer is required; a null one is refused instead of written through.
  if (gain == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *gain = mAnalogGain;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::StoreBlackLevel(int level) {
  // Only the low 8 bits are kept, e.g. 300 is stored as 44.
  mBlackLevel = level & 0xFF;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::GetBlackLevel(int* level) {
  if (level) *level = mBlackLevel;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::GetSensorInfo(SensorInfo* info) {
  if (info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::memcpy(info, &mSensorInfo, sizeof(SensorInfo));
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::GetSensorCapability(SensorCapability* capability) {
  if (capability == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::memcpy(capability, &mCapability, sizeof(SensorCapability));
  return CAMERA_STATUS_SUCCESS;
}

void SensorDriverBase::SetCapabilityLimits(const CapabilityLimits& limits) {
  SensorCapability& c = mCapability;
  c.mAeTargetMin = limits.aeTargetMin;
  c.mAeTargetMax = limits.aeTargetMax;
  c.mGainMin = limits.gainMin;
  c.mGainMax = limits.gainMax;
  c.mExposureLinesMin = limits.linesMin;
  c.mExposureLinesMax = limits.linesMax;
  c.mMaxHeight = limits.maxHeight;
  c.mMinHeight = limits.minHeight;
  c.mMaxWidth = limits.maxWidth;
  c.mMinWidth = limits.minWidth;
  c.mDecimationModes = limits.decimation;
  c.mDecimationModes2 = limits.decimation2;
  c.mDecimationModes3 = limits.decimation3;
}

// Overwrites GetFrameInfo's width and byte count for `images` windows side by side; bytes double
// only when samples follow the media type and it is not 8-bit.
int SensorDriverBase::SideBySideFrameInfo(FrameHead* head, uint32_t images, FrameSamples samples) {
  const int status = SensorDriverBase::GetFrameInfo(head);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const int64_t width = int64_t{images} * mImageWidth;
  int64_t bytes = width * mImageHeight;
  if (samples == FrameSamples::kByMediaType && MediaTypeBitsPerPixel(mPixelFormat) != 8) bytes *= 2;
  head->mWidth = static_cast<int32_t>(width);
  head->mDataBytes = SaturateToInt32(static_cast<double>(bytes));
  return CAMERA_STATUS_SUCCESS;
}

// Green is always 100 and the type list is emptied first; when listed, the 8-bit type comes first,
// and SelectPixelFormat falls back to that first entry.
void SensorDriverBase::ReportDefaults(SensorDefaults* d, const DefaultsRow& row) {
  d->mMono = row.mono ? 1 : 0;
  d->mDefaultResolution = row.resolution;
  d->mResolutionMask = row.resolutionMask;
  d->mRedGain = row.redGain;
  d->mGreenGain = 100;
  d->mBlueGain = row.blueGain;
  d->mMediaTypes.clear();
  if (!row.listsTypes) return;
  d->mMediaTypes.push_back(row.mono ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BAYGR8);
  if (row.twelveBit) d->mMediaTypes.push_back(row.mono ? CAMERA_MEDIA_TYPE_MONO12 : CAMERA_MEDIA_TYPE_BAYGR12);
}

int SensorDriverBase::StartCameraSetup() {
  const int status = WriteDataFormatWord(kDataFormatInit);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return mDevice != nullptr ? mDevice->WriteTriggerControl(0, 0, 1, 0) : CAMERA_STATUS_NOT_INITIALIZED;
}

int SensorDriverBase::SoftTrigger() {
  // An empty model list or a model not in it returns `elsewhere` without firing.
  if (mSoftTrigger.models.count == 0 || !ModelIn(mSoftTrigger.models)) return mSoftTrigger.elsewhere;
  return mDevice != nullptr ? mDevice->FireSoftTrigger() : CAMERA_STATUS_NOT_INITIALIZED;
}

int SensorDriverBase::GetFrameInfo(FrameHead* head) {
  if (head == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  head->mWidth = mImageWidth;
  head->mHeight = mImageHeight;
  // 16-bit sizes can multiply past int32; the count saturates instead of wrapping.
  int64_t bytes = static_cast<int64_t>(mImageWidth) * mImageHeight;
  // Any format other than 8 bits counts 2 bytes a pixel: 1280 x 1024 in 12 bits gives 2621440.
  if (MediaTypeBitsPerPixel(mPixelFormat) != 8) bytes *= 2;
  head->mDataBytes = SaturateToInt32(static_cast<double>(bytes));
  head->mMediaType = mPixelFormat;
  head->mExposureTimeUs = mExposureTimeUs;
  head->mLineTimeUs = mLineTimeUs;
  head->mAnalogGain = mAnalogGain;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::SetRoi(const ResolutionEntry* roi) {
  // Only the request is stored; ApplyWindowRequest makes it take effect.
  if (roi == nullptr) return CAMERA_STATUS_SUCCESS;
  mRoiWidth = roi->mWidth;
  mRoiHeight = roi->mHeight;
  mRoiSensorWidth = roi->mSensorWidth;
  mRoiSensorHeight = roi->mSensorHeight;
  mRoiX = roi->mOffsetX;
  mRoiY = roi->mOffsetY;
  mRoiDecimation = roi->mDecimation;
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::SetRoiWithIndex(const ResolutionEntry* roi) {
  if (roi == nullptr) return CAMERA_STATUS_SUCCESS;
  // Qualified so that a driver's SetRoi override is not run.
  SensorDriverBase::SetRoi(roi);
  mRoiIndex = roi->mIndex;
  return CAMERA_STATUS_SUCCESS;
}

// Reports the window in force, not the last request.
int SensorDriverBase::GetRoi(ResolutionEntry* roi) {
  if (roi == nullptr) return CAMERA_STATUS_SUCCESS;
  roi->mWidth = mImageWidth;
  roi->mHeight = mImageHeight;
  roi->mSensorWidth = mSensorWidth;
  roi->mSensorHeight = mSensorHeight;
  roi->mOffsetX = mWindowX;
  roi->mOffsetY = mWindowY;
  roi->mDecimation = mDecimation;
  return CAMERA_STATUS_SUCCESS;
}

// ---- pixel format and frame ring ----

int SensorDriverBase::SelectPixelFormat(uint32_t mediaType) {
  // GetDefaults supplies the driver's type list; an unlisted request falls back to the first
  // listed type, and an unknown type still goes through with 0 data-format bits. Always succeeds.
  SensorDefaults defaults;
  GetDefaults(&defaults);
  uint32_t chosen = mediaType;
  const auto& listed = defaults.mMediaTypes;
  bool found = false;
  for (uint32_t type : listed) {
    if (type == mediaType) {
      found = true;
      break;
    }
  }
  // An empty list (a model the driver has no types for) leaves nothing to fall back
  // to: the request stands rather than reading past the list.
  if (!found && !listed.empty()) {
    DebugTraceA("Set the pixel format %u current sensor don't support, use the default format\r\n",
                mediaType);
    chosen = listed.front();
  }
  bool known = false;
  const uint16_t bits = DataFormatBitsFor(chosen, &known);
  if (!known) DebugTraceW(L"The bayer format we don't recognize, format 0x%x\r\n", chosen);
  mPixelFormat = chosen;
  mDataFormat = bits;
  return CAMERA_STATUS_SUCCESS;
}

bool SensorDriverBase::RunsOnModel(DeviceModelCode model) const {
  // A driver with no reset recipes is taken to run on every model.
  return mPowerUp.recipes.empty() || FindResetRecipe(mPowerUp.recipes, model) != nullptr;
}

int SensorDriverBase::PowerUp() {
  return PowerUpSequence(mPowerUp.recipes, mPowerUp.busAddress, mPowerUp.busMode, mPowerUp.waitMs);
}

// Modes 1 to 3 pass through; anything else, e.g. -1 or 4, becomes 0.
int SensorDriverBase::FrameBufferMode(int mode) { return mode >= 1 && mode <= 3 ? mode : 0; }

int SensorDriverBase::BeginInitSensor(const SensorInitParams* params) {
  if (params == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const int status = PowerUp();
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Runs after power-up so that mDataFormat is set before any data-format word is written.
  SelectPixelFormat(params->mMediaTypeParam);
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::SetupFrameBuffer(int startX, int startY, int width, int height,
                                       int sensorWidth, int sensorHeight, int ringMode) {
  const DeviceModelCode model = CurrentModel();
  if (!HasFrameRing(model)) return CAMERA_STATUS_SUCCESS;
  imginf* hw = Hw();
  if (hw == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;

  const uint16_t w = static_cast<uint16_t>(width);
  const uint16_t h = static_cast<uint16_t>(height);
  const uint16_t sw = static_cast<uint16_t>(sensorWidth);
  const uint16_t sh = static_cast<uint16_t>(sensorHeight);
  // Every non-zero data format is laid out at 16 bits a pixel.
  const uint32_t bitsPerPixel = mDataFormat != 0 ? 16 : 8;
  const uint64_t frameBytes = static_cast<uint64_t>(w) * h * (bitsPerPixel / 8);
  // 1280 x 1024 at 8 bits is 1310720 bytes; with the 256-byte header that rounds up to a 2 MiB
  // stride.
  const uint64_t stride = (frameBytes + kFrameHeaderBytes + kStrideAlign - 1) & ~(kStrideAlign - 1);
  const uint64_t ringStart = model == kLateRingModel ? kStrideAlign : 0;
  // A frame that does not fit the ring even once would give an empty ring; refuse it
  // before anything is programmed.
  if (stride > kRingBytes - ringStart) return CAMERA_STATUS_BAD_ARGUMENT;

  int status = hw->SetImageGeometry(static_cast<uint32_t>(startX), static_cast<uint32_t>(startY), w,
                                    h, sw, sh, bitsPerPixel);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // The ring ends after a whole number of strides: a 3 MiB stride from 0 leaves 128 MiB % 3 MiB =
  // 2 MiB unused, ending at 126 MiB with 42 slots.
  const uint64_t ringEnd = kRingBytes - ((kRingBytes - ringStart) % stride);
  status = hw->SetFrameBufferLayout(static_cast<uint32_t>(ringStart), static_cast<uint32_t>(ringEnd),
                                    static_cast<uint32_t>(stride), static_cast<uint32_t>(ringMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return hw->SetPixelFormat(mPixelFormat);
}

// ---- window, timing, exposure ----

void SensorDriverBase::ApplyWindowRequest() {
  mImageWidth = static_cast<uint16_t>(mRoiWidth);
  mImageHeight = static_cast<uint16_t>(mRoiHeight);
  mSensorWidth = static_cast<uint16_t>(mRoiSensorWidth);
  mSensorHeight = static_cast<uint16_t>(mRoiSensorHeight);
  uint16_t x = static_cast<uint16_t>(mRoiX);
  uint16_t y = static_cast<uint16_t>(mRoiY);
  // Odd offsets are rounded down, e.g. 101 becomes 100.
  if (x & 1) --x;
  if (y & 1) --y;
  mWindowX = x;
  mWindowY = y;
  mDecimation = static_cast<uint16_t>(mRoiDecimation);
}

void SensorDriverBase::RecomputeTiming() {
  // A zero pixel clock gives an infinite clock period instead of a division by zero.
  mClockPeriodNs = mPixelClock != 0 ? 1e9 / static_cast<double>(mPixelClock)
                                    : std::numeric_limits<double>::infinity();
  RecomputeTimingFromClockPeriod();
}

void SensorDriverBase::RecomputeTimingFromClockPeriod() {
  // Each step derives the next; a driver enters the chain at the value it set itself.
  mLinePeriodNs = static_cast<double>(mLineLength) * mClockPeriodNs;
  RecomputeTimingFromLinePeriod();
}

void SensorDriverBase::RecomputeTimingFromLinePeriod() {
  mFramePeriodNs = static_cast<double>(mFrameLength) * mLinePeriodNs;
  mLineTimeUs = mLinePeriodNs / 1000.0;
}

namespace {

// us x 1000 / period + 0.5, at least `minimum`, truncated; a zero or unset period and
// huge requests saturate, a NaN request gives the minimum.
uint32_t LinesFromTime(double microseconds, double linePeriodNs, double minimum) {
  double lines;
  if (std::isnan(microseconds)) {
    lines = minimum;
  } else if (!(linePeriodNs > 0.0)) {
    // A positive request with no line period becomes infinite and saturates to the 32-bit maximum.
    lines = microseconds > 0.0 ? std::numeric_limits<double>::infinity() : minimum;
  } else {
    lines = microseconds * 1000.0 / linePeriodNs + 0.5;
  }
  if (std::isnan(lines) || lines < minimum) lines = minimum;
  return SaturateToUint32(lines);
}

}  // namespace

uint32_t SensorDriverBase::LinesFromTimeMin2(double microseconds) const {
  return LinesFromTime(microseconds, mLinePeriodNs, 2.0);
}

uint32_t SensorDriverBase::LinesFromTimeMin1(double microseconds) const {
  return LinesFromTime(microseconds, mLinePeriodNs, 1.0);
}

// ---- device access ----

DeviceModelCode SensorDriverBase::CurrentModel() const {
  // With no device the model is 0, which matches no frame-ring model.
  return mDevice != nullptr ? mDevice->GetModelCode() : 0;
}

imginf* SensorDriverBase::Hw() const { return mDevice; }

int SensorDriverBase::WriteReg(uint16_t address, uint16_t value) {
  if (mDevice == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  return mDevice->WriteSensorReg(address, value);
}

int SensorDriverBase::ReadReg(uint16_t address, uint16_t* value) {
  if (mDevice == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  return mDevice->ReadSensorReg(address, value);
}

int SensorDriverBase::WriteRegs(std::span<const RegisterEntry> entries) {
  // The list holds begin and end pointers into the caller's entries, which stay valid for the
  // call.
  const RegisterList list{entries.data(), entries.data() + entries.size()};
  return WriteRegList(list);
}

int SensorDriverBase::WriteRegs(std::initializer_list<RegisterEntry> entries) {
  // The initializer list's array lives to the end of the full expression, covering the write.
  return WriteRegs(std::span<const RegisterEntry>(entries.begin(), entries.size()));
}

int SensorDriverBase::WriteRegList(const RegisterList& list) {
  if (mDevice == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  return mDevice->WriteSensorRegList(&list);
}

void SensorDriverBase::SleepMs(uint32_t ms) { qz::SleepMs(ms); }

// ---- reset and power-up ----

int SensorDriverBase::PulseGpioReset(uint8_t line) {
  if (mDevice == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  // Output, low for 10 ms, then high, with 10 ms more before returning.
  int status = mDevice->SetGpioDirection(line, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = mDevice->SetGpioLevel(line, 0)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = mDevice->SetGpioLevel(line, 1)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::PulseFpgaReset() {
  if (mDevice == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  uint32_t value = 0;
  // Read first so only the reset bit changes: cleared, then set again 10 ms later.
  int status = mDevice->ReadFpgaReg(kResetFpgaRegister, &value);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  status = mDevice->WriteFpgaReg(kResetFpgaRegister, value & ~kResetFpgaBit);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  status = mDevice->WriteFpgaReg(kResetFpgaRegister, value | kResetFpgaBit);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::RunResetSteps(const ResetStep* steps, size_t capacity) {
  if (steps == nullptr) return CAMERA_STATUS_SUCCESS;
  // Steps run until kEnd or `capacity`, whichever comes first; the first failure ends the run.
  for (size_t i = 0; i < capacity && steps[i].op != ResetOp::kEnd; ++i) {
    const ResetStep& step = steps[i];
    int status = CAMERA_STATUS_SUCCESS;
    switch (step.op) {
      case ResetOp::kDirection:
        status = mDevice ? mDevice->SetGpioDirection(step.line, 0) : CAMERA_STATUS_NOT_INITIALIZED;
        break;
      case ResetOp::kLevel:
        status = mDevice ? mDevice->SetGpioLevel(step.line, static_cast<uint8_t>(step.value))
                         : CAMERA_STATUS_NOT_INITIALIZED;
        break;
      case ResetOp::kWait:
        SleepMs(step.value);
        break;
      case ResetOp::kGpioPulse:
        status = PulseGpioReset(step.line);
        break;
      case ResetOp::kFpgaPulse:
        status = PulseFpgaReset();
        break;
      case ResetOp::kEnd:
        break;
    }
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return CAMERA_STATUS_SUCCESS;
}

const ResetRecipe* SensorDriverBase::FindResetRecipe(std::span<const ResetRecipe> recipes,
                                                     DeviceModelCode model) {
  for (const ResetRecipe& recipe : recipes) {
    // The first recipe covering the model wins.
    if (recipe.models.Contains(model)) return &recipe;
  }
  return nullptr;
}

int SensorDriverBase::PowerUpSequence(std::span<const ResetRecipe> recipes, uint8_t busAddress,
                                      uint8_t busMode, uint32_t waitMs, UnknownModelPolicy policy) {
  if (mDevice == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  const ResetRecipe* recipe = FindResetRecipe(recipes, CurrentModel());
  // An unknown model is refused only under kUnsupported; otherwise its reset is skipped and the
  // bus is still set.
  if (recipe == nullptr && policy == UnknownModelPolicy::kUnsupported) {
    return CAMERA_STATUS_UNSUPPORTED;
  }
  if (recipe != nullptr) {
    int status = RunResetSteps(recipe->steps, kMaxResetSteps);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  int status = mDevice->SetSensorBus(busAddress, busMode);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (waitMs != 0) SleepMs(waitMs);
  return CAMERA_STATUS_SUCCESS;
}

// ---- data-format word ----

int SensorDriverBase::WriteDataFormatWord(uint16_t statePart, uint16_t extraBits) {
  if (mDevice == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  // The word combines mDataFormat, mBitDepthMode, both extra-bit sources and the state part, so
  // the pixel format must be chosen first.
  return mDevice->SetDataFormat(
      BuildDataFormatWord(mDataFormat, mBitDepthMode, static_cast<uint16_t>(mFormatExtraBits | extraBits),
                          statePart));
}

// ---- trigger ----

int SensorDriverBase::RunTriggerControlSequence(int mode, uint16_t timingB, uint16_t timingA) {
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  const int status = RunTriggerControlWrite(mode);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // mDevice is not null here, since RunTriggerControlWrite returns CAMERA_STATUS_NOT_INITIALIZED
  // otherwise; note that timingA is passed first.
  if (mode != 0) return mDevice->SetTriggerTiming(timingA, timingB);
  return CAMERA_STATUS_SUCCESS;
}

int SensorDriverBase::RunTriggerControlWrite(int mode, uint32_t triggeredFlag) {
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (mDevice == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  uint16_t outputs = 0;
  uint16_t readSource = 1;  // hardware mode keeps the source read back; 1 if none
  uint16_t flag = 0;
  uint16_t enable = 0;
  // Mode 0 writes source 0, flag 1, enable 0; mode 1 source 6; mode 2 the source read back, or 1
  // if the read leaves it. Both triggered modes use `triggeredFlag` and enable 1, and 0x108 is
  // always ORed into the outputs read back.
  int status = mDevice->ReadTriggerControl(&outputs, &readSource, &flag, &enable);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const uint32_t newOutputs = static_cast<uint32_t>(outputs) | 0x108;
  uint32_t source = 0;
  uint32_t flagOut = 1;
  uint32_t enableOut = 0;
  switch (mode) {
    case 0:  // continuous
      break;
    case 1:  // software
      source = 6;
      flagOut = triggeredFlag;
      enableOut = 1;
      break;
    default:  // hardware
      source = readSource;
      flagOut = triggeredFlag;
      enableOut = 1;
      break;
  }
  return mDevice->WriteTriggerControl(newOutputs, source, flagOut, enableOut);
}

// ---- identity ----

void SensorDriverBase::SetIdentity(const char* chipName, const char* description) {
  // Clearing first zero-fills both text fields beyond the copied text; a null description is taken
  // from the sensor type table, or empty if the type is unlisted.
  std::memset(&mSensorInfo, 0, sizeof(mSensorInfo));
  mSensorInfo.mTypeCode = mSensorType;
  if (description == nullptr) {
    const SensorTypeEntry* entry = FindSensorType(mSensorType);
    description = entry != nullptr ? entry->description : "";
  }
  CopyTextField(mSensorInfo.mName, sizeof(mSensorInfo.mName), chipName ? chipName : "");
  CopyTextField(mSensorInfo.mDescription, sizeof(mSensorInfo.mDescription), description);
}
