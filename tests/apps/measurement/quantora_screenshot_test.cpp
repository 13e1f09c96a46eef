// The measurement program measuring a picture, in English and in Simplified
// Chinese: a line, a circle and a polygon placed with mouse events, a
// calibration, grid, rulers and scale bar shown. The window is grabbed and the
// grab holds each where a person would see it: the rulers along the top and
// left edges, the dotted grid every 50 pixels, the scale bar with its
// calibrated length, and the line's length in the calibrated unit in the
// program's language. With QZCAM_SHOTS_DIR set the grabs are saved there to be
// looked at.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "apps/measurement/config.h"
#include "apps/measurement/shell/language_setting.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_view.h"
#include "apps/measurement/results/result_slots.h"
#include "apps/measurement/shell/unit_dlg.h"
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

QRgb FromColorRef(uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Pixels of colour c in the rectangle r of the view's client area, as grabbed.
int Count(const QImage& shot, QPoint viewport, QRect r, QRgb c) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QPoint at = viewport + QPoint(x, y);
      if (shot.rect().contains(at) && (shot.pixel(at) & 0xFFFFFF) == (c & 0xFFFFFF)) ++n;
    }
  }
  return n;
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
  // The switches are kept in the settings: shown whatever an earlier run left.
  if (!view->GridShown()) frame->ExecuteCommand(ID_SHOW_GRID);
  if (!view->RulersShown()) frame->ExecuteCommand(ID_SHOW_RULER);
  if (!view->ScaleBarShown()) frame->ExecuteCommand(ID_SHOW_SCALE_BAR);
  ASSERT_TRUE(view->GridShown() && view->RulersShown() && view->ScaleBarShown());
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
  ASSERT_EQ(count, 3);
  QImage shot = frame->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  if (const char* dir = std::getenv("QZCAM_SHOTS_DIR"); dir != nullptr && *dir != '\0') {
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(dir) + "/" + file)));
  }
  ASSERT_EQ(view->ScrollPosition(), QPoint(0, 0));
  const QPoint at = vp->mapTo(frame, QPoint(0, 0));
  // The rulers span the visible part of the canvas.
  const int w = std::min(vp->width(), view->CanvasWidth()), h = std::min(vp->height(), view->CanvasHeight());
  const QRgb ruler = FromColorRef(GetConfig()->mRulerColor);
  const QRgb grid = FromColorRef(GetConfig()->mGridColor);
  const QRgb scale = FromColorRef(GetConfig()->mScaleBarColor);
  // The calibration: 200 pixels are 2 mm.
  EXPECT_EQ(view->Unit().mUnit, "mm");
  EXPECT_DOUBLE_EQ(view->Unit().mPixelsPerUnit, 100.0);
  // Rulers: the top edge and the left edge below it, ticks every 10 pixels,
  // long every 100.
  EXPECT_GE(Count(shot, at, QRect(0, 0, w, 1), ruler), w * 9 / 10);
  EXPECT_GE(Count(shot, at, QRect(0, 30, 1, h - 30), ruler), (h - 30) * 9 / 10);
  EXPECT_GE(Count(shot, at, QRect(100, 0, 1, 20), ruler), 19);
  EXPECT_GE(Count(shot, at, QRect(110, 0, 1, 10), ruler), 9);
  EXPECT_EQ(Count(shot, at, QRect(110, 12, 1, 8), ruler), 0);
  // Grid: dotted lines every 50 pixels, none between (a clear area of the picture).
  EXPECT_GE(Count(shot, at, QRect(450, 100, 1, 300), grid), 80);
  EXPECT_GE(Count(shot, at, QRect(400, 150, 140, 1), grid), 40);
  EXPECT_EQ(Count(shot, at, QRect(475, 100, 1, 300), grid), 0);
  EXPECT_EQ(Count(shot, at, QRect(400, 175, 140, 1), grid), 0);
  // Scale bar 40 pixels in: its bar 98 pixels long, and its length above it.
  EXPECT_GE(Count(shot, at, QRect(41, 58, 98, 3), scale), 95);
  EXPECT_GE(Count(shot, at, QRect(42, 40, 96, 15), scale), 15);
  EXPECT_EQ(Count(shot, at, QRect(150, 40, 40, 25), scale), 0);
  // The line's length, 240 pixels, in millimetres and in the program's language.
  const bool english = std::string(lang) == "en";
  ASSERT_GT(records[0].LineCount, 0);
  EXPECT_EQ(QString::fromUtf16(records[0].Lines[0].Text).toStdString(),
            english ? "Lenght:2.400mm" : "长度:2.400mm");
}

TEST(QuantoraScreenshot, EnglishMeasuringAPicture) { MeasureAndGrab("en", "quantora-measuring-en.png"); }
TEST(QuantoraScreenshot, ChineseMeasuringAPicture) { MeasureAndGrab("zh", "quantora-measuring-zh.png"); }

}  // namespace
}  // namespace quantora
