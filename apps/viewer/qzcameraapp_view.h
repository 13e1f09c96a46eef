#pragma once
// CQZCameraAppView: the scrolling image view under every camera window. It keeps
// the current picture in a back buffer of the image's own size and paints it
// scaled by the zoom, an area percentage 1..800 drawn at sqrt(zoom / 100), so 400
// is twice the width and 25 half. Keys I and O, Ctrl+wheel, menu 326 and the main
// frame's zoom controls zoom; drag mode moves the picture.
//
// Only the exposed part of the window is painted, straight from the back buffer
// at the zoom (no scaled copy of the whole picture per frame).
#include <QAbstractScrollArea>
#include <QImage>
#include <QMenu>
#include <QPoint>

#include <atomic>
#include <memory>

#include "platform/ui/document.h"
#include "platform/ui/printing.h"

namespace qzcameraapp {

class CMainFrame;

class CQZCameraAppView : public QAbstractScrollArea, public qz::ui::View {
 public:
  explicit CQZCameraAppView(QWidget* parent = nullptr);
  ~CQZCameraAppView() override;

  QWidget* Widget() override { return this; }

  virtual void UpdateZoom(int redraw);
  virtual void SetZoom(int zoom, int redraw);
  void CreateBackBuffer();
  void ZoomAt(int zoom, QPoint client);
  int FitZoom() const;
  void ScrollToPercent(QPoint percent);
  void UpdateNavigationRect();

  int Zoom() const { return zoom_; }
  bool ImageShown() const { return imageShown_ != 0; }
  int ImageWidth() const { return width_; }
  int ImageHeight() const { return height_; }
  bool DragMode() const { return dragMode_ != 0; }
  // Scroll position and total (zoomed) size.
  QPoint ScrollPosition() const;
  QSize TotalSize() const { return total_; }
  // The menu's zoom anchor (client point where the menu opened).
  void SetAnchor(QPoint client) { anchor_ = client; }
  // Menu 326, its entries carrying their command ids (owned by the caller).
  QMenu* BuildContextMenu();
  // The back buffer (GUI thread).
  const QImage& BackBuffer() const { return backBuffer_; }
  // Print (57607), direct print (57608) and preview (57609): the back buffer
  // stretched onto the page, as the view draws it; disabled before a picture.
  qz::ui::ViewPrinting& Printing() { return *printing_; }

 protected:
  // The back buffer exists (set on the GUI thread, read by the grab thread).
  bool BackBufferReady() const { return backBufferReady_.load(); }
  void SetImageSize(int width, int height);
  // A new back buffer of the image size (the old picture is dropped).
  void RecreateBackBuffer();
  QImage& MutableBackBuffer() { return backBuffer_; }
  void MarkImageShown() { imageShown_ = 1; }
  CMainFrame* MainFrame() const;
  // Runs a command of this view's menu through this view's chain.
  bool RunCommand(uint32_t id);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void UpdateScrollBars();
  void RefreshCursor();
  void ZoomCommand(int zoom);

  QImage backBuffer_;  // Format_RGB32, width x height
  std::atomic<bool> backBufferReady_{false};
  int imageShown_ = 0;
  int width_ = 0;
  int height_ = 0;
  int zoom_ = 100;
  int dragMode_ = 0;
  int dragging_ = 0;
  QPoint lastDrag_;
  QPoint anchor_{0, 0};
  QSize total_{0, 0};
  std::unique_ptr<qz::ui::ViewPrinting> printing_;
};

}  // namespace qzcameraapp
