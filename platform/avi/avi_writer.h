#pragma once
// Uncompressed RIFF AVI recording: one video stream of 24-bit DIB frames
// (bottom-up rows padded to 4 bytes, chunk "00db"), frame index "idx1".
//
// The header is written when the file is opened, with provisional counts, so a
// file whose recording never closed (the process died, the disk filled) still
// plays up to its last whole frame; closing appends the index and rewrites the
// header with the true counts. The file is written in place, not through a
// temporary name, so that what was recorded stays on disk whatever happens later.
// A live recording settles its rate at close from the frames written and the time
// that passed (SetRateFromElapsedTime): a recorder that drops frames it cannot
// write in time still gives a file that plays as long as it was recorded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/uio.h>

namespace qz::avi {

// Bytes before the first frame: the header block ends with the "movi" list header.
constexpr uint32_t kHeaderBytes = 2048;
// The largest file a 32-bit RIFF size can describe.
constexpr uint64_t kRiffLimit = 0xFFFFFFFFull;

class AviWriter {
 public:
  AviWriter() = default;
  ~AviWriter();  // closes an open file as Close does
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Creates the file (replacing one of that name) and writes the provisional
  // header. fps below 0.001 or not a number is recorded as 1 frame per second, so
  // no reader ever divides by a zero rate. sizeLimit bounds the whole file,
  // index included (at most kRiffLimit). 0, or -1 (bad size, file not created).
  int Open(const std::string& path, int width, int height, double fps, uint64_t sizeLimit = kRiffLimit);

  // Appends one frame of top-down rows of width x 3 bytes (blue, green, red)
  // spaced stride bytes apart; stored bottom-up with padded rows. -1 when not
  // open, when the frame would take the file past its size limit (nothing is
  // written), or on a failed write (the file is cut back to the last whole frame).
  int AddFrame(const uint8_t* bgr, size_t stride);
  // A chunk of any tag after the frames (its data padded to an even length).
  // A short write cuts the file back to its previous length; -1.
  int AddChunk(const char tag[4], const void* data, uint32_t length);

  // For live recordings: at close the header's rate becomes the frames written
  // over the time from Open to close on the camera stack's clock (qz::CurrentClock),
  // so the file plays for as long as it was recorded. Off (the default), the rate
  // given to Open stays. A file without frames, or closed with no time passed,
  // keeps the rate given to Open.
  void SetRateFromElapsedTime(bool on) { rateFromTime_ = on; }

  // Appends the index and rewrites the header with the final counts: 0 or -1.
  // When the index cannot be written (the disk is full) the header is still
  // rewritten with the true counts, without the index flag, so the frames
  // written play; the result is -1.
  int CloseOutputFile();
  // CloseOutputFile, then closes the file: 0 or -1 (the file is closed either way).
  int Close();

  bool IsOpen() const { return fd_ >= 0; }
  uint32_t Frames() const { return frames_; }
  uint64_t FileBytes() const { return fileBytes_; }
  uint32_t FrameChunkBytes() const { return frameBytes_; }
  double Fps() const { return fps_; }

  // The header block for the given counts (exposed for tests): exactly
  // kHeaderBytes bytes, or empty when it does not fit.
  std::vector<uint8_t> BuildHeader(uint32_t frames, uint64_t fileBytes, uint64_t moviBytes) const;

 private:
  bool WriteAll(const void* data, size_t length);
  bool WriteVector(iovec* vec, int count);
  bool WriteHeaderAt0(uint32_t frames, uint64_t fileBytes, uint64_t moviBytes);
  void CutBack();

  int fd_ = -1;
  std::string path_;
  int width_ = 0;
  int height_ = 0;
  double fps_ = 1.0;
  uint32_t rowBytes_ = 0;    // width x 3
  uint32_t paddedRow_ = 0;   // rounded up to 4
  uint32_t frameBytes_ = 0;  // paddedRow x height
  uint64_t sizeLimit_ = kRiffLimit;
  uint64_t fileBytes_ = 0;
  uint32_t frames_ = 0;
  bool finished_ = false;     // CloseOutputFile ran: no more frames
  bool noIndex_ = false;       // closed without its index: readers scan the frames
  bool rateFromTime_ = false;
  int64_t openedNs_ = 0;       // clock time at Open
  std::vector<iovec> rows_;  // one frame's gather list, sized at Open
};

// The recording slot's C-style entry points.
int AVI_add_chunk(AviWriter* writer, const char tag[4], const void* data, uint32_t length);
int AVI_close_output_file(AviWriter* writer);
int AVI_close(AviWriter* writer);

}  // namespace qz::avi
