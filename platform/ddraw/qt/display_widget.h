#pragma once
// A widget that shows what a camera's presenter blits into it. Its target is
// the window handle handed to the camera; presents come from the camera's
// threads and only hand the finished picture over under a lock, and the GUI
// thread paints it. Unbind the camera (or close it) before the widget goes away.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <mutex>

#include "platform/ddraw/target.h"

namespace qz::ddraw {

class DisplayWidget;

// The target side: client size as the GUI thread last saw it, and the picture.
class WidgetTarget : public Target {
 public:
  explicit WidgetTarget(DisplayWidget* widget);
  // Client area at (0, 0): the widget's own coordinates stand for the screen's.
  gdi::Rect ClientRect() const override;

  // GUI thread.
  void SetClientSize(int width, int height);
  void Detach();
  QImage Picture() const;  // a copy of the last picture
  // Draws the last picture at the top-left corner, under the lock (no copy).
  void PaintPicture(QPainter& painter) const;

 protected:
  void Presented(const uint32_t* pixels, int width, int height) override;

 private:
  mutable std::mutex mutex_;
  DisplayWidget* widget_;
  int width_ = 0;
  int height_ = 0;
  QImage picture_;  // Format_RGB32, reused while the size stays
};

class DisplayWidget : public QWidget {
 public:
  explicit DisplayWidget(QWidget* parent = nullptr);
  ~DisplayWidget() override;

  // The handle for CameraSetDisplayWindow.
  Target* DisplayTarget() { return target_.get(); }
  WidgetTarget* Window() { return target_.get(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<WidgetTarget> target_;
};

}  // namespace qz::ddraw
