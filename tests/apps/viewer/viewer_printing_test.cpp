// The viewer's printing: the image view's back buffer printed to a PDF file
// (rasterised by poppler: the picture stretched to the printable width, its
// proportions kept, its content where the view has it), the preview opened,
// checked and closed by its own command, disabled before the first picture, and
// the application's print setup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <memory>
#include <string>

#include "apps/viewer/main_frame.h"
#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/qzcameraapp_view.h"
#include "apps/viewer/video_doc.h"
#include "apps/viewer/viewer_commands.h"
#include "apps/viewer/viewer_strings.h"
#include "platform/ui/fake_services.h"
#include "platform/ui/printing.h"
#include "platform/ui/ribbon.h"
#include "tests/apps/shared/app_test_support.h"
#include "tests/apps/shared/printed_page.h"
#include "tests/fixtures/qt_app.h"

namespace {

using namespace qzcameraapp;

class TestView : public CQZCameraAppView {
 public:
  // A frame as a camera view puts it in its back buffer: four coloured quarters
  // and a white cross, so a mirrored or stretched page shows.
  void ShowFrame(int width, int height) {
    SetImageSize(width, height);
    CreateBackBuffer();
    QPainter p(&MutableBackBuffer());
    p.fillRect(0, 0, width / 2, height / 2, QColor(200, 30, 30));
    p.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(30, 160, 40));
    p.fillRect(0, height / 2, width / 2, height - height / 2, QColor(30, 40, 180));
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(90, 90, 90));
    p.fillRect(width / 4 - 3, 0, 6, height, QColor(250, 250, 20));
    MarkImageShown();
  }
};

bool Enabled(qz::ui::CommandTarget& target, uint32_t id) {
  qz::ui::CmdUI ui;
  ui.id = id;
  return target.HandleUpdate(ui) && ui.enabled;
}

bool WaitFor(const std::function<bool()>& condition) {
  QDeadlineTimer deadline(5000);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

class ViewerPrinting : public testing::Test {
 protected:
  void SetUp() override {
    qz::testing::TestApplication();
    RegisterViewerStrings();
    QPrinter& printer = qz::ui::ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    view = std::make_unique<TestView>();
    view->resize(400, 300);
    view->show();
  }
  qzt::TempHome home;
  qz::ui::FakeMessageBox box;
  qz::ui::ScopedServices useBox{&box};
  qz::ui::FakePrintDialogs dialogs;
  qz::ui::ScopedPrintDialogs useDialogs{&dialogs};
  std::unique_ptr<TestView> view;
};

TEST_F(ViewerPrinting, ThePageShowsTheBackBufferStretchedKeepingItsProportions) {
  EXPECT_FALSE(Enabled(*view, kCmdFilePrint));  // before the first picture
  view->ShowFrame(320, 240);
  view->SetZoom(25, 1);  // the page does not follow the window's zoom
  EXPECT_TRUE(Enabled(*view, kCmdFilePrint));
  dialogs.pdfPath = home.Path() + "/frame.pdf";
  ASSERT_TRUE(view->HandleCommand(kCmdFilePrint));
  EXPECT_EQ(dialogs.printCalls, 1);
  EXPECT_TRUE(box.calls.empty());

  const QImage page = qzt::RasterisePdf(dialogs.pdfPath, 60);
  ASSERT_FALSE(page.isNull());
  const QRect paint = qz::ui::ProgramPrinter().pageLayout().paintRectPixels(60);
  const QRect ink = qzt::InkBox(page);
  EXPECT_NEAR(ink.left(), paint.left(), 2);
  EXPECT_NEAR(ink.top(), paint.top(), 2);
  EXPECT_NEAR(ink.width(), paint.width(), 2);
  EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(), 320.0 / 240.0, 0.02);
  const QImage printed = page.copy(ink);
  const QImage expected = view->BackBuffer().scaled(ink.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_LT(qzt::MeanDifference(printed, expected), 10.0);
  // Each quarter in its place, the yellow line a quarter of the way across.
  struct Probe {
    double x, y;
    QRgb colour;
  } probes[] = {{0.1, 0.1, qRgb(200, 30, 30)}, {0.9, 0.1, qRgb(30, 160, 40)},   {0.1, 0.9, qRgb(30, 40, 180)},
                {0.9, 0.9, qRgb(90, 90, 90)},  {0.25, 0.5, qRgb(250, 250, 20)}};
  for (const Probe& p : probes) {
    const QPoint at(static_cast<int>(p.x * printed.width()), static_cast<int>(p.y * printed.height()));
    EXPECT_LT(qzt::ColourDistance(printed.pixel(at), p.colour), 45) << p.x << "," << p.y;
  }

  // Direct print: the printer chosen last, no dialog.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(dialogs.pdfPath)));
  ASSERT_TRUE(view->HandleCommand(kCmdFilePrintDirect));
  EXPECT_EQ(dialogs.printCalls, 1);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dialogs.pdfPath)));
}

TEST_F(ViewerPrinting, PreviewIsCheckedWhileShownAndClosesByItsCommand) {
  view->ShowFrame(160, 120);
  qz::ui::CmdUI ui;
  ui.id = kCmdFilePrintPreview;
  ASSERT_TRUE(view->HandleUpdate(ui));
  EXPECT_FALSE(ui.checked);
  ASSERT_TRUE(view->HandleCommand(kCmdFilePrintPreview));
  qz::ui::PrintPreviewWindow* preview = view->Printing().PreviewWindow();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  ASSERT_TRUE(WaitFor([&] { return preview->Preview()->pageCount() == 1; }));
  ASSERT_TRUE(view->HandleUpdate(ui));
  EXPECT_TRUE(ui.checked);
  ASSERT_TRUE(view->HandleCommand(kCmdFilePrintPreview));
  EXPECT_TRUE(WaitFor([&] { return view->Printing().PreviewWindow() == nullptr; }));
  ASSERT_TRUE(view->HandleUpdate(ui));
  EXPECT_FALSE(ui.checked);
  // Direct print from the preview needs no dialog once a file is known.
  qz::ui::ProgramPrinter().setOutputFileName(QString::fromStdString(home.Path() + "/direct.pdf"));
  ASSERT_TRUE(view->HandleCommand(kCmdFilePrintPreview));
  ASSERT_TRUE(view->HandleCommand(kCmdFilePrintDirect));
  EXPECT_EQ(dialogs.printCalls, 0);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(home.Path() + "/direct.pdf")));
  EXPECT_TRUE(WaitFor([&] { return view->Printing().PreviewWindow() == nullptr; }));
}

TEST_F(ViewerPrinting, PrintSetupRunsThePageSetupOnTheProgramsPrinter) {
  dialogs.onPageSetup = [](QPrinter* p) { p->setPageOrientation(QPageLayout::Landscape); };
  EXPECT_TRUE(qz::ui::PrintSetup(nullptr));
  EXPECT_EQ(dialogs.pageSetupCalls, 1);
  EXPECT_EQ(qz::ui::ProgramPrinter().pageLayout().orientation(), QPageLayout::Landscape);
  dialogs.pageSetupAnswer = false;
  EXPECT_FALSE(qz::ui::PrintSetup(nullptr));
}

// The application's file commands: New opens a document without a camera (its
// handle stays -1, the window is empty and has nothing to print), Open asks for a
// "*.dev" path, Print setup runs the page setup; the application menu carries
// the print commands and no recent files.
TEST_F(ViewerPrinting, NewOpenAndPrintSetupOfTheApplication) {
  qzt::ScopedEnv registry("QZCAM_REGISTRY", (home.Path() + "/registry").c_str());
  qz::ui::FakeFileDialogs files;
  qz::ui::ScopedServices useFiles(nullptr, &files);
  CQZCameraAppApp app;
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_TRUE(app.Docs().Documents().empty());
  ASSERT_TRUE(app.MainFrame()->Router().Execute(kCmdFileNew));
  ASSERT_EQ(app.Docs().Documents().size(), 1u);
  auto* doc = dynamic_cast<CQZCameraAppVideoDoc*>(app.Docs().Documents()[0]);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Handle(), -1);
  EXPECT_FALSE(app.MainFrame()->Router().Query(kCmdFilePrint).enabled);
  EXPECT_FALSE(app.MainFrame()->Router().Query(kCmdFilePrintPreview).enabled);

  ASSERT_TRUE(app.MainFrame()->Router().Execute(kCmdFileOpen));  // cancelled: nothing more
  ASSERT_EQ(files.titles.size(), 1u);
  EXPECT_EQ(app.Docs().Documents().size(), 1u);

  ASSERT_TRUE(app.MainFrame()->Router().Execute(kCmdFilePrintSetup));
  EXPECT_EQ(dialogs.pageSetupCalls, 1);

  QMenu* menu = app.MainFrame()->Ribbon()->ApplicationMenu();
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator()) texts << a->text();
  }
  EXPECT_EQ(texts, (QStringList{"Close(&C)", "Print(&P)...", "Quick Print(&Q)", "Print Preview(&V)",
                                "Print Setup(&R)...", "Exit(&X)"}));
  app.ExitInstance();
}

}  // namespace
