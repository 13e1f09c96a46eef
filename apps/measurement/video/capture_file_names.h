#pragma once
// Names of the files a camera view writes: AVI recordings
// "<record folder>/<name>_<YYYYmmddHHMMSS>.avi" and snapshots
// "<snapshot folder>/<name>_<YYYYmmddHHMMSSmmm>.<ext>" (without a name only the
// time). The camera's name passes the file-name sanitiser and each name is
// reserved by creating the file, so two views, or two files within one second,
// never share a file.
#include <cstdint>
#include <ctime>
#include <string>

namespace quantora {

// Local time as "%Y%m%d%H%M%S".
std::string RecordTimeStamp(std::time_t when);
// Local time with milliseconds, as "%04hu%02hu%02hu%02hu%02hu%02hu%03hu".
std::string SnapshotTimeStamp(std::time_t when, int milliseconds);

// Creates the record folder when missing (with its parents) and reserves the
// recording's name. Empty, with *error saying why, when neither works.
std::string ReserveRecordFile(const std::string& folder, const std::string& name, std::time_t when,
                              std::string* error);
// Creates the snapshot folder when missing (one level) and reserves the name.
std::string ReserveSnapshotFile(const std::string& folder, const std::string& name, const std::string& extension,
                                std::time_t when, int milliseconds, std::string* error);

// After a failed attempt to open a recording, the next one waits kRetryMs, so a
// missing or full disk is not hammered with a new file per frame.
class CRetryThrottle {
 public:
  static constexpr uint64_t kRetryMs = 1000;
  bool Due(uint64_t nowMs) const { return !mFailed || nowMs - mFailedAtMs >= kRetryMs || nowMs < mFailedAtMs; }
  void Failed(uint64_t nowMs) {
    mFailed = true;
    mFailedAtMs = nowMs;
  }
  void Succeeded() { mFailed = false; }
  bool Waiting() const { return mFailed; }

 private:
  bool mFailed = false;
  uint64_t mFailedAtMs = 0;
};

}  // namespace quantora
