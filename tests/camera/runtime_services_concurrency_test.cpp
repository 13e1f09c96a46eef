// The timer and keep-alive services driven from several threads at once: the
// singleton is created once, timers come and go while the worker runs their
// callbacks, and cameras register and unregister while passes run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "camera/dev_keep_alive.h"
#include "camera/io_pool.h"
#include "camera/timer_mng.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace std::chrono_literals;

TEST(RuntimeServicesConcurrency, TimerSingletonIsCreatedOnce) {
  std::vector<CTimerMng*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s] { s = GetTimerMng(); });
  for (auto& t : threads) t.join();
  for (CTimerMng* s : seen) EXPECT_EQ(s, seen[0]);
}

// Half the threads add timers that end themselves on their first call, half add
// repeating ones and remove them again. Once all are gone the worker stops, and
// every self-ending timer was called exactly once.
TEST(RuntimeServicesConcurrency, TimersAddedAndRemovedFromManyThreads) {
  constexpr int kThreads = 4, kTimersEach = 200;
  CTimerMng timers;
  std::atomic<int> repeating{0}, once{0};
  auto keep = [](TimerHandle, void* user) -> int {
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
    return 0;
  };
  auto end = [](TimerHandle, void* user) -> int {
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
    return -1;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const bool selfEnding = t % 2 == 0;
      for (int i = 0; i < kTimersEach; ++i) {
        TimerHandle h = timers.AddTimer({selfEnding ? +end : +keep, 0, selfEnding ? &once : &repeating});
        if (i % 10 == 0) std::this_thread::sleep_for(1ms);
        if (!selfEnding) {
          timers.SetTimerInterval(h, 0);
          timers.RemoveTimer(h);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(qzt::WaitUntil([&] { return timers.LiveThreadCount() == 0; }));
  EXPECT_EQ(once.load(), kThreads / 2 * kTimersEach);
}

class QuietMgr : public CDevKeepAliveMgr {
 public:
  ~QuietMgr() override { StopMonitor(); }
  int EnumLiveDevices(LiveDeviceList*) override {
    ++enums;  // touched only by the worker: two workers at once would race here
    return 0;
  }
  // Plain counts for the same reason; read by the test once no worker is left.
  void OnMonitorStart() override { ++starts; }
  void OnMonitorStop() override { ++stops; }
  int enums = 0, starts = 0, stops = 0;
};

class CountingCamera : public CDevKeepAliveObj {
 public:
  int KeepAliveCheck(const LiveDeviceList*) override {
    checks.fetch_add(1);
    return 0;
  }
  std::atomic<int> checks{0};
};

TEST(RuntimeServicesConcurrency, CamerasComeAndGoWhilePassesRun) {
  QuietMgr mgr;
  std::vector<CountingCamera> cams(4);
  std::vector<std::thread> threads;
  for (auto& cam : cams) {
    threads.emplace_back([&mgr, &cam] {
      for (int i = 0; i < 300; ++i) {
        mgr.KLive_RegisterDev(&cam);
        if (i % 7 == 0) std::this_thread::yield();
        mgr.KLive_UnregisterDev(&cam);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mgr.RegisteredCount(), 0u);
  // Every worker that started has ended, through its stop hook.
  ASSERT_TRUE(qzt::WaitUntil([&] { return mgr.LiveThreadCount() == 0; }));
  EXPECT_GE(mgr.starts, 1);
  EXPECT_EQ(mgr.starts, mgr.stops);
}

TEST(RuntimeServicesConcurrency, PoolWorkersDeliverInParallel) {
  struct Obj : CIOObject {
    int OnIoComplete(uint32_t bytes, qz::iocp::Overlapped*) override {
      total.fetch_add(bytes);
      return 0;
    }
    std::atomic<uint64_t> total{0};
  } obj;
  {
    CIOPoolMgr pool;
    qz::iocp::IoHandle handle;
    ASSERT_TRUE(pool.Associate(handle, &obj));
    std::vector<qz::iocp::Overlapped> ops(2000);
    for (auto& ov : ops) ASSERT_TRUE(handle.BeginIo(&ov));
    std::thread device([&] {
      while (qz::iocp::Overlapped* ov = handle.ClaimNext()) handle.CompleteIo(ov, qz::iocp::STATUS_SUCCESS, 1);
    });
    device.join();
    EXPECT_TRUE(qzt::WaitUntil([&] { return obj.total.load() >= ops.size(); }));
    EXPECT_EQ(obj.total.load(), ops.size());
  }
}

}  // namespace
