/*
 * Fills and saves the program's two spreadsheet exports through CExcelDispatch: the measuring
 * view's sheet with its title, header pairs, picture, scale and record rows, and the statistics
 * sheet with the record list beside the per-feature figures. Each export starts a workbook and
 * chains its calls through one ok flag, so the first failed call skips the rest. Each then ends in
 * Finish, which saves only a fully filled workbook and always closes it. Both exports use
 * WriteRecordRow, which puts a record's type in column 1 and its result texts from column 2 on.
 */
#include "apps/measurement/results/excel_export.h"

#include <cstdio>

#include "apps/measurement/results/bmp_codec.h"
#include "apps/measurement/results/excel_dispatch.h"
#include "apps/measurement/results/measure_statistics.h"
#include "apps/measurement/results/record_text.h"
#include "apps/measurement/results/result_strings.h"

namespace quantora {
namespace {

// Record columns of both exports: the type name, then the valid result texts.
bool WriteRecordRow(CExcelDispatch& excel, const tMeasureOut& rec, int32_t row, int32_t maxLines) {
  bool ok = true;
  if (rec.TypeName.Valid != 0) ok = excel.SetCellText(RecordText(rec.TypeName.Name), row, 1);
  // Null lines or a negative count write no result cells; maxLines caps the columns, INT32_MAX in
  // the view export and four in the statistics one.
  const int32_t lines = rec.Lines == nullptr ? 0 : std::min(rec.LineCount, maxLines);
  for (int32_t i = 0; ok && i < lines; ++i) {
    // An invalid line leaves its cell empty but keeps its column, so line i always stays in column
    // i + 2.
    if (rec.Lines[i].Valid != 0) ok = excel.SetCellText(RecordText(rec.Lines[i].Text), row, i + 2);
  }
  return ok;
}

ExcelExportResult Finish(CExcelDispatch& excel, bool filled) {
  // Save is skipped after any failed step, so a half-filled workbook never reaches the disk.
  const bool written = filled && excel.Save() == qz::excel::EXCEL_OK;
  excel.CloseWorkbook();
  return written ? ExcelExportResult::kWritten : ExcelExportResult::kWriteFailed;
}

}  // namespace

std::string ScaleText(double pixelsPerUnit, const std::string& unit) {
  const std::string scale = ResultString(kIdsScale);
  // This first call only measures: if the scale string is "Scale", then 10 and "mm" give 23, the
  // length of "Scale: 10.0000 Pixel/mm".
  const int n = std::snprintf(nullptr, 0, "%s: %.4f Pixel/%s", scale.c_str(), pixelsPerUnit, unit.c_str());
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The size + 1 lets snprintf place its terminator in the string's own closing null.
  std::snprintf(text.data(), text.size() + 1, "%s: %.4f Pixel/%s", scale.c_str(), pixelsPerUnit, unit.c_str());
  return text;
}

ExcelExportResult ExportToExcel(const std::string& path, const ExcelExportSource& source) {
  CExcelDispatch excel;
  if (!excel.StartWorkbook(path)) return ExcelExportResult::kNotStarted;
  bool ok = excel.OpenSheet() && excel.SetSheetName(ResultString(kIdsMeasurementRecord));
  // Title row.
  ok = ok && excel.MergeCells(1, 1, 12) && excel.SetTitleFont() && excel.SetBold(1) &&
       excel.CenterVertically("A1", "A1") && excel.CenterHorizontally("A1", "A1") && excel.SetBorders("A1", "L1") &&
       excel.SetCellText(ResultString(kIdsMeasurementResult), 1, 1);
  // Free header cells, two columns each.
  for (int32_t c = 1; ok && c <= 11; c += 2) {
    // c runs 1, 3, ..., 11: six merged pairs, A:B to K:L, under the twelve-column title.
    ok = excel.MergeCells(2, c, 2) && excel.SetCellText(ResultString(kIdsCustomize), 2, c);
  }
  ok = ok && excel.SetBorders("A2", "L2");
  // The measured picture, handed over as BMP bytes made in memory.
  int32_t row = 3;
  if (ok && source.measuredPicture != nullptr && !source.measuredPicture->Empty()) {
    std::vector<uint8_t> bmp = EncodeBmp(*source.measuredPicture);
    int32_t width = 0;
    int32_t height = 0;
    // A failed encoding or insertion, or an unknown row height, leaves row at 3 without failing
    // the export; the RowHeight check also keeps the division below from dividing by zero.
    if (!bmp.empty() && excel.RowHeight() > 0 &&
        excel.InsertPicture(std::move(bmp), source.measuredPicture->width, source.measuredPicture->height, "A3", "A3",
                            &width, &height)) {
      // A picture 300 points high with 15-point rows puts the data header at row 24.
      row = height / excel.RowHeight() + 4;
    }
  }
  ok = ok && excel.MergeCells(row, 1, 2) && excel.SetBold(row) &&
       excel.SetCellText(ResultString(kIdsMeasurementData), row, 1) &&
       excel.SetCellText(ScaleText(source.pixelsPerUnit, source.unit), row, 3);
  for (int32_t i = 0; ok && source.records != nullptr && i < source.count; ++i) {
    // Every record takes its row, also when nothing is written in it.
    ok = WriteRecordRow(excel, source.records[i], row + 1 + i, INT32_MAX);
  }
  return Finish(excel, ok);
}

ExcelExportResult ExportStatisticsToExcel(const std::string& path, const std::vector<OwnedMeasureOut>& records) {
  CExcelDispatch excel;
  if (!excel.StartWorkbook(path)) return ExcelExportResult::kNotStarted;
  bool ok = excel.OpenSheet() && excel.SetSheetName(ResultString(kIdsMeasurementRecord));
  ok = ok && excel.SetCellText(ResultString(kIdsMeasurementType), 1, 1);
  for (int32_t i = 0; ok && i < static_cast<int32_t>(kStatisticsFeatures); ++i) {
    ok = excel.SetCellText(FeatureName(static_cast<size_t>(i)), 1, i + 2);
  }
  const uint32_t statHeaders[] = {kIdsMinimum, kIdsMaximum, kIdsAverage, kIdsVariance};
  for (int32_t i = 0; ok && i < 4; ++i) ok = excel.SetCellText(ResultString(statHeaders[i]), 1, 8 + i);
  ok = ok && excel.SetBold(1) && excel.SetBorders("A1", "E1") && excel.SetBorders("G1", "K1");
  for (size_t i = 0; ok && i < records.size(); ++i) {
    // Records start at row 2 and fill columns A to E, leaving F empty before the statistics list
    // at G.
    ok = WriteRecordRow(excel, records[i].Record(), static_cast<int32_t>(i) + 2, static_cast<int32_t>(kStatisticsFeatures));
  }
  const std::vector<FeatureStatistics> stats = ComputeStatistics(records);
  // Statistics rows also start at row 2, one per feature row, beside the record rows.
  for (size_t i = 0; ok && i < stats.size(); ++i) {
    const int32_t row = static_cast<int32_t>(i) + 2;
    ok = excel.SetCellText(FeatureName(i), row, 7);
    const std::array<std::string, 4> cells = StatisticsCells(stats[i]);
    for (int32_t c = 0; ok && c < 4; ++c) {
      if (!cells[c].empty()) ok = excel.SetCellText(cells[c], row, 8 + c);
    }
  }
  return Finish(excel, ok);
}

}  // namespace quantora
