#pragma once
// CHistWnd: the histogram window. It copies frames (or takes still pictures)
// into jobs for its own HistogramWorker and draws the last result. Frames that
// find no free job in the pool are dropped, so the caller is never held up.
//
// Threads: UpdateFrame, UpdateImage, painting and the show flags belong to the
// user-interface thread; OnHistogramReady runs on the worker and only queues a
// repaint to the user-interface thread. mLock guards the pool, the result and
// mHasData; the worker's queue lock is never taken under it.
#include <QImage>
#include <QWidget>

#include <memory>
#include <mutex>
#include <vector>

#include "apps/shared/histogram_painter.h"
#include "apps/shared/histogram_worker.h"

namespace qz::app {

class CHistWnd : public QWidget {
 public:
  explicit CHistWnd(QWidget* parent = nullptr);
  ~CHistWnd() override;

  // Queues a BGR frame (3 bytes per pixel, rows packed). Dropped when no pool job
  // is free, or when size is not 3 x width x height.
  void UpdateFrame(const uint8_t* bgr, int size, int width, int height);
  // Queues a still picture; the job keeps its own immutable copy of it.
  void UpdateImage(const QImage& picture);

  // Called on the worker thread with each counted job.
  static void OnHistogramReady(const std::shared_ptr<ImageData>& job, const HistogramResult& result, void* owner);

  // The drawing of the current state into an image of the window's size.
  QImage Render() const;
  bool HasData() const;
  HistogramResult Result() const;
  size_t PoolSize() const;

  // Stops the worker (the window's end); later frames are dropped.
  void StopWorker();

  int mShowRed = 1;
  int mShowGreen = 1;
  int mShowBlue = 1;
  int mShowGray = 1;
  int mLogScale = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Draw(QImage* target) const;

  mutable std::mutex mLock;
  std::vector<std::shared_ptr<ImageData>> mPool;  // at most two frame jobs
  HistogramResult mResult{};
  int mHasData = 0;
  std::unique_ptr<HistogramWorker> mWorker;
};

}  // namespace qz::app
