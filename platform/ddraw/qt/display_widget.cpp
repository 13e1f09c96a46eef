/*
 * Joins a Qt widget to the presenter. WidgetTarget takes each finished picture on the presenting
 * thread, converts it into a QImage under its mutex, and posts an update to the widget. The
 * widget's paintEvent then draws that image on the GUI thread. The client size reported to the
 * presenter comes from resizeEvent, and the destructor detaches the target so that a later present
 * posts nothing.
 */
#include "platform/ddraw/qt/display_widget.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cstring>

namespace qz::ddraw {

WidgetTarget::WidgetTarget(DisplayWidget* widget) : widget_(widget) {}

gdi::Rect WidgetTarget::ClientRect() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Reports width_ and height_ as last stored by SetClientSize, which is zero before the first
  // call.
  return gdi::Rect{0, 0, width_, height_};
}

void WidgetTarget::SetClientSize(int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  width_ = width;
  height_ = height;
}

void WidgetTarget::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  widget_ = nullptr;
}

QImage WidgetTarget::Picture() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // copy() makes a deep copy, so the caller's image shares no pixels with one the next present
  // overwrites.
  return picture_.copy();
}

void WidgetTarget::PaintPicture(QPainter& painter) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
}

void WidgetTarget::Presented(const uint32_t* pixels, int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The image is reallocated only when the size changes. A zero or negative size gives a null
  // image, and the loop below then runs no rows.
  if (picture_.width() != width || picture_.height() != height) {
    picture_ = width > 0 && height > 0 ? QImage(width, height, QImage::Format_RGB32) : QImage();
  }
  for (int y = 0; y < picture_.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(picture_.scanLine(y));
    const uint32_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    // The source's top byte is zero (0x00RRGGBB), while Format_RGB32 expects 0xFF there, so the
    // alpha byte is forced to opaque.
    for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | src[x];
  }
  // Posted, never called: the present runs on a camera thread, painting on the
  // GUI thread. The widget cannot go away meanwhile: its destructor detaches it
  // under this lock first.
  if (widget_ != nullptr) QMetaObject::invokeMethod(widget_, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

DisplayWidget::DisplayWidget(QWidget* parent) : QWidget(parent), target_(std::make_unique<WidgetTarget>(this)) {
  // Qt does not erase the background before painting, because paintEvent fills the whole rect
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Seeds the target's size before the first resize event arrives.
  target_->SetClientSize(width(), height());
}

DisplayWidget::~DisplayWidget() { target_->Detach(); }

void DisplayWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The white fill covers any area the picture does not reach, for example after the widget grows
  // and before the next present.
  painter.fillRect(rect(), Qt::white);
  target_->PaintPicture(painter);
}

void DisplayWidget::resizeEvent(QResizeEvent* event) {
  target_->SetClientSize(event->size().width(), event->size().height());
  QWidget::resizeEvent(event);
}

}  // namespace qz::ddraw
