// The measurement program's file commands: the measuring view printed to a PDF
// file (rasterised by poppler, the pens where the view draws them, the picture's
// proportions kept), direct print, the preview (opened, checked, printed from,
// closed by its own command), print setup, New, and the recent-file list (kept
// across a restart, four entries, most recent first, a vanished file dropped with
// a message). With QZCAM_SHOTS_DIR set the preview and the application menu are
// grabbed there, in English and in Simplified Chinese, to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QThread>

#include <cstdlib>
#include <string>
#include <vector>

#include "apps/measurement/shell/language_setting.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/shell/quantora_view.h"
#include "apps/measurement/shell/recent_file_list.h"
#include "apps/measurement/shell/view_slots.h"
#include "measure/drawgraph.h"
#include "platform/registry/registry_store.h"
#include "platform/ui/fake_services.h"
#include "platform/ui/printing.h"
#include "platform/ui/ribbon.h"
#include "tests/apps/measurement/quantora_test_support.h"
#include "tests/apps/shared/printed_page.h"

namespace quantora {
namespace {

// Waits for a condition against a deadline, letting events run.
template <typename F>
bool WaitFor(F condition, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

class QuantoraPrintingTest : public testing::Test {
 protected:
  qzt::QuantoraHome home;
  qzt::ScriptedServices services;
  qz::ui::FakeMessageBox box;
  qz::ui::ScopedServices useBox{&box};
  qz::ui::FakePrintDialogs dialogs;
  qz::ui::ScopedPrintDialogs useDialogs{&dialogs};

  void SetUp() override {
    ASSERT_TRUE(SaveLanguageSetting(1));
    // Each test starts from a printer nobody chose yet (A4, no file).
    QPrinter& printer = qz::ui::ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
  }
  void TearDown() override { qz::strings::SetLanguage(qz::strings::Language::English); }

  std::unique_ptr<CQuantoraApp> Start() {
    auto app = std::make_unique<CQuantoraApp>();
    char name[] = "quantora";
    char* argv[] = {name, nullptr};
    EXPECT_TRUE(app->InitInstance(1, argv));
    return app;
  }
  std::string Picture(const std::string& name, int w = 400, int h = 300) {
    std::string path = home.File(name);
    EXPECT_TRUE(qzt::PatternPicture(w, h).save(QString::fromStdString(path)));
    return path;
  }
  static void Click(CQuantoraView* view, QPoint p) {
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton;
      QMouseEvent event(type, QPointF(p), view->viewport()->mapToGlobal(QPointF(p)),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(view->viewport(), &event);
    }
  }
  static int LineButton(CMainFrame* frame) {
    for (const auto& b : frame->PenButtons()) {
      if (b.penType == PEN_TYPE_LINE) return b.id;
    }
    return 0;
  }
  // A picture with two green lines: one along y = 50, one along x = 300 (at zoom 100).
  CQuantoraView* MeasuredView(CQuantoraApp& app) {
    app.OpenDocumentFile(Picture("print.png"));
    CMainFrame* frame = app.MainFrame();
    CQuantoraView* view = frame->ActiveView();
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return nullptr;
    EXPECT_TRUE(view->SetZoom(100, true));
    services.colors = {0x00FF00};
    EXPECT_TRUE(frame->ExecuteCommand(ID_PEN_COLOR));
    if (view->QueryCommand(ID_RANDOM_COLOR).checked) frame->ExecuteCommand(ID_RANDOM_COLOR);
    for (auto [a, b] : {std::pair{QPoint(50, 50), QPoint(350, 50)}, std::pair{QPoint(300, 80), QPoint(300, 280)}}) {
      EXPECT_TRUE(frame->ExecuteCommand(LineButton(frame)));
      Click(view, a);
      Click(view, b);
    }
    return view;
  }
  static std::string ShotsDir() {
    const char* dir = std::getenv("QZCAM_SHOTS_DIR");
    return dir != nullptr ? dir : "";
  }
};

// The page holds the measured picture scaled to the printable width (the page is
// taller than the picture), its proportions kept, the pens where the view has them.
void ExpectPageShows(const std::string& pdf, const QImage& expected, const QPrinter& printer) {
  constexpr int kDpi = 60;
  QImage page = qzt::RasterisePdf(pdf, kDpi);
  ASSERT_FALSE(page.isNull()) << "pdftoppm could not read " << pdf;
  const QRect paint = printer.pageLayout().paintRectPixels(kDpi);
  const QRect ink = qzt::InkBox(page);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.left(), paint.left(), 2);
  EXPECT_NEAR(ink.top(), paint.top(), 2);
  EXPECT_NEAR(ink.width(), paint.width(), 2);
  const double ratio = static_cast<double>(expected.width()) / expected.height();
  EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(), ratio, 0.02);
  // Whole-picture likeness, and the pens pixel by pixel along their length.
  const QImage printed = page.copy(ink);
  const QImage scaled = expected.scaled(ink.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_LT(qzt::MeanDifference(printed, scaled), 12.0);
  // The pens: where the view drew them the page differs from the bare picture,
  // elsewhere it does not (the PDF keeps pictures in a lossy form, so a margin).
  const double s = static_cast<double>(ink.width()) / expected.width();
  const QImage bare = qzt::PatternPicture(expected.width(), expected.height())
                          .scaled(ink.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto strongest = [&](int x, int y, int reach) {
    int most = 0;
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const QPoint at(x + dx, y + dy);
        if (printed.rect().contains(at)) most = std::max(most, qzt::ColourDistance(printed.pixel(at), bare.pixel(at)));
      }
    }
    return most;
  };
  for (int x = 70; x <= 330; x += 10) EXPECT_GT(strongest(static_cast<int>(x * s), static_cast<int>(50 * s), 2), 80) << x;
  for (int y = 100; y <= 260; y += 10) EXPECT_GT(strongest(static_cast<int>(300 * s), static_cast<int>(y * s), 2), 80) << y;
  for (int x = 10; x <= 280; x += 10) EXPECT_LT(strongest(static_cast<int>(x * s), static_cast<int>(120 * s), 0), 60) << x;
}

TEST_F(QuantoraPrintingTest, PrintPutsTheMeasuredPictureOnThePage) {
  auto app = Start();
  CQuantoraView* view = MeasuredView(*app);
  ASSERT_NE(view, nullptr);
  QImage expected;
  ASSERT_TRUE(view->RenderMeasuredPicture(&expected));
  ASSERT_EQ(expected.size(), QSize(400, 300));
  CMainFrame* frame = app->MainFrame();

  // Print: the print dialog chooses the file.
  dialogs.pdfPath = home.File("page.pdf");
  EXPECT_TRUE(frame->IsCommandEnabled(ID_FILE_PRINT));
  ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_PRINT));
  EXPECT_EQ(dialogs.printCalls, 1);
  EXPECT_TRUE(box.calls.empty());
  ExpectPageShows(dialogs.pdfPath, expected, qz::ui::ProgramPrinter());
  EXPECT_EQ(view->Zoom(), 100);

  // Direct print: the printer chosen last, no dialog.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(dialogs.pdfPath)));
  ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_PRINT_DIRECT));
  EXPECT_EQ(dialogs.printCalls, 1);
  ExpectPageShows(dialogs.pdfPath, expected, qz::ui::ProgramPrinter());

  // A cancelled print dialog prints nothing.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(dialogs.pdfPath)));
  const std::string chosen = dialogs.pdfPath;
  dialogs.pdfPath.clear();
  frame->ExecuteCommand(ID_FILE_PRINT);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(chosen)));
}

TEST_F(QuantoraPrintingTest, LandscapePageSetupFitsThePictureByItsHeight) {
  auto app = Start();
  CQuantoraView* view = MeasuredView(*app);
  ASSERT_NE(view, nullptr);
  // Print setup turns the page; a wide picture on a wide page now meets its height.
  dialogs.onPageSetup = [](QPrinter* p) { p->setPageOrientation(QPageLayout::Landscape); };
  ASSERT_TRUE(app->MainFrame()->ExecuteCommand(ID_FILE_PRINT_SETUP));
  EXPECT_EQ(dialogs.pageSetupCalls, 1);
  dialogs.pdfPath = home.File("landscape.pdf");
  ASSERT_TRUE(app->MainFrame()->ExecuteCommand(ID_FILE_PRINT));
  QImage page = qzt::RasterisePdf(dialogs.pdfPath, 60);
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(page.width(), page.height());
  const QRect paint = qz::ui::ProgramPrinter().pageLayout().paintRectPixels(60);
  const QRect ink = qzt::InkBox(page);
  EXPECT_NEAR(ink.height(), paint.height(), 2);
  EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(), 400.0 / 300.0, 0.02);
}

TEST_F(QuantoraPrintingTest, PreviewOpensIsCheckedPrintsAndCloses) {
  auto app = Start();
  CQuantoraView* view = MeasuredView(*app);
  ASSERT_NE(view, nullptr);
  CMainFrame* frame = app->MainFrame();
  EXPECT_FALSE(frame->IsCommandChecked(ID_FILE_PRINT_PREVIEW));
  ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_PRINT_PREVIEW));
  qz::ui::PrintPreviewWindow* preview = view->Printing().PreviewWindow();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_TRUE(frame->IsCommandChecked(ID_FILE_PRINT_PREVIEW));
  ASSERT_TRUE(WaitFor([&] { return preview->Preview()->pageCount() == 1; }));
  if (!ShotsDir().empty()) preview->grab().save(QString::fromStdString(ShotsDir() + "/quantora-preview-en.png"));

  // The preview's own command closes it, and the check mark goes.
  ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_PRINT_PREVIEW));
  EXPECT_TRUE(WaitFor([&] { return view->Printing().PreviewWindow() == nullptr; }));
  EXPECT_FALSE(frame->IsCommandChecked(ID_FILE_PRINT_PREVIEW));

  // Print while the preview is shown prints from it and closes it.
  ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_PRINT_PREVIEW));
  ASSERT_TRUE(view->Printing().PreviewShown());
  dialogs.pdfPath = home.File("from-preview.pdf");
  ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_PRINT));
  EXPECT_EQ(dialogs.printCalls, 1);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dialogs.pdfPath)));
  EXPECT_TRUE(WaitFor([&] { return view->Printing().PreviewWindow() == nullptr; }));
  EXPECT_FALSE(frame->IsCommandChecked(ID_FILE_PRINT_PREVIEW));
  QImage expected;
  ASSERT_TRUE(view->RenderMeasuredPicture(&expected));
  ExpectPageShows(dialogs.pdfPath, expected, qz::ui::ProgramPrinter());

  // Closing the window takes an open preview with it.
  ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_PRINT_PREVIEW));
  QPointer<qz::ui::PrintPreviewWindow> open = view->Printing().PreviewWindow();
  ASSERT_NE(open, nullptr);
  services.answer = kIdNo;  // the measurements are not kept
  frame->MdiArea()->closeAllSubWindows();
  EXPECT_TRUE(WaitFor([&] { return open == nullptr; }));
}

TEST_F(QuantoraPrintingTest, PrintCommandsWaitForAPicture) {
  auto app = Start();
  for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW}) {
    EXPECT_FALSE(app->MainFrame()->IsCommandEnabled(id)) << id;
  }
  // Print setup is the application's: there is always a printer to set up.
  EXPECT_TRUE(app->MainFrame()->IsCommandEnabled(ID_FILE_PRINT_SETUP));
}

TEST_F(QuantoraPrintingTest, NewOpensAnUntitledDocumentOfTheChosenTemplate) {
  auto app = Start();
  // The "New" list offers the six templates; the second (a bitmap picture) is chosen.
  std::vector<std::string> offered;
  services.onDialog = [&](QDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>();
    if (list == nullptr) return static_cast<int>(QDialog::Rejected);
    for (int i = 0; i < list->count(); ++i) offered.push_back(list->item(i)->text().toStdString());
    list->setCurrentRow(1);
    return static_cast<int>(QDialog::Accepted);
  };
  ASSERT_TRUE(app->MainFrame()->ExecuteCommand(ID_FILE_NEW));
  EXPECT_EQ(offered, (std::vector<std::string>{"Video Device", "Image File", "JPEG Image File", "PNG Image File",
                                               "Measure Project File", "DirectShow Video Device"}));
  ASSERT_EQ(app->Documents().size(), 1u);
  EXPECT_NE(dynamic_cast<CQuantoraImageDoc*>(app->Documents()[0]), nullptr);
  EXPECT_EQ(app->Documents()[0]->Title(), "Image1");
  EXPECT_EQ(app->MainFrame()->MdiArea()->subWindowList().back()->windowTitle(), "Image1");
  ASSERT_TRUE(app->MainFrame()->ExecuteCommand(ID_FILE_NEW));
  EXPECT_EQ(app->Documents().back()->Title(), "Image2");
  // Nothing to print in an empty picture; no recent file either.
  EXPECT_FALSE(app->MainFrame()->IsCommandEnabled(ID_FILE_PRINT));
  EXPECT_TRUE(app->RecentFiles().Entries().empty());
  // Cancelled: nothing new.
  services.onDialog = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
  ASSERT_TRUE(app->MainFrame()->ExecuteCommand(ID_FILE_NEW));
  EXPECT_EQ(app->Documents().size(), 2u);
}

TEST_F(QuantoraPrintingTest, RecentFilesSurviveARestartKeepFourAndDropAVanishedOne) {
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) paths.push_back(Picture("r" + std::to_string(i) + ".png", 40, 30));
  {
    auto app = Start();
    for (const std::string& p : paths) ASSERT_NE(app->OpenDocumentFile(p), nullptr);
    // A camera's path is not a file: it never enters the list.
    app->OpenDocumentFile(home.File("SIM0001.dev"));
    EXPECT_EQ(app->RecentFiles().Entries(), (std::vector<std::string>{paths[4], paths[3], paths[2], paths[1]}));
    // Opening a listed file again brings it to the front.
    ASSERT_NE(app->OpenDocumentFile(paths[2]), nullptr);
    EXPECT_EQ(app->RecentFiles().Entries(), (std::vector<std::string>{paths[2], paths[4], paths[3], paths[1]}));
  }
  // The next run shows the list in the application menu, most recent first.
  auto app = Start();
  std::vector<QAction*> entries = app->MainFrame()->RecentFileActions();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]->text(), "&1 r2.png");
  EXPECT_EQ(entries[0]->toolTip().toStdString(), paths[2]);
  EXPECT_EQ(entries[3]->text(), "&4 r1.png");
  QMenu* menu = app->MainFrame()->RibbonBar()->ApplicationMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->actions().contains(entries[1]));
  if (!ShotsDir().empty()) {
    menu->popup(app->MainFrame()->mapToGlobal(QPoint(10, 30)));
    WaitFor([&] { return menu->isVisible(); });
    menu->grab().save(QString::fromStdString(ShotsDir() + "/quantora-recent-en.png"));
    menu->hide();
  }
  // Choosing an entry opens it (and it moves to the front).
  entries[2]->trigger();
  ASSERT_EQ(app->Documents().size(), 1u);
  EXPECT_EQ(app->Documents()[0]->PathName(), paths[3]);
  EXPECT_EQ(app->RecentFiles().Entries().front(), paths[3]);
  // A listed file that is gone leaves the list with a message naming it.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(paths[4])));
  const int gone = static_cast<int>(std::find(app->RecentFiles().Entries().begin(), app->RecentFiles().Entries().end(),
                                              paths[4]) -
                                    app->RecentFiles().Entries().begin());
  services.messages.clear();
  ASSERT_TRUE(app->MainFrame()->ExecuteCommand(ID_FILE_MRU_FILE1 + gone));
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_NE(services.messages[0].text.find(paths[4]), std::string::npos);
  EXPECT_EQ(services.messages[0].icon, MessageIcon::Error);
  EXPECT_EQ(app->RecentFiles().Entries(), (std::vector<std::string>{paths[3], paths[2], paths[1]}));
  EXPECT_EQ(app->MainFrame()->RecentFileActions().size(), 3u);
  RecentFileList stored;
  stored.Load();
  EXPECT_EQ(stored.Entries(), app->RecentFiles().Entries());
}

TEST_F(QuantoraPrintingTest, PicturesAndProjectsSavedUnderANameEnterTheRecentList) {
  const std::string opened = Picture("opened.png", 40, 30);
  auto app = Start();
  ASSERT_NE(app->OpenDocumentFile(opened), nullptr);
  CQuantoraView* view = app->MainFrame()->ActiveView();
  ASSERT_NE(view, nullptr);
  // Save As of the picture: the new name goes first.
  const std::string picture = home.File("saved as.jpg");
  services.savePath = picture;
  ASSERT_TRUE(view->ExecuteCommand(ID_VIEW_SAVE_AS));
  ASSERT_TRUE(QFile::exists(QString::fromStdString(picture)));
  EXPECT_EQ(app->RecentFiles().Entries(), (std::vector<std::string>{picture, opened}));
  // Save As of a project, then a failed one: only what reached the disk.
  bool written = true;
  Slots().saveProjectFile = [&written](const std::string&, const QImage&, const CUnit&, int, const tMeasureOut*, int) {
    return written;
  };
  const std::string project = home.File("saved.MEA");
  services.savePath = project;
  ASSERT_TRUE(view->ExecuteCommand(ID_VIEW_SAVE_AS));
  written = false;
  services.savePath = home.File("failed.mea");
  ASSERT_TRUE(view->ExecuteCommand(ID_VIEW_SAVE_AS));
  Slots().saveProjectFile = nullptr;
  EXPECT_EQ(app->RecentFiles().Entries(), (std::vector<std::string>{project, picture, opened}));
  // The menu shows it and the stored list has it.
  ASSERT_FALSE(app->MainFrame()->RecentFileActions().empty());
  EXPECT_EQ(app->MainFrame()->RecentFileActions()[0]->text(), "&1 saved.MEA");
  RecentFileList stored;
  stored.Load();
  EXPECT_EQ(stored.Entries(), app->RecentFiles().Entries());
}

TEST_F(QuantoraPrintingTest, ChineseMenusAndPreview) {
  ASSERT_TRUE(SaveLanguageSetting(0));
  std::string path = Picture("图片.png");
  RecentFileList list;
  list.Add(path);
  auto app = Start();
  EXPECT_FALSE(app->English());
  QMenu* menu = app->MainFrame()->RibbonBar()->ApplicationMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> texts;
  for (QAction* a : menu->actions()) texts.push_back(a->text().toStdString());
  for (const char* expected : {"打印(&P)...", "打印预览(&V)", "打印设置(&R)...", "最近使用的文档", "&1 图片.png"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
  app->MainFrame()->RecentFileActions().front()->trigger();
  CQuantoraView* view = app->MainFrame()->ActiveView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(app->MainFrame()->ExecuteCommand(ID_FILE_PRINT_PREVIEW));
  qz::ui::PrintPreviewWindow* preview = view->Printing().PreviewWindow();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), "打印预览");
  ASSERT_TRUE(WaitFor([&] { return preview->Preview()->pageCount() == 1; }));
  if (!ShotsDir().empty()) {
    preview->grab().save(QString::fromStdString(ShotsDir() + "/quantora-preview-zh.png"));
    menu->popup(app->MainFrame()->mapToGlobal(QPoint(10, 30)));
    WaitFor([&] { return menu->isVisible(); });
    menu->grab().save(QString::fromStdString(ShotsDir() + "/quantora-recent-zh.png"));
    menu->hide();
  }
}

}  // namespace
}  // namespace quantora
