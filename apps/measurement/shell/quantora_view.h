#pragma once
// CQuantoraView: the scrolling view under every picture the measurement program
// shows (still pictures, projects, cameras). It owns one drawing-library context
// and turns mouse, keyboard and commands into library calls; it keeps the
// picture, grid, rulers, scale bar and the library's drawing in off-screen
// layers, composes them over the picture with colour key 0 and paints the result
// with one copy.
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/measurement/shell/layer_compose.h"
#include "apps/measurement/shell/surface_dc.h"
#include "apps/measurement/unit.h"
#include "apps/measurement/shell/view_slots.h"
#include "measure/measure_records.h"
#include "platform/ui/command_target.h"
#include "platform/ui/printing.h"

class QMenu;

namespace quantora {

class CMainFrame;
class CQuantoraDoc;
class CQuantoraView;

struct CommandState {
  bool handled = false;  // the view knows the command
  bool enabled = true;
  bool checked = false;
};

// The context menus of the view, by their menu ids.
enum class ViewMenu : int { kNone = 0, kView = 328, kPen = 335 };

// One command of the measuring view (or a range of ids handled alike): what it
// does, whether it is enabled and checked now, and where it shows. The view's
// command table is the one list of its commands: the frame's router, the
// context menus and the ribbon all read it.
struct ViewCommand {
  int id = 0;
  int last = 0;  // the last id of a range handled alike; 0: the id alone
  ViewMenu menu = ViewMenu::kNone;
  int section = 0;  // within its menu; a separator stands between two sections
  int caption = 0;  // the string of its caption when that is not the id's own
  void (*execute)(CQuantoraView& view, int id) = nullptr;
  bool (*enabled)(const CQuantoraView& view, int id) = nullptr;  // none: always enabled
  bool (*checked)(const CQuantoraView& view, int id) = nullptr;  // none: never checked

  int LastId() const { return last != 0 ? last : id; }
  bool Covers(int command) const { return command >= id && command <= LastId(); }
  int Caption() const { return caption != 0 ? caption : id; }
  // A command with a check state shows a check mark on its buttons.
  bool Checkable() const { return checked != nullptr; }
};

// The view's own pseudo-random generator for random pen colours: the classic
// linear congruential one (x = x * 214013 + 2531011, 15 bits from bit 16).
class PenColorRandom {
 public:
  void Seed(uint32_t seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  // Three successive draws a, b, c as ((a & 0xFF) << 16) | ((b & 0xFF) << 8) | (c & 0xFF); 0 becomes 0x010101.
  uint32_t NextColor();

 private:
  uint32_t state_ = 1;
};

// Pure black as picked by the user becomes 0x010101, so nothing drawn in a layer
// disappears into the key.
uint32_t NonKeyColor(uint32_t colorref);

class CQuantoraView : public QAbstractScrollArea, public qz::ui::CommandTarget {
 public:
  explicit CQuantoraView(CMainFrame* frame, QWidget* parent = nullptr);
  ~CQuantoraView() override;

  CQuantoraDoc* Document() const { return document_; }
  void SetDocument(CQuantoraDoc* document) { document_ = document; }

  // The first update: the result pane docks, then the library calls in order.
  virtual void OnInitialUpdate();

  // --- virtual operations, in slot order ---
  virtual void RebuildLayers(bool redraw);
  // False when the zoom was refused (the layers would pass the budget).
  virtual bool SetZoom(int percent, bool redraw);
  virtual void RefreshLayers(int, int, bool redraw);
  virtual bool DrawMeasureLayer(bool all);
  virtual void DrawImageLayer();
  virtual void DrawRulers();
  virtual void DrawGrid();
  virtual void DrawScaleBar();
  virtual bool SaveMeasurePicture(const std::string& path, bool showMessage);
  // The measured picture (picture, grid, rulers, scale bar and pens at zoom 100)
  // in memory; false when there is none. The view returns to its zoom and scroll.
  bool RenderMeasuredPicture(QImage* out);

  // --- operations ---
  bool ComposeLayers();
  void UpdateCanvasAttribute();
  void CreateLayerSurfaces();
  void ZoomAt(int percent, QPoint clientPoint);
  int FitZoom() const;
  void LayoutPicture();
  void UpdateNavigationRect();
  void ApplyPenAttribute(MeasurePen* pen, const PenAttribute* attribute);
  void ScrollToPercent(QPoint percent);
  bool SaveProject(const std::string& path);
  void ExportToExcel();

  // The row of the view's command table that covers id; null when the view does
  // not know the command.
  static const ViewCommand* FindCommand(int id);
  // Commands of the view (also reached through the frame's command router):
  // true when handled.
  virtual bool ExecuteCommand(int id);
  virtual CommandState QueryCommand(int id) const;
  // Closing a modified document, the person chose to save: true when the
  // measurements reached a file (the document is no longer modified). Here
  // Save As, so a picture is never overwritten unasked; a project saves itself.
  virtual bool SaveBeforeClose();
  // Whether measuring marks the document modified, so that closing asks: a
  // still picture or a project; not a live camera, whose picture is gone with
  // the next frame (its measurements are kept by a deliberate Save As).
  virtual bool KeepsMeasurements() const { return false; }
  // Asked as the window closes, after a modified document's own question: false
  // keeps the window open. A live camera's window asks about its measurements.
  virtual bool ConfirmClose() { return true; }
  // The unit, zoom and pens of another view (a camera's) become this view's
  // measurements, not saved yet (closing asks).
  void TakeMeasurements(const CQuantoraView& from);

  // Messages.
  void OnUnitConversion(int canvasLength);
  void OnPenHighlight(MeasurePen* pen, bool on);
  // Timer 2: the library's partial draw while the mouse moved within 100 ms.
  void OnHoverTimer();
  // Activation by the frame.
  virtual void OnActivateView(bool active);
  // The right button went up at a client point (also for tests).
  void OnRightButtonUp(QPoint client);

  // --- state ---
  MeasureContext* Context() const { return context_; }
  int Zoom() const { return zoom_; }
  double Factor() const;
  int ImageWidth() const { return imageWidth_; }
  int ImageHeight() const { return imageHeight_; }
  void SetImageSize(int width, int height);
  int CanvasWidth() const;
  int CanvasHeight() const;
  const CUnit& Unit() const { return unit_; }
  LayerSurfaces& Layers() { return layers_; }
  const LayerSurfaces& Layers() const { return layers_; }
  bool Ready() const { return ready_; }
  int CurrentTool() const { return currentTool_; }
  bool PanMode() const { return panMode_; }
  int CaptureCount() const { return captureCount_; }
  MeasurePen* CreatedPen() const { return createdPen_; }
  MeasureResultPane* ResultPane() const { return resultPane_; }
  // Print, direct print and preview of the measured picture.
  qz::ui::ViewPrinting& Printing() { return *printing_; }
  bool GridShown() const { return showGrid_; }
  bool RulersShown() const { return showRuler_; }
  bool ScaleBarShown() const { return showScaleBar_; }
  int LineWidth() const { return lineWidth_; }
  // The id of the context menu shown last (328 view, 335 pen), 0 before any.
  int LastContextMenu() const { return lastContextMenu_; }
  QPoint ScrollPosition() const;
  CMainFrame* Frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

  // Compose, invalidate and update when the library's partial draw changed the layer.
  void RedrawPartial();
  void ComposeAndUpdate();
  void SetImageSizeOnly(int width, int height) { imageWidth_ = width, imageHeight_ = height; }
  void SetUnit(const CUnit& unit) { unit_ = unit; }

  CQuantoraDoc* document_ = nullptr;

 private:
  static void PenEventThunk(MeasureContext* ctx, const tMeasureOut* records, int32_t count, int32_t state,
                            intptr_t user);
  static void CalibrationThunk(MeasureContext* ctx, double pixelLength, intptr_t user);
  void OnPenEvent(const tMeasureOut* records, int count, int state);
  void ReleaseCapture();
  void UpdateScrollRanges();
  // The document was saved under path: the program's recent-file list learns it.
  void NoteSaved(const std::string& path);
  bool PickColor(uint32_t* color);
  void ShowContextMenu(ViewMenu menu, QPoint client);
  void ZoomByKey(bool in, QPoint client);
  void ResetMouseCapture();
  void ApplyUnitFromDialog(const CUnit& unit);
  // The measurements changed: closing asks to save them.
  void MarkModified();
  // The frame's zoom box follows this view's zoom while it is the active one.
  void ShowZoomInFrame();
  // A new black measure bitmap of the canvas size under the same device context.
  void NewMeasureSurface(int width, int height);

  // The command table and the handlers its rows share.
  static const ViewCommand kCommands[];
  // Each row's ids go to the frame's router.
  void RegisterViewCommands();
  void ArmPen(int id);
  void ArmCalibration();
  void EditUnit();
  void ToggleOverlay(bool* shown, int32_t* stored, void (CQuantoraView::*draw)());
  void PickOverlayColor(uint32_t* color, uint32_t* stored, void (CQuantoraView::*draw)());
  void PickPenColor();
  void ToggleRandomColor();
  void TakeLineWidthFromFrame();
  void ToggleMeasureText();
  // The pen the library reports as chosen (placed or under the cursor), or null.
  MeasurePen* ChosenPen() const;
  // change(attribute) on the chosen pen, then the partial redraw; nothing
  // without a chosen pen.
  template <typename Change>
  void ChangeChosenPen(Change change);
  void DeleteChosenPen();
  void ToggleDrag();
  void CloseView();
  void SaveAsDialog();

  CMainFrame* frame_;
  MeasureContext* context_ = nullptr;
  QPointer<MeasureResultPane> resultPane_;
  std::unique_ptr<qz::ui::ViewPrinting> printing_;
  CUnit unit_;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  int zoom_ = 100;
  bool showGrid_ = false;
  bool showRuler_ = false;
  bool showScaleBar_ = false;
  bool randomColor_ = false;
  uint32_t gridColor_ = 0;
  uint32_t rulerColor_ = 0;
  uint32_t scaleBarColor_ = 0;
  uint32_t penColor_ = 0;
  int lineWidth_ = 1;
  bool measureTextEnabled_ = true;
  bool showMeasureText_ = true;
  QPoint lastMenuPoint_;
  MeasurePen* createdPen_ = nullptr;
  int currentTool_ = 0;
  bool toolArmed_ = false;
  bool panMode_ = false;
  bool panning_ = false;
  QPoint panAnchor_;
  int captureCount_ = 0;
  bool tracking_ = false;
  QElapsedTimer lastMove_;
  int ribbonCategory_ = 1;
  bool active_ = true;
  bool ready_ = false;
  LayerSurfaces layers_;
  // The measure layer's device context, kept while its bitmap changes.
  SurfaceDc measureDc_;
  QTimer hoverTimer_;
  PenColorRandom random_;
  int lastContextMenu_ = 0;
  QPointer<QMenu> menu_;
  // What each completed pen last reported (points, label anchor, attribute),
  // to tell a change by the person from a report that changed nothing.
  struct PenSignature {
    std::vector<MeasurePoint> points;
    MeasurePoint words{};
    PenAttribute attr{};
  };
  std::map<const MeasurePen*, PenSignature> knownPens_;
};

}  // namespace quantora
