/*
 * Checks CTimerMng's scheduling against a ManualClock, so time moves only when a test advances it.
 * A timer first fires one interval after it is added, then once per interval. A negative callback
 * result removes the timer. The worker thread ends once no timer remains, which the tests watch
 * through LiveThreadCount. TimerPasses waits for whole worker passes, so a test can assert that
 * nothing was called, and WaitUntil polls for calls that are expected.
 */
#include "camera/timer_mng.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock/clock.h"
#include "tests/fixtures/timer_passes.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace std::chrono_literals;
using qzt::WaitUntil;

// The worker thread calls Callback while the test thread reads calls, so the count is atomic.
// result is the value Callback hands back to the manager; the NegativeResult test sets it to -1.
struct Counter {
  std::atomic<int> calls{0};
  int result = 0;
  static int Callback(TimerHandle, void* user) {
    auto* c = static_cast<Counter*>(user);
    c->calls.fetch_add(1);
    return c->result;
  }
};

// Members are built in declaration order, so clock_ exists before scoped_ binds to it. timers_ is
// built last and destroyed first, while the clock is still in place.
class TimerMngTest : public ::testing::Test {
 protected:
  qz::ManualClock clock_;
  qz::ScopedClock scoped_{clock_};
  CTimerMng timers_;
};

TEST_F(TimerMngTest, FirstCallComesOneIntervalAfterAddThenEveryInterval) {
  Counter c;
  TimerHandle h = timers_.AddTimer({&Counter::Callback, 3000, &c});
  ASSERT_NE(h, nullptr);
  {
    // The block ends the TimerPasses before RemoveTimer, so the final wait only sees the worker
    // stopping.
    qzt::TimerPasses passes(&timers_);
    ASSERT_TRUE(passes.WaitForWholePass());
    EXPECT_EQ(c.calls.load(), 0) << "never in the first ticks";
    // 2999 ms is one millisecond short of the 3000 ms interval; the next 1 ms reaches exactly
    // 3000, where the first call must come.
    clock_.Advance(2999ms);
    ASSERT_TRUE(passes.WaitForWholePass());
    EXPECT_EQ(c.calls.load(), 0);
    clock_.Advance(1ms);
    ASSERT_TRUE(WaitUntil([&] { return c.calls.load() == 1; }));
    // A whole pass after the first call shows that reaching the due time gives one call, not one
    // per pass.
    ASSERT_TRUE(passes.WaitForWholePass());
    EXPECT_EQ(c.calls.load(), 1);
    clock_.Advance(3000ms);
    ASSERT_TRUE(WaitUntil([&] { return c.calls.load() == 2; }));
  }
  timers_.RemoveTimer(h);
  // Removing the only timer is expected to end the worker; WaitUntil polls because it exits
  // asynchronously.
  ASSERT_TRUE(WaitUntil([&] { return timers_.LiveThreadCount() == 0; }));
}

TEST_F(TimerMngTest, SetTimerIntervalCountsFromNow) {
  Counter c;
  TimerHandle h = timers_.AddTimer({&Counter::Callback, 3000, &c});
  qzt::TimerPasses passes(&timers_);
  clock_.Advance(2000ms);
  // Set at 2000 ms with 1000 ms, the next call is due at 2000 + 1000 = 3000 ms; the checks at 2999
  // and 3000 bracket that point.
  timers_.SetTimerInterval(h, 1000);
  clock_.Advance(999ms);
  ASSERT_TRUE(passes.WaitForWholePass());
  EXPECT_EQ(c.calls.load(), 0) << "not at the old interval's end";
  clock_.Advance(1ms);
  ASSERT_TRUE(WaitUntil([&] { return c.calls.load() == 1; }));
  timers_.RemoveTimer(h);
}

TEST_F(TimerMngTest, NegativeResultRemovesTheTimerAndTheLastOneStopsTheWorker) {
  Counter c;
  c.result = -1;
  TimerHandle h = timers_.AddTimer({&Counter::Callback, 100, &c});
  clock_.Advance(100ms);
  // The -1 returned by the first call removes the only timer, so the worker ends without an
  // explicit RemoveTimer.
  ASSERT_TRUE(WaitUntil([&] { return timers_.LiveThreadCount() == 0; }));
  EXPECT_EQ(c.calls.load(), 1);
  {
    // A new worker, long past the interval: the removed timer is not called again.
    qzt::TimerPasses passes(&timers_);
    clock_.Advance(1000ms);
    ASSERT_TRUE(passes.WaitForWholePass());
    EXPECT_EQ(c.calls.load(), 1);
  }
  // A stale handle, a null handle and a null callback are all exercised here; none of them may
  // crash, and AddTimer refuses the null callback with nullptr.
  timers_.RemoveTimer(h);  // already gone: ignored, not deleted twice
  timers_.SetTimerInterval(h, 10);
  timers_.RemoveTimer(nullptr);
  EXPECT_EQ(timers_.AddTimer({nullptr, 10, nullptr}), nullptr);
}

// The old worker must see its own stop token even though a new worker started
// before it woke up.
TEST_F(TimerMngTest, RemoveThenAddWithinOneTickLeavesOneWorker) {
  Counter first, second;
  TimerHandle a = timers_.AddTimer({&Counter::Callback, 100, &first});
  // Waiting until the worker runs makes the remove-then-add below race an existing thread, not one
  // still starting.
  ASSERT_TRUE(WaitUntil([&] { return timers_.LiveThreadCount() == 1; }));
  timers_.RemoveTimer(a);
  TimerHandle b = timers_.AddTimer({&Counter::Callback, 100, &second});
  // Two workers until the old one has seen its own token; it never runs again.
  ASSERT_TRUE(WaitUntil([&] { return timers_.LiveThreadCount() == 1; }));
  qzt::TimerPasses passes(&timers_);
  clock_.Advance(100ms);
  ASSERT_TRUE(WaitUntil([&] { return second.calls.load() == 1; }));
  ASSERT_TRUE(passes.WaitForWholePass());
  EXPECT_EQ(timers_.LiveThreadCount(), 1);
  EXPECT_EQ(second.calls.load(), 1) << "one worker calls it once per interval";
  EXPECT_EQ(first.calls.load(), 0);
  timers_.RemoveTimer(b);
}

// A callback may add, retime and remove other timers; removed ones are not called
// later in the same pass.
TEST_F(TimerMngTest, CallbacksManageOtherTimers) {
  struct Ctx {
    CTimerMng* timers = nullptr;
    TimerHandle victim = nullptr;
    std::atomic<TimerHandle> added{nullptr};
    Counter addedCounter;
  } ctx;
  ctx.timers = &timers_;
  Counter victimCounter;
  // A lambda without captures converts to a plain function pointer, which is what the timer
  // entry's callback takes.
  auto manager = [](TimerHandle, void* user) -> int {
    auto* x = static_cast<Ctx*>(user);
    x->timers->RemoveTimer(x->victim);
    // added is atomic because the test thread polls it while the worker's callback stores it.
    x->added = x->timers->AddTimer({&Counter::Callback, 50, &x->addedCounter});
    return -1;
  };
  TimerHandle m = timers_.AddTimer({manager, 100, &ctx});
  // The victim is due at the same 100 ms as the manager; the test expects the manager's
  // RemoveTimer to keep it from ever being called.
  ctx.victim = timers_.AddTimer({&Counter::Callback, 100, &victimCounter});
  ASSERT_NE(m, nullptr);
  clock_.Advance(100ms);
  ASSERT_TRUE(WaitUntil([&] { return ctx.added.load() != nullptr; }));
  // The added timer was created at 100 ms with a 50 ms interval, so it is due at 150 ms.
  clock_.Advance(50ms);
  ASSERT_TRUE(WaitUntil([&] { return ctx.addedCounter.calls.load() >= 1; }));
  EXPECT_EQ(victimCounter.calls.load(), 0);
  // The manager removed itself with -1 and removed the victim, so only the added timer is left to
  // clean up.
  timers_.RemoveTimer(ctx.added);
}

// Repeated calls must give the same pointer.
TEST(GetTimerMng, ReturnsOneInstance) {
  CTimerMng* first = GetTimerMng();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetTimerMng(), first);
}

}  // namespace
