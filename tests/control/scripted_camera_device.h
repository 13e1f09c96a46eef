/*
 * ScriptedCameraDevice stands in for CWQDevice. Setters and actions append a formatted line to a
 * mutex-guarded log and return 0 or a scripted result. Reads come from facts_ or the atomic script
 * fields, and GetDeviceParam copies the ScriptedFacts that StandardFacts builds. OpenStream stores
 * the FrameWriter and resets its bucket status; PushFrame and SetPoolStatus act only while that
 * writer is held, and CloseStream drops it, so the control must open the stream before a test can
 * push frames. Tests read the log, count lines by prefix, or clear it between phases.
 */
#pragma once
// A camera device for camera-control tests, at the level the camera control talks
// to: it logs every device operation the control pushes (setters and actions, not
// the reads), answers reads from scripted values, hands out scripted device
// parameters, and lets the test feed the frame pool through the writer the stream
// open received (frames, or a status word such as -12 or -38).
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "camera/camera_capability.h"
#include "camera/frame_bucket.h"
#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"

namespace qzt {

// Everything the device reports about itself.
struct ScriptedFacts {
  CameraCapability capability;
  DeviceInfo info{};
  DevicePropertyConfig config{};
  DeviceVersionInfo version{};
  SensorCapability sensor{};
  FrameHead head{};
  // When non-zero, GetDeviceParam returns this code and copies nothing.
  int deviceParamStatus = 0;
};

// A consistent 1280 x 960 Bayer camera with four outputs, two trigger inputs and
// three preset resolutions (0: full, 1: half by decimation, 2: a 1280 x 960 window
// of another preset id, same output size as 0).
inline ScriptedFacts StandardFacts() {
  ScriptedFacts f;
  CameraCapability& c = f.capability;
  // Each white-balance channel ranges from 50 to 400, around the 100 written as the default below.
  c.mWbRedMin = c.mWbGreenMin = c.mWbBlueMin = 50;
  c.mWbRedMax = c.mWbGreenMax = c.mWbBlueMax = 400;
  c.mMono = 0;
  c.mWbSupported = 1;     // one-shot
  c.mCarried72[0] = 1;    // continuous white balance
  c.mCarried72[1] = 1;    // automatic exposure
  c.mOutputLineCount = 4;
  c.mTriggerInputCount = 2;
  auto entry = [](int32_t index, const char* name, int32_t decimation, int32_t w, int32_t h) {
    ResolutionEntry e{};
    e.mIndex = index;
    std::snprintf(e.mName, sizeof(e.mName), "%s", name);
    e.mDecimation = decimation;
    e.mSensorWidth = 1280;
    e.mSensorHeight = 960;
    e.mWidth = w;
    e.mHeight = h;
    return e;
  };
  // Preset 2 has the same sensor and output size as preset 0 but its own index and name.
  c.mResolutions = {entry(0, "1280X960", 0, 1280, 960), entry(1, "640X480", 1, 640, 480),
                    entry(2, "1280X960B", 0, 1280, 960)};
  // The counts are set by hand to match the three resolutions and two media types in the vectors.
  c.mResolutionCount = 3;
  MediaTypeEntry m8{0, "BayerGR8", CAMERA_MEDIA_TYPE_BAYGR8};
  MediaTypeEntry m12{1, "BayerGR12", CAMERA_MEDIA_TYPE_BAYGR12};
  c.mRawMediaTypes = {m8, m12};
  c.mRawMediaTypeCount = 2;

  std::snprintf(f.info.mModelName, sizeof(f.info.mModelName), "QZ-TEST");
  std::snprintf(f.info.mFriendlyName, sizeof(f.info.mFriendlyName), "Test camera");
  std::snprintf(f.info.mSerialNumber, sizeof(f.info.mSerialNumber), "SN0001");
  f.info.mCameraType = DEVICE_TYPE_USB3;

  DevicePropertyConfig& p = f.config;
  p.mWrittenFlag = 1;
  p.mResolutionMaskLow = 0x7;
  p.mTriggerModeMask = 0x7;
  p.mFrameSpeedMask = 0x7;
  p.mIspSetupValue = 5;
  p.mDefaultResolution = 0;
  p.mDefaultAeTarget = 100;
  p.mMainsFrequency = 1;
  static constexpr int32_t kIdentity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
  // Identity matrix, 256 on the diagonal.
  std::memcpy(p.mColorMatrix, kIdentity, sizeof(kIdentity));
  // The remaining default image settings, at their places in the block.
  auto image = [&p](size_t offset, const void* value, size_t bytes) {
    // Writes raw bytes at kImageSettingBlockOffset + offset inside the config, so each offset and
    // size must match the block's layout; a mismatch lands in another field without any error.
    std::memcpy(reinterpret_cast<uint8_t*>(&p) + kImageSettingBlockOffset + offset, value, bytes);
  };
  const double exposure = 10000.0;
  const int32_t gain = 1000, wbGain = 100, hundred = 100, saturation = 128, contrast = 50;
  const uint32_t rgb = CAMERA_MEDIA_TYPE_RGB8;
  image(8, &exposure, 8);
  image(16, &gain, 4);
  // Three white-balance gains of 100, at offsets 84, 88 and 92.
  for (size_t i = 0; i < 3; ++i) image(84 + 4 * i, &wbGain, 4);
  image(156, &rgb, 4);
  image(168, &saturation, 4);
  image(172, &contrast, 4);
  image(180, &hundred, 4);
  image(184, &hundred, 4);
  // AE ranges not set: the sensor's limits.
  const double unsetRange = -1.0;
  const int32_t unsetGain = -1;
  // Exposure bounds are 8-byte doubles and gain bounds 4-byte ints, each written as -1.
  image(32, &unsetRange, 8);
  image(40, &unsetRange, 8);
  image(48, &unsetGain, 4);
  image(52, &unsetGain, 4);

  f.version.mDefaultGain[0] = 110;
  f.version.mDefaultGain[1] = 100;
  f.version.mDefaultGain[2] = 120;
  f.version.mInterfaceKind = 2;  // default frame speed

  f.sensor.mAeTargetMin = 0;
  f.sensor.mAeTargetMax = 255;
  f.sensor.mGainMin = 1000;
  f.sensor.mGainMax = 16000;
  f.sensor.mExposureLinesMin = 1;
  f.sensor.mExposureLinesMax = 10000;
  f.sensor.mMaxWidth = 1280;
  f.sensor.mMaxHeight = 960;
  f.sensor.mMinWidth = 16;
  f.sensor.mMinHeight = 16;

  f.head.mWidth = 1280;
  f.head.mHeight = 960;
  // One byte a pixel for 8-bit Bayer at 1280x960; PushFrame fills exactly this many bytes.
  f.head.mDataBytes = 1280 * 960;
  f.head.mMediaType = CAMERA_MEDIA_TYPE_BAYGR8;
  f.head.mExposureTimeUs = 10000.0;
  f.head.mLineTimeUs = 10.0;
  f.head.mAnalogGain = 1000;
  return f;
}

class ScriptedCameraDevice : public CWQDevice {
 public:
  // This serial goes into the base's mSerialNumber and can differ from facts.info.mSerialNumber,
  // which GetDeviceParam and GetDeviceInfo report.
  explicit ScriptedCameraDevice(ScriptedFacts facts = StandardFacts(), const char* serial = "SN0001")
      : CWQDevice("scripted-path", "Scripted camera", "1.0.0.0"), facts_(std::move(facts)) {
    std::snprintf(mSerialNumber, sizeof(mSerialNumber), "%s", serial);
  }

  // ---- script ----
  ScriptedFacts& Facts() { return facts_; }
  // The script fields are atomics, so a test can change them while other threads call the device.
  std::atomic<int> openResult{0};
  std::atomic<int> openStreamResult{0};
  std::atomic<int> softTriggerModeResult{0};  // what SetTriggerMode(1) answers (-4: no software trigger)
  std::atomic<int> startCaptureResult{0};
  std::atomic<bool> alive{true};
  // SetExposureTime and SetAnalogGain write into these, so a later read returns the last value
  // set.
  std::atomic<double> exposureUs{10000.0};  // what the sensor holds
  std::atomic<int> gain{1000};
  std::atomic<double> framePeriodUs{33333.0};
  std::atomic<double> lineTimeUs{10.0};
  std::atomic<int> coolerPower{0};          // GetExtParam(14)
  std::atomic<int> coolerPowerStatus{0};
  // Runs after each successful stream open, with the new writer in place.
  std::function<void()> afterOpenStream;

  // ---- observation ----
  std::vector<std::string> Log() {
    // Returns a copy, so the caller can inspect it while logging goes on.
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
  }
  size_t CountOf(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    // Counts lines that begin with prefix; e.g. "SetTriggerMode(" counts every mode, while
    // "SetTriggerMode(1)" counts only mode 1.
    for (const std::string& line : log_) n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }
  int OpenCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Successful OpenDevice calls minus CloseDevice calls, never below zero.
    return opens_;
  }
  FrameWriter* Writer() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Null while no stream is open.
    return writer_;
  }
  SensorInitParams LastInitParams() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastParams_;
  }

  // ---- frames ----
  // Commits one frame of the current head, every byte `fill` (or filled by `painter`).
  bool PushFrame(uint8_t fill = 0x40, const std::function<void(uint8_t*, const FrameHead&)>& painter = {}) {
    // Returns false without touching the pool in three cases: no stream is open, no slot is free,
    // or the slot cannot grow to the frame size. In the last case the slot is handed back through
    // DropFrame.
    FrameWriter* writer = Writer();
    if (writer == nullptr) return false;
    std::shared_ptr<CFrameBuffer> slot = writer->AcquireFrame();
    if (!slot) return false;
    // Each push uses the head as it stands in facts_ at the call, so a test can change size or
    // type between frames.
    FrameHead head = facts_.head;
    const size_t bytes = static_cast<size_t>(head.mDataBytes);
    if (!slot->EnsureCapacity(bytes)) {
      writer->DropFrame(slot);
      return false;
    }
    slot->mDataOffset = 0;
    std::memset(slot->Data(), fill, bytes);
    // The painter runs after the fill and may overwrite any of the mDataBytes bytes.
    if (painter) painter(slot->Data(), head);
    slot->mFrameHead = head;
    slot->mReceivedSize = static_cast<uint32_t>(bytes);
    // The head and received size are set before the commit, so the slot is complete when it
    // reaches the pool.
    writer->CommitFrame(slot);
    return true;
  }
  void SetPoolStatus(int32_t status) {
    // Does nothing while no stream is open.
    if (FrameWriter* writer = Writer()) writer->Bucket().SetStatus(status);
  }

  // ---- device ----
  int OpenDevice(void*) override {
    // Logged before the result check, so a failed open still appears in the log but does not count
    // as an open.
    Log("OpenDevice()");
    if (openResult != 0) return openResult;
    std::lock_guard<std::mutex> lock(mutex_);
    ++opens_;
    return 0;
  }
  int CloseDevice() override {
    Log("CloseDevice()");
    std::lock_guard<std::mutex> lock(mutex_);
    // Clamped so an extra close cannot drive the count below zero.
    if (opens_ > 0) --opens_;
    return 0;
  }
  int GetDeviceParam(CameraCapability* capability, DeviceInfo* info, DevicePropertyConfig* config,
                     DeviceVersionInfo* version) override {
    // On failure every output is left untouched.
    if (facts_.deviceParamStatus != 0) return facts_.deviceParamStatus;
    if (capability) *capability = facts_.capability;
    if (info) *info = facts_.info;
    if (config) *config = facts_.config;
    if (version) *version = facts_.version;
    return 0;
  }
  int OpenStream(FrameWriter* writer, SensorInitParams* params) override {
    char text[160];
    // Logs the index, size, frame speed and media type so a test can check which preset was
    // opened; the line is logged even when the open then fails.
    std::snprintf(text, sizeof(text), "OpenStream(%d, %dx%d, speed %d, type 0x%x)", params->mResolution.mIndex,
                  params->mResolution.mWidth, params->mResolution.mHeight, params->mFrameSpeedParam,
                  params->mMediaTypeParam);
    Log(text);
    if (openStreamResult != 0) return openStreamResult;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      writer_ = writer;
      lastParams_ = *params;
      // Each open resets the bucket status to 0, undoing an earlier SetPoolStatus value.
      if (writer_ != nullptr) writer_->Bucket().SetStatus(0);
    }
    // Called outside the lock, so the hook can call PushFrame or Writer without deadlocking on
    // mutex_.
    if (afterOpenStream) afterOpenStream();
    return 0;
  }
  int CloseStream() override {
    Log("CloseStream()");
    std::lock_guard<std::mutex> lock(mutex_);
    // From here on, PushFrame returns false until the next successful open.
    writer_ = nullptr;
    return 0;
  }
  // Logs the call, then returns the scripted result.
  int StartCapture() override { return Log("StartCapture()", startCaptureResult); }
  int StopCapture() override { return Log("StopCapture()"); }

  int SetExposureLines(uint32_t lines) override { return Log(Text("SetExposureLines", lines)); }
  int SetExposureTime(double us) override {
    // Stored as given, with no check against the sensor limits.
    exposureUs = us;
    char text[64];
    std::snprintf(text, sizeof(text), "SetExposureTime(%g)", us);
    return Log(text);
  }
  int GetExposureTime(double* us) override {
    if (us) *us = exposureUs;
    return 0;
  }
  int GetLineTime(double* us) override {
    if (us) *us = lineTimeUs;
    return 0;
  }
  int GetFramePeriod(double* us) override {
    if (us) *us = framePeriodUs;
    return 0;
  }
  int SetAnalogGain(int g) override {
    gain = g;
    return Log(Text("SetAnalogGain", g));
  }
  int GetAnalogGain(int* g) override {
    if (g) *g = gain;
    return 0;
  }
  int SetBlackLevel(int level) override { return Log(Text("SetBlackLevel", level)); }
  int SetWdr(int mode) override { return Log(Text("SetWdr", mode)); }
  int SetWdrParam(int value) override { return Log(Text("SetWdrParam", value)); }
  int Img_Enable() override { return Log("Img_Enable()"); }
  int Img_Disable() override { return Log("Img_Disable()"); }
  int SetTriggerMode(int mode) override {
    // Only mode 1 returns the scripted result; other modes return 0. The call is logged either
    // way.
    return Log(Text("SetTriggerMode", mode), mode == 1 ? softTriggerModeResult.load() : 0);
  }
  int SoftTrigger() override { return Log("SoftTrigger()"); }
  int GetSensorCapability(SensorCapability* c) override {
    if (c) *c = facts_.sensor;
    return 0;
  }
  int GetFrameInfo(FrameHead* h) override {
    if (h) *h = facts_.head;
    return 0;
  }
  int SetRoiOffset(int x, int y) override { return Log(Text("SetRoiOffset", x, y)); }
  // Set alive to false to have the device report itself as not alive.
  bool IsAlive() override { return alive; }

  int StartDeviceStream() override { return Log("StartDeviceStream()"); }
  int StopDeviceStream() override { return Log("StopDeviceStream()"); }
  int SetTriggerFrameCount(uint32_t n) override { return Log(Text("SetTriggerFrameCount", n)); }
  int SetTriggerDebounce(int input, uint32_t us) override { return Log(Text("SetTriggerDebounce", input, us)); }
  int SetTriggerDelay(uint32_t us) override { return Log(Text("SetTriggerDelay", us)); }
  int SetStrobeMode(int o, int m) override { return Log(Text("SetStrobeMode", o, m)); }
  int SetStrobeDelay(int o, uint32_t us) override { return Log(Text("SetStrobeDelay", o, us)); }
  int SetStrobePolarity(int o, int p) override { return Log(Text("SetStrobePolarity", o, p)); }
  int SetStrobePulseWidth(int o, uint32_t us) override { return Log(Text("SetStrobePulseWidth", o, us)); }
  int SetTriggerInputMode(int i, int m) override { return Log(Text("SetTriggerInputMode", i, m)); }
  int SetOutputIoMode(int o, int m) override { return Log(Text("SetOutputIoMode", o, m)); }
  int SetOutputIoLevel(int o, int l) override { return Log(Text("SetOutputIoLevel", o, l)); }
  int SetOutputIoPwm(int o, uint32_t c, uint32_t h) override { return Log(Text("SetOutputIoPwm", o, c, h)); }
  int SetPacketDelay(uint32_t d) override { return Log(Text("SetPacketDelay", d)); }
  int SetResendParam(int e, int a, int b, int c) override { return Log(Text("SetResendParam", e, a, b, c)); }
  int SetExtParam(int id, int value) override {
    // Only the cooler level is remembered; other ids are logged and return 0, but GetExtParam
    // answers them with CAMERA_STATUS_UNSUPPORTED.
    if (id == CAMERA_PARAM_COOLER_LEVEL) coolerPower = value;
    return Log(Text("SetExtParam", id, value));
  }
  int GetExtParam(int id, int* value) override {
    if (id == CAMERA_PARAM_COOLER_LEVEL) {
      // A scripted non-zero status fails the read before any value is written.
      if (coolerPowerStatus != 0) return coolerPowerStatus;
      if (value) *value = coolerPower;
      return 0;
    }
    return CAMERA_STATUS_UNSUPPORTED;
  }

  // ---- everything else the device layer has: not used by the camera control ----
  int GetDeviceType(uint16_t*) override { return 0; }
  int GetFirmwareVersion(uint16_t*) override { return 0; }
  int SetSensorBus(uint8_t, uint8_t) override { return 0; }
  int WriteSensorReg(uint16_t, uint16_t) override { return 0; }
  int WriteSensorRegList(const RegisterList*) override { return 0; }
  int ReadSensorReg(uint16_t, uint16_t*) override { return 0; }
  int WriteFpgaReg(uint16_t, uint32_t) override { return 0; }
  int WriteFpgaRegList(const FpgaRegisterList*) override { return 0; }
  int ReadFpgaReg(uint16_t, uint32_t*) override { return 0; }
  int I2cWrite(uint8_t, const uint8_t*, uint8_t) override { return 0; }
  int I2cRead(uint8_t, uint8_t*, uint8_t) override { return 0; }
  int I2cTransfer(uint8_t, uint8_t*, uint8_t) override { return 0; }
  int SetGpioDirection(uint8_t, uint8_t) override { return 0; }
  int SetGpioLevel(uint8_t, uint8_t) override { return 0; }
  int GetGpioLevel(uint8_t, uint8_t*) override { return 0; }
  int BeginFpgaConfig() override { return 0; }
  int EndFpgaConfig() override { return 0; }
  int WriteFpgaConfigData(const uint8_t*, uint32_t) override { return 0; }
  int LoadFpgaImage() override { return 0; }
  DeviceModelCode GetModelCode() override { return 100; }
  int GetFpgaVersion(uint16_t*) override { return 0; }
  int SetSensorClock(const SensorClockSetting&) override { return 0; }
  int SetFormatFlag(int) override { return 0; }
  int SetDataFormat(uint16_t) override { return 0; }
  int SetImageGeometry(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
  int SetSyncTiming(uint32_t, uint32_t, uint32_t) override { return 0; }
  int SetFrameBufferLayout(uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
  int SetPixelFormat(uint32_t) override { return 0; }
  int SetTriggerTiming(uint16_t, uint16_t) override { return 0; }
  int WriteTriggerControl(uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
  int ReadTriggerControl(uint16_t*, uint16_t*, uint16_t*, uint16_t*) override { return 0; }
  int FireSoftTrigger() override { return 0; }
  int SendTriggerCommand2() override { return 0; }
  int GetDriverInfo(DriverInfo*) override { return 0; }
  int ResetDevice() override { return 0; }
  int WriteEeprom(uint32_t, const void*, uint32_t) override { return 0; }
  int ReadEeprom(uint32_t, void*, uint32_t) override { return 0; }
  int EraseFlashSector(uint32_t, uint8_t) override { return 0; }
  int ReadFlash(uint32_t, uint32_t, void*) override { return 0; }
  int WriteFlash(uint32_t, uint32_t, const void*) override { return 0; }
  int SetReadRequestCount(int) override { return 0; }
  int GetReadRequestCount(int*) override { return 0; }
  int SetTriggerEnableBit(int, int) override { return 0; }
  int GetInputLevel(int, int*) override { return 0; }
  int VendorCommand16() override { return 0; }
  int VendorCommand16Byte(uint8_t) override { return 0; }
  // Reports the same facts as GetDeviceParam but ignores deviceParamStatus.
  int GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) override {
    if (info) *info = facts_.info;
    if (version) *version = facts_.version;
    return 0;
  }
  int UpgradeFirmware(const char*, UpgradeProgressCallback, int) override { return 0; }

 private:
  template <typename... Args>
  static std::string Text(const char* op, Args... args) {
    std::string s = std::string(op) + "(";
    bool first = true;
    for (long long v : {static_cast<long long>(args)...}) {
      if (!first) s += ", ";
      s += std::to_string(v);
      first = false;
    }
    return s + ")";
  }
  // Returns result so a setter can log and answer in one expression.
  int Log(const std::string& line, int result = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(line);
    return result;
  }

  ScriptedFacts facts_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  int opens_ = 0;
  // Not owned here; OpenStream sets it and CloseStream clears it, both under mutex_.
  FrameWriter* writer_ = nullptr;
  // Copy of the params from the last successful OpenStream, returned by LastInitParams.
  SensorInitParams lastParams_{};
};

}  // namespace qzt
