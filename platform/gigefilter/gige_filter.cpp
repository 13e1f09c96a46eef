/*
 * Implements the filter handle on top of IoHandle. OpenFilter binds a new FilterFile to the device
 * installed at that moment, and Control forwards to that device. Read registers the overlapped
 * operation and records its buffer in a slot. The device later calls ClaimRead to take the oldest
 * pending read with its buffer, then CompleteRead to queue the result on the port. Failures set a
 * per-thread error that LastError reads back.
 */
#include "platform/gigefilter/gige_filter.h"

#include <atomic>
#include <cstring>

namespace qz::gigefilter {
namespace {

// Kept per thread, so calls on different threads never see each other's failures; success paths
// reset it to 0.
thread_local uint32_t t_lastError = 0;
// Atomic so that SetFilterDevice and OpenFilter may run on different threads; a handle keeps the
// device it was opened with, so a later swap affects only new handles.
std::atomic<FilterDevice*> g_device{nullptr};
// Reads one handle may have outstanding at once.
constexpr size_t kMaxSlots = 64;

// Records the error and returns false, so callers can write return Fail(...).
bool Fail(uint32_t error) {
  t_lastError = error;
  return false;
}

}  // namespace

uint32_t LastError() { return t_lastError; }

FilterDevice* SetFilterDevice(FilterDevice* device) { return g_device.exchange(device); }

std::unique_ptr<FilterFile> OpenFilter(const char* path) {
  FilterDevice* device = g_device.load();
  if (path == nullptr || device == nullptr || std::strcmp(path, kFilterPath) != 0) {
    Fail(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Attach runs before the handle is handed out, so the device knows the handle before any read
  // can be issued on it.
  std::unique_ptr<FilterFile> file(new FilterFile(device));
  device->Attach(file.get());
  t_lastError = 0;
  return file;
}

FilterFile::FilterFile(FilterDevice* device) : mDevice(device) {}

FilterFile::~FilterFile() {
  // Refuse new reads and cancel the unclaimed ones, then let the device finish.
  Close();
  mDevice->Detach(this);
}

bool FilterFile::Control(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                         uint32_t* returned) {
  // Cleared first so that every failure leaves *returned at 0.
  if (returned) *returned = 0;
  if ((in == nullptr && inLength != 0) || (out == nullptr && outLength != 0)) return Fail(ERROR_INVALID_PARAMETER);
  if (IsClosed()) return Fail(ERROR_INVALID_HANDLE);
  uint32_t got = 0;
  const uint32_t error = mDevice->Control(code, static_cast<const uint8_t*>(in), inLength,
                                          static_cast<uint8_t*>(out), outLength, &got);
  // The device's error number is passed through unchanged as LastError.
  if (error != 0) return Fail(error);
  if (returned) *returned = got;
  t_lastError = 0;
  return true;
}

bool FilterFile::Read(void* buffer, uint32_t length, qz::iocp::Overlapped* overlapped) {
  if (buffer == nullptr || overlapped == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (IsClosed()) return Fail(ERROR_INVALID_HANDLE);
  // Held across BeginIo and the slot write: ClaimRead takes the same mutex, so the device can
  // never claim this read before its buffer is recorded.
  std::lock_guard<std::mutex> lock(mSlotsMutex);
  if (!BeginIo(overlapped)) return Fail(IsClosed() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
  Slot* slot = nullptr;
  // A record whose earlier read was cancelled still has its slot; that slot is overwritten rather
  // than duplicated.
  for (Slot& s : mSlots) {
    if (s.overlapped == overlapped) slot = &s;
  }
  if (slot == nullptr) {
    // Slots of cancelled reads stay behind; the oldest make room.
    if (mSlots.size() >= kMaxSlots) mSlots.erase(mSlots.begin());
    slot = &mSlots.emplace_back();
  }
  *slot = {overlapped, static_cast<uint8_t*>(buffer), length};
  // A queued read reports false with ERROR_IO_PENDING, as an overlapped read that has not finished
  // does.
  return Fail(qz::iocp::ERROR_IO_PENDING);
}

bool FilterFile::ClaimRead(qz::iocp::Overlapped** overlapped, uint8_t** buffer, uint32_t* capacity) {
  std::lock_guard<std::mutex> lock(mSlotsMutex);
  // ClaimNext unlinks the oldest pending record under the handle lock, so CancelIo can no longer
  // reach it.
  qz::iocp::Overlapped* ov = ClaimNext();
  if (ov == nullptr) return false;
  for (auto it = mSlots.begin(); it != mSlots.end(); ++it) {
    if (it->overlapped != ov) continue;
    *overlapped = ov;
    *buffer = it->buffer;
    *capacity = it->capacity;
    // The slot is dropped once claimed; the buffer belongs to the device until CompleteRead.
    mSlots.erase(it);
    return true;
  }
  CompleteIo(ov, qz::iocp::STATUS_UNSUCCESSFUL, 0);  // cannot happen: every read has a slot
  return false;
}

void FilterFile::CompleteRead(qz::iocp::Overlapped* overlapped, uintptr_t status, uint32_t bytes) {
  CompleteIo(overlapped, status, bytes);
}

}  // namespace qz::gigefilter
