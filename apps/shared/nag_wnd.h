#pragma once
// CNagWnd: the navigation window: a red rectangle over the thumbnail marking the
// part of the picture the view shows (in percent of the picture), which the user
// drags to scroll the view. CImageNagWnd adds the thumbnail itself.
//
// Nothing is computed while the client area has a zero side: the rectangle keeps
// its pixels and a drag reports nothing, so no percentage is ever divided by 0.
#include <QImage>
#include <QWidget>

#include <functional>

#include "platform/gdi/gdi_types.h"

namespace qz::app {

// mFrame from percentages of a w x h client area (integer, truncated); false and
// nothing computed when a side is 0.
bool NavFrameFromPercent(const qz::gdi::Rect& percent, int w, int h, qz::gdi::Rect* frame);
// Moves the frame by (dx, dy) and keeps it inside w x h with its size.
qz::gdi::Rect NavMoveFrame(const qz::gdi::Rect& frame, int dx, int dy, int w, int h);
// Percentages of a frame; false when a side is 0.
bool NavPercentFromFrame(const qz::gdi::Rect& frame, int w, int h, qz::gdi::Rect* percent);

class CNagWnd : public QWidget {
 public:
  // Where a drag sends the rectangle in percent: the program's view (measurement
  // program) or the active view of the main window (viewer); may be empty.
  using ScrollToPercent = std::function<void(const qz::gdi::Rect& percent)>;

  explicit CNagWnd(QWidget* parent = nullptr);

  void SetScrollTarget(ScrollToPercent target) { mScroll = std::move(target); }
  // The view's visible part in percent.
  void SetVisibleRect(const qz::gdi::Rect* percent);

  const qz::gdi::Rect& Frame() const { return mFrame; }
  const qz::gdi::Rect& Percent() const { return mPercent; }
  bool Tracking() const { return mTracking != 0; }

  // Mouse handling by client coordinates (the Qt events call these).
  void LeftButtonDown(int x, int y);
  void MouseMoveTo(int x, int y);
  void LeftButtonUp();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void DrawFrame(QImage* target) const;

  qz::gdi::Rect mPercent{0, 0, 0, 0};
  qz::gdi::Rect mFrame{0, 0, 100, 60};
  int mTracking = 0;
  qz::gdi::Point mLastPoint{0, 0};
  ScrollToPercent mScroll;
};

// The thumbnail: a client-sized copy of the last picture with the rectangle over
// it; a resize scales the copy to the new client size until the next picture
// comes. Nothing is drawn before the first picture. The source picture is not
// kept, so the view that hands it in keeps sole use of its buffer.
class CImageNagWnd : public CNagWnd {
 public:
  explicit CImageNagWnd(QWidget* parent = nullptr);

  // Copies the source picture (width x height pixels of it) into the thumbnail.
  void SetImage(const QImage& source, int width, int height);
  // What the window shows now (thumbnail and rectangle); null before a picture.
  QImage Render() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage mBitmap;  // client-sized thumbnail
};

}  // namespace qz::app
