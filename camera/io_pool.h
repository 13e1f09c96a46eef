#pragma once
// The I/O completion pool: one completion port with one worker thread per
// processor. Stream receivers associate their handles with the port, keyed by
// their CIOObject, and their operations complete on the workers (possibly on
// several at once for different objects; each object guards its own state).
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/iocp/completion_port.h"

class CIOObject {
 public:
  virtual ~CIOObject() = default;
  // One finished operation of this object's handle. A failed or cancelled one
  // comes here too, with the byte count the port reported (0 when cancelled);
  // overlapped->Internal holds its status.
  virtual int OnIoComplete(uint32_t bytes, qz::iocp::Overlapped* overlapped) = 0;
};

class CIOPoolMgr {
 public:
  // The completion key that ends one worker.
  static constexpr uintptr_t kStopKey = static_cast<uintptr_t>(-1);

  // Creates the port and starts one worker per processor.
  CIOPoolMgr();
  // Stops the workers, then closes the port.
  ~CIOPoolMgr();
  CIOPoolMgr(const CIOPoolMgr&) = delete;
  CIOPoolMgr& operator=(const CIOPoolMgr&) = delete;

  // Starts one worker per processor; called by the constructor. A pool whose
  // workers were stopped stays stopped: stop completions that a worker did not
  // need (it saw the stop flag first) may still be queued.
  void StartWorkers();
  // Posts one stop completion per running worker and returns when all ended.
  void StopWorkers();

  // Routes the completions of handle to object->OnIoComplete. The key is the
  // CIOObject part of the receiver, whatever other bases it has.
  bool Associate(qz::iocp::IoHandle& handle, CIOObject* object);
  qz::iocp::CompletionPort& Port() { return *mPort; }
  uint32_t WorkerCount() const { return mWorkerCount; }
  // Workers started and not yet ended.
  int LiveWorkerCount() const { return mLiveWorkers.load(); }

 private:
  void Worker();
  void Loop();

  uint32_t mWorkerCount;
  std::unique_ptr<std::thread[]> mWorkers;
  std::shared_ptr<qz::iocp::CompletionPort> mPort;
  std::atomic<bool> mStop{false};
  std::atomic<int> mLiveWorkers{0};
};
