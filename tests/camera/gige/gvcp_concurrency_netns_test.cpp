// Several threads share one GigE camera: whole transactions are serialised, each with
// its own request id, while the discovery record is refreshed and resend requests go out
// as fast as a thread can send them.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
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
  // The simulator keeps only its latest requests, and the side thread sends as many
  // resends as it can. So the side thread takes the log itself every kLookEvery of its
  // rounds: between two looks at most kLookEvery resends and the workers' own requests
  // arrive, far fewer than the log holds whatever the machine's load. The requests
  // seen are merged by their number; a gap in the numbers would show one lost.
  constexpr int kLookEvery = 64;
  static_assert(kLookEvery + 2 * kThreads * kRounds < qzsim::SimGigeCamera::kRequestLogEntries);
  std::map<uint32_t, qzsim::SimGvcpRequest> seen;
  const auto look = [&] {
    for (qzsim::SimGvcpRequest& r : rig.sim->Requests()) {
      if (r.number != 0) seen.emplace(r.number, std::move(r));
    }
  };
  std::atomic<bool> stop{false};
  std::thread side([&] {
    const gige::DiscoveryAck ack = rig.sim->CurrentAck();
    for (int round = 1; !stop; ++round) {
      rig.camera->SendPacketResend(1, 2, 3);
      rig.camera->UpdateDiscoveryAck(ack);
      DeviceInfo info;
      rig.camera->GetDeviceInfo(&info, nullptr);
      rig.camera->IsOpened();
      if (round % kLookEvery == 0) look();
    }
  });
  for (auto& t : threads) t.join();
  stop = true;
  side.join();
  look();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.rbegin()->first - seen.begin()->first + 1, seen.size()) << "requests lost between two looks";
  std::multiset<uint16_t> ids;
  for (const auto& [number, r] : seen) {
    if (r.command != 0x0040) ids.insert(r.requestId);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(2 * kThreads * kRounds));
  EXPECT_EQ(std::set<uint16_t>(ids.begin(), ids.end()).size(), ids.size());
}

}  // namespace
