#include "platform/avi/avi_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/clock/clock.h"

namespace qz::avi {

namespace {

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;
constexpr uint32_t kRateScale = 1000000;  // rate = fps x scale keeps fractional rates
constexpr double kMaxFps = 4000.0;        // rate must fit 32 bits
constexpr uint8_t kZeros[4] = {0, 0, 0, 0};
constexpr size_t kIndexEntryBytes = 16;

class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t>& out) : out_(out) {}
  void Tag(const char* t) { out_.insert(out_.end(), t, t + 4); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  size_t Size() const { return out_.size(); }
  // Writes a 32-bit size at a position reserved earlier.
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }

 private:
  std::vector<uint8_t>& out_;
};

uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

}  // namespace

AviWriter::~AviWriter() {
  if (IsOpen()) Close();
}

int AviWriter::Open(const std::string& path, int width, int height, double fps, uint64_t sizeLimit) {
  if (IsOpen()) return -1;
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return -1;
  const uint64_t row = static_cast<uint64_t>(width) * 3;
  const uint64_t padded = (row + 3) & ~uint64_t{3};
  const uint64_t frame = padded * static_cast<uint64_t>(height);
  sizeLimit = std::min(sizeLimit, kRiffLimit);
  if (frame + 8 + kHeaderBytes + 8 + kIndexEntryBytes > sizeLimit) return -1;
  // A rate of 0 (or none) would make readers divide by zero.
  if (!(fps >= 0.001)) fps = 1.0;
  fps_ = std::min(fps, kMaxFps);
  width_ = width;
  height_ = height;
  rowBytes_ = static_cast<uint32_t>(row);
  paddedRow_ = static_cast<uint32_t>(padded);
  frameBytes_ = static_cast<uint32_t>(frame);
  sizeLimit_ = sizeLimit;
  frames_ = 0;
  finished_ = false;
  noIndex_ = false;
  openedNs_ = qz::CurrentClock().Now().count();
  rows_.assign(1 + static_cast<size_t>(height) * (padded != row ? 2 : 1), iovec{});

  // Only a file this call created is removed again when the header cannot be
  // written; an existing name (which may not even be a regular file) is left.
  bool created = true;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0 && errno == EEXIST) {
    // An existing name is replaced only when it is a regular file: opened without
    // waiting (a named pipe would hold the writer until some reader came) and
    // checked before it is emptied.
    created = false;
    fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd_, 0) != 0 ||
                     ::fcntl(fd_, F_SETFL, O_WRONLY) != 0)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) return -1;
  path_ = path;
  fileBytes_ = 0;
  // Provisional sizes reach to the limit, so a reader of an unclosed file takes
  // every frame up to the end of the data instead of an empty list.
  if (!WriteHeaderAt0(0, sizeLimit_, sizeLimit_ - kHeaderBytes + 4) ||
      ::lseek(fd_, kHeaderBytes, SEEK_SET) != static_cast<off_t>(kHeaderBytes)) {
    ::close(fd_);
    fd_ = -1;
    if (created) ::unlink(path.c_str());
    return -1;
  }
  fileBytes_ = kHeaderBytes;
  return 0;
}

std::vector<uint8_t> AviWriter::BuildHeader(uint32_t frames, uint64_t fileBytes, uint64_t moviBytes) const {
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes);
  Bytes b(out);
  const uint32_t usPerFrame = static_cast<uint32_t>(std::lround(1000000.0 / fps_));
  const uint32_t rate = static_cast<uint32_t>(std::llround(fps_ * kRateScale));

  b.Tag("RIFF");
  b.U32(Clamp32(fileBytes >= 8 ? fileBytes - 8 : 0));
  b.Tag("AVI ");
  b.Tag("LIST");
  const size_t hdrlSize = b.Size();
  b.U32(0);
  b.Tag("hdrl");
  b.Tag("avih");
  b.U32(56);
  b.U32(usPerFrame);
  b.U32(Clamp32(static_cast<uint64_t>(frameBytes_) * static_cast<uint64_t>(std::ceil(fps_))));  // max bytes/s
  b.U32(0);  // padding granularity
  b.U32((noIndex_ ? 0 : AVIF_HASINDEX) | AVIF_ISINTERLEAVED);
  b.U32(frames);
  b.U32(0);  // initial frames
  b.U32(1);  // streams
  b.U32(frameBytes_);
  b.U32(static_cast<uint32_t>(width_));
  b.U32(static_cast<uint32_t>(height_));
  b.Zeros(16);

  b.Tag("LIST");
  const size_t strlSize = b.Size();
  b.U32(0);
  b.Tag("strl");
  b.Tag("strh");
  b.U32(56);
  b.Tag("vids");
  b.Tag("DIB ");
  b.U32(0);  // flags
  b.U16(0);  // priority
  b.U16(0);  // language
  b.U32(0);  // initial frames
  b.U32(kRateScale);
  b.U32(rate);
  b.U32(0);  // start
  b.U32(frames);
  b.U32(frameBytes_);
  b.U32(0xFFFFFFFFu);  // quality: default
  b.U32(0);            // sample size: varies per chunk
  b.U16(0);
  b.U16(0);
  b.U16(static_cast<uint16_t>(width_));
  b.U16(static_cast<uint16_t>(height_));
  b.Tag("strf");
  b.U32(40);
  b.U32(40);
  b.U32(static_cast<uint32_t>(width_));
  b.U32(static_cast<uint32_t>(height_));  // positive: rows bottom-up
  b.U16(1);
  b.U16(24);
  b.U32(0);  // uncompressed
  b.U32(frameBytes_);
  b.Zeros(16);
  b.PatchU32(strlSize, static_cast<uint32_t>(b.Size() - strlSize - 4));
  b.PatchU32(hdrlSize, static_cast<uint32_t>(b.Size() - hdrlSize - 4));

  b.Tag("LIST");
  b.U32(4 + 8 + 64);
  b.Tag("INFO");
  b.Tag("ISFT");
  b.U32(64);
  b.Zeros(64);

  // JUNK up to the "movi" list header that ends the block.
  const size_t used = b.Size() + 8 + 12;
  if (used > kHeaderBytes) {
    std::fputs("AVI_close_output_file: # of header bytes too small\n", stderr);
    return {};
  }
  b.Tag("JUNK");
  b.U32(static_cast<uint32_t>(kHeaderBytes - used));
  b.Zeros(kHeaderBytes - used);
  b.Tag("LIST");
  b.U32(Clamp32(moviBytes));
  b.Tag("movi");
  return out;
}

bool AviWriter::WriteHeaderAt0(uint32_t frames, uint64_t fileBytes, uint64_t moviBytes) {
  std::vector<uint8_t> header = BuildHeader(frames, fileBytes, moviBytes);
  if (header.size() != kHeaderBytes) return false;
  size_t done = 0;
  while (done < header.size()) {
    ssize_t n = ::pwrite(fd_, header.data() + done, header.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool AviWriter::WriteVector(iovec* vec, int count) {
  while (count > 0) {
    const int batch = std::min(count, IOV_MAX);
    ssize_t n = ::writev(fd_, vec, batch);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    size_t left = static_cast<size_t>(n);
    while (count > 0 && left >= vec->iov_len) {
      left -= vec->iov_len;
      ++vec;
      --count;
    }
    if (count > 0 && left > 0) {
      vec->iov_base = static_cast<uint8_t*>(vec->iov_base) + left;
      vec->iov_len -= left;
    }
  }
  return true;
}

bool AviWriter::WriteAll(const void* data, size_t length) {
  iovec v{const_cast<void*>(data), length};
  return length == 0 || WriteVector(&v, 1);
}

void AviWriter::CutBack() {
  // Drop a partial chunk so the file ends on a whole one and the next write
  // lands where the count says.
  if (::ftruncate(fd_, static_cast<off_t>(fileBytes_)) == 0) ::lseek(fd_, static_cast<off_t>(fileBytes_), SEEK_SET);
}

int AviWriter::AddFrame(const uint8_t* bgr, size_t stride) {
  if (!IsOpen() || finished_ || bgr == nullptr || stride < rowBytes_) return -1;
  const uint64_t after = fileBytes_ + 8 + frameBytes_;
  const uint64_t indexAfter = 8 + kIndexEntryBytes * (static_cast<uint64_t>(frames_) + 1);
  if (after + indexAfter > sizeLimit_) return -1;

  uint8_t chunk[8] = {'0', '0', 'd', 'b'};
  for (int i = 0; i < 4; ++i) chunk[4 + i] = static_cast<uint8_t>(frameBytes_ >> (8 * i));
  size_t n = 0;
  rows_[n++] = iovec{chunk, sizeof chunk};
  const size_t pad = paddedRow_ - rowBytes_;
  for (int y = height_ - 1; y >= 0; --y) {
    rows_[n++] = iovec{const_cast<uint8_t*>(bgr + static_cast<size_t>(y) * stride), rowBytes_};
    if (pad != 0) rows_[n++] = iovec{const_cast<uint8_t*>(kZeros), pad};
  }
  if (!WriteVector(rows_.data(), static_cast<int>(n))) {
    CutBack();
    return -1;
  }
  fileBytes_ = after;
  ++frames_;
  return 0;
}

int AviWriter::AddChunk(const char tag[4], const void* data, uint32_t length) {
  if (!IsOpen() || tag == nullptr || (data == nullptr && length != 0)) return -1;
  const uint64_t padded = length + (length & 1u);
  if (fileBytes_ + 8 + padded > sizeLimit_) return -1;
  uint8_t head[8];
  std::memcpy(head, tag, 4);
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  iovec v[3] = {{head, 8}, {const_cast<void*>(data), length}, {const_cast<uint8_t*>(kZeros), padded - length}};
  if (!WriteVector(v, 3)) {
    CutBack();
    return -1;
  }
  fileBytes_ += 8 + padded;
  return 0;
}

int AviWriter::CloseOutputFile() {
  if (!IsOpen() || finished_) return -1;
  const uint64_t moviBytes = fileBytes_ - (kHeaderBytes - 4);
  // The index is made from the frame count: every frame chunk has the same size,
  // so nothing per frame had to be kept while recording.
  std::vector<uint8_t> index(kIndexEntryBytes * frames_);
  for (uint32_t k = 0; k < frames_; ++k) {
    uint8_t* e = index.data() + kIndexEntryBytes * k;
    const uint32_t offset = static_cast<uint32_t>(4 + uint64_t{k} * (8 + uint64_t{frameBytes_}));
    const uint32_t words[4] = {0, AVIIF_KEYFRAME, offset, frameBytes_};
    std::memcpy(e, "00db", 4);
    for (int w = 1; w < 4; ++w) {
      for (int i = 0; i < 4; ++i) e[4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
    }
  }
  if (rateFromTime_ && frames_ > 0) {
    const double seconds = static_cast<double>(qz::CurrentClock().Now().count() - openedNs_) / 1e9;
    if (seconds > 0) fps_ = std::clamp(frames_ / seconds, 0.001, kMaxFps);
  }
  const bool indexed = AddChunk("idx1", index.data(), static_cast<uint32_t>(index.size())) == 0;
  // Without room for the index the frames are still there: the header gets the
  // true counts and no index flag, and readers find the frames by scanning.
  noIndex_ = !indexed;
  finished_ = true;
  if (!WriteHeaderAt0(frames_, fileBytes_, moviBytes)) return -1;
  if (::ftruncate(fd_, static_cast<off_t>(fileBytes_)) != 0) return -1;
  return indexed ? 0 : -1;
}

int AviWriter::Close() {
  if (!IsOpen()) return -1;
  int rc = CloseOutputFile();
  if (::close(fd_) != 0) rc = -1;
  fd_ = -1;
  rows_.clear();
  rows_.shrink_to_fit();
  return rc;
}

int AVI_add_chunk(AviWriter* writer, const char tag[4], const void* data, uint32_t length) {
  return writer == nullptr ? -1 : writer->AddChunk(tag, data, length);
}

int AVI_close_output_file(AviWriter* writer) { return writer == nullptr ? -1 : writer->CloseOutputFile(); }

int AVI_close(AviWriter* writer) { return writer == nullptr ? -1 : writer->Close(); }

}  // namespace qz::avi
