// The orderly end of the process's camera stack: every thread it starts (completion
// workers, GigE discovery, keep-alive, timers, a streaming camera's own threads) is
// stopped and joined, both by ShutdownCameraStack and by itself when the process
// returns from main, before the static objects those threads use are destroyed. The
// exit cases run in a child process that exits normally; a check registered before the
// stack existed runs after every static object made later is gone and counts the
// threads still alive. (The manager starts GigE discovery: private network namespace.)
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "camera/timer_mng.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"
#include "sim/usb_bus.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/fixtures/wait_until.h"

namespace {

int ThreadCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
  }
  return count;
}

// The simulated camera stands for the hardware: it is attached, with its own frame
// thread, before the threads are first counted, and stays to the end.
void AttachSimulatedCamera() {
  ::setenv("QZCAM_SIM", "usb:5:3:END1", 1);
  ::setenv("QZCAM_GIGE_ADAPTERS", "lo", 1);
  qzsim::ProcessUsbBus();
}

// The process's manager with the camera open and streaming through a camera
// control, left open: the end must close it.
void StartStackWithAStreamingCamera() {
  InstallCameraControlMaker();
  WQCameraMgr* mgr = WQCameraMgr::GetCameraMgr();
  int count = 0;
  ASSERT_EQ(mgr->CameraEnumerateDevice(&count), 0);
  ASSERT_EQ(count, 1);
  CameraObject* camera = nullptr;
  ASSERT_EQ(mgr->CameraDevInit(&camera, 0), 0);
  auto* control = dynamic_cast<CameraControl*>(camera);
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(control->CameraPlay(), 0);
}

int gThreadsBefore = 0;

// A timer callback that is inside its body while the stack ends.
std::atomic<bool> gCallbackInside{false};
std::atomic<bool> gStackEnding{false};
std::atomic<bool> gCallbackDone{false};

// Runs as the timer worker thread itself ends, and takes its time: a worker let go
// instead of joined is still there when the end returns.
struct WorkerEndsSlowly {
  ~WorkerEndsSlowly() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
};

int HeldTimerCallback(TimerHandle, void*) {
  if (gCallbackDone.load()) return 0;
  thread_local WorkerEndsSlowly endsSlowly;
  static_cast<void>(endsSlowly);
  gCallbackInside.store(true);
  if (!qzt::WaitUntil([] { return gStackEnding.load(); })) std::_Exit(20);
  // Still inside while the end is under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  gCallbackDone.store(true);
  return 0;
}

// Runs after the static objects made after its registration have been destroyed.
void ExitWithLeftThreads() {
  const int left = ThreadCount() - gThreadsBefore;
  std::_Exit(left == 0 ? 0 : 10 + left);
}

class CameraStackEnd : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The camera control keeps its settings folder under XDG_CONFIG_HOME: a folder
    // made here, which the child process inherits through the setting (it ends
    // without removing anything itself).
    if (testing::internal::InDeathTestChild()) return;
    config_.emplace("qzcam-stack-end");
    ASSERT_TRUE(config_->Ok());
    configHome_.emplace("XDG_CONFIG_HOME", config_->Path().c_str());
  }

  std::optional<qzt::ScopedTempDir> config_;
  std::optional<qzt::ScopedEnv> configHome_;
};

TEST_F(CameraStackEnd, ReturningFromMainJoinsEveryThreadBeforeStaticTeardown) {
  EXPECT_EXIT(
      {
        AttachSimulatedCamera();
        gThreadsBefore = ThreadCount();
        std::atexit(ExitWithLeftThreads);
        StartStackWithAStreamingCamera();
        std::exit(0);  // as a return from main
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(CameraStackEnd, ShutdownJoinsEveryThreadAndTheStackStartsAgain) {
  EXPECT_EXIT(
      {
        AttachSimulatedCamera();
        const int before = ThreadCount();
        StartStackWithAStreamingCamera();
        if (ThreadCount() <= before) std::_Exit(2);  // the stack runs threads
        ShutdownCameraStack();
        if (ThreadCount() != before) std::_Exit(3);
        ShutdownCameraStack();  // again: nothing left to end
        // The next use makes a new manager, which ends the same way.
        StartStackWithAStreamingCamera();
        if (ThreadCount() <= before) std::_Exit(4);
        ShutdownCameraStack();
        std::_Exit(ThreadCount() == before ? 0 : 5);
      },
      testing::ExitedWithCode(0), "");
}

// The end waits for a timer callback that is running, then stops and joins the
// timer worker: when it returns the callback is over and the thread count is back
// at once, without waiting for anything to finish on its own.
TEST_F(CameraStackEnd, ShutdownWaitsForARunningTimerCallbackAndJoinsItsWorker) {
  EXPECT_EXIT(
      {
        AttachSimulatedCamera();
        const int before = ThreadCount();
        StartStackWithAStreamingCamera();
        if (GetTimerMng()->AddTimer({&HeldTimerCallback, 0, nullptr}) == nullptr) std::_Exit(2);
        if (!qzt::WaitUntil([] { return gCallbackInside.load(); })) std::_Exit(3);
        gStackEnding.store(true);
        ShutdownCameraStack();
        if (!gCallbackDone.load()) std::_Exit(4);  // returned while the callback ran
        const int left = ThreadCount() - before;
        std::_Exit(left == 0 ? 0 : 10 + left);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
