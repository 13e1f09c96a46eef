#pragma once
// Our stand-in for the spreadsheet program the measurement program exports to:
// one workbook with one worksheet, kept in memory while it is filled (texts,
// fonts, alignment, borders, merged ranges, one picture) and written as an .xlsx
// file by libxlsxwriter on Save. Formatting calls add to a cell's format as the
// spreadsheet's own object model does (size, then bold, then borders on the same
// cell keep all three). Rows and columns count from 1, as cells do there.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qz::excel {

enum ExcelStatus : int {
  EXCEL_OK = 0,
  EXCEL_BAD_ARGUMENT = -6,
  EXCEL_CANNOT_CREATE = -13,  // the target folder refuses a new file
  EXCEL_WRITE_FAILED = -1,
};

struct CellFormat {
  double fontSize = 0.0;  // 0: the default font size
  bool bold = false;
  bool centerHorizontally = false;
  bool centerVertically = false;
  bool border = false;  // a thin continuous line on all four edges
  bool operator<(const CellFormat& o) const;
  bool operator==(const CellFormat&) const = default;
};

struct CellRange {
  int32_t firstRow;
  int32_t firstColumn;
  int32_t lastRow;
  int32_t lastColumn;
};

class Workbook {
 public:
  // What a new sheet's cells measure before anything is formatted: the width of
  // a column in characters and the height of a row in points.
  static constexpr double kDefaultColumnWidth = 8.43;
  static constexpr double kDefaultRowHeight = 15.0;
  // Screen pixels per inch at which a picture's pixels become points.
  static constexpr double kPictureDpi = 96.0;

  void SetSheetName(const std::string& name) { sheetName_ = name; }
  const std::string& SheetName() const { return sheetName_; }

  // False for a cell outside the sheet (rows 1..1048576, columns 1..16384).
  bool SetText(int32_t row, int32_t column, const std::string& utf8);
  bool SetFontSize(int32_t row, int32_t column, double points);
  bool SetBold(int32_t row, int32_t column);
  bool SetBorders(const CellRange& range);
  bool CenterHorizontally(const CellRange& range);
  bool CenterVertically(const CellRange& range);
  // Merges the range (at least two cells, overlapping no other merged range).
  bool Merge(const CellRange& range);
  // Places a picture (PNG, JPEG or BMP file bytes) with its top-left corner at
  // the cell, at its natural size. Its size in points comes back (pixels at 96 per
  // inch). One picture per sheet; a second replaces the first.
  bool InsertPicture(int32_t row, int32_t column, std::vector<uint8_t> fileBytes, int32_t widthPixels,
                     int32_t heightPixels, double* widthPoints, double* heightPoints);

  // Writes the workbook to a new file beside path and renames it over path when
  // complete: a failed save leaves whatever was at path as it was.
  int Save(const std::string& path) const;

  // Parses "A1".."XFD1048576"; false for anything else.
  static bool ParseCell(const std::string& name, int32_t* row, int32_t* column);

 private:
  struct Cell {
    std::string text;
    bool hasText = false;
    CellFormat format;
  };
  struct Picture {
    int32_t row = 0;
    int32_t column = 0;
    std::vector<uint8_t> bytes;
  };
  Cell* At(int32_t row, int32_t column);
  template <typename Fn>
  bool ForRange(const CellRange& range, Fn fn);

  std::string sheetName_ = "Sheet1";
  std::map<std::pair<int32_t, int32_t>, Cell> cells_;
  std::vector<CellRange> merges_;
  std::vector<Picture> pictures_;
};

}  // namespace qz::excel
