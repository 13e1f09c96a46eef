#pragma once
// The workbooks the measurement program exports: the measuring view's results
// with its measured picture ("Export Excel file"), and the statistics pane's two
// lists ("Export").
#include <cstdint>
#include <string>
#include <vector>

#include "apps/measurement/results/owned_measure_out.h"
#include "apps/measurement/results/picture.h"

namespace quantora {

struct ExcelExportSource {
  // The measured picture (picture, grid, rulers, scale bar and pens at zoom
  // 100); null when it could not be made, and the data then start at row 3.
  const Picture* measuredPicture = nullptr;
  double pixelsPerUnit = 1.0;  // of the view's current unit
  std::string unit = "Pixel";
  const tMeasureOut* records = nullptr;  // every live pen, in the library's order
  int32_t count = 0;
};

// The export's outcome, for the message the command shows.
enum class ExcelExportResult {
  kWritten,       // "Export successful"
  kNotStarted,    // no workbook could be started for the path: nothing written
  kWriteFailed,   // filling or writing failed: the target is as it was
};

// Sheet "Measurement record": title A1:L1, "Customize" pairs in row 2, the
// picture at A3, the data header at row r = picture height / row height + 4 (3
// without a picture), the scale, then one row per record.
ExcelExportResult ExportToExcel(const std::string& path, const ExcelExportSource& source);

// The text of the scale cell: "Scale: 10.0000 Pixel/mm".
std::string ScaleText(double pixelsPerUnit, const std::string& unit);

// Sheet "Measurement record" with the record list (type, Feature1-4) from A1 and
// the statistics list (feature, minimum, maximum, average, Variance) from G1.
ExcelExportResult ExportStatisticsToExcel(const std::string& path, const std::vector<OwnedMeasureOut>& records);

}  // namespace quantora
