// CameraWhiteBalance: settings, the per-frame step and the gain step.
#include "control/camera_white_balance.h"

#include <algorithm>
#include <cstring>

// Both copies start equal, so the first apply step finds nothing to take over. mPrevGain starts at
// the initial gains, which a statistics run with no white dots restores as targets. The window is
// on only when width and height are both positive. A null limits pointer keeps the earlier gain
// limits.
void CameraWhiteBalance::CWB_Init(const ImageSettingBlock& settings, int32_t autoAllowed, int32_t oneShotAllowed,
                                  const int32_t limits[6]) {
  std::lock_guard<std::mutex> lock(mLock);
  WhiteBalanceSettings s;
  s.mWbMode = settings.mWbMode;
  for (int i = 0; i < 3; ++i) {
    s.mGain[i] = static_cast<uint16_t>(settings.mWbGain[i]);
    mPrevGain[i] = s.mGain[i];
  }
  s.mWindow[0] = settings.mWbWindow.mLeft;
  s.mWindow[1] = settings.mWbWindow.mTop;
  s.mWindow[2] = settings.mWbWindow.mWidth;
  s.mWindow[3] = settings.mWbWindow.mHeight;
  s.mWindowOn = (settings.mWbWindow.mWidth > 0 && settings.mWbWindow.mHeight > 0) ? 1 : 0;
  // Phase 1 makes the next gain step move a third of the way.
  mStepPhase = 1;
  mActive = s;
  mPending = s;
  mChangeCode = WB_CHANGE_NONE;
  if (limits != nullptr) std::memcpy(mGainLimit, limits, sizeof(mGainLimit));
  mAutoAllowed = autoAllowed;
  mOneShotAllowed = oneShotAllowed;
}

int CameraWhiteBalance::CWB_SetWbMode(int32_t mode) {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mWbMode = mode;
  mChangeCode = WB_CHANGE_MODE;
  return 0;
}

int CameraWhiteBalance::CWB_OneShot() {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mOneShot = 1;
  mChangeCode = WB_CHANGE_ONE_SHOT;
  return 0;
}

int CameraWhiteBalance::CWB_CameraSetWbWindow(int32_t left, int32_t top, int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mWindow[0] = left;
  mPending.mWindow[1] = top;
  // Clearing the lowest bit makes the size even: a width of 7 becomes 6, and a width of 1 becomes
  // 0, which turns the window off.
  mPending.mWindow[2] = width & ~1;
  mPending.mWindow[3] = height & ~1;
  mPending.mWindowOn = mPending.mWindow[2] != 0 ? 1 : 0;
  mPending.mWindowChanged = 1;
  mChangeCode = WB_CHANGE_WINDOW;
  return 0;
}

void CameraWhiteBalance::CWB_ApplyPendingSettings() {
  std::lock_guard<std::mutex> lock(mLock);
  if (mChangeCode == WB_CHANGE_NONE) return;
  // The mode is taken over first, so the one-shot request below is judged against the mode just
  // set.
  if (mPending.mWbMode != mActive.mWbMode) mActive.mWbMode = mPending.mWbMode;
  if (mPending.mOneShot != mActive.mOneShot) {
    if (mActive.mWbMode == 1) {
      // Refused in automatic mode; the request counts as taken up.
      if (mPending.mOneShot == 1) mOneShotServed.fetch_add(1, std::memory_order_release);
      mPending.mOneShot = mActive.mOneShot;
    } else if (mPending.mOneShot == 1) {
      // The request moves to the active copy and the pending flag clears, so a new request can be
      // raised while this one waits for a frame.
      mActive.mOneShot = 1;
      mPending.mOneShot = 0;
    }
  }
  if (mPending.mWindowChanged == 1) {
    mActive.mWindowOn = mPending.mWindowOn;
    // A window turned off keeps its last coordinates in the active copy.
    if (mActive.mWindowOn == 1) std::memcpy(mActive.mWindow, mPending.mWindow, sizeof(mActive.mWindow));
    mPending.mWindowChanged = 0;
  }
  mChangeCode = WB_CHANGE_NONE;
}

int CameraWhiteBalance::CWB_ProcessFrame(const uint8_t* data, const FrameHead& head, int32_t* gainR,
                                         int32_t* gainG, int32_t* gainB, int32_t enabled) {
  // The active copy changes only on this thread (in the apply step), so it is read
  // here without the lock.
  if (mActive.mWbMode == 1 && mAutoAllowed == 1) {
    // Post-increment: with an interval of 3, counter values 0, 1 and 2 pass and the statistics run
    // on value 3, so on every fourth frame. An interval of 0 measures every frame.
    const int32_t c = mFrameCounter++;
    if (c >= mInterval.load()) {
      mFrameCounter = 0;
      if (enabled == 1) {
        if (mActive.mWindowOn == 1) {
          CWB_MeasureWindow(data, head);
        } else {
          CWB_MeasureFrame(data, head);
        }
      }
    }
  } else if (mActive.mOneShot == 1) {
    // Always the whole frame. A balance that found nothing to go by writes nothing:
    // the gains set by hand stay.
    if (mOneShotAllowed == 1 && CWB_MeasureFrame(data, head) == 0 && gainR != nullptr && gainG != nullptr &&
        gainB != nullptr) {
      // The targets are read under the lock because the statistics write them under it.
      std::lock_guard<std::mutex> lock(mLock);
      *gainR = mPending.mGain[0];
      *gainG = mPending.mGain[1];
      *gainB = mPending.mGain[2];
    }
    {
      std::lock_guard<std::mutex> lock(mLock);
      mActive.mOneShot = 0;
    }
    // Counted whether the balance succeeded, found no white dots or was not allowed, so a caller
    // waiting on OneShotServed sees its request end.
    mOneShotServed.fetch_add(1, std::memory_order_release);
  }
  return 0;
}

void CameraWhiteBalance::CWB_StepGains(int32_t* gainR, int32_t* gainG, int32_t* gainB) {
  std::lock_guard<std::mutex> lock(mLock);
  // mPrevGain keeps the gains before this step; a statistics run that finds no white dots puts
  // them back as the targets.
  std::memcpy(mPrevGain, mActive.mGain, sizeof(mPrevGain));
  for (int i = 0; i < 3; ++i) {
    const int32_t c = mActive.mGain[i];
    const int32_t t = mPending.mGain[i];
    if (c == t) continue;
    // A third of the way, then two thirds of what is left, then the rest.
    const auto v = static_cast<int32_t>(static_cast<double>(t - c) * mStepPhase / 3.0 + c);
    // Example from 100 towards 160: phase 1 gives 120, phase 2 gives 120 + 40 x 2/3 = 146
    // (truncated), and phase 3 gives 160. When truncation leaves v equal to c (a gap of 1 at phase
    // 1), the target is taken at once.
    mActive.mGain[i] = static_cast<uint16_t>(v == c ? t : v);
  }
  if (gainR != nullptr) *gainR = mActive.mGain[0];
  if (gainG != nullptr) *gainG = mActive.mGain[1];
  if (gainB != nullptr) *gainB = mActive.mGain[2];
  // The phase stops at 3, so later steps reach a new target in one step until a statistics run or
  // CWB_Init sets it back to 1.
  mStepPhase = std::min(mStepPhase + 1, 3);
}

WhiteBalanceSettings CameraWhiteBalance::ActiveSettings() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mActive;
}

WhiteBalanceSettings CameraWhiteBalance::PendingSettings() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPending;
}

uint16_t CameraWhiteBalance::ChangeCode() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mChangeCode;
}

int32_t CameraWhiteBalance::Mode() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mActive.mWbMode;
}
