// The result pane, the statistics pane, the window list and the file browser as
// Qt widgets (offscreen): rows follow the reported records and the child frames,
// commands reach the view, the file tree lists only what the program opens and
// the preview shows a project's picture. With QZCAM_SHOTS_DIR set the panes are
// also saved as pictures in English and Chinese.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <fstream>
#include <filesystem>

#include "apps/measurement/panes/color_list_ctrl.h"
#include "apps/measurement/panes/excel_export_command.h"
#include "apps/measurement/panes/file_tree_filter.h"
#include "apps/measurement/panes/file_view.h"
#include "apps/measurement/panes/image_preview_wnd.h"
#include "apps/measurement/panes/measure_info_dlg.h"
#include "apps/measurement/panes/measure_info_view.h"
#include "apps/measurement/panes/measure_view_link.h"
#include "apps/measurement/panes/message_service.h"
#include "apps/measurement/results/project_file.h"
#include "apps/measurement/panes/statistics_info_dlg.h"
#include "apps/measurement/panes/statistics_info_view.h"
#include "apps/measurement/panes/wnd_mng_view.h"
#include "platform/strings/string_table.h"
#include "tests/apps/measurement/results_test_support.h"
#include "tests/fixtures/fifo_reader_guard.h"
#include "tests/fixtures/qt_app.h"
#include "tests/fixtures/wait_until.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace quantora {
namespace {

using qzt::LineSpec;
using qzt::MakeRecord;

// A left click as the window system delivers it.
void Click(QWidget* widget, const QPoint& at) {
  // Positions are given both relative to the widget and on screen, as a real click carries them.
  // The press holds the left button and the release reports no button held, so the pair reads as
  // one complete click.
  const QPointF local(at);
  const QPointF global(widget->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Pens are opaque pointers made from small integers. These tests only record and compare them, so
// the number is all that tells one pen from another.
MeasurePen* Pen(uintptr_t n) { return reinterpret_cast<MeasurePen*>(n); }

// The view as the pane sees it: records what it is asked, and reports a
// cancelled pen absent at once, as the drawing library's callback does.
class RecordingView : public MeasureViewLink {
 public:
  // Only the pen and its Visible flag are recorded, as that is all the checks need.
  void UpdatePenAttribute(MeasurePen* pen, const PenAttribute& attr) override { attrs.push_back({pen, attr.Visible}); }
  void PostPenHighlight(MeasurePen* pen, bool selected) override { highlights.push_back({pen, selected}); }
  // Reports the cancelled pen back to the dialog as absent straight away. Deleting a row then goes
  // through the same update path as a pen the library removed; without this the rows would stay in
  // the list.
  void CancelPen(MeasurePen* pen) override {
    cancelled.push_back(pen);
    tMeasureOut gone{};
    gone.Pen = pen;
    gone.Present = 0;
    if (dlg != nullptr) dlg->UpdateMeasureItem(&gone);
  }
  // Counted so that tests can check for one redraw per delete or clear, not one per pen.
  void RedrawMeasureLayer() override { ++redraws; }

  // Set after the dialog is built, because the dialog takes the view first; while it is null,
  // cancels are only recorded.
  CMeasureInfoDlg* dlg = nullptr;
  std::vector<std::pair<MeasurePen*, int>> attrs;
  std::vector<std::pair<MeasurePen*, bool>> highlights;
  std::vector<MeasurePen*> cancelled;
  int redraws = 0;
};

class Panes : public testing::Test {
 protected:
  // Makes sure an application object exists and fixes the language so texts are English. Every
  // message box goes to a list as "caption: text (error|info)", so messages can be compared as
  // strings.
  void SetUp() override {
    qz::testing::TestApplication();
    qz::strings::SetLanguage(qz::strings::Language::English);
    SetMessageSink([this](const std::string& text, const std::string& caption, MessageKind kind) {
      messages.push_back(caption + ": " + text + (kind == MessageKind::kError ? " (error)" : " (info)"));
    });
  }
  // Puts the global message sink, the workbook chooser and the language back, so one test's hooks
  // never reach the next.
  void TearDown() override {
    SetMessageSink(nullptr);
    SetWorkbookPathChooser(nullptr);
    qz::strings::ResetLanguage();
  }
  std::vector<std::string> messages;
};

// Gathers one row's texts for every column, empty cells included, so a whole row can be compared
// at once.
std::vector<std::string> RowTexts(const CColorListCtrl* list, int row) {
  std::vector<std::string> texts;
  for (int c = 0; c < list->columnCount(); ++c) texts.push_back(list->ItemText(row, c));
  return texts;
}

std::vector<std::string> Headers(const CColorListCtrl* list) {
  std::vector<std::string> texts;
  for (int c = 0; c < list->columnCount(); ++c) texts.push_back(list->horizontalHeaderItem(c)->text().toStdString());
  return texts;
}

// The pane keeps one row per pen. A new pen adds a checked, selected row and highlights it, the
// same pen again rewrites that row in place, and an absent report removes it.
TEST_F(Panes, ResultListFollowsTheReportedRecords) {
  RecordingView view;
  CMeasureInfoDlg dlg(&view);
  view.dlg = &dlg;
  CColorListCtrl* list = dlg.List();
  EXPECT_EQ(Headers(list), (std::vector<std::string>{"Display", "Type", "Feature1", "Feature2", "Feature3",
                                                     "Feature4", "Feature5"}));
  EXPECT_EQ(dlg.Tabs()->tabText(0).toStdString(), "Navigation");
  EXPECT_EQ(dlg.Tabs()->tabText(1).toStdString(), "Histogram");
  EXPECT_EQ(dlg.Tabs()->currentIndex(), 0);

  // An unknown pen reported absent changes nothing.
  tMeasureOut gone{};
  gone.Pen = Pen(5);
  dlg.UpdateMeasureItem(&gone);
  EXPECT_EQ(list->ItemCount(), 0);

  // The line built with false is not shown: its column, Feature2, stays empty while the other two
  // lines fill Feature1 and Feature3.
  OwnedMeasureOut a = MakeRecord(u"Rectangle", {{u"Width: 3", 3}, {u"Height: 4", 4, false}, {u"Area: 12", 12}}, 4, 7);
  dlg.UpdateMeasureItem(&a.Record());
  ASSERT_EQ(list->ItemCount(), 1);
  EXPECT_TRUE(list->GetCheck(0));
  EXPECT_EQ(RowTexts(list, 1 - 1), (std::vector<std::string>{"", "Rectangle", "Width: 3", "", "Area: 12", "", ""}));
  EXPECT_TRUE(list->IsSelected(0));
  ASSERT_EQ(view.highlights.size(), 1u);
  // A new row is selected, and selecting it highlights its pen in the view.
  EXPECT_EQ(view.highlights[0], std::make_pair(Pen(7), true));
  EXPECT_TRUE(view.attrs.empty());  // the row shows what the library reported; nothing goes back

  // The same pen again with fewer lines: one row, the old texts emptied.
  OwnedMeasureOut a2 = MakeRecord(u"Rectangle", {{u"Width: 5", 5}}, 4, 7);
  dlg.UpdateMeasureItem(&a2.Record());
  ASSERT_EQ(list->ItemCount(), 1);
  EXPECT_EQ(RowTexts(list, 0), (std::vector<std::string>{"", "Rectangle", "Width: 5", "", "", "", ""}));
  // The pane holds its own copy of the record, so its line array is not the one the caller passed
  // in.
  ASSERT_NE(dlg.Copy(0), nullptr);
  EXPECT_EQ(dlg.Copy(0)->Record().LineCount, 1);
  EXPECT_NE(dlg.Copy(0)->Record().Lines, a2.Record().Lines);  // the pane's own copy

  // A second pen takes the selection: the first is left, the second highlighted.
  OwnedMeasureOut b = MakeRecord(u"Line", {{u"Length: 1", 1}}, 2, 8);
  dlg.UpdateMeasureItem(&b.Record());
  ASSERT_EQ(list->ItemCount(), 2);
  EXPECT_EQ(view.highlights.back(), std::make_pair(Pen(8), true));
  // The first pen's highlight is withdrawn somewhere among the recorded calls. Only the last
  // call's pen is checked exactly, and it is the new one.
  EXPECT_NE(std::find(view.highlights.begin(), view.highlights.end(), std::make_pair(Pen(7), false)),
            view.highlights.end());

  // Reported absent: the row goes.
  gone.Pen = Pen(7);
  dlg.UpdateMeasureItem(&gone);
  ASSERT_EQ(list->ItemCount(), 1);
  EXPECT_EQ(list->ItemText(0, 1), "Line");
}

// Shown and sized so that the list has real geometry and its check square can be hit by a click.
TEST_F(Panes, UncheckedPenIsHiddenAndNotHighlighted) {
  RecordingView view;
  CMeasureInfoDlg dlg(&view);
  view.dlg = &dlg;
  dlg.resize(400, 700);
  dlg.show();
  OwnedMeasureOut a = MakeRecord(u"Line", {{u"L", 1}}, 2, 1);
  OwnedMeasureOut b = MakeRecord(u"Circle", {{u"R", 2}}, 2, 2);
  dlg.UpdateMeasureItem(&a.Record());
  dlg.UpdateMeasureItem(&b.Record());
  CColorListCtrl* list = dlg.List();
  // A click in row 0's check square unchecks it: the pen is hidden.
  const QPoint click = list->CheckRect(0).center();
  // Clicks go to the viewport, where the list's items are drawn, not to the list widget itself.
  Click(list->viewport(), click);
  EXPECT_FALSE(list->GetCheck(0));
  ASSERT_EQ(view.attrs.size(), 1u);
  EXPECT_EQ(view.attrs[0], std::make_pair(Pen(1), 0));
  // The click also selected the hidden row: no highlight for it.
  view.highlights.clear();
  list->SelectItem(1);
  list->SelectItem(0);
  for (const auto& h : view.highlights) EXPECT_NE(h.first, Pen(1));
  EXPECT_FALSE(view.highlights.empty());
  // Checked again: shown.
  Click(list->viewport(), click);
  EXPECT_EQ(view.attrs.back(), std::make_pair(Pen(1), 1));
}

// Delete cancels only the selected pen (row 3 holds pen 4), and clear cancels the other nine. Each
// does a single redraw. The rows go because each cancel is reported back through RecordingView.
TEST_F(Panes, ClearCancelsEveryPenAndRedrawsOnce) {
  RecordingView view;
  CMeasureInfoDlg dlg(&view);
  view.dlg = &dlg;
  std::vector<OwnedMeasureOut> records;
  for (uintptr_t i = 1; i <= 10; ++i) records.push_back(MakeRecord(u"Line", {{u"L", 1.0 * i}}, 2, i));
  for (const auto& r : records) dlg.UpdateMeasureItem(&r.Record());
  ASSERT_EQ(dlg.List()->ItemCount(), 10);
  dlg.List()->SelectItem(3);
  dlg.OnDelete();
  EXPECT_EQ(view.cancelled, std::vector<MeasurePen*>{Pen(4)});
  EXPECT_EQ(view.redraws, 1);
  EXPECT_EQ(dlg.List()->ItemCount(), 9);
  dlg.OnClear();
  EXPECT_EQ(view.cancelled.size(), 10u);
  EXPECT_EQ(view.redraws, 2);
  EXPECT_EQ(dlg.List()->ItemCount(), 0);
  dlg.OnClear();  // nothing to cancel, nothing redrawn
  EXPECT_EQ(view.redraws, 2);
}

// The dialog sits inside the pane with its own scroll bars. A 60-pixel-wide pane is narrower than
// the dialog and shows the horizontal bar, and widening it again hides the bar. processEvents lets
// the layout apply each resize.
TEST_F(Panes, ScrollBarsOnlyWhileThePaneIsSmallerThanTheDialog) {
  RecordingView view;
  CMeasureInfoView pane(&view);
  pane.resize(900, 1200);
  pane.show();
  QApplication::processEvents();
  CMeasureInfoDlg* dlg = pane.Dialog();
  EXPECT_FALSE(dlg->horizontalScrollBar()->isVisible());
  pane.resize(60, 1200);
  QApplication::processEvents();
  EXPECT_TRUE(dlg->horizontalScrollBar()->isVisible());
  pane.resize(900, 1200);
  QApplication::processEvents();
  EXPECT_FALSE(dlg->horizontalScrollBar()->isVisible());
}

// Building the pane makes its dialog the one Current() returns, and OnAddToStatistics sends the
// selected row's record there.
TEST_F(Panes, StatisticsCollectRecordsFromTheResultList) {
  CStatisticsInfoView statsPane;
  CStatisticsInfoDlg* stats = statsPane.Dialog();
  ASSERT_EQ(CStatisticsInfoDlg::Current(), stats);
  EXPECT_EQ(Headers(stats->RecordList()),
            (std::vector<std::string>{"Measurement type", "Feature1", "Feature2", "Feature3", "Feature4"}));
  EXPECT_EQ(Headers(stats->StatisticsList()), (std::vector<std::string>{"", "Minimum", "Maximum", "Average", "Variance"}));
  RecordingView view;
  CMeasureInfoDlg dlg(&view);
  for (uintptr_t i = 1; i <= 3; ++i) {
    // Gives names L1, L2 and L3 with values 1, 2 and 3, one pen each.
    OwnedMeasureOut r = MakeRecord(u"Line", {{u"L" + std::u16string(1, u'0' + static_cast<char16_t>(i)), 1.0 * i}}, 2, i);
    dlg.UpdateMeasureItem(&r.Record());
    dlg.OnAddToStatistics();  // the new row is the selected one
  }
  ASSERT_EQ(stats->RecordList()->ItemCount(), 3);
  EXPECT_EQ(RowTexts(stats->RecordList(), 2), (std::vector<std::string>{"Line", "L3", "", "", ""}));
  // Only one feature column holds values, so there is one statistics row: minimum 1, maximum 3 and
  // average 2 over the three records.
  ASSERT_EQ(stats->StatisticsList()->ItemCount(), 1);
  EXPECT_EQ(RowTexts(stats->StatisticsList(), 0),
            (std::vector<std::string>{"Feature1", "1.000", "3.000", "2.000", "0.816"}));
  // The copies do not follow the pens.
  OwnedMeasureOut changed = MakeRecord(u"Line", {{u"L9", 9.0}}, 2, 3);
  dlg.UpdateMeasureItem(&changed.Record());
  EXPECT_EQ(stats->RecordList()->ItemText(2, 1), "L3");

  // Export through the chooser: the workbook is written and success shown.
  qzt::ScopedTempDir dir("h37-panes");
  ASSERT_TRUE(dir.Ok());
  // The chooser is replaced so that export writes into a temporary folder without a dialog. The
  // later path inside a folder that does not exist makes the export fail.
  SetWorkbookPathChooser([&](QWidget*) { return dir.File("stats.xlsx"); });
  stats->OnExport();
  EXPECT_TRUE(std::filesystem::exists(dir.File("stats.xlsx")));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Export Excel file: Export successful (info)");
  SetWorkbookPathChooser([&](QWidget*) { return dir.File("missing/stats.xlsx"); });
  stats->OnExport();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Error: Export failed, you need to install Microsoft Office software! (error)");

  // Delete takes the first selected row; clear empties both lists.
  stats->RecordList()->SelectItem(0);
  // Deleting the record with value 1 leaves 2 and 3, so the statistics become minimum 2, maximum 3
  // and average 2.5.
  stats->OnDelete();
  ASSERT_EQ(stats->RecordList()->ItemCount(), 2);
  EXPECT_EQ(RowTexts(stats->StatisticsList(), 0),
            (std::vector<std::string>{"Feature1", "2.000", "3.000", "2.500", "0.500"}));
  stats->OnClear();
  EXPECT_EQ(stats->RecordList()->ItemCount(), 0);
  EXPECT_EQ(stats->StatisticsList()->ItemCount(), 0);
}

// Every column of the statistics, result and window lists is wide enough for
// its title, in both languages ("Measurement type" was cut to "Measurement ty").
TEST_F(Panes, ColumnTitlesAreShownWhole) {
  // Each language builds its own panes so their columns are sized from that language's titles.
  // Each width must reach the header's size hint and exceed the title's drawn width.
  for (const auto language : {qz::strings::Language::English, qz::strings::Language::SimplifiedChinese}) {
    qz::strings::SetLanguage(language);
    CStatisticsInfoView statsPane;
    RecordingView view;
    CMeasureInfoDlg result(&view);
    CWndMngView windows;
    for (CColorListCtrl* list : {statsPane.Dialog()->RecordList(), statsPane.Dialog()->StatisticsList(),
                                 result.List(), windows.List()}) {
      for (int c = 0; c < list->columnCount(); ++c) {
        const QString title = list->horizontalHeaderItem(c)->text();
        SCOPED_TRACE(title.toStdString());
        EXPECT_GE(list->columnWidth(c), list->horizontalHeader()->sectionSizeHint(c));
        EXPECT_GT(list->columnWidth(c), list->horizontalHeader()->fontMetrics().horizontalAdvance(title));
      }
    }
  }
  qz::strings::SetLanguage(qz::strings::Language::English);
}

// With no statistics pane alive, Current() is null and adding to statistics must just return;
// reaching SUCCEED is the whole check.
TEST_F(Panes, AddToStatisticsWithoutThePaneDoesNothing) {
  ASSERT_EQ(CStatisticsInfoDlg::Current(), nullptr);
  RecordingView view;
  CMeasureInfoDlg dlg(&view);
  OwnedMeasureOut r = MakeRecord(u"Line", {{u"L", 1.0}}, 2, 1);
  dlg.UpdateMeasureItem(&r.Record());
  dlg.OnAddToStatistics();
  SUCCEED();
}

// Rows are keyed by the child frame, so adding the same frame again updates its row instead of
// adding one. Type 0 shows as a picture and 1 as a camera, and the buttons act on the selected
// frame.
TEST_F(Panes, WindowListFollowsTheChildFrames) {
  QMdiArea area;
  area.resize(600, 400);
  area.show();
  CWndMngView pane;
  auto* picture = area.addSubWindow(new QWidget);
  auto* camera = area.addSubWindow(new QWidget);
  picture->show();
  camera->show();
  pane.AddWindow("a.bmp", 0, picture);
  pane.AddWindow("QZ1234", 1, camera);
  pane.AddWindow("again", 0, picture);  // one row per frame
  CColorListCtrl* list = pane.List();
  EXPECT_EQ(Headers(list), (std::vector<std::string>{"Name", "Type"}));
  ASSERT_EQ(list->ItemCount(), 2);
  EXPECT_EQ(RowTexts(list, 0), (std::vector<std::string>{"a.bmp", "Picture"}));
  EXPECT_EQ(RowTexts(list, 1), (std::vector<std::string>{"QZ1234", "Industrial camera"}));
  pane.RenameWindow(picture, "a.bmp *");
  EXPECT_EQ(list->ItemText(0, 0), "a.bmp *");
  pane.SelectWindow(camera);
  EXPECT_TRUE(list->IsSelected(1));
  // Maximize acts on the selected frame and also makes it the active one.
  pane.OnMaximize();
  EXPECT_TRUE(camera->isMaximized());
  EXPECT_EQ(area.activeSubWindow(), camera);
  pane.OnMinimize();
  EXPECT_TRUE(camera->isMinimized());
  pane.SelectWindow(picture);
  pane.OnActivate();
  EXPECT_EQ(area.activeSubWindow(), picture);
  EXPECT_FALSE(picture->isMinimized());
  pane.RemoveWindow(picture);
  ASSERT_EQ(list->ItemCount(), 1);
  // A frame that closes and goes away without saying so leaves the list too.
  camera->setAttribute(Qt::WA_DeleteOnClose);
  pane.SelectWindow(camera);
  pane.OnClose();
  // Deletion on close is deferred. Sending the posted deferred deletes destroys the frame now, and
  // the list must drop its row when the frame goes.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(list->ItemCount(), 0);
}

// Files are matched by extension whatever the case. Folders named like zip archives are hidden in
// any case, while a folder just called zip, or with another dotted name, is kept. A file ending in
// .zip is hidden even with an image extension before it.
TEST(FileTreeFilter, ExtensionsAndZipFolders) {
  const std::vector<std::string>& ext = BrowserExtensions();
  EXPECT_EQ(ext, (std::vector<std::string>{"bmp", "png", "jpg", "mea"}));
  struct Case {
    const char* name;
    bool folder;
    bool listed;
  } cases[] = {
      {"photo.JPG", false, true},   {"scan.bmp", false, true},  {"p.Mea", false, true},
      {"image.tif", false, false},  {"README", false, false},   {"archive.jpg.zip", false, false},
      {"data.zip", true, false},    {"DATA.ZIP", true, false},  {"pictures", true, true},
      {"v1.0", true, true},         {"zip", true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptTreeEntry(c.name, c.folder, ext), c.listed) << c.name;
  EXPECT_TRUE(AcceptTreeEntry("any.tif", false, {}));  // an empty list takes every file
  EXPECT_FALSE(AcceptTreeEntry("noext", false, ext));
  EXPECT_TRUE(IsProjectPath("/a/b.MEA"));
  // A project path needs the extension after a dot; the bare word does not count.
  EXPECT_FALSE(IsProjectPath("mea"));
}

// Waits until the model has read the folder (false when it did not in time).
bool WaitLoaded(CFileShellTreeCtrl* tree, const std::string& folder) {
  // The file model reads folders on a background thread, so this keeps processing events and
  // asking for more. A folder counts as loaded once its index is valid, fully fetched and has at
  // least one row, so an empty folder would never count.
  return qzt::WaitUntil([&] {
    QApplication::processEvents();
    QFileSystemModel* fs = tree->FileModel();
    const QModelIndex index = fs->index(QString::fromStdString(folder));
    if (index.isValid() && !fs->canFetchMore(index) && fs->rowCount(index) > 0) return true;
    if (fs->canFetchMore(index)) fs->fetchMore(index);
    return false;
  });
}

// Lists the names under the folder through the tree's own model, so filtered entries are absent;
// they are sorted so the comparison does not depend on the model's order.
std::vector<std::string> Listed(CFileShellTreeCtrl* tree, const std::string& folder) {
  std::vector<std::string> names;
  const QModelIndex parent = tree->IndexOf(folder);
  for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
    names.push_back(tree->model()->index(r, 0, parent).data().toString().toStdString());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The folder holds what the tree should list: two projects, a subfolder and an upper-case JPG. It
// also holds what it should hide: a folder named like a zip, a .tif file and a named pipe with an
// image extension.
TEST_F(Panes, FileBrowserListsPreviewsAndOpens) {
  qzt::ScopedTempDir dir("h37-files");
  ASSERT_TRUE(dir.Ok());
  std::filesystem::create_directory(dir.File("pics"));
  std::filesystem::create_directory(dir.File("old.zip"));
  const Picture picture = qzt::MakePicture(40, 30);
  QImage(40, 30, QImage::Format_RGB32).save(QString::fromStdString(dir.File("shot.JPG")), "JPG");
  std::ofstream(dir.File("notes.tif")) << "x";
  OwnedMeasureOut rec = MakeRecord(u"Line", {{u"L", 1}});
  ASSERT_TRUE(SaveProjectFile(dir.File("p.mea"), picture, CUnit{}, 100, &rec.Record(), 1));
  // A project-named file with too little in it to load, so it is listed but gives no preview.
  std::ofstream(dir.File("broken.mea")) << "QuantoraProject";
  // A named pipe with an image name; opening it for reading would wait for a writer.
  ASSERT_EQ(mkfifo(dir.File("pipe.bmp").c_str(), 0600), 0);

  CFileView view;
  view.resize(300, 600);
  view.show();
  view.Tree()->SetRootFolder(dir.Path());
  ASSERT_TRUE(WaitLoaded(view.Tree(), dir.Path()));
  EXPECT_EQ(Listed(view.Tree(), dir.Path()),
            (std::vector<std::string>{"broken.mea", "p.mea", "pics", "shot.JPG"}));
  // Layout: the preview is 150 pixels high at the bottom.
  EXPECT_EQ(view.Preview()->height(), 150);

  // Selecting a project previews the picture saved in it (40 by 30). The damaged project shows
  // nothing, and a plain picture loads too.
  view.OnTreeSelection(view.Tree()->IndexOf(dir.File("p.mea")));
  EXPECT_TRUE(view.Preview()->Loaded());
  EXPECT_EQ(view.Preview()->Image().size(), QSize(40, 30));
  view.OnTreeSelection(view.Tree()->IndexOf(dir.File("broken.mea")));
  EXPECT_FALSE(view.Preview()->Loaded());
  view.OnTreeSelection(view.Tree()->IndexOf(dir.File("shot.JPG")));
  EXPECT_TRUE(view.Preview()->Loaded());

  std::vector<std::string> opened;
  bool openWorks = true;
  view.SetDocumentOpener([&](const std::string& path) {
    opened.push_back(path);
    return openWorks;
  });
  // Double-clicking an openable file hands its path to the opener, while a folder is not opened.
  EXPECT_TRUE(view.OnTreeDoubleClick(view.Tree()->IndexOf(dir.File("p.mea"))));
  // What is not a plain file is not opened (the tree does not even list it).
  EXPECT_FALSE(OpenableFromBrowser(dir.File("pipe.bmp")));
  EXPECT_TRUE(OpenableFromBrowser(dir.File("shot.JPG")));
  EXPECT_FALSE(OpenableFromBrowser(dir.File("notes.tif")));
  EXPECT_FALSE(view.OnTreeDoubleClick(view.Tree()->IndexOf(dir.File("pics"))));
  EXPECT_EQ(opened, std::vector<std::string>{dir.File("p.mea")});
  EXPECT_TRUE(messages.empty());
  // With the opener reporting failure, the view shows one error message.
  openWorks = false;
  view.OnTreeDoubleClick(view.Tree()->IndexOf(dir.File("broken.mea")));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Error: Open file failed! (error)");
}

// truncate makes the file one byte over the preview limit without writing that much data. SetFile
// must refuse it, and the empty preview paints white.
TEST_F(Panes, PreviewSkipsHugeFilesAndPaintsWhite) {
  qzt::ScopedTempDir dir("h37-preview");
  ASSERT_TRUE(dir.Ok());
  const std::string big = dir.File("big.bmp");
  {
    std::ofstream(big) << "BM";
  }
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(CImagePreviewWnd::kMaxPreviewBytes) + 1), 0);  // sparse
  CImagePreviewWnd preview;
  preview.resize(50, 40);
  EXPECT_FALSE(preview.SetFile(big));
  const QImage shown = preview.grab().toImage();
  EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::white));
}

// Reading a named pipe blocks until something writes to it, so each call runs under a guard that
// checks SetFile returns with no writer present. /dev/zero never ends. All three must be refused.
TEST_F(Panes, PreviewPassesOverPipesAndDevices) {
  qzt::ScopedTempDir dir("h59-preview");
  ASSERT_TRUE(dir.Ok());
  const std::string fifo = dir.File("x.jpg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string project = dir.File("y.mea");
  ASSERT_EQ(::mkfifo(project.c_str(), 0600), 0);
  CImagePreviewWnd preview;
  for (const std::string& path : {fifo, project, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    bool shown = true;
    ASSERT_TRUE(qzt::ReturnsWithoutAWriter(path == project ? project : fifo, [&] { shown = preview.SetFile(path); }));
    EXPECT_FALSE(shown);
  }
}

// Pictures of the panes for a person to look at.
TEST_F(Panes, Screenshots) {
  // Pictures are saved only when QZCAM_SHOTS_DIR is set. The panes are still built and grabbed in
  // each language either way, so layout faults show in a normal run.
  const char* shots = std::getenv("QZCAM_SHOTS_DIR");
  for (auto lang : {qz::strings::Language::English, qz::strings::Language::SimplifiedChinese}) {
    qz::strings::SetLanguage(lang);
    const std::string suffix = lang == qz::strings::Language::English ? "en" : "zh";
    QMainWindow frame;
    frame.resize(1100, 760);
    // The area and panes are parented to the frame or set as its central widget, and the
    // sub-windows belong to the area. So all of them go when the frame leaves scope at the end of
    // each language pass.
    auto* area = new QMdiArea;
    frame.setCentralWidget(area);
    RecordingView view;
    auto* result = new CMeasureInfoView(&view, &frame);
    result->setWindowTitle(suffix == "en" ? "Measure result" : "测量结果");
    view.dlg = result->Dialog();
    auto* stats = new CStatisticsInfoView(&frame);
    stats->setWindowTitle(suffix == "en" ? "Statistics" : "统计");
    auto* windows = new CWndMngView(&frame);
    windows->setWindowTitle(suffix == "en" ? "Windows" : "窗口");
    auto* files = new CFileView(&frame);
    files->setWindowTitle(suffix == "en" ? "Files" : "文件");
    frame.addDockWidget(Qt::LeftDockWidgetArea, files);
    frame.addDockWidget(Qt::LeftDockWidgetArea, windows);
    frame.addDockWidget(Qt::RightDockWidgetArea, result);
    frame.addDockWidget(Qt::BottomDockWidgetArea, stats);
    const std::u16string type = suffix == "en" ? u"Line" : u"直线";
    std::vector<OwnedMeasureOut> recs;
    recs.push_back(MakeRecord(type, {{u"Length: 12.345mm", 12.345}, {u"Angle: 30.00°", 30.0}}, 2, 1));
    recs.push_back(MakeRecord(u"Rectangle", {{u"Width: 4.000mm", 4}, {u"Height: 3.000mm", 3}, {u"Area: 12.000mm²", 12}}, 4, 2, 0));
    recs.push_back(MakeRecord(type, {{u"Length: 10.000mm", 10.0}, {u"Angle: 45.00°", 45.0}}, 2, 3));
    for (const auto& r : recs) result->Dialog()->UpdateMeasureItem(&r.Record());
    // Only the two line records go into the statistics.
    stats->Dialog()->AddRecord(&recs[0].Record());
    stats->Dialog()->AddRecord(&recs[2].Record());
    auto* a = area->addSubWindow(new QWidget);
    a->setWindowTitle("board.bmp");
    auto* b = area->addSubWindow(new QWidget);
    b->setWindowTitle("QZ-IMX178 (5M)");
    windows->AddWindow("board.bmp", 0, a);
    windows->AddWindow("QZ-IMX178 (5M)", 1, b);
    windows->SelectWindow(b);
    qzt::ScopedTempDir dir("h37-shot");
    std::filesystem::create_directory(dir.File("pictures"));
    std::filesystem::create_directory(dir.File("backup.zip"));
    const Picture picture = qzt::MakePicture(64, 48);
    ASSERT_TRUE(SaveProjectFile(dir.File("board.mea"), picture, CUnit{}, 100, &recs[0].Record(), 1));
    QImage(32, 32, QImage::Format_RGB32).save(QString::fromStdString(dir.File("part.png")));
    files->Tree()->SetRootFolder(dir.Path());
    ASSERT_TRUE(WaitLoaded(files->Tree(), dir.Path()));
    files->Tree()->setCurrentIndex(files->Tree()->IndexOf(dir.File("board.mea")));
    frame.show();
    // Dock sizes are set after show, once the docks are laid out, and processEvents applies them
    // before the grab.
    frame.resizeDocks({files, windows}, {420, 200}, Qt::Vertical);
    frame.resizeDocks({files, result}, {240, 420}, Qt::Horizontal);
    frame.resizeDocks({stats}, {200}, Qt::Vertical);
    QApplication::processEvents();
    const QImage shot = frame.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(files->Preview()->Loaded());
    if (shots != nullptr) {
      std::filesystem::create_directories(shots);
      shot.save(QString::fromStdString(std::string(shots) + "/panes_" + suffix + ".png"));
    }
  }
}

}  // namespace
}  // namespace quantora
