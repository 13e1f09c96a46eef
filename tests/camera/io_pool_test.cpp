/*
 * Tests the I/O completion pool: how many workers it starts and how they stop, delivery of good,
 * failed and cancelled completions to the object associated with a handle, the end of every worker
 * when the port closes, and skipping a completion that names no object. Trace lines caught by a
 * capturing sink are counted to tell which way each worker ended, so tests that count them switch
 * tracing on for their whole body.
 */
#include "camera/io_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/debugout/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace qz::iocp;
using namespace std::chrono_literals;
using qzt::WaitUntil;

// Lines must match exactly, trailing newline included.
int CountLines(const qz::debugout::CapturingSink& sink, const std::string& text) {
  int n = 0;
  for (const auto& line : sink.Lines()) n += line == text;
  return n;
}

// Turns tracing on for its scope; on leaving it sets the flag back to 0, not to its earlier value.
class TraceOn {
 public:
  TraceOn() { DebugTraceEnabled = 1; }
  ~TraceOn() { DebugTraceEnabled = 0; }
};

// A second base in front of CIOObject, as the filter receiver has: the key must
// still reach the CIOObject part.
struct OtherBase {
  virtual ~OtherBase() = default;
  int padding = 0;
};

// Workers call OnIoComplete from their own threads, so every result is stored under the mutex; the
// status is read from the overlapped's Internal field, or 0 when none is given.
class Receiver : public OtherBase, public CIOObject {
 public:
  int OnIoComplete(uint32_t bytes, Overlapped* overlapped) override {
    std::lock_guard<std::mutex> lock(mutex);
    results.push_back({bytes, overlapped, overlapped ? overlapped->Internal : 0});
    return 0;
  }
  struct Result {
    uint32_t bytes;
    Overlapped* overlapped;
    uintptr_t status;
  };
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return results.size();
  }
  std::mutex mutex;
  std::vector<Result> results;
};

TEST(IoPool, StopWorkersPostsOneStopPerWorkerAndWaitsForAll) {
  TraceOn trace;
  qz::debugout::CapturingSink sink;
  CIOPoolMgr pool;
  const uint32_t n = pool.WorkerCount();
  EXPECT_EQ(n, std::max(1u, std::thread::hardware_concurrency()));
  ASSERT_TRUE(WaitUntil([&] { return pool.LiveWorkerCount() == static_cast<int>(n); }));
  // The sleep only makes it likely that all workers are waiting; the sum checked below holds
  // either way.
  std::this_thread::sleep_for(20ms);  // most likely all waiting on the port by now
  pool.StopWorkers();
  // Every worker has ended by now. Each stop completion was taken by one worker,
  // or is still queued when its worker saw the stop flag first.
  EXPECT_EQ(pool.LiveWorkerCount(), 0);
  const int taken = CountLines(sink, "IOProcessThr_ success end\n");
  // With 8 workers, 6 stop lines plus 2 completions still queued also make 8.
  EXPECT_EQ(taken + static_cast<int>(pool.Port().QueuedCount()), static_cast<int>(n));
  pool.StopWorkers();  // nothing left to stop
  pool.StartWorkers();  // a stopped pool stays stopped
  EXPECT_EQ(pool.LiveWorkerCount(), 0);
  EXPECT_EQ(CountLines(sink, "IOProcessThr_ success end\n"), taken);
}

TEST(IoPool, CompletionsGoToTheirObjectWhetherGoodFailedOrCancelled) {
  CIOPoolMgr pool;
  Receiver receiver;
  IoHandle handle;
  ASSERT_TRUE(pool.Associate(handle, &receiver));
  // A handle that already has an object cannot be associated again.
  EXPECT_FALSE(pool.Associate(handle, &receiver));
  std::vector<Overlapped> ops(4);
  for (auto& ov : ops) ASSERT_TRUE(handle.BeginIo(&ov));

  ASSERT_TRUE(handle.ClaimIo(&ops[0]));
  handle.CompleteIo(&ops[0], STATUS_SUCCESS, 8192);
  ASSERT_TRUE(handle.ClaimIo(&ops[1]));
  handle.CompleteIo(&ops[1], STATUS_UNSUCCESSFUL, 100);
  // Cancelling completes the two unclaimed operations with 0 bytes, so four results arrive in all.
  handle.CancelIo();
  ASSERT_TRUE(WaitUntil([&] { return receiver.Count() == 4; }));

  for (const auto& r : receiver.results) {
    // Workers may deliver in any order, so each result is matched by its operation's index in ops,
    // not by its position.
    const size_t i = static_cast<size_t>(r.overlapped - ops.data());
    ASSERT_LT(i, ops.size());
    switch (i) {
      case 0: EXPECT_EQ(r.bytes, 8192u); EXPECT_EQ(r.status, STATUS_SUCCESS); break;
      case 1: EXPECT_EQ(r.bytes, 100u); EXPECT_EQ(r.status, STATUS_UNSUCCESSFUL); break;
      default: EXPECT_EQ(r.bytes, 0u); EXPECT_EQ(r.status, STATUS_CANCELLED); break;
    }
  }
}

TEST(IoPool, ClosedPortEndsEveryWorker) {
  TraceOn trace;
  qz::debugout::CapturingSink sink;
  CIOPoolMgr pool;
  const int n = static_cast<int>(pool.WorkerCount());
  pool.Port().Close();
  ASSERT_TRUE(WaitUntil([&] { return CountLines(sink, "IOProcessThr_ Break end\n") == n; }));
  EXPECT_EQ(CountLines(sink, "GetQueuedCompletionStatus:735\n"), n);
  pool.StopWorkers();
}

TEST(IoPool, CompletionWithoutObjectIsSkipped) {
  CIOPoolMgr pool;
  // This completion has no object; the cancel below still reaching the receiver shows the workers
  // skipped it and went on.
  ASSERT_TRUE(pool.Port().Post(0, 0, nullptr));
  Receiver receiver;
  IoHandle handle;
  ASSERT_TRUE(pool.Associate(handle, &receiver));
  EXPECT_FALSE(pool.Associate(handle, nullptr));
  Overlapped ov;
  ASSERT_TRUE(handle.BeginIo(&ov));
  handle.CancelIo();
  ASSERT_TRUE(WaitUntil([&] { return receiver.Count() == 1; }));
}

}  // namespace
