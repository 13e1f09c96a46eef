#pragma once
// The camera's recursive state lock. It knows which thread holds it, and it runs a
// job that the holder asked for once that thread lets go of the lock entirely: the
// keep-alive registration must never wait for the registry while this lock is held
// (the registry's worker holds its own lock while it takes this one), so a loss
// found under the lock is registered right after the outermost unlock.
//
// Usable with std::lock_guard and std::unique_lock.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class CameraStateLock {
 public:
  explicit CameraStateLock(std::function<void()> afterRelease) : mAfterRelease(std::move(afterRelease)) {}
  CameraStateLock(const CameraStateLock&) = delete;
  CameraStateLock& operator=(const CameraStateLock&) = delete;

  void lock() {
    mMutex.lock();
    if (mDepth++ == 0) mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }

  bool try_lock() {
    if (!mMutex.try_lock()) return false;
    if (mDepth++ == 0) mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
  }

  void unlock() {
    if (--mDepth != 0) {
      mMutex.unlock();
      return;
    }
    const bool run = mJobRequested;
    mJobRequested = false;
    mOwner.store(std::thread::id(), std::memory_order_relaxed);
    mMutex.unlock();
    if (run && mAfterRelease) mAfterRelease();
  }

  // True when the calling thread holds the lock (at any depth).
  bool HeldByThisThread() const {
    return mOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

  // With the lock held: run the job after this thread's outermost unlock.
  void RunAfterRelease() { mJobRequested = true; }

 private:
  std::recursive_mutex mMutex;
  std::atomic<std::thread::id> mOwner{};
  int mDepth = 0;              // under mMutex
  bool mJobRequested = false;  // under mMutex
  std::function<void()> mAfterRelease;
};
