#pragma once
// CameraExposure: the automatic-exposure component of one open camera. For each raw
// frame the camera control processes it measures the frame's brightness (0..255),
// compares it with the target and, while automatic exposure is on, works out a new
// exposure (sensor lines) and analog gain (thousandths): brighter by exposure first
// and gain second, darker by gain first and exposure second, half of the remaining
// way per measurement, trading gain for exposure where the exposure has room and
// keeping anti-flicker exposures on whole mains periods. It never touches the
// device: the camera control sends what the step decides.
//
// Setters on the host's thread write a pending copy of the settings under the
// component's lock and mark a change code; the frame step takes the pending copy
// over at its start, so one step always runs on one consistent set of settings. The
// rest of the step belongs to the frame-processing thread.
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

// Metering methods (the camera control always asks for the histogram).
enum ExposureMeteringMode : int32_t {
  AE_METERING_AVERAGE = 0,
  AE_METERING_HISTOGRAM = 1,
  AE_METERING_CENTER_WEIGHTED = 2,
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

// The frame state of the step, for tests of its parts.
struct ExposureFrameState {
  uint32_t mCurGain = 0;
  uint32_t mCurLines = 0;
  double mLineTime = 0.0;
  uint8_t mBrightness = 128;
  int32_t mTargetLines = 0;
  int32_t mTargetGain = 0;
  int32_t mFrameCounter = 0;
  uint8_t mHistoryCount = 0;
  double mFlickerPeriod = 10000.0;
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
  // A window in raw-frame pixels; a width or height not above 0 is no window.
  int CE_CameraSetAeWindow(int32_t left, int32_t top, int32_t width, int32_t height);
  int CE_SetAntiFlicker(int32_t on);
  int CE_SetFlickerFrequency(int32_t frequency);
  int CE_SetMaxExposure(double microseconds);
  int CE_CameraSetAeAnalogGainRange(int32_t min, int32_t max);
  int CE_CameraSetAeExposureRange(double min, double max);
  void CE_RestartMetering();

  // One frame step: takes the pending settings over and the frame's exposure and
  // gain, measures every mInterval + 1 frames and, while automatic exposure is on,
  // decides and steps; linesOut and gainOut receive what the sensor should get (the
  // frame's own values when nothing is to change). Always 0.
  int CE_ProcessFrame(const FrameHead& head, const uint8_t* data, int32_t meteringMode, uint32_t* linesOut,
                      int32_t* gainOut);

  // ---- the parts of the step (frame-processing thread) ----
  void CE_ApplyPendingSettings();
  // Measures with the method of the mode; false (nothing changed) when the frame
  // cannot be measured. Smooths over the last four values while AE is on.
  bool CE_Measure(const FrameHead& head, const uint8_t* data, int32_t mode);
  // Each gives the frame's brightness (0..255) and may set the channel means; false
  // when the frame cannot be measured (null pixels, unknown type, data shorter than
  // its geometry, an empty area).
  bool CE_MeasureAverage(const FrameHead& head, const uint8_t* data, uint8_t* brightness);
  bool CE_MeasureCenterWeighted(const FrameHead& head, const uint8_t* data, uint8_t* brightness);
  bool CE_MeasureWindowHistogram(const FrameHead& head, const uint8_t* data, uint8_t* brightness);
  bool CE_MeasureFrameHistogram(const FrameHead& head, const uint8_t* data, uint8_t* brightness);
  // Brightness of the populated parts of a 256-bin histogram of S samples (0..255).
  static uint8_t CE_AnalyzeHistogram(uint64_t samples, const uint32_t histogram[256]);
  void CE_Decide();
  void CE_PlanBrighter(double ratio);
  void CE_PlanDarker(double ratio);
  void CE_StepExposure(uint32_t* linesOut, int32_t* gainOut);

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
  uint8_t Brightness() const { return mBrightness.load(std::memory_order_relaxed); }
  // R, G, Gr, Gb, B means (0..255) of the last measurement that gave them.
  void ChannelMeans(uint8_t out[5]) const;
  // The white-balance gains R, G, B (percent) the histogram metering applies.
  void SetWbGain(int32_t r, int32_t g, int32_t b);
  ExposureFrameState FrameState() const;
  // For tests of the step's parts: the frame state and the active settings.
  void SetFrameState(const ExposureFrameState& state);
  void SetActiveSettings(const ExposureSettings& settings);

 private:
  // Exposure ceiling in lines (mMaxExposure, or the range's maximum).
  int64_t MaxLines() const;
  bool AntiFlickerInForce() const { return mActive.mAntiFlicker == 1 && mActive.mFlickerFreq != 0; }
  bool MeasureHistogram(const FrameHead& head, const uint8_t* data, const int32_t area[4], int64_t sampleWidth,
                        int64_t sampleHeight, uint8_t* brightness);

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
  std::atomic<uint8_t> mBrightness{128};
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
