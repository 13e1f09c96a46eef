#pragma once
// The MDI child frames of the measurement program. CChildFrame is maximised with
// the usual caption and frame and leaves the window list when it goes;
// CChildImageFrame (pictures, projects) and CChildVideoFrame (cameras) enter the
// window list with their title on the first title update and rename their entry
// on later ones.
#include <QMdiSubWindow>

namespace quantora {

class CChildFrame : public QMdiSubWindow {
 public:
  explicit CChildFrame(QWidget* parent = nullptr);
  ~CChildFrame() override;

  // Sets the title and tells the window list.
  virtual void UpdateTitle(const QString& title);

 protected:
  // A document with measurements not saved asks first: Yes saves (the window
  // stays when that did not happen), No discards, Cancel keeps the window.
  void closeEvent(QCloseEvent* event) override;
  virtual int WindowType() const { return -1; }  // no window-list entry of its own

 private:
  bool listed_ = false;
};

class CChildImageFrame : public CChildFrame {
 public:
  using CChildFrame::CChildFrame;

 protected:
  int WindowType() const override { return 0; }
};

class CChildVideoFrame : public CChildFrame {
 public:
  using CChildFrame::CChildFrame;

 protected:
  int WindowType() const override { return 1; }
};

}  // namespace quantora
