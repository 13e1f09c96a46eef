/*
 * Computes red, green, blue and gray histograms of a job, and runs that work on one background
 * thread fed by a one-slot queue. Post replaces any waiting job and sets an auto-reset wake flag.
 * HistogramThreadProc waits on that flag, takes the queued job under mQueueLock, counts it into
 * mResult with ComputeHistogram outside the lock, and hands it to the callback. Stop queues a
 * marker job of type kImageDataStop the same way and then joins, so a job already being counted is
 * still reported before the thread ends.
 */
#include "apps/shared/histogram_worker.h"

#include <algorithm>
#include <cstring>

namespace qz::app {

namespace {

// Counts a frame into four partial sets of bins per colour half by half: two
// samples side by side land in different tables, so two equal neighbours do not
// wait on each other's increment.
void CountFrame(const ImageData& job, HistogramResult* result) {
  const int64_t width = job.mWidth;
  const int64_t height = job.mHeight;
  const uint8_t* data = job.mData.data();
  // Indexed [partial][channel][level], with channels in the order red, green, blue, gray; the two
  // partials are summed into the result at the end.
  uint32_t bins[2][4][256] = {};
  for (int64_t y = 0; y < height; y += 2) {
    const uint32_t w = (y == height - 1) ? 2 : 4;  // only an odd height has its last row sampled alone
    // Pixels are 3 bytes in blue, green, red order with no row padding; the size check in
    // ComputeHistogram makes height such rows readable.
    const uint8_t* row = data + 3 * y * width;
    int64_t x = 0;
    // Each pass samples pixel x and pixel x + 2 (bytes 6 to 8 on). For example, width 4 takes
    // pixels 0 and 2, while width 2 leaves pixel 0 to the tail loop.
    for (; x + 2 < width; x += 4) {
      const uint8_t* p = row + 3 * x;
      const uint32_t b0 = p[0], g0 = p[1], r0 = p[2];
      const uint32_t b1 = p[6], g1 = p[7], r1 = p[8];
      bins[0][0][r0] += w;
      bins[0][1][g0] += w;
      bins[0][2][b0] += w;
      bins[0][3][HistogramGray(r0, g0, b0)] += w;
      bins[1][0][r1] += w;
      bins[1][1][g1] += w;
      bins[1][2][b1] += w;
      bins[1][3][HistogramGray(r1, g1, b1)] += w;
    }
    // Takes a last sampled pixel with no partner two places to the right, e.g. pixel 4 of a row 5
    // or 6 wide.
    for (; x < width; x += 2) {
      const uint8_t* p = row + 3 * x;
      const uint32_t b = p[0], g = p[1], r = p[2];
      bins[0][0][r] += w;
      bins[0][1][g] += w;
      bins[0][2][b] += w;
      bins[0][3][HistogramGray(r, g, b)] += w;
    }
  }
  for (int i = 0; i < 256; ++i) {
    result->mRed[i] = bins[0][0][i] + bins[1][0][i];
    result->mGreen[i] = bins[0][1][i] + bins[1][1][i];
    result->mBlue[i] = bins[0][2][i] + bins[1][2][i];
    result->mGray[i] = bins[0][3][i] + bins[1][3][i];
  }
}

// Counts each pixel of the overlap of the picture and the job's width and height once, adding to
// the result already zeroed. The caller has checked for a 32-bit format, so each scan line reads
// as QRgb values.
void CountPicture(const ImageData& job, HistogramResult* result) {
  const QImage& picture = job.mPicture;
  const int width = std::min(job.mWidth, picture.width());
  const int height = std::min(job.mHeight, picture.height());
  for (int y = 0; y < height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const uint32_t r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
      ++result->mRed[r];
      ++result->mGreen[g];
      ++result->mBlue[b];
      ++result->mGray[HistogramGray(r, g, b)];
    }
  }
}

}  // namespace

bool ComputeHistogram(const ImageData& job, HistogramResult* result) {
  // Zeroed before any check, so a refused job leaves an all-zero result.
  std::memset(result, 0, sizeof(*result));
  if (job.mWidth <= 0 || job.mHeight <= 0) return false;
  if (job.mType == kImageDataFrame) {
    // A frame job is built only with a buffer of 3 x width x height bytes; a
    // shorter one is not read.
    if (job.mData.size() < static_cast<uint64_t>(job.mWidth) * static_cast<uint64_t>(job.mHeight) * 3) return false;
    CountFrame(job, result);
  } else if (job.mType == kImageDataPicture) {
    const QImage::Format f = job.mPicture.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32) return false;
    CountPicture(job, result);
  } else {
    return false;
  }
  // mMaximum is the largest of the 1024 values read from mRed onward, for either job type.
  uint32_t maximum = 0;
  const uint32_t* all = result->mRed;
  for (int i = 0; i < 1024; ++i) maximum = std::max(maximum, all[i]);
  result->mMaximum = maximum;
  // This is the job's width x height even when the picture is smaller, truncated to 32 bits.
  result->mPixelCount = static_cast<uint32_t>(static_cast<uint64_t>(job.mWidth) * static_cast<uint64_t>(job.mHeight));
  return true;
}

// The thread starts in the body, after every member is built, because it reads the wake flag and
// queue at once.
HistogramWorker::HistogramWorker(Callback callback, void* owner) : mCallback(callback), mOwner(owner) {
  mQueue.reserve(2);
  mThread = std::thread([this] { HistogramThreadProc(); });
}

HistogramWorker::~HistogramWorker() { Stop(); }

void HistogramWorker::Signal() {
  {
    std::lock_guard<std::mutex> lock(mWakeLock);
    mWakeSignalled = true;
  }
  mWakeCv.notify_one();
}

// Blocks until Signal has run since the last wake, then clears the flag; several Signals before
// one wake collapse into it. Always returns true.
bool HistogramWorker::WaitForWake() {
  std::unique_lock<std::mutex> lock(mWakeLock);
  mWakeCv.wait(lock, [this] { return mWakeSignalled; });
  mWakeSignalled = false;  // auto-reset
  return true;
}

// The replaced job moves into discarded, so its last reference, with any buffer it owns, is
// dropped only after the queue lock is released.
void HistogramWorker::Post(std::shared_ptr<ImageData> job) {
  std::shared_ptr<ImageData> discarded;
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (!mQueue.empty()) discarded = std::move(mQueue.front());
    mQueue.clear();
    mQueue.push_back(std::move(job));
  }
  Signal();
  // The discarded job is released here, outside the lock.
}

// The joinable check makes a second call, or the destructor's call after Stop, return at once. The
// marker replaces any waiting job, so only the one being counted is still reported.
void HistogramWorker::Stop() {
  if (!mThread.joinable()) return;
  auto stop = std::make_shared<ImageData>();
  stop->mType = kImageDataStop;
  std::shared_ptr<ImageData> discarded;
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (!mQueue.empty()) discarded = std::move(mQueue.front());
    mQueue.clear();
    mQueue.push_back(std::move(stop));
  }
  Signal();
  mStop.store(1);
  mThread.join();
  std::lock_guard<std::mutex> lock(mQueueLock);
  mQueue.clear();
}

// mStop is checked before each wait, so a thread that finishes a job after Stop ends without
// waiting; a wake that finds the queue empty loops back.
void HistogramWorker::HistogramThreadProc() {
  for (;;) {
    if (mStop.load()) return;
    if (!WaitForWake()) return;
    std::shared_ptr<ImageData> job;
    {
      std::lock_guard<std::mutex> lock(mQueueLock);
      if (mQueue.empty()) continue;
      job = std::move(mQueue.front());
      mQueue.erase(mQueue.begin());
    }
    if (job->mType == kImageDataStop) return;
    // mResult is overwritten by the next job, so the callback may use it only during the call; a
    // refused job is not reported.
    if (ComputeHistogram(*job, &mResult) && mCallback) mCallback(job, mResult, mOwner);
  }
}

}  // namespace qz::app
