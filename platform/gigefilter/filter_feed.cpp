/*
 * Simulates a driver's control and read paths for tests. Control logs each code with its input
 * bytes, can be made to fail per code, and answers the version query. Attached FilterFile objects
 * supply pending reads. DeliverFrame fills one with a big-endian header followed by the image
 * bytes, while CompleteNext finishes one with a chosen status. One mutex guards all state, and
 * reads are completed while it is held.
 */
#include "platform/gigefilter/filter_feed.h"

#include <algorithm>
#include <cstring>


namespace qz::gigefilter {
namespace {

// The header the driver puts in front of a frame: block id at +2, time stamp at +12
// (high word) and +16, big-endian; the rest zero.
constexpr size_t kFrameHeaderBytes = 44;

// Writes the low bytes of v most significant first: v=0x1234 with bytes=2 gives 12 34.
void PutBe(uint8_t* p, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

}  // namespace

uint32_t FilterFeed::Control(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t outLength,
                             uint32_t* returned) {
  std::lock_guard<std::mutex> lock(mMutex);
  // The call is logged before the failure check, so refused calls still appear in Calls.
  mCalls.push_back({code, std::vector<uint8_t>(in, in + inLength)});
  *returned = 0;
  auto failing = mFailing.find(code);
  if (failing != mFailing.end() && failing->second) return ERROR_GEN_FAILURE;
  if (code == IOCTL_GVSP_FILTER_GET_VERSION) {
    if (outLength < 4) return ERROR_INVALID_PARAMETER;
    // The version is copied in host byte order; every other code succeeds with no output.
    std::memcpy(out, &mVersion, 4);
    *returned = 4;
  }
  return 0;
}

void FilterFeed::Attach(FilterFile* file) {
  std::lock_guard<std::mutex> lock(mMutex);
  mFiles.push_back(file);
}

void FilterFeed::Detach(FilterFile* file) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Removes every occurrence of the pointer.
  mFiles.erase(std::remove(mFiles.begin(), mFiles.end(), file), mFiles.end());
}

void FilterFeed::SetVersion(uint32_t version) {
  std::lock_guard<std::mutex> lock(mMutex);
  mVersion = version;
}

void FilterFeed::FailControl(uint32_t code, bool fail) {
  std::lock_guard<std::mutex> lock(mMutex);
  mFailing[code] = fail;
}

std::vector<FilterCall> FilterFeed::Calls() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mCalls;
}

size_t FilterFeed::CallCount(uint32_t code) const {
  std::lock_guard<std::mutex> lock(mMutex);
  return static_cast<size_t>(std::count_if(mCalls.begin(), mCalls.end(), [&](const FilterCall& c) { return c.code == code; }));
}

void FilterFeed::ClearCalls() {
  std::lock_guard<std::mutex> lock(mMutex);
  mCalls.clear();
}

size_t FilterFeed::OpenHandles() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mFiles.size();
}

size_t FilterFeed::PendingReads() const {
  std::lock_guard<std::mutex> lock(mMutex);
  size_t n = 0;
  for (FilterFile* f : mFiles) n += f->PendingCount();
  return n;
}

// The caller must hold mMutex. Files are tried in attach order, and the first one with a pending
// read is used.
bool FilterFeed::ClaimLocked(FilterFile** file, qz::iocp::Overlapped** ov, uint8_t** buffer, uint32_t* capacity) {
  for (FilterFile* f : mFiles) {
    if (f->ClaimRead(ov, buffer, capacity)) {
      *file = f;
      return true;
    }
  }
  return false;
}

bool FilterFeed::DeliverFrame(uint16_t blockId, uint64_t timeStamp, const uint8_t* image, size_t bytes) {
  std::lock_guard<std::mutex> lock(mMutex);
  FilterFile* file;
  qz::iocp::Overlapped* ov;
  uint8_t* buffer;
  uint32_t capacity;
  // With no read pending, the frame is dropped and false is returned.
  if (!ClaimLocked(&file, &ov, &buffer, &capacity)) return false;
  uint8_t header[kFrameHeaderBytes] = {};
  PutBe(header + 2, blockId, 2);
  PutBe(header + 12, timeStamp >> 32, 4);
  PutBe(header + 16, timeStamp & 0xFFFFFFFFu, 4);
  const size_t total = kFrameHeaderBytes + bytes;
  // The output is cut to the read's capacity; with a capacity under 44, only part of the header is
  // copied.
  const size_t fitted = std::min<size_t>(total, capacity);
  std::memcpy(buffer, header, std::min(fitted, sizeof(header)));
  if (fitted > sizeof(header) && image != nullptr) std::memcpy(buffer + sizeof(header), image, fitted - sizeof(header));
  file->CompleteRead(ov, qz::iocp::STATUS_SUCCESS, static_cast<uint32_t>(fitted));
  return true;
}

bool FilterFeed::CompleteNext(uintptr_t status, uint32_t bytes) {
  std::lock_guard<std::mutex> lock(mMutex);
  FilterFile* file;
  qz::iocp::Overlapped* ov;
  uint8_t* buffer;
  uint32_t capacity;
  if (!ClaimLocked(&file, &ov, &buffer, &capacity)) return false;
  // The buffer is left as it is; only the reported byte count is clamped to the capacity.
  file->CompleteRead(ov, status, std::min(bytes, capacity));
  return true;
}

}  // namespace qz::gigefilter
