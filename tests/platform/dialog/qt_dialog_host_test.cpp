// The Qt dialog host, offscreen: widgets from a control table, code changes that
// notify only for edit text, the user's typing, clicks, picks and drags turned into
// the same notifications the in-memory host raises, timers, and painting through
// the window's procedure.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialog/dialog_template.h"
#include "platform/dialog/qt/qt_dialog_host.h"
#include "tests/fixtures/qt_app.h"
#include "tests/fixtures/wait_until.h"

using namespace qz::dialog;

namespace {

constexpr int kDialog = 9301;
constexpr ControlSpec kControls[] = {
    {.id = 100, .kind = ControlKind::Edit, .rect = {10, 10, 110, 32}},
    {.id = 101, .kind = ControlKind::Trackbar, .rect = {120, 10, 320, 32}},
    {.id = 102, .kind = ControlKind::CheckBox, .rect = {10, 40, 150, 60}, .text = "Check"},
    {.id = 103, .kind = ControlKind::ComboBox, .rect = {10, 70, 150, 92}},
    {.id = 104, .kind = ControlKind::PushButton, .rect = {10, 100, 110, 124}, .text = "Go"},
    {.id = 105, .kind = ControlKind::Picture, .rect = {200, 100, 240, 120}},
};
constexpr DialogTemplate kTemplate{.resourceId = kDialog,
                                   .title = "Qt host",
                                   .width = 340,
                                   .height = 140,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

std::vector<std::string>* gLog = nullptr;

intptr_t RecordingProc(Hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (gLog == nullptr) return 0;
  if (message == WM_COMMAND) {
    gLog->push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  } else if (message == WM_HSCROLL) {
    gLog->push_back("scroll " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  } else if (message == WM_TIMER) {
    gLog->push_back("timer " + std::to_string(wParam));
  } else {
    return 0;
  }
  return 1;
}

// Paints the picture control red.
LRESULT RedPainter(Hwnd window, UINT message, WPARAM, LPARAM) {
  if (message != WM_PAINT) return 0;
  DialogHost* host = HostOf(window);
  PAINTSTRUCT paint{};
  if (qz::gdi::Dc* dc = host->BeginPaint(window, &paint)) dc->FillRect({0, 0, 40, 20}, qz::gdi::Rgb(255, 0, 0));
  host->EndPaint(window, &paint);
  return 0;
}

// Closes itself on WM_CLOSE, as a modeless dialog of the control does.
intptr_t ClosingProc(Hwnd window, UINT message, WPARAM, LPARAM) {
  if (message != WM_CLOSE) return 0;
  HostOf(window)->DestroyWindow(window);
  return 1;
}

class QtDialogHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qz::testing::TestApplication();
    gLog = &log;
    hwnd = host.CreateDialogParam(kDialog, nullptr, RecordingProc, 0);
    ASSERT_NE(hwnd, nullptr);
    host.ShowWindow(hwnd, SW_SHOW);
    host.WidgetOf(hwnd)->activateWindow();  // focus moves only inside the active window
    QApplication::processEvents();
    log.clear();  // the first edit took the focus as the window opened (EN_SETFOCUS)
  }
  void TearDown() override {
    host.DestroyWindow(hwnd);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gLog = nullptr;
  }
  template <class W>
  W* Widget(int id) {
    return qobject_cast<W*>(host.WidgetOf(host.GetDlgItem(hwnd, id)));
  }

  std::vector<std::string> log;
  QtDialogHost host;
  Hwnd hwnd = nullptr;
};

TEST_F(QtDialogHostTest, CodeChangesShowAndNotifyOnlyForEditText) {
  host.SetWindowText(host.GetDlgItem(hwnd, 100), "12");
  host.SetCheck(host.GetDlgItem(hwnd, 102), BST_CHECKED);
  host.SetTrackbarRange(host.GetDlgItem(hwnd, 101), 0, 100);
  host.SetTrackbarPos(host.GetDlgItem(hwnd, 101), 40);
  host.ComboAddString(host.GetDlgItem(hwnd, 103), "one");
  host.ComboAddString(host.GetDlgItem(hwnd, 103), "two");
  host.ComboSetCurSel(host.GetDlgItem(hwnd, 103), 1);
  host.EnableWindow(host.GetDlgItem(hwnd, 104), false);
  EXPECT_EQ(Widget<QLineEdit>(100)->text().toStdString(), "12");
  EXPECT_TRUE(Widget<QCheckBox>(102)->isChecked());
  EXPECT_EQ(Widget<QSlider>(101)->value(), 40);
  EXPECT_EQ(Widget<QComboBox>(103)->currentIndex(), 1);
  EXPECT_FALSE(Widget<QPushButton>(104)->isEnabled());
  EXPECT_EQ(log, (std::vector<std::string>{"command 100 768"}));  // EN_CHANGE only
}

TEST_F(QtDialogHostTest, UserInputBecomesTheDesktopsNotifications) {
  host.SetTrackbarRange(host.GetDlgItem(hwnd, 101), 0, 100);
  host.ComboAddString(host.GetDlgItem(hwnd, 103), "one");
  host.ComboAddString(host.GetDlgItem(hwnd, 103), "two");
  Widget<QPushButton>(104)->setFocus();  // wherever the window put the focus first
  QApplication::processEvents();
  log.clear();
  QLineEdit* edit = Widget<QLineEdit>(100);
  edit->setFocus();
  QApplication::processEvents();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
  QApplication::sendEvent(edit, &key);
  Widget<QPushButton>(104)->setFocus();  // the focus leaves the edit
  Widget<QPushButton>(104)->click();
  QSlider* slider = Widget<QSlider>(101);
  slider->setSliderDown(true);
  slider->setSliderPosition(30);
  slider->setSliderPosition(35);
  slider->setSliderDown(false);
  Q_EMIT Widget<QComboBox>(103)->activated(1);
  Widget<QCheckBox>(102)->click();
  EXPECT_EQ(host.GetWindowText(host.GetDlgItem(hwnd, 100)), "7");
  EXPECT_EQ(host.GetCheck(host.GetDlgItem(hwnd, 102)), BST_CHECKED);
  EXPECT_TRUE(Widget<QCheckBox>(102)->isChecked());
  EXPECT_EQ(host.ComboGetCurSel(host.GetDlgItem(hwnd, 103)), 1);
  EXPECT_EQ(host.GetTrackbarPos(host.GetDlgItem(hwnd, 101)), 35);
  const std::vector<std::string> expected = {
      "command 100 256",  // EN_SETFOCUS
      "command 100 768",  // EN_CHANGE
      "command 100 512",  // EN_KILLFOCUS
      "command 104 0",    // BN_CLICKED
      "scroll 5 30",      // TB_THUMBTRACK
      "scroll 5 35",
      "scroll 4 35",      // TB_THUMBPOSITION
      "scroll 8 0",       // TB_ENDTRACK
      "command 103 1",    // CBN_SELCHANGE
      "command 102 0",
  };
  EXPECT_EQ(log, expected);
}

TEST_F(QtDialogHostTest, TimersAndPaintingThroughTheProcedure) {
  ASSERT_TRUE(host.SetTimer(hwnd, 7, 1));
  auto fired = [&] { return std::find(log.begin(), log.end(), "timer 7") != log.end(); };
  // processEvents returns at once when nothing is pending, so the wait is for the
  // timer against a deadline, not for a number of turns of the event loop.
  EXPECT_TRUE(qzt::WaitUntil([&] {
    QApplication::processEvents();
    return fired();
  }));
  host.KillTimer(hwnd, 7);

  Hwnd picture = host.GetDlgItem(hwnd, 105);
  host.SetWindowProc(picture, &RedPainter);
  QImage image = host.WidgetOf(picture)->grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
}

TEST_F(QtDialogHostTest, TheCloseBoxClosesOnlyWhatTheDialogCloses) {
  // The recording dialog ignores WM_CLOSE: its widget stays (and would keep the
  // application from quitting, as the desktop's would).
  EXPECT_FALSE(host.WidgetOf(hwnd)->close());
  EXPECT_TRUE(host.IsWindow(hwnd));
  Hwnd closing = host.CreateDialogParam(kDialog, nullptr, ClosingProc, 0);
  host.ShowWindow(closing, SW_SHOW);
  EXPECT_TRUE(host.WidgetOf(closing)->close());
  EXPECT_FALSE(host.IsWindow(closing));
}

}  // namespace
