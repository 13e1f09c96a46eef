#include "platform/usbdrv/usb_driver.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "platform/usbdrv/usb_backend.h"

namespace qz::usbdrv {
namespace {

thread_local uint32_t t_lastError = ERROR_SUCCESS;

// Reads a pipe may have outstanding at once.
constexpr size_t kMaxReadSlots = 64;

std::atomic<UsbBackend*> g_backend{nullptr};

bool Fail(uint32_t error) {
  t_lastError = error;
  return false;
}

// Splits "<interface path>\PIPE0" into the interface path; false when the text does
// not end with the pipe name (compared without regard to case, as the system does).
bool StripPipeSuffix(const std::string& path, std::string* device) {
  const size_t n = std::strlen(kStreamPipeSuffix);
  if (path.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char a = static_cast<unsigned char>(path[path.size() - n + i]);
    const unsigned char b = static_cast<unsigned char>(kStreamPipeSuffix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  *device = path.substr(0, path.size() - n);
  return true;
}

}  // namespace

// The read queue the device behind a pipe sees: pending operations of the handle
// with the buffers they were issued with.
class UsbFile::Queue : public PipeReadQueue {
 public:
  explicit Queue(UsbFile& file) : file_(file) {}
  bool ClaimRead(qz::iocp::Overlapped** overlapped, uint8_t** buffer, uint32_t* capacity) override {
    // Claim first: once claimed the record cannot be cancelled, so its slot is stable.
    qz::iocp::Overlapped* ov = file_.ClaimNext();
    if (ov == nullptr) return false;
    if (!file_.TakeSlot(ov, buffer, capacity)) {
      // Cannot happen: every pending read was given a slot before it became pending.
      file_.CompleteIo(ov, qz::iocp::STATUS_UNSUCCESSFUL, 0);
      return false;
    }
    *overlapped = ov;
    return true;
  }
  void CompleteRead(qz::iocp::Overlapped* overlapped, uintptr_t status, uint32_t bytes) override {
    file_.CompleteIo(overlapped, status, bytes);
  }
  size_t PendingCount() const override { return file_.qz::iocp::IoHandle::PendingCount(); }

 private:
  UsbFile& file_;
};

uint32_t LastError() { return t_lastError; }

UsbBackend& CurrentBackend() {
  UsbBackend* backend = g_backend.load(std::memory_order_acquire);
  return backend ? *backend : DefaultBackend();
}

UsbBackend* SetBackend(UsbBackend* backend) {
  return g_backend.exchange(backend, std::memory_order_acq_rel);
}

bool EnumerateInterfaces(std::vector<DeviceInterface>* out) {
  if (out == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  out->clear();
  if (!CurrentBackend().Enumerate(out)) {
    out->clear();
    return Fail(ERROR_GEN_FAILURE);
  }
  return true;
}

UsbFile::UsbFile(bool pipe, bool overlapped) : pipe_(pipe), overlapped_(overlapped) {
  if (pipe_) queue_ = std::make_unique<Queue>(*this);
}

UsbFile::~UsbFile() {
  // Refuse new reads and cancel those the device has not started, then close the
  // endpoint, which waits for a read the device is filling and completes it.
  Close();
  endpoint_.reset();
}

std::unique_ptr<UsbFile> OpenFile(const char* path, bool overlapped) {
  if (path == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string device;
  const bool pipe = StripPipeSuffix(path, &device);
  if (!pipe) device = path;
  std::unique_ptr<UsbFile> file(new UsbFile(pipe, overlapped));
  const uint32_t error =
      CurrentBackend().Open(device, pipe, file->queue_.get(), &file->endpoint_);
  if (error != ERROR_SUCCESS || !file->endpoint_) {
    file->endpoint_.reset();
    Fail(error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  t_lastError = ERROR_SUCCESS;
  return file;
}

bool UsbFile::Control(uint32_t code, const void* in, uint32_t inLength, void* out,
                      uint32_t outLength, uint32_t* returned) {
  if (returned) *returned = 0;
  if ((in == nullptr && inLength != 0) || (out == nullptr && outLength != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (IsClosed() || !endpoint_) return Fail(ERROR_INVALID_HANDLE);
  uint32_t got = 0;
  const uint32_t error = endpoint_->Control(code, static_cast<const uint8_t*>(in), inLength,
                                            static_cast<uint8_t*>(out), outLength, &got);
  if (error != ERROR_SUCCESS) return Fail(error);
  if (returned) *returned = got;
  t_lastError = ERROR_SUCCESS;
  return true;
}

bool UsbFile::Read(void* buffer, uint32_t length, qz::iocp::Overlapped* overlapped) {
  if (!pipe_ || !overlapped_) return Fail(ERROR_INVALID_FUNCTION);
  if (buffer == nullptr || overlapped == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (IsClosed() || !endpoint_) return Fail(ERROR_INVALID_HANDLE);
  const uint32_t error = endpoint_->CanRead();
  if (error != ERROR_SUCCESS) return Fail(error);
  {
    // The slot is filled under the same lock the device's claim waits on, so a read
    // the device claims at once still finds its buffer.
    std::lock_guard<std::mutex> lock(slotsMutex_);
    if (!BeginIo(overlapped)) {
      // Closed meanwhile, or the record is still pending: its slot stays as it is.
      return Fail(IsClosed() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    }
    ReadSlot* slot = nullptr;
    for (ReadSlot& s : slots_) {
      if (s.overlapped == overlapped) slot = &s;
    }
    if (slot == nullptr) {
      // Slots of claimed reads are dropped at the claim; what else stays behind are
      // reads that were cancelled. Those are the oldest entries, so the table keeps
      // its size by dropping from the front.
      if (slots_.size() >= kMaxReadSlots) slots_.erase(slots_.begin());
      slot = &slots_.emplace_back();
    }
    *slot = ReadSlot{overlapped, static_cast<uint8_t*>(buffer), length};
  }
  endpoint_->ReadQueued();
  return Fail(ERROR_IO_PENDING);
}

bool UsbFile::TakeSlot(qz::iocp::Overlapped* overlapped, uint8_t** buffer, uint32_t* capacity) {
  std::lock_guard<std::mutex> lock(slotsMutex_);
  for (auto it = slots_.begin(); it != slots_.end(); ++it) {
    if (it->overlapped == overlapped) {
      *buffer = it->buffer;
      *capacity = it->capacity;
      slots_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace qz::usbdrv
