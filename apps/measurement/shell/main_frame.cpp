/*
 * Builds and runs the measurement program's main window. Create makes the MDI area, ribbon,
 * status-bar panes with the zoom controls, dock panes, the F8/Esc shortcuts and a timer that reads
 * the screen colour under the cursor. Commands are registered on the frame, and a CommandRouter is
 * given the active view, the frame and app_ in that order. Views report back through the status
 * setters, which write into labels kept in panes_ by pane id. Full-screen mode hides the ribbon,
 * status bar and visible docks, then restores them with their front tabs. Closing asks each MDI
 * child in turn.
 */
#include "apps/measurement/shell/main_frame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QTabWidget>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <set>

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/shell/application_look.h"
#include "apps/measurement/config.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "apps/measurement/shell/quantora_view.h"
#include "apps/measurement/shell/view_slots.h"
#include "apps/measurement/shell/zoom_math.h"
#include "measure/drawgraph.h"
#include "platform/ui/command_router.h"
#include "platform/ui/printing.h"
#include "platform/ui/program_end.h"
#include "platform/ui/ribbon.h"
#include "platform/ui/window_fit.h"

namespace quantora {
namespace {

// Gives the text of a string id as a QString.
QString Q(uint32_t id) { return QString::fromStdString(Text(id)); }

// What one press of a zoom button beside the slider changes.
constexpr int kZoomButtonStep = 10;

// Formats into 64 bytes, where snprintf cuts off any longer text, and reads the result as Latin-1.
QString Printf(const char* format, int a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a);
  return QString::fromLatin1(buffer);
}

QString Printf(const char* format, int a, int b) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return QString::fromLatin1(buffer);
}

// Holds a dock pane's id, its title string, its initial size and the command that toggles it.
struct DockPaneSpec {
  int id;
  uint32_t title;
  int width, height;
  int command;
};
// Device list, file browser, statistics, window list.
constexpr DockPaneSpec kDockPanes[] = {{134, IDS_DEVICE_LIST, 200, 200, ID_VIEW_DEVICE_LIST},
                                       {133, IDS_FILE_BROWSER, 200, 200, ID_VIEW_FILE_BROWSER},
                                       {149, IDS_STATISTICS, 100, 100, ID_VIEW_STATISTICS},
                                       {10000, IDS_WINDOW_LIST, 200, 200, ID_VIEW_WINDOW_LIST}};

// The status bar's colour pane is refreshed at this interval in milliseconds.
constexpr int kColorProbeMs = 300;

}  // namespace

// Opens a drawing-library context only to read the pen table. Button ids are numbered by shown
// pens only, so a hidden type leaves no gap. Example: shown, hidden, shown give
// ID_PEN_BUTTON_FIRST and ID_PEN_BUTTON_FIRST + 1.
std::vector<PenButton> BuildPenButtons() {
  std::vector<PenButton> buttons;
  MeasureContext* context = nullptr;
  // When initialisation fails the list comes back empty, and no uninitialisation is made on this
  // path.
  if (DrawGraphInit(&context) != 0 || context == nullptr) return buttons;
  PenTypeTable table{};
  if (DrawGraphGetMeasurePensType(context, &table) == 0 && table.Types != nullptr) {
    for (int i = 0; i < table.Count; ++i) {
      const PenTypeInfo& info = table.Types[i];
      if (info.Shown == 0) continue;
      PenButton b;
      b.id = ID_PEN_BUTTON_FIRST + static_cast<int>(buttons.size());
      b.penType = info.Type;
      b.name = info.Name;
      b.group = info.GroupName;
      if (info.Icon != nullptr && info.Icon->Argb != nullptr && info.Icon->Width > 0 && info.Icon->Height > 0) {
        // A QImage built on external memory does not own the library's pixels, so copy() takes its
        // own copy before the context is released.
        b.icon = QImage(reinterpret_cast<const uchar*>(info.Icon->Argb), info.Icon->Width, info.Icon->Height,
                        info.Icon->Width * 4, QImage::Format_ARGB32)
                     .copy();
      }
      buttons.push_back(std::move(b));
    }
  }
  // Every icon has already been copied by this point, so the table's memory is no longer needed.
  DrawGraphUnInit(context);
  return buttons;
}

// Reads only the configuration and the stored look here. Widgets, commands and the router come
// later, in Create.
CMainFrame::CMainFrame() {
  CConfig* config = GetConfig();
  frameFlag1_ = config->mFrameFlag1 != 0;
  frameFlag2_ = config->mFrameFlag2 != 0;
  look_ = ReadApplicationLook();
  setWindowTitle(Q(IDS_APP_FRAME_TITLE));
  setAcceptDrops(true);
  setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
}

CMainFrame::~CMainFrame() {
  // The probe is stopped first so that no timeout reaches a frame that is being torn down.
  colorProbe_.stop();
  // The views go first, while this is still a whole frame they can report to.
  if (mdi_ != nullptr) {
    // Disconnecting first keeps the subWindowActivated signals sent while the children are deleted
    // from reaching this frame.
    mdi_->disconnect(this);
    delete mdi_;
    mdi_ = nullptr;
  }
}

// The order matters. penButtons_ must exist before CreateRibbon adds their buttons.
// RegisterCommands creates router_, which BindAll then uses on the finished ribbon.
bool CMainFrame::Create() {
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("MdiArea");
  setCentralWidget(mdi_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
  ApplyApplicationLook(look_);
  penButtons_ = BuildPenButtons();
  RegisterCommands();
  CreateRibbon();
  router_->BindAll(ribbon_);
  CreateStatusBar();
  CreateDockPanes();
  // F8 and Esc belong to this window: a modal dialog keeps its own Esc.
  auto* f8 = new QShortcut(QKeySequence(Qt::Key_F8), this, [this] { EnterFullScreen(); });
  // With a window shortcut context, the keys act only while this window is active.
  f8->setContext(Qt::WindowShortcut);
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { ExitFullScreen(); });
  esc->setContext(Qt::WindowShortcut);
  colorProbe_.setInterval(kColorProbeMs);
  connect(&colorProbe_, &QTimer::timeout, this, [this] { OnColorProbe(); });
  colorProbe_.start();
  qz::ui::ResizeToFitScreen(this, QSize(1280, 800));
  return true;
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  struct PaneSpec {
    int id;
    QString text;
    QString widthSample;
  };
  // Each pane's minimum width comes from a sample text. The colour pane is sized by its widest
  // possible value, "RGB(255,255,255)".
  const PaneSpec panes[] = {
      {ID_PANE_IMAGE_SIZE, Q(IDS_PANE_IMAGE_SIZE), Q(IDS_PANE_IMAGE_SIZE_WIDTH)},
      {ID_PANE_COORDINATE, Q(IDS_PANE_COORDINATE), Q(IDS_PANE_COORDINATE_WIDTH)},
      {ID_PANE_COLOR, "RGB(0,0,0)", "RGB(255,255,255)"},
      {ID_PANE_IMAGE_SOURCE, Q(IDS_PANE_IMAGE_SOURCE), Q(IDS_PANE_IMAGE_SOURCE)},
      {ID_PANE_FRAME_RATE, Q(IDS_PANE_FRAME_RATE), Q(IDS_PANE_FRAME_RATE)},
  };
  for (const PaneSpec& spec : panes) {
    auto* label = new QLabel(spec.text);
    label->setObjectName(QString::number(spec.id));
    // Eight extra pixels are added to the sample's width as room around the text.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(spec.widthSample) + 8);
    bar->addWidget(label);
    panes_[spec.id] = label;
  }
  auto* zoom = new QWidget;
  auto* layout = new QHBoxLayout(zoom);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(Q(IDS_ZOOM_LABEL)));
  zoomCombo_ = new QComboBox;
  zoomCombo_->setObjectName(QString::number(ID_ZOOM_COMBO));
  zoomCombo_->setEditable(true);
  zoomCombo_->setInsertPolicy(QComboBox::NoInsert);
  // The list offers 10, 25 and 50, then 100 to 800 in steps of 100, with 100% selected at the
  // start.
  zoomCombo_->addItems({"10%", "25%", "50%"});
  for (int z = 100; z <= 800; z += 100) zoomCombo_->addItem(Printf("%d%%", z));
  zoomCombo_->setCurrentIndex(zoomCombo_->findText("100%"));
  zoomCombo_->setMinimumContentsLength(5);
  layout->addWidget(zoomCombo_);
  zoomSlider_ = new QSlider(Qt::Horizontal);
  zoomSlider_->setObjectName(QString::number(ID_ZOOM_SLIDER));
  zoomSlider_->setRange(kMinZoom, kMaxZoom);
  zoomSlider_->setValue(100);
  zoomSlider_->setFixedWidth(100);
  // The slider's zoom buttons: a step of 10 down and up.
  auto* zoomOut = new QToolButton;
  zoomOut->setObjectName("ZoomOut");
  zoomOut->setText("-");
  zoomOut->setAutoRaise(true);
  auto* zoomIn = new QToolButton;
  zoomIn->setObjectName("ZoomIn");
  zoomIn->setText("+");
  zoomIn->setAutoRaise(true);
  layout->addWidget(zoomOut);
  layout->addWidget(zoomSlider_);
  layout->addWidget(zoomIn);
  bar->addPermanentWidget(zoom);
  // Both buttons move the slider by one step clamped to the zoom range, and do nothing when
  // already at a limit. OnZoomSlider is called explicitly because the slider's valueChanged signal
  // is not connected.
  for (auto [button, step] : {std::pair{zoomOut, -kZoomButtonStep}, std::pair{zoomIn, kZoomButtonStep}}) {
    connect(button, &QToolButton::clicked, this, [this, step = step] {
      const int value = std::clamp(zoomSlider_->value() + step, kMinZoom, kMaxZoom);
      if (value == zoomSlider_->value()) return;
      zoomSlider_->setValue(value);
      OnZoomSlider(value);
    });
  }
  // A typed value takes effect on Enter, and a value picked from the list takes effect through
  // textActivated.
  connect(zoomCombo_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { OnZoomComboEntered(zoomCombo_->currentText()); });
  connect(zoomCombo_, &QComboBox::textActivated, this, [this](const QString& text) { OnZoomComboEntered(text); });
  connect(zoomSlider_, &QSlider::sliderMoved, this, [this](int value) { OnZoomSlider(value); });
  // actionTriggered is emitted with sliderPosition already moved but before value changes, so the
  // new position is read from there. Drags are skipped here because sliderMoved already reports
  // them.
  connect(zoomSlider_, &QSlider::actionTriggered, this, [this](int) {
    if (!zoomSlider_->isSliderDown()) OnZoomSlider(zoomSlider_->sliderPosition());
  });
}

// A pane comes from the createDockPane slot when there is one, and otherwise is an empty
// placeholder. Statistics (149) docks at the bottom, 60 pixels taller than its size. The first
// other pane docks left and the rest are tabbed onto it.
void CMainFrame::CreateDockPanes() {
  QDockWidget* first = nullptr;
  for (const DockPaneSpec& spec : kDockPanes) {
    QDockWidget* pane = Slots().createDockPane ? Slots().createDockPane(spec.id, this) : nullptr;
    if (pane == nullptr) {
      pane = new QDockWidget(Q(spec.title), this);
      pane->setWidget(new QWidget);
    }
    pane->setObjectName(QString::number(spec.id));
    pane->resize(spec.width, spec.height);
    dockPanes_[spec.id] = pane;
    if (spec.id == 149) {
      addDockWidget(Qt::BottomDockWidgetArea, pane);
      resizeDocks({pane}, {spec.height + 60}, Qt::Vertical);
    } else if (first == nullptr) {
      addDockWidget(Qt::LeftDockWidgetArea, pane);
      first = pane;
    } else {
      tabifyDockWidget(first, pane);
    }
  }
  // The first pane's tab is brought to the front of its tab group.
  if (first != nullptr) first->raise();
  CConfig* config = GetConfig();
  // A missing pane is skipped. Any nonzero configuration value shows the pane.
  auto show = [this](int id, int32_t shown) {
    if (dockPanes_[id] != nullptr) dockPanes_[id]->setVisible(shown != 0);
  };
  show(134, config->mShowDeviceList);
  show(133, config->mShowFileBrowser);
  show(10000, config->mShowWindowList);
  show(149, config->mShowStatistics);
}

void CMainFrame::CreateRibbon() {
  ribbon_ = new qz::ui::Ribbon(this);
  ribbon_->setObjectName("307");
  setMenuWidget(ribbon_);
  auto t = [](int id) { return QString::fromStdString(Text(static_cast<uint32_t>(id))); };
  qz::ui::RegisterPrintStrings();
  ribbon_->SetApplicationMenu(Q(IDS_PANEL_FILE), {{ID_FILE_NEW, t(ID_FILE_NEW)},
                                                  {ID_OPEN_FILE, t(ID_OPEN_FILE)},
                                                  {ID_OPEN_CAMERA, t(ID_OPEN_CAMERA)},
                                                  {ID_VIEW_SAVE, t(ID_VIEW_SAVE)},
                                                  {ID_VIEW_SAVE_AS, t(ID_VIEW_SAVE_AS)},
                                                  {ID_EXPORT_EXCEL, t(ID_EXPORT_EXCEL)},
                                                  {0, {}},
                                                  {ID_FILE_PRINT, t(ID_FILE_PRINT)},
                                                  {ID_FILE_PRINT_DIRECT, t(ID_FILE_PRINT_DIRECT)},
                                                  {ID_FILE_PRINT_PREVIEW, t(ID_FILE_PRINT_PREVIEW), true},
                                                  {ID_FILE_PRINT_SETUP, t(ID_FILE_PRINT_SETUP)},
                                                  {0, {}},
                                                  {ID_APP_ABOUT, t(ID_APP_ABOUT)}});
  ribbon_->AddQuickAccess(ID_OPEN_FILE, t(ID_OPEN_FILE));
  ribbon_->AddQuickAccess(ID_VIEW_SAVE, t(ID_VIEW_SAVE));
  ribbon_->AddTabMenu(Q(IDS_PANEL_LANGUAGE), {{ID_LANGUAGE_CHINESE, t(ID_LANGUAGE_CHINESE), true},
                                              {ID_LANGUAGE_ENGLISH, t(ID_LANGUAGE_ENGLISH), true}});
  std::vector<qz::ui::RibbonItem> looks;
  int lookCount = 0;
  const ApplicationLook* all = Looks(&lookCount);
  for (int i = 0; i < lookCount; ++i) looks.push_back({static_cast<uint32_t>(all[i].id), all[i].name, true});
  ribbon_->AddTabMenu(Q(IDS_PANEL_STYLE), looks);
  ribbon_->AddTabButton(ID_HELP_MANUAL, t(ID_HELP_MANUAL));
  ribbon_->AddTabButton(ID_APP_ABOUT, t(ID_APP_ABOUT));

  // A view command's caption and check mark come from the view's command table;
  // of the frame's own buttons the pane switches show a check mark.
  auto checkable = [](int id) {
    // A command found in the view's table decides for itself; otherwise only the pane toggles in
    // kDockPanes are checkable.
    if (const ViewCommand* command = CQuantoraView::FindCommand(id)) return command->Checkable();
    return std::any_of(std::begin(kDockPanes), std::end(kDockPanes),
                       [id](const DockPaneSpec& spec) { return spec.command == id; });
  };
  auto caption = [&t](int id) {
    const ViewCommand* command = CQuantoraView::FindCommand(id);
    // A view command's caption comes from its own string id, and any other command uses its
    // command id as the string id.
    return t(command != nullptr ? command->Caption() : id);
  };
  struct Panel {
    uint32_t title;
    std::vector<int> buttons;
  };
  auto fill = [&](qz::ui::RibbonCategory* category, const std::vector<Panel>& panels) {
    for (const Panel& p : panels) {
      qz::ui::RibbonPanel* panel = category->AddPanel(Q(p.title));
      for (int id : p.buttons) panel->AddButton(id, caption(id), checkable(id));
    }
  };
  fill(ribbon_->AddCategory(Q(IDS_CATEGORY_OPERATE)),
       {{IDS_PANEL_FILE, {ID_OPEN_CAMERA, ID_OPEN_FILE, ID_VIEW_SAVE, ID_VIEW_SAVE_AS, ID_EXPORT_EXCEL}},
        {IDS_PANEL_VIEW,
         {ID_SHOW_GRID, ID_GRID_COLOR, ID_SHOW_RULER, ID_RULER_COLOR, ID_SHOW_SCALE_BAR, ID_SCALE_BAR_COLOR}},
        {IDS_PANEL_ZOOM, {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ORIGINAL_SIZE, ID_WINDOW_SIZE, ID_DRAG, ID_FULL_SCREEN}},
        {IDS_PANEL_WINDOWS,
         {ID_VIEW_DEVICE_LIST, ID_VIEW_FILE_BROWSER, ID_VIEW_WINDOW_LIST, ID_VIEW_STATISTICS, ID_ATTACHMENT_WINDOW,
          ID_WINDOW_MANAGER}}});
  qz::ui::RibbonCategory* measure = ribbon_->AddCategory(Q(IDS_CATEGORY_MEASURE));
  fill(measure, {{IDS_PANEL_CALIBRATION, {ID_MANUAL_CALIBRATION, ID_AUTO_RECOGNITION, ID_UNIT}},
                 {IDS_PANEL_PEN, {ID_PEN_COLOR, ID_RANDOM_COLOR, ID_MEASURE_TEXT}}});
  // The line-width combo sits in the pen panel: items "%d%s" with string 108,
  // an "s" from 2 on when that string is exactly "Pixel".
  lineWidth_ = new QComboBox;
  lineWidth_->setObjectName(QString::number(ID_LINE_WIDTH_COMBO));
  const std::string unit = Text(IDS_LINE_WIDTH_UNIT);
  for (int w = 1; w <= 4; ++w) {
    std::string item = std::to_string(w) + unit + (w >= 2 && unit == "Pixel" ? "s" : "");
    lineWidth_->addItem(QString::fromStdString(item));
  }
  lineWidth_->setCurrentIndex(0);
  lineWidth_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  lineWidth_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The last panel at this point is the pen panel. The combo goes to the top of its layout, but
  // only when that layout is a box layout.
  if (auto* column = dynamic_cast<QBoxLayout*>(measure->Panels().back()->layout())) column->insertWidget(0, lineWidth_);
  // activated is emitted only for a user's choice, so setting the index in code does not run the
  // command.
  connect(lineWidth_, &QComboBox::activated, this, [this](int) { ExecuteCommand(ID_LINE_WIDTH_COMBO); });
  // One button per shown pen type, in the panel named after its group (the
  // first panel of that name, else a new one).
  for (const PenButton& b : penButtons_) {
    QString group = QString::fromUtf16(b.group.c_str());
    qz::ui::RibbonPanel* panel = nullptr;
    for (qz::ui::RibbonPanel* p : measure->Panels()) {
      if (p->Title() == group) {
        panel = p;
        break;
      }
    }
    if (panel == nullptr) panel = measure->AddPanel(group);
    QAction* action = panel->AddButton(b.id, QString::fromUtf16(b.name.c_str()), checkable(b.id),
                                       b.icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(b.icon)));
    // The action's data carries the pen type.
    action->setData(b.penType);
  }
  qz::ui::RibbonCategory* camera = ribbon_->AddCategory(Q(IDS_CATEGORY_CAMERA));
  qz::ui::RibbonPanel* cameraPanel = camera->AddPanel(Q(IDS_PANEL_CAMERA));
  if (Slots().fillCameraPanel) Slots().fillCameraPanel(cameraPanel);
  // The camera category starts hidden, and the first category is made current.
  SetCameraCategoryVisible(false);
  SetActiveCategory(0);
}

QDockWidget* CMainFrame::DockPane(int id) const {
  auto it = dockPanes_.find(id);
  // The value is a QPointer, so a pane that has been deleted reads as null.
  return it == dockPanes_.end() ? nullptr : it->second.data();
}

// --- status operations ---

void CMainFrame::SetZoom(int percent) {
  if (zoomCombo_ == nullptr) return;
  zoomCombo_->setEditText(Printf("%d%%", percent));
  // The blocker keeps the slider from signalling for this update, so no zoom goes back to the
  // view.
  QSignalBlocker block(zoomSlider_);
  zoomSlider_->setValue(percent);
}

void CMainFrame::SetImageSize(int width, int height) {
  if (panes_.count(ID_PANE_IMAGE_SIZE)) panes_[ID_PANE_IMAGE_SIZE]->setText(Printf("%d,%d", width, height));
}

void CMainFrame::SetCoordinate(int x, int y) {
  if (panes_.count(ID_PANE_COORDINATE)) panes_[ID_PANE_COORDINATE]->setText(Printf("%d,%d", x, y));
}

void CMainFrame::SetImageSource(int source) {
  // 0 is a picture, 1 is a camera, and any other value falls into the third string.
  uint32_t id = source == 0 ? IDS_SOURCE_PICTURE : source == 1 ? IDS_SOURCE_CAMERA : IDS_SOURCE_OTHER;
  if (panes_.count(ID_PANE_IMAGE_SOURCE)) panes_[ID_PANE_IMAGE_SOURCE]->setText(Q(id));
}

void CMainFrame::SetFps(float fps) {
  if (!panes_.count(ID_PANE_FRAME_RATE)) return;
  // A negative rate shows the still-picture text instead of a number.
  if (fps >= 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s: %.1f FPS", Text(IDS_FRAME_RATE).c_str(), static_cast<double>(fps));
    panes_[ID_PANE_FRAME_RATE]->setText(QString::fromUtf8(buffer));
  } else {
    panes_[ID_PANE_FRAME_RATE]->setText(Q(IDS_STILL_PICTURE));
  }
}

void CMainFrame::ShowStatusText(const std::string& text) {
  // The message clears after 5000 milliseconds.
  statusBar()->showMessage(QString::fromStdString(text), 5000);
}

QString CMainFrame::PaneText(int paneId) const {
  auto it = panes_.find(paneId);
  return it == panes_.end() ? QString() : it->second->text();
}

// A new pane is tabbed onto the most recent pane that still exists and is raised; it docks on the
// right only when no such pane is left.
void CMainFrame::AddViewPane(QDockWidget* pane) {
  if (pane == nullptr) return;
  pane->setAllowedAreas(Qt::AllDockWidgetAreas);
  QDockWidget* last = nullptr;
  for (auto it = viewPanes_.rbegin(); it != viewPanes_.rend(); ++it) {
    if (*it != nullptr) {
      last = *it;
      break;
    }
  }
  if (last != nullptr) {
    tabifyDockWidget(last, pane);
    pane->show();
    pane->raise();
  } else {
    addDockWidget(Qt::RightDockWidgetArea, pane);
    pane->show();
  }
  viewPanes_.push_back(pane);
}

void CMainFrame::RemoveViewPane(QDockWidget* pane) {
  // The erase also drops entries whose pane was already destroyed.
  std::erase_if(viewPanes_, [pane](const QPointer<QDockWidget>& p) { return p == pane || p == nullptr; });
  if (pane == nullptr) return;
  pane->hide();
  removeDockWidget(pane);
  pane->close();
}

// Records the geometry and every visible dock so that ExitFullScreen can restore them.
void CMainFrame::EnterFullScreen() {
  if (fullScreen_) return;
  fullScreen_ = true;
  normalGeometry_ = geometry();
  if (menuWidget() != nullptr) menuWidget()->hide();
  statusBar()->hide();
  hiddenForFullScreen_.clear();
  frontForFullScreen_.clear();
  for (QDockWidget* dock : findChildren<QDockWidget*>()) {
    if (!dock->isVisible()) continue;
    hiddenForFullScreen_.push_back(dock);
    // Every tab of a group counts as visible; only the one in front shows itself.
    if (!dock->visibleRegion().isEmpty()) frontForFullScreen_.push_back(dock);
  }
  // The docks are hidden only after the scan, so hiding one cannot change how the others were
  // seen.
  for (auto& dock : hiddenForFullScreen_) dock->hide();
  showFullScreen();
  if (mdi_ != nullptr && mdi_->activeSubWindow() != nullptr) mdi_->activeSubWindow()->showMaximized();
}

void CMainFrame::ExitFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  if (menuWidget() != nullptr) menuWidget()->show();
  statusBar()->show();
  for (auto& dock : hiddenForFullScreen_) {
    if (dock != nullptr) dock->show();
  }
  // A tab group comes back with the tab it had in front.
  for (auto& dock : frontForFullScreen_) {
    if (dock != nullptr) dock->raise();
  }
  hiddenForFullScreen_.clear();
  frontForFullScreen_.clear();
  showNormal();
  // The geometry is set after showNormal; set while still full screen, it would be of no use.
  setGeometry(normalGeometry_);
  if (mdi_ != nullptr && mdi_->activeSubWindow() != nullptr) mdi_->activeSubWindow()->showNormal();
}

// --- ribbon state ---

void CMainFrame::SelectLineWidth(int index) {
  if (lineWidth_ != nullptr && index >= 0 && index < lineWidth_->count()) lineWidth_->setCurrentIndex(index);
}

int CMainFrame::LineWidthIndex() const { return lineWidth_ != nullptr ? lineWidth_->currentIndex() : 0; }

namespace {
// The ribbon's categories are the pages of its tab widget.
QTabWidget* CategoryTabs(qz::ui::Ribbon* ribbon) {
  return ribbon != nullptr ? ribbon->findChild<QTabWidget*>() : nullptr;
}
constexpr int kCameraCategory = 2;
}  // namespace

int CMainFrame::ActiveCategory() const {
  QTabWidget* tabs = CategoryTabs(ribbon_);
  return tabs != nullptr ? tabs->currentIndex() : 0;
}

void CMainFrame::SetActiveCategory(int index) {
  QTabWidget* tabs = CategoryTabs(ribbon_);
  // A hidden tab, such as the camera category, cannot be made current.
  if (tabs != nullptr && index >= 0 && index < tabs->count() && tabs->isTabVisible(index)) {
    tabs->setCurrentIndex(index);
  }
}

void CMainFrame::SetCameraCategoryVisible(bool visible) {
  QTabWidget* tabs = CategoryTabs(ribbon_);
  // This only has an effect when the ribbon has at least three category pages.
  if (tabs != nullptr && tabs->count() > kCameraCategory) tabs->setTabVisible(kCameraCategory, visible);
}

bool CMainFrame::CameraCategoryVisible() const {
  QTabWidget* tabs = CategoryTabs(ribbon_);
  return tabs != nullptr && tabs->count() > kCameraCategory && tabs->isTabVisible(kCameraCategory);
}

std::optional<int> CMainFrame::PenTypeOfCommand(int id) const {
  for (const PenButton& b : penButtons_) {
    if (b.id == id) return b.penType;
  }
  return std::nullopt;
}

// --- zoom controls ---

void CMainFrame::OnZoomComboEntered(const QString& text) {
  // Text that does not parse is replaced by the slider's value and is not sent to the view.
  // Example: "abc" with the slider at 150 shows "150%".
  std::optional<int> zoom = ParseZoomText(text.toStdString().c_str());
  int value = zoom ? *zoom : zoomSlider_->value();
  zoomCombo_->setEditText(Printf("%d%%", value));
  {
    QSignalBlocker block(zoomSlider_);
    zoomSlider_->setValue(value);
  }
  if (zoom) {
    if (CQuantoraView* view = ActiveView()) view->SetZoom(value, true);
  }
}

void CMainFrame::OnZoomSlider(int value) {
  zoomCombo_->setEditText(Printf("%d%%", value));
  if (CQuantoraView* view = ActiveView()) view->SetZoom(value, true);
}

QString CMainFrame::ZoomComboText() const { return zoomCombo_ != nullptr ? zoomCombo_->currentText() : QString(); }
int CMainFrame::ZoomSliderValue() const { return zoomSlider_ != nullptr ? zoomSlider_->value() : 0; }

// --- children ---

CQuantoraView* CMainFrame::ActiveView() const {
  if (mdi_ == nullptr) return nullptr;
  QMdiSubWindow* window = mdi_->activeSubWindow();
  if (window == nullptr) window = mdi_->currentSubWindow();
  if (window == nullptr && !mdi_->subWindowList().isEmpty()) window = mdi_->subWindowList().back();
  return window != nullptr ? dynamic_cast<CQuantoraView*>(window->widget()) : nullptr;
}

QMdiSubWindow* CMainFrame::AddChild(QMdiSubWindow* child) {
  mdi_->addSubWindow(child);
  child->showMaximized();
  // Activating the child leads through subWindowActivated to OnSubWindowActivated.
  mdi_->setActiveSubWindow(child);
  return child;
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
  // The view losing focus is told before the new one is told it is active, and command states are
  // refreshed last.
  if (lastActive_ != nullptr && lastActive_ != window) {
    if (auto* view = dynamic_cast<CQuantoraView*>(lastActive_->widget())) view->OnActivateView(false);
  }
  lastActive_ = window;
  if (window == nullptr) return;
  if (auto* view = dynamic_cast<CQuantoraView*>(window->widget())) {
    view->OnActivateView(true);
    if (Slots().selectWindow) Slots().selectWindow(window);
  }
  UpdateCommandStates();
}

// --- commands ---

void CMainFrame::TogglePane(int paneId) {
  QDockWidget* pane = DockPane(paneId);
  if (pane == nullptr) return;
  if (pane->isVisible()) {
    pane->hide();
  } else {
    pane->show();
    pane->raise();
  }
}

void CMainFrame::RegisterCommands() {
  for (const DockPaneSpec& spec : kDockPanes) {
    const int paneId = spec.id;
    // Each pane's command toggles it, and its check mark follows the pane's visibility.
    OnCommand(spec.command, [this, paneId] { TogglePane(paneId); });
    OnUpdate(spec.command, [this, paneId](qz::ui::CmdUI& ui) {
      ui.SetCheck(DockPane(paneId) != nullptr && DockPane(paneId)->isVisible());
    });
  }
  CConfig* config = GetConfig();
  // Each toggle is written to the configuration and saved at once.
  OnCommand(ID_FRAME_FLAG1, [this, config] {
    frameFlag1_ = !frameFlag1_;
    config->mFrameFlag1 = frameFlag1_ ? 1 : 0;
    SaveConfig(config);
  });
  OnUpdate(ID_FRAME_FLAG1, [this](qz::ui::CmdUI& ui) { ui.SetCheck(frameFlag1_); });
  OnCommand(ID_FRAME_FLAG2, [this, config] {
    frameFlag2_ = !frameFlag2_;
    config->mFrameFlag2 = frameFlag2_ ? 1 : 0;
    SaveConfig(config);
  });
  OnUpdate(ID_FRAME_FLAG2, [this](qz::ui::CmdUI& ui) { ui.SetCheck(frameFlag2_); });
  // An id in the range that is not a known look is ignored. The return value of
  // StoreApplicationLook is not checked, so a look that could not be stored still applies for this
  // run.
  OnCommandRange(kFirstLook, kLastLook, [this](uint32_t id) {
    if (FindLook(static_cast<int>(id)) == nullptr) return;
    look_ = static_cast<int>(id);
    ApplyApplicationLook(look_);
    StoreApplicationLook(look_);
  });
  OnUpdateRange(kFirstLook, kLastLook, [this](qz::ui::CmdUI& ui) {
    ui.Enable(FindLook(static_cast<int>(ui.id)) != nullptr);
    ui.SetCheck(look_ == static_cast<int>(ui.id));
  });
  OnCommand(ID_FULL_SCREEN, [this] { fullScreen_ ? ExitFullScreen() : EnterFullScreen(); });
  OnUpdate(ID_FULL_SCREEN, [this](qz::ui::CmdUI& ui) { ui.SetCheck(fullScreen_); });
  auto help = [this] {
    // The manual path is relative to the process's current directory, not the program's.
    std::string manual = QDir::currentPath().toStdString() + "/Document/Quantora_Manual.pdf";
    if (!Services().shellOpen(manual)) {
      MessageBox(this, Text(IDS_MANUAL_FAILED), Text(IDS_ERROR), MessageIcon::Error);
    }
  };
  OnCommand(ID_HELP_MANUAL, help);
  OnCommand(ID_ABOUT_HELP_BUTTON, help);
  auto windows = [this] {
    if (Slots().windowsManagerDialog) Slots().windowsManagerDialog(this);
  };
  auto windowsState = [](qz::ui::CmdUI& ui) { ui.Enable(static_cast<bool>(Slots().windowsManagerDialog)); };
  OnCommand(ID_WINDOW_MANAGER, windows);
  OnUpdate(ID_WINDOW_MANAGER, windowsState);
  OnCommand(ID_WINDOW_DIALOG, windows);
  OnUpdate(ID_WINDOW_DIALOG, windowsState);
  // "Auto recognition" has no handler and stays disabled.
  OnUpdate(ID_AUTO_RECOGNITION, [](qz::ui::CmdUI& ui) { ui.Enable(false); });
  // ActiveView() runs each time the lambda is called, so the target list follows whichever child
  // is active.
  router_ = std::make_unique<qz::ui::CommandRouter>([this] {
    return std::vector<qz::ui::CommandTarget*>{ActiveView(), this, app_};
  });
}

bool CMainFrame::ExecuteCommand(int id) {
  // States are refreshed after every attempt, even when no target handled the command.
  bool done = router_ != nullptr && router_->Execute(static_cast<uint32_t>(id));
  UpdateCommandStates();
  return done;
}

bool CMainFrame::IsCommandChecked(int id) const {
  return router_ != nullptr && router_->Query(static_cast<uint32_t>(id)).checked;
}

bool CMainFrame::IsCommandEnabled(int id) const {
  return router_ != nullptr && router_->Query(static_cast<uint32_t>(id)).enabled;
}

void CMainFrame::UpdateCommandStates() {
  if (router_ != nullptr) router_->UpdateActions();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  // Without an open-document handler, the drop is not accepted. Each local file is opened in
  // order, and other URLs are skipped.
  if (!openDocument_) return;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) openDocument_(url.toLocalFile().toStdString());
  }
  event->acceptProposedAction();
}

// --- recent files ---

void CMainFrame::SetRecentFiles(const std::string& title, const std::vector<std::string>& paths) {
  QMenu* menu = ribbon_ != nullptr ? ribbon_->ApplicationMenu() : nullptr;
  if (menu == nullptr) return;
  // Old entries are deleted through their QPointer, and one already destroyed gives delete a null
  // pointer.
  for (auto& action : recentActions_) delete action.data();
  recentActions_.clear();
  if (paths.empty()) return;
  recentActions_.push_back(menu->addSeparator());
  QAction* heading = menu->addAction(QString::fromStdString(title));
  heading->setEnabled(false);
  recentActions_.push_back(heading);
  // At most ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1 paths get an entry; the rest are left out.
  for (size_t i = 0; i < paths.size() && ID_FILE_MRU_FILE1 + static_cast<int>(i) <= ID_FILE_MRU_LAST; ++i) {
    const QString path = QString::fromStdString(paths[i]);
    // "&1 name": the number is the entry's key, the name as a file manager shows it.
    QString name = QFileInfo(path).fileName();
    // A doubled & shows a literal ampersand instead of a mnemonic; for example "R&D.png" becomes
    // "R&&D.png".
    name.replace('&', "&&");
    const int id = ID_FILE_MRU_FILE1 + static_cast<int>(i);
    QAction* action = qz::ui::MakeCommandAction(static_cast<uint32_t>(id), QString("&%1 %2").arg(i + 1).arg(name), menu);
    action->setToolTip(path);
    action->setStatusTip(path);
    menu->addAction(action);
    // Each entry is bound to the router, so its command id reaches the targets like any ribbon
    // command.
    if (router_ != nullptr) router_->Bind(action, static_cast<uint32_t>(id));
    recentActions_.push_back(action);
  }
  menu->setToolTipsVisible(true);
}

std::vector<QAction*> CMainFrame::RecentFileActions() const {
  std::vector<QAction*> entries;
  for (const auto& action : recentActions_) {
    // Only actions carrying a command id count as entries, and the separator and heading are left
    // out.
    if (action != nullptr && qz::ui::ActionCommandId(action) != 0) entries.push_back(action);
  }
  return entries;
}

// --- colour probe ---

void CMainFrame::OnColorProbe() {
  QPoint at = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(at);
  if (screen == nullptr) return;
  // The global cursor position is converted to coordinates local to the screen, and a 1 x 1 area
  // of the whole screen (window 0) is grabbed.
  QPixmap pixel = screen->grabWindow(0, at.x() - screen->geometry().x(), at.y() - screen->geometry().y(), 1, 1);
  if (pixel.isNull()) return;
  QColor c = pixel.toImage().pixelColor(0, 0);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "RGB(%d,%d,%d)", c.red(), c.green(), c.blue());
  if (panes_.count(ID_PANE_COLOR)) panes_[ID_PANE_COLOR]->setText(QString::fromLatin1(buffer));
}

void CMainFrame::keyPressEvent(QKeyEvent* event) { QMainWindow::keyPressEvent(event); }

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (mdi_ != nullptr) {
    // Each window with measurements not saved asks; one kept open keeps the
    // program. A window opened meanwhile (a camera's measurements kept as a
    // picture) is asked about in turn; each window is asked once.
    std::set<QMdiSubWindow*> asked;
    for (bool more = true; more;) {
      more = false;
      for (QMdiSubWindow* window : mdi_->subWindowList()) {
        if (!asked.insert(window).second) continue;
        more = true;
        // close() returns false when the child ignored its close event, and that keeps the whole
        // program open. The outer loop repeats until a pass finds no child that has not yet been
        // asked.
        if (!window->close()) {
          event->ignore();
          return;
        }
      }
    }
  }
  // The probe stops before the base close handling, as in the destructor.
  colorProbe_.stop();
  QMainWindow::closeEvent(event);
  // Other windows are closed and the event loop ended only when the close was accepted and app_ is
  // set.
  if (app_ != nullptr && event->isAccepted()) {
    // The program's windows left open (a camera's settings dialog) close with
    // it, and the program ends with its main window, whatever else stayed.
    qz::ui::CloseOtherWindows(this);
    qz::ui::EndEventLoop();
  }
}

}  // namespace quantora
