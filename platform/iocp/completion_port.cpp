/*
 * Implements the completion queue and the pending-operation bookkeeping of handles. A handle keeps
 * its pending Overlapped records in a doubly linked list threaded through pendingPrev and
 * pendingNext, oldest first. CompleteIo and CancelIo move finished records into the port's ring
 * through Enqueue, and Get hands them out oldest first. Associate stores a shared pointer to the
 * port in the handle, so the port stays alive while any associated handle can still complete into
 * it.
 */
#include "platform/iocp/completion_port.h"

#include <chrono>

namespace qz::iocp {

// ---- CompletionPort ---------------------------------------------------------

std::shared_ptr<CompletionPort> CompletionPort::Create() { return std::make_shared<CompletionPort>(); }

bool CompletionPort::Associate(IoHandle& handle, uintptr_t key) {
  // weak_from_this yields null for a port not owned by a shared pointer, which makes Associate
  // fail.
  std::shared_ptr<CompletionPort> self = weak_from_this().lock();
  if (!self || IsClosed()) return false;
  // IsClosed above took and released the port lock, so only the handle lock is held here.
  std::lock_guard<std::mutex> lock(handle.mutex_);
  if (handle.closed_ || handle.port_) return false;
  handle.port_ = std::move(self);
  handle.key_ = key;
  return true;
}

bool CompletionPort::Post(uint32_t bytes, uintptr_t key, Overlapped* overlapped) {
  return Enqueue(Entry{bytes, key, overlapped, STATUS_SUCCESS});
}

bool CompletionPort::Enqueue(const Entry& entry) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    // Example: 16 slots full with head_ 5: entries at 5..15 then 0..4 become slots 0..15 of a
    // 32-slot ring with head_ 0, and the new entry lands at 16.
    if (count_ == ring_.size()) {
      // Full: grow, unrolling the ring so that the oldest entry comes first.
      std::vector<Entry> grown;
      grown.reserve(ring_.empty() ? 16 : ring_.size() * 2);
      for (size_t i = 0; i < count_; ++i) grown.push_back(ring_[(head_ + i) % ring_.size()]);
      grown.resize(grown.capacity());
      ring_.swap(grown);
      head_ = 0;
    }
    ring_[(head_ + count_) % ring_.size()] = entry;
    ++count_;
  }
  // Notified after the lock is released, so the woken waiter does not block on it at once; one
  // entry wakes one waiter.
  ready_.notify_one();
  return true;
}

bool CompletionPort::Get(uint32_t* bytes, uintptr_t* key, Overlapped** overlapped,
                         uint32_t timeoutMs, uint32_t* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate absorbs spurious wake-ups and lets Close wake waiters even when nothing is
  // queued.
  auto ready = [this] { return closed_ || count_ > 0; };
  if (timeoutMs == INFINITE_WAIT) {
    ready_.wait(lock, ready);
  } else if (!ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    *overlapped = nullptr;
    *error = WAIT_TIMEOUT;
    return false;
  }
  // Close is checked first, and Close also zeroed count_, so a closed port never hands out an
  // entry.
  if (closed_) {
    *overlapped = nullptr;
    *error = ERROR_ABANDONED_WAIT_0;
    return false;
  }
  Entry entry = ring_[head_];
  head_ = (head_ + 1) % ring_.size();
  --count_;
  // The outputs are written after unlocking; entry is a copy, so later enqueues cannot change it.
  lock.unlock();

  *bytes = entry.bytes;
  *key = entry.key;
  *overlapped = entry.overlapped;
  *error = ErrorFromStatus(entry.status);
  return entry.status == STATUS_SUCCESS;
}

void CompletionPort::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Queued entries are dropped by resetting the count; their overlapped records are not touched
    // or completed again.
    count_ = 0;
    head_ = 0;
  }
  ready_.notify_all();
}

bool CompletionPort::IsClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

size_t CompletionPort::QueuedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

// ---- IoHandle ---------------------------------------------------------------

IoHandle::~IoHandle() { CancelIo(); }

bool IoHandle::BeginIo(Overlapped* overlapped) {
  if (!overlapped) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // pendingOn refuses a record still pending on any handle, so one record is never linked twice.
  if (closed_ || overlapped->pendingOn) return false;
  overlapped->Internal = STATUS_PENDING;
  overlapped->InternalHigh = 0;
  overlapped->pendingOn = this;
  overlapped->pendingNext = nullptr;
  overlapped->pendingPrev = tail_;
  if (tail_) {
    tail_->pendingNext = overlapped;
  } else {
    head_ = overlapped;
  }
  tail_ = overlapped;
  ++pending_;
  return true;
}

// The caller holds mutex_. Removal takes constant time at any position; clearing pendingOn is what
// makes ClaimIo and BeginIo treat the record as no longer pending.
void IoHandle::Unlink(Overlapped* overlapped) {
  if (overlapped->pendingPrev) {
    overlapped->pendingPrev->pendingNext = overlapped->pendingNext;
  } else {
    head_ = overlapped->pendingNext;
  }
  if (overlapped->pendingNext) {
    overlapped->pendingNext->pendingPrev = overlapped->pendingPrev;
  } else {
    tail_ = overlapped->pendingPrev;
  }
  overlapped->pendingPrev = nullptr;
  overlapped->pendingNext = nullptr;
  overlapped->pendingOn = nullptr;
  --pending_;
}

bool IoHandle::ClaimIo(Overlapped* overlapped) {
  if (!overlapped) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Fails for a record pending on another handle, or one already taken by ClaimNext or CancelIo.
  if (overlapped->pendingOn != this) return false;
  Unlink(overlapped);
  return true;
}

Overlapped* IoHandle::ClaimNext() {
  std::lock_guard<std::mutex> lock(mutex_);
  Overlapped* overlapped = head_;
  if (overlapped) Unlink(overlapped);
  return overlapped;
}

void IoHandle::CompleteIo(Overlapped* overlapped, uintptr_t status, uint32_t bytes) {
  if (!overlapped) return;
  // The port pointer and key are copied under the handle lock and the enqueue runs without it; the
  // local shared pointer keeps the port alive until the enqueue returns.
  std::shared_ptr<CompletionPort> port;
  uintptr_t key = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    port = port_;
    key = key_;
  }
  // Set before queuing, so a worker that takes the completion from the port sees the final status
  // and byte count.
  overlapped->Internal = status;
  overlapped->InternalHigh = bytes;
  // A closed port refuses the entry; the fields set above are then the only record of the result.
  if (port) port->Enqueue(CompletionPort::Entry{bytes, key, overlapped, status});
}

size_t IoHandle::CancelIo() {
  // Take the whole pending chain out first, then complete outside the handle lock
  // so that the handle lock and the port lock are never held together.
  Overlapped* chain = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    chain = head_;
    // pendingOn is cleared under the lock, so a concurrent ClaimIo fails on every record in the
    // chain.
    for (Overlapped* o = head_; o; o = o->pendingNext) o->pendingOn = nullptr;
    head_ = tail_ = nullptr;
    pending_ = 0;
  }
  size_t cancelled = 0;
  while (chain) {
    // next is saved before CompleteIo, because once the completion is queued the issuer may reuse
    // or free the record.
    Overlapped* next = chain->pendingNext;
    chain->pendingPrev = nullptr;
    chain->pendingNext = nullptr;
    CompleteIo(chain, STATUS_CANCELLED, 0);
    ++cancelled;
    chain = next;
  }
  return cancelled;
}

void IoHandle::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // closed_ is set before cancelling, so a BeginIo racing with Close either fails or is caught
    // by the cancel that follows.
    closed_ = true;
  }
  CancelIo();
}

bool IoHandle::IsClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

size_t IoHandle::PendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_;
}

}  // namespace qz::iocp
