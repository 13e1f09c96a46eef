// Several threads share one GigE camera: whole transactions are serialised, each with
// its own request id, while the discovery record is refreshed and resend requests go out.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "tests/sim/gige/gige_rig.h"

namespace {

TEST(GvcpConcurrency, TransactionsFromManyThreads) {
  qzt::GigeRig rig;
  ASSERT_TRUE(rig.Ready());
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const uint16_t reg = static_cast<uint16_t>(200 + t);
        uint32_t value = 0;
        if (rig.camera->WriteFpgaReg(reg, static_cast<uint32_t>(i)) != 0 ||
            rig.camera->ReadFpgaReg(reg, &value) != 0 || value != static_cast<uint32_t>(i)) {
          ++failures;
        }
      }
    });
  }
  std::atomic<bool> stop{false};
  std::thread side([&] {
    const gige::DiscoveryAck ack = rig.sim->CurrentAck();
    while (!stop) {
      rig.camera->SendPacketResend(1, 2, 3);
      rig.camera->UpdateDiscoveryAck(ack);
      DeviceInfo info;
      rig.camera->GetDeviceInfo(&info, nullptr);
      rig.camera->IsOpened();
    }
  });
  for (auto& t : threads) t.join();
  stop = true;
  side.join();
  EXPECT_EQ(failures.load(), 0);
  std::multiset<uint16_t> ids;
  for (const auto& r : rig.sim->Requests()) {
    if (r.command != 0x0040) ids.insert(r.requestId);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(2 * kThreads * kRounds));
  EXPECT_EQ(std::set<uint16_t>(ids.begin(), ids.end()).size(), ids.size());
}

}  // namespace
