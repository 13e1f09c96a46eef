#pragma once
// The "Export Excel file" command of a measuring view: asks for the workbook's
// path, runs the export under the wait cursor and shows its outcome.
#include <functional>
#include <string>

#include "apps/measurement/results/excel_export.h"

class QWidget;

namespace quantora {

// A save-file dialog for ".xlsx" files without an overwrite question of its own;
// empty when cancelled. Tests replace it.
using WorkbookPathChooser = std::function<std::string(QWidget* parent)>;
std::string ChooseWorkbookPath(QWidget* parent);
WorkbookPathChooser SetWorkbookPathChooser(WorkbookPathChooser chooser);
std::string AskWorkbookPath(QWidget* parent);

// exportTo writes the workbook at the chosen path (the view calls ExportToExcel
// with its measured picture, unit and pens). Returns its result, or kNotStarted
// when the user cancelled.
ExcelExportResult RunExportToExcelCommand(QWidget* parent,
                                          const std::function<ExcelExportResult(const std::string&)>& exportTo);

}  // namespace quantora
