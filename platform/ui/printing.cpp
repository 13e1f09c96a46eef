/*
 * Prints a view's picture as a single page and shows it in a preview window, using one printer
 * shared by the whole process. ViewPrinting binds the print, direct print and preview commands to
 * a command target. Its Print fetches the picture from the source and asks through the
 * PrintDialogService in force, unless a direct print already has a known printer. It then hands
 * the page to PrintPicture, which scales it with PaintPictureOnPage. While a PrintPreviewWindow is
 * shown, the print commands go to its PrintFromPreview instead. ScopedPrintDialogs swaps the
 * dialog service, so FakePrintDialogs can drive the same path and write a PDF.
 */
#include "platform/ui/printing.h"

#include <QAction>
#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "platform/strings/string_table.h"
#include "platform/ui/services.h"
#include "platform/ui/ui_text.h"

namespace qz::ui {
namespace {

// The menu texts of the class library's file and printing commands, and the
// preview's own.
constexpr qz::strings::StringEntry kPrintStrings[] = {
    {kCmdFileNew, "New(&N)", "新建(&N)"},
    {kCmdFileOpen, "Open(&O)...", "打开(&O)..."},
    {kCmdFilePrintSetup, "Print Setup(&R)...", "打印设置(&R)..."},
    {kCmdFilePrint, "Print(&P)...", "打印(&P)..."},
    {kCmdFilePrintDirect, "Quick Print(&Q)", "快速打印(&Q)"},
    {kCmdFilePrintPreview, "Print Preview(&V)", "打印预览(&V)"},
    {kIdsPreviewTitle, "Print Preview", "打印预览"},
    {kIdsPreviewPrint, "Print...", "打印..."},
    {kIdsPreviewNextPage, "Next Page", "下一页"},
    {kIdsPreviewPrevPage, "Prev Page", "上一页"},
    {kIdsPreviewZoomIn, "Zoom In", "放大"},
    {kIdsPreviewZoomOut, "Zoom Out", "缩小"},
    {kIdsPreviewClose, "Close", "关闭"},
    {kIdsPrintFailed, "The page could not be printed on \"%s\".", "无法在“%s”上打印此页。"},
    {kIdsPrintCaption, "Print", "打印"},
};

class QtPrintDialogs : public PrintDialogService {
 public:
  bool Print(QWidget* parent, QPrinter* printer) override {
    QPrintDialog dialog(printer, parent);
    // One page: no page range to choose.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
  }
  bool PageSetup(QWidget* parent, QPrinter* printer) override {
    QPageSetupDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
  }
};

// One pointer for the process: it starts at the Qt dialogs, and ScopedPrintDialogs assigns through
// the returned reference.
PrintDialogService*& Current() {
  static QtPrintDialogs qt;
  static PrintDialogService* current = &qt;
  return current;
}

// For PDF output the file name stands in the failure text where a printer name would.
QString PrinterName(const QPrinter& printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat) return printer.outputFileName();
  return printer.printerName();
}

// Failure is told in words: the printer or file that did not take the page.
void TellFailure(QWidget* parent, const QPrinter& printer) {
  // The printer name or PDF file name from PrinterName fills the failure text; the box offers OK
  // alone.
  Ui().messageBox->Show(parent, Format(qz::strings::LoadString(kIdsPrintFailed).c_str(), PrinterName(printer)).toStdString(),
                        qz::strings::LoadString(kIdsPrintCaption), MB_OK | MB_ICONERROR);
}

}  // namespace

void RegisterPrintStrings() {
  // The static's initializer runs on the first call only, so later calls register nothing more.
  static const bool registered = qz::strings::RegisterStrings(kPrintStrings, std::size(kPrintStrings));
  (void)registered;
}

PrintDialogService* PrintDialogs() { return Current(); }

// A null service leaves the one in force; the destructor brings the previous one back, so nested
// scopes must end in reverse order.
ScopedPrintDialogs::ScopedPrintDialogs(PrintDialogService* service) : previous_(Current()) {
  if (service != nullptr) Current() = service;
}

ScopedPrintDialogs::~ScopedPrintDialogs() { Current() = previous_; }

QPrinter& ProgramPrinter() {
  // Built on the first call and kept for the process, so choices made in page setup or the print
  // dialog carry over to every later print and preview.
  static QPrinter* printer = [] {
    auto* p = new QPrinter(QPrinter::HighResolution);
    // The program's name for the print queue and the PDF's creator.
    p->setDocName(QCoreApplication::applicationName());
    p->setCreator(QCoreApplication::applicationName());
    return p;
  }();
  return *printer;
}

QRect PageRect(const QPrinter& printer) {
  // Only the size of the printable area is kept, placed at (0, 0) so the picture starts at the
  // painter's origin.
  const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
  return QRect(0, 0, paint.width(), paint.height());
}

QRect PaintPictureOnPage(QPainter& painter, const QRect& page, const QImage& picture) {
  // A null picture or an empty page paints nothing and yields an empty rectangle.
  if (picture.isNull() || page.isEmpty()) return QRect();
  // The larger of the two ratios that still fits both sides.
  const double scale = std::min(static_cast<double>(page.width()) / picture.width(),
                                static_cast<double>(page.height()) / picture.height());
  // Example: page 4000x3000, picture 800x400: the ratios are 5 and 7.5, min takes 5, so the target
  // is 4000x2000 at the page's top-left; max keeps each side at least 1 pixel when the scale is
  // tiny.
  const int w = std::max(1, static_cast<int>(picture.width() * scale));
  const int h = std::max(1, static_cast<int>(picture.height() * scale));
  const QRect target(page.left(), page.top(), w, h);
  painter.drawImage(target, picture);
  return target;
}

bool PrintPicture(QPrinter& printer, const QImage& picture) {
  QPainter painter;
  // When begin fails nothing is drawn. A null picture still produces a blank page, since begin and
  // end run regardless.
  if (!painter.begin(&printer)) return false;
  PaintPictureOnPage(painter, PageRect(printer), picture);
  // end finishes the job, and its failure counts as a failed print too.
  return painter.end();
}

bool PrintSetup(QWidget* parent) {
  RegisterPrintStrings();
  // The choices stay on the program printer; the result tells only whether the dialog was
  // accepted.
  return PrintDialogs()->PageSetup(parent, &ProgramPrinter());
}

PrintPreviewWindow::PrintPreviewWindow(QPrinter* printer, Source source, QWidget* parent)
    : QDialog(parent), printer_(printer), source_(std::move(source)) {
  RegisterPrintStrings();
  // Closing deletes the window, which clears ViewPrinting's guarded pointer to it.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("PrintPreview");
  setWindowTitle(Text(kIdsPreviewTitle));
  // Beside the frame and not modal: the frame's commands reach the preview.
  setWindowModality(Qt::NonModal);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  column->addWidget(bar);
  preview_ = new QPrintPreviewWidget(printer_, this);
  preview_->setZoomMode(QPrintPreviewWidget::FitInView);
  column->addWidget(preview_, 1);
  // The preview widget asks for the page each time it renders; the picture is fetched from the
  // source then, and a null source gives a blank page.
  connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
    QPainter painter(p);
    PaintPictureOnPage(painter, PageRect(*p), source_ ? source_() : QImage());
  });
  // Each action takes its text from the string table and gets an object name that tests can find;
  // the window is the connection's context, so the slot goes away with it.
  auto add = [&](uint32_t text, const char* name, auto slot) {
    QAction* action = bar->addAction(Text(text));
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  add(kIdsPreviewPrint, "print", [this] { PrintFromPreview(false); });
  QAction* next = add(kIdsPreviewNextPage, "nextPage", [this] { preview_->setCurrentPage(preview_->currentPage() + 1); });
  QAction* prev = add(kIdsPreviewPrevPage, "prevPage", [this] { preview_->setCurrentPage(preview_->currentPage() - 1); });
  add(kIdsPreviewZoomIn, "zoomIn", [this] { preview_->zoomIn(); });
  add(kIdsPreviewZoomOut, "zoomOut", [this] { preview_->zoomOut(); });
  add(kIdsPreviewClose, "close", [this] { close(); });
  // Pages count from 1, so with the single page drawn here both buttons end up disabled once the
  // preview has rendered.
  auto pages = [this, next, prev] {
    next->setEnabled(preview_->currentPage() < preview_->pageCount());
    prev->setEnabled(preview_->currentPage() > 1);
  };
  connect(preview_, &QPrintPreviewWidget::previewChanged, this, pages);
  resize(800, 900);
}

bool PrintPreviewWindow::PrintFromPreview(bool direct) {
  // Direct skips the dialog; a cancelled dialog leaves the preview open.
  if (!direct && !PrintDialogs()->Print(this, printer_)) return false;
  // The picture is fetched again from the source at print time, not taken from the preview.
  if (!PrintPicture(*printer_, source_ ? source_() : QImage())) {
    TellFailure(this, *printer_);
    return false;
  }
  // Only a printed page closes the preview; a failure shows the message and keeps the window.
  close();
  return true;
}

ViewPrinting::ViewPrinting(QWidget* view, Source source, std::function<bool()> ready)
    : view_(view), source_(std::move(source)), ready_(std::move(ready)) {
  RegisterPrintStrings();
}

ViewPrinting::~ViewPrinting() {
  // The guarded pointer is null once the window has closed and deleted itself, so only a preview
  // still alive is deleted here.
  if (preview_ != nullptr) delete preview_.data();
}

void ViewPrinting::Register(CommandTarget& target) {
  // The commands stay enabled while the preview is shown, even when ready says no, so they still
  // reach the preview.
  auto printable = [this](CmdUI& ui) { ui.Enable(PreviewShown() || (ready_ && ready_())); };
  target.OnCommand(kCmdFilePrint, [this] { Print(false); });
  target.OnUpdate(kCmdFilePrint, printable);
  target.OnCommand(kCmdFilePrintDirect, [this] { Print(true); });
  target.OnUpdate(kCmdFilePrintDirect, printable);
  target.OnCommand(kCmdFilePrintPreview, [this] { TogglePreview(); });
  // Preview shares the same enabling and carries the check mark while the window is shown.
  target.OnUpdate(kCmdFilePrintPreview, [this, printable](CmdUI& ui) {
    printable(ui);
    ui.SetCheck(PreviewShown());
  });
}

bool ViewPrinting::PreviewShown() const { return preview_ != nullptr && preview_->isVisible(); }

bool ViewPrinting::Print(bool direct) {
  // While the preview is shown the print commands are its own print.
  if (PreviewShown()) return preview_->PrintFromPreview(direct);
  const QImage picture = source_ ? source_() : QImage();
  // A null source or a null picture prints nothing and shows no message.
  if (picture.isNull()) return false;
  QPrinter& printer = ProgramPrinter();
  // Direct print goes to the printer chosen last; with none (no printer on this
  // system and no PDF file named yet) the print dialog asks.
  const bool known = printer.outputFormat() == QPrinter::NativeFormat || !printer.outputFileName().isEmpty();
  // Plain print always shows the dialog; a cancel returns false before anything is sent.
  if ((!direct || !known) && !PrintDialogs()->Print(view_, &printer)) return false;
  if (!PrintPicture(printer, picture)) {
    TellFailure(view_, printer);
    return false;
  }
  return true;
}

void ViewPrinting::TogglePreview() {
  if (PreviewShown()) {
    preview_->close();
    return;
  }
  // Opening needs ready to say yes; closing does not.
  if (!ready_ || !ready_()) return;
  // A new window each time, parented to the view's top-level window and drawing from the same
  // source on the program printer.
  preview_ = new PrintPreviewWindow(&ProgramPrinter(), source_, view_ != nullptr ? view_->window() : nullptr);
  preview_->setWindowFlag(Qt::Window);
  preview_->show();
}

bool FakePrintDialogs::Print(QWidget*, QPrinter* printer) {
  // Calls are counted even when the fake cancels.
  ++printCalls;
  if (pdfPath.empty()) return false;
  // Switches the printer to PDF output at pdfPath, so the print that follows writes that file.
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(pdfPath));
  return true;
}

bool FakePrintDialogs::PageSetup(QWidget*, QPrinter* printer) {
  ++pageSetupCalls;
  // onPageSetup runs before the answer is returned, so a test can change the printer even for a
  // cancelled setup.
  if (onPageSetup) onPageSetup(printer);
  return pageSetupAnswer;
}

}  // namespace qz::ui
