#pragma once
// CMainFrame: the viewer's MDI main window: ribbon 307 with its one category and
// eight panels, the status panes (310, 311, 312, 313, 318, 319, 314, 320) and the
// ZOOM group (combo 315, slider 316), the device pane (empty here; the device
// tree, histogram and navigation pages go into DevicePane()), application looks
// mapped to Qt styles, where the upgrade tool is and the manual beside the executable,
// F8 / Esc full screen (keys of this window only) and the screen-colour probe.
//
// The status operations are for the user-interface thread; grab threads reach
// them through queued calls of their views.
#include <QComboBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/command_router.h"
#include "platform/ui/command_target.h"
#include "platform/ui/document.h"
#include "platform/ui/ribbon.h"
#include "platform/ui/status_panes.h"

namespace qzcameraapp {

class CQZCameraAppApp;
class CQZCameraAppView;

class CMainFrame : public QMainWindow, public qz::ui::CommandTarget {
 public:
  // app may be null (tests of a frame alone).
  explicit CMainFrame(CQZCameraAppApp* app);
  ~CMainFrame() override;

  // The status operations.
  void SetZoom(int percent);
  void SetImageSize(int width, int height);
  void SetCoordinate(int x, int y);
  void SetImageSource();
  void SetFps(float fps);
  void SetTriggerMode(int mode);
  void SetFrameSpeed(int speed);
  // The message pane (320). A message goes again after the message time (an
  // empty text at once); a newer message starts the time anew.
  void SetMessage(const QString& text);
  void SetMessageTimeoutMs(int ms) { messageTimer_.setInterval(ms); }
  int MessageTimeoutMs() const { return messageTimer_.interval(); }
  void EnterFullScreen();
  void ExitFullScreen();
  bool IsFullScreen() const { return fullScreen_ != 0; }

  // The view of the active child frame, or null.
  CQZCameraAppView* ActiveView() const;
  qz::ui::View* ActiveUiView() const;
  // The command chain of a view (view, document, its frame, this frame, the app).
  std::vector<qz::ui::CommandTarget*> ChainFor(qz::ui::View* view) const;
  qz::ui::CommandRouter& Router() { return *router_; }
  QMdiArea* MdiArea() const { return mdi_; }
  qz::ui::Ribbon* Ribbon() const { return ribbon_; }
  qz::ui::StatusPanes& Panes() { return *panes_; }
  QComboBox* ZoomCombo() const { return zoomCombo_; }
  QSlider* ZoomSlider() const { return zoomSlider_; }
  QDockWidget* DevicePane() const { return devicePane_; }
  int ApplicationLook() const { return look_; }

  // The zoom combo box's text was entered (what its edit or list gives).
  void OnZoomComboText(const QString& text);
  void OnZoomSlider(int position);

  // Hooks for the device pane's pages (set by them; unset: nothing happens).
  std::function<void(int left, int top, int right, int bottom)> navigationVisibleRect;
  std::function<void(const QImage& picture, int width, int height)> navigationSetImage;
  std::function<void(const uint8_t* bgr, size_t bytes, int width, int height)> histogramUpdateFrame;
  std::function<void()> refreshDeviceTree;
  // The Windows dialog (131); unset: the command is disabled.
  std::function<void(CMainFrame*)> showWindowsManager;

  // The screen-colour probe's one step (timer 1).
  void ProbeScreenColour();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildRibbon();
  void BuildStatusBar();
  void ApplyLook(int look);
  void SetLook(int look);
  // The two commands of the "Other" panel: each says what happened.
  void ShowUpgradeTool();
  void OpenManual();
  void Tell(const QString& text, int icon);
  // A pane's text, the pane made wide enough for it (never narrower than sized).
  void ShowInPane(uint32_t id, const QString& text);

  CQZCameraAppApp* app_;
  QMdiArea* mdi_;
  qz::ui::Ribbon* ribbon_ = nullptr;
  std::unique_ptr<qz::ui::StatusPanes> panes_;
  QComboBox* zoomCombo_ = nullptr;
  QSlider* zoomSlider_ = nullptr;
  QDockWidget* devicePane_ = nullptr;
  std::unique_ptr<qz::ui::CommandRouter> router_;
  QTimer probeTimer_;
  QTimer messageTimer_;
  int look_ = 215;
  int fullScreen_ = 0;
  QRect savedGeometry_;
  bool paneWasVisible_ = false;
};

// The application's main frame (the last one made), or null.
CMainFrame* TheMainFrame();

}  // namespace qzcameraapp
