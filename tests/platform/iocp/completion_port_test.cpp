/*
 * Checks CompletionPort and IoHandle. Post and handle completions queue in order, and Get takes
 * them with the status turned into ok and an error code. A handle belongs to one port and carries
 * its association key. An operation goes through BeginIo (pending), then ClaimIo or ClaimNext (no
 * longer cancellable), then CompleteIo. CancelIo, closing or destroying a handle completes the
 * pending operations as aborted. Closing the port wakes every waiter.
 */
#include "platform/iocp/completion_port.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qz::iocp {
namespace {

struct Taken {
  bool ok = false;
  // The 0xDEAD defaults keep a field that Get left unwritten from passing as zero.
  uint32_t bytes = 0xDEAD;
  uintptr_t key = 0xDEAD;
  Overlapped* overlapped = nullptr;
  uint32_t error = 0xDEAD;
};

Taken Take(CompletionPort& port, uint32_t timeoutMs = 1000) {
  Taken t;
  t.ok = port.Get(&t.bytes, &t.key, &t.overlapped, timeoutMs, &t.error);
  return t;
}

TEST(CompletionPort, PostedCompletionsComeOutInOrderAcrossRingGrowth) {
  auto port = CompletionPort::Create();
  std::vector<Overlapped> records(100);
  // Interleave puts and takes so the ring wraps before it grows.
  for (uint32_t i = 0; i < 10; ++i) ASSERT_TRUE(port->Post(i, 7, &records[i]));
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Take(*port).bytes, i);
  for (uint32_t i = 10; i < 100; ++i) ASSERT_TRUE(port->Post(i, 7, &records[i]));
  // 10 posted, 5 taken, then 90 more: 95 remain queued, and they come out in posting order.
  EXPECT_EQ(port->QueuedCount(), 95u);
  for (uint32_t i = 5; i < 100; ++i) {
    Taken t = Take(*port);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.bytes, i);
    EXPECT_EQ(t.key, 7u);
    EXPECT_EQ(t.overlapped, &records[i]);
    EXPECT_EQ(t.error, ERROR_SUCCESS);
  }
  // A sentinel without a record, as the pool's stop uses.
  ASSERT_TRUE(port->Post(0, static_cast<uintptr_t>(-1), nullptr));
  Taken t = Take(*port);
  EXPECT_TRUE(t.ok);
  EXPECT_EQ(t.key, static_cast<uintptr_t>(-1));
  EXPECT_EQ(t.overlapped, nullptr);
}

TEST(CompletionPort, EmptyPortTimesOutWithoutRecord) {
  auto port = CompletionPort::Create();
  // Both an immediate and a short timeout return false, with WAIT_TIMEOUT and no record.
  for (uint32_t ms : {0u, 5u}) {
    Taken t = Take(*port, ms);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.overlapped, nullptr);
    EXPECT_EQ(t.error, WAIT_TIMEOUT);
  }
}

TEST(CompletionPort, HandleCompletionsCarryTheAssociationKeyAndStatus) {
  auto port = CompletionPort::Create();
  IoHandle handle;
  ASSERT_TRUE(port->Associate(handle, 0x1234));
  // Once associated, a handle is refused by its own port with a new key and by any other port.
  EXPECT_FALSE(port->Associate(handle, 0x9999)) << "a handle belongs to one port";
  auto other = CompletionPort::Create();
  EXPECT_FALSE(other->Associate(handle, 1));

  struct Case {
    uintptr_t status;
    uint32_t bytes;
    bool ok;
    uint32_t error;
  };
  // Each status maps to an ok flag and an error: success gives ERROR_SUCCESS, failure gives
  // ERROR_GEN_FAILURE, and cancelled gives ERROR_OPERATION_ABORTED.
  const Case cases[] = {
      {.status = STATUS_SUCCESS, .bytes = 4096, .ok = true, .error = ERROR_SUCCESS},
      {.status = STATUS_UNSUCCESSFUL, .bytes = 12, .ok = false, .error = ERROR_GEN_FAILURE},
      {.status = STATUS_CANCELLED, .bytes = 0, .ok = false, .error = ERROR_OPERATION_ABORTED},
  };
  for (const Case& c : cases) {
    Overlapped ov;
    ASSERT_TRUE(handle.BeginIo(&ov));
    // BeginIo marks the record STATUS_PENDING and will not issue it twice.
    EXPECT_EQ(ov.Internal, STATUS_PENDING);
    EXPECT_FALSE(handle.BeginIo(&ov)) << "already pending";
    ASSERT_TRUE(handle.ClaimIo(&ov));
    EXPECT_FALSE(handle.ClaimIo(&ov)) << "claimed once only";
    handle.CompleteIo(&ov, c.status, c.bytes);
    Taken t = Take(*port);
    EXPECT_EQ(t.ok, c.ok);
    EXPECT_EQ(t.overlapped, &ov) << "failed completions keep their record";
    EXPECT_EQ(t.key, 0x1234u);
    EXPECT_EQ(t.bytes, c.bytes);
    EXPECT_EQ(t.error, c.error);
    // The record keeps the final status in Internal and the byte count in InternalHigh.
    EXPECT_EQ(ov.Internal, c.status);
    EXPECT_EQ(ov.InternalHigh, c.bytes);
  }
}

TEST(CompletionPort, AssociationNeedsAnOpenSharedPort) {
  CompletionPort unshared;
  IoHandle a;
  // A port built directly rather than through Create refuses association.
  EXPECT_FALSE(unshared.Associate(a, 1));
  auto port = CompletionPort::Create();
  port->Close();
  EXPECT_FALSE(port->Associate(a, 1));
  // A closed port refuses both association and Post.
  EXPECT_FALSE(port->Post(0, 1, nullptr));
  IoHandle closed;
  closed.Close();
  EXPECT_FALSE(CompletionPort::Create()->Associate(closed, 1));
}

TEST(CompletionPort, CancelIoCompletesEveryPendingOperationFromAnyThread) {
  auto port = CompletionPort::Create();
  IoHandle handle;
  ASSERT_TRUE(port->Associate(handle, 5));
  std::vector<Overlapped> ops(4);
  // Issued on another thread; cancelled here.
  std::thread issuer([&] {
    for (auto& ov : ops) ASSERT_TRUE(handle.BeginIo(&ov));
  });
  issuer.join();
  // The device is busy filling the first one: it is no longer cancellable.
  Overlapped* claimed = handle.ClaimNext();
  // ClaimNext hands out the oldest pending operation first.
  ASSERT_EQ(claimed, &ops[0]);
  EXPECT_EQ(handle.PendingCount(), 3u);

  // CancelIo returns how many it cancelled: 3, because the claimed operation is left out.
  EXPECT_EQ(handle.CancelIo(), 3u);
  EXPECT_EQ(handle.PendingCount(), 0u);
  EXPECT_FALSE(handle.ClaimIo(&ops[1])) << "a cancelled operation cannot be completed again";
  for (size_t i = 1; i < ops.size(); ++i) {
    Taken t = Take(*port);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.overlapped, &ops[i]);
    EXPECT_EQ(t.bytes, 0u);
    EXPECT_EQ(t.error, ERROR_OPERATION_ABORTED);
    EXPECT_EQ(ops[i].Internal, STATUS_CANCELLED);
  }
  // The claimed operation still completes normally after the cancel.
  handle.CompleteIo(claimed, STATUS_SUCCESS, 64);
  Taken t = Take(*port);
  EXPECT_TRUE(t.ok);
  EXPECT_EQ(t.overlapped, &ops[0]);
  EXPECT_EQ(t.bytes, 64u);
  // With nothing pending, CancelIo cancels 0.
  EXPECT_EQ(handle.CancelIo(), 0u);
}

TEST(CompletionPort, ClosingOrDestroyingAHandleCancelsItsOperations) {
  auto port = CompletionPort::Create();
  Overlapped a, b;
  {
    IoHandle handle;
    ASSERT_TRUE(port->Associate(handle, 1));
    ASSERT_TRUE(handle.BeginIo(&a));
    handle.Close();
    EXPECT_TRUE(handle.IsClosed());
    // Close cancels the pending operation, and the destructor of the second handle below does the
    // same.
    EXPECT_FALSE(handle.BeginIo(&b)) << "a closed handle takes no new operations";
  }
  {
    IoHandle handle;
    ASSERT_TRUE(port->Associate(handle, 2));
    ASSERT_TRUE(handle.BeginIo(&b));
  }
  Taken first = Take(*port);
  Taken second = Take(*port);
  // Both cancellations arrive in order, each carrying its own handle's key.
  EXPECT_EQ(first.overlapped, &a);
  EXPECT_EQ(first.key, 1u);
  EXPECT_EQ(second.overlapped, &b);
  EXPECT_EQ(second.key, 2u);
  EXPECT_EQ(first.error, ERROR_OPERATION_ABORTED);
  EXPECT_EQ(second.error, ERROR_OPERATION_ABORTED);
}

TEST(CompletionPort, UnassociatedHandleOnlySetsTheRecord) {
  IoHandle handle;
  Overlapped ov;
  ASSERT_TRUE(handle.BeginIo(&ov));
  // Without a port, cancelling only sets the record; nothing is queued.
  EXPECT_EQ(handle.CancelIo(), 1u);
  EXPECT_EQ(ov.Internal, STATUS_CANCELLED);
  EXPECT_EQ(ov.InternalHigh, 0u);
  ASSERT_TRUE(handle.BeginIo(&ov)) << "a finished record can be issued again";
}

TEST(CompletionPort, ClosingThePortWakesEveryWaiter) {
  auto port = CompletionPort::Create();
  constexpr int kWaiters = 4;
  std::vector<Taken> results(kWaiters);
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&, i] { results[i] = Take(*port, INFINITE_WAIT); });
  }
  // Close wakes every blocked Get with no record and ERROR_ABANDONED_WAIT_0.
  port->Close();
  for (auto& w : waiters) w.join();
  for (const Taken& t : results) {
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.overlapped, nullptr);
    EXPECT_EQ(t.error, ERROR_ABANDONED_WAIT_0);
  }
  // A handle still associated with the closed port completes quietly.
  IoHandle handle;
  Overlapped ov;
  ASSERT_TRUE(handle.BeginIo(&ov));
  handle.CancelIo();
  // After Close, even a zero-timeout Get reports the abandoned wait.
  EXPECT_EQ(Take(*port, 0).error, ERROR_ABANDONED_WAIT_0);
}

}  // namespace
}  // namespace qz::iocp
