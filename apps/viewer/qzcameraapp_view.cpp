#include "apps/viewer/qzcameraapp_view.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "apps/viewer/main_frame.h"
#include "apps/viewer/viewer_commands.h"
#include "apps/viewer/viewer_strings.h"
#include "apps/viewer/viewer_trace.h"
#include "platform/ui/command_router.h"
#include "platform/ui/ribbon.h"
#include "platform/ui/ui_text.h"

namespace qzcameraapp {
namespace {

// Side scale for an area percentage: 100 gives 1, 400 gives 2, 25 gives 0.5.
double Scale(int zoom) { return std::sqrt(zoom / 100.0); }

int ClampZoom(int zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

}  // namespace

CQZCameraAppView::CQZCameraAppView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // paintEvent fills every exposed pixel, either picture or background, so Qt need not clear the
  // viewport first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  // Printing gets an image only once a picture has been shown, and works on a copy of the back
  // buffer.
  printing_ = std::make_unique<qz::ui::ViewPrinting>(
      this, [this] { return imageShown_ != 0 ? backBuffer_.copy() : QImage(); },
      [this] { return imageShown_ != 0 && !backBuffer_.isNull(); });
  printing_->Register(*this);

  OnCommand(kCmdDrag, [this] {
    dragging_ = 0;
    dragMode_ = !dragMode_;
    RefreshCursor();
  });
  OnUpdate(kCmdDrag, [this](qz::ui::CmdUI& ui) {
    ui.Enable(imageShown_ != 0);
    ui.SetCheck(dragMode_ != 0);
  });
  OnCommand(kCmdZoomIn, [this] { ZoomCommand(std::min(zoom_ + 20, kMaxZoom)); });
  // Steps by 20 and never goes below 1: a zoom of 15 goes to 1.
  OnCommand(kCmdZoomOut, [this] { ZoomCommand(zoom_ - 20 <= 0 ? 1 : zoom_ - 20); });
  OnCommand(kCmdWindowSize, [this] { ZoomCommand(FitZoom()); });
  OnCommand(kCmdOriginalSize, [this] { ZoomCommand(100); });
  for (uint32_t id : {kCmdZoomIn, kCmdZoomOut}) {
    OnUpdate(id, [this](qz::ui::CmdUI& ui) { ui.Enable(imageShown_ != 0); });
  }
  OnUpdate(kCmdWindowSize, [this](qz::ui::CmdUI& ui) {
    ui.Enable(imageShown_ != 0);
    // Checked only while the current zoom equals what FitZoom gives for the present window size.
    ui.SetCheck(imageShown_ != 0 && FitZoom() == zoom_);
  });
  OnUpdate(kCmdOriginalSize, [this](qz::ui::CmdUI& ui) {
    ui.Enable(imageShown_ != 0);
    ui.SetCheck(imageShown_ != 0 && zoom_ == 100);
  });
  OnCommand(kCmdFullScreen, [this] {
    CMainFrame* frame = MainFrame();
    if (frame == nullptr) return;
    if (frame->IsFullScreen()) {
      frame->ExitFullScreen();
    } else {
      frame->EnterFullScreen();
    }
  });
  OnUpdate(kCmdFullScreen, [this](qz::ui::CmdUI& ui) {
    CMainFrame* frame = MainFrame();
    ui.SetCheck(frame != nullptr && frame->IsFullScreen());
  });
  OnCommand(kCmdViewClose, [this] {
    QWidget* frame = parentWidget();
    // Closed later: the command may come from this view's own menu.
    QMetaObject::invokeMethod(frame != nullptr ? frame : this, "close", Qt::QueuedConnection);
  });
}

CQZCameraAppView::~CQZCameraAppView() {
  printing_.reset();  // a preview goes while the back buffer it shows is still here
}

CMainFrame* CQZCameraAppView::MainFrame() const { return TheMainFrame(); }

QPoint CQZCameraAppView::ScrollPosition() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CQZCameraAppView::SetImageSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void CQZCameraAppView::UpdateScrollBars() {
  // A 1920x1080 image at zoom 400 gives a total of 3840x2160. In an 800x600 client the scroll
  // ranges are then 0..3040 and 0..1560.
  const double s = Scale(zoom_);
  total_ = QSize(static_cast<int>(width_ * s), static_cast<int>(height_ * s));
  const QSize client = viewport()->size();
  horizontalScrollBar()->setPageStep(std::max(1, client.width()));
  verticalScrollBar()->setPageStep(std::max(1, client.height()));
  // A single step is a tenth of the client, and at least 1 so that an empty viewport still has a
  // usable step.
  horizontalScrollBar()->setSingleStep(std::max(1, client.width() / 10));
  verticalScrollBar()->setSingleStep(std::max(1, client.height() / 10));
  horizontalScrollBar()->setRange(0, std::max(0, total_.width() - client.width()));
  verticalScrollBar()->setRange(0, std::max(0, total_.height() - client.height()));
}

void CQZCameraAppView::UpdateZoom(int redraw) {
  UpdateScrollBars();
  UpdateNavigationRect();
  // A redraw also marks the picture as shown, which enables the zoom, drag and print commands.
  if (redraw != 0) {
    imageShown_ = 1;
    viewport()->update();
  }
}

void CQZCameraAppView::SetZoom(int zoom, int redraw) {
  // An unchanged zoom does nothing, not even the redraw.
  if (zoom == zoom_) return;
  zoom_ = zoom;
  UpdateZoom(redraw);
}

void CQZCameraAppView::CreateBackBuffer() {
  UpdateScrollBars();
  RecreateBackBuffer();
}

void CQZCameraAppView::RecreateBackBuffer() {
  // With no image size the buffer is dropped and BackBufferReady() reports false, so the grab
  // thread finds no buffer to write into.
  if (width_ <= 0 || height_ <= 0) {
    backBuffer_ = QImage();
    backBufferReady_ = false;
    return;
  }
  backBuffer_ = QImage(width_, height_, QImage::Format_RGB32);
  backBuffer_.fill(Qt::black);
  backBufferReady_ = !backBuffer_.isNull();
}

int CQZCameraAppView::FitZoom() const {
  if (width_ <= 0 || height_ <= 0) return 100;
  const QSize client = viewport()->size();
  // The smaller of the two side ratios makes the whole picture fit. It is squared because zoom is
  // an area percentage: a 960x540 client and a 1920x1080 image give 0.5, so zoom 25.
  const double ratio = std::min(static_cast<double>(client.width()) / width_,
                                static_cast<double>(client.height()) / height_);
  // In floating point until the end: a huge ratio must not overflow the int.
  const double zoom = std::clamp(ratio * ratio * 100.0, static_cast<double>(kMinZoom), static_cast<double>(kMaxZoom));
  // Truncates, so the fitted picture never ends up larger than the client.
  return static_cast<int>(zoom);
}

void CQZCameraAppView::ZoomAt(int zoom, QPoint p) {
  zoom = ClampZoom(zoom);
  if (zoom == zoom_) return;
  const QPoint scroll = ScrollPosition();
  const double s0 = Scale(zoom_);
  // The image pixel under p at the old scale. For example, scroll 0, p.x 100 and zoom 100 give ix
  // 100.
  const double ix = (scroll.x() + p.x()) / s0;
  const double iy = (scroll.y() + p.y()) / s0;
  SetZoom(zoom, 1);
  const double s1 = Scale(zoom_);
  const QSize client = viewport()->size();
  // The scroll that brings the same image pixel back under p. At zoom 400 (scale 2), x is 200 -
  // 100 = 100.
  int x = static_cast<int>(s1 * ix) - p.x();
  // A scroll outside the picture, or a picture narrower than the client, falls back to the left or
  // top edge.
  if (x < 0 || x >= total_.width() || total_.width() < client.width()) x = 0;
  int y = static_cast<int>(s1 * iy) - p.y();
  if (y < 0 || y >= total_.height() || total_.height() < client.height()) y = 0;
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
  imageShown_ = 1;
  viewport()->update();
  // Keeps the main frame's zoom display in step with this view.
  if (CMainFrame* frame = MainFrame()) frame->SetZoom(zoom_);
}

void CQZCameraAppView::ZoomCommand(int zoom) {
  // Zooms about anchor_, the point where the context menu last opened, or (0,0) when the menu has
  // never opened.
  if (zoom != zoom_) ZoomAt(zoom, anchor_);
}

void CQZCameraAppView::ScrollToPercent(QPoint percent) {
  // A percentage of the zoomed size: 50 of 3840 gives 1920, which the scroll bar clamps to its
  // range.
  horizontalScrollBar()->setValue(percent.x() * total_.width() / 100);
  verticalScrollBar()->setValue(percent.y() * total_.height() / 100);
}

void CQZCameraAppView::UpdateNavigationRect() {
  // Returns early on a zero total_ so that the divisions below never divide by zero.
  if (total_.width() == 0 || total_.height() == 0) return;
  const QPoint s = ScrollPosition();
  const QSize c = viewport()->size();
  const int tw = total_.width();
  const int th = total_.height();
  // The visible part as percentages of the zoomed picture. Scroll 1000, client 800 and total 3840
  // give left 26 and right 46. The clamp keeps the values at 100 when the client is wider than the
  // picture.
  const int left = std::min(s.x() * 100 / tw, 100);
  const int top = std::min(s.y() * 100 / th, 100);
  const int right = std::min((c.width() + s.x()) * 100 / tw, 100);
  const int bottom = std::min((c.height() + s.y()) * 100 / th, 100);
  CMainFrame* frame = MainFrame();
  if (frame != nullptr && frame->navigationVisibleRect) frame->navigationVisibleRect(left, top, right, bottom);
}

void CQZCameraAppView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect();
  const QPoint scroll = ScrollPosition();
  QRect picture;
  if (GetDocument() != nullptr && imageShown_ != 0 && !backBuffer_.isNull() && total_.width() > 0 &&
      total_.height() > 0) {
    // The exposed part of the zoomed picture, and the part of the back buffer it
    // shows: only that is scaled (nearest pixel, as COLORONCOLOR does).
    picture = QRect(QPoint(0, 0), total_).translated(-scroll).intersected(exposed);
    if (!picture.isEmpty()) {
      // Back-buffer pixels per client pixel: 0.5 at zoom 400, where the picture is twice the
      // image's width.
      const double sx = static_cast<double>(width_) / total_.width();
      const double sy = static_cast<double>(height_) / total_.height();
      const QRectF source((picture.x() + scroll.x()) * sx, (picture.y() + scroll.y()) * sy, picture.width() * sx,
                          picture.height() * sy);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.drawImage(QRectF(picture), backBuffer_, source);
    }
  }
  // The rest of the exposed area is background.
  const QRegion rest = QRegion(exposed).subtracted(QRegion(picture));
  // Needed because WA_OpaquePaintEvent leaves the uncovered area unpainted otherwise.
  for (const QRect& r : rest) painter.fillRect(r, palette().color(QPalette::Dark));
}

void CQZCameraAppView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The scroll ranges and page steps depend on the client size, so they are recomputed on every
  // resize.
  UpdateScrollBars();
  UpdateNavigationRect();
}

// Instead of moving pixels, the whole viewport is repainted, since paintEvent takes the offset
// from the scroll bars.
void CQZCameraAppView::scrollContentsBy(int, int) {
  UpdateNavigationRect();
  viewport()->update();
}

void CQZCameraAppView::RefreshCursor() {
  if (dragMode_ == 0) {
    viewport()->unsetCursor();
  } else {
    viewport()->setCursor(dragging_ != 0 ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
  }
}

void CQZCameraAppView::mousePressEvent(QMouseEvent* event) {
  if (dragMode_ != 0 && event->button() == Qt::LeftButton) {
    lastDrag_ = event->position().toPoint();
    dragging_ = 1;
    RefreshCursor();
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void CQZCameraAppView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const QPoint s = ScrollPosition();
  // Reports the point in the zoomed picture, that is scroll plus client position, not in image
  // pixels.
  if (CMainFrame* frame = MainFrame()) frame->SetCoordinate(p.x() + s.x(), p.y() + s.y());
  if (dragMode_ != 0 && dragging_ != 0) {
    // Moves the picture with the pointer: dragging 10 pixels to the right lowers the scroll value
    // by 10.
    horizontalScrollBar()->setValue(lastDrag_.x() + s.x() - p.x());
    verticalScrollBar()->setValue(lastDrag_.y() + s.y() - p.y());
    UpdateNavigationRect();
    lastDrag_ = p;
  }
}

void CQZCameraAppView::mouseReleaseEvent(QMouseEvent* event) {
  if (dragMode_ != 0 && event->button() == Qt::LeftButton) {
    dragging_ = 0;
    RefreshCursor();
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void CQZCameraAppView::wheelEvent(QWheelEvent* event) {
  // Without Ctrl the wheel scrolls as usual, and only the navigation rectangle is refreshed.
  if ((event->modifiers() & Qt::ControlModifier) == 0) {
    QAbstractScrollArea::wheelEvent(event);
    UpdateNavigationRect();
    return;
  }
  // One standard notch of 120 eighths of a degree changes the zoom by 12.
  int zoom = zoom_ + event->angleDelta().y() / 10;
  if (zoom > kMaxZoom) zoom = kMaxZoom;
  if (zoom <= 0) zoom = 1;
  const QPoint p = event->position().toPoint();
  // Zooms about the pointer, and only while the pointer is inside the viewport.
  if (zoom != zoom_ && viewport()->rect().contains(p)) ZoomAt(zoom, p);
  event->accept();
}

void CQZCameraAppView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_I || key == Qt::Key_O) {
    // At zoom 100 and above the step is 20. Below that it grows with the zoom and is at least 1:
    // zoom 50 gives 1 and zoom 99 gives 3.
    const int step = zoom_ >= 100 ? 20 : std::max(1, static_cast<int>(std::pow(1.01623, zoom_) - 1));
    int zoom = key == Qt::Key_I ? std::min(zoom_ + step, kMaxZoom) : zoom_ - step;
    if (zoom <= 0) zoom = 1;
    const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
    if (zoom != zoom_ && viewport()->rect().contains(cursor)) {
      ZoomAt(zoom, cursor);
      if (key == Qt::Key_O) ViewerTrace("%d,%d\r\n", cursor.x(), cursor.y());
    }
  }
  // The key is always passed on to the base class, so scrolling keys still work.
  QAbstractScrollArea::keyPressEvent(event);
}

void CQZCameraAppView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Shows this view's zoom in the main frame whenever the view gains focus.
  if (CMainFrame* frame = MainFrame()) frame->SetZoom(zoom_);
}

QMenu* CQZCameraAppView::BuildContextMenu() {
  auto* menu = new QMenu(this);
  // A 0 marks a separator.
  const uint32_t entries[] = {kCmdDrag,    kCmdCameraSettings, 0,          kCmdZoomIn,    kCmdZoomOut, kCmdWindowSize,
                              kCmdOriginalSize, kCmdFullScreen, 0, kCmdViewClose, kCmdAppAbout};
  for (uint32_t id : entries) {
    if (id == 0) {
      menu->addSeparator();
      continue;
    }
    // 57664 is "Help(&H)" in this menu.
    const QString text = qz::ui::Text(id == kCmdAppAbout ? kTextHelpMenu : id);
    QAction* action = qz::ui::MakeCommandAction(id, text, menu, id == kCmdDrag || id == kCmdWindowSize ||
                                                                     id == kCmdOriginalSize || id == kCmdFullScreen);
    menu->addAction(action);
    const qz::ui::CmdUI state = [&] {
      if (CMainFrame* frame = MainFrame()) {
        // Queried through the main frame's chain, so commands handled beyond the view (camera
        // settings, About) show their real state.
        qz::ui::CommandRouter router([frame, this] { return frame->ChainFor(this); }, 0);
        return router.Query(id);
      }
      qz::ui::CmdUI ui;
      ui.id = id;
      // Without a frame, an entry is enabled when the view has an update handler or a command
      // handler for it.
      ui.enabled = HandleUpdate(ui) || HasCommand(id);
      return ui;
    }();
    action->setEnabled(state.enabled);
    if (action->isCheckable()) action->setChecked(state.checked);
    QObject::connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  }
  return menu;
}

bool CQZCameraAppView::RunCommand(uint32_t id) {
  if (CMainFrame* frame = MainFrame()) {
    // Without a frame, only this view's own handlers can run the command.
    qz::ui::CommandRouter router([frame, this] { return frame->ChainFor(this); }, 0);
    return router.Execute(id);
  }
  return HandleCommand(id);
}

void CQZCameraAppView::contextMenuEvent(QContextMenuEvent* event) {
  // The anchor is set before the menu is built, so zoom commands picked from the menu zoom about
  // the point that was clicked.
  anchor_ = viewport()->mapFromGlobal(event->globalPos());
  QMenu* menu = BuildContextMenu();
  // Freed when it closes, because BuildContextMenu leaves ownership with its caller.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace qzcameraapp
