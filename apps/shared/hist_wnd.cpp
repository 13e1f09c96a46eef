/*
 * Feeds frames and still pictures to a HistogramWorker and draws the last result it returned.
 * Frames reuse jobs from a small pool. UpdateFrame takes a job out, the worker's callback puts it
 * back, and an empty pool means the frame is dropped. Stills get a new job each time and are not
 * pooled. The callback stores the result under mLock and queues a repaint. Painting copies the
 * result under the same lock and draws unlocked.
 */
#include "apps/shared/hist_wnd.h"

#include <QMetaObject>
#include <QPainter>

#include <cstring>

#include "platform/gdi/qt/qpainter_dc.h"

namespace qz::app {

CHistWnd::CHistWnd(QWidget* parent) : QWidget(parent) {
  mPool.reserve(4);  // the pool cycles without allocating
  mPool.push_back(std::make_shared<ImageData>());
  mPool.push_back(std::make_shared<ImageData>());
  // The worker receives the static callback with this as its owner pointer, which OnHistogramReady
  // casts back.
  mWorker = std::make_unique<HistogramWorker>(&CHistWnd::OnHistogramReady, this);
}

// The destructor body runs before the members are destroyed, so the worker is stopped while mPool
// and mLock still exist.
CHistWnd::~CHistWnd() { StopWorker(); }

void CHistWnd::StopWorker() {
  if (mWorker) mWorker->Stop();
}

void CHistWnd::UpdateFrame(const uint8_t* bgr, int size, int width, int height) {
  if (bgr == nullptr || width <= 0 || height <= 0) return;
  // Computed in 64 bits: 40000 x 40000 x 3 is 4.8e9, past any int.
  const uint64_t expected = 3ull * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (size < 0 || static_cast<uint64_t>(size) != expected) return;
  std::shared_ptr<ImageData> job;
  {
    std::lock_guard<std::mutex> lock(mLock);
    // An empty pool means both frame jobs are with the worker, so this frame is dropped.
    if (mPool.empty()) return;
    job = std::move(mPool.front());
    mPool.erase(mPool.begin());
    // A job of the same size is overwritten in place. The two initial jobs are kImageDataEmpty, so
    // the first frames, and any size change, allocate a fresh job instead.
    if (job->mType == kImageDataFrame && job->mWidth == width && job->mHeight == height && job->mSize == size &&
        job->mData.size() == static_cast<size_t>(size)) {
      std::memcpy(job->mData.data(), bgr, static_cast<size_t>(size));
    } else {
      auto fresh = std::make_shared<ImageData>();
      fresh->mType = kImageDataFrame;
      fresh->mWidth = width;
      fresh->mHeight = height;
      fresh->mSize = size;
      fresh->mData.assign(bgr, bgr + size);
      job = std::move(fresh);
    }
  }
  mWorker->Post(std::move(job));
}

void CHistWnd::UpdateImage(const QImage& picture) {
  if (picture.isNull()) return;
  // Stills never come from the pool, and OnHistogramReady does not return them to it.
  auto job = std::make_shared<ImageData>();
  job->mType = kImageDataPicture;
  job->mWidth = picture.width();
  job->mHeight = picture.height();
  const QImage::Format f = picture.format();
  // RGB32 and ARGB32 are kept as an implicitly shared copy; any other format is converted to
  // RGB32.
  job->mPicture = (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32) ? picture
                                                                             : picture.convertToFormat(QImage::Format_RGB32);
  mWorker->Post(std::move(job));
}

void CHistWnd::OnHistogramReady(const std::shared_ptr<ImageData>& job, const HistogramResult& result, void* owner) {
  auto* self = static_cast<CHistWnd*>(owner);
  {
    std::lock_guard<std::mutex> lock(self->mLock);
    self->mResult = result;
    self->mHasData = 1;
    // Only frame jobs return to the pool, which keeps it to at most the two jobs it started with.
    if (job->mType == kImageDataFrame) self->mPool.push_back(job);
  }
  // The repaint is the user-interface thread's: it is queued there, and dropped
  // when the window is gone by then.
  QMetaObject::invokeMethod(self, [self] { self->update(); }, Qt::QueuedConnection);
}

bool CHistWnd::HasData() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mHasData != 0;
}

HistogramResult CHistWnd::Result() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mResult;
}

size_t CHistWnd::PoolSize() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPool.size();
}

void CHistWnd::Draw(QImage* target) const {
  qz::gdi::QPainterDc dc(target);
  // The show flags belong to the user-interface thread and are read without the lock.
  HistogramCurves curves{mShowRed != 0, mShowGreen != 0, mShowBlue != 0, mShowGray != 0, mLogScale != 0};
  std::unique_lock<std::mutex> lock(mLock);
  if (mHasData) {
    // The result is copied under the lock and painted after unlocking, so the worker is not held
    // up during drawing.
    const HistogramResult result = mResult;
    lock.unlock();
    PaintHistogram(dc, target->width(), target->height(), &result, curves);
  } else {
    lock.unlock();
    PaintHistogram(dc, target->width(), target->height(), nullptr, curves);
  }
}

QImage CHistWnd::Render() const {
  // At least 1 x 1, so a collapsed window still gives a valid image.
  QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  Draw(&image);
  return image;
}

void CHistWnd::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  const QImage image = Render();
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

}  // namespace qz::app
