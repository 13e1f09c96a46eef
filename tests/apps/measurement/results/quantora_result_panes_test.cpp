// The measurement program with its result, statistics, file and window panes:
// pens drawn on a picture fill the view's result pane, go to the statistics and
// are deleted from the list; the window list follows the child frames; the view
// exports a workbook and saves a project that reopens with its pens. The program
// is grabbed in English and Chinese; with QZCAM_SHOTS_DIR set the grabs are saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>

#include "apps/measurement/panes/color_list_ctrl.h"
#include "apps/measurement/panes/file_view.h"
#include "apps/measurement/shell/language_setting.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/panes/measure_info_dlg.h"
#include "apps/measurement/results/project_file.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_view.h"
#include "apps/measurement/results/result_slots.h"
#include "apps/measurement/panes/statistics_info_dlg.h"
#include "apps/measurement/panes/wnd_mng_view.h"
#include "measure/drawgraph.h"
#include "tests/apps/measurement/quantora_test_support.h"
#include "tests/fixtures/wait_until.h"

namespace quantora {
namespace {

// A press carries its button as the one held down; a move or a release carries none, since no
// button is down after a release. The event goes to the widget at once, and its global position is
// mapped from the widget's point.
void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button) {
  Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// A move, a press and a release at one point, sent in that order. The pen steps below place each
// point of a pen with one such click.
void Click(QWidget* w, QPoint p) {
  Send(w, QEvent::MouseMove, p, Qt::NoButton);
  Send(w, QEvent::MouseButtonPress, p, Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton);
}

// Returns the id of the first pen button of the given pen type, or 0 when no button matches; that
// 0 then goes to ExecuteCommand as the command.
int PenButton(CMainFrame* frame, int type) {
  for (const auto& b : frame->PenButtons()) {
    if (b.penType == type) return b.id;
  }
  return 0;
}

// Null when the view has no result pane or the pane holds no CMeasureInfoDlg; findChild searches
// the pane's children recursively.
CMeasureInfoDlg* ResultList(CQuantoraView* view) {
  return view->ResultPane() != nullptr ? view->ResultPane()->findChild<CMeasureInfoDlg*>() : nullptr;
}

// Sets the language three ways before the program starts: in the environment, as the stored
// setting (1 English, 0 Chinese), and in the strings library.
void RunProgram(const char* lang, const char* shot) {
  qzt::QuantoraHome home;
  qzt::ScriptedServices services;
  qzt::ScopedEnv language("QZCAM_LANGUAGE", lang);
  const bool english = std::string(lang) == "en";
  ASSERT_TRUE(SaveLanguageSetting(english ? 1 : 0));
  qz::strings::SetLanguage(english ? qz::strings::Language::English : qz::strings::Language::SimplifiedChinese);
  InstallResultSlots();
  const std::string picturePath = home.File("board.png");
  // The 640 by 400 picture goes in as argv[1], so InitInstance opens it in a view; its width is
  // checked again after the project is saved.
  ASSERT_TRUE(qzt::PatternPicture(640, 400).save(QString::fromStdString(picturePath)));
  CQuantoraApp app;
  std::string arg = picturePath;
  char name[] = "quantora";
  // argv ends with a null entry, and the argc of 2 counts the program name and the path. The path
  // is copied into arg because data() of a non-const string gives the writable char* that argv
  // needs.
  char* argv[] = {name, arg.data(), nullptr};
  ASSERT_TRUE(app.InitInstance(2, argv));
  CMainFrame* frame = app.MainFrame();
  frame->resize(1400, 900);
  QApplication::processEvents();
  CQuantoraView* view = frame->ActiveView();
  ASSERT_NE(view, nullptr);
  // The zoom is fixed at 100 before any drawing, so the click points below are given against that
  // zoom.
  frame->OnZoomComboEntered("100");
  QWidget* vp = view->viewport();

  // dynamic_cast gives null if a pane id holds another type, and the asserts below catch that.
  auto* windows = dynamic_cast<CWndMngView*>(frame->DockPane(10000));
  auto* statsPane = frame->DockPane(149);
  auto* files = dynamic_cast<CFileView*>(frame->DockPane(133));
  ASSERT_NE(windows, nullptr);
  ASSERT_NE(statsPane, nullptr);
  ASSERT_NE(files, nullptr);
  CStatisticsInfoDlg* stats = statsPane->findChild<CStatisticsInfoDlg*>();
  ASSERT_NE(stats, nullptr);
  // One row, for the picture opened at start; column 1 holds its kind in the program's language.
  ASSERT_EQ(windows->List()->ItemCount(), 1);
  EXPECT_EQ(windows->List()->ItemText(0, 1), english ? "Picture" : "图片");

  // Two pens: a line and a circle.
  frame->ExecuteCommand(PenButton(frame, PEN_TYPE_LINE));
  // A line's two end points, 300 pixels apart on one row.
  Click(vp, QPoint(100, 300));
  Click(vp, QPoint(400, 300));
  // A two-dot circle, placed by its two clicks 120 pixels apart.
  frame->ExecuteCommand(PenButton(frame, PEN_TYPE_TWO_DOT_CIRCLE));
  Click(vp, QPoint(200, 150));
  Click(vp, QPoint(320, 150));
  QApplication::processEvents();
  // Row 0 is the line, drawn first, and row 1 is the circle.
  CMeasureInfoDlg* list = ResultList(view);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->List()->ItemCount(), 2);
  EXPECT_FALSE(list->List()->ItemText(0, 2).empty());  // the line's first result
  EXPECT_TRUE(list->List()->GetCheck(0));

  // Both to the statistics, then the circle deleted from the list.
  list->List()->SelectItem(0);
  list->OnAddToStatistics();
  list->List()->SelectItem(1);
  list->OnAddToStatistics();
  EXPECT_EQ(stats->RecordList()->ItemCount(), 2);
  // This deletes the selected row 1, the circle. Reading the pens back from the view's context
  // then shows the drawing itself lost the pen, not only the list.
  list->OnDelete();
  QApplication::processEvents();
  EXPECT_EQ(list->List()->ItemCount(), 1);
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  DrawGraphGetAllPensMeasureMessage(view->Context(), &records, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(stats->RecordList()->ItemCount(), 2);  // the copies stay

  // The workbook.
  services.savePath = home.File("results.xlsx");
  frame->ExecuteCommand(ID_EXPORT_EXCEL);
  EXPECT_TRUE(std::filesystem::exists(home.File("results.xlsx")));
  ASSERT_FALSE(services.messages.empty());
  EXPECT_EQ(services.messages.back().icon, MessageIcon::Information);

  // The project, reopened with its pen.
  services.savePath = home.File("board.mea");
  frame->ExecuteCommand(ID_VIEW_SAVE_AS);
  ASSERT_TRUE(std::filesystem::exists(home.File("board.mea")));
  Picture stored;
  ASSERT_TRUE(LoadProjectImage(home.File("board.mea"), &stored));
  EXPECT_EQ(stored.width, 640);
  // The reopened project gets a view and window of its own, so the window list grows to two.
  ASSERT_NE(app.OpenDocumentFile(home.File("board.mea")), nullptr);
  QApplication::processEvents();
  CQuantoraView* project = frame->ActiveView();
  ASSERT_NE(project, view);
  CMeasureInfoDlg* projectList = ResultList(project);
  ASSERT_NE(projectList, nullptr);
  EXPECT_EQ(projectList->List()->ItemCount(), 1);
  EXPECT_EQ(windows->List()->ItemCount(), 2);

  // The file browser previews the project.
  files->Tree()->SetRootFolder(home.Path());
  // The tree fills in while events are processed, so it is polled until the project's index is
  // valid.
  ASSERT_TRUE(qzt::WaitUntil([&] {
    QApplication::processEvents();
    return files->Tree()->IndexOf(home.File("board.mea")).isValid();
  }));
  files->OnTreeSelection(files->Tree()->IndexOf(home.File("board.mea")));
  files->raise();
  QApplication::processEvents();

  const QImage grab = frame->grab().toImage();
  ASSERT_FALSE(grab.isNull());
  // A grab is saved only when the variable is set and not empty.
  if (const char* dir = std::getenv("QZCAM_SHOTS_DIR"); dir != nullptr && *dir != '\0') {
    EXPECT_TRUE(grab.save(QString::fromStdString(std::string(dir) + "/" + shot)));
  }

  // Closing the picture's window takes it off the list.
  QMdiSubWindow* first = nullptr;
  // Finds the child window that holds the first view.
  for (QMdiSubWindow* w : frame->MdiArea()->subWindowList()) {
    if (w->widget() == view) first = w;
  }
  ASSERT_NE(first, nullptr);
  first->close();
  QApplication::processEvents();
  // Runs the deletions that the close left pending, so the window list can drop the row.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(windows->List()->ItemCount(), 1);
  app.ExitInstance();
}

// Each language runs in its own test, with a home and services of its own.
TEST(QuantoraResultPanes, EnglishProgram) { RunProgram("en", "quantora-panes-en.png"); }
TEST(QuantoraResultPanes, ChineseProgram) { RunProgram("zh", "quantora-panes-zh.png"); }

}  // namespace
}  // namespace quantora
