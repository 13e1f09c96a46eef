#pragma once
// Printing of the programs' views: the class library's print (57607), direct print
// (57608), print preview (57609) and print setup (57606) on Qt's print support.
// A view prints one page: its picture scaled to the page's printable area keeping
// its proportions, from the top-left corner, as the view draws it from its own
// top-left corner. The person's choices (the print dialog, page setup) go through
// a service that tests replace, as the message boxes and file dialogs do.
//
// Usage (a view):
//   printing_ = std::make_unique<qz::ui::ViewPrinting>(this, [this] { return PictureToPrint(); },
//                                                      [this] { return HasPicture(); });
//   printing_->Register(*this);          // 57607, 57608, 57609 on the view's command target
// The application:
//   OnCommand(57606, [this] { qz::ui::PrintSetup(mainWindow); });
// Tests:
//   qz::ui::FakePrintDialogs dialogs;  dialogs.pdfPath = "/tmp/x/page.pdf";
//   qz::ui::ScopedPrintDialogs use(&dialogs);
//
// The preview is a window of its own beside the program's frame, not modal, as the
// class library's preview takes the frame's place: while it is shown, print and
// direct print of its view print from it (and close it), preview closes it, and
// preview carries a check mark.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/command_target.h"

class QPainter;
class QPrinter;
class QPrintPreviewWidget;
class QWidget;

namespace qz::ui {

// The class library's command ids of the file menu and of printing.
constexpr uint32_t kCmdFileNew = 57600;
constexpr uint32_t kCmdFileOpen = 57601;
constexpr uint32_t kCmdFilePrintSetup = 57606;
constexpr uint32_t kCmdFilePrint = 57607;
constexpr uint32_t kCmdFilePrintDirect = 57608;
constexpr uint32_t kCmdFilePrintPreview = 57609;

// Texts of printing (string tables, both languages).
enum PrintString : uint32_t {
  kIdsPreviewTitle = 0xF7A0,
  kIdsPreviewPrint = 0xF7A1,
  kIdsPreviewNextPage = 0xF7A2,
  kIdsPreviewPrevPage = 0xF7A3,
  kIdsPreviewZoomIn = 0xF7A4,
  kIdsPreviewZoomOut = 0xF7A5,
  kIdsPreviewClose = 0xF7A6,
  kIdsPrintFailed = 0xF7A7,
  kIdsPrintCaption = 0xF7A8,
};
// Registers the texts above and the menu texts of 57600, 57601 and 57606..57609 (done by the
// functions here; programs that show the menu texts first call it).
void RegisterPrintStrings();

class PrintDialogService {
 public:
  virtual ~PrintDialogService() = default;
  // The print dialog on printer (printer or PDF file, pages, copies); false when cancelled.
  virtual bool Print(QWidget* parent, QPrinter* printer) = 0;
  // The page setup dialog on printer (paper, orientation, margins); false when cancelled.
  virtual bool PageSetup(QWidget* parent, QPrinter* printer) = 0;
};

// The service in force (never null: Qt's dialogs by default).
PrintDialogService* PrintDialogs();

// Installs a service for its lifetime.
class ScopedPrintDialogs {
 public:
  explicit ScopedPrintDialogs(PrintDialogService* service);
  ~ScopedPrintDialogs();
  ScopedPrintDialogs(const ScopedPrintDialogs&) = delete;
  ScopedPrintDialogs& operator=(const ScopedPrintDialogs&) = delete;

 private:
  PrintDialogService* previous_;
};

// The program's printer: one per process, so what print setup chose holds for
// every later print, as the class library's application keeps its printer.
QPrinter& ProgramPrinter();

// Paints picture on the painter's page (printer's printable area, device
// pixels): scaled to fit keeping its proportions, from the top-left corner.
// Returns the target rectangle (empty for a null picture).
QRect PaintPictureOnPage(QPainter& painter, const QRect& page, const QImage& picture);
// The printable area of printer in its device pixels, at (0, 0).
QRect PageRect(const QPrinter& printer);

// One page with picture on printer; false (and printer's error left as it is)
// when the printer did not start.
bool PrintPicture(QPrinter& printer, const QImage& picture);

// Print setup (57606): the page setup dialog on the program's printer.
bool PrintSetup(QWidget* parent);

// The preview window of one view's page.
class PrintPreviewWindow : public QDialog {
 public:
  using Source = std::function<QImage()>;
  PrintPreviewWindow(QPrinter* printer, Source source, QWidget* parent);
  // Print from the preview: the print dialog first unless direct; then the page
  // goes to the printer and the preview closes. False when cancelled or failed
  // (the preview stays).
  bool PrintFromPreview(bool direct);
  QPrintPreviewWidget* Preview() const { return preview_; }

 private:
  QPrinter* printer_;
  Source source_;
  QPrintPreviewWidget* preview_;
};

// A view's print commands (57607, 57608, 57609).
class ViewPrinting {
 public:
  using Source = std::function<QImage()>;
  // view: the window the dialogs belong to; source: the picture the view prints
  // (null: nothing to print); ready: whether there is one now (cheap: it runs
  // with every update of the commands' state; false disables them).
  ViewPrinting(QWidget* view, Source source, std::function<bool()> ready);
  ~ViewPrinting();
  ViewPrinting(const ViewPrinting&) = delete;
  ViewPrinting& operator=(const ViewPrinting&) = delete;

  void Register(CommandTarget& target);

  // 57607 (direct false) and 57608 (direct true); true when the page was printed.
  bool Print(bool direct);
  // 57609: opens the preview, or closes the one shown.
  void TogglePreview();
  bool PreviewShown() const;
  PrintPreviewWindow* PreviewWindow() const { return preview_.data(); }

 private:
  QWidget* view_;
  Source source_;
  std::function<bool()> ready_;
  QPointer<PrintPreviewWindow> preview_;
};

// Recording replacement for tests: Print answers with a PDF file (pdfPath) or
// cancels (empty pdfPath); PageSetup answers with pageSetupAnswer and may change
// the printer through onPageSetup.
class FakePrintDialogs : public PrintDialogService {
 public:
  bool Print(QWidget* parent, QPrinter* printer) override;
  bool PageSetup(QWidget* parent, QPrinter* printer) override;
  std::string pdfPath;
  bool pageSetupAnswer = true;
  std::function<void(QPrinter*)> onPageSetup;
  int printCalls = 0;
  int pageSetupCalls = 0;
};

}  // namespace qz::ui
