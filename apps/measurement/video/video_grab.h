#pragma once
// The work of a camera view's capture thread, without windows: the SDK camera
// view's loop (pull, convert to BGR8 into a pooled buffer, overlay, record, queue
// for display, report the rates once a second) and the thread that runs it. The
// view reads frames from the display queue when told and returns the buffers.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "apps/measurement/video/avi_recorder.h"
#include "apps/measurement/video/buffer_wrap.h"
#include "apps/shared/qz_camera_api.h"

namespace quantora {

constexpr uint32_t kGrabIdleSleepMs = 5;
constexpr int kGrabWaitMs = 1000;

// What a capture thread tells its view (posted; never waited on).
class CViewPoster {
 public:
  virtual ~CViewPoster() = default;
  virtual void PostNewFrame() = 0;                                   // WM_NEW_FRAME
  virtual void PostUpdateFps(float captureFps, float displayFps) = 0;  // WM_UPDATE_FPS
};

// Time of the capture threads: the real clock, or a stepping one in tests.
class CGrabClock {
 public:
  virtual ~CGrabClock() = default;
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
  // Wall time for file names.
  virtual std::time_t Wall() { return std::time(nullptr); }
};
CGrabClock& RealGrabClock();

// What a view shares with its capture thread: the five buffers and two flags
// the user switches; the recording state the thread publishes.
struct CViewShared {
  CFrameQueues queues;
  std::atomic<bool> frozen{false};
  std::atomic<bool> recording{false};

  void SetRecordStatus(const RecordStatus& status);
  RecordStatus GetRecordStatus() const;

 private:
  mutable std::mutex mStatusLock;
  RecordStatus mStatus;
};

struct SdkGrabSetup {
  const qz::app::QzCameraApi* api = nullptr;
  int handle = -1;
  std::string nickname;                      // part of the recording's name
  std::function<std::string()> recordFolder; // read when a file is opened
  CViewShared* shared = nullptr;
  CViewPoster* poster = nullptr;
  CGrabClock* clock = nullptr;               // null: the real clock
};

// The SDK camera view's capture thread body, until stop is requested: plays the
// camera at the start, pauses it at the end and completes an open recording.
// Every frame it borrows is released exactly once.
void RunSdkGrabLoop(const SdkGrabSetup& setup, std::stop_token stop);

// A view's capture thread with its own stop request. StopAndJoin (also run by
// the destructor) asks it to end and waits without limit.
class CGrabThread {
 public:
  ~CGrabThread() { StopAndJoin(); }
  void Start(std::function<void(std::stop_token)> body);
  void StopAndJoin();
  bool Running() const { return mThread.joinable(); }

 private:
  std::jthread mThread;
};

}  // namespace quantora
