// The Mark-text dialog and the warnings on Qt widgets, driven through a
// placed Mark text pen on the offscreen platform.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

#include "measure/measure_strings.h"
#include "measure/measure_ui.h"
#include "measure_test_support.h"
#include "tests/fixtures/qt_app.h"

namespace qz::measure::test {
namespace {

class MeasureUiQtTest : public MeasureContextTest {
 protected:
  void SetUp() override {
    qz::testing::TestApplication();
    MeasureContextTest::SetUp();
    // Pictures are taken in the language QZCAM_LANGUAGE names.
    if (std::getenv("QZCAM_SHOTS_DIR") != nullptr) strings::ResetLanguage();
    ASSERT_NE(QtMeasureUi(), nullptr);
    ASSERT_EQ(&CurrentMeasureUi(), QtMeasureUi());
  }
  // Every 10 ms: a warning is noted and dismissed; the dialog gets the next
  // step (a text to enter and OK, or an empty string to close it).
  void Drive(std::vector<QString> steps) {
    steps_ = std::move(steps);
    driver_.setInterval(10);
    QObject::connect(&driver_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      Picture(modal);
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        warnings.push_back(box->windowTitle() + "|" + box->text());
        // Room for the caption in a bold title font beside a title bar's icon and buttons.
        QFont font = QApplication::font();
        font.setBold(true);
        captionFits.push_back(box->width() >= QFontMetrics(font).horizontalAdvance(box->windowTitle()) + 4 * 28);
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        return;
      }
      auto* edit = modal->findChild<QLineEdit*>("MarkTextEdit");
      auto* ok = modal->findChild<QPushButton*>("MarkTextOk");
      if (edit == nullptr || ok == nullptr || steps_.empty()) return;
      const QString step = steps_.front();
      steps_.erase(steps_.begin());
      // Queued, so the dialog's own handling (and the warning it may open)
      // runs from the event loop, not inside this timer's tick.
      if (step.isEmpty()) {
        QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
      } else {
        edit->setText(step);
        QMetaObject::invokeMethod(ok, "click", Qt::QueuedConnection);
      }
    });
    driver_.start();
  }
  std::vector<QString> warnings;
  std::vector<bool> captionFits;  // per warning: the box is as wide as its caption needs
  static QString Str(uint32_t id) {
    const auto s = LoadMeasureString(id);
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
  }
  static bool English() { return strings::CurrentLanguage() == strings::Language::English; }

 private:
  // With QZCAM_SHOTS_DIR set, the first look of each window is written
  // there to be looked at.
  static void Picture(QWidget* window) {
    const char* dir = std::getenv("QZCAM_SHOTS_DIR");
    if (dir == nullptr) return;
    const QString name = qobject_cast<QMessageBox*>(window) != nullptr ? "warning" : window->objectName();
    const QString path = QString::fromUtf8(dir) + "/" + name + ".png";
    if (!QFile::exists(path)) window->grab().save(path);
  }

  QTimer driver_;
  std::vector<QString> steps_;
};

TEST_F(MeasureUiQtTest, TextIsCheckedAndTaken) {
  Drive({QString(25, 'b'), QString(24, 'a')});
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_MARK_TEXT, Attr(), nullptr), 0);
  ASSERT_EQ(DrawGraphTriger(ctx, 40, 40, nullptr), 0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], Str(IDS_TEXT_INPUT_CAPTION) + "|" + Str(IDS_TEXT_TOO_LONG));
  if (English()) {
    EXPECT_EQ(warnings[0], "Text information input...|Input information is too long");
  }
  EXPECT_EQ(captionFits, std::vector<bool>{true});
  EXPECT_EQ(ctx->mTextOk, 1);
  EXPECT_EQ(Text(ctx->mDrawPenAtt.MarkText, 32), std::string(24, 'a'));
  ASSERT_EQ(DrawGraphTriger(ctx, 60, 60, nullptr), 0);
  EXPECT_EQ(ctx->mPens.back()->Data.Complete, 1);
}

TEST_F(MeasureUiQtTest, ClosingTheDialogCancelsThePen) {
  CallbackRecorder rec;
  rec.Attach(ctx);
  Drive({QString()});
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_MARK_TEXT, Attr(), nullptr), 0);
  ASSERT_EQ(DrawGraphTriger(ctx, 40, 40, nullptr), 0);
  EXPECT_EQ(ctx->mPens.back()->Data.Deleted, 1);
  EXPECT_EQ(rec.States(), std::vector<int32_t>{PEN_STATE_CANCEL});
}

TEST_F(MeasureUiQtTest, ObjectDistanceMessage) {
  Drive({});
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_OBJECT_DISTANCE, Attr(), nullptr), 0);
  ASSERT_EQ(DrawGraphTriger(ctx, 40, 40, nullptr), 0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], Str(IDS_OBJECT_DISTANCE) + "|" + Str(IDS_NO_MATCHING_OBJECT));
  if (English()) {
    EXPECT_EQ(warnings[0], "Object distance|No matching objects found, please reselect objects");
  }
}

}  // namespace
}  // namespace qz::measure::test
