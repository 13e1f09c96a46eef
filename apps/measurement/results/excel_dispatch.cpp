/*
 * Wraps an in-memory workbook behind cell-by-cell commands for the export. StartWorkbook creates
 * the workbook and records the target path, OpenSheet marks the sheet open and resets the column
 * width and row height, the formatting and text calls write into the workbook, Save writes it to
 * the recorded path, and CloseWorkbook drops it. Every call fails while no workbook is started,
 * and InsertPicture also needs an open sheet.
 */
#include "apps/measurement/results/excel_dispatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace quantora {
namespace {

std::string FolderOf(const std::string& path) {
  // E.g. "out.xlsx" gives ".", "/out.xlsx" gives "/", and "a/b/out.xlsx" gives "a/b".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool CExcelDispatch::StartWorkbook(const std::string& path) {
  // An empty path, or a path ending in a slash, names no file.
  if (path.empty() || path.back() == '/') return false;
  // The workbook is written beside its target at the end; a folder that takes no
  // new file fails here, before anything is filled.
  if (access(FolderOf(path).c_str(), W_OK | X_OK) != 0) return false;
  // A new start replaces any earlier workbook that was not closed.
  workbook_ = std::make_unique<qz::excel::Workbook>();
  sheetOpen_ = false;
  return SaveWorkbookAs(path);
}

bool CExcelDispatch::SaveWorkbookAs(const std::string& path) {
  if (!Started() || path.empty()) return false;
  path_ = path;
  return true;
}

bool CExcelDispatch::OpenSheet() {
  if (!Started()) return false;
  sheetOpen_ = true;
  columnWidth_ = static_cast<int32_t>(qz::excel::Workbook::kDefaultColumnWidth);
  rowHeight_ = static_cast<int32_t>(qz::excel::Workbook::kDefaultRowHeight);
  return true;
}

bool CExcelDispatch::SetSheetName(const std::string& text) {
  if (!Started()) return false;
  workbook_->SetSheetName(text);
  return true;
}

bool CExcelDispatch::MergeCells(int32_t row, int32_t column, int32_t count) {
  if (!Started() || count < 1) return false;
  if (count == 1) return true;  // one cell is merged with itself already
  // Merges count cells to the right within one row; e.g. column 2 with count 3 covers columns 2 to
  // 4.
  return workbook_->Merge({row, column, row, column + count - 1});
}

// The title size is applied to cell (1, 1) only.
bool CExcelDispatch::SetTitleFont() { return Started() && workbook_->SetFontSize(1, 1, 32.0); }

bool CExcelDispatch::SetBold(int32_t row) { return Started() && workbook_->SetBold(row, 1); }

bool CExcelDispatch::Range(const std::string& cell1, const std::string& cell2, qz::excel::CellRange* range) const {
  int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!qz::excel::Workbook::ParseCell(cell1, &r1, &c1) || !qz::excel::Workbook::ParseCell(cell2, &r2, &c2)) {
    return false;
  }
  *range = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return true;
}

bool CExcelDispatch::CenterVertically(const std::string& cell1, const std::string& cell2) {
  qz::excel::CellRange range{};
  return Started() && Range(cell1, cell2, &range) && workbook_->CenterVertically(range);
}

bool CExcelDispatch::CenterHorizontally(const std::string& cell1, const std::string& cell2) {
  qz::excel::CellRange range{};
  return Started() && Range(cell1, cell2, &range) && workbook_->CenterHorizontally(range);
}

bool CExcelDispatch::SetBorders(const std::string& cell1, const std::string& cell2) {
  qz::excel::CellRange range{};
  return Started() && Range(cell1, cell2, &range) && workbook_->SetBorders(range);
}

bool CExcelDispatch::InsertPicture(std::vector<uint8_t> fileBytes, int32_t widthPixels, int32_t heightPixels,
                                   const std::string& cell1, const std::string& cell2, int32_t* width,
                                   int32_t* height) {
  qz::excel::CellRange range{};
  if (!Started() || !sheetOpen_ || !Range(cell1, cell2, &range)) return false;
  double w = 0.0;
  double h = 0.0;
  // The picture is placed at the range's top-left cell; the other corner is only parsed.
  if (!workbook_->InsertPicture(range.firstRow, range.firstColumn, std::move(fileBytes), widthPixels, heightPixels,
                                &w, &h)) {
    return false;
  }
  // The size the workbook reports is truncated to whole units.
  if (width != nullptr) *width = static_cast<int32_t>(w);
  if (height != nullptr) *height = static_cast<int32_t>(h);
  return true;
}

bool CExcelDispatch::SetCellText(const std::string& text, int32_t row, int32_t column) {
  return Started() && workbook_->SetText(row, column, text);
}

int CExcelDispatch::Save() {
  // Save gives a result code instead of a bool; with no workbook it is EXCEL_BAD_ARGUMENT.
  if (!Started()) return qz::excel::EXCEL_BAD_ARGUMENT;
  return workbook_->Save(path_);
}

bool CExcelDispatch::CloseWorkbook() {
  if (!Started()) return false;
  // Dropping the workbook discards anything not saved; a later call needs StartWorkbook again.
  workbook_.reset();
  path_.clear();
  sheetOpen_ = false;
  return true;
}

}  // namespace quantora
