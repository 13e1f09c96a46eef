#pragma once
// The I/O completion port: a queue of completions that any number of worker
// threads wait on. Completions come from operations of the IoHandles associated
// with the port (each delivered with the key given at association) and from Post.
//
//   auto port = CompletionPort::Create();
//   port->Associate(handle, key);            // once per handle
//   port->Post(0, key, nullptr);             // a completion of the caller's own
//   port->Get(&bytes, &key, &ov, ms, &err);  // on each worker
//   port->Close();                           // every waiter returns ERROR_ABANDONED_WAIT_0
//
// Queued completions are kept in a ring that grows only when it is full, so a
// steady stream of completions allocates nothing.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/iocp/overlapped.h"

namespace qz::iocp {

// Waits without a time limit.
inline constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;

class CompletionPort : public std::enable_shared_from_this<CompletionPort> {
 public:
  // A port must be owned by a shared pointer so that associated handles can
  // keep reaching it; Create is the way to make one.
  static std::shared_ptr<CompletionPort> Create();
  CompletionPort() = default;
  ~CompletionPort() = default;
  CompletionPort(const CompletionPort&) = delete;
  CompletionPort& operator=(const CompletionPort&) = delete;

  // Routes every later completion of the handle to this port with the key.
  // False when the port is closed, is not owned by a shared pointer, or the
  // handle is already associated with a port or closed.
  bool Associate(IoHandle& handle, uintptr_t key);

  // Queues a completion (bytes, key, overlapped) as a success; the overlapped
  // record is passed through untouched and may be null. False once closed.
  bool Post(uint32_t bytes, uintptr_t key, Overlapped* overlapped);

  // Takes the oldest completion, waiting up to timeoutMs (INFINITE_WAIT: no limit;
  // the wait uses the real monotonic clock).
  //  - success: true; bytes, key and overlapped set, error ERROR_SUCCESS.
  //  - a failed or cancelled operation: false with its overlapped, bytes and key
  //    set and error from its status (ERROR_OPERATION_ABORTED for STATUS_CANCELLED);
  //    the status itself is in overlapped->Internal.
  //  - time-out: false, overlapped null, error WAIT_TIMEOUT.
  //  - port closed (also while waiting): false, overlapped null, ERROR_ABANDONED_WAIT_0.
  // Every out pointer must be valid.
  bool Get(uint32_t* bytes, uintptr_t* key, Overlapped** overlapped, uint32_t timeoutMs,
           uint32_t* error);

  // Closes the port: wakes every waiter, drops what is still queued and refuses
  // further posts and associations. Idempotent.
  void Close();
  bool IsClosed() const;
  // Completions waiting to be taken.
  size_t QueuedCount() const;

 private:
  friend class IoHandle;
  struct Entry {
    uint32_t bytes;
    uintptr_t key;
    Overlapped* overlapped;
    uintptr_t status;  // STATUS_SUCCESS for posted completions
  };
  bool Enqueue(const Entry& entry);

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Entry> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
  bool closed_ = false;
};

// An object that issues asynchronous operations: a device file, a driver pipe.
// The device side of the handle registers each operation when it is issued,
// later claims it and completes it; completions go to the associated port.
//
//   issuer:  handle.BeginIo(&ov)              -> pending
//   device:  Overlapped* ov = handle.ClaimNext();  (or ClaimIo(ov))
//            ... fill the issuer's buffer ...
//            handle.CompleteIo(ov, STATUS_SUCCESS, n);
//   anyone:  handle.CancelIo()  completes every still-pending (unclaimed) one
//            with STATUS_CANCELLED and 0 bytes, whichever thread issued it.
//
// A claimed operation can no longer be cancelled: the device finishes it. The
// device must not touch an operation's buffers unless it holds the claim.
class IoHandle {
 public:
  IoHandle() = default;
  // Cancels what is still pending.
  virtual ~IoHandle();
  IoHandle(const IoHandle&) = delete;
  IoHandle& operator=(const IoHandle&) = delete;

  // Registers an issued operation as pending (Internal := STATUS_PENDING).
  // False when the handle is closed or the record is already pending somewhere.
  bool BeginIo(Overlapped* overlapped);
  // Takes a pending operation of this handle for completion; false when it is
  // not pending here (already claimed, completed or cancelled).
  bool ClaimIo(Overlapped* overlapped);
  // Takes the oldest pending operation for completion; null when none is pending.
  Overlapped* ClaimNext();
  // Completes a claimed operation: sets Internal and InternalHigh and queues it
  // on the associated port (with no port, or a closed one, only the fields are set).
  void CompleteIo(Overlapped* overlapped, uintptr_t status, uint32_t bytes);
  // Completes every pending operation with STATUS_CANCELLED and 0 bytes, oldest
  // first; returns how many.
  size_t CancelIo();
  // Cancels what is pending and refuses later operations.
  void Close();

  bool IsClosed() const;
  size_t PendingCount() const;

 private:
  friend class CompletionPort;
  void Unlink(Overlapped* overlapped);

  mutable std::mutex mutex_;
  std::shared_ptr<CompletionPort> port_;
  uintptr_t key_ = 0;
  bool closed_ = false;
  Overlapped* head_ = nullptr;  // oldest pending
  Overlapped* tail_ = nullptr;
  size_t pending_ = 0;
};

}  // namespace qz::iocp
