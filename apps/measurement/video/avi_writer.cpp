#include "apps/measurement/video/avi_writer.h"

#include <algorithm>

namespace quantora {

namespace {
constexpr uint64_t kChunkHeaderBytes = 8;
constexpr uint64_t kIndexEntryBytes = 16;
}  // namespace

bool CAviWriter::Open(const std::string& path, int width, int height, int fps) {
  if (IsOpen()) return true;
  // Frames the device delivers while a write is still going are lost: the rate
  // is settled at close from the frames written and the time that passed.
  mWriter.SetRateFromElapsedTime(true);
  if (mWriter.Open(path, width, height, std::max(fps, 1), std::min(mLimit, qz::avi::kRiffLimit)) != 0) return false;
  mPath = path;
  mWidth = width;
  mHeight = height;
  mNextFrame = 0;
  return true;
}

bool CAviWriter::FrameFits() const {
  if (!IsOpen()) return false;
  const uint64_t after = mWriter.FileBytes() + kChunkHeaderBytes + mWriter.FrameChunkBytes();
  const uint64_t index = kChunkHeaderBytes + kIndexEntryBytes * (static_cast<uint64_t>(mWriter.Frames()) + 1);
  return after + index <= std::min(mLimit, qz::avi::kRiffLimit);
}

bool CAviWriter::Write(const uint8_t* data, size_t length) {
  if (!IsOpen() || data == nullptr) return false;
  const size_t row = static_cast<size_t>(mWidth) * 3;
  if (length < row * static_cast<size_t>(mHeight)) return false;
  if (mWriter.AddFrame(data, row) != 0) return false;
  ++mNextFrame;
  return true;
}

void CAviWriter::Close() {
  if (IsOpen()) mWriter.Close();
}

}  // namespace quantora
