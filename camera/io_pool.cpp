/*
 * Completion-port workers each block in Get and hand every completion that has an object key to
 * that CIOObject's OnIoComplete, failed and cancelled ones included. Stopping sets the stop flag,
 * then posts one stop key for each running worker.
 */
#include "camera/io_pool.h"

#include <algorithm>
#include <vector>

#include "platform/debugout/debug_trace.h"

using qz::iocp::Overlapped;

// hardware_concurrency may report 0, so at least one worker is started.
CIOPoolMgr::CIOPoolMgr()
    : mWorkerCount(std::max(1u, std::thread::hardware_concurrency())),
      mPort(qz::iocp::CompletionPort::Create()) {
  StartWorkers();
}

CIOPoolMgr::~CIOPoolMgr() {
  StopWorkers();
  mPort->Close();
}

void CIOPoolMgr::StartWorkers() {
  if (mWorkers || mStop.load()) return;
  mWorkers = std::make_unique<std::thread[]>(mWorkerCount);
  for (uint32_t i = 0; i < mWorkerCount; ++i) {
    // The count is raised before the thread starts, so a worker that ends at once cannot drive it
    // below zero.
    mLiveWorkers.fetch_add(1);
    mWorkers[i] = std::thread(&CIOPoolMgr::Worker, this);
  }
}

void CIOPoolMgr::StopWorkers() {
  if (!mWorkers) return;
  std::vector<std::thread*> running;
  for (uint32_t i = 0; i < mWorkerCount; ++i) {
    // Threads are gathered before the flag is set, so one stop completion is posted for each
    // thread that will be joined.
    if (mWorkers[i].joinable()) running.push_back(&mWorkers[i]);
  }
  mStop.store(true);
  for (size_t i = 0; i < running.size(); ++i) mPort->Post(0, kStopKey, nullptr);
  for (std::thread* t : running) t->join();
  mWorkers.reset();
}

bool CIOPoolMgr::Associate(qz::iocp::IoHandle& handle, CIOObject* object) {
  if (!object) return false;
  return mPort->Associate(handle, reinterpret_cast<uintptr_t>(object));
}

void CIOPoolMgr::Worker() {
  Loop();
  mLiveWorkers.fetch_sub(1);
}

void CIOPoolMgr::Loop() {
  while (!mStop.load()) {
    uint32_t bytes = 0;
    uintptr_t key = 0;
    Overlapped* overlapped = nullptr;
    uint32_t error = 0;
    if (mPort->Get(&bytes, &key, &overlapped, qz::iocp::INFINITE_WAIT, &error)) {
      if (key == kStopKey) {
        DebugTraceW(L"IOProcessThr_ success end\n");
        return;
      }
    } else {
      DebugTraceW(L"GetQueuedCompletionStatus:%u\n", error);
      // An abandoned wait ends the worker.
      if (error == qz::iocp::ERROR_ABANDONED_WAIT_0) {
        DebugTraceW(L"IOProcessThr_ Break end\n");
        return;
      }
      // With no overlapped the wait itself failed and nothing was dequeued, so there is nothing to
      // deliver.
      if (!overlapped) {
        DebugTraceW(L"--------unknown err--------\n");
        continue;
      }
      // A failed or cancelled transfer still goes to its object, which tells it
      // from a good one by the byte count.
    }
    if (key == 0 || key == kStopKey) continue;  // no object to deliver to
    reinterpret_cast<CIOObject*>(key)->OnIoComplete(bytes, overlapped);
  }
}
