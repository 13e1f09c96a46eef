#pragma once
// CAviWriter: the measurement program's recorder of video-device frames, one
// uncompressed 24-bit AVI file at a time, on the program's AVI layer. Frames are
// top-down BGR rows of width x 3 bytes; the file stores them as the format asks.
// Nothing is allocated per frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/avi/avi_writer.h"

namespace quantora {

class CAviWriter {
 public:
  // fileLimit bounds each file, index included (at most the 32-bit RIFF limit).
  explicit CAviWriter(uint64_t fileLimit = qz::avi::kRiffLimit) : mLimit(fileLimit) {}
  ~CAviWriter() { Close(); }
  CAviWriter(const CAviWriter&) = delete;
  CAviWriter& operator=(const CAviWriter&) = delete;

  // Nothing when already open (true). A rate below 1 is written as 1 frame per
  // second until the file is closed, when the rate becomes the frames written
  // over the time recorded. False, with no file open, on any failure.
  bool Open(const std::string& path, int width, int height, int fps);
  // One frame of length bytes (at least width x 3 x height): false when not open,
  // too short, past the file's limit, or on a failed write.
  bool Write(const uint8_t* data, size_t length);
  // Completes the file (index, final counts); harmless when not open.
  void Close();

  bool IsOpen() const { return mWriter.IsOpen(); }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  uint32_t Frames() const { return mWriter.Frames(); }
  uint64_t FileBytes() const { return mWriter.FileBytes(); }
  const std::string& Path() const { return mPath; }
  // True when one more frame keeps the file within its limit.
  bool FrameFits() const;

 private:
  uint64_t mLimit;
  qz::avi::AviWriter mWriter;
  std::string mPath;
  int mWidth = 0;
  int mHeight = 0;
  uint32_t mNextFrame = 0;
};

}  // namespace quantora
