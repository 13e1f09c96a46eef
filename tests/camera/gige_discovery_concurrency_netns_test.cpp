// The socket discovery factory used from several threads while its thread
// publishes passes: enumeration, the keep-alive merge and record reads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "camera/device_records.h"
#include "camera/gige_camera_factory.h"
#include "camera/wq_device.h"
#include "platform/net/adapter_allow_list.h"
#include "tests/camera/gige_peer_rig.h"

namespace {

TEST(GigeDiscoveryConcurrency, EnumerateAndRefreshWhilePassesPublish) {
  unsetenv(qz::net::kGigeAdaptersSetting);
  qzt::GigePeer peer;
  peer.Link("qzd-a", "qzd-b", "192.0.2.1", {"192.0.2.2", "192.0.2.3"});
  peer.StartNetwork();
  peer.Add(qzt::PeerCamera("192.0.2.2", "SER-B"));
  peer.Add(qzt::PeerCamera("192.0.2.3", "SER-A"));
  ASSERT_TRUE(peer.ok);
  ASSERT_TRUE(peer.Reachable("192.0.2.2") && peer.Reachable("192.0.2.3"));

  CGigeCameraFactory factory;
  std::atomic<bool> stop{false};
  std::atomic<int> unsorted{0};
  std::thread enumerating([&] {
    while (!stop) {
      DeviceArray list;
      factory.EnumCameras(&list);
      std::string previous;
      for (const auto& d : list) {
        DeviceInfo info = {};
        d->GetDeviceInfo(&info, nullptr);
        if (std::string(info.mSerialNumber) < previous) ++unsorted;
        previous = info.mSerialNumber;
      }
    }
  });
  DeviceArray keepAlive;
  std::thread refreshing([&] {
    while (!stop) factory.RefreshCameras(&keepAlive);
  });
  EXPECT_TRUE(factory.WaitForPasses(3, 20000));
  stop = true;
  enumerating.join();
  refreshing.join();
  EXPECT_EQ(unsorted.load(), 0);
  // Each camera once in the keep-alive list, whatever number of merges ran.
  ASSERT_EQ(keepAlive.size(), 2u);
  EXPECT_NE(keepAlive[0], keepAlive[1]);
}

}  // namespace
