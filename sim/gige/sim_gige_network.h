#pragma once
// The broadcast side of simulated GigE cameras: one socket on 0.0.0.0 and the GVCP
// port, shared by every camera of the process, handing DISCOVERY and FORCEIP
// broadcasts to each registered camera. Outlives its cameras.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qzsim {

class SimGigeCamera;

class SimGigeNetwork {
 public:
  // port 0: the GVCP port setting.
  explicit SimGigeNetwork(uint16_t port = 0);
  ~SimGigeNetwork();
  SimGigeNetwork(const SimGigeNetwork&) = delete;
  SimGigeNetwork& operator=(const SimGigeNetwork&) = delete;

  bool Running() const { return mSocket >= 0; }
  uint16_t Port() const { return mPort; }
  // Broadcasts received so far.
  uint32_t BroadcastCount() const { return mBroadcasts.load(); }

  void Register(SimGigeCamera* camera);
  // Waits for a broadcast being handed to the camera.
  void Unregister(SimGigeCamera* camera);

 private:
  void Serve(std::stop_token stop);

  const uint16_t mPort;
  int mSocket = -1;
  std::atomic<uint32_t> mBroadcasts{0};
  std::mutex mMutex;  // camera list; held while a broadcast is handed out
  std::vector<SimGigeCamera*> mCameras;
  std::jthread mThread;
};

}  // namespace qzsim
