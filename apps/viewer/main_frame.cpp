/*
 * Builds and runs the viewer's main window: an MDI area for the camera windows, a ribbon, a status
 * bar of text panes with zoom controls, and a device dock on the left. Ribbon commands and
 * shortcuts go through a command router. Its chain is built on demand from the active child view:
 * the view, its document and its child frame, then this frame and the application. A 300 ms timer
 * samples the screen colour under the cursor, and a single-shot timer clears the message pane. The
 * chosen look is read from and written to the registry store, and an application-wide event filter
 * turns F8 and Esc into entering and leaving full screen.
 */
#include "apps/viewer/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/qzcameraapp_view.h"
#include "apps/viewer/viewer_commands.h"
#include "apps/viewer/viewer_strings.h"
#include "platform/registry/registry_store.h"
#include "platform/ui/doc_manager.h"
#include "platform/ui/printing.h"
#include "platform/ui/program_end.h"
#include "platform/ui/services.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/window_fit.h"

namespace qzcameraapp {
namespace {

// The frame TheMainFrame returns. The constructor sets it, and the destructor clears it only if it
// still points here.
CMainFrame* gMainFrame = nullptr;

// The class library's per-user settings of the program.
constexpr const char* kWorkspaceKey =
    "HKEY_CURRENT_USER\\Software\\应用程序向导生成的本地应用程序\\QZCameraApp\\Workspace";
constexpr const char* kLookValue = "ApplicationLook";
// Used whenever the stored look is missing, unreadable or not in kLooks.
constexpr int kDefaultLook = kCmdLookOffice2007Blue;

// Manual file names beside the executable, under "Document/".
constexpr const char* kManualEnglish = "QZCameraApp_Manual_EN.pdf";
constexpr const char* kManualChinese = "QZCameraApp_Manual_CN.pdf";
// The upgrade program: a command-line tool, installed beside the executable (in a
// build tree it stays in its own folder, tools/qzupgrade beside apps/viewer).
constexpr const char* kUpgradeTool = "qzupgrade";
// Relative to the executable's folder, like kUpgradeTool.
constexpr const char* kUpgradeToolInBuildTree = "../../tools/qzupgrade/qzupgrade";
// How long a message stays in the message pane.
constexpr int kMessageTimeoutMs = 15000;

// Application looks as Qt styles: the style, and the window and highlight colours
// that stand for the visual manager's scheme (none: the style's own palette).
struct Look {
  // The look's command id, which is also the value stored in the registry.
  int id;
  const char* style;
  // Read by QColor as RGB, which ignores the top byte. A value of 0 leaves the style's standard
  // palette untouched, and the highlight is then unused.
  unsigned window;
  unsigned highlight;
};
constexpr Look kLooks[] = {
    {kCmdLookWindows2000, "Windows", 0, 0},
    {kCmdLookOfficeXp, "Fusion", 0xF0F0F0, 0x316AC5},
    {kCmdLookWindowsXp, "Windows", 0xECE9D8, 0x316AC5},
    {kCmdLookOffice2003, "Fusion", 0xE3EFFF, 0xFFC076},
    {kCmdLookVs2005, "Fusion", 0xECE9D8, 0x316AC5},
    {kCmdLookVs2008, "Fusion", 0xEEEEF2, 0x3399FF},
    {kCmdLookOffice2007Blue, "Fusion", 0xD5E4F2, 0x4A7EBB},
    {kCmdLookOffice2007Black, "Fusion", 0x535353, 0xF0A030},
    {kCmdLookOffice2007Silver, "Fusion", 0xE7EAEE, 0x6E86A8},
    {kCmdLookOffice2007Aqua, "Fusion", 0xD6EEEA, 0x3A9A8C},
    {kCmdLookWindows7, "Fusion", 0, 0},
};

// A linear search. Null for any id not in the table; callers use this as the test that a look is
// known.
const Look* FindLook(int id) {
  for (const Look& look : kLooks) {
    if (look.id == id) return &look;
  }
  return nullptr;
}

int ReadLook() {
  qz::registry::Hive hive;
  // A read failure, a missing value or a value of another type all fall back to the default.
  if (qz::registry::ReadRegistry(&hive) != qz::registry::ERROR_SUCCESS) return kDefaultLook;
  const qz::registry::Value* value = hive.GetValue(kWorkspaceKey, kLookValue);
  if (value == nullptr || value->type != qz::registry::ValueType::Dword) return kDefaultLook;
  const int look = static_cast<int>(value->number);
  // A stored id that is absent from kLooks gives the default instead.
  return FindLook(look) != nullptr ? look : kDefaultLook;
}

// The integer at the start of a text, as the class library's text-to-int reads it.
int LeadingInt(const QString& text) {
  // Leading spaces are trimmed and strtol stops at the first non-digit, so " 150%" gives 150 and
  // "abc" gives 0.
  const std::string s = text.trimmed().toStdString();
  return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

// The doubled percent sign prints as one, so 150 gives 150%.
QString Pct(int value) { return qz::ui::Format("%d%%", value); }

}  // namespace

CMainFrame* TheMainFrame() { return gMainFrame; }

CMainFrame::CMainFrame(CQZCameraAppApp* app) : app_(app), mdi_(new QMdiArea(this)) {
  gMainFrame = this;
  setWindowTitle(qz::ui::Text(kTextFrameTitle));
  setCentralWidget(mdi_);
  mdi_->setViewMode(QMdiArea::SubWindowView);
  qz::ui::ResizeToFitScreen(this, QSize(1600, 900));

  // The chain is computed at each use from the active view, so it follows MDI activation changes.
  router_ = std::make_unique<qz::ui::CommandRouter>([this] { return ChainFor(ActiveUiView()); }, 250, this);
  BuildRibbon();
  BuildStatusBar();

  devicePane_ = new QDockWidget(qz::ui::Text(kIdsDevice), this);
  devicePane_->setObjectName("pane133");
  devicePane_->setAllowedAreas(Qt::AllDockWidgetAreas);
  devicePane_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                           QDockWidget::DockWidgetFloatable);
  // The dock starts with a plain body at least 290 pixels wide, and resizeDocks gives it that
  // width on the left.
  auto* paneBody = new QWidget(devicePane_);
  paneBody->setMinimumWidth(290);
  devicePane_->setWidget(paneBody);
  addDockWidget(Qt::LeftDockWidgetArea, devicePane_);
  resizeDocks({devicePane_}, {290}, Qt::Horizontal);

  // The stored look is applied before the window is first shown.
  look_ = ReadLook();
  ApplyLook(look_);

  OnCommand(kCmdWindowManager, [this] {
    // showWindowsManager is optional; when it is unset, the command does nothing and its update
    // handler disables it.
    if (showWindowsManager) showWindowsManager(this);
  });
  OnUpdate(kCmdWindowManager, [this](qz::ui::CmdUI& ui) { ui.Enable(static_cast<bool>(showWindowsManager)); });
  // One handler serves the whole id range. The update handler disables any id in the range that is
  // missing from kLooks, and SetLook ignores such ids.
  OnCommandRange(kCmdLookWindows2000, kCmdLookWindows7, [this](uint32_t id) { SetLook(static_cast<int>(id)); });
  OnUpdateRange(kCmdLookWindows2000, kCmdLookWindows7, [this](qz::ui::CmdUI& ui) {
    ui.Enable(FindLook(static_cast<int>(ui.id)) != nullptr);
    ui.SetCheck(look_ == static_cast<int>(ui.id));
  });
  OnCommand(kCmdDeviceView, [this] { devicePane_->setVisible(!devicePane_->isVisible()); });
  OnUpdate(kCmdDeviceView, [this](qz::ui::CmdUI& ui) { ui.SetCheck(devicePane_->isVisible()); });
  OnCommand(kCmdUpgradeTool, [this] { ShowUpgradeTool(); });
  OnCommand(kCmdHelp, [this] { OpenManual(); });

  router_->BindAll(ribbon_);
  // The standard accelerators that have commands here: new, open and print, F6 and
  // Shift+F6 to the next and previous window.
  const std::pair<uint32_t, QKeySequence> accelerators[] = {{kCmdFileNew, QKeySequence::New},
                                                            {kCmdFileOpen, QKeySequence::Open},
                                                            {kCmdFilePrint, QKeySequence::Print}};
  // Each shortcut action carries its command id and goes through the router, so it reaches the
  // same handler as the matching ribbon item.
  for (const auto& [id, keys] : accelerators) {
    QAction* action = qz::ui::MakeCommandAction(id, QString(), this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    router_->Bind(action, id);
  }
  auto* next = new QAction(this);
  next->setShortcut(QKeySequence(Qt::Key_F6));
  // F6 and Shift+F6 bypass the router and act directly on the MDI area.
  connect(next, &QAction::triggered, mdi_, &QMdiArea::activateNextSubWindow);
  auto* previous = new QAction(this);
  previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
  connect(previous, &QAction::triggered, mdi_, &QMdiArea::activatePreviousSubWindow);
  addActions({next, previous});
  // One update pass sets the enabled and checked states before the first show.
  router_->UpdateActions();
  // Installed on the whole application so that key presses in child widgets reach eventFilter; the
  // destructor removes it.
  qApp->installEventFilter(this);
  messageTimer_.setSingleShot(true);
  messageTimer_.setInterval(kMessageTimeoutMs);
  // Clears the message kMessageTimeoutMs after the last non-empty SetMessage; a new message
  // restarts the count.
  connect(&messageTimer_, &QTimer::timeout, this, [this] { panes_->SetPaneText(kPaneMessage, QString()); });
  connect(&probeTimer_, &QTimer::timeout, this, [this] { ProbeScreenColour(); });
  probeTimer_.start(300);
}

CMainFrame::~CMainFrame() {
  // The timers are stopped and the filter removed first, so their handlers stop running during
  // destruction.
  probeTimer_.stop();
  messageTimer_.stop();
  qApp->removeEventFilter(this);
  if (gMainFrame == this) gMainFrame = nullptr;
}

void CMainFrame::BuildRibbon() {
  using qz::ui::Text;
  ribbon_ = new qz::ui::Ribbon(this);
  // Besides Close and Exit the printing commands of the child windows, which
  // would otherwise be reached only by Ctrl+P; no recent-file list.
  qz::ui::RegisterPrintStrings();
  ribbon_->SetApplicationMenu(Text(kTextFileCategory), {{kCmdFileClose, Text(kCmdFileClose)},
                                                         {0, {}},
                                                         {kCmdFilePrint, Text(kCmdFilePrint)},
                                                         {kCmdFilePrintDirect, Text(kCmdFilePrintDirect)},
                                                         {kCmdFilePrintPreview, Text(kCmdFilePrintPreview), true},
                                                         {kCmdFilePrintSetup, Text(kCmdFilePrintSetup)},
                                                         {0, {}},
                                                         {kCmdAppExit, Text(kCmdAppExit)}});
  ribbon_->AddQuickAccess(kCmdAppAbout, Text(kTextAboutButton));
  ribbon_->AddTabMenu(Text(kTextLanguageMenu), {{kCmdSimplifiedChinese, Text(kCmdSimplifiedChinese), true},
                                                {kCmdEnglish, Text(kCmdEnglish), true}});
  std::vector<qz::ui::RibbonItem> looks;
  // The menu holds each id from kCmdLookOffice2007Blue through kCmdLookWindows7 in numeric order;
  // looks with ids outside that span are not listed here.
  for (uint32_t id = kCmdLookOffice2007Blue; id <= kCmdLookWindows7; ++id) looks.push_back({id, Text(id), true});
  ribbon_->AddTabMenu(Text(kTextStyleMenu), looks);
  ribbon_->AddTabButton(kCmdAppAbout, Text(kTextAboutButton));

  struct Panel {
    uint32_t name;
    std::vector<uint32_t> commands;
  };
  // The two middle channel commands are written as kCmdChannel1 + 1 and + 2, which ties them to
  // consecutive ids.
  const Panel panels[] = {
      {kTextPanelOpenCamera, {kCmdOpenCamera}},
      {kTextPanelCameraSettings,
       {kCmdDevInfo, kCmdVideoParam, kCmdExposure, kCmdWhiteBalance, kCmdCrossLine, kCmdOutputTrigger, kCmdResolution,
        kCmdGamma, kCmdGige}},
      {kTextPanelQuickOperation, {kCmdAutoExposure, kCmdOneShotWb, kCmdSoftTrigger, kCmdFreeze}},
      {kTextPanelSnapshot, {kCmdTimedSnapshot, kCmdSnapshotConfig, kCmdSnapshot}},
      {kTextPanelRecord, {kCmdRecordSettings, kCmdStartRecord, kCmdStopRecord}},
      {kTextPanelMultiChannels, {kCmdChannel1, kCmdChannel1 + 1, kCmdChannel1 + 2, kCmdChannel4}},
      {kTextPanelWindow, {kCmdWindowManager, kCmdDeviceView}},
      {kTextPanelOther, {kCmdUpgradeTool, kCmdHelp}},
  };
  // Checkable buttons are the toggles, the two record commands, every id from kCmdChannel1 to
  // kCmdChannel4, and the device-pane switch.
  const auto checkable = [](uint32_t id) {
    return id == kCmdAutoExposure || id == kCmdFreeze || id == kCmdTimedSnapshot || id == kCmdStartRecord ||
           id == kCmdStopRecord || (id >= kCmdChannel1 && id <= kCmdChannel4) || id == kCmdDeviceView;
  };
  qz::ui::RibbonCategory* category = ribbon_->AddCategory(Text(kTextOperatingCategory));
  for (const Panel& p : panels) {
    qz::ui::RibbonPanel* panel = category->AddPanel(Text(p.name));
    for (uint32_t id : p.commands) panel->AddButton(id, Text(id), checkable(id));
  }
  // The ribbon takes the menu bar's place.
  setMenuWidget(ribbon_);
}

void CMainFrame::BuildStatusBar() {
  using qz::ui::Text;
  statusBar()->setObjectName("statusbar59393");
  panes_ = std::make_unique<qz::ui::StatusPanes>(statusBar());
  // The two number panes are sized by the numbers they show, not by a label they
  // never show with them: the room goes to the message pane.
  panes_->AddPane(kPaneImageSize, Text(kIdsImageSize), "0000,0000");
  panes_->AddPane(kPaneCoordinate, Text(kIdsCoordinate), "0000,0000");
  // Sized by the widest colour text; the pane starts at black.
  panes_->AddPane(kPaneColour, "RGB(0,0,0)", "RGB(255,255,255)");
  panes_->AddPane(kPaneImageSource, Text(kIdsImageSource));
  panes_->AddPane(kPaneTriggerMode, Text(kIdsTriggerMode), "触发模式:        连续");
  panes_->AddPane(kPaneFrameSpeed, Text(kIdsFrameSpeed), "帧速:        高速");
  panes_->AddPane(kPaneFps, qz::ui::Format("%s:        FPS", Text(kIdsFrameRate)));
  // Sized by 60 spaces, and its starting text is cleared at once.
  panes_->AddPane(kPaneMessage, Text(kIdsTips), QString(60, QLatin1Char(' ')), 1);
  panes_->SetPaneText(kPaneMessage, QString());
  // The sizing texts above fit the Chinese texts: a pane grows to the text it shows,
  // and on a narrow window shrinks to it before the message pane gives up width.
  // The message pane takes all the room that is left and never more (grown past
  // it, the bar laid the zoom controls over the message), but always keeps room
  // for a message's first words: a longer message is cut short there and shown
  // whole as the pane's tip (a lost camera's message also stands over its picture).
  QLabel* message = panes_->Pane(kPaneMessage);
  // Keeps room for about 25 average characters; at 7 pixels per character that is 175 pixels.
  message->setMinimumWidth(message->fontMetrics().averageCharWidth() * 25);
  message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  // The "ZOOM" group: combo box 315 and slider 316 with its zoom buttons.
  auto* group = new QWidget(statusBar());
  group->setObjectName("ZOOM");
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  zoomCombo_ = new QComboBox(group);
  zoomCombo_->setObjectName("control315");
  zoomCombo_->setEditable(true);
  zoomCombo_->setInsertPolicy(QComboBox::NoInsert);
  zoomCombo_->setMinimumContentsLength(5);
  zoomCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The items are 10, 25 and 50, then 100 to 800 in steps of 100. Index 3 is 100%, which matches
  // the slider's starting value.
  zoomCombo_->addItems({"10%", "25%", "50%"});
  for (int z = 100; z <= 800; z += 100) zoomCombo_->addItem(Pct(z));
  zoomCombo_->setCurrentIndex(3);
  zoomSlider_ = new QSlider(Qt::Horizontal, group);
  zoomSlider_->setObjectName("control316");
  zoomSlider_->setRange(kMinZoom, kMaxZoom);
  zoomSlider_->setValue(100);
  zoomSlider_->setFixedWidth(100);
  auto* out = new QToolButton(group);
  out->setText("-");
  out->setAutoRaise(true);
  auto* in = new QToolButton(group);
  in->setText("+");
  in->setAutoRaise(true);
  row->addWidget(zoomCombo_);
  row->addWidget(out);
  row->addWidget(zoomSlider_);
  row->addWidget(in);
  // The zoom controls keep their size; a narrow window takes the room from the message.
  group->setMinimumWidth(group->sizeHint().width());
  panes_->AddWidget(group);

  // textActivated covers a chosen list item, and returnPressed covers typed text, which NoInsert
  // keeps out of the list.
  connect(zoomCombo_, &QComboBox::textActivated, this, [this](const QString& text) { OnZoomComboText(text); });
  connect(zoomCombo_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { OnZoomComboText(zoomCombo_->currentText()); });
  connect(zoomSlider_, &QSlider::valueChanged, this, [this](int v) { OnZoomSlider(v); });
  // The buttons move the slider by 10. Its valueChanged then updates the box and the view through
  // OnZoomSlider, and QSlider clamps the value to its range.
  connect(out, &QToolButton::clicked, this, [this] { zoomSlider_->setValue(zoomSlider_->value() - 10); });
  connect(in, &QToolButton::clicked, this, [this] { zoomSlider_->setValue(zoomSlider_->value() + 10); });
}

// The chain lists view, document, child frame, frame and application, in that order. Without an
// active view it holds only the frame and the application.
std::vector<qz::ui::CommandTarget*> CMainFrame::ChainFor(qz::ui::View* view) const {
  std::vector<qz::ui::CommandTarget*> chain;
  if (view != nullptr) {
    chain.push_back(view);
    chain.push_back(view->GetDocument());
    QWidget* widget = view->Widget();
    // The child frame is the view widget's parent when that parent is a ChildFrame; otherwise a
    // null entry is pushed.
    chain.push_back(widget != nullptr ? dynamic_cast<qz::ui::ChildFrame*>(widget->parentWidget()) : nullptr);
  }
  chain.push_back(const_cast<CMainFrame*>(this));
  chain.push_back(app_);
  return chain;
}

qz::ui::View* CMainFrame::ActiveUiView() const {
  auto* frame = dynamic_cast<qz::ui::ChildFrame*>(mdi_->currentSubWindow());
  return frame != nullptr ? frame->ActiveView() : nullptr;
}

// Null when there is no active child or when its view is not a camera view.
CQZCameraAppView* CMainFrame::ActiveView() const { return dynamic_cast<CQZCameraAppView*>(ActiveUiView()); }

void CMainFrame::SetZoom(int percent) {
  // Blocking both widgets' signals keeps this call from feeding back into OnZoomComboText or
  // OnZoomSlider and zooming the view a second time.
  const QSignalBlocker comboBlock(zoomCombo_);
  const QSignalBlocker sliderBlock(zoomSlider_);
  zoomCombo_->setEditText(Pct(percent));
  zoomSlider_->setValue(percent);
  zoomSlider_->update();
}

void CMainFrame::OnZoomComboText(const QString& text) {
  // For example, "250%" gives 250, and "1200" gives kMaxZoom when that is below 1200. "0", or text
  // without a leading number, falls back to the slider's value, which rewrites the box.
  int value = LeadingInt(text);
  if (value > 0) {
    value = std::min(value, kMaxZoom);
  } else {
    value = zoomSlider_->value();
  }
  SetZoom(value);
  // The view gets the same value now shown in the box and on the slider.
  if (CQZCameraAppView* view = ActiveView()) view->SetZoom(value, 1);
}

void CMainFrame::OnZoomSlider(int position) {
  // Only the box is blocked: the slider already holds this position, and the view is told
  // directly.
  const QSignalBlocker comboBlock(zoomCombo_);
  zoomCombo_->setEditText(Pct(position));
  if (CQZCameraAppView* view = ActiveView()) view->SetZoom(position, 1);
}

void CMainFrame::SetImageSize(int width, int height) {
  ShowInPane(kPaneImageSize, qz::ui::Format("%d,%d", width, height));
}

void CMainFrame::SetCoordinate(int x, int y) { ShowInPane(kPaneCoordinate, qz::ui::Format("%d,%d", x, y)); }

void CMainFrame::SetImageSource() { ShowInPane(kPaneImageSource, qz::ui::Text(kIdsImageSourceEquipment)); }

void CMainFrame::SetFps(float fps) {
  // A negative rate shows the kIdsStaticImage text instead of a number.
  if (fps >= 0) {
    ShowInPane(kPaneFps, qz::ui::Format("%s: %.1f FPS", qz::ui::Text(kIdsFrameRate), fps));
  } else {
    ShowInPane(kPaneFps, qz::ui::Text(kIdsStaticImage));
  }
}

void CMainFrame::SetTriggerMode(int mode) {
  // 0 gives continuous, 1 gives software trigger, and any other value gives hardware trigger.
  const uint32_t text = mode == 0 ? kIdsContinuous : mode == 1 ? kIdsSoftwareTrigger : kIdsHardwareTrigger;
  ShowInPane(kPaneTriggerMode,
                      qz::ui::Format("%s: %s", qz::ui::Text(kIdsTriggerMode), qz::ui::Text(text)));
}

void CMainFrame::SetFrameSpeed(int speed) {
  // 0 gives low, 1 gives middle, and any other value gives high.
  const uint32_t text = speed == 0 ? kIdsLowSpeed : speed == 1 ? kIdsMiddleSpeed : kIdsHighSpeed;
  ShowInPane(kPaneFrameSpeed, qz::ui::Format("%s: %s", qz::ui::Text(kIdsFrameSpeed), qz::ui::Text(text)));
}

void CMainFrame::ShowInPane(uint32_t id, const QString& text) {
  QLabel* label = panes_->Pane(id);
  // An unknown pane id is ignored.
  if (label == nullptr) return;
  // The pane's own size hints follow its text (never below the text shown).
  panes_->SetPaneText(id, text);
}

void CMainFrame::SetMessage(const QString& text) {
  panes_->SetPaneText(kPaneMessage, text);
  // The full text also becomes the tooltip, since a long message is cut short in the pane.
  panes_->Pane(kPaneMessage)->setToolTip(text);
  // An empty text stops the timer; any other text restarts the clearing count.
  if (text.isEmpty()) {
    messageTimer_.stop();
  } else {
    messageTimer_.start();
  }
}

void CMainFrame::EnterFullScreen() {
  // fullScreen_ guards against re-entry, so a second F8 does nothing.
  if (fullScreen_ != 0) return;
  if (QMdiSubWindow* child = mdi_->currentSubWindow()) child->showMaximized();
  // The geometry is saved before anything is hidden, so ExitFullScreen can put the window back
  // where it was.
  savedGeometry_ = geometry();
  ribbon_->hide();
  statusBar()->hide();
  // The pane's visibility is remembered, so leaving full screen shows the pane again only if it
  // was shown.
  paneWasVisible_ = devicePane_->isVisible();
  if (paneWasVisible_) devicePane_->hide();
  showFullScreen();
  if (QMdiSubWindow* child = mdi_->currentSubWindow()) child->showMaximized();
  fullScreen_ = 1;
}

void CMainFrame::ExitFullScreen() {
  if (fullScreen_ == 0) return;
  // Cleared first, so a second Esc does nothing.
  fullScreen_ = 0;
  ribbon_->show();
  statusBar()->show();
  if (paneWasVisible_) devicePane_->show();
  showNormal();
  // setGeometry after showNormal restores the size and place from before F8.
  setGeometry(savedGeometry_);
  if (QMdiSubWindow* child = mdi_->currentSubWindow()) child->showNormal();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Keys of this window only (a dialog's Esc stays the dialog's).
    if (widget != nullptr && widget->window() == this && (key == Qt::Key_F8 || key == Qt::Key_Escape)) {
      if (key == Qt::Key_F8) {
        EnterFullScreen();
      } else {
        ExitFullScreen();
      }
      // Handled keys are consumed, so the focused widget never sees this window's F8 or Esc.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The program's windows left open (a camera's settings dialog) close with it,
  // before their cameras do.
  if (app_ != nullptr) qz::ui::CloseOtherWindows(this);
  // The views end (and join their grab threads) before the cameras close.
  if (app_ != nullptr) app_->Docs().CloseAllDocuments();
  // The colour probe is stopped before the window goes, since it writes into panes_.
  probeTimer_.stop();
  event->accept();
  // The program ends with its main window, whatever else stayed.
  if (app_ != nullptr) qz::ui::EndEventLoop();
}

void CMainFrame::ApplyLook(int look) {
  const Look* entry = FindLook(look);
  if (entry == nullptr) return;
  // An unknown style name keeps the current style, and the palette below then comes from whichever
  // style is active.
  if (QStyle* style = QStyleFactory::create(entry->style)) QApplication::setStyle(style);
  QPalette palette = QApplication::style()->standardPalette();
  // A window colour of 0 keeps the style's standard palette as it is.
  if (entry->window != 0) {
    const QColor window(QRgb(entry->window));
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Highlight, QColor(QRgb(entry->highlight)));
    // For example, 0x535353 has a lightness of 83, which is below 128, so that entry takes the
    // dark palette. Every other window colour in kLooks is light.
    if (window.lightness() < 128) {
      // A dark look is dark throughout: light texts on dark fields (the style draws
      // the tree's expand arrows in the text colour, so a light field would hide
      // them), and disabled texts greyed in every role.
      const QColor field = window.darker(125);
      palette.setColor(QPalette::WindowText, Qt::white);
      palette.setColor(QPalette::ButtonText, Qt::white);
      palette.setColor(QPalette::Text, Qt::white);
      palette.setColor(QPalette::Base, field);
      palette.setColor(QPalette::AlternateBase, window.darker(110));
      palette.setColor(QPalette::ToolTipBase, field);
      palette.setColor(QPalette::ToolTipText, Qt::white);
      palette.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0));
      palette.setColor(QPalette::HighlightedText, Qt::black);
      palette.setColor(QPalette::Light, window.lighter(150));
      palette.setColor(QPalette::Midlight, window.lighter(125));
      palette.setColor(QPalette::Mid, window.darker(150));
      palette.setColor(QPalette::Dark, window.darker(200));
      palette.setColor(QPalette::Shadow, Qt::black);
      const QColor disabled(0x8C, 0x8C, 0x8C);
      for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Disabled, role, disabled);
      }
      palette.setColor(QPalette::Disabled, QPalette::Button, window.darker(115));
    }
  }
  // Set on the whole application, so every window and dialog follows the look.
  QApplication::setPalette(palette);
}

void CMainFrame::SetLook(int look) {
  // Unknown ids change nothing and are not stored.
  if (FindLook(look) == nullptr) return;
  look_ = look;
  ApplyLook(look);
  // The choice is kept in the registry store: SetDword success maps to ERROR_SUCCESS and failure
  // to ERROR_ACCESS_DENIED.
  qz::registry::UpdateRegistry([look](qz::registry::Hive& hive) {
    return hive.SetDword(kWorkspaceKey, kLookValue, static_cast<uint32_t>(look)) ? qz::registry::ERROR_SUCCESS
                                                                                 : qz::registry::ERROR_ACCESS_DENIED;
  });
  update();
}

namespace {

std::string ExecutableFolder() {
  const std::string module = qz::ui::Ui().shell->ModulePath();
  // For example, /opt/app/qzcameraapp gives /opt/app, and a path without a slash gives ".".
  const size_t slash = module.rfind('/');
  return slash == std::string::npos ? std::string(".") : module.substr(0, slash);
}

}  // namespace

void CMainFrame::Tell(const QString& text, int icon) {
  // icon is OR'd with MB_OK, so callers pass a single icon flag.
  qz::ui::Ui().messageBox->Show(this, text.toStdString(), qz::ui::Text(kTextFrameTitle).toStdString(),
                                qz::ui::MB_OK | icon);
}

// The upgrade tool runs in a terminal (it asks for a camera and a package file), so
// starting it from here would show nothing: the person is told where it is and how
// to run it.
void CMainFrame::ShowUpgradeTool() {
  const std::string folder = ExecutableFolder();
  QString found;
  // The installed place is tried before the build-tree place, and the first executable file found
  // wins.
  for (const std::string& candidate : {folder + "/" + kUpgradeTool, folder + "/" + kUpgradeToolInBuildTree}) {
    const QFileInfo info(QString::fromStdString(candidate));
    if (info.isFile() && info.isExecutable()) {
      // canonicalFilePath resolves the ../.. of the build-tree path for the message.
      found = info.canonicalFilePath();
      break;
    }
  }
  if (found.isEmpty()) {
    Tell(qz::ui::Format(qz::strings::LoadString(kTextUpgradeToolMissing).c_str(), folder), qz::ui::MB_ICONWARNING);
    return;
  }
  Tell(qz::ui::Format(qz::strings::LoadString(kTextUpgradeToolHow).c_str(), found.toStdString()),
       qz::ui::MB_ICONINFORMATION);
}

void CMainFrame::OpenManual() {
  // With an app, Language() 1 is taken as English; without one, the strings module's current
  // language decides.
  const bool english = app_ != nullptr ? app_->Language() == 1
                                       : qz::strings::CurrentLanguage() == qz::strings::Language::English;
  const std::string manual =
      ExecutableFolder() + "/Document/" + (english ? kManualEnglish : kManualChinese);
  // A missing file is reported before the shell is asked, and the message names the path that was
  // looked for.
  if (!QFileInfo(QString::fromStdString(manual)).isFile()) {
    Tell(qz::ui::Format(qz::strings::LoadString(kTextManualMissing).c_str(), manual), qz::ui::MB_ICONWARNING);
    return;
  }
  if (!qz::ui::Ui().shell->Execute(manual, "open")) {
    Tell(qz::ui::Format(qz::strings::LoadString(kTextManualFailed).c_str(), manual), qz::ui::MB_ICONWARNING);
  }
}

void CMainFrame::ProbeScreenColour() {
  const QPoint at = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(at);
  // When the cursor is on no screen, the primary screen is used; when there is no screen at all,
  // nothing changes.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // grabWindow on window 0 takes screen-relative coordinates, so the cursor's global point is
  // shifted by the screen's top-left.
  const QPoint local = at - screen->geometry().topLeft();
  const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
  // A failed grab leaves the last colour text shown.
  if (pixel.isNull()) return;
  const QColor c = pixel.pixelColor(0, 0);
  panes_->SetPaneText(kPaneColour, qz::ui::Format("RGB(%d,%d,%d)", c.red(), c.green(), c.blue()));
}

}  // namespace qzcameraapp
