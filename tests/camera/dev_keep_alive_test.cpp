/*
 * Tests the keep-alive manager, which keeps a set of registered objects and runs a background
 * worker while any are registered. On each pass the worker lists the live devices and offers that
 * list to every registered object. FakeMgr counts the list calls and the start and stop hooks.
 * Camera counts its checks and can unregister itself from inside its own check. PacedClock turns
 * each pause of the worker into test time, so tests wait on counters or LiveThreadCount with
 * WaitUntil instead of fixed sleeps.
 */
#include "camera/dev_keep_alive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"
#include "platform/debugout/debug_out.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace std::chrono_literals;
using qzt::WaitUntil;

// Pauses pass in test time; each costs a real millisecond so the worker does not spin.
class PacedClock : public qz::Clock {
 public:
  // Now and Sleep share one atomic counter, so the worker thread and the test thread see the same
  // test time without a lock.
  std::chrono::nanoseconds Now() override { return std::chrono::nanoseconds(now_.load()); }
  void Sleep(std::chrono::nanoseconds d) override {
    // now_ only grows by the paused durations, so it always equals the sum of all pauses; the
    // second test relies on this.
    now_ += d.count();
    pauses_.fetch_add(1);
    std::this_thread::sleep_for(1ms);
  }
  std::atomic<int64_t> now_{0};
  std::atomic<int> pauses_{0};
};

// The device manager's side, faked: counts its hooks.
class FakeMgr : public CDevKeepAliveMgr {
 public:
  // Stopping the monitor here, before the derived part is destroyed, means the worker can no
  // longer call the overridden hooks or touch the counters after they are gone.
  ~FakeMgr() override { StopMonitor(); }
  int EnumLiveDevices(LiveDeviceList* out) override {
    enums.fetch_add(1);
    out->clear();
    // Tests set enumResult to -1 to make a pass's device list fail.
    return enumResult.load();
  }
  void OnMonitorStart() override { starts.fetch_add(1); }
  void OnMonitorStop() override { stops.fetch_add(1); }
  std::atomic<int> enums{0}, starts{0}, stops{0}, enumResult{0};
};

// A registered object that counts its checks. On check number reconnectOnCheck it unregisters
// itself from inside the callback and keeps the result.
class Camera : public CDevKeepAliveObj {
 public:
  explicit Camera(CDevKeepAliveMgr* mgr, int reconnectOnCheck = 0) : mgr_(mgr), reconnectOn_(reconnectOnCheck) {}
  int KeepAliveCheck(const LiveDeviceList* devices) override {
    EXPECT_NE(devices, nullptr);
    // fetch_add returns the old value, so n counts from 1. The default reconnectOnCheck of 0
    // therefore never matches.
    const int n = checks.fetch_add(1) + 1;
    if (n == reconnectOn_) unregisterResult = mgr_->KLive_UnregisterDev(this);
    return 0;
  }
  std::atomic<int> checks{0};
  // Starts at 1 so a test can tell that the unregister ran and returned 0.
  int unregisterResult = 1;

 private:
  CDevKeepAliveMgr* mgr_;
  int reconnectOn_;
};

class KeepAliveTest : public ::testing::Test {
 protected:
  PacedClock clock_;
  // Declared after clock_, so PacedClock is installed for the whole test and uninstalled before it
  // is destroyed.
  qz::ScopedClock scoped_{clock_};
};

TEST_F(KeepAliveTest, RegistrationIsOncePerObjectWithItsTraces) {
  FakeMgr mgr;
  Camera cam(&mgr);
  DebugTraceEnabled = 1;
  qz::debugout::CapturingSink sink;
  // A null object is refused with -1.
  EXPECT_EQ(mgr.KLive_RegisterDev(nullptr), -1);
  EXPECT_EQ(mgr.KLive_RegisterDev(&cam), 0);
  // Registering the same object again still returns 0, but it is kept only once.
  EXPECT_EQ(mgr.KLive_RegisterDev(&cam), 0);
  EXPECT_EQ(mgr.RegisteredCount(), 1u);
  EXPECT_EQ(mgr.KLive_UnregisterDev(&cam), 0);
  // A second unregister of the same object fails.
  EXPECT_EQ(mgr.KLive_UnregisterDev(&cam), -1);
  EXPECT_EQ(mgr.KLive_UnregisterDev(nullptr), -1);
  DebugTraceEnabled = 0;
  int adds = 0, dels = 0;
  for (const auto& line : sink.Lines()) {
    // Exactly one "add:1" line is expected, so the duplicate registration writes no such trace.
    adds += line.find("KLive_RegisterDev:") == 0 && line.find(",add:1\n") != std::string::npos;
    // Of the two failed unregisters, only one writes this trace line.
    dels += line.find("NO KLive_UnregisterDev:") == 0 && line.find(",del:0\n") != std::string::npos;
  }
  EXPECT_EQ(adds, 1);
  EXPECT_EQ(dels, 1);
}

TEST_F(KeepAliveTest, UnregisteringFromInsideTheCheckEndsTheWorkerAfterThatPass) {
  FakeMgr mgr;
  Camera cam(&mgr, /*reconnectOnCheck=*/3);
  ASSERT_EQ(mgr.KLive_RegisterDev(&cam), 0);
  // The third check removes the last object, so the worker exits after that pass and the start and
  // stop hooks each run once.
  ASSERT_TRUE(WaitUntil([&] { return mgr.LiveThreadCount() == 0; }));
  EXPECT_EQ(cam.checks.load(), 3);
  EXPECT_EQ(cam.unregisterResult, 0);
  EXPECT_EQ(mgr.starts.load(), 1);
  EXPECT_EQ(mgr.stops.load(), 1);
  EXPECT_EQ(mgr.RegisteredCount(), 0u);
  // Every pause is 1 s of test time, so now_ equals pauses × 1'000'000'000 ns.
  EXPECT_EQ(clock_.now_.load(), int64_t{clock_.pauses_.load()} * 1'000'000'000) << "every pause is 1000 ms";
}

TEST_F(KeepAliveTest, EveryRegisteredObjectIsOfferedTheDevicesEachPass) {
  FakeMgr mgr;
  // a leaves on its 2nd check, c on its 4th, and b stays, so the worker keeps running.
  Camera a(&mgr, 2), b(&mgr), c(&mgr, 4);
  for (Camera* cam : {&a, &b, &c}) ASSERT_EQ(mgr.KLive_RegisterDev(cam), 0);
  ASSERT_TRUE(WaitUntil([&] { return c.checks.load() >= 4; }));
  EXPECT_EQ(a.checks.load(), 2) << "a left after its second check";
  EXPECT_GE(b.checks.load(), 4);
  // A pass whose device list failed offers nothing.
  mgr.enumResult = -1;
  const int before = b.checks.load();
  const int enums = mgr.enums.load();
  ASSERT_TRUE(WaitUntil([&] { return mgr.enums.load() > enums + 2; }));
  // One more check is allowed because a pass may already have listed the devices before enumResult
  // changed.
  EXPECT_LE(b.checks.load(), before + 1);
  // b is the last object left. Removing it ends the worker, and the stop hook runs only once for
  // the whole test.
  EXPECT_EQ(mgr.KLive_UnregisterDev(&b), 0);
  ASSERT_TRUE(WaitUntil([&] { return mgr.LiveThreadCount() == 0; }));
  EXPECT_EQ(mgr.stops.load(), 1);
}

// Unregister and register again before the old worker noticed: the old one ends
// (its own token stays set) and exactly one worker goes on, started after it.
TEST_F(KeepAliveTest, QuickReRegistrationLeavesOneWorker) {
  FakeMgr mgr;
  Camera cam(&mgr);
  ASSERT_EQ(mgr.KLive_RegisterDev(&cam), 0);
  ASSERT_TRUE(WaitUntil([&] { return cam.checks.load() >= 1; }));
  ASSERT_EQ(mgr.KLive_UnregisterDev(&cam), 0);
  ASSERT_EQ(mgr.KLive_RegisterDev(&cam), 0);
  // Waits until the old worker has run its stop hook and a second worker has started.
  ASSERT_TRUE(WaitUntil([&] { return mgr.stops.load() == 1 && mgr.starts.load() == 2; }));
  EXPECT_EQ(mgr.LiveThreadCount(), 1);
  const int checks = cam.checks.load();
  ASSERT_TRUE(WaitUntil([&] { return cam.checks.load() > checks; }));
  ASSERT_EQ(mgr.KLive_UnregisterDev(&cam), 0);
  ASSERT_TRUE(WaitUntil([&] { return mgr.LiveThreadCount() == 0; }));
  EXPECT_EQ(mgr.stops.load(), 2);
}

TEST_F(KeepAliveTest, BaseHooksDoNothing) {
  CDevKeepAliveMgr mgr;
  LiveDeviceList list;
  EXPECT_EQ(mgr.EnumLiveDevices(&list), 0);
  CDevKeepAliveObj obj;
  EXPECT_EQ(obj.KeepAliveCheck(&list), 0);
  // Registering a base object starts the worker with the base hooks.
  ASSERT_EQ(mgr.KLive_RegisterDev(&obj), 0);
  // Destroyed with the object still registered: the worker is stopped and waited for.
}

}  // namespace
