/*
 * Keeps the navigation rectangle both in percent of the client area (mPercent) and in pixels
 * (mFrame), converting with the three free functions. SetVisibleRect and resizes turn percent into
 * pixels. A left-button drag that starts inside the rectangle moves mFrame within the client area
 * and reports its new percent to the scroll target. CImageNagWnd paints a copy of its thumbnail
 * with the rectangle on top.
 */
#include "apps/shared/nag_wnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/gdi/qt/qpainter_dc.h"

namespace qz::app {

using qz::gdi::Rect;

bool NavFrameFromPercent(const Rect& p, int w, int h, Rect* frame) {
  if (w <= 0 || h <= 0) return false;
  *frame = Rect{w * p.left / 100, h * p.top / 100, w * p.right / 100, h * p.bottom / 100};
  return true;
}

Rect NavMoveFrame(const Rect& frame, int dx, int dy, int w, int h) {
  const int fw = frame.Width();
  const int fh = frame.Height();
  Rect r{frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy};
  // Each clamp keeps the frame's size: a frame spanning 10..60 moved by -30 starts at -20 and
  // becomes 0..50. When the frame is wider than w, the right clamp runs last and sets left to w -
  // fw.
  if (r.left < 0) {
    r.left = 0;
    r.right = fw;
  }
  if (r.right > w) {
    r.right = w;
    r.left = w - fw;
  }
  if (r.top < 0) {
    r.top = 0;
    r.bottom = fh;
  }
  if (r.bottom > h) {
    r.bottom = h;
    r.top = h - fh;
  }
  return r;
}

bool NavPercentFromFrame(const Rect& f, int w, int h, Rect* percent) {
  if (w <= 0 || h <= 0) return false;
  *percent = Rect{f.left * 100 / w, f.top * 100 / h, f.right * 100 / w, f.bottom * 100 / h};
  return true;
}

CNagWnd::CNagWnd(QWidget* parent) : QWidget(parent) {
  // The static control it stands for gets the notify style: it takes the mouse.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Without mouse tracking, Qt sends move events only while a button is held.
  setMouseTracking(false);
}

void CNagWnd::SetVisibleRect(const Rect* percent) {
  if (percent == nullptr) return;
  mPercent = *percent;
  NavFrameFromPercent(mPercent, width(), height(), &mFrame);
  update();
}

void CNagWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // mPercent changes only in SetVisibleRect, so a resize places the rectangle at the last percent
  // handed in, not where a drag left it.
  NavFrameFromPercent(mPercent, width(), height(), &mFrame);
  update();
}

void CNagWnd::LeftButtonDown(int x, int y) {
  // Only a press inside the rectangle, with the right and bottom edges excluded, starts a drag.
  if (x >= mFrame.left && x < mFrame.right && y >= mFrame.top && y < mFrame.bottom) {
    mLastPoint = qz::gdi::Point{x, y};
    mTracking = 1;
  }
}

void CNagWnd::MouseMoveTo(int x, int y) {
  if (!mTracking) return;
  const int w = width();
  const int h = height();
  if (w <= 0 || h <= 0) return;
  // The move is the cursor's step since the last event; mLastPoint follows the cursor even when a
  // clamp held the frame back.
  mFrame = NavMoveFrame(mFrame, x - mLastPoint.x, y - mLastPoint.y, w, h);
  mLastPoint = qz::gdi::Point{x, y};
  update();
  Rect percent;
  if (NavPercentFromFrame(mFrame, w, h, &percent) && mScroll) mScroll(percent);
}

void CNagWnd::LeftButtonUp() {
  if (!mTracking) return;
  mTracking = 0;
}

void CNagWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftButtonDown(event->position().toPoint().x(), event->position().toPoint().y());
  QWidget::mousePressEvent(event);
}

void CNagWnd::mouseMoveEvent(QMouseEvent* event) {
  MouseMoveTo(event->position().toPoint().x(), event->position().toPoint().y());
}

void CNagWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftButtonUp();
}

void CNagWnd::DrawFrame(QImage* target) const {
  qz::gdi::QPainterDc dc(target);
  qz::gdi::ScopedPen pen(dc, qz::gdi::SolidPen(1, 0x000000FF));
  qz::gdi::ScopedBrush brush(dc, qz::gdi::NullBrush());
  dc.Rectangle(mFrame.left, mFrame.top, mFrame.right, mFrame.bottom);
}

void CNagWnd::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  QImage image(width(), height(), QImage::Format_RGB32);
  image.fill(palette().color(backgroundRole()));
  DrawFrame(&image);
  QPainter(this).drawImage(0, 0, image);
}

CImageNagWnd::CImageNagWnd(QWidget* parent) : CNagWnd(parent) {}

void CImageNagWnd::SetImage(const QImage& source, int width, int height) {
  const int w = this->width();
  const int h = this->height();
  if (source.isNull() || width <= 0 || height <= 0 || w <= 0 || h <= 0) return;
  if (mBitmap.width() != w || mBitmap.height() != h) mBitmap = QImage(w, h, QImage::Format_RGB32);
  QPainter painter(&mBitmap);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);  // colour on colour: no blending
  // Stretches the first width x height pixels of the source, limited to its own size, over the
  // whole client area.
  painter.drawImage(QRect(0, 0, w, h), source, QRect(0, 0, std::min(width, source.width()), std::min(height, source.height())));
  painter.end();
  update();
}

void CImageNagWnd::resizeEvent(QResizeEvent* event) {
  CNagWnd::resizeEvent(event);
  if (mBitmap.isNull() || width() <= 0 || height() <= 0) return;
  mBitmap = mBitmap.scaled(width(), height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage CImageNagWnd::Render() const {
  if (mBitmap.isNull()) return QImage();
  // Drawing on a copy keeps the rectangle out of mBitmap, so earlier positions do not pile up.
  QImage image = mBitmap.copy();
  DrawFrame(&image);
  return image;
}

void CImageNagWnd::paintEvent(QPaintEvent*) {
  const QImage image = Render();
  if (image.isNull()) return;
  QPainter(this).drawImage(0, 0, image);
}

}  // namespace qz::app
