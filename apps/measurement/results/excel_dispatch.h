#pragma once
// CExcelDispatch: the workbook calls of one Excel export, over the program's own
// spreadsheet writer (platform/excel) instead of a spreadsheet program driven by
// automation. Every operation but StartWorkbook does nothing and returns false
// while no workbook is started. Nothing reaches the disk before Save, and Save
// replaces the target only with a complete workbook.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/excel/workbook.h"

namespace quantora {

class CExcelDispatch {
 public:
  // Starts a new workbook for the path. False (nothing started) for an empty
  // path or a folder in which no file can be created.
  bool StartWorkbook(const std::string& path);
  // The path Save writes to.
  bool SaveWorkbookAs(const std::string& path);
  // Takes the first sheet and reads the size of its cell A1 before any formatting.
  bool OpenSheet();
  bool SetSheetName(const std::string& text);
  bool MergeCells(int32_t row, int32_t column, int32_t count);
  bool SetTitleFont();
  bool SetBold(int32_t row);
  bool CenterVertically(const std::string& cell1, const std::string& cell2);
  bool CenterHorizontally(const std::string& cell1, const std::string& cell2);
  bool SetBorders(const std::string& cell1, const std::string& cell2);
  // The picture (image file bytes of the given pixel size) with its top-left
  // corner at cell1; its width and height in points, truncated, come back.
  bool InsertPicture(std::vector<uint8_t> fileBytes, int32_t widthPixels, int32_t heightPixels,
                     const std::string& cell1, const std::string& cell2, int32_t* width, int32_t* height);
  bool SetCellText(const std::string& text, int32_t row, int32_t column);
  // Writes the workbook to its path; the platform's status code (0 on success).
  int Save();
  // Forgets the workbook; false when none was started.
  bool CloseWorkbook();

  bool Started() const { return workbook_ != nullptr; }
  int32_t ColumnWidth() const { return columnWidth_; }
  int32_t RowHeight() const { return rowHeight_; }
  const qz::excel::Workbook* Book() const { return workbook_.get(); }

 private:
  bool Range(const std::string& cell1, const std::string& cell2, qz::excel::CellRange* range) const;

  std::unique_ptr<qz::excel::Workbook> workbook_;
  std::string path_;
  bool sheetOpen_ = false;
  int32_t columnWidth_ = 0;
  int32_t rowHeight_ = 0;
};

}  // namespace quantora
