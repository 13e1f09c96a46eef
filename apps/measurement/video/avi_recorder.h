#pragma once
// CAviRecorder: recording of a video device's frames into AVI files, on the
// device's streaming thread only (it owns the writer; nothing else touches it).
// A file is opened with the first frame after recording was switched on, under a
// reserved unique name in the record folder (created when missing); after a
// failure the next attempt waits a second. Before a frame would take a file past
// its limit (2 GiB) the file is completed and the frame starts a new one; a frame
// of another size also starts a new file. The state is published for the view.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "apps/measurement/video/avi_writer.h"
#include "apps/measurement/video/capture_file_names.h"

namespace quantora {

constexpr uint64_t kRecordRolloverBytes = 0x80000000ull;

// What the view shows about a recording.
struct RecordStatus {
  enum State { Off, Recording, Retrying };
  State state = Off;
  std::string path;   // the file being written (Recording)
  std::string error;  // why the last attempt failed (Retrying)
  uint32_t files = 0; // files opened since the view started
};

struct RecordTarget {
  std::string folder;
  std::string name;         // the device's name, part of the file name
  double measuredFps = 0;   // the rate measured on the view
  double nominalFps = 0;    // the device's own rate
};

class CAviRecorder {
 public:
  explicit CAviRecorder(uint64_t rolloverBytes = kRecordRolloverBytes) : mWriter(rolloverBytes) {}

  // One frame while recording is on (rows of width x 3 bytes, top first); true
  // when it was written. nowMs paces the retries; when names the file.
  bool Frame(const RecordTarget& target, const uint8_t* data, size_t length, int width, int height,
             uint64_t nowMs, std::time_t when);
  // Recording switched off: completes the open file.
  void Stop();
  bool IsOpen() const { return mWriter.IsOpen(); }
  // Frames written into all files so far (any thread).
  uint64_t FramesWritten() const { return mFrames.load(); }

  // Any thread.
  RecordStatus Status() const;

 private:
  bool OpenNew(const RecordTarget& target, int width, int height, uint64_t nowMs, std::time_t when);
  void Publish(RecordStatus::State state, const std::string& path, const std::string& error);

  CAviWriter mWriter;
  CRetryThrottle mThrottle;
  std::atomic<uint64_t> mFrames{0};
  mutable std::mutex mStatusLock;
  RecordStatus mStatus;
};

}  // namespace quantora
