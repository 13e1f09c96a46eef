#include "camera/dev_keep_alive.h"

#include <algorithm>

#include "camera/join_unless_self.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

int CDevKeepAliveObj::KeepAliveCheck(const LiveDeviceList* /*devices*/) { return 0; }

CDevKeepAliveMgr::CDevKeepAliveMgr() : mPauseMs(1000) {}

CDevKeepAliveMgr::~CDevKeepAliveMgr() {
  StopMonitor();
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mObjects.clear();
}

int CDevKeepAliveMgr::EnumLiveDevices(LiveDeviceList* /*out*/) { return 0; }
void CDevKeepAliveMgr::OnMonitorStart() {}
void CDevKeepAliveMgr::OnMonitorStop() {}


void CDevKeepAliveMgr::StopMonitor() {
  std::unique_ptr<std::thread> current, retired;
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mStop) mStop->store(true);
    current = std::move(mThread);
    retired = std::move(mRetired);
  }
  qz::JoinUnlessSelf(retired);
  qz::JoinUnlessSelf(current);
}

// Under the registry lock.
void CDevKeepAliveMgr::StartThreadLocked() {
  if (mThread) return;
  mStop = std::make_shared<std::atomic<bool>>(false);
  mLiveThreads.fetch_add(1);
  std::shared_ptr<std::thread> previous(mRetired.release());
  mThread = std::make_unique<std::thread>([this, stop = mStop, previous] {
    // The worker told to stop may still be finishing its pass; let it end first.
    if (previous && previous->joinable()) previous->join();
    Run(stop);
  });
}

// Under the registry lock: the worker ends at its next check. It is kept (not
// detached) so that the next worker or the destructor can wait for it.
void CDevKeepAliveMgr::StopThreadLocked() {
  if (!mThread) return;
  mStop->store(true);
  mRetired = std::move(mThread);
}

int CDevKeepAliveMgr::KLive_RegisterDev(CDevKeepAliveObj* obj) {
  if (!obj) return -1;
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (std::find(mObjects.begin(), mObjects.end(), obj) == mObjects.end()) {
    mObjects.push_back(obj);
    DebugTraceW(L"KLive_RegisterDev:%p,add:%zu\n", static_cast<void*>(obj), mObjects.size());
    StartThreadLocked();
  }
  return 0;
}

int CDevKeepAliveMgr::KLive_UnregisterDev(CDevKeepAliveObj* obj) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  auto end = std::remove(mObjects.begin(), mObjects.end(), obj);
  if (!obj || end == mObjects.end()) return -1;
  mObjects.erase(end, mObjects.end());
  DebugTraceW(L"NO KLive_UnregisterDev:%p,del:%zu\n", static_cast<void*>(obj), mObjects.size());
  if (mObjects.empty()) StopThreadLocked();
  return 0;
}

size_t CDevKeepAliveMgr::RegisteredCount() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mObjects.size();
}

void CDevKeepAliveMgr::Run(std::shared_ptr<std::atomic<bool>> stop) {
  OnMonitorStart();
  bool holding = false;
  std::vector<CDevKeepAliveObj*> pass;
  for (;;) {
    if (stop->load()) break;
    // Never block on the registry: a camera registering or unregistering just
    // makes this pass wait for the next.
    if (!mLock.try_lock()) {
      qz::SleepMs(mPauseMs);
      continue;
    }
    if (mObjects.empty()) {
      holding = true;
      break;
    }
    mLock.unlock();

    LiveDeviceList devices;
    if (EnumLiveDevices(&devices) == 0) {
      if (!mLock.try_lock()) {
        qz::SleepMs(mPauseMs);
        continue;
      }
      // A check may unregister its own object, or others: walk a copy and skip
      // objects that are no longer registered when their turn comes.
      pass = mObjects;
      for (CDevKeepAliveObj* obj : pass) {
        if (std::find(mObjects.begin(), mObjects.end(), obj) == mObjects.end()) continue;
        obj->KeepAliveCheck(&devices);
      }
      if (stop->load()) {
        holding = true;
        break;
      }
      mLock.unlock();
    }
    qz::SleepMs(mPauseMs);
  }
  OnMonitorStop();
  if (holding) mLock.unlock();
  mLiveThreads.fetch_sub(1);
}
