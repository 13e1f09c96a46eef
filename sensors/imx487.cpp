/*
 * Drives the IMX487 through CImxHeldRegisterFamily on models 100, 110, 201 and 205. SetRoi snaps
 * the window request to 16-pixel steps. InitSensor reads that request to choose the readout mode,
 * crop, frame length and frame-buffer origin. Decimated() also picks the GigE line length in
 * SetFrameSpeed and the readout count in WriteWindow. InitSensor calls SetFrameSpeed before
 * writing the speed-mode list because that call sets mSpeedMode.
 */
#include "sensors/imx487.h"

#include <algorithm>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx487_regs.h"

using namespace imx487;

namespace {

constexpr uint16_t kFullSize = 2848;
constexpr uint32_t kFullFrameLength = 3012;
// A cropped, undecimated window has a frame length of its height plus this: 1024 rows give 1228.
constexpr uint32_t kCropFrameOverhead = 204;
constexpr uint16_t kReadoutCountFull = 2856;
// Half the full count; WriteWindow chooses between them by Decimated().
constexpr uint16_t kReadoutCountBinned = 1428;
constexpr int32_t kWindowStep = 16;

constexpr ResetRecipe kResets[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(110), .steps = {GpioPulse(29)}},
    {.models = Models(201, 205), .steps = {FpgaPulse()}},
};

// Low byte of a register value; callers shift out the high byte themselves.
uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFF); }

// A window value cut to a multiple of 16 toward zero.
int32_t Step16(int32_t v) { return v - v % kWindowStep; }

}  // namespace

CIMX487::CIMX487(SensorTypeCode code, CWQDevice* device)
    : CImxHeldRegisterFamily(code, device, Models(201, 100, 205, 110)) {
  // Reset recipe, bus address 0x34, bus mode 0x12 and a 20 ms bus wait for the power-up.
  mPowerUp = {kResets, 0x34, 0x12, 20};
  SetIdentity("IMX487", "CMOS_8M");
  mTiming = &kExposureTiming;
  mSensorOption = 34;
  FillCapability(22784, kFullSize, 32, kFullSize, 1);
  SelectPixelFormat(0x01080008);
}

// Models 201 and 205 take the GigE output list and timing rows; 100 and 110 take the USB ones.
bool CIMX487::Gige() const {
  const DeviceModelCode model = CurrentModel();
  return model == 201 || model == 205;
}

int CIMX487::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mBitDepthMode = TwelveBit() ? 0 : 2;
  // Models 100 and 201 set their own sensor clocks; 110 and 205 keep their clock and only set the
  // extra format bits.
  switch (CurrentModel()) {
    case 100:
      status = Hw()->SetSensorClock({.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                     .out2Divider = 9, .out3Divider = 13, .out4Divider = 13, .out5Divider = 6});
      if (status != CAMERA_STATUS_SUCCESS) return status;
      mFormatExtraBits = 0;
      break;
    case 110:
      mFormatExtraBits = 0;
      break;
    case 201:
      status = Hw()->SetSensorClock({.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                     .out2Divider = 12, .out3Divider = 12, .out4Divider = 6, .out5Divider = 27});
      if (status != CAMERA_STATUS_SUCCESS) return status;
      mFormatExtraBits = 4;
      break;
    case 205:
      mFormatExtraBits = 4;
      break;
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
  mPixelClock = 74250000;
  SleepMs(20);
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyWindowRequest();

  // The lists go in this order, and the first failing write ends InitSensor with its status.
  if ((status = WriteRegs(kMain)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kTiming)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kAnalog)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = Gige() ? WriteRegs(kOutputGige) : WriteRegs(kOutputUsb)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = TwelveBit() ? WriteRegs(kDepth12) : WriteRegs(kDepth8)) != CAMERA_STATUS_SUCCESS) return status;

  // Readout mode: decimation, 2 x 2 binning or all pixels.
  uint16_t readout = 0x02;
  // mRoiDecimation of 1 takes precedence; otherwise 0x12 is chosen when the other two fields OR to
  // 1, that is both are 0 or 1 and at least one is 1. Any other combination keeps 0x02.
  if (mRoiDecimation == 1) {
    readout = 0x0A;
  } else if ((mRoiDecimation2 | mRoiDecimation3) == 1) {
    readout = 0x12;
  }
  WriteReg(0x303C, readout);  // not checked

  int originX = 0;
  int originY = 68;
  // A full 2848-square window uses the kFullFrame list, frame length 3012 and origin (8, 68); a
  // crop goes through WriteWindow, and a decimated crop keeps the full frame length with origin
  // row 36.
  if (mImageWidth == kFullSize && mImageHeight == kFullSize) {
    mFrameLength = kFullFrameLength;
    if ((status = WriteRegs(kFullFrame)) != CAMERA_STATUS_SUCCESS) return status;
    originX = 8;
  } else if (!Decimated()) {
    WriteWindow(mWindowX, mWindowY, mImageWidth, mImageHeight);  // not checked
    mFrameLength = static_cast<uint32_t>(mImageHeight) + kCropFrameOverhead;
  } else {
    WriteWindow(mWindowX, mWindowY, mImageWidth, mImageHeight);  // not checked
    mFrameLength = kFullFrameLength;
    originY = 36;
  }
  SetFrameSpeed(params->mFrameSpeedParam);  // not checked; sets mSpeedMode
  // The speed-mode index is clamped to 2 to stay inside the table.
  if ((status = WriteRegs(std::span<const RegisterEntry>(kSpeedMode[std::min<uint8_t>(mSpeedMode, 2)]))) !=
      CAMERA_STATUS_SUCCESS) {
    return status;
  }
  const TimingRow* row = nullptr;
  // Keeps the last row that matches both interface and depth.
  for (const TimingRow& r : kTimingRows) {
    if (r.gige == Gige() && r.twelveBit == TwelveBit()) row = &r;
  }
  const TimingValues& t = Decimated() ? row->decimated : row->plain;
  const RegisterEntry timing[] = {{0x30E2, t.r30E2}, {0x30E3, t.r30E3}, {0x30E5, t.r30E5}, {0x30E6, t.r30E6}};
  if ((status = WriteRegs(std::span<const RegisterEntry>(timing))) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  // The image size is passed as both image and sensor dimensions.
  return SetupFrameBuffer(originX, originY, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                          FrameBufferMode(params->mRingMode));
}

int CIMX487::WriteWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  // The count goes to 0x30D0 to 0x30D3 as low and high bytes: 2856 (0x0B28) gives 0x28 and 0x0B,
  // 1428 (0x594) gives 0x94 and 0x05.
  const uint16_t v = Decimated() ? kReadoutCountBinned : kReadoutCountFull;
  const RegisterEntry prefix[] = {{0x30D0, Lo(v)}, {0x30D1, static_cast<uint16_t>(v >> 8)},
                                  {0x30D2, Lo(v)}, {0x30D3, static_cast<uint16_t>(v >> 8)}};
  return WriteCropRows(prefix, x, y, width, height);
}

int CIMX487::SetFrameSpeed(int speed) {
  // The line length follows model, bit depth and, on GigE, decimation: eight-bit and decimated on
  // model 205 gives 825.
  const bool twelve = TwelveBit();
  switch (CurrentModel()) {
    case 100:
    case 110:
      mSpeedMode = twelve ? 1 : 0;
      mLineLength = twelve ? 1296 : 648;
      break;
    case 201:
    case 205:
      mSpeedMode = 2;
      mLineLength = twelve ? (Decimated() ? 1230 : 1024) : (Decimated() ? 825 : 532);
      break;
    default:
      // Other models return before mSpeedMode or mLineLength change.
      return CAMERA_STATUS_UNSUPPORTED;
  }
  // A failed speed scaling skips the timing write.
  if (const int speedStatus = MultiplyFrameLengthForSpeed(speed); speedStatus != CAMERA_STATUS_SUCCESS) {
    return speedStatus;
  }
  return WriteFrameTiming();
}

int CIMX487::Img_Enable() {
  // 0x3000 and then 0x3010 are cleared with waits on every model; only where Drives() holds does
  // the data-format word go to streaming.
  int status = WriteReg(0x3000, 0x00);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(1);
  if ((status = WriteReg(0x3010, 0x00)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if (!Drives()) return CAMERA_STATUS_SUCCESS;
  return WriteDataFormatWord(kDataFormatStreaming);
}

int CIMX487::Img_Disable() {
  // Reverses Img_Enable; where Drives() does not hold, nothing is written.
  if (!Drives()) return CAMERA_STATUS_SUCCESS;
  int status = WriteDataFormatWord(kDataFormatStandby);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x3000, 0x01)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x3010, 0x01)) != CAMERA_STATUS_SUCCESS) return status;
  Hw()->SetFormatFlag(0);
  return CAMERA_STATUS_SUCCESS;
}

// 0x3400 takes 0x0A in a trigger mode and 0 otherwise.
int CIMX487::WriteTriggerRegisters(bool triggered) { return WriteReg(0x3400, triggered ? 0x0A : 0x00); }

int CIMX487::SetRoi(const ResolutionEntry* roi) {
  // A null request changes nothing and still reports success. Sizes and offsets are each cut to
  // 16-pixel steps: width 1000 becomes 992 and offset -20 becomes -16. The decimation fields are
  // copied as given.
  if (roi == nullptr) return CAMERA_STATUS_SUCCESS;
  mRoiWidth = Step16(roi->mWidth);
  mRoiHeight = Step16(roi->mHeight);
  mRoiSensorWidth = Step16(roi->mSensorWidth);
  mRoiSensorHeight = Step16(roi->mSensorHeight);
  mRoiX = Step16(roi->mOffsetX);
  mRoiY = Step16(roi->mOffsetY);
  mRoiDecimation = roi->mDecimation;
  mRoiDecimation2 = roi->mDecimation2;
  mRoiDecimation3 = roi->mDecimation3;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX487::GetRoi(ResolutionEntry* roi) {
  if (roi == nullptr) return CAMERA_STATUS_SUCCESS;
  // The base fills the common fields; the two extra decimation fields are added here.
  SensorDriverBase::GetRoi(roi);
  roi->mDecimation2 = mRoiDecimation2;
  roi->mDecimation3 = mRoiDecimation3;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX487::SetRoiOffset(int x, int y) {
  // Both coordinates are cut to 16-pixel steps before WriteWindowStart.
  return WriteWindowStart(static_cast<uint32_t>(Step16(x)), static_cast<uint32_t>(Step16(y)));
}

void CIMX487::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // Always monochrome; media types are set only for sensor type 58 and are otherwise left as they
  // are.
  d->mMono = 1;
  d->mDefaultResolution = 34;
  d->mResolutionMask = (uint64_t{1} << 34) | (uint64_t{1} << 35);
  d->mRedGain = 100;
  d->mGreenGain = 100;
  d->mBlueGain = 100;
  d->mImageDefault232 = 60;
  if (mSensorType == 58) d->mMediaTypes = {0x01080000, 0x01100005};
}

QZ_REGISTER_SENSOR_CLASS(CIMX487);
