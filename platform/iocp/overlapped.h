#pragma once
// One asynchronous operation issued on an IoHandle and completed into the
// completion port that handle is associated with.
//
// The issuer owns the record (usually embedded at the start of its own request
// structure) and must keep it alive, unmoved, until its completion has been taken
// from the port (or, with no port, until CompleteIo/CancelIo returned).
//
// Internal and InternalHigh are written by the completing side before the
// completion is queued; the issuer reads them only after it took the completion
// from the port, so the port's own lock orders the accesses.
#include <cstdint>

namespace qz::iocp {

// Values of Overlapped::Internal.
inline constexpr uintptr_t STATUS_SUCCESS = 0;
inline constexpr uintptr_t STATUS_PENDING = 0x103;
inline constexpr uintptr_t STATUS_UNSUCCESSFUL = 0xC0000001;
inline constexpr uintptr_t STATUS_CANCELLED = 0xC0000120;

// System error numbers that the port reports from CompletionPort::Get.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t WAIT_TIMEOUT = 258;
inline constexpr uint32_t ERROR_ABANDONED_WAIT_0 = 735;
inline constexpr uint32_t ERROR_OPERATION_ABORTED = 995;
inline constexpr uint32_t ERROR_IO_PENDING = 997;

// The error that a failed completion with this status is reported with.
constexpr uint32_t ErrorFromStatus(uintptr_t status) {
  return status == STATUS_SUCCESS     ? ERROR_SUCCESS
         : status == STATUS_CANCELLED ? ERROR_OPERATION_ABORTED
                                      : ERROR_GEN_FAILURE;
}

class IoHandle;

struct Overlapped {
  // Completion status: STATUS_PENDING while issued, then the final status.
  uintptr_t Internal = 0;
  // Bytes transferred, set on completion.
  uintptr_t InternalHigh = 0;
  // Free for the issuer (e.g. the request this operation belongs to).
  void* user = nullptr;

  // Bookkeeping of the handle the operation is pending on; not for the issuer.
  Overlapped* pendingPrev = nullptr;
  Overlapped* pendingNext = nullptr;
  IoHandle* pendingOn = nullptr;
};

}  // namespace qz::iocp
