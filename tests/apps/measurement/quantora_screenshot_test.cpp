// The measurement program measuring a picture, in English and in Simplified
// Chinese: a line, a circle and a polygon placed with mouse events, a
// calibration, grid, rulers and scale bar shown. The window is grabbed; with
// QZCAM_SHOTS_DIR set the grabs are saved there to be looked at.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

#include "apps/measurement/language_setting.h"
#include "apps/measurement/main_frame.h"
#include "apps/measurement/quantora_app.h"
#include "apps/measurement/quantora_commands.h"
#include "apps/measurement/quantora_view.h"
#include "apps/measurement/result_slots.h"
#include "apps/measurement/unit_dlg.h"
#include "measure/drawgraph.h"
#include "tests/apps/measurement/quantora_test_support.h"

namespace quantora {
namespace {

// A specimen: a graded background with a few discs and bars.
QImage Specimen() {
  QImage image(900, 600, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 900, 600);
  g.setColorAt(0, QColor(70, 80, 95));
  g.setColorAt(1, QColor(150, 160, 150));
  p.fillRect(image.rect(), g);
  p.setBrush(QColor(200, 170, 90));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(300, 250), 90, 90);
  p.drawEllipse(QPoint(620, 380), 60, 60);
  p.setBrush(QColor(110, 140, 190));
  p.drawRect(120, 420, 240, 40);
  return image;
}

void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button) {
  Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void Click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
  Send(w, QEvent::MouseMove, p, Qt::NoButton);
  Send(w, QEvent::MouseButtonPress, p, button);
  Send(w, QEvent::MouseButtonRelease, p, button);
}

void MeasureAndGrab(const char* lang, const char* file) {
  qzt::QuantoraHome home;
  qzt::ScriptedServices services;
  InstallResultSlots();
  qzt::ScopedEnv language("QZCAM_LANGUAGE", lang);
  ASSERT_TRUE(SaveLanguageSetting(std::string(lang) == "en" ? 1 : 0));
  std::string path = home.File("specimen.png");
  ASSERT_TRUE(Specimen().save(QString::fromStdString(path)));
  CQuantoraApp app;
  std::string arg = path;
  char name[] = "quantora";
  char* argv[] = {name, arg.data(), nullptr};
  ASSERT_TRUE(app.InitInstance(2, argv));
  CMainFrame* frame = app.MainFrame();
  frame->resize(1600, 960);
  QApplication::processEvents();
  CQuantoraView* view = frame->ActiveView();
  ASSERT_NE(view, nullptr);
  frame->OnZoomComboEntered("100");
  ASSERT_EQ(view->Zoom(), 100);
  QWidget* vp = view->viewport();
  auto pen = [&](int type) {
    for (const auto& b : frame->PenButtons()) {
      if (b.penType == type) return b.id;
    }
    return 0;
  };
  services.onDialog = [](QDialog& dialog) {
    auto* unit = dynamic_cast<CUnitDlg*>(&dialog);
    if (unit == nullptr) return static_cast<int>(QDialog::Rejected);
    unit->LengthEdit()->setText("2");
    unit->UnitCombo()->setCurrentText("mm");
    unit->accept();
    return unit->result();
  };
  frame->ExecuteCommand(ID_MANUAL_CALIBRATION);
  Click(vp, QPoint(120, 520));
  Click(vp, QPoint(320, 520));
  QApplication::processEvents();
  frame->ExecuteCommand(ID_SHOW_GRID);
  frame->ExecuteCommand(ID_SHOW_RULER);
  frame->ExecuteCommand(ID_SHOW_SCALE_BAR);
  frame->ExecuteCommand(pen(PEN_TYPE_LINE));
  Click(vp, QPoint(120, 440));
  Click(vp, QPoint(360, 440));
  frame->ExecuteCommand(pen(PEN_TYPE_TWO_DOT_CIRCLE));
  Click(vp, QPoint(210, 250));
  Click(vp, QPoint(390, 250));
  frame->ExecuteCommand(pen(PEN_TYPE_POLYGON));
  Click(vp, QPoint(560, 320));
  Click(vp, QPoint(690, 330));
  Click(vp, QPoint(660, 450));
  Click(vp, QPoint(570, 430));
  Click(vp, QPoint(570, 430), Qt::RightButton);
  QApplication::processEvents();
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  DrawGraphGetAllPensMeasureMessage(view->Context(), &records, &count);
  EXPECT_EQ(count, 3);
  QImage shot = frame->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  if (const char* dir = std::getenv("QZCAM_SHOTS_DIR"); dir != nullptr && *dir != '\0') {
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(dir) + "/" + file)));
  }
}

TEST(QuantoraScreenshot, EnglishMeasuringAPicture) { MeasureAndGrab("en", "quantora-measuring-en.png"); }
TEST(QuantoraScreenshot, ChineseMeasuringAPicture) { MeasureAndGrab("zh", "quantora-measuring-zh.png"); }

}  // namespace
}  // namespace quantora
