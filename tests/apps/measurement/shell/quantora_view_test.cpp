// The measuring view on a picture in the main frame: the first layout, zoom by
// Ctrl+wheel, the combo and the budget, composition over the picture, the status
// panes, measuring end to end with mouse events (a line, a circle and a polygon,
// then a calibration whose unit gives their values, also at many units per
// pixel), Save As by the name's extension in any letter case,
// the context menus (their entries and what the pen menu's entries do), which
// commands the view answers and which ribbon buttons show a check mark, and the
// mouse capture count; the slider's zoom buttons and
// leaving full screen (the child shown normally, the panes' tab in front again).
#include "apps/measurement/shell/quantora_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>
#include <filesystem>
#include <fstream>

#include "apps/measurement/shell/application_look.h"
#include "apps/measurement/shell/child_frame.h"
#include "apps/measurement/config.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/shell/quantora_image_view.h"
#include "apps/measurement/shell/unit_dlg.h"
#include "apps/measurement/shell/view_slots.h"
#include "apps/measurement/shell/zoom_math.h"
#include "measure/drawgraph.h"
#include "platform/ui/ribbon.h"
#include "tests/apps/measurement/quantora_test_support.h"
#include "tests/fixtures/fifo_reader_guard.h"

namespace quantora {
namespace {

// Each test gets a new main frame sized 1000 x 700 and shown, a private home and scripted
// services; Open then puts one picture document into a child frame, and TearDown puts back the
// settings copied in SetUp.
class QuantoraViewTest : public testing::Test {
 protected:
  // home.File builds every path the tests write or read, so the files stay inside this test's
  // home.
  qzt::QuantoraHome home;
  // The scripted services stand in for the message boxes and dialogs: tests read services.messages
  // and set onDialog, savePath, colors and answer before the call that needs them.
  qzt::ScriptedServices services;
  // Only frame and doc are deleted by the fixture; child and view are handed to the frame by Open
  // and are not deleted here.
  CMainFrame* frame = nullptr;
  CQuantoraImageDoc* doc = nullptr;
  CQuantoraImageView* view = nullptr;
  CChildImageFrame* child = nullptr;

  // The copy is taken before the frame is created, so it holds the settings as they were before
  // anything in this test ran.
  void SetUp() override {
    // The settings are the process's: what a test changes (the grid, the line width,
    // the colours) is put back afterwards, so the next test starts from the same ones.
    GetConfig()->Serialize(settings_);
    frame = new CMainFrame;
    // An ASSERT in SetUp stops the test body from running on a frame that failed to create.
    ASSERT_TRUE(frame->Create());
    frame->resize(1000, 700);
    // Shown at a fixed size so later layouts and viewport sizes are real, not zero.
    frame->show();
  }
  void TearDown() override {
    // The frame, which holds the view that uses doc, is deleted before doc; doc is nullptr in
    // tests that never call Open, and deleting nullptr does nothing.
    delete frame;
    delete doc;
    // Reads back the bytes written in SetUp through the same Serialize, now in the reading
    // direction.
    qz::app::ArchiveReader in(settings_.Data());
    GetConfig()->Serialize(in);
  }

  // A picture document shown in a view whose client area is about clientW x clientH.
  void Open(const QImage& picture, int clientW = 640, int clientH = 480, const std::string& path = "") {
    // The picture and path are set before the view gets the document, so the first layout sees
    // them; the default path is what Save As later proposes as home.File("picture").
    doc = new CQuantoraImageDoc;
    doc->Picture() = picture;
    doc->SetPathName(path.empty() ? home.File("picture.png") : path);
    child = new CChildImageFrame;
    view = new CQuantoraImageView(frame);
    view->SetDocument(doc);
    child->setWidget(view);
    frame->AddChild(child);
    child->showNormal();
    // The extra 20 x 40 leaves room for the child's frame around a client area of about clientW x
    // clientH.
    child->resize(clientW + 20, clientH + 40);
    // Lets the child's layout apply before the viewport is forced to the exact client size.
    QApplication::processEvents();
    // OnInitialUpdate fits the zoom from this size, which is why the first test compares against
    // FitZoom of the viewport's width and height.
    view->viewport()->resize(clientW, clientH);
    view->OnInitialUpdate();
  }

  // Builds a mouse event at p in viewport coordinates, with the global position mapped from it,
  // and delivers it synchronously, so the view has handled it when Send returns.
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button) {
    // A release reports no buttons still held and a press reports its own button.
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // Moves carry no held button, so they are hover moves and never drags.
    if (type == QEvent::MouseMove) buttons = Qt::NoButton;
    QMouseEvent event(type, QPointF(p), view->viewport()->mapToGlobal(QPointF(p)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  }
  void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    // The move comes first so the view sees the cursor at p before the press, as a real mouse
    // would.
    Send(QEvent::MouseMove, p, Qt::NoButton);
    Send(QEvent::MouseButtonPress, p, button);
    Send(QEvent::MouseButtonRelease, p, button);
  }
  void CtrlWheel(int delta, QPoint p) {
    // Only the vertical angle delta is set, with Ctrl held; the pixel delta is empty and the
    // direction not inverted.
    QWheelEvent event(QPointF(p), view->viewport()->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
  }
  // Returns the command id of the first pen button of this pen type, or 0 when there is none;
  // callers assert against 0.
  int PenButton(int type) const {
    for (const auto& b : frame->PenButtons()) {
      if (b.penType == type) return b.id;
    }
    return 0;
  }
  // Copies every pen's measure record into a vector, in the library's order; a count of 0 gives an
  // empty vector.
  std::vector<tMeasureOut> Records() {
    tMeasureOut* records = nullptr;
    int32_t count = 0;
    DrawGraphGetAllPensMeasureMessage(view->Context(), &records, &count);
    return std::vector<tMeasureOut>(records, records + count);
  }
  // Measure texts come as UTF-16, and the checks use std::string find and rfind on them.
  static std::string Utf8(const char16_t* text) {
    return QString::fromUtf16(text).toStdString();
  }

 private:
  // Written in SetUp, read in TearDown.
  qz::app::ArchiveWriter settings_;
};

// The first layout fits the picture to the viewport and reports its size in the image size pane as
// "width,height".
TEST_F(QuantoraViewTest, FirstLayoutFitsThePictureAndComposesIt) {
  QImage picture = qzt::PatternPicture(320, 240);
  Open(picture);
  EXPECT_EQ(view->Zoom(), FitZoom(view->viewport()->width(), view->viewport()->height(), 320, 240));
  EXPECT_TRUE(view->Ready());
  EXPECT_EQ(frame->PaneText(ID_PANE_IMAGE_SIZE), "320,240");
  // The canvas check needs zoom 100, so a refused zoom ends the test here.
  ASSERT_TRUE(view->SetZoom(100, true));
  // Nothing drawn: the composed canvas is the picture itself.
  EXPECT_EQ(view->Layers().composed, picture);
}

// 5472 x 3648 cannot fit in 200 x 200 at any larger zoom, so the fit gives the lowest, 1.
TEST_F(QuantoraViewTest, HugePictureInATinyClientGetsZoomOne) {
  Open(QImage(5472, 3648, QImage::Format_RGB32), 200, 200);
  EXPECT_EQ(view->Zoom(), 1);
  // 547 is 5472 / 10 with the fraction dropped.
  EXPECT_EQ(view->CanvasWidth(), 547);
  EXPECT_TRUE(view->Ready());
}

// Zoom 800 on this picture exceeds the layer budget: SetZoom returns false, the old zoom stays and
// the status bar explains.
TEST_F(QuantoraViewTest, ZoomBeyondTheLayerBudgetIsRefusedWithAStatusText) {
  Open(QImage(5472, 3648, QImage::Format_RGB32), 200, 200);
  int zoom = view->Zoom();
  EXPECT_FALSE(view->SetZoom(800, true));
  EXPECT_EQ(view->Zoom(), zoom);
  EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), Text(IDS_ZOOM_REFUSED));
}

TEST_F(QuantoraViewTest, CtrlWheelChangesTheZoomByATenthOfTheDelta) {
  Open(qzt::PatternPicture(320, 240));
  ASSERT_TRUE(view->SetZoom(100, true));
  CtrlWheel(120, QPoint(10, 10));
  // 100 + 120 / 10 = 112; the combo and the slider follow the wheel.
  EXPECT_EQ(view->Zoom(), 112);
  EXPECT_EQ(frame->ZoomComboText(), "112%");
  EXPECT_EQ(frame->ZoomSliderValue(), 112);
  CtrlWheel(-120, QPoint(10, 10));
  // 112 - 120 / 10 = 100.
  EXPECT_EQ(view->Zoom(), 100);
  CtrlWheel(5, QPoint(10, 10));  // 5 / 10 = 0: the zoom stays
  EXPECT_EQ(view->Zoom(), 100);
}

TEST_F(QuantoraViewTest, ZoomComboTakesTypedText) {
  Open(qzt::PatternPicture(320, 240));
  // 1500 is over the largest zoom, so it is clamped to 800 and the combo shows the clamped value.
  frame->OnZoomComboEntered("1500");
  EXPECT_EQ(view->Zoom(), 800);
  EXPECT_EQ(frame->ZoomSliderValue(), 800);
  EXPECT_EQ(frame->ZoomComboText(), "800%");
  // Text that is not a number leaves the zoom alone and the combo shows the current zoom again.
  frame->OnZoomComboEntered("abc");
  EXPECT_EQ(view->Zoom(), 800);
  EXPECT_EQ(frame->ZoomComboText(), "800%");
  frame->OnZoomSlider(50);
  EXPECT_EQ(view->Zoom(), 50);
  EXPECT_EQ(frame->ZoomComboText(), "50%");
}

TEST_F(QuantoraViewTest, TheSliderHasZoomButtonsOfTenEach) {
  Open(qzt::PatternPicture(320, 240));
  frame->OnZoomSlider(100);
  // The buttons are found by their object names among the status bar's children.
  auto* zoomOut = frame->statusBar()->findChild<QToolButton*>("ZoomOut");
  auto* zoomIn = frame->statusBar()->findChild<QToolButton*>("ZoomIn");
  ASSERT_NE(zoomOut, nullptr);
  ASSERT_NE(zoomIn, nullptr);
  // From 100, one zoom in gives 110 and two zoom outs give 90.
  zoomIn->click();
  EXPECT_EQ(view->Zoom(), 110);
  EXPECT_EQ(frame->ZoomSliderValue(), 110);
  EXPECT_EQ(frame->ZoomComboText(), "110%");
  zoomOut->click();
  zoomOut->click();
  EXPECT_EQ(view->Zoom(), 90);
  EXPECT_EQ(frame->ZoomComboText(), "90%");
  // The slider's ends hold.
  frame->OnZoomSlider(5);
  // From 5 a step of 10 would go below the slider's start, so it stops at 1.
  zoomOut->click();
  EXPECT_EQ(frame->ZoomSliderValue(), 1);
  EXPECT_EQ(view->Zoom(), 1);
  frame->OnZoomSlider(795);
  // From 795 a step of 10 would pass 800, so it stops at 800.
  zoomIn->click();
  EXPECT_EQ(frame->ZoomSliderValue(), 800);
  EXPECT_EQ(frame->ZoomComboText(), "800%");
}

TEST_F(QuantoraViewTest, LeavingFullScreenShowsTheChildNormallyAndThePanesAsTheyWere) {
  Open(qzt::PatternPicture(320, 240));
  // The device list, file browser and window list share a tab group; the file
  // browser's tab is in front.
  for (int id : {134, 133, 10000, 149}) frame->DockPane(id)->show();
  frame->DockPane(133)->raise();
  QApplication::processEvents();
  // These two ASSERTs check the tab order before full screen, so the later checks show it was
  // restored rather than never set.
  ASSERT_FALSE(frame->DockPane(133)->visibleRegion().isEmpty());
  ASSERT_TRUE(frame->DockPane(134)->visibleRegion().isEmpty());

  // Full screen maximises the child and hides every listed pane and the status bar.
  frame->EnterFullScreen();
  QApplication::processEvents();
  EXPECT_TRUE(frame->IsFullScreen());
  EXPECT_TRUE(child->isMaximized());
  for (int id : {134, 133, 10000, 149}) EXPECT_FALSE(frame->DockPane(id)->isVisible()) << id;
  EXPECT_FALSE(frame->statusBar()->isVisible());

  // Leaving restores the child to normal, shows the status bar and the panes again, and pane 133
  // stays the tab in front while 134 and 10000 stay behind it.
  frame->ExitFullScreen();
  QApplication::processEvents();
  EXPECT_FALSE(frame->IsFullScreen());
  EXPECT_FALSE(child->isMaximized());
  EXPECT_TRUE(frame->statusBar()->isVisible());
  for (int id : {134, 133, 10000, 149}) EXPECT_TRUE(frame->DockPane(id)->isVisible()) << id;
  EXPECT_FALSE(frame->DockPane(133)->visibleRegion().isEmpty());
  EXPECT_TRUE(frame->DockPane(134)->visibleRegion().isEmpty());
  EXPECT_TRUE(frame->DockPane(10000)->visibleRegion().isEmpty());
}

TEST_F(QuantoraViewTest, StatusPanes) {
  // The frame rate is shown with one decimal: 12.34 becomes "12.3".
  frame->SetFps(12.34f);
  EXPECT_EQ(frame->PaneText(ID_PANE_FRAME_RATE), "Frame Rate: 12.3 FPS");
  // A negative rate stands for a still picture.
  frame->SetFps(-1);
  EXPECT_EQ(frame->PaneText(ID_PANE_FRAME_RATE).toStdString(), Text(IDS_STILL_PICTURE));
  frame->SetImageSource(0);
  EXPECT_EQ(frame->PaneText(ID_PANE_IMAGE_SOURCE).toStdString(), Text(IDS_SOURCE_PICTURE));
  frame->SetImageSource(1);
  EXPECT_EQ(frame->PaneText(ID_PANE_IMAGE_SOURCE).toStdString(), Text(IDS_SOURCE_CAMERA));
  // A source of 5, beyond 0 and 1, gives the text for any other source.
  frame->SetImageSource(5);
  EXPECT_EQ(frame->PaneText(ID_PANE_IMAGE_SOURCE).toStdString(), Text(IDS_SOURCE_OTHER));
  frame->SetCoordinate(12, 34);
  EXPECT_EQ(frame->PaneText(ID_PANE_COORDINATE), "12,34");
}

// There are 15 pen buttons with consecutive ids from ID_PEN_BUTTON_FIRST, so id -
// ID_PEN_BUTTON_FIRST indexes PenButtons.
TEST_F(QuantoraViewTest, PenButtonsOfOneGroupShareAGroupName) {
  const auto& buttons = frame->PenButtons();
  ASSERT_EQ(buttons.size(), 15u);
  EXPECT_EQ(buttons.front().id, ID_PEN_BUTTON_FIRST);
  EXPECT_EQ(buttons.back().id, ID_PEN_BUTTON_FIRST + 14);
  int line = PenButton(PEN_TYPE_LINE), polyline = PenButton(PEN_TYPE_POLYLINE);
  ASSERT_NE(line, 0);
  EXPECT_EQ(frame->PenTypeOfCommand(line), PEN_TYPE_LINE);
  EXPECT_EQ(buttons[line - ID_PEN_BUTTON_FIRST].group, buttons[polyline - ID_PEN_BUTTON_FIRST].group);
  // An id past the pen buttons maps to no pen type, an empty optional.
  EXPECT_FALSE(frame->PenTypeOfCommand(ID_PEN_BUTTON_FIRST + 99).has_value());
}

// The ribbon has 3 categories with the camera one hidden; category 1 is searched for the pen
// panels.
TEST_F(QuantoraViewTest, RibbonGroupsPenButtonsIntoPanelsAndHidesTheCameraCategory) {
  qz::ui::Ribbon* ribbon = frame->RibbonBar();
  ASSERT_NE(ribbon, nullptr);
  ASSERT_EQ(ribbon->Categories().size(), 3u);
  EXPECT_FALSE(frame->CameraCategoryVisible());
  EXPECT_EQ(frame->ActiveCategory(), 0);
  qz::ui::RibbonCategory* measure = ribbon->Categories()[1];
  // Finds the panel whose action is the ribbon's action for this id and carries the button's pen
  // type as data; value_or(-1) keeps an id with no pen type from matching.
  auto panelOf = [&](int id) -> qz::ui::RibbonPanel* {
    for (qz::ui::RibbonPanel* p : measure->Panels()) {
      for (QAction* a : p->Actions()) {
        if (a->data().toInt() == frame->PenTypeOfCommand(id).value_or(-1) && a == ribbon->FindAction(id)) return p;
      }
    }
    return nullptr;
  };
  int line = PenButton(PEN_TYPE_LINE), polyline = PenButton(PEN_TYPE_POLYLINE), circle = PenButton(PEN_TYPE_TWO_DOT_CIRCLE);
  ASSERT_NE(panelOf(line), nullptr);
  EXPECT_EQ(panelOf(line), panelOf(polyline));
  EXPECT_NE(panelOf(line), panelOf(circle));
  // The panel's title is the button's group name, compared as UTF-16.
  EXPECT_EQ(panelOf(line)->Title().toStdU16String(), frame->PenButtons()[line - ID_PEN_BUTTON_FIRST].group);
  // A panel per group name, once.
  std::set<QString> titles;
  // insert returns false for a title already seen, so a repeated panel title fails here.
  for (qz::ui::RibbonPanel* p : measure->Panels()) EXPECT_TRUE(titles.insert(p->Title()).second);
  // Without a view the view's commands are off.
  frame->UpdateCommandStates();
  EXPECT_FALSE(ribbon->FindAction(line)->isEnabled());
  EXPECT_FALSE(ribbon->FindAction(ID_SHOW_GRID)->isEnabled());
  EXPECT_FALSE(ribbon->FindAction(ID_AUTO_RECOGNITION)->isEnabled());
}

// Ribbon actions run the active view's commands; enabled and checked states change only when
// UpdateCommandStates runs.
TEST_F(QuantoraViewTest, RibbonRunsTheActiveViewsCommands) {
  Open(qzt::PatternPicture(320, 240));
  qz::ui::Ribbon* ribbon = frame->RibbonBar();
  QAction* grid = ribbon->FindAction(ID_SHOW_GRID);
  ASSERT_NE(grid, nullptr);
  frame->UpdateCommandStates();
  EXPECT_TRUE(grid->isEnabled());
  EXPECT_FALSE(grid->isChecked());
  grid->trigger();
  EXPECT_TRUE(view->GridShown());
  frame->UpdateCommandStates();
  EXPECT_TRUE(grid->isChecked());
  int line = PenButton(PEN_TYPE_LINE);
  ribbon->FindAction(line)->trigger();
  EXPECT_EQ(view->CurrentTool(), line);
  frame->UpdateCommandStates();
  EXPECT_TRUE(ribbon->FindAction(line)->isChecked());
  EXPECT_FALSE(ribbon->FindAction(PenButton(PEN_TYPE_POLYLINE))->isChecked());
  EXPECT_FALSE(ribbon->FindAction(ID_AUTO_RECOGNITION)->isEnabled());
  // Choosing entry 2 of the line width combo and running its command gives width 3, on the view
  // and in the settings.
  frame->SelectLineWidth(2);
  EXPECT_TRUE(frame->ExecuteCommand(ID_LINE_WIDTH_COMBO));
  EXPECT_EQ(view->LineWidth(), 3);
  EXPECT_EQ(GetConfig()->mLineWidth, 3);
}

// A look command is stored, radio checked and read back by ReadApplicationLook; 211 is refused as
// not a look and leaves the look at 216.
TEST_F(QuantoraViewTest, ApplicationLooksAreStoredAndRadioChecked) {
  EXPECT_EQ(frame->Look(), kDefaultLook);
  EXPECT_TRUE(frame->IsCommandChecked(kDefaultLook));
  EXPECT_TRUE(frame->ExecuteCommand(216));
  EXPECT_EQ(frame->Look(), 216);
  EXPECT_TRUE(frame->IsCommandChecked(216));
  EXPECT_FALSE(frame->IsCommandChecked(kDefaultLook));
  EXPECT_EQ(ReadApplicationLook(), 216);
  EXPECT_FALSE(frame->IsCommandEnabled(211));  // not a look
  EXPECT_FALSE(frame->ExecuteCommand(211));
  EXPECT_EQ(frame->Look(), 216);
}

// At zoom 100 and scroll 0 the viewport's points are the picture's pixels, so the clicked
// coordinates give the expected lengths directly.
TEST_F(QuantoraViewTest, MeasuresALineACircleAndAPolygonThenCalibrates) {
  Open(qzt::PatternPicture(400, 300), 640, 480);
  ASSERT_TRUE(view->SetZoom(100, true));
  ASSERT_EQ(view->ScrollPosition(), QPoint(0, 0));

  // A line of 100 pixels.
  ASSERT_TRUE(view->ExecuteCommand(PenButton(PEN_TYPE_LINE)));
  EXPECT_TRUE(view->QueryCommand(PenButton(PEN_TYPE_LINE)).checked);
  Click(QPoint(50, 50));
  Click(QPoint(150, 50));
  // A circle through two points 60 apart: radius 30.
  ASSERT_TRUE(view->ExecuteCommand(PenButton(PEN_TYPE_TWO_DOT_CIRCLE)));
  Click(QPoint(200, 150));
  Click(QPoint(260, 150));
  // A right-angled triangle, finished with the right button: area 40 x 30 / 2.
  ASSERT_TRUE(view->ExecuteCommand(PenButton(PEN_TYPE_POLYGON)));
  Click(QPoint(20, 200));
  Click(QPoint(60, 200));
  Click(QPoint(20, 230));
  // The right click finishes the polygon, and no mouse capture is left once it is done.
  Click(QPoint(20, 230), Qt::RightButton);
  EXPECT_EQ(view->CaptureCount(), 0);

  // The records come in the order the pens were drawn: the line, the circle, the polygon.
  auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_NEAR(records[0].Lines[0].Value, 100.0, 1e-9);
  EXPECT_NEAR(records[1].Lines[0].Value, 30.0, 1e-9);
  double area = -1;
  for (int i = 0; i < records[2].LineCount; ++i) {
    // rfind at position 0 is a starts-with test, picking the record line whose text begins with
    // "Area".
    if (Utf8(records[2].Lines[i].Text).rfind("Area", 0) == 0) area = records[2].Lines[i].Value;
  }
  EXPECT_NEAR(area, 600.0, 1e-9);
  // The pens are on the measure layer and so in the composed picture.
  EXPECT_NE(view->Layers().measure.pixel(100, 50) & 0xFFFFFF, 0u);
  EXPECT_EQ(view->Layers().composed.pixel(100, 50), view->Layers().measure.pixel(100, 50));

  // Calibrate: a line of 50 pixels is 5 mm.
  services.onDialog = [](QDialog& dialog) {
    auto* unit = dynamic_cast<CUnitDlg*>(&dialog);
    if (unit == nullptr) return static_cast<int>(QDialog::Rejected);
    // The calibration line drawn below runs from x = 300 to x = 350, so the dialog opens on 50
    // pixels.
    EXPECT_EQ(unit->PixelCountLabel()->text(), "50.0000");
    // 50 pixels as 5 mm gives 50 / 5 = 10 pixels per unit.
    unit->LengthEdit()->setText("5");
    unit->UnitCombo()->setCurrentText("mm");
    unit->accept();
    return unit->result();
  };
  ASSERT_TRUE(view->ExecuteCommand(ID_MANUAL_CALIBRATION));
  EXPECT_TRUE(view->QueryCommand(ID_MANUAL_CALIBRATION).checked);
  Click(QPoint(300, 250));
  Click(QPoint(350, 250));
  QApplication::processEvents();  // the posted unit conversion
  EXPECT_EQ(services.dialogsRun, 1);
  // The calibration ends by clearing the tool, and its line is not kept as a fourth record.
  EXPECT_EQ(view->CurrentTool(), 0);
  EXPECT_EQ(view->Unit().mPixelsPerUnit, 10.0);
  EXPECT_EQ(view->Unit().mUnit, "mm");
  records = Records();
  ASSERT_EQ(records.size(), 3u);
  // 100 pixels / 10 = 10 mm, shown with three decimals as "10.000mm"; the radius of 30 pixels
  // becomes 3.
  EXPECT_NEAR(records[0].Lines[0].Value, 10.0, 1e-9);
  EXPECT_NE(Utf8(records[0].Lines[0].Text).find("10.000mm"), std::string::npos) << Utf8(records[0].Lines[0].Text);
  EXPECT_NEAR(records[1].Lines[0].Value, 3.0, 1e-9);
  // The unit reached the settings, so the next view starts with it.
  EXPECT_EQ(GetConfig()->mCurUnit.mPixelsPerUnit, 10.0);
}

// Each case calibrates a new 100 pixel line, so the one measured line is measured again in the new
// unit.
TEST_F(QuantoraViewTest, ACalibrationOfManyUnitsPerPixelMeasuresWithoutRounding) {
  // 100 pixels calibrated as 300000 nm: a line of 100 pixels is 300000 nm, not the
  // 333333 nm that a PPU cut to four decimals (0.0003) would give.
  struct Case {
    const char* length;
    const char* unit;
    const char* shown;
  } cases[] = {{"300000", "nm", "300000.000nm"}, {"30000", "um", "30000.000um"}};
  // The measured line is drawn once, before the loop; the record count stays 1 through both
  // calibrations.
  Open(qzt::PatternPicture(400, 300), 640, 480);
  ASSERT_TRUE(view->SetZoom(100, true));
  ASSERT_TRUE(view->ExecuteCommand(PenButton(PEN_TYPE_LINE)));
  Click(QPoint(50, 50));
  Click(QPoint(150, 50));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    services.onDialog = [&c](QDialog& dialog) {
      auto* unit = dynamic_cast<CUnitDlg*>(&dialog);
      if (unit == nullptr) return static_cast<int>(QDialog::Rejected);
      unit->LengthEdit()->setText(c.length);
      unit->UnitCombo()->setCurrentText(c.unit);
      unit->accept();
      return unit->result();
    };
    ASSERT_TRUE(view->ExecuteCommand(ID_MANUAL_CALIBRATION));
    Click(QPoint(50, 150));
    Click(QPoint(150, 150));
    QApplication::processEvents();  // the posted unit conversion
    // EXPECT_DOUBLE_EQ allows a few units in the last place, far finer than any four-decimal
    // rounding of 100 / 300000.
    EXPECT_DOUBLE_EQ(view->Unit().mPixelsPerUnit, 100 / std::strtod(c.length, nullptr));
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    // With the exact PPU, 100 / (100 / 300000) gives 300000 within 1e-6.
    EXPECT_NEAR(records[0].Lines[0].Value, std::strtod(c.length, nullptr), 1e-6);
    EXPECT_NE(Utf8(records[0].Lines[0].Text).find(c.shown), std::string::npos) << Utf8(records[0].Lines[0].Text);
  }
}

// Values are in picture pixels: the canvas length divided by the zoom's factor.
TEST_F(QuantoraViewTest, MeasuredValuesFollowTheZoom) {
  Open(qzt::PatternPicture(400, 300), 640, 480);
  ASSERT_TRUE(view->SetZoom(400, true));  // factor 2: 100 canvas pixels are 50 picture pixels
  ASSERT_TRUE(view->ExecuteCommand(PenButton(PEN_TYPE_LINE)));
  Click(QPoint(10, 10));
  Click(QPoint(110, 10));
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NEAR(records[0].Lines[0].Value, 50.0, 1e-9);
}

TEST_F(QuantoraViewTest, SaveAsMakesAProjectOfEveryMeaNameWhateverItsCase) {
  Open(qzt::PatternPicture(64, 48), 640, 480);
  bool projectSaved = false;
  // Slots() is reached from every test, so the replacement that records a project save is reset to
  // nullptr at the end.
  Slots().saveProjectFile = [&](const std::string&, const QImage&, const CUnit&, int, const tMeasureOut*, int) {
    projectSaved = true;
    return true;
  };
  // Open reads any ".mea" as a project whatever its letter case, so Save As
  // writes one under every such name (a picture there could not be opened again).
  for (const char* name : {"X.MEA", "x.mea", "y.Mea"}) {
    SCOPED_TRACE(name);
    projectSaved = false;
    // Setting the flag each round lets the cleared flag show that this save cleared it.
    doc->SetModifiedFlag(true);
    // The scripted save dialog answers with this path.
    services.savePath = home.File(name);
    ASSERT_TRUE(view->ExecuteCommand(ID_VIEW_SAVE_AS));
    EXPECT_EQ(services.defaultExtension, "mea");
    EXPECT_EQ(services.proposedName, home.File("picture"));
    EXPECT_TRUE(projectSaved);
    ASSERT_FALSE(services.messages.empty());
    EXPECT_EQ(services.messages.back().text, Text(IDS_SAVE_PROJECT_OK));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(std::filesystem::exists(home.File(name)));  // no picture written there
  }
  // Any other name is a measured picture, in the format of its extension.
  for (const char* name : {"X.PNG", "x.mea.bmp"}) {
    SCOPED_TRACE(name);
    projectSaved = false;
    doc->SetModifiedFlag(true);
    services.savePath = home.File(name);
    ASSERT_TRUE(view->ExecuteCommand(ID_VIEW_SAVE_AS));
    EXPECT_FALSE(projectSaved);
    // The saved picture has the picture's own 64 x 48 size, not the canvas size.
    EXPECT_EQ(QImage(QString::fromStdString(home.File(name))).size(), QSize(64, 48));
    EXPECT_EQ(services.messages.back().text, Text(IDS_SAVE_PICTURE_OK));
    EXPECT_FALSE(doc->IsModified());
  }
  Slots().saveProjectFile = nullptr;
}

TEST_F(QuantoraViewTest, FailedPictureSaveKeepsTheModifiedFlagAndTheOldFile) {
  Open(qzt::PatternPicture(64, 48), 640, 480);
  doc->SetModifiedFlag(true);
  // The folder does not exist, so the write fails; the modified flag stays set and an error box is
  // shown.
  EXPECT_FALSE(view->SaveMeasurePicture(home.File("no-such-folder/out.png"), true));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(services.messages.back().text, Text(IDS_SAVE_PICTURE_FAILED));
  EXPECT_EQ(services.messages.back().caption, "Error");
}

// The saved picture is at picture size with the pen drawn in, and saving leaves the view's zoom as
// it was.
TEST_F(QuantoraViewTest, SavedMeasuredPictureCarriesThePens) {
  Open(qzt::PatternPicture(200, 100), 640, 480);
  int zoom = view->Zoom();
  ASSERT_TRUE(view->ExecuteCommand(PenButton(PEN_TYPE_LINE)));
  Click(QPoint(10, 20));
  Click(QPoint(150, 20));
  std::string path = home.File("measured.png");
  ASSERT_TRUE(view->SaveMeasurePicture(path, false));
  EXPECT_EQ(view->Zoom(), zoom);
  QImage saved(QString::fromStdString(path));
  ASSERT_EQ(saved.size(), QSize(200, 100));
  // Maps the line's canvas row 20 to a picture row by the zoom's factor.
  int y = static_cast<int>(20 / view->Factor());
  bool penSeen = false;
  // Rows within 2 of it are compared with a new copy of the same pattern, so any changed pixel
  // there is the pen.
  for (int dy = -2; dy <= 2; ++dy) {
    if (saved.pixel(50, y + dy) != qzt::PatternPicture(200, 100).pixel(50, y + dy)) penSeen = true;
  }
  EXPECT_TRUE(penSeen);
}

TEST_F(QuantoraViewTest, RightClickOpensTheViewOrThePenMenu) {
  Open(qzt::PatternPicture(400, 300), 640, 480);
  ASSERT_TRUE(view->SetZoom(100, true));
  // A right click on empty picture opens menu 328.
  Click(QPoint(30, 30), Qt::RightButton);
  EXPECT_EQ(view->LastContextMenu(), 328);
  // A line, then a click on it chooses it.
  ASSERT_TRUE(view->ExecuteCommand(PenButton(PEN_TYPE_LINE)));
  Click(QPoint(50, 50));
  Click(QPoint(150, 50));
  // Running ID_DRAG twice leaves the line tool and returns, so the next clicks choose a pen
  // instead of drawing.
  ASSERT_TRUE(view->ExecuteCommand(ID_DRAG));  // pan mode off the tool, then back
  ASSERT_TRUE(view->ExecuteCommand(ID_DRAG));
  Send(QEvent::MouseMove, QPoint(100, 50), Qt::NoButton);
  // Hovering over the line and redrawing the measure layer lets the library mark the pen under the
  // cursor as chosen.
  view->DrawMeasureLayer(false);
  MeasurePen* chosen = nullptr;
  // The pen menu, 335, is expected only when the library reports a chosen pen.
  if (DrawGraphsGetPenIsChoose(view->Context(), &chosen) == DRAWGRAPH_STATUS_PEN_CHOSEN) {
    Click(QPoint(100, 50), Qt::RightButton);
    EXPECT_EQ(view->LastContextMenu(), 335);
  }
}

// The context menu shown last, as its entries' ids in order, 0 for a separator.
std::vector<int> MenuIds(const QWidget* view, int menuId) {
  // Menus are children named after their id; only visible ones count, and ids is cleared for each,
  // so the last visible menu found gives the result.
  std::vector<int> ids;
  for (const QMenu* menu : view->findChildren<QMenu*>(QString::number(menuId))) {
    if (!menu->isVisible()) continue;
    ids.clear();
    for (const QAction* a : menu->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
  }
  return ids;
}

QAction* MenuAction(const QWidget* view, int menuId, int id) {
  // Returns the first non-separator action whose data is id in a visible menu of that name, or
  // nullptr when there is none.
  for (const QMenu* menu : view->findChildren<QMenu*>(QString::number(menuId))) {
    if (!menu->isVisible()) continue;
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator() && a->data().toInt() == id) return a;
    }
  }
  return nullptr;
}

TEST_F(QuantoraViewTest, ContextMenusListTheirEntriesInSectionsAndSetThePenWidthOfEachEntry) {
  Open(qzt::PatternPicture(400, 300), 640, 480);
  ASSERT_TRUE(view->SetZoom(100, true));
  Click(QPoint(30, 30), Qt::RightButton);
  ASSERT_EQ(view->LastContextMenu(), 328);
  EXPECT_EQ(MenuIds(view, 328),
            (std::vector<int>{ID_ZOOM_IN, ID_ZOOM_OUT, ID_ORIGINAL_SIZE, ID_WINDOW_SIZE, 0, ID_SHOW_GRID_MENU,
                              ID_SHOW_RULER_MENU, ID_SHOW_SCALE_BAR_MENU, 0, ID_DRAG, ID_FULL_SCREEN, ID_UNIT, 0,
                              ID_VIEW_SAVE_AS, ID_VIEW_CLOSE}));
  // The menu's overlay entries carry the ribbon buttons' captions.
  QAction* gridEntry = MenuAction(view, 328, ID_SHOW_GRID_MENU);
  // The entry's caption is the ribbon grid button's text.
  ASSERT_NE(gridEntry, nullptr);
  EXPECT_EQ(gridEntry->text().toStdString(), Text(ID_SHOW_GRID));
  gridEntry->trigger();
  EXPECT_TRUE(view->GridShown());
  // The menu entry turned the grid on and the ribbon command turns it off, so both switch the same
  // overlay.
  view->ExecuteCommand(ID_SHOW_GRID);  // the ribbon's command switches the same overlay
  EXPECT_FALSE(view->GridShown());

  // A line, then the pen menu over it; each width entry gives the pen its width.
  ASSERT_TRUE(view->ExecuteCommand(PenButton(PEN_TYPE_LINE)));
  Click(QPoint(50, 50));
  Click(QPoint(150, 50));
  ASSERT_TRUE(view->ExecuteCommand(ID_DRAG));  // pan mode off the tool, then back
  ASSERT_TRUE(view->ExecuteCommand(ID_DRAG));
  ASSERT_EQ(Records().size(), 1u);
  // The pen is taken once; every round below changes this same pen.
  MeasurePen* pen = Records()[0].Pen;
  // Each width differs from the one before it, so an entry that did nothing would fail its round.
  const std::pair<int, int> widths[] = {{ID_PEN_WIDTH_3, 3}, {ID_PEN_WIDTH_1, 1}, {ID_PEN_WIDTH_4, 4},
                                        {ID_PEN_WIDTH_2, 2}};
  for (const auto& [id, width] : widths) {
    // The pen is chosen again each round by hovering and redrawing, before the right click opens
    // its menu.
    Send(QEvent::MouseMove, QPoint(100, 50), Qt::NoButton);
    view->DrawMeasureLayer(false);
    Click(QPoint(100, 50), Qt::RightButton);
    ASSERT_EQ(view->LastContextMenu(), 335);
    EXPECT_EQ(MenuIds(view, 335), (std::vector<int>{ID_PEN_HIDE, ID_PEN_DELETE, ID_PEN_COLOR_CHOSEN, 0, ID_PEN_WIDTH_1,
                                                    ID_PEN_WIDTH_2, ID_PEN_WIDTH_3, ID_PEN_WIDTH_4, 0, ID_PEN_TEXT}));
    QAction* entry = MenuAction(view, 335, id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), Text(static_cast<uint32_t>(id)));
    entry->trigger();
    PenAttribute a{};
    // The attribute call returns 0 when it has read the pen's attributes.
    ASSERT_EQ(DrawGraphGetPenAttribute(pen, &a), 0);
    EXPECT_EQ(a.Width, width) << id;
  }
}

// The view answers each of its own commands and none of the others, including the ids just outside
// its ranges; the ribbon marks as checkable exactly the buttons that hold a state.
TEST_F(QuantoraViewTest, TheViewAnswersItsOwnCommandsOnlyAndTheRibbonChecksThoseWithAState) {
  Open(qzt::PatternPicture(320, 240));
  const int line = PenButton(PEN_TYPE_LINE);
  const int viewCommands[] = {line,
                              ID_MANUAL_CALIBRATION,
                              ID_UNIT,
                              ID_SHOW_GRID,
                              ID_SHOW_GRID_MENU,
                              ID_GRID_COLOR,
                              ID_SHOW_RULER,
                              ID_SHOW_RULER_MENU,
                              ID_RULER_COLOR,
                              ID_SHOW_SCALE_BAR,
                              ID_SHOW_SCALE_BAR_MENU,
                              ID_SCALE_BAR_COLOR,
                              ID_PEN_COLOR,
                              ID_RANDOM_COLOR,
                              ID_LINE_WIDTH_COMBO,
                              ID_MEASURE_TEXT,
                              ID_ATTACHMENT_WINDOW,
                              ID_PEN_HIDE,
                              ID_PEN_DELETE,
                              ID_PEN_COLOR_CHOSEN,
                              ID_PEN_WIDTH_1,
                              ID_PEN_WIDTH_2,
                              ID_PEN_WIDTH_3,
                              ID_PEN_WIDTH_4,
                              ID_PEN_TEXT,
                              ID_DRAG,
                              ID_ZOOM_IN,
                              ID_ZOOM_OUT,
                              ID_ORIGINAL_SIZE,
                              ID_WINDOW_SIZE,
                              ID_FULL_SCREEN,
                              ID_VIEW_CLOSE,
                              ID_VIEW_SAVE,
                              ID_VIEW_SAVE_AS,
                              ID_EXPORT_EXCEL};
  for (int id : viewCommands) {
    EXPECT_TRUE(view->HasCommand(static_cast<uint32_t>(id))) << id;
    EXPECT_TRUE(view->QueryCommand(id).handled) << id;
  }
  // The frame's and the application's commands, and the ids just outside the
  // view's ranges.
  const int otherCommands[] = {ID_OPEN_FILE,       ID_OPEN_CAMERA,          ID_WINDOW_MANAGER,
                               ID_AUTO_RECOGNITION, ID_APP_ABOUT,           ID_PEN_BUTTON_FIRST - 1,
                               ID_PEN_BUTTON_LAST + 1, ID_PEN_WIDTH_1 - 1, ID_PEN_WIDTH_4 + 1};
  for (int id : otherCommands) {
    EXPECT_FALSE(view->HasCommand(static_cast<uint32_t>(id))) << id;
    EXPECT_FALSE(view->QueryCommand(id).handled) << id;
    EXPECT_FALSE(view->ExecuteCommand(id)) << id;
  }
  // Without a chosen pen its Text entry is off.
  EXPECT_FALSE(view->QueryCommand(ID_PEN_TEXT).enabled);

  qz::ui::Ribbon* ribbon = frame->RibbonBar();
  const std::pair<int, bool> buttons[] = {
      {ID_OPEN_CAMERA, false},      {ID_OPEN_FILE, false},        {ID_VIEW_SAVE, false},
      {ID_VIEW_SAVE_AS, false},     {ID_EXPORT_EXCEL, false},     {ID_SHOW_GRID, true},
      {ID_GRID_COLOR, false},       {ID_SHOW_RULER, true},        {ID_RULER_COLOR, false},
      {ID_SHOW_SCALE_BAR, true},    {ID_SCALE_BAR_COLOR, false},  {ID_ZOOM_IN, false},
      {ID_ZOOM_OUT, false},         {ID_ORIGINAL_SIZE, true},     {ID_WINDOW_SIZE, true},
      {ID_DRAG, true},              {ID_FULL_SCREEN, true},       {ID_VIEW_DEVICE_LIST, true},
      {ID_VIEW_FILE_BROWSER, true}, {ID_VIEW_WINDOW_LIST, true},  {ID_VIEW_STATISTICS, true},
      {ID_ATTACHMENT_WINDOW, true}, {ID_WINDOW_MANAGER, false},   {ID_MANUAL_CALIBRATION, true},
      {ID_AUTO_RECOGNITION, false}, {ID_UNIT, false},             {ID_PEN_COLOR, false},
      {ID_RANDOM_COLOR, true},      {ID_MEASURE_TEXT, true},      {line, true}};
  for (const auto& [id, checkable] : buttons) {
    QAction* button = ribbon->FindAction(static_cast<uint32_t>(id));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->isCheckable(), checkable) << id;
    // The pen button's caption is not compared with Text of its id.
    if (id != line) {
      EXPECT_EQ(button->text().toStdString(), Text(static_cast<uint32_t>(id))) << id;
    }
  }
}

TEST_F(QuantoraViewTest, CaptureCountIsResetOnFocusOut) {
  Open(qzt::PatternPicture(400, 300), 640, 480);
  ASSERT_TRUE(view->ExecuteCommand(PenButton(PEN_TYPE_POLYGON)));
  Click(QPoint(20, 20));
  // Starting a polygon takes the mouse capture.
  EXPECT_GT(view->CaptureCount(), 0);  // a polygon under construction
  QFocusEvent out(QEvent::FocusOut);
  // The focus event goes to the view itself, not its viewport, and it drops the capture count to
  // 0.
  QApplication::sendEvent(view, &out);
  EXPECT_EQ(view->CaptureCount(), 0);
}

TEST_F(QuantoraViewTest, PickedBlackBecomesNearBlack) {
  Open(qzt::PatternPicture(40, 30));
  // The scripted colour dialog answers black.
  services.colors = {0x000000};
  ASSERT_TRUE(view->ExecuteCommand(ID_GRID_COLOR));
  // A picked black is stored as 0x010101, while other colours such as 0x123456 pass through
  // NonKeyColor unchanged.
  EXPECT_EQ(GetConfig()->mGridColor, 0x010101u);
  EXPECT_EQ(NonKeyColor(0x123456), 0x123456u);
}

// At zoom 100 the grid's vertical lines are 50 pixels apart, starting at x = 50; at zoom 1 they
// are 5 apart.
TEST_F(QuantoraViewTest, GridIsDrawnAtTheSpacingOfTheZoom) {
  Open(qzt::PatternPicture(400, 300), 640, 480);
  ASSERT_TRUE(view->SetZoom(100, true));
  ASSERT_TRUE(view->ExecuteCommand(ID_SHOW_GRID));
  EXPECT_TRUE(view->GridShown());
  // Showing the grid is also written to the settings.
  EXPECT_EQ(GetConfig()->mShowGrid, 1);
  const QImage& grid = view->Layers().grid;
  EXPECT_NE(grid.pixel(50, 0) & 0xFFFFFF, 0u);   // the first vertical line at x = 50
  EXPECT_EQ(grid.pixel(49, 1) & 0xFFFFFF, 0u);
  ASSERT_TRUE(view->SetZoom(1, true));
  EXPECT_NE(view->Layers().grid.pixel(5, 0) & 0xFFFFFF, 0u);  // spacing 5 at zoom 1
}

// Two generators with the same seed draw the same colours, so a colour depends only on the seed
// and the draws before it.
TEST(QuantoraPenColor, RandomColoursComeFromTheViewsOwnGenerator) {
  PenColorRandom a, b;
  a.Seed(17);
  b.Seed(17);
  EXPECT_EQ(a.NextColor(), b.NextColor());
  PenColorRandom c;
  c.Seed(0);
  // The classic generator from seed 0 draws 38, 7719, 21238.
  EXPECT_EQ(c.NextColor(), ((38u & 0xFF) << 16) | ((7719u & 0xFF) << 8) | (21238u & 0xFF));
}

TEST(QuantoraPicture, ForgedPngSizeFailsWithoutAllocating) {
  qzt::QuantoraHome home;
  qzt::ScriptedServices services;
  // A PNG whose header declares 100000 x 100000 pixels and holds no image data.
  const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                               0x44, 0x52, 0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0, 0x08, 0x02, 0x00, 0x00,
                               0x00, 0x27, 0x30, 0x9C, 0x9F, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
                               0x42, 0x60, 0x82};
  std::string path = home.File("huge.png");
  {
    // The inner block closes the stream, so the file is complete on disk before LoadPicture reads
    // it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png), sizeof png);
  }
  QImage picture;
  // The picture's declared size is refused, so LoadPicture returns false.
  EXPECT_FALSE(LoadPicture(path, &picture));
  CQuantoraImageDoc doc;
  // Opening the same file as a document fails with exactly one error box.
  EXPECT_FALSE(doc.OnOpenDocument(path));
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Open file failed!");
  EXPECT_EQ(services.messages[0].icon, MessageIcon::Error);
  // An ordinary picture opens.
  qzt::PatternPicture(30, 20).save(QString::fromStdString(home.File("small.jpg")));
  EXPECT_TRUE(LoadPicture(home.File("small.jpg"), &picture));
  EXPECT_EQ(picture.size(), QSize(30, 20));
}

TEST(QuantoraPicture, PipesAndDevicesAreRefusedAtOnce) {
  qzt::QuantoraHome home;
  qzt::ScriptedServices services;
  const std::string fifo = home.File("x.png");
  // A named pipe under a picture name, 0600 for the owner only.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    SCOPED_TRACE(path);
    QImage picture;
    // loaded starts true so only LoadPicture's own result can make it false.
    bool loaded = true;
    // ReturnsWithoutAWriter runs the load with the fifo path and must report true for each path,
    // the two devices included.
    ASSERT_TRUE(qzt::ReturnsWithoutAWriter(fifo, [&] { loaded = LoadPicture(path, &picture); }));
    EXPECT_FALSE(loaded);
  }
}

}  // namespace
}  // namespace quantora
