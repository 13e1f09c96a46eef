/*
 * Keeps one worksheet in memory as a sparse map of cells keyed by (row, column), plus a list of
 * merged ranges and at most one picture, and writes them out on Save. Setters reach a cell through
 * At, which creates it on first touch; range setters go through ForRange. Save builds a
 * libxlsxwriter workbook in a temporary file beside the target, replaying merges, then cells, then
 * the picture, with one shared lxw_format per distinct CellFormat. Only a fully closed file is
 * committed over the target path.
 */
#include "platform/excel/workbook.h"

#include <xlsxwriter.h>

#include <tuple>

#include "platform/file/atomic_file_writer.h"

namespace qz::excel {
namespace {

// The largest row and column numbers an .xlsx sheet holds; ParseCell and every setter check
// coordinates against them.
constexpr int32_t kMaxRows = 1048576;
constexpr int32_t kMaxColumns = 16384;

bool CellInSheet(int32_t row, int32_t column) {
  return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
}

bool RangeInSheet(const CellRange& r) {
  return CellInSheet(r.firstRow, r.firstColumn) && CellInSheet(r.lastRow, r.lastColumn) && r.firstRow <= r.lastRow &&
         r.firstColumn <= r.lastColumn;
}

// Ranges are inclusive, so sharing a single edge cell counts: A1:B2 and B2:C3 overlap.
bool Overlap(const CellRange& a, const CellRange& b) {
  return a.firstRow <= b.lastRow && b.firstRow <= a.lastRow && a.firstColumn <= b.lastColumn &&
         b.firstColumn <= a.lastColumn;
}

}  // namespace

// Lexicographic over all five fields, so the std::map in Save treats two formats as the same key
// only when every field matches.
bool CellFormat::operator<(const CellFormat& o) const {
  return std::tie(fontSize, bold, centerHorizontally, centerVertically, border) <
         std::tie(o.fontSize, o.bold, o.centerHorizontally, o.centerVertically, o.border);
}

// Creates an empty default cell on first access, so a setter that rejects its other arguments
// after this call still leaves the cell in cells_; Save writes nothing for such a cell.
Workbook::Cell* Workbook::At(int32_t row, int32_t column) {
  if (!CellInSheet(row, column)) return nullptr;
  return &cells_[{row, column}];
}

template <typename Fn>
bool Workbook::ForRange(const CellRange& range, Fn fn) {
  // The whole range is checked before any cell changes, so a reversed range or one with a corner
  // off the sheet leaves every cell untouched.
  if (!RangeInSheet(range)) return false;
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r) {
    for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) fn(*At(r, c));
  }
  return true;
}

bool Workbook::SetText(int32_t row, int32_t column, const std::string& utf8) {
  Cell* cell = At(row, column);
  if (cell == nullptr) return false;
  cell->text = utf8;
  cell->hasText = true;
  return true;
}

bool Workbook::SetFontSize(int32_t row, int32_t column, double points) {
  Cell* cell = At(row, column);
  // The negated test also rejects NaN, which fails both comparisons.
  if (cell == nullptr || !(points >= 1.0 && points <= 409.0)) return false;
  cell->format.fontSize = points;
  return true;
}

bool Workbook::SetBold(int32_t row, int32_t column) {
  Cell* cell = At(row, column);
  if (cell == nullptr) return false;
  cell->format.bold = true;
  return true;
}

bool Workbook::SetBorders(const CellRange& range) {
  return ForRange(range, [](Cell& c) { c.format.border = true; });
}

bool Workbook::CenterHorizontally(const CellRange& range) {
  return ForRange(range, [](Cell& c) { c.format.centerHorizontally = true; });
}

bool Workbook::CenterVertically(const CellRange& range) {
  return ForRange(range, [](Cell& c) { c.format.centerVertically = true; });
}

bool Workbook::Merge(const CellRange& range) {
  // A range of one cell is refused, as is any range touching an existing merge.
  if (!RangeInSheet(range) || (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn)) {
    return false;
  }
  for (const CellRange& m : merges_) {
    if (Overlap(m, range)) return false;
  }
  merges_.push_back(range);
  return true;
}

bool Workbook::InsertPicture(int32_t row, int32_t column, std::vector<uint8_t> fileBytes, int32_t widthPixels,
                             int32_t heightPixels, double* widthPoints, double* heightPoints) {
  if (!CellInSheet(row, column) || fileBytes.empty() || widthPixels <= 0 || heightPixels <= 0) return false;
  // Clearing first is what makes a second picture replace the first.
  pictures_.clear();
  pictures_.push_back(Picture{row, column, std::move(fileBytes)});
  // Pixels at 96 per inch become points at 72 per inch: 200 pixels give 150 points.
  if (widthPoints != nullptr) *widthPoints = widthPixels * 72.0 / kPictureDpi;
  if (heightPoints != nullptr) *heightPoints = heightPixels * 72.0 / kPictureDpi;
  return true;
}

// At most three capital letters, then a row with no leading zero; lowercase, spaces and "$" fail.
// "XFD" gives 24*676 + 6*26 + 4 = 16384.
bool Workbook::ParseCell(const std::string& name, int32_t* row, int32_t* column) {
  size_t i = 0;
  int64_t c = 0;
  while (i < name.size() && name[i] >= 'A' && name[i] <= 'Z' && i < 3) c = c * 26 + (name[i++] - 'A' + 1);
  if (c == 0 || i == name.size() || name[i] < '1' || name[i] > '9') return false;
  int64_t r = 0;
  for (; i < name.size(); ++i) {
    // Stopping once r exceeds the row limit keeps later digits from overflowing r.
    if (name[i] < '0' || name[i] > '9' || r > kMaxRows) return false;
    r = r * 10 + (name[i] - '0');
  }
  // The clamp keeps an oversized row within int32 for the cast while still failing the range
  // check.
  if (!CellInSheet(static_cast<int32_t>(std::min<int64_t>(r, kMaxRows + 1)), static_cast<int32_t>(c))) return false;
  *row = static_cast<int32_t>(r);
  *column = static_cast<int32_t>(c);
  return true;
}

// Returns an ExcelStatus value; the target path is only touched by the final commit.
int Workbook::Save(const std::string& path) const {
  if (path.empty()) return EXCEL_BAD_ARGUMENT;
  std::string tempPath;
  if (!qz::file::ReserveTemporaryBeside(path, &tempPath)) return EXCEL_CANNOT_CREATE;
  lxw_workbook* book = workbook_new(tempPath.c_str());
  if (book == nullptr) {
    qz::file::AbandonTemporary(tempPath);
    return EXCEL_CANNOT_CREATE;
  }
  bool ok = true;
  lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName_.c_str());
  if (sheet == nullptr) {
    // A name the format refuses (too long, or with []:*?/\): the sheet keeps the default name.
    sheet = workbook_add_worksheet(book, nullptr);
    ok = sheet != nullptr;
  }
  std::map<CellFormat, lxw_format*> formats;
  auto formatOf = [&](const CellFormat& f) -> lxw_format* {
    // The default format maps to null, so libxlsxwriter applies its own default style.
    if (f == CellFormat{}) return nullptr;
    auto it = formats.find(f);
    if (it != formats.end()) return it->second;
    lxw_format* fmt = workbook_add_format(book);
    if (f.fontSize > 0.0) format_set_font_size(fmt, f.fontSize);
    if (f.bold) format_set_bold(fmt);
    if (f.centerHorizontally) format_set_align(fmt, LXW_ALIGN_CENTER);
    if (f.centerVertically) format_set_align(fmt, LXW_ALIGN_VERTICAL_CENTER);
    if (f.border) format_set_border(fmt, LXW_BORDER_THIN);
    formats.emplace(f, fmt);
    return fmt;
  };
  auto cellOf = [&](int32_t r, int32_t c) -> const Cell* {
    auto it = cells_.find({r, c});
    return it == cells_.end() ? nullptr : &it->second;
  };
  // Each merge is written with the text and format of its top-left cell, or an empty string and
  // the default format when that cell was never touched.
  for (const CellRange& m : merges_) {
    if (!ok) break;
    const Cell* first = cellOf(m.firstRow, m.firstColumn);
    ok = worksheet_merge_range(sheet, static_cast<lxw_row_t>(m.firstRow - 1), static_cast<lxw_col_t>(m.firstColumn - 1),
                               static_cast<lxw_row_t>(m.lastRow - 1), static_cast<lxw_col_t>(m.lastColumn - 1),
                               first != nullptr ? first->text.c_str() : "",
                               formatOf(first != nullptr ? first->format : CellFormat{})) == LXW_NO_ERROR;
  }
  // Cells after the merges, so every cell of a merged range keeps its own format.
  for (const auto& [key, cell] : cells_) {
    if (!ok) break;
    const auto row = static_cast<lxw_row_t>(key.first - 1);
    const auto column = static_cast<lxw_col_t>(key.second - 1);
    lxw_format* fmt = formatOf(cell.format);
    lxw_error error = LXW_NO_ERROR;
    // A cell with text is written as a string; one without text, or with empty text, is written as
    // a formatted blank only when its format is not the default, and otherwise skipped.
    if (cell.hasText && !cell.text.empty()) {
      error = worksheet_write_string(sheet, row, column, cell.text.c_str(), fmt);
    } else if (fmt != nullptr) {
      error = worksheet_write_blank(sheet, row, column, fmt);
    }
    ok = error == LXW_NO_ERROR;
  }
  for (const Picture& p : pictures_) {
    if (!ok) break;
    lxw_image_options options{};
    options.x_scale = 1.0;
    options.y_scale = 1.0;
    options.description = const_cast<char*>("");
    ok = worksheet_insert_image_buffer_opt(sheet, static_cast<lxw_row_t>(p.row - 1), static_cast<lxw_col_t>(p.column - 1),
                                           p.bytes.data(), p.bytes.size(), &options) == LXW_NO_ERROR;
  }
  // The workbook is closed (and its memory freed) whether or not a step failed.
  const lxw_error closed = workbook_close(book);
  ok = ok && closed == LXW_NO_ERROR;
  if (!ok) {
    qz::file::AbandonTemporary(tempPath);
    return EXCEL_WRITE_FAILED;
  }
  // Reached only when every step and the close succeeded, so a partial file never replaces what is
  // at path.
  if (!qz::file::CommitTemporary(tempPath, path)) return EXCEL_WRITE_FAILED;
  return EXCEL_OK;
}

}  // namespace qz::excel
