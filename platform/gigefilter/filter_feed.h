#pragma once
// An in-process packet-filter driver for tests: control calls are recorded (and may
// be scripted to fail), and each read completes with what the test hands in -- a
// whole frame with its 44-byte header, a short transfer, or a failure.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gigefilter/gige_filter.h"

namespace qz::gigefilter {

struct FilterCall {
  uint32_t code;
  std::vector<uint8_t> input;
};

class FilterFeed : public FilterDevice {
 public:
  FilterFeed() = default;
  ~FilterFeed() override = default;

  uint32_t Control(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t outLength,
                   uint32_t* returned) override;
  void Attach(FilterFile* file) override;
  void Detach(FilterFile* file) override;

  void SetVersion(uint32_t version);
  // Calls with this code fail (ERROR_GEN_FAILURE) while set.
  void FailControl(uint32_t code, bool fail = true);
  std::vector<FilterCall> Calls() const;
  size_t CallCount(uint32_t code) const;
  void ClearCalls();
  size_t OpenHandles() const;

  // Reads waiting on every open handle.
  size_t PendingReads() const;
  // Completes the oldest pending read with the 44-byte header (block id, time
  // stamp) and the image, cut to the read's capacity: the byte count is what fitted.
  bool DeliverFrame(uint16_t blockId, uint64_t timeStamp, const uint8_t* image, size_t bytes);
  // Completes the oldest pending read with a status and a byte count (no data).
  bool CompleteNext(uintptr_t status, uint32_t bytes);

 private:
  bool ClaimLocked(FilterFile** file, qz::iocp::Overlapped** ov, uint8_t** buffer, uint32_t* capacity);

  mutable std::mutex mMutex;  // also held while a read is being completed
  std::vector<FilterFile*> mFiles;
  std::vector<FilterCall> mCalls;
  std::map<uint32_t, bool> mFailing;
  uint32_t mVersion = 0x01020000;
};

// Installs a feed as the filter driver for its lifetime.
class ScopedFilterFeed {
 public:
  explicit ScopedFilterFeed(FilterFeed& feed) : mPrevious(SetFilterDevice(&feed)) {}
  ~ScopedFilterFeed() { SetFilterDevice(mPrevious); }
  ScopedFilterFeed(const ScopedFilterFeed&) = delete;
  ScopedFilterFeed& operator=(const ScopedFilterFeed&) = delete;

 private:
  FilterDevice* mPrevious;
};

}  // namespace qz::gigefilter
