/*
 * Shows a picture with a grid, rulers, a scale bar and the drawing library's measuring pens, and
 * handles the mouse, keys, zoom, commands and saving for it. Most layers are images at canvas size
 * (picture size times the zoom factor); the picture layer is at picture size and the scale bar at
 * a fixed size. ComposeLayers merges them into layers_.composed, which paintEvent draws at the
 * scroll offset. The library owns the pens in context_, draws them into layers_.measure through
 * measureDc_ and reports back through two thunks that carry this view as user data. The kCommands
 * table feeds the frame's router, the context menus and QueryCommand alike.
 */
#include "apps/measurement/shell/quantora_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/config.h"
#include "apps/measurement/shell/debug_trace_out.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "apps/measurement/shell/unit_dlg.h"
#include "apps/measurement/shell/view_slots.h"
#include "apps/measurement/shell/zoom_math.h"
#include "measure/drawgraph.h"
#include "platform/gdi/dc.h"

namespace quantora {
namespace {

// Result panes get control ids from 11000 on, one per view.
int NextResultPaneId() {
  // One process-wide counter: each view takes the next id (11000, 11001, ...), and none is handed
  // out twice.
  static int next = 11000;
  return next++;
}

// The low byte is red, the next green, the next blue: 0x0000FF is pure red, and the top byte is
// ignored.
QColor ToQColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::string Format(const char* format, double value) {
  char buffer[512];
  // Takes one double for the format; output longer than 511 characters is cut off.
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The hover timer ticks every 50 ms but redraws only when the mouse moved within the last 100 ms.
constexpr int kHoverIntervalMs = 50;
constexpr int kRecentMoveMs = 100;

}  // namespace

uint32_t PenColorRandom::NextColor() {
  // The low byte of each of three draws; the first lands in the top colour byte.
  uint32_t a = static_cast<uint32_t>(Next()), b = static_cast<uint32_t>(Next()), c = static_cast<uint32_t>(Next());
  uint32_t color = ((a & 0xFF) << 16) | ((b & 0xFF) << 8) | (c & 0xFF);
  // Pure black is turned into 0x010101, as in NonKeyColor, so a random colour never equals the
  // colour key 0.
  return color == 0 ? 0x010101 : color;
}

// Drops the top byte and turns pure black into 0x010101, so a picked colour never equals 0, the
// pen colour key the view gives the library in OnInitialUpdate.
uint32_t NonKeyColor(uint32_t colorref) { return (colorref & 0xFFFFFF) == 0 ? 0x010101 : colorref & 0xFFFFFF; }

CQuantoraView::CQuantoraView(CMainFrame* frame, QWidget* parent) : QAbstractScrollArea(parent), frame_(frame) {
  CConfig* config = GetConfig();
  unit_ = config->mCurUnit;
  showGrid_ = config->mShowGrid != 0;
  showRuler_ = config->mShowRuler != 0;
  showScaleBar_ = config->mShowScaleBar != 0;
  randomColor_ = config->mRandomPenColor != 0;
  gridColor_ = config->mGridColor;
  rulerColor_ = config->mRulerColor;
  scaleBarColor_ = config->mScaleBarColor;
  penColor_ = config->mPenColor;
  // Kept to 1..4, the four width commands; the frame's line-width box uses the zero-based index.
  lineWidth_ = std::clamp(config->mLineWidth, 1, 4);
  measureTextEnabled_ = config->mMeasureTextEnabled != 0;
  showMeasureText_ = config->mShowMeasureText != 0;

  setFocusPolicy(Qt::StrongFocus);
  // Moves arrive without a pressed button too, for the coordinate pane and the library's hover
  // drawing.
  viewport()->setMouseTracking(true);
  // paintEvent fills the whole viewport itself, so Qt need not clear it first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  hoverTimer_.setInterval(kHoverIntervalMs);
  connect(&hoverTimer_, &QTimer::timeout, this, [this] { OnHoverTimer(); });

  // The view's commands, for the frame's router: each runs ExecuteCommand and
  // takes its state from QueryCommand.
  RegisterViewCommands();
  // Printing puts the measured picture (picture, grid, rulers, scale bar and
  // pens at its own size) on the page.
  printing_ = std::make_unique<qz::ui::ViewPrinting>(
      this,
      [this] {
        // The print source renders at 100% through RenderMeasuredPicture, which changes the zoom
        // and puts it back; a failed render gives an empty picture.
        QImage picture;
        return RenderMeasuredPicture(&picture) ? picture : QImage();
      },
      [this] { return !layers_.image.isNull(); });
  printing_->Register(*this);

  // The result pane: a dockable pane titled "Measure" owned by the frame.
  int paneId = NextResultPaneId();
  QWidget* paneParent = frame_ != nullptr ? static_cast<QWidget*>(frame_) : this;
  // A slot may supply the pane; without one, or when it gives null, the default pane titled
  // IDS_MEASURE_PANE is made.
  if (Slots().createResultPane) resultPane_ = Slots().createResultPane(this, paneParent, paneId);
  if (resultPane_ == nullptr) resultPane_ = new MeasureResultPane(QString::fromStdString(Text(IDS_MEASURE_PANE)), paneParent);
  // The object name is the pane's id number.
  resultPane_->setObjectName(QString::number(paneId));
  resultPane_->resize(275, 210);
}

CQuantoraView::~CQuantoraView() {
  // Stopped first so no hover redraw runs while the view is torn down.
  hoverTimer_.stop();
  printing_.reset();  // a preview goes while the picture it shows is still here
  if (resultPane_ != nullptr) {
    // The pane is taken out of the frame before it is deleted.
    if (frame_ != nullptr) frame_->RemoveViewPane(resultPane_);
    delete resultPane_.data();
  }
  // The library context is released only when OnInitialUpdate created one.
  if (context_ != nullptr) DrawGraphUnInit(context_);
  // The measure dc is detached from the layer it drew on.
  measureDc_.Attach(nullptr);
}

void CQuantoraView::OnInitialUpdate() {
  // Must run before any drawing: every drawing path checks context_ and does nothing while it is
  // null.
  if (frame_ != nullptr && resultPane_ != nullptr) frame_->AddViewPane(resultPane_);
  DrawGraphInit(&context_);
  DrawGraphsSetParentHwnd(context_, static_cast<QWidget*>(this));
  // Both callbacks get this view as user data; the thunks cast it back.
  DrawGraphUnitCovCallbackFun(context_, &CQuantoraView::CalibrationThunk, nullptr, reinterpret_cast<intptr_t>(this));
  DrawGraphCallbackFun(context_, &CQuantoraView::PenEventThunk, nullptr, reinterpret_cast<intptr_t>(this));
  // 0 is the pen colour key; NonKeyColor keeps picked colours off it.
  DrawGraphsSetPenColorKey(context_, 0);
  DrawGraphSetRandomColor(context_, randomColor_ ? 1 : 0);
}

// The factor comes from the zoom percent; canvas sides are the picture sides at that factor.
double CQuantoraView::Factor() const { return DisplayFactor(zoom_); }
int CQuantoraView::CanvasWidth() const { return CanvasSide(imageWidth_, Factor()); }
int CQuantoraView::CanvasHeight() const { return CanvasSide(imageHeight_, Factor()); }
QPoint CQuantoraView::ScrollPosition() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CQuantoraView::SetImageSize(int width, int height) {
  imageWidth_ = width;
  imageHeight_ = height;
}

// --- layers ---

void CQuantoraView::UpdateScrollRanges() {
  // Scroll range is canvas minus viewport, never negative; a page is one viewport and a step a
  // tenth of it. Example: canvas 2000 wide, viewport 800: range 0..1200, page 800, step 80.
  QSize client = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, CanvasWidth() - client.width()));
  horizontalScrollBar()->setPageStep(std::max(1, client.width()));
  horizontalScrollBar()->setSingleStep(std::max(1, client.width() / 10));
  verticalScrollBar()->setRange(0, std::max(0, CanvasHeight() - client.height()));
  verticalScrollBar()->setPageStep(std::max(1, client.height()));
  verticalScrollBar()->setSingleStep(std::max(1, client.height() / 10));
}

// Rebuilds every canvas-sized layer at the current zoom; the picture layer (at picture size) and
// the scale bar keep their images.
void CQuantoraView::RebuildLayers(bool redraw) {
  UpdateScrollRanges();
  UpdateNavigationRect();
  // The canvas attribute is set before the pens are drawn, so they draw at the new scale.
  UpdateCanvasAttribute();
  int w = CanvasWidth(), h = CanvasHeight();
  layers_.grid = BlackSurface(w, h);
  // Through NewMeasureSurface, so measureDc_ follows the new image.
  NewMeasureSurface(w, h);
  layers_.composed = BlackSurface(w, h);
  layers_.hRuler = BlackSurface(w, kRulerThickness);
  layers_.vRuler = BlackSurface(kRulerThickness, h);
  DrawGrid();
  DrawRulers();
  DrawScaleBar();
  DrawMeasureLayer(true);
  // With redraw false the composed layer stays black until the next compose; RenderMeasuredPicture
  // relies on this and composes itself.
  if (redraw) {
    ComposeLayers();
    viewport()->update();
  }
}

bool CQuantoraView::SetZoom(int percent, bool redraw) {
  // A clamped zoom equal to the current one succeeds without a rebuild.
  percent = ClampZoom(percent);
  if (percent == zoom_) return true;
  // A zoom whose layers would pass the memory budget is refused: the status bar says so, the frame
  // shows the unchanged zoom and false is returned.
  if (!CanvasFitsBudget(imageWidth_, imageHeight_, percent)) {
    if (frame_ != nullptr) frame_->ShowStatusText(Text(IDS_ZOOM_REFUSED));
    ShowZoomInFrame();
    return false;
  }
  zoom_ = percent;
  RebuildLayers(redraw);
  ShowZoomInFrame();
  return true;
}

// The sizes are ignored: the layers follow the current picture size and zoom.
void CQuantoraView::RefreshLayers(int, int, bool redraw) { RebuildLayers(redraw); }

bool CQuantoraView::DrawMeasureLayer(bool all) {
  if (layers_.measure.isNull() || context_ == nullptr) return false;
  // all = 1 draws every pen, 0 only what changed; true only when the library reports DRAWN, which
  // tells callers whether to compose again.
  return DrawGraphOnDraw(context_, &measureDc_, all ? 1 : 0) == DRAWGRAPH_STATUS_DRAWN;
}

void CQuantoraView::NewMeasureSurface(int width, int height) {
  // Detached before the image is replaced, so the dc never refers to a released image.
  measureDc_.Attach(nullptr);
  layers_.measure = BlackSurface(width, height);
  measureDc_.Attach(&layers_.measure);
}

// The base view has no picture to draw; the picture view supplies one.
void CQuantoraView::DrawImageLayer() {}

void CQuantoraView::DrawGrid() {
  // Drawn only while the grid is shown; a hidden grid keeps its old content, and composing skips
  // it by the flag.
  if (!showGrid_ || layers_.grid.isNull()) return;
  // Opaque black is the key colour the keyed copies leave out.
  layers_.grid.fill(0xFF000000u);
  QPainter p(&layers_.grid);
  p.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(ToQColor(gridColor_), 1, Qt::DotLine);
  pen.setCosmetic(true);
  p.setPen(pen);
  int s = GridSpacing(Factor());
  // A spacing of zero or less leaves the layer cleared. Example: spacing 50 on a layer 1000 wide
  // draws lines at 50, 100, ..., 950.
  if (s <= 0) return;
  int w = layers_.grid.width(), h = layers_.grid.height();
  for (int x = s; x < w; x += s) p.drawLine(x, 0, x, h - 1);
  for (int y = s; y < h; y += s) p.drawLine(0, y, w - 1, y);
}

void CQuantoraView::DrawRulers() {
  if (!showRuler_ || layers_.hRuler.isNull() || layers_.vRuler.isNull()) return;
  const double f = Factor();
  // Without a calibration (ppu 0) the labels count picture pixels.
  const double ppu = unit_.mPixelsPerUnit != 0 ? unit_.mPixelsPerUnit : 1.0;
  // Example: canvas position 200 at factor 2 and ppu 10 reads "10.0000".
  auto units = [&](int canvas) { return Format("%.4f", canvas / f / ppu); };
  QColor color = ToQColor(rulerColor_);
  QFont font = QApplication::font();
  font.setPixelSize(10);
  font.setStyleStrategy(QFont::NoAntialias);
  {
    QImage& r = layers_.hRuler;
    r.fill(0xFF000000u);
    QPainter p(&r);
    p.setPen(QPen(color, 1));
    p.setFont(font);
    int w = r.width();
    p.drawLine(0, 0, w, 0);
    int n = 1;
    // A tick every 10 pixels; every tenth (x = 100, 200, ...) is 20 long and labelled, the others
    // 10.
    for (int x = 10; x < w; x += 10, ++n) {
      bool longTick = n % 10 == 0;
      p.drawLine(x, 0, x, longTick ? 20 : 10);
      if (longTick) p.drawText(x + 4, 12 + p.fontMetrics().ascent(), QString::fromStdString(units(x)));
    }
    // A corner mark at the ruler's left end: a vertical line with two short cross lines.
    p.drawLine(0, 0, 0, 30);
    p.drawLine(0, 10, 10, 10);
    p.drawLine(0, 20, 10, 20);
  }
  {
    QImage& r = layers_.vRuler;
    r.fill(0xFF000000u);
    QPainter p(&r);
    p.setPen(QPen(color, 1));
    p.setFont(font);
    int h = r.height();
    p.drawLine(0, 0, 0, h);
    // Counting from 3 puts the long ticks at y = 70, 170, ...; labels use y + 30, so the tick at y
    // = 70 reads canvas position 100, as the horizontal ruler's tick at x = 100 does.
    int n = 3;
    for (int y = 0; y < h; y += 10, ++n) {
      bool longTick = n % 10 == 0;
      p.drawLine(0, y, longTick ? 20 : 10, y);
      if (longTick) {
        // Text turned by 90 degrees, its cell's top-left corner at (12, y - 4).
        p.save();
        p.translate(12, y - 4);
        p.rotate(-90);
        p.drawText(0, p.fontMetrics().ascent(), QString::fromStdString(units(y + 30)));
        p.restore();
      }
    }
  }
}

void CQuantoraView::DrawScaleBar() {
  if (!showScaleBar_) return;
  // Made on first use, since RebuildLayers does not recreate it.
  if (layers_.scaleBar.isNull()) layers_.scaleBar = BlackSurface(kScaleBarWidth, kScaleBarHeight);
  QImage& s = layers_.scaleBar;
  s.fill(0xFF000000u);
  QPainter p(&s);
  p.setPen(QPen(ToQColor(scaleBarColor_), 2));
  // A bracket 98 pixels wide from x = 1 to 99.
  p.drawLine(1, 14, 1, 19);
  p.drawLine(1, 19, 99, 19);
  p.drawLine(99, 14, 99, 19);
  // The label is the length of 100 canvas pixels in units. Example: factor 0.5 and ppu 20 give 100
  // / 0.5 / 20 = "10.0000" followed by the unit text; without a calibration only the bracket
  // shows.
  if (unit_.mPixelsPerUnit != 0) {
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    std::string text = Format("%.4f", 100 / Factor() / unit_.mPixelsPerUnit) + unit_.mUnit;
    int fh = p.fontMetrics().height();
    p.drawText(QRect(2, 17 - fh, 96, fh), Qt::AlignCenter, QString::fromStdString(text));
  }
}

bool CQuantoraView::ComposeLayers() {
  ComposeOptions o;
  o.grid = showGrid_;
  o.rulers = showRuler_;
  o.scaleBar = showScaleBar_;
  // Rulers and scale bar depend on the scroll position, so scrolling needs a new compose while
  // they are shown.
  QPoint scroll = ScrollPosition();
  o.scrollX = scroll.x();
  o.scrollY = scroll.y();
  o.clientWidth = viewport()->width();
  o.clientHeight = viewport()->height();
  // Only the part of the measure layer that was drawn on is read.
  layers_.measureDirty = measureDc_.Dirty().isNull() ? QRect(0, 0, 1, 1) : measureDc_.Dirty();
  if (!quantora::ComposeLayers(&layers_, o)) return false;
  // Set only after a compose succeeds; until then paintEvent shows just the dark background.
  ready_ = true;
  return true;
}

void CQuantoraView::UpdateCanvasAttribute() {
  if (context_ == nullptr) return;
  double f = Factor();
  // The exact sizes in doubles, the integer sizes truncated from them.
  double w = imageWidth_ * f, h = imageHeight_ * f;
  CanvasAttribute canvas{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h), w, h};
  std::u16string unitName = qz::gdi::Utf8ToUtf16(unit_.mUnit);
  // Pixels per unit are scaled by the factor, so the library reports lengths in units at any zoom.
  // Example: ppu 10 at factor 2 is 20 canvas pixels per unit.
  DrawGraphSetCanvasAttribute(context_, canvas, unit_.mPixelsPerUnit * f, unitName.c_str());
}

void CQuantoraView::CreateLayerSurfaces() {
  int w = CanvasWidth(), h = CanvasHeight();
  // The picture layer is at picture size; all others are at canvas size.
  layers_.image = BlackSurface(imageWidth_, imageHeight_);
  layers_.grid = BlackSurface(w, h);
  NewMeasureSurface(w, h);
  layers_.composed = BlackSurface(w, h);
  layers_.scaleBar = BlackSurface(kScaleBarWidth, kScaleBarHeight);
  layers_.hRuler = BlackSurface(w, kRulerThickness);
  layers_.vRuler = BlackSurface(kRulerThickness, h);
}

void CQuantoraView::ZoomAt(int percent, QPoint p) {
  percent = ClampZoom(percent);
  if (percent == zoom_) return;
  // Old factor and scroll are read before SetZoom changes them; ZoomScroll uses them to keep the
  // point under p in place.
  double oldFactor = Factor();
  QPoint scroll = ScrollPosition();
  // A refused zoom leaves the scroll position as it was.
  if (!SetZoom(percent, true)) return;
  double newFactor = Factor();
  QSize client = viewport()->size();
  int sx = ZoomScroll(scroll.x(), p.x(), oldFactor, newFactor, CanvasWidth(), client.width());
  int sy = ZoomScroll(scroll.y(), p.y(), oldFactor, newFactor, CanvasHeight(), client.height());
  horizontalScrollBar()->setValue(sx);
  verticalScrollBar()->setValue(sy);
  ComposeLayers();
  viewport()->update();
  // The frame shows the new percent.
  if (frame_ != nullptr) frame_->SetZoom(percent);
}

int CQuantoraView::FitZoom() const {
  QSize client = viewport()->size();
  return quantora::FitZoom(client.width(), client.height(), imageWidth_, imageHeight_);
}

void CQuantoraView::LayoutPicture() {
  int fit = FitZoom();
  // A fit that would pass the layer budget (a vast picture at zoom 1) comes down
  // until it fits.
  while (fit > kMinZoom && !CanvasFitsBudget(imageWidth_, imageHeight_, fit)) --fit;
  // Set directly rather than through SetZoom, because all layers, the picture layer included, are
  // made fresh below.
  zoom_ = fit;
  ShowZoomInFrame();
  UpdateScrollRanges();
  UpdateCanvasAttribute();
  // The surfaces must exist before DrawImageLayer copies the picture into them.
  CreateLayerSurfaces();
  DrawImageLayer();
  DrawGrid();
  DrawRulers();
  DrawScaleBar();
  DrawMeasureLayer(true);
  ComposeLayers();
  viewport()->update();
}

void CQuantoraView::UpdateNavigationRect() {
  QPoint scroll = ScrollPosition();
  QSize client = viewport()->size();
  auto rect = NavigationRect(CanvasWidth(), CanvasHeight(), scroll.x(), scroll.y(), client.width(), client.height());
  // Without a navigation rectangle the pane keeps its old one.
  if (!rect) return;
  if (resultPane_ != nullptr) resultPane_->SetVisibleRect(*rect);
}

void CQuantoraView::ApplyPenAttribute(MeasurePen* pen, const PenAttribute* attribute) {
  if (attribute == nullptr) return;
  DrawGraphSetPenAttribute(pen, *attribute);
  RedrawPartial();
}

void CQuantoraView::ScrollToPercent(QPoint percent) {
  // Percent of the canvas. Example: (50, 50) on a 2000 x 1000 canvas scrolls to (1000, 500).
  horizontalScrollBar()->setValue(percent.x() * CanvasWidth() / 100);
  verticalScrollBar()->setValue(percent.y() * CanvasHeight() / 100);
  // Rulers and scale bar follow the scroll, so they need a new compose; the rest only moves in
  // paintEvent.
  if (showRuler_ || showScaleBar_) {
    ComposeLayers();
    viewport()->update();
  }
}

void CQuantoraView::RedrawPartial() {
  // Composed only when the library actually drew something.
  if (DrawMeasureLayer(false)) ComposeAndUpdate();
}

void CQuantoraView::ComposeAndUpdate() {
  ComposeLayers();
  viewport()->update();
}

// --- saving ---

namespace {

// Writes the picture in the format of the path's extension through a temporary
// file in the same folder, renamed over the old one only when all was written.
bool WritePictureAtomically(const QImage& picture, const std::string& path) {
  QString qpath = QString::fromStdString(path);
  // The format comes from the lower-case extension, with "jpeg" read as "jpg".
  QByteArray format = QFileInfo(qpath).suffix().toLower().toLatin1();
  if (format == "jpeg") format = "jpg";
  // Any other extension gets BMP content under the given name: "x.tif" is written as a bitmap.
  if (format != "bmp" && format != "jpg" && format != "png") format = "bmp";
  QSaveFile file(qpath);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, format);
  if (!writer.write(picture)) {
    // On a failed write the temporary file is discarded and the old file stays.
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

bool CQuantoraView::RenderMeasuredPicture(QImage* out) {
  QPoint scroll = ScrollPosition();
  // Zoom and scroll are kept so the view can return to them after rendering at 100%.
  int zoom = zoom_;
  bool ok = false;
  // At 100% the canvas is the picture's own size; when the budget refuses 100%, out stays
  // untouched and false is returned.
  if (SetZoom(100, false) && !layers_.image.isNull()) {
    int w = CanvasWidth(), h = CanvasHeight();
    QImage picture = BlackSurface(w, h);
    StretchCopy(layers_.image, &picture);
    // Layers go onto the black picture in this order: grid, rulers (the vertical one below the
    // horizontal), the scale bar at (40, 40), then the pens on top; the keyed copies skip black.
    if (showGrid_) KeyedCopy(layers_.grid, w, h, &picture, 0, 0);
    if (showRuler_) {
      KeyedCopy(layers_.hRuler, w, kRulerThickness, &picture, 0, 0);
      KeyedCopy(layers_.vRuler, kRulerThickness, h, &picture, 0, kRulerThickness);
    }
    if (showScaleBar_) KeyedCopy(layers_.scaleBar, kScaleBarWidth, kScaleBarHeight, &picture, 40, 40);
    KeyedCopy(layers_.measure, w, h, &picture, 0, 0);
    *out = std::move(picture);
    ok = true;
  }
  // Restored even when rendering failed.
  SetZoom(zoom, true);
  horizontalScrollBar()->setValue(scroll.x());
  verticalScrollBar()->setValue(scroll.y());
  ComposeAndUpdate();
  return ok;
}

bool CQuantoraView::SaveMeasurePicture(const std::string& path, bool showMessage) {
  QImage picture;
  // True only when the picture was both rendered and written.
  const bool ok = RenderMeasuredPicture(&picture) && WritePictureAtomically(picture, path);
  if (showMessage) {
    if (ok) {
      MessageBox(this, Text(IDS_SAVE_PICTURE_OK), Text(IDS_SUCCESS), MessageIcon::Information);
    } else {
      MessageBox(this, Text(IDS_SAVE_PICTURE_FAILED), Text(IDS_ERROR), MessageIcon::Error);
    }
  }
  // Only a picture that reached the disk makes the document unmodified.
  if (ok && document_ != nullptr) {
    document_->SetModifiedFlag(false);
    // The application puts a picture or project path first in the recent-file list.
    NoteSaved(path);
  }
  return ok;
}

bool CQuantoraView::SaveProject(const std::string& path) {
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  // The records of all pens, as the library reports them.
  if (context_ != nullptr) DrawGraphGetAllPensMeasureMessage(context_, &records, &count);
  bool ok = false;
  // The picture layer at picture size, without overlays, is saved with the unit and the current
  // zoom; without the slot the save fails.
  if (Slots().saveProjectFile) ok = Slots().saveProjectFile(path, layers_.image, unit_, zoom_, records, count);
  if (ok) {
    // A project save always shows its result, unlike a picture save.
    MessageBox(this, Text(IDS_SAVE_PROJECT_OK), Text(IDS_SUCCESS), MessageIcon::Information);
    if (document_ != nullptr) {
      document_->SetModifiedFlag(false);
      NoteSaved(path);
    }
  } else {
    MessageBox(this, Text(IDS_SAVE_PROJECT_FAILED), Text(IDS_ERROR), MessageIcon::Error);
  }
  return ok;
}

void CQuantoraView::NoteSaved(const std::string& path) {
  if (CQuantoraApp* app = CQuantoraApp::Instance()) app->DocumentSaved(document_, path);
}

void CQuantoraView::ExportToExcel() {
  if (Slots().exportToExcel) Slots().exportToExcel(this);
}

// --- callbacks ---

void CQuantoraView::PenEventThunk(MeasureContext*, const tMeasureOut* records, int32_t count, int32_t state,
                                  intptr_t user) {
  // user is the view this callback was registered with in OnInitialUpdate.
  reinterpret_cast<CQuantoraView*>(user)->OnPenEvent(records, count, state);
}

void CQuantoraView::CalibrationThunk(MeasureContext*, double pixelLength, intptr_t user) {
  auto* view = reinterpret_cast<CQuantoraView*>(user);
  // Truncated through float to whole canvas pixels: 123.9 becomes 123.
  int length = static_cast<int>(static_cast<float>(pixelLength));
  // The view may be destroyed before the queued call runs; the guard then turns the call into
  // nothing.
  QPointer<CQuantoraView> guard(view);
  // Posted: the dialog opens after the library's call has returned.
  QMetaObject::invokeMethod(
      view, [guard, length] { if (guard) guard->OnUnitConversion(length); }, Qt::QueuedConnection);
}

void CQuantoraView::OnPenEvent(const tMeasureOut* records, int count, int state) {
  // The count follows the library's presses; it never goes below zero.
  if (state == PEN_STATE_START) {
    ++captureCount_;
  } else if (state == PEN_STATE_END || state == PEN_STATE_CANCEL) {
    if (captureCount_ > 0) --captureCount_;
  }
  // Each reported pen is compared with its last known signature to decide whether the person
  // changed the measurements.
  for (int i = 0; records != nullptr && i < count; ++i) {
    const tMeasureOut& r = records[i];
    if (state == PEN_STATE_CANCEL) {
      // A completed pen deleted; an unfinished one cancelled was never known.
      if (knownPens_.erase(r.Pen) > 0) MarkModified();
      continue;
    }
    // Other states (a start) only reach the result pane.
    if (state != PEN_STATE_END && state != PEN_STATE_UPDATE) continue;
    PenSignature now;
    // A pen without points gets an empty point list.
    if (r.Points != nullptr && r.PointCount > 0) now.points.assign(r.Points, r.Points + r.PointCount);
    now.words = r.WordsPt;
    now.attr = r.Attr;
    auto known = knownPens_.find(r.Pen);
    auto samePoint = [](MeasurePoint a, MeasurePoint b) { return a.X == b.X && a.Y == b.Y; };
    auto sameAttr = [](const PenAttribute& a, const PenAttribute& b) {
      return a.Color == b.Color && a.Width == b.Width && a.Visible == b.Visible && a.ShowText == b.ShowText;
    };
    if (state == PEN_STATE_END) {
      // A new pen, or one the person dragged (a press without a move ends the
      // same way and changes nothing).
      bool same = known != knownPens_.end() && samePoint(known->second.words, now.words) &&
                  known->second.points.size() == now.points.size() && sameAttr(known->second.attr, now.attr);
      for (size_t k = 0; same && k < now.points.size(); ++k) same = samePoint(known->second.points[k], now.points[k]);
      if (!same) MarkModified();
    } else if (known != knownPens_.end() && !sameAttr(known->second.attr, now.attr)) {
      // Updates also follow a zoom or a new unit; only an attribute change is the person's.
      MarkModified();
    }
    // END and UPDATE both store the signature, so the next comparison is against the last report.
    knownPens_[r.Pen] = std::move(now);
  }
  if (resultPane_ == nullptr || records == nullptr) return;
  // The pane gets every record of every state.
  for (int i = 0; i < count; ++i) resultPane_->UpdateMeasureItem(&records[i]);
}

void CQuantoraView::TakeMeasurements(const CQuantoraView& from) {
  // Both views need their contexts (OnInitialUpdate run on each).
  if (context_ == nullptr || from.Context() == nullptr) return;
  unit_ = from.Unit();
  UpdateCanvasAttribute();
  DrawGrid();
  DrawRulers();
  DrawScaleBar();
  // The pens are read at the zoom they were drawn at, as a project's are.
  SetZoom(from.Zoom(), true);
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  // Pens are loaded only when the read returns 0 and gives at least one record; the copies keep
  // the other view's Lines and Points pointers.
  if (DrawGraphGetAllPensMeasureMessage(from.Context(), &records, &count) == 0 && records != nullptr && count > 0) {
    const std::vector<tMeasureOut> copy(records, records + count);
    DrawGraphLoadPensMeasureMessage(context_, copy.data(), count);
  }
  // Marked modified even when no pen came over.
  MarkModified();
  DrawMeasureLayer(true);
  ComposeAndUpdate();
}

void CQuantoraView::MarkModified() {
  // Only views that keep measurements mark their document; the picture and project views do.
  if (document_ != nullptr && KeepsMeasurements()) document_->SetModifiedFlag(true);
}

void CQuantoraView::ShowZoomInFrame() {
  // Only the frame's active view shows its zoom, so a background view laying itself out leaves the
  // zoom box alone.
  if (frame_ != nullptr && frame_->ActiveView() == this) frame_->SetZoom(zoom_);
}

bool CQuantoraView::SaveBeforeClose() {
  // The base view has no file of its own, so saving before close is always Save As; false when the
  // document is still modified afterwards.
  ExecuteCommand(ID_VIEW_SAVE_AS);
  return document_ == nullptr || !document_->IsModified();
}

void CQuantoraView::ApplyUnitFromDialog(const CUnit& unit) {
  // Only these five fields come from the dialog; every other field of unit_ keeps its value.
  unit_.mPixelCount = unit.mPixelCount;
  unit_.mPixelsPerUnit = unit.mPixelsPerUnit;
  unit_.mLength = unit.mLength;
  unit_.mName = unit.mName;
  unit_.mUnit = unit.mUnit;
  MarkModified();
  // Everything that depends on the unit is redrawn: canvas attribute, grid, rulers, scale bar and
  // pens.
  UpdateCanvasAttribute();
  DrawGrid();
  DrawRulers();
  DrawScaleBar();
  DrawMeasureLayer(true);
  ComposeAndUpdate();
}

void CQuantoraView::OnUnitConversion(int canvasLength) {
  // Canvas pixels back to picture pixels: 200 at factor 2 is 100.
  double length = canvasLength / Factor();
  CUnit temporary(length, length, 1.0);
  CUnitDlg dialog(temporary, GetConfig(), this);
  if (Services().runDialog(dialog) == QDialog::Accepted) ApplyUnitFromDialog(dialog.Unit());
  // The calibration tool is disarmed whether or not the dialog was accepted, and the frame
  // refreshes its buttons.
  currentTool_ = 0;
  if (frame_ != nullptr) frame_->UpdateCommandStates();
}

void CQuantoraView::OnPenHighlight(MeasurePen* pen, bool on) {
  DrawGraphSetPenHighlight(pen, on ? 1 : 0);
  if (DrawMeasureLayer(false)) ComposeAndUpdate();
}

void CQuantoraView::OnHoverTimer() {
  // Redraws only while the mouse moved within the last 100 ms, and composes only when the library
  // drew.
  if (lastMove_.isValid() && lastMove_.elapsed() < kRecentMoveMs && DrawMeasureLayer(false)) {
    ComposeLayers();
    viewport()->update();
  }
}

// --- input ---

void CQuantoraView::ReleaseCapture() {
  // The mouse stays grabbed only while a button is held (Qt's own grab); the
  // count follows the library's presses and is reset on focus-out and close.
}

void CQuantoraView::ResetMouseCapture() {
  // Clears the library press count and any pan in progress.
  captureCount_ = 0;
  panning_ = false;
}

bool CQuantoraView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      // tracking_ lets mouseMoveEvent restart the timer when a move arrives without an Enter.
      tracking_ = true;
      hoverTimer_.start();
      break;
    case QEvent::Leave:
      hoverTimer_.stop();
      tracking_ = false;
      break;
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void CQuantoraView::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the scroll area; the right button's menu comes on release.
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  QPoint p = event->position().toPoint();
  // In pan mode the press only starts panning; the library sees nothing.
  if (panMode_) {
    panAnchor_ = p;
    panning_ = true;
    viewport()->setCursor(Qt::ClosedHandCursor);
    return;
  }
  ++captureCount_;
  if (context_ == nullptr) return;
  QPoint scroll = ScrollPosition();
  // The library gets canvas coordinates. Example: a click at (10, 20) with scroll (300, 100) is
  // (310, 120).
  DrawGraphTriger(context_, p.x() + scroll.x(), p.y() + scroll.y(), nullptr);
  if (DrawMeasureLayer(false)) {
    ComposeLayers();
    viewport()->update();
  }
}

void CQuantoraView::mouseReleaseEvent(QMouseEvent* event) {
  // The right button's release opens the pen or view menu.
  if (event->button() == Qt::RightButton) {
    OnRightButtonUp(event->position().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Ends a pan without touching the pens.
  if (panMode_) {
    panning_ = false;
    viewport()->setCursor(Qt::OpenHandCursor);
    return;
  }
  if (captureCount_ > 0) --captureCount_;
  if (context_ == nullptr) return;
  DrawGraphDragComplete(context_);
  RedrawPartial();
}

void CQuantoraView::OnRightButtonUp(QPoint client) {
  if (context_ == nullptr) return;
  // A result of 0 only redraws the pens and opens no menu; otherwise the pen menu opens when a pen
  // is chosen, else the view menu.
  if (DrawGraphTrigerComplete(context_) == 0) {
    RedrawPartial();
    return;
  }
  MeasurePen* chosen = nullptr;
  const ViewMenu menu =
      DrawGraphsGetPenIsChoose(context_, &chosen) == DRAWGRAPH_STATUS_PEN_CHOSEN ? ViewMenu::kPen : ViewMenu::kView;
  ShowContextMenu(menu, client);
}

void CQuantoraView::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  if (!tracking_) {
    tracking_ = true;
    hoverTimer_.start();
  }
  QPoint scroll = ScrollPosition();
  // The frame shows canvas coordinates.
  if (frame_ != nullptr) frame_->SetCoordinate(p.x() + scroll.x(), p.y() + scroll.y());
  if (!panMode_) {
    if (context_ != nullptr) DrawGraphUpdatePoint(context_, p.x() + scroll.x(), p.y() + scroll.y());
    lastMove_.start();
  } else if (panning_) {
    // Contents follow the mouse: a drag of 30 pixels to the right lowers the scroll by 30; the
    // anchor moves with each event.
    QPoint target = panAnchor_ + scroll - p;
    horizontalScrollBar()->setValue(target.x());
    verticalScrollBar()->setValue(target.y());
    UpdateNavigationRect();
    panAnchor_ = p;
  }
}

void CQuantoraView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // Ctrl with the wheel zooms about the mouse, only inside the viewport; the event is taken so
    // the area does not also scroll.
    int zoom = WheelZoom(zoom_, event->angleDelta().y());
    QPoint p = event->position().toPoint();
    if (zoom != zoom_ && viewport()->rect().contains(p)) ZoomAt(zoom, p);
    event->accept();
    return;
  }
  // A plain wheel scrolls, then the navigation rectangle and overlays follow.
  QAbstractScrollArea::wheelEvent(event);
  UpdateNavigationRect();
  if (showRuler_ || showScaleBar_) ComposeAndUpdate();
}

void CQuantoraView::ZoomByKey(bool in, QPoint client) {
  // The step depends on the current zoom; a point outside the viewport zooms about the top-left
  // corner.
  int step = KeyZoomStep(zoom_);
  int zoom = ClampZoom(in ? zoom_ + step : zoom_ - step);
  QPoint p = viewport()->rect().contains(client) ? client : QPoint(0, 0);
  ZoomAt(zoom, p);
  if (!in) DebugTraceOut("%d,%d\r\n", zoom_, step);
}

void CQuantoraView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_I || event->key() == Qt::Key_O) {
    ZoomByKey(event->key() == Qt::Key_I, viewport()->mapFromGlobal(QCursor::pos()));
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void CQuantoraView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  if (frame_ != nullptr) {
    // The frame's box is zero-based: width 1 is index 0.
    frame_->SelectLineWidth(lineWidth_ - 1);
    frame_->SetZoom(zoom_);
  }
  // The focused view's result pane comes to the front when it is shown.
  if (resultPane_ != nullptr && resultPane_->isVisible()) resultPane_->raise();
}

void CQuantoraView::focusOutEvent(QFocusEvent* event) {
  // A press whose release went elsewhere leaves no capture behind.
  if (!(QApplication::mouseButtons() & Qt::LeftButton)) ResetMouseCapture();
  QAbstractScrollArea::focusOutEvent(event);
}

void CQuantoraView::closeEvent(QCloseEvent* event) {
  ResetMouseCapture();
  QAbstractScrollArea::closeEvent(event);
}

void CQuantoraView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
  UpdateNavigationRect();
  if (showRuler_ || showScaleBar_) ComposeAndUpdate();
}

// The offsets are ignored: paintEvent draws the composed layer at the scroll position.
void CQuantoraView::scrollContentsBy(int, int) {
  UpdateNavigationRect();
  if (showRuler_ || showScaleBar_) ComposeLayers();
  viewport()->update();
}

void CQuantoraView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  // Dark background first; it shows beyond a canvas smaller than the viewport.
  p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
  if (!ready_ || layers_.composed.isNull()) return;
  QPoint scroll = ScrollPosition();
  // The canvas-sized composed layer is drawn at minus the scroll offset.
  p.drawImage(-scroll.x(), -scroll.y(), layers_.composed);
}

void CQuantoraView::OnActivateView(bool active) {
  if (frame_ == nullptr) return;
  if (!active) {
    // Each view keeps its own ribbon category: remembered when it loses activation, restored when
    // it gets it back.
    ribbonCategory_ = frame_->ActiveCategory();
  } else {
    frame_->SetActiveCategory(ribbonCategory_);
    frame_->SetZoom(zoom_);
  }
  active_ = active;
}

// --- commands ---

namespace {
using V = CQuantoraView;
}  // namespace

// The view's commands. A context menu lists its rows in table order, with a
// separator where the section changes; the captions are the ids' own strings
// unless a row names another.
const ViewCommand CQuantoraView::kCommands[] = {
    // Measure category: the pen type buttons, calibration, unit and pen settings.
    {.id = ID_PEN_BUTTON_FIRST,
     .last = ID_PEN_BUTTON_LAST,
     .execute = [](V& v, int id) { v.ArmPen(id); },
     .checked = [](const V& v, int id) { return v.toolArmed_ && v.currentTool_ == id; }},
    {.id = ID_MANUAL_CALIBRATION,
     .execute = [](V& v, int) { v.ArmCalibration(); },
     .checked = [](const V& v, int) { return v.currentTool_ == ID_MANUAL_CALIBRATION; }},
    {.id = ID_PEN_COLOR, .execute = [](V& v, int) { v.PickPenColor(); }},
    {.id = ID_RANDOM_COLOR,
     .execute = [](V& v, int) { v.ToggleRandomColor(); },
     .checked = [](const V& v, int) { return v.randomColor_; }},
    {.id = ID_LINE_WIDTH_COMBO, .execute = [](V& v, int) { v.TakeLineWidthFromFrame(); }},
    {.id = ID_MEASURE_TEXT,
     .execute = [](V& v, int) { v.ToggleMeasureText(); },
     .enabled = [](const V& v, int) { return v.measureTextEnabled_; },
     .checked = [](const V& v, int) { return v.showMeasureText_; }},

    // The view menu, with the ribbon's overlay, colour and saving commands beside
    // their menu entries.
    {.id = ID_ZOOM_IN,
     .menu = ViewMenu::kView,
     .section = 1,
     .execute = [](V& v, int) { v.ZoomAt(std::min(kMaxZoom, v.zoom_ + 20), v.lastMenuPoint_); }},
    {.id = ID_ZOOM_OUT,
     .menu = ViewMenu::kView,
     .section = 1,
     .execute = [](V& v, int) { v.ZoomAt(std::max(kMinZoom, v.zoom_ - 20), v.lastMenuPoint_); }},
    {.id = ID_ORIGINAL_SIZE,
     .menu = ViewMenu::kView,
     .section = 1,
     .execute = [](V& v, int) { v.ZoomAt(100, v.lastMenuPoint_); },
     .checked = [](const V& v, int) { return v.zoom_ == 100; }},
    {.id = ID_WINDOW_SIZE,
     .menu = ViewMenu::kView,
     .section = 1,
     .execute = [](V& v, int) { v.ZoomAt(v.FitZoom(), v.lastMenuPoint_); },
     .checked = [](const V& v, int) { return v.zoom_ == v.FitZoom(); }},
    {.id = ID_SHOW_GRID_MENU,
     .menu = ViewMenu::kView,
     .section = 2,
     .caption = ID_SHOW_GRID,
     .execute = [](V& v, int) { v.ToggleOverlay(&v.showGrid_, &GetConfig()->mShowGrid, &V::DrawGrid); },
     .checked = [](const V& v, int) { return v.showGrid_; }},
    {.id = ID_SHOW_GRID,
     .execute = [](V& v, int) { v.ToggleOverlay(&v.showGrid_, &GetConfig()->mShowGrid, &V::DrawGrid); },
     .checked = [](const V& v, int) { return v.showGrid_; }},
    {.id = ID_GRID_COLOR,
     .execute = [](V& v, int) { v.PickOverlayColor(&v.gridColor_, &GetConfig()->mGridColor, &V::DrawGrid); }},
    {.id = ID_SHOW_RULER_MENU,
     .menu = ViewMenu::kView,
     .section = 2,
     .caption = ID_SHOW_RULER,
     .execute = [](V& v, int) { v.ToggleOverlay(&v.showRuler_, &GetConfig()->mShowRuler, &V::DrawRulers); },
     .checked = [](const V& v, int) { return v.showRuler_; }},
    {.id = ID_SHOW_RULER,
     .execute = [](V& v, int) { v.ToggleOverlay(&v.showRuler_, &GetConfig()->mShowRuler, &V::DrawRulers); },
     .checked = [](const V& v, int) { return v.showRuler_; }},
    {.id = ID_RULER_COLOR,
     .execute = [](V& v, int) { v.PickOverlayColor(&v.rulerColor_, &GetConfig()->mRulerColor, &V::DrawRulers); }},
    {.id = ID_SHOW_SCALE_BAR_MENU,
     .menu = ViewMenu::kView,
     .section = 2,
     .caption = ID_SHOW_SCALE_BAR,
     .execute = [](V& v, int) { v.ToggleOverlay(&v.showScaleBar_, &GetConfig()->mShowScaleBar, &V::DrawScaleBar); },
     .checked = [](const V& v, int) { return v.showScaleBar_; }},
    {.id = ID_SHOW_SCALE_BAR,
     .execute = [](V& v, int) { v.ToggleOverlay(&v.showScaleBar_, &GetConfig()->mShowScaleBar, &V::DrawScaleBar); },
     .checked = [](const V& v, int) { return v.showScaleBar_; }},
    {.id = ID_SCALE_BAR_COLOR,
     .execute =
         [](V& v, int) { v.PickOverlayColor(&v.scaleBarColor_, &GetConfig()->mScaleBarColor, &V::DrawScaleBar); }},
    {.id = ID_DRAG,
     .menu = ViewMenu::kView,
     .section = 3,
     .execute = [](V& v, int) { v.ToggleDrag(); },
     .enabled = [](const V& v, int) {
       // Drag is disabled while the library is busy with a pen; without a context it stays
       // enabled.
       return v.context_ == nullptr || DrawGraphsGetPenState(v.context_) != DRAWGRAPH_STATUS_BUSY;
     },
     .checked = [](const V& v, int) { return v.panMode_; }},
    {.id = ID_FULL_SCREEN,
     .menu = ViewMenu::kView,
     .section = 3,
     .execute =
         [](V& v, int) {
           // The same command enters and leaves full screen.
           if (v.frame_ != nullptr) v.frame_->IsFullScreen() ? v.frame_->ExitFullScreen() : v.frame_->EnterFullScreen();
         },
     .checked = [](const V& v, int) { return v.frame_ != nullptr && v.frame_->IsFullScreen(); }},
    {.id = ID_UNIT, .menu = ViewMenu::kView, .section = 3, .execute = [](V& v, int) { v.EditUnit(); }},
    {.id = ID_VIEW_SAVE_AS, .menu = ViewMenu::kView, .section = 4, .execute = [](V& v, int) { v.SaveAsDialog(); }},
    // Save is Save As here; the picture and project views take it over.
    {.id = ID_VIEW_SAVE, .execute = [](V& v, int) { v.SaveAsDialog(); }},
    {.id = ID_EXPORT_EXCEL, .execute = [](V& v, int) { v.ExportToExcel(); }},
    {.id = ID_VIEW_CLOSE, .menu = ViewMenu::kView, .section = 4, .execute = [](V& v, int) { v.CloseView(); }},
    {.id = ID_ATTACHMENT_WINDOW,
     .execute =
         [](V& v, int) {
           // Shows or hides this view's result pane.
           if (v.resultPane_ != nullptr) v.resultPane_->setVisible(!v.resultPane_->isVisible());
         },
     .checked = [](const V& v, int) { return v.resultPane_ != nullptr && v.resultPane_->isVisible(); }},

    // The pen menu: the chosen pen.
    {.id = ID_PEN_HIDE,
     .menu = ViewMenu::kPen,
     .section = 1,
     .execute = [](V& v, int) { v.ChangeChosenPen([](PenAttribute& a) { a.Visible = 0; }); }},
    {.id = ID_PEN_DELETE, .menu = ViewMenu::kPen, .section = 1, .execute = [](V& v, int) { v.DeleteChosenPen(); }},
    {.id = ID_PEN_COLOR_CHOSEN,
     .menu = ViewMenu::kPen,
     .section = 1,
     .execute =
         [](V& v, int) {
           // The chosen pen's own colour is offered; a cancelled dialog leaves it unchanged.
           v.ChangeChosenPen([&v](PenAttribute& a) {
             uint32_t color = a.Color;
             if (v.PickColor(&color)) a.Color = color;
           });
         }},
    {.id = ID_PEN_WIDTH_1,
     .menu = ViewMenu::kPen,
     .section = 2,
     .execute = [](V& v, int) { v.ChangeChosenPen([](PenAttribute& a) { a.Width = 1; }); }},
    {.id = ID_PEN_WIDTH_2,
     .menu = ViewMenu::kPen,
     .section = 2,
     .execute = [](V& v, int) { v.ChangeChosenPen([](PenAttribute& a) { a.Width = 2; }); }},
    {.id = ID_PEN_WIDTH_3,
     .menu = ViewMenu::kPen,
     .section = 2,
     .execute = [](V& v, int) { v.ChangeChosenPen([](PenAttribute& a) { a.Width = 3; }); }},
    {.id = ID_PEN_WIDTH_4,
     .menu = ViewMenu::kPen,
     .section = 2,
     .execute = [](V& v, int) { v.ChangeChosenPen([](PenAttribute& a) { a.Width = 4; }); }},
    {.id = ID_PEN_TEXT,
     .menu = ViewMenu::kPen,
     .section = 3,
     .execute = [](V& v, int) { v.ChangeChosenPen([](PenAttribute& a) { a.ShowText = a.ShowText ? 0 : 1; }); },
     .enabled = [](const V& v, int) { return v.ChosenPen() != nullptr; },
     .checked =
         [](const V& v, int) {
           // Checked only when a pen is chosen, its attribute can be read and it shows text.
           MeasurePen* chosen = v.ChosenPen();
           PenAttribute a{};
           return chosen != nullptr && DrawGraphGetPenAttribute(chosen, &a) == 0 && a.ShowText != 0;
         }},
};

const ViewCommand* CQuantoraView::FindCommand(int id) {
  // The first row covering the id wins; a range row covers all pen buttons.
  for (const ViewCommand& command : kCommands) {
    if (command.Covers(id)) return &command;
  }
  return nullptr;
}

bool CQuantoraView::ExecuteCommand(int id) {
  const ViewCommand* command = FindCommand(id);
  // An unknown id returns false so the router can try another target.
  if (command == nullptr) return false;
  command->execute(*this, id);
  return true;
}

CommandState CQuantoraView::QueryCommand(int id) const {
  CommandState s;
  const ViewCommand* command = FindCommand(id);
  if (command == nullptr) return s;
  s.handled = true;
  // Rows without an enabled or checked callback keep CommandState's defaults.
  if (command->enabled != nullptr) s.enabled = command->enabled(*this, id);
  if (command->checked != nullptr) s.checked = command->checked(*this, id);
  return s;
}

void CQuantoraView::RegisterViewCommands() {
  // Router state comes from QueryCommand, as menu state does, so both agree.
  auto update = [this](qz::ui::CmdUI& ui) {
    CommandState state = QueryCommand(static_cast<int>(ui.id));
    ui.Enable(state.enabled);
    ui.SetCheck(state.checked);
  };
  for (const ViewCommand& command : kCommands) {
    const auto first = static_cast<uint32_t>(command.id), last = static_cast<uint32_t>(command.LastId());
    // Single ids get plain handlers, range rows range handlers.
    if (first == last) {
      OnCommand(first, [this, id = command.id] { ExecuteCommand(id); });
      OnUpdate(first, update);
    } else {
      OnCommandRange(first, last, [this](uint32_t id) { ExecuteCommand(static_cast<int>(id)); });
      OnUpdateRange(first, last, update);
    }
  }
}

// --- context menus ---

void CQuantoraView::ShowContextMenu(ViewMenu which, QPoint client) {
  // The point is kept for the zoom rows, which zoom about it.
  lastMenuPoint_ = client;
  lastContextMenu_ = static_cast<int>(which);
  // The previous menu is deleted later, not at once, since it may still be handling an event.
  if (menu_ != nullptr) menu_->deleteLater();
  menu_ = new QMenu(this);
  menu_->setObjectName(QString::number(lastContextMenu_));
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  int section = 0;
  for (const ViewCommand& command : kCommands) {
    if (command.menu != which) continue;
    // A separator goes between rows whose sections differ. Example: the view menu's sections 1..4
    // give three separators.
    if (section != 0 && command.section != section) menu_->addSeparator();
    section = command.section;
    const int id = command.id;
    // The caption is the row's caption id when it names one, else its own id.
    QAction* action = menu_->addAction(QString::fromStdString(Text(static_cast<uint32_t>(command.Caption()))));
    CommandState state = QueryCommand(id);
    action->setEnabled(state.enabled);
    action->setCheckable(true);
    action->setChecked(state.checked);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
  }
  menu_->popup(viewport()->mapToGlobal(client));
}

// --- command handlers ---

bool CQuantoraView::PickColor(uint32_t* color) {
  // A cancelled pick returns false and leaves the colour untouched.
  auto picked = Services().pickColor(this, *color);
  if (!picked) return false;
  *color = NonKeyColor(*picked);
  return true;
}

void CQuantoraView::ArmPen(int id) {
  // Pan mode ends even when no pen can be armed.
  panMode_ = false;
  std::optional<int> type = frame_ != nullptr ? frame_->PenTypeOfCommand(id) : std::nullopt;
  // Without a pen type for the id or a context, nothing is armed.
  if (!type || context_ == nullptr) return;
  uint32_t color = penColor_;
  if (randomColor_) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The generator is reseeded from the local clock's seconds before each random colour.
    random_.Seed(static_cast<uint32_t>(local.tm_sec));
    color = random_.NextColor();
  }
  PenAttribute attr{};
  attr.Color = color;
  attr.Width = static_cast<uint8_t>(lineWidth_);
  attr.Visible = 1;
  attr.ShowText = showMeasureText_ ? 1 : 0;
  // The library makes the pen that the next presses draw.
  DrawGraphCreatePen(context_, *type, attr, &createdPen_);
  currentTool_ = id;
  toolArmed_ = true;
  RedrawPartial();
}

void CQuantoraView::ArmCalibration() {
  panMode_ = false;
  PenAttribute attr{};
  // The calibration pen is red (0x0000FF), one pixel wide, with its text.
  attr.Color = 0x0000FF;
  attr.Width = 1;
  attr.Visible = 1;
  attr.ShowText = 1;
  if (context_ != nullptr) DrawGraphSetUnitConversion(context_, attr);
  currentTool_ = ID_MANUAL_CALIBRATION;
}

void CQuantoraView::EditUnit() {
  CUnitDlg dialog(unit_, GetConfig(), this);
  if (Services().runDialog(dialog) == QDialog::Accepted) ApplyUnitFromDialog(dialog.Unit());
}

void CQuantoraView::ToggleOverlay(bool* shown, int32_t* stored, void (CQuantoraView::*draw)()) {
  *shown = !*shown;
  *stored = *shown ? 1 : 0;
  SaveConfig(GetConfig());
  (this->*draw)();
  ComposeAndUpdate();
}

void CQuantoraView::PickOverlayColor(uint32_t* color, uint32_t* stored, void (CQuantoraView::*draw)()) {
  // Nothing changes when the pick is cancelled.
  if (!PickColor(color)) return;
  *stored = *color;
  SaveConfig(GetConfig());
  (this->*draw)();
  ComposeAndUpdate();
}

void CQuantoraView::PickPenColor() {
  if (!PickColor(&penColor_)) return;
  CConfig* config = GetConfig();
  config->mPenColor = penColor_;
  SaveConfig(config);
  PenAttribute a{};
  // The pen being made takes the new colour, when the library reports one.
  if (context_ != nullptr && DrawGraphGetCurPenAttribute(context_, &a) == 0) {
    a.Color = penColor_;
    DrawGraphSetCurPenAttribute(context_, a);
  }
}

void CQuantoraView::ToggleRandomColor() {
  randomColor_ = !randomColor_;
  CConfig* config = GetConfig();
  config->mRandomPenColor = randomColor_ ? 1 : 0;
  SaveConfig(config);
  if (context_ == nullptr) return;
  DrawGraphSetRandomColor(context_, randomColor_ ? 1 : 0);
  PenAttribute a{};
  // Turning random colour off gives the pen being made the fixed colour back.
  if (!randomColor_ && DrawGraphGetCurPenAttribute(context_, &a) == 0) {
    a.Color = penColor_;
    DrawGraphSetCurPenAttribute(context_, a);
  }
}

void CQuantoraView::TakeLineWidthFromFrame() {
  // Frame index 0..3 plus 1, clamped to 1..4; without a frame the width stays as it is.
  lineWidth_ = std::clamp((frame_ != nullptr ? frame_->LineWidthIndex() : lineWidth_ - 1) + 1, 1, 4);
  CConfig* config = GetConfig();
  config->mLineWidth = lineWidth_;
  SaveConfig(config);
  PenAttribute a{};
  if (context_ != nullptr && DrawGraphGetCurPenAttribute(context_, &a) == 0) {
    a.Width = static_cast<uint8_t>(lineWidth_);
    DrawGraphSetCurPenAttribute(context_, a);
  }
}

void CQuantoraView::ToggleMeasureText() {
  // Does nothing while measuring text is disabled in the configuration.
  if (!measureTextEnabled_) return;
  showMeasureText_ = !showMeasureText_;
  CConfig* config = GetConfig();
  config->mShowMeasureText = showMeasureText_ ? 1 : 0;
  SaveConfig(config);
  if (context_ == nullptr) return;
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  DrawGraphGetAllPensMeasureMessage(context_, &records, &count);
  // Every existing pen gets the new text setting, and then the pen being made.
  for (int i = 0; i < count && records != nullptr; ++i) {
    PenAttribute a = records[i].Attr;
    a.ShowText = showMeasureText_ ? 1 : 0;
    DrawGraphSetPenAttribute(records[i].Pen, a);
  }
  RedrawPartial();
  PenAttribute a{};
  if (DrawGraphGetCurPenAttribute(context_, &a) == 0) {
    a.ShowText = showMeasureText_ ? 1 : 0;
    DrawGraphSetCurPenAttribute(context_, a);
  }
}

MeasurePen* CQuantoraView::ChosenPen() const {
  MeasurePen* chosen = nullptr;
  // Null unless the library reports a chosen pen.
  if (context_ == nullptr || DrawGraphsGetPenIsChoose(context_, &chosen) != DRAWGRAPH_STATUS_PEN_CHOSEN) return nullptr;
  return chosen;
}

template <typename Change>
void CQuantoraView::ChangeChosenPen(Change change) {
  // Reads the chosen pen's attribute, lets change edit it and writes it back; no chosen pen, or a
  // failed read, changes nothing.
  MeasurePen* chosen = ChosenPen();
  if (chosen == nullptr) return;
  PenAttribute a{};
  if (DrawGraphGetPenAttribute(chosen, &a) != 0) return;
  change(a);
  DrawGraphSetPenAttribute(chosen, a);
  RedrawPartial();
}

void CQuantoraView::DeleteChosenPen() {
  MeasurePen* chosen = ChosenPen();
  if (chosen == nullptr) return;
  DrawGraphCanclePen(chosen);
  RedrawPartial();
}

void CQuantoraView::ToggleDrag() {
  // Refused while the library is busy, as the Drag command's enabled state shows.
  if (context_ != nullptr && DrawGraphsGetPenState(context_) == DRAWGRAPH_STATUS_BUSY) return;
  panMode_ = !panMode_;
  panning_ = false;
  viewport()->setCursor(panMode_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CQuantoraView::CloseView() {
  // The parent window closes, taking the view with it.
  if (parentWidget() != nullptr) {
    parentWidget()->close();
  } else {
    close();
  }
}

void CQuantoraView::SaveAsDialog() {
  std::string proposed = document_ != nullptr ? document_->PathName() : std::string();
  // The proposal drops the extension: "pictures/a.png" becomes "pictures/a", and the dialog's
  // default extension is "mea".
  if (size_t dot = proposed.rfind('.'); dot != std::string::npos) proposed.resize(dot);
  auto path = Services().saveFile(this, Text(IDS_SAVE_FILTER), proposed, "mea");
  if (!path) return;
  // A project is saved under a name that opens as one again: the extension is
  // read without letter case on both sides ("X.MEA" is a project).
  const QuantoraTemplate* kind = TemplateForPath(*path);
  // Any name that is not a project is saved as a picture, an unknown extension as BMP.
  if (kind != nullptr && kind->kind == DocKind::Project) {
    SaveProject(*path);
  } else {
    SaveMeasurePicture(*path, true);
  }
}

}  // namespace quantora
