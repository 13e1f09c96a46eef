// A program with windows shows the stack's notices in a message box that does not
// hold it up, whichever thread told them, and each once.
#include "platform/debugout/qt/notice_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <chrono>
#include <thread>

#include "tests/fixtures/qt_app.h"

namespace {

std::vector<QMessageBox*> NoticeBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->objectName() == "noticeBox" &&
                                                     box->isVisible()) {
      boxes.push_back(box);
    }
  }
  return boxes;
}

// Runs the application's events until the condition holds or a few seconds passed.
template <typename Condition>
bool ProcessUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(NoticeBox, ANoticeToldOnAnyThreadShowsOnceInABoxThatIsNotModal) {
  qz::testing::TestApplication();
  const qz::notice::Handler previous = qz::notice::SetHandler({});
  qz::notice::ForgetToldTexts();
  qz::notice::InstallNoticeBox();
  std::thread teller([] {
    qz::notice::TellUser("The camera parameter file /x/a_Cfg_SAVE.bin was refused (damaged).");
    qz::notice::TellUser("The camera parameter file /x/a_Cfg_SAVE.bin was refused (damaged).");
  });
  teller.join();
  ASSERT_TRUE(ProcessUntil([] { return !NoticeBoxes().empty(); }));
  // The second telling of the same text was dropped before it reached the box.
  const auto boxes = NoticeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->text().toStdString(), "The camera parameter file /x/a_Cfg_SAVE.bin was refused (damaged).");
  EXPECT_EQ(boxes[0]->windowModality(), Qt::NonModal);
  boxes[0]->close();
  ASSERT_TRUE(ProcessUntil([] { return NoticeBoxes().empty(); }));
  qz::notice::SetHandler(previous);
  qz::notice::ForgetToldTexts();
}

}  // namespace
