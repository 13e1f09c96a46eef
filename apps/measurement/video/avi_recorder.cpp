#include "apps/measurement/video/avi_recorder.h"

#include <unistd.h>

#include "apps/measurement/video/frame_rate.h"

namespace quantora {

bool CAviRecorder::OpenNew(const RecordTarget& target, int width, int height, uint64_t nowMs, std::time_t when) {
  if (!mThrottle.Due(nowMs)) return false;
  std::string error;
  const std::string path = ReserveRecordFile(target.folder, target.name, when, &error);
  if (path.empty()) {
    mThrottle.Failed(nowMs);
    Publish(RecordStatus::Retrying, {}, error);
    return false;
  }
  if (!mWriter.Open(path, width, height, AviFrameRate(target.measuredFps, target.nominalFps))) {
    ::unlink(path.c_str());  // the empty name reserved above
    mThrottle.Failed(nowMs);
    Publish(RecordStatus::Retrying, {}, "cannot write " + path);
    return false;
  }
  mThrottle.Succeeded();
  {
    std::lock_guard<std::mutex> lock(mStatusLock);
    ++mStatus.files;
  }
  Publish(RecordStatus::Recording, path, {});
  return true;
}

bool CAviRecorder::Frame(const RecordTarget& target, const uint8_t* data, size_t length, int width, int height,
                         uint64_t nowMs, std::time_t when) {
  if (mWriter.IsOpen() && (mWriter.Width() != width || mWriter.Height() != height)) mWriter.Close();
  // The limit is checked before the write: a full file is completed and the
  // frame goes to the next one.
  if (mWriter.IsOpen() && !mWriter.FrameFits()) mWriter.Close();
  if (!mWriter.IsOpen() && !OpenNew(target, width, height, nowMs, when)) return false;
  if (mWriter.Write(data, length)) {
    mFrames.fetch_add(1);
    return true;
  }
  // A write that failed ends the file; the next frame tries a new one later.
  const std::string path = mWriter.Path();
  mWriter.Close();
  mThrottle.Failed(nowMs);
  Publish(RecordStatus::Retrying, {}, "cannot write " + path);
  return false;
}

void CAviRecorder::Stop() {
  mWriter.Close();
  mThrottle.Succeeded();
  Publish(RecordStatus::Off, {}, {});
}

void CAviRecorder::Publish(RecordStatus::State state, const std::string& path, const std::string& error) {
  std::lock_guard<std::mutex> lock(mStatusLock);
  mStatus.state = state;
  mStatus.path = path;
  mStatus.error = error;
}

RecordStatus CAviRecorder::Status() const {
  std::lock_guard<std::mutex> lock(mStatusLock);
  return mStatus;
}

}  // namespace quantora
