// The measurement program's documents as a person meets them: measuring marks
// a picture modified (a press that moves nothing, a zoom or a hover does not),
// closing a window or the program with measurements not saved asks first, and
// the zoom box shows the zoom a document opened at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/shell/quantora_image_view.h"
#include "apps/measurement/shell/language_setting.h"
#include "apps/measurement/panes/message_service.h"
#include "apps/measurement/results/result_strings.h"
#include "apps/measurement/shell/unit_dlg.h"
#include "apps/measurement/shell/view_slots.h"
#include "measure/drawgraph.h"
#include "tests/apps/measurement/quantora_test_support.h"

namespace quantora {
namespace {

class QuantoraDocumentTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SaveLanguageSetting(1)); }
  void TearDown() override {
    Slots().saveProjectFile = nullptr;
    Slots().loadProjectFile = nullptr;
    if (app.MainFrame() != nullptr) {
      // Whatever a test left modified goes without asking.
      for (CQuantoraDoc* doc : app.Documents()) doc->SetModifiedFlag(false);
      app.MainFrame()->MdiArea()->closeAllSubWindows();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qz::strings::SetLanguage(qz::strings::Language::English);
  }

  // The program started on a 400 x 300 picture, shown at zoom 100.
  void StartOnPicture(const std::string& name = "shot.png") {
    const std::string path = home.File(name);
    ASSERT_TRUE(qzt::PatternPicture(400, 300).save(QString::fromStdString(path)));
    Start(path);
    ASSERT_EQ(app.Documents().size(), 1u);
    doc = app.Documents()[0];
    view = app.MainFrame()->ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->SetZoom(100, true));
  }
  void Start(std::string path) {
    char name[] = "quantora";
    char* argv[] = {name, path.data(), nullptr};
    ASSERT_TRUE(app.InitInstance(path.empty() ? 1 : 2, argv));
    app.MainFrame()->resize(1000, 700);
    app.MainFrame()->show();
    QApplication::processEvents();
  }
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button) {
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(p), view->viewport()->mapToGlobal(QPointF(p)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  }
  // The cursor comes to rest over p: the view's next partial draw picks what lies there.
  void Hover(QPoint p) {
    Send(QEvent::MouseMove, p, Qt::NoButton);
    view->DrawMeasureLayer(false);
  }
  void Click(QPoint p) {
    Hover(p);
    Send(QEvent::MouseButtonPress, p, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    view->DrawMeasureLayer(false);
  }
  void Drag(QPoint from, QPoint to) {
    Hover(from);
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Send(QEvent::MouseMove, to, Qt::LeftButton);
    view->DrawMeasureLayer(false);
    Send(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    view->DrawMeasureLayer(false);
  }
  void PlaceLine(QPoint a, QPoint b) {
    for (const auto& button : app.MainFrame()->PenButtons()) {
      if (button.penType == PEN_TYPE_LINE) {
        ASSERT_TRUE(view->ExecuteCommand(button.id));
      }
    }
    Click(a);
    Click(b);
    // The tool stays armed; the next press on the picture would start a pen.
    ASSERT_EQ(Records().size(), 1u);
  }
  std::vector<tMeasureOut> Records() {
    tMeasureOut* records = nullptr;
    int32_t count = 0;
    DrawGraphGetAllPensMeasureMessage(view->Context(), &records, &count);
    return std::vector<tMeasureOut>(records, records + count);
  }
  QMdiSubWindow* Window() const {
    const auto list = app.MainFrame()->MdiArea()->subWindowList();
    return list.isEmpty() ? nullptr : list.front();
  }

  qzt::QuantoraHome home;
  qzt::ScriptedServices services;
  CQuantoraApp app;
  CQuantoraDoc* doc = nullptr;
  CQuantoraView* view = nullptr;
};

TEST_F(QuantoraDocumentTest, MeasuringMarksThePictureModifiedAndLookingDoesNot) {
  StartOnPicture();
  EXPECT_FALSE(doc->IsModified());
  Hover(QPoint(200, 200));
  EXPECT_FALSE(doc->IsModified()) << "a hover";

  PlaceLine(QPoint(50, 50), QPoint(150, 50));
  EXPECT_TRUE(doc->IsModified()) << "a pen added";

  doc->SetModifiedFlag(false);
  Drag(QPoint(100, 50), QPoint(100, 50));
  EXPECT_FALSE(doc->IsModified()) << "a press on the pen that moved nothing";
  Drag(QPoint(100, 50), QPoint(100, 90));
  EXPECT_EQ(Records()[0].Points[0].Y, 90);
  EXPECT_TRUE(doc->IsModified()) << "the pen moved";

  doc->SetModifiedFlag(false);
  app.MainFrame()->OnZoomComboEntered("50");
  ASSERT_EQ(view->Zoom(), 50);
  app.MainFrame()->OnZoomComboEntered("100");
  Hover(QPoint(100, 90));
  EXPECT_FALSE(doc->IsModified()) << "a zoom and back";

  MeasurePen* pen = Records()[0].Pen;
  PenAttribute attr = Records()[0].Attr;
  attr.Color = 0x00FF00;
  view->ApplyPenAttribute(pen, &attr);
  EXPECT_TRUE(doc->IsModified()) << "the pen's colour changed";

  doc->SetModifiedFlag(false);
  services.onDialog = [](QDialog& dialog) {
    auto* unit = dynamic_cast<CUnitDlg*>(&dialog);
    if (unit == nullptr) return static_cast<int>(QDialog::Rejected);
    unit->LengthEdit()->setText("2");
    unit->accept();
    return unit->result();
  };
  ASSERT_TRUE(view->ExecuteCommand(ID_UNIT));
  EXPECT_TRUE(doc->IsModified()) << "the unit changed";

  doc->SetModifiedFlag(false);
  ASSERT_EQ(DrawGraphCanclePen(pen), 0);
  view->DrawMeasureLayer(false);
  EXPECT_TRUE(doc->IsModified()) << "the pen deleted";
  EXPECT_TRUE(services.messages.empty());
}

TEST_F(QuantoraDocumentTest, ClosingMeasurementsNotSavedAsksFirst) {
  StartOnPicture();
  PlaceLine(QPoint(50, 50), QPoint(150, 50));
  ASSERT_TRUE(doc->IsModified());

  // Cancel keeps the window, and the program with it.
  services.answer = kIdCancel;
  EXPECT_FALSE(Window()->close());
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Save changes to shot.png?");
  EXPECT_EQ(services.messages[0].icon, MessageIcon::Question);
  EXPECT_FALSE(app.MainFrame()->close());
  EXPECT_EQ(app.Documents().size(), 1u);

  // Yes with the save dialog cancelled: nothing saved, nothing closed.
  services.answer = kIdYes;
  services.savePath.reset();
  EXPECT_FALSE(Window()->close());
  EXPECT_EQ(services.defaultExtension, "mea");
  EXPECT_EQ(app.Documents().size(), 1u);

  // Yes and a project name: the measurements are saved, then the window goes.
  int saved = -1;
  Slots().saveProjectFile = [&saved](const std::string&, const QImage&, const CUnit&, int, const tMeasureOut*,
                                     int count) {
    saved = count;
    return true;
  };
  services.savePath = home.File("shot.mea");
  services.messages.clear();
  EXPECT_TRUE(Window()->close());
  EXPECT_EQ(saved, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(app.Documents().empty());

  // A picture only looked at closes without a question; No discards.
  ASSERT_NE(app.OpenDocumentFile(home.File("shot.png")), nullptr);
  services.messages.clear();
  EXPECT_TRUE(Window()->close());
  EXPECT_TRUE(services.messages.empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  doc = app.OpenDocumentFile(home.File("shot.png"));
  ASSERT_NE(doc, nullptr);
  view = app.MainFrame()->ActiveView();
  PlaceLine(QPoint(50, 50), QPoint(150, 50));
  services.answer = kIdNo;
  EXPECT_TRUE(app.MainFrame()->close());
  EXPECT_EQ(services.messages.size(), 1u);
}

TEST_F(QuantoraDocumentTest, TheZoomBoxShowsTheZoomAProjectOpensAt) {
  Slots().loadProjectFile = [](const std::string&, QImage* picture, CUnit*, int* zoom, std::vector<tMeasureOut*>*) {
    *picture = qzt::PatternPicture(800, 600);
    *zoom = 25;
    return true;
  };
  // As the program comes up, before any focus reaches the view (a window
  // manager may give it none until the person clicks).
  std::string path = home.File("quarter.mea");
  char name[] = "quantora";
  char* argv[] = {name, path.data(), nullptr};
  ASSERT_TRUE(app.InitInstance(2, argv));
  ASSERT_NE(app.MainFrame()->ActiveView(), nullptr);
  EXPECT_EQ(app.MainFrame()->ActiveView()->Zoom(), 25);
  EXPECT_EQ(app.MainFrame()->ZoomComboText().toStdString(), "25%");
  EXPECT_EQ(app.MainFrame()->ZoomSliderValue(), 25);
  QApplication::processEvents();
  EXPECT_EQ(app.MainFrame()->ZoomComboText().toStdString(), "25%");
  // A picture opens at the zoom that fits it, and the box says which.
  const std::string big = home.File("big.png");
  ASSERT_TRUE(qzt::PatternPicture(3000, 2000).save(QString::fromStdString(big)));
  ASSERT_NE(app.OpenDocumentFile(big), nullptr);
  CQuantoraView* view2 = app.MainFrame()->ActiveView();
  ASSERT_NE(view2, nullptr);
  ASSERT_NE(view2->Zoom(), 25);
  EXPECT_EQ(app.MainFrame()->ZoomComboText().toStdString(), std::to_string(view2->Zoom()) + "%");
}

// The caption and width of the message box that show() brings up (closed at once).
std::pair<QString, int> ShownBox(const std::function<void()>& show) {
  std::pair<QString, int> seen{QString(), 0};
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen = {box->windowTitle(), box->width()};
      box->done(0);
    }
  });
  poll.start();
  show();
  return seen;
}

TEST(QuantoraMessageBoxes, AreWideEnoughForTheirCaption) {
  qzt::QuantoraHome home;
  RegisterQuantoraStrings();
  for (auto language : {qz::strings::Language::English, qz::strings::Language::SimplifiedChinese}) {
    qz::strings::SetLanguage(language);
    const std::string caption = ResultString(kIdsExportExcelFile);
    const std::string text = ResultString(kIdsExportSuccessful);
    const std::pair<QString, int> shown[] = {
        ShownBox([&] { ShowMessage(nullptr, text, caption, MessageKind::kInformation); }),
        ShownBox([&] { MessageBox(nullptr, text, caption, MessageIcon::Information); }),
    };
    for (const auto& [title, width] : shown) {
      ASSERT_EQ(title.toStdString(), caption);
      // The caption in a bold title font, beside a title bar's icon and three buttons.
      QFont font = QApplication::font();
      font.setBold(true);
      EXPECT_GE(width, QFontMetrics(font).horizontalAdvance(title) + 4 * 28) << caption;
    }
  }
  qz::strings::SetLanguage(qz::strings::Language::English);
}

}  // namespace
}  // namespace quantora
