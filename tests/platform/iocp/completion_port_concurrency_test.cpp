// Several device threads complete operations and a canceller races them, while
// several workers take completions: every issued operation comes out exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/iocp/completion_port.h"
#include "tests/fixtures/wait_until.h"

namespace qz::iocp {
namespace {

TEST(CompletionPortConcurrency, EveryOperationCompletesExactlyOnce) {
  constexpr int kOps = 4000;
  constexpr int kWorkers = 3;
  constexpr int kDevices = 2;
  auto port = CompletionPort::Create();
  IoHandle handle;
  ASSERT_TRUE(port->Associate(handle, 42));

  std::vector<Overlapped> ops(kOps);
  // seen counts how often each operation comes out of the port; each count must end at exactly 1.
  std::vector<std::atomic<int>> seen(kOps);
  std::atomic<int> cancelled{0}, succeeded{0}, taken{0};

  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      for (;;) {
        uint32_t bytes = 0, error = 0;
        uintptr_t key = 0;
        Overlapped* ov = nullptr;
        bool ok = port->Get(&bytes, &key, &ov, INFINITE_WAIT, &error);
        // A null record comes only from the closed port, so workers leave only after Close.
        if (!ov) return;  // port closed
        EXPECT_EQ(key, 42u);
        // The record's offset in ops gives the operation's index.
        auto index = static_cast<size_t>(ov - ops.data());
        seen[index].fetch_add(1);
        if (ok) {
          EXPECT_EQ(bytes, 100u);
          succeeded.fetch_add(1);
        } else {
          // An operation the canceller won arrives as aborted, with zero bytes.
          EXPECT_EQ(error, ERROR_OPERATION_ABORTED);
          EXPECT_EQ(bytes, 0u);
          cancelled.fetch_add(1);
        }
        taken.fetch_add(1);
      }
    });
  }

  std::atomic<bool> issuing{true};
  std::vector<std::thread> devices;
  for (int d = 0; d < kDevices; ++d) {
    devices.emplace_back([&] {
      for (;;) {
        // issuing is read before ClaimNext. A null claim made after issuing was already false
        // means every BeginIo has finished, so the device can stop without stranding an operation.
        bool more = issuing.load();
        Overlapped* ov = handle.ClaimNext();
        if (ov) {
          handle.CompleteIo(ov, STATUS_SUCCESS, 100);
        } else if (!more) {
          return;
        } else {
          std::this_thread::yield();
        }
      }
    });
  }
  // The canceller races the devices for each pending operation, so each one ends up either
  // completed or cancelled.
  std::thread canceller([&] {
    while (issuing.load()) {
      handle.CancelIo();
      std::this_thread::yield();
    }
  });

  for (auto& ov : ops) ASSERT_TRUE(handle.BeginIo(&ov));
  issuing.store(false);
  canceller.join();
  for (auto& d : devices) d.join();
  // This sweeps up anything still pending once the devices have left.
  handle.CancelIo();

  // Close waits until every completion has been taken, so the workers do not exit with completions
  // still queued.
  EXPECT_TRUE(qzt::WaitUntil([&] { return taken.load() >= kOps; })) << taken.load();
  port->Close();
  for (auto& w : workers) w.join();

  EXPECT_EQ(succeeded.load() + cancelled.load(), kOps);
  for (int i = 0; i < kOps; ++i) ASSERT_EQ(seen[i].load(), 1) << "operation " << i;
}

}  // namespace
}  // namespace qz::iocp
