#pragma once
// CameraWhiteBalance: the white-balance component of one open camera. It finds the
// near-white parts of a Bayer frame (white dots) by their chroma, derives the red
// and blue gains that make them grey, and moves the camera's gains towards those
// targets over three frames: continuously while the mode is automatic, or once on
// request (one-shot) while it is manual. Gains are percentages (100 = 1.0); green
// stays at 100. The component only computes gains: the camera control keeps them in
// the camera's parameter block and the image processing applies them.
//
// Like the exposure component it keeps an active and a pending copy of its
// settings; setters write the pending copy under the component's lock and the next
// frame step takes it over. The pending copy of the gains doubles as the targets the
// statistics write and the gain step moves towards. The statistics run on the
// frame-processing thread without the lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "control/camera_parameter_block.h"
#include "sensors/sensor_records.h"

enum WhiteBalanceChangeCode : uint16_t {
  WB_CHANGE_NONE = 0,
  WB_CHANGE_MODE = 1,
  WB_CHANGE_ONE_SHOT = 3,
  WB_CHANGE_WINDOW = 4,
};

struct WhiteBalanceSettings {
  int32_t mWbMode = 0;          // 1 automatic, 0 manual
  uint16_t mGain[3] = {100, 100, 100};  // pending copy: the target gains
  uint8_t mOneShot = 0;
  int32_t mWindow[4] = {};      // raw-frame pixels: left, top, width, height
  uint8_t mWindowOn = 0;
  uint8_t mWindowChanged = 0;   // pending copy only
};

// Result of the white-dot statistics besides the status codes: the frame had too
// few white dots, and the targets went back to the gains before the latest step.
constexpr int kWhiteBalanceNoWhiteDot = 1;

class CameraWhiteBalance {
 public:
  CameraWhiteBalance() = default;
  virtual ~CameraWhiteBalance() = default;
  CameraWhiteBalance(const CameraWhiteBalance&) = delete;
  CameraWhiteBalance& operator=(const CameraWhiteBalance&) = delete;

  // settings: the camera's image settings (mode, gains, window); the limits are the
  // capability's gain ranges R min, R max, G min, G max, B min, B max.
  void CWB_Init(const ImageSettingBlock& settings, int32_t autoAllowed, int32_t oneShotAllowed,
                const int32_t limits[6]);

  int CWB_SetWbMode(int32_t mode);
  int CWB_OneShot();
  // A window in raw-frame pixels, width and height made even; it is on whenever its
  // width is not 0 (a window that leaves no cell of the frame measures the whole frame).
  int CWB_CameraSetWbWindow(int32_t left, int32_t top, int32_t width, int32_t height);
  void CWB_ApplyPendingSettings();

  // The per-frame statistics step (0); the gains point at the camera's current gains
  // (a one-shot balance writes its targets there); enabled is the camera's
  // white-balance switch.
  int CWB_ProcessFrame(const uint8_t* data, const FrameHead& head, int32_t* gainR, int32_t* gainG,
                       int32_t* gainB, int32_t enabled);
  // White-dot statistics over the whole frame or the window: 0 with new targets,
  // kWhiteBalanceNoWhiteDot, -4 for a frame that is not Bayer GRBG 8 or 12 bits,
  // -6 for no pixels, data shorter than the frame's geometry or no cells; nothing
  // changes on a negative result.
  int CWB_MeasureFrame(const uint8_t* data, const FrameHead& head);
  int CWB_MeasureWindow(const uint8_t* data, const FrameHead& head);
  // The per-frame gain step of the automatic mode.
  void CWB_StepGains(int32_t* gainR, int32_t* gainG, int32_t* gainB);

  // Frames between two statistics: 3 in continuous mode, 0 in the trigger modes.
  void SetInterval(int32_t frames) { mInterval.store(frames); }
  int32_t Interval() const { return mInterval.load(); }

  WhiteBalanceSettings ActiveSettings() const;
  WhiteBalanceSettings PendingSettings() const;
  uint16_t ChangeCode() const;
  // The active mode (the frame step's view): 1 automatic.
  int32_t Mode() const;
  // Counts the one-shot requests the frame step has taken up (served, failed or
  // dropped), so a caller can wait for its own request rather than for any frame.
  uint32_t OneShotServed() const { return mOneShotServed.load(std::memory_order_acquire); }
  bool AutoAllowed() const { return mAutoAllowed != 0; }
  bool OneShotAllowed() const { return mOneShotAllowed != 0; }
  // Cells the statistics buffer holds (it only grows).
  size_t StatisticsCapacity() const { return mDotsCapacity; }

 private:
  struct Area;
  int Measure(const uint8_t* data, const FrameHead& head, const Area& area);

  mutable std::mutex mLock;  // guards mPending and mChangeCode
  WhiteBalanceSettings mActive;
  WhiteBalanceSettings mPending;
  uint16_t mChangeCode = WB_CHANGE_NONE;
  int32_t mStepPhase = 1;
  uint16_t mPrevGain[3] = {100, 100, 100};
  int32_t mGainLimit[6] = {};
  int32_t mAutoAllowed = 0;
  int32_t mOneShotAllowed = 0;
  int32_t mFrameCounter = 0;
  std::atomic<int32_t> mInterval{0};
  std::atomic<uint32_t> mOneShotServed{0};
  // The statistics buffer: Y, U and V planes of every 2 x 2 cell of the last
  // statistics and one row of working values; grown when a frame needs more and kept
  // otherwise.
  std::unique_ptr<uint8_t[]> mDots;
  size_t mDotsCapacity = 0;  // cells
  size_t mRowCapacity = 0;   // cells of one row
};
