/*
 * Runs the export-to-Excel command. It asks for a workbook path, runs the given export under a
 * wait cursor, and reports the outcome in a message box. The path question goes through a
 * replaceable chooser, with the save dialog as the fallback when none is set.
 */
#include "apps/measurement/panes/excel_export_command.h"

#include <QApplication>
#include <QFileDialog>

#include "apps/measurement/panes/message_service.h"
#include "apps/measurement/results/result_strings.h"

namespace quantora {
namespace {

WorkbookPathChooser& Chooser() {
  // Empty until SetWorkbookPathChooser installs one.
  static WorkbookPathChooser chooser;
  return chooser;
}

}  // namespace

std::string ChooseWorkbookPath(QWidget* parent) {
  QFileDialog dialog(parent, QString::fromStdString(ResultString(kIdsExportExcelFile)), QString(),
                     QStringLiteral("Excel文件(*.xlsx)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("xlsx"));
  // Picking an existing file replaces it without an overwrite question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

WorkbookPathChooser SetWorkbookPathChooser(WorkbookPathChooser chooser) {
  // Returns the previous chooser so a caller can put it back; an empty one restores the dialog.
  WorkbookPathChooser old = std::move(Chooser());
  Chooser() = std::move(chooser);
  return old;
}

std::string AskWorkbookPath(QWidget* parent) { return Chooser() ? Chooser()(parent) : ChooseWorkbookPath(parent); }

ExcelExportResult RunExportToExcelCommand(QWidget* parent,
                                          const std::function<ExcelExportResult(const std::string&)>& exportTo) {
  const std::string path = AskWorkbookPath(parent);
  // A cancelled path returns kNotStarted with no message and no cursor change.
  if (path.empty()) return ExcelExportResult::kNotStarted;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const ExcelExportResult result = exportTo(path);
  QApplication::restoreOverrideCursor();
  if (result == ExcelExportResult::kWritten) {
    ShowMessage(parent, ResultString(kIdsExportSuccessful), ResultString(kIdsExportExcelFile),
                MessageKind::kInformation);
  } else {
    ShowMessage(parent, ResultString(kIdsExportFailed), ResultString(kIdsError), MessageKind::kError);
  }
  return result;
}

}  // namespace quantora
