#pragma once
// The keep-alive registry: cameras that lost their device register here; while
// any is registered a worker looks for present devices every 1000 ms and offers
// them to each registered camera until it has reconnected (and unregistered).
// The device manager derives from it and supplies the devices through
// EnumLiveDevices; the start and stop hooks frame the worker's life.
//
// Lock order: the registry lock comes before a camera's own locks; it is held
// while KeepAliveCheck runs and not while EnumLiveDevices runs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CWQDevice;

// Devices that are present and not held open by anyone.
using LiveDeviceList = std::vector<std::shared_ptr<CWQDevice>>;

class CDevKeepAliveObj {
 public:
  virtual ~CDevKeepAliveObj() = default;
  // Offered the present devices once per pass; the result is not used. A camera
  // that found its device may unregister itself from inside this call.
  virtual int KeepAliveCheck(const LiveDeviceList* devices);
};

class CDevKeepAliveMgr {
 public:
  CDevKeepAliveMgr();
  // Stops the worker and waits for it (unless called on it). A derived class
  // whose hooks use its own members calls StopMonitor in its own destructor.
  virtual ~CDevKeepAliveMgr();
  CDevKeepAliveMgr(const CDevKeepAliveMgr&) = delete;
  CDevKeepAliveMgr& operator=(const CDevKeepAliveMgr&) = delete;

  // Fills out with the present devices on the worker thread; nonzero skips the pass.
  virtual int EnumLiveDevices(LiveDeviceList* out);
  // Called on the worker when it starts and when it ends (at the end with the
  // registry lock held when it ends because nobody is registered).
  virtual void OnMonitorStart();
  virtual void OnMonitorStop();

  // -1 for null; 0 otherwise, also when already registered. Starts the worker.
  int KLive_RegisterDev(CDevKeepAliveObj* obj);
  // 0 when it was registered, -1 when not. The worker stops when none is left.
  int KLive_UnregisterDev(CDevKeepAliveObj* obj);

  size_t RegisteredCount();
  // Worker threads still running (a stopped one may be finishing its pass).
  int LiveThreadCount() const { return mLiveThreads.load(); }

 protected:
  // Stops the worker and waits until it and any earlier one have ended.
  void StopMonitor();

 private:
  void StartThreadLocked();
  void StopThreadLocked();
  void Run(std::shared_ptr<std::atomic<bool>> stop);

  std::unique_ptr<std::thread> mThread;
  // A stopped worker that may still be finishing; the next worker waits for it
  // before it starts, so two workers never use the device lists together.
  std::unique_ptr<std::thread> mRetired;
  std::recursive_mutex mLock;
  // The current worker's own stop token.
  std::shared_ptr<std::atomic<bool>> mStop;
  std::vector<CDevKeepAliveObj*> mObjects;  // registration order, not owned
  const uint32_t mPauseMs;
  std::atomic<int> mLiveThreads{0};
};
