/*
 * Implements the MT9V024 and MT9M001 drivers on a shared address-mode base. Each constructor sets
 * identity, timing table, default clock, blanking and capability limits. InitSensor then runs the
 * base start-up, applies a per-model clock and blanking setup, computes the window through SetRoi
 * and ApplyWindow, writes the register lists, and calls SetFrameSpeed before it derives line time,
 * gain and exposure read-backs from mLinePeriodNs. Streaming, trigger and soft-trigger calls take
 * one path for models in the listed tables and another, register- or GPIO-based, for the rest.
 */
#include "sensors/mt9v024_family.h"

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/mt9v024_family_tables.h"

using namespace mt9v024_family;

// ---------------------------------------------------------------- shared

void Mt9AddressModeDriver::ApplyWindow(uint16_t rowOffset, uint16_t columnOffset) {
  // The window position is read only after ApplyWindowRequest; the offsets then move it into array
  // coordinates, e.g. MT9V024 passes (5, 1), so a window at x = 0, y = 0 starts at row 5, column
  // 1.
  ApplyWindowRequest();
  mRowStart = static_cast<uint16_t>(mWindowY + rowOffset);
  mColumnStart = static_cast<uint16_t>(mWindowX + columnOffset);
  // Both modes get the same decimation, truncated to 16 bits; MT9V024 packs them into 0x0D, and
  // MT9M001 sets read-mode bits only for a mode of 1.
  mRowAddressMode = static_cast<uint16_t>(mRoiDecimation);
  mColumnAddressMode = static_cast<uint16_t>(mRoiDecimation);
}

int Mt9AddressModeDriver::RunListedTriggerPart(int mode, uint32_t triggeredFlag) {
  // Unlisted models get success without the device part, and the caller still writes its own
  // trigger register afterwards.
  if (!ModelIn(kListedModels)) return CAMERA_STATUS_SUCCESS;
  // The caller's flag is 1 from MT9V024 and 0 from MT9M001.
  return RunTriggerDevicePart(mode, 10, 10, triggeredFlag);
}

void Mt9AddressModeDriver::WriteStandbyFormat() {
  // The D list is checked first, so a model in both lists gets the 0x10D word; models in neither
  // list get no format write.
  if (ModelIn(kFormatModelsD)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x10D);
    SetFormatFlag(0);
  } else if (ModelIn(kFormatModelsC)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x10C);
  }
}

// ---------------------------------------------------------------- CMT9V024

CMT9V024::CMT9V024(SensorTypeCode code, CWQDevice* device) : Mt9AddressModeDriver(code, device) {
  mTiming = &kMt9v024Timing;
  // Codes other than 5 and 6 leave the identity unset.
  if (code == 5) SetIdentity("MT9V024C", "CMOS_0.36M");
  if (code == 6) SetIdentity("MT9V024M", "CMOS_0.36M");
  // Clock and blanking here are only defaults; InitSensor replaces them from the model row.
  mSensorOption = 12;
  mPixelClock = 24000000;
  mHorizontalBlanking = 500;
  mVerticalBlanking = 50;
  mClockDivider = 0;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 4000,
                       .linesMin = 1, .linesMax = 7680, .maxHeight = 480, .minHeight = 32,
                       .maxWidth = 752, .minWidth = 32, .decimation = 1});
  SelectPixelFormat(code == 6 ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BAYGR8);
}

void CMT9V024::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  // Red and blue gains of 137 and 158 apply only to the colour type 5; every other type reports
  // 100.
  const bool colour = mSensorType == 5;
  ReportDefaults(d, {.mono = mSensorType == 6, .resolution = 12, .resolutionMask = 0x1103,
                     .redGain = colour ? 137 : 100, .blueGain = colour ? 158 : 100,
                     .listsTypes = colour || mSensorType == 6, .twelveBit = CurrentModel() != 0});
}

int CMT9V024::PowerUp() {
  return PowerUpSequence(kMt9v024Reset, kMt9v024BusAddress, kBusMode, 20, UnknownModelPolicy::kSkipReset);
}

int CMT9V024::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  const DeviceModelCode model = CurrentModel();
  const Mt9v024ModelRow* row = FindModelRow<Mt9v024ModelRow>(kMt9v024Models, model);
  // Unknown models fall back to the generic row, so clock and blanking are always taken from some
  // row.
  if (row == nullptr) row = &kMt9v024Generic;
  mPixelClock = row->pixelClockHz;
  mHorizontalBlanking = row->horizontalBlanking;
  mVerticalBlanking = row->verticalBlanking;
  if ((status = RunDeviceSetup(row->setup)) != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  ApplyWindow(5, 1);
  // Example: a 752-pixel window with blanking 500 gives a line length of 1252.
  mLineLength = mImageWidth + mHorizontalBlanking;
  mFrameLength = mImageHeight + mVerticalBlanking;

  // Set before the init list but written to 0x0B only after the frame buffer is set up.
  mExposureLines = 400;
  if ((status = WriteRegs(kMt9v024InitList)) != CAMERA_STATUS_SUCCESS) return status;
  // This runs before the reads of mLinePeriodNs at the end of InitSensor.
  if ((status = SetFrameSpeed(params->mFrameSpeedParam)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  // Row and column starts are written after the 10 ms settle that follows the frame-speed call.
  status = WriteRegs({SensorReg(0x02, mRowStart), SensorReg(0x01, mColumnStart)});
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // On a camera without a model code register 0x72 follows the column address mode.
  const uint16_t reg72 = (model == 0 && mColumnAddressMode != 1) ? 0x10 : 0;
  if ((status = WriteReg(0x72, reg72)) != CAMERA_STATUS_SUCCESS) return status;
  status = WriteRegs({
      SensorReg(0x0D, ((uint32_t{mColumnAddressMode} << 2) | mRowAddressMode) & 0xFF),
      SensorReg(0x03, mSensorHeight), SensorReg(0x04, mSensorWidth),
      SensorReg(0x05, mHorizontalBlanking), SensorReg(0x06, mVerticalBlanking),
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // Gain register 16 reads back as 16 * 1000 >> 4 = 1000, unity.
  mGainRegister = 16;
  status = WriteRegs({SensorReg(0x0B, mExposureLines), SensorReg(0x35, mGainRegister)});
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // 0x0188 is the same word SetTriggerMode writes for mode 0; Uninit and Img_Disable write 0x0190.
  if ((status = WriteRegs({{0x07, 0x0188}})) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);

  mLineTimeUs = mLinePeriodNs / 1000.0;
  mAnalogGain = static_cast<int32_t>(mGainRegister * 1000 >> 4);
  // Exposure time is derived from the 400 lines written above.
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  return CAMERA_STATUS_SUCCESS;
}

int CMT9V024::Uninit() {
  // The write status is ignored; Uninit always succeeds.
  WriteReg(0x07, 0x0190);
  return CAMERA_STATUS_SUCCESS;
}

int CMT9V024::SetFrameSpeed(int) {
  // The rate follows from the clock and window set by InitSensor; the index is not kept.
  RecomputeTiming();
  return CAMERA_STATUS_SUCCESS;
}

int CMT9V024::SetAnalogGain(int gain) {
  const uint32_t g = static_cast<uint32_t>(gain);  // compared unsigned
  // Truncating conversion, e.g. 2500 gives 40 and 1100 gives 17; requests of 4000 or more, and
  // negative ones (huge once unsigned), give 64.
  const uint32_t value = g < 4000 ? g * 16 / 1000 : 64;
  mGainRegister = value;
  const int status = WriteReg(0x35, static_cast<uint16_t>(value));
  // Read-back is quantised, e.g. 17 gives 1062; state is updated even when the write fails, and
  // that status is returned.
  mAnalogGain = static_cast<int32_t>(value * 1000 >> 4);
  return status;
}

int CMT9V024::Img_Enable() {
  // Streaming words 0x9D and 0x9C pair with the standby words 0x10D and 0x10C; unlike MT9M001,
  // 0x07 is not written here.
  if (ModelIn(kFormatModelsD)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x9D);
  } else if (ModelIn(kFormatModelsC)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x9C);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CMT9V024::Img_Disable() {
  // The 0x07 status is ignored; the standby format is written regardless.
  WriteReg(0x07, 0x0190);
  WriteStandbyFormat();
  return CAMERA_STATUS_SUCCESS;
}

int CMT9V024::SetTriggerMode(int mode) {
  // Modes outside 0 to 2 are ignored with success.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  const int status = RunListedTriggerPart(mode, 1);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Mode 0 restores the 0x0188 word from InitSensor; modes 1 and 2 write 0x0198.
  return WriteReg(0x07, mode == 0 ? 0x0188 : 0x0198);
}

int CMT9V024::SoftTrigger() {
  if (ModelIn(kListedModels)) return FireSoftTrigger();
  // GPIO 67 is pulsed high then low; if raising fails, lowering is not attempted.
  const int status = SetGpio(67, 1);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  return SetGpio(67, 0);
}

// ---------------------------------------------------------------- CMT9M001

CMT9M001::CMT9M001(SensorTypeCode code, CWQDevice* device) : Mt9AddressModeDriver(code, device) {
  mTiming = &kMt9m001Timing;
  // Codes other than 7 and 12 leave the identity unset.
  if (code == 7 || code == 12) SetIdentity("MT9M001", "CMOS_1.3M");
  mSensorOption = 12;
  mPixelClock = 48000000;
  mHorizontalBlanking = 280;
  mVerticalBlanking = 60;
  mClockDivider = 0;
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 8000,
                       .linesMin = 1, .linesMax = 8192, .maxHeight = 1024, .minHeight = 32,
                       .maxWidth = 1280, .minWidth = 32, .decimation = 1});
  // Only code 7 is mono; 12 and any other code get Bayer GR8.
  SelectPixelFormat(code == 7 ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BAYGR8);
}

void CMT9M001::GetDefaults(SensorDefaults* d) {
  if (d == nullptr) return;
  ReportDefaults(d, {.mono = mSensorType == 7, .resolution = 9, .resolutionMask = 0x333F,
                     .listsTypes = mSensorType == 7 || mSensorType == 12, .twelveBit = CurrentModel() != 0});
}

int CMT9M001::PowerUp() {
  return PowerUpSequence(kMt9m001Reset, kMt9m001BusAddress, kBusMode, 20, UnknownModelPolicy::kSkipReset);
}

int CMT9M001::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  const int speed = params->mFrameSpeedParam;
  // For listed models, index 0 picks clock 0, index 1 picks clock 1, and any other value,
  // negatives included, picks clock 2. The 10 ms wait applies only when the row sets the clock.
  if (const Mt9m001ModelRow* row = FindModelRow<Mt9m001ModelRow>(kMt9m001Models, CurrentModel())) {
    mHorizontalBlanking = kMt9m001ListedBlanking;
    mVerticalBlanking = kMt9m001ListedBlanking;
    const DeviceSetup setup = {
        .setClock = row->setClock,
        .clock = row->clockBySpeed[speed == 0 ? 0 : speed == 1 ? 1 : 2],
        .waitMs = static_cast<uint16_t>(row->setClock ? 10 : 0),
        .format = kWithData,
        .formatBits = 0x0D,
        .triggerOff = true,
    };
    status = RunDeviceSetup(setup);
  } else {
    status = RunDeviceSetup(DeviceSetup{.line67Low = true});
  }
  if (status != CAMERA_STATUS_SUCCESS) return status;

  SetRoi(&params->mResolution);
  // MT9M001 offsets are 16 rows and 24 columns.
  ApplyWindow(16, 24);
  // Unlike MT9V024, the line length includes the fixed row overhead.
  mLineLength = mHorizontalBlanking + mImageWidth + kMt9m001RowOverhead;
  mFrameLength = mImageHeight + mVerticalBlanking;

  if ((status = WriteRegs(kMt9m001RestartList)) != CAMERA_STATUS_SUCCESS) return status;
  mExposureLines = 50;
  if ((status = WriteRegs(kMt9m001ModeList)) != CAMERA_STATUS_SUCCESS) return status;
  // On model 0 this replaces the blanking and both lengths just computed. The registers below then
  // write the blanking that SetFrameSpeed stored.
  if ((status = SetFrameSpeed(speed)) != CAMERA_STATUS_SUCCESS) return status;
  // Height and width are written minus one, whereas MT9V024 writes them unchanged.
  status = WriteRegs({
      SensorReg(0x01, mRowStart), SensorReg(0x02, mColumnStart), SensorReg(0x03, mSensorHeight - 1u),
      SensorReg(0x04, mSensorWidth - 1u), SensorReg(0x05, mHorizontalBlanking),
      SensorReg(0x06, mVerticalBlanking),
  });
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The read mode is written only when a mode equals 1: 0x10 for rows, 0x08 for columns.
  if (mRowAddressMode == 1 || mColumnAddressMode == 1) {
    uint16_t readMode = kMt9m001ReadMode;
    if (mRowAddressMode == 1) readMode |= 0x10;
    if (mColumnAddressMode == 1) readMode |= 0x08;
    if ((status = WriteReg(0x20, readMode)) != CAMERA_STATUS_SUCCESS) return status;
  }
  status = SetupFrameBuffer(0, 0, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                            FrameBufferMode(params->mRingMode));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mGainRegister = 16;
  if ((status = WriteReg(0x35, 16)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);

  mLineTimeUs = mLinePeriodNs / 1000.0;
  // 1000 matches the gain register value 16 written above.
  mAnalogGain = 1000;
  mExposureTimeUs = LinesToUs(mExposureLines, mLinePeriodNs);
  return CAMERA_STATUS_SUCCESS;
}

int CMT9M001::SetFrameSpeed(int speed) {
  // The clock was chosen by InitSensor for the same index; here it is only assumed.
  const DeviceModelCode model = CurrentModel();
  uint32_t clockHz = 48000000;
  if (model == 0) {
    // The blanking index maps 0 to [0], 2 to [2] and anything else to [1]. The clock below maps 0
    // to 12 MHz, 1 to 24 MHz and anything else to 48 MHz.
    const uint32_t hb = speed == 0 ? kMt9m001GenericBlanking[0]
                        : speed == 2 ? kMt9m001GenericBlanking[2]
                                     : kMt9m001GenericBlanking[1];
    const uint32_t vb = 10;
    // Blanking and lengths are stored only after both registers are written.
    const int status = WriteRegs({SensorReg(0x05, hb), SensorReg(0x06, vb)});
    if (status != CAMERA_STATUS_SUCCESS) return status;
    mHorizontalBlanking = hb;
    mVerticalBlanking = vb;
    mLineLength = hb + mImageWidth + kMt9m001RowOverhead;
    mFrameLength = mImageHeight + vb;
  } else if (model != kMt9m001FixedClockModel) {
    clockHz = speed == 0 ? 12000000 : speed == 1 ? 24000000 : 48000000;
  }
  // Example: 24 MHz gives a clock period of about 41.67 ns.
  mClockPeriodNs = 1e9 / clockHz;
  RecomputeTimingFromClockPeriod();
  return CAMERA_STATUS_SUCCESS;
}

int CMT9M001::SetExposureTime(double microseconds) {
  // The shutter overhead in clocks is converted to ns and added to the requested time in ns before
  // dividing by the line period.
  const uint32_t lines = LinesForTime(kMt9m001ShutterOverhead * mClockPeriodNs + microseconds * 1000.0,
                                      mLinePeriodNs, 1.0);
  mExposureLines = lines;
  // The stored time is the read-back of whole lines, not the request.
  mExposureTimeUs = LinesToUs(lines, mLinePeriodNs);
  // Only the low 16 bits of the line count reach register 0x09.
  return WriteReg(0x09, static_cast<uint16_t>(lines & 0xFFFF));
}

int CMT9M001::Img_Enable() {
  // If the 0x07 write fails, no format word is written.
  const int status = WriteReg(0x07, 2);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (ModelIn(kFormatModelsD)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x8D);
  } else if (ModelIn(kFormatModelsC)) {
    SetDataFormatWord(uint32_t{mDataFormat} | 0x8C);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CMT9M001::Img_Disable() {
  const int status = WriteReg(0x07, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  WriteStandbyFormat();
  return CAMERA_STATUS_SUCCESS;
}

int CMT9M001::SetTriggerMode(int mode) {
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  const int status = RunListedTriggerPart(mode, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (mode == 0) {
    // The mode-0 write status is ignored, while the 0x8700 status for modes 1 and 2 is returned.
    WriteReg(0x1E, 0x8600);
    return CAMERA_STATUS_SUCCESS;
  }
  return WriteReg(0x1E, 0x8700);
}

int CMT9M001::SoftTrigger() {
  if (ModelIn(kListedModels)) return FireSoftTrigger();
  // Unlisted models trigger by writing 1 to 0x0B.
  return WriteReg(0x0B, 1);
}

QZ_REGISTER_SENSOR_CLASS(CMT9V024);
QZ_REGISTER_SENSOR_CLASS(CMT9M001);
