#pragma once
// CMainFrame: the measurement program's MDI frame. It carries the ribbon (Operate,
// Measure with one button per pen type of the drawing library, Camera hidden at
// start), the status bar with the image size, coordinate, colour, image-source
// and frame-rate panes and the ZOOM group (combo and slider), the docking panes
// and the result panes of the open views, full screen and the colour probe.
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/command_target.h"

class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QSlider;

namespace qz::ui {
class CommandRouter;
class Ribbon;
}  // namespace qz::ui

namespace quantora {

class CQuantoraView;
class MeasureResultPane;

// A pen button of the Measure category.
struct PenButton {
  int id = 0;        // 20000 + n
  int penType = 0;   // the button's data word
  std::u16string name;
  std::u16string group;
  QImage icon;
};

// The pen buttons the drawing library's catalogue gives: one per shown entry,
// ids from 20000 in catalogue order.
std::vector<PenButton> BuildPenButtons();

class CMainFrame : public QMainWindow, public qz::ui::CommandTarget {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Window creation (ribbon, pen buttons, status bar, panes, timer): false when a
  // pane could not be made.
  bool Create();

  // --- status operations used by the views ---
  void SetZoom(int percent);
  void SetImageSize(int width, int height);
  void SetCoordinate(int x, int y);
  void SetImageSource(int source);
  void SetFps(float fps);
  void ShowStatusText(const std::string& text);
  void AddViewPane(QDockWidget* pane);
  void RemoveViewPane(QDockWidget* pane);
  void EnterFullScreen();
  void ExitFullScreen();
  bool IsFullScreen() const { return fullScreen_; }
  int Look() const { return look_; }

  // The ribbon's line-width combo shows index.
  void SelectLineWidth(int index);
  int LineWidthIndex() const;
  // The pen type behind a pen button, nothing for another id.
  std::optional<int> PenTypeOfCommand(int id) const;
  const std::vector<PenButton>& PenButtons() const { return penButtons_; }
  qz::ui::Ribbon* RibbonBar() const { return ribbon_; }
  qz::ui::CommandRouter* Router() const { return router_.get(); }

  // Ribbon categories: 0 Operate, 1 Measure, 2 Camera.
  int ActiveCategory() const;
  void SetActiveCategory(int index);
  void SetCameraCategoryVisible(bool visible);
  bool CameraCategoryVisible() const;

  // The zoom controls (entered text of the combo, slider moved).
  void OnZoomComboEntered(const QString& text);
  void OnZoomSlider(int value);
  QString ZoomComboText() const;
  int ZoomSliderValue() const;

  // The text of a status pane (313..317).
  QString PaneText(int paneId) const;
  const std::vector<QPointer<QDockWidget>>& ViewPanes() const { return viewPanes_; }

  QMdiArea* MdiArea() const { return mdi_; }
  CQuantoraView* ActiveView() const;
  QMdiSubWindow* AddChild(QMdiSubWindow* child);

  // Runs a command through the router: the active view, this frame, then the
  // application. False when no one handled it or it is disabled now.
  bool ExecuteCommand(int id);
  bool IsCommandChecked(int id) const;
  bool IsCommandEnabled(int id) const;
  // Recomputes every ribbon element's enabled and checked state.
  void UpdateCommandStates();

  // The application's commands, asked after the view's and the frame's own.
  void SetApplicationTarget(qz::ui::CommandTarget* app) { app_ = app; }
  // Opens a path dropped on the window.
  void SetOpenDocument(std::function<bool(const std::string&)> open) { openDocument_ = std::move(open); }

  // The application menu's recent files under title: "&1 name" and so on,
  // most recent first, each carrying its command (57616 + index) and its
  // path as tip; none: no section.
  void SetRecentFiles(const std::string& title, const std::vector<std::string>& paths);
  // The entries shown now (tests).
  std::vector<QAction*> RecentFileActions() const;

  // Timer 1: the colour under the cursor into pane 315.
  void OnColorProbe();

  QDockWidget* DockPane(int id) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateStatusBar();
  void CreateDockPanes();
  void CreateRibbon();
  void TogglePane(int paneId);
  void OnSubWindowActivated(QMdiSubWindow* window);

  QMdiArea* mdi_ = nullptr;
  void RegisterCommands();
  qz::ui::Ribbon* ribbon_ = nullptr;
  QComboBox* lineWidth_ = nullptr;
  std::unique_ptr<qz::ui::CommandRouter> router_;
  qz::ui::CommandTarget* app_ = nullptr;
  std::map<int, QLabel*> panes_;
  QComboBox* zoomCombo_ = nullptr;
  QSlider* zoomSlider_ = nullptr;
  std::vector<PenButton> penButtons_;
  std::vector<QPointer<QDockWidget>> viewPanes_;
  std::map<int, QPointer<QDockWidget>> dockPanes_;
  bool fullScreen_ = false;
  QRect normalGeometry_;
  std::vector<QPointer<QDockWidget>> hiddenForFullScreen_;
  // Of those, the panes that were in front of their tab group (and any alone).
  std::vector<QPointer<QDockWidget>> frontForFullScreen_;
  bool frameFlag1_ = false;
  bool frameFlag2_ = false;
  int look_ = 0;  // the application look (205..219)
  QTimer colorProbe_;
  QPointer<QMdiSubWindow> lastActive_;
  std::function<bool(const std::string&)> openDocument_;
  std::vector<QPointer<QAction>> recentActions_;  // with the section's separator and title
};

}  // namespace quantora
