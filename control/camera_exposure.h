#pragma once
// CameraExposure: the automatic-exposure component of one open camera. Setters on
// the host's thread write a pending copy of the settings under the component's lock
// and mark a change code; the frame step takes the pending copy over at its start,
// so one step always runs on one consistent set of settings. The component never
// touches the device: the camera control sends what the step decides.
//
// This build keeps the settings, the frame state and the measuring rhythm; the
// brightness measurement and the exposure decision are not part of it yet, so the
// step hands back the frame's own exposure and gain (nothing to change).
#include <atomic>
#include <cstdint>
#include <mutex>

#include "control/camera_parameter_block.h"
#include "sensors/sensor_records.h"

// Change codes of the exposure setters.
enum ExposureChangeCode : uint16_t {
  AE_CHANGE_NONE = 0,
  AE_CHANGE_STATE = 1,
  AE_CHANGE_TARGET = 2,
  AE_CHANGE_WINDOW = 5,
  AE_CHANGE_ANTI_FLICKER = 6,
  AE_CHANGE_FLICKER_FREQUENCY = 7,
  AE_CHANGE_MAX_EXPOSURE = 8,
  AE_CHANGE_GAIN_RANGE = 10,
  AE_CHANGE_EXPOSURE_RANGE = 11,
};

// The settings kept twice (active and pending).
struct ExposureSettings {
  int32_t mAeOn = 0;
  uint16_t mAeTarget = 0;
  uint8_t mWindowOn = 0;
  uint8_t mWindowChanged = 0;  // pending copy only
  int32_t mWindow[4] = {};     // raw-frame pixels: left, top, width, height
  int32_t mAntiFlicker = 0;
  uint8_t mFlickerFreq = 1;    // 1 = 50 Hz, 2 = 60 Hz
  double mMaxExposure = 200000.0;
  int32_t mUseFullRange = 0;
  double mRangeMin = -1.0;
  double mRangeMax = -1.0;
  int32_t mGainMin = 0;
  int32_t mGainMax = 0;
};

class CameraExposure {
 public:
  CameraExposure() = default;
  virtual ~CameraExposure() = default;
  CameraExposure(const CameraExposure&) = delete;
  CameraExposure& operator=(const CameraExposure&) = delete;

  void CE_Init(const SensorCapability& sensor, const ImageSettingBlock& settings);

  int CE_SetAeState(int32_t on);
  int CE_CameraSetAeTarget(int32_t target);
  int CE_CameraSetAeWindow(int32_t left, int32_t top, int32_t width, int32_t height);
  int CE_SetAntiFlicker(int32_t on);
  int CE_SetFlickerFrequency(int32_t frequency);
  int CE_SetMaxExposure(double microseconds);
  int CE_CameraSetAeAnalogGainRange(int32_t min, int32_t max);
  int CE_CameraSetAeExposureRange(double min, double max);
  void CE_RestartMetering();

  // One frame step: takes the pending settings over and the frame's exposure and
  // gain; linesOut and gainOut receive what the sensor should get (the frame's own
  // values when nothing is to change). Always 0.
  int CE_ProcessFrame(const FrameHead& head, const uint8_t* data, int32_t meteringMode, uint32_t* linesOut,
                      int32_t* gainOut);

  // Frames between two measurements: 2 in continuous mode, 0 in the trigger modes.
  void SetInterval(int32_t frames) { mInterval.store(frames); }
  int32_t Interval() const { return mInterval.load(); }

  // Read-outs.
  ExposureSettings ActiveSettings() const;
  ExposureSettings PendingSettings() const;
  uint16_t ChangeCode() const;
  // The exposure ceiling the next step works with (the pending one).
  double MaxExposure() const;
  bool AeOn() const;  // the active flag: the camera control sends results only while on
  uint8_t Brightness() const { return mBrightness; }
  // R, G, Gr, Gb, B means (0..255) of the last measurement.
  void ChannelMeans(uint8_t out[5]) const;
  void SetWbGain(int32_t r, int32_t g, int32_t b);

 private:
  void ApplyPendingSettings();

  mutable std::mutex mLock;  // guards mPending and mChangeCode
  ExposureSettings mActive;
  ExposureSettings mPending;
  uint16_t mChangeCode = AE_CHANGE_NONE;

  // Sensor limits.
  int32_t mTargetMin = 0, mTargetMax = 255;
  int32_t mSensorGainMin = 0, mSensorGainMax = 0;

  // Frame state (frame step only).
  uint32_t mCurGain = 0;
  uint32_t mCurLines = 0;
  double mLineTime = 0.0;
  uint8_t mBrightness = 128;
  uint8_t mHistory[4] = {};
  uint8_t mHistoryCount = 0;
  uint8_t mChannelMean[5] = {};
  int32_t mWbGain[3] = {100, 100, 100};
  double mFlickerPeriod = 10000.0;
  std::atomic<int32_t> mFrameCounter{0};  // also reset by CE_RestartMetering
  std::atomic<int32_t> mInterval{0};
  int32_t mTargetLines = 0;
  int32_t mTargetGain = 0;
};
