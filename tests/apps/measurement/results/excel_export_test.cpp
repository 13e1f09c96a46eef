// Excel exports read back by an independent reader (openpyxl): sheet name,
// merged ranges, fonts, borders, the picture's anchor, the data rows and texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "apps/measurement/results/excel_dispatch.h"
#include "apps/measurement/results/excel_export.h"
#include "platform/strings/string_table.h"
#include "tests/apps/shared/app_test_support.h"
#include "tests/apps/measurement/results_test_support.h"
#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace quantora {
namespace {

using qzt::MakeRecord;

// The system's Python has openpyxl and PIL (the one first on PATH may not).
constexpr char kPython[] = "/usr/bin/python3";

// Prints one "key=value" line per fact the tests look at.
constexpr char kReader[] = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("sheets=" + "|".join(wb.sheetnames))
ws = wb.worksheets[0]
print("merged=" + "|".join(sorted(str(r) for r in ws.merged_cells.ranges)))
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            print("value:%s=%s" % (c.coordinate, c.value))
a1 = ws["A1"]
print("a1font=%s,%s" % (a1.font.sz, a1.font.b))
print("a1align=%s,%s" % (a1.alignment.horizontal, a1.alignment.vertical))
for cell in ("A1", "F1", "L1", "A2", "L2", "M1", "A3"):
    b = ws[cell].border
    print("border:%s=%s,%s,%s,%s" % (cell, b.left.style, b.right.style, b.top.style, b.bottom.style))
for img in ws._images:
    f = img.anchor._from
    print("image=%d,%d,%dx%d" % (f.row, f.col, img.width, img.height))
for r in range(1, 30):
    if ws.cell(row=r, column=1).font.b:
        print("bold=%d" % r)
)PY";

// Writes the reader script into the test's folder, runs it with the system Python on the workbook,
// and turns each "key=value" line of its output into a map entry. A failed run is only an EXPECT,
// so the test goes on with whatever facts were printed.
std::map<std::string, std::string> ReadBack(const std::string& path, const std::string& dir) {
  const std::string script = dir + "/read.py";
  std::ofstream(script) << kReader;
  const qz::testing::ToolResult r =
      qz::testing::RunTool(std::string(kPython) + " " + qz::testing::ShellQuote(script) + " " + qz::testing::ShellQuote(path));
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::map<std::string, std::string> facts;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first '=' splits the line, so a cell value that itself holds '=' stays whole in the
    // value.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    // A key seen before gets "#" and its value appended. For the bold rows 1 and 14 this gives
    // "bold" = "1" and "bold#14" = "14". A third line with the same key and value would overwrite
    // that second entry.
    if (facts.count(key) != 0) key += "#" + line.substr(eq + 1);  // repeated keys (bold rows)
    facts[key] = line.substr(eq + 1);
  }
  return facts;
}

class ExcelExport : public testing::Test {
 protected:
  // The language is fixed before the folder check so that expected texts are English. The test is
  // skipped, not failed, when no executable Python exists at kPython.
  void SetUp() override {
    qz::strings::SetLanguage(qz::strings::Language::English);
    ASSERT_TRUE(dir_.Ok());
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no system python";
  }
  // Undoes the language set in SetUp or in a test, so later tests start from the default.
  void TearDown() override { qz::strings::ResetLanguage(); }
  // Each test gets its own temporary folder, which holds the workbook and the reader script.
  qzt::ScopedTempDir dir_{"h37-excel"};
};

TEST_F(ExcelExport, SheetWithPictureAndRecords) {
  std::vector<OwnedMeasureOut> records;
  // The second line is built as not valid (the third LineSpec field is false); it is checked at
  // C15 below.
  records.push_back(MakeRecord(u"Line", {{u"Length: 2.000mm", 2.0}, {u"Angle: 1.0", 1.0, false}, {u"Dx: 3", 3.0}}));
  records.push_back(MakeRecord(u"Nameless", {{u"Area: 9", 9.0}}));
  // Marks the second record's type name as not valid; column A of its row must stay empty.
  records.back().Record().TypeName.Valid = 0;
  records.push_back(MakeRecord(u"测量", {}));  // a row with nothing but its type
  // source.records points into this vector, so it must live until the export has returned.
  const std::vector<tMeasureOut> raw = qzt::RawRecords(records);
  // 200 pixels high = 150 points; 150 / 15 + 4 = 14.
  const Picture picture = qzt::MakePicture(120, 200);
  // The picture's height decides where the data block starts (row 14 here, as worked out above).
  // The title and the row 2 labels come before it.
  ExcelExportSource source;
  source.measuredPicture = &picture;
  source.pixelsPerUnit = 10.0;
  source.unit = "mm";
  source.records = raw.data();
  // Must match the three records in raw; the exporter reads exactly this many.
  source.count = 3;
  const std::string path = dir_.File("out.xlsx");
  ASSERT_EQ(ExportToExcel(path, source), ExcelExportResult::kWritten);
  auto f = ReadBack(path, dir_.Path());
  EXPECT_EQ(f["sheets"], "Measurement record");
  // The reader sorts the range names as strings, which is why "A14:B14" comes before "A1:L1".
  EXPECT_EQ(f["merged"], "A14:B14|A1:L1|A2:B2|C2:D2|E2:F2|G2:H2|I2:J2|K2:L2");
  EXPECT_EQ(f["value:A1"], "Measurement result");
  // Size 32 and bold, as openpyxl reports them: a float size and a Python bool.
  EXPECT_EQ(f["a1font"], "32.0,True");
  EXPECT_EQ(f["a1align"], "center,center");
  // Borders as the reader sees merged ranges: the outline of each range (left,
  // right, top, bottom).
  EXPECT_EQ(f["border:A1"], "thin,thin,thin,thin");
  // F1 lies inside the A1:L1 title range, so only the range's top and bottom edges show there.
  EXPECT_EQ(f["border:F1"], "None,None,thin,thin");
  EXPECT_EQ(f["border:L1"], "None,thin,thin,thin");
  EXPECT_EQ(f["border:A2"], "thin,thin,thin,thin");
  EXPECT_EQ(f["border:L2"], "None,thin,thin,thin");
  // M1 lies just past the title range and has no border at all.
  EXPECT_EQ(f["border:M1"], "None,None,None,None");
  // Row 2 is six merged pairs of columns, each holding the same label.
  for (const char* cell : {"A2", "C2", "E2", "G2", "I2", "K2"}) EXPECT_EQ(f[std::string("value:") + cell], "Customize");
  // openpyxl's anchor row and column are zero-based, so (2, 0) is cell A3. The size is the
  // picture's own 120 x 200 pixels.
  EXPECT_EQ(f["image"], "2,0,120x200");
  EXPECT_EQ(f["value:A14"], "Measurement data:");
  EXPECT_EQ(f["value:C14"], "Scale: 10.0000 Pixel/mm");
  EXPECT_EQ(f["bold"], "1");
  EXPECT_EQ(f["bold#14"], "14");
  EXPECT_EQ(f["value:A15"], "Line");
  EXPECT_EQ(f["value:B15"], "Length: 2.000mm");
  // The invalid Angle line leaves C15 empty, yet Dx still lands in D15. Each line keeps its own
  // column whether it is valid or not.
  EXPECT_EQ(f.count("value:C15"), 0u);  // not valid
  EXPECT_EQ(f["value:D15"], "Dx: 3");
  EXPECT_EQ(f.count("value:A16"), 0u);  // type name not valid, row still taken
  EXPECT_EQ(f["value:B16"], "Area: 9");
  EXPECT_EQ(f["value:A17"], "测量");
  // No temporary beside the workbook.
  size_t files = 0;
  // read.py is left out of the count; the workbook must be the only other entry.
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) files += e.path().extension() != ".py";
  EXPECT_EQ(files, 1u);
}

// With no picture and no records, the data header moves up to row 3 and nothing follows it.
TEST_F(ExcelExport, WithoutPictureOrPensTheDataStartAtRowThree) {
  ExcelExportSource source;
  source.pixelsPerUnit = 1.0;
  source.unit = "Pixel";
  const std::string path = dir_.File("empty.xlsx");
  ASSERT_EQ(ExportToExcel(path, source), ExcelExportResult::kWritten);
  auto f = ReadBack(path, dir_.Path());
  EXPECT_EQ(f["value:A3"], "Measurement data:");
  EXPECT_EQ(f["value:C3"], "Scale: 1.0000 Pixel/Pixel");
  EXPECT_EQ(f.count("image"), 0u);
  EXPECT_EQ(f.count("value:A4"), 0u);
}

TEST_F(ExcelExport, ChineseTexts) {
  // Switched after SetUp's English; TearDown resets it.
  qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
  ExcelExportSource source;
  source.pixelsPerUnit = 2.5;
  source.unit = "mm";
  const std::string path = dir_.File("zh.xlsx");
  ASSERT_EQ(ExportToExcel(path, source), ExcelExportResult::kWritten);
  auto f = ReadBack(path, dir_.Path());
  EXPECT_EQ(f["sheets"], "测量记录");
  EXPECT_EQ(f["value:A1"], "测量结果");
  EXPECT_EQ(f["value:C3"], "比例: 2.5000 Pixel/mm");
}

TEST_F(ExcelExport, StatisticsListsSideBySide) {
  std::vector<OwnedMeasureOut> records;
  // u'0' + v gives the digits 1, 2 and 3, so the features are named "L1", "L2" and "L3".
  for (double v : {1.0, 2.0, 3.0}) records.push_back(MakeRecord(u"Line", {{u"L" + std::u16string(1, u'0' + v), v}}));
  const std::string path = dir_.File("stats.xlsx");
  ASSERT_EQ(ExportStatisticsToExcel(path, records), ExcelExportResult::kWritten);
  auto f = ReadBack(path, dir_.Path());
  // Row 1 holds the headers. The records fill rows 2 to 4 in columns A and B, and the statistics
  // block starts in column G.
  EXPECT_EQ(f["value:A1"], "Measurement type");
  EXPECT_EQ(f["value:B1"], "Feature1");
  EXPECT_EQ(f["value:K1"], "Variance");
  EXPECT_EQ(f["value:A4"], "Line");
  EXPECT_EQ(f["value:B4"], "L3");
  EXPECT_EQ(f["value:G2"], "Feature1");
  EXPECT_EQ(f["value:H2"], "1.000");
  EXPECT_EQ(f["value:I2"], "3.000");
  EXPECT_EQ(f["value:J2"], "2.000");
  // Population standard deviation of 1, 2 and 3: the squared deviations sum to 2, and sqrt(2 / 3)
  // rounds to 0.816.
  EXPECT_EQ(f["value:K2"], "0.816");
}

TEST_F(ExcelExport, AFailedExportLeavesTheTargetAsItWas) {
  // The target is a folder: the workbook is made beside it but cannot replace it.
  const std::string target = dir_.File("taken.xlsx");
  std::filesystem::create_directory(target);
  ExcelExportSource source;
  // No ReadBack runs here, so the folder should hold nothing but the target folder.
  EXPECT_EQ(ExportToExcel(target, source), ExcelExportResult::kWriteFailed);
  EXPECT_TRUE(std::filesystem::is_directory(target));
  size_t entries = 0;
  // Counts every entry other than the target, so any temporary left behind fails the test.
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) entries += e.path() != target;
  EXPECT_EQ(entries, 0u);
  // A folder that does not exist: nothing is started.
  EXPECT_EQ(ExportToExcel(dir_.File("none/x.xlsx"), source), ExcelExportResult::kNotStarted);
}

// A dispatcher whose workbook was never started refuses every call. Save reports failure as a
// nonzero value.
TEST(ExcelDispatch, NothingHappensBeforeTheWorkbookStarts) {
  CExcelDispatch excel;
  EXPECT_FALSE(excel.OpenSheet());
  EXPECT_FALSE(excel.SetCellText("x", 1, 1));
  EXPECT_FALSE(excel.MergeCells(1, 1, 2));
  EXPECT_FALSE(excel.CloseWorkbook());
  EXPECT_NE(excel.Save(), 0);
}

// Columns are base-26 letters, so L is 12. XFD and row 1048576 are the largest names accepted.
TEST(ExcelDispatch, CellNames) {
  int32_t row = 0;
  int32_t column = 0;
  ASSERT_TRUE(qz::excel::Workbook::ParseCell("L2", &row, &column));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 12);
  ASSERT_TRUE(qz::excel::Workbook::ParseCell("XFD1048576", &row, &column));
  EXPECT_EQ(column, 16384);
  // The bad names cover empty input, a missing row or column, row 0, lowercase letters, one past
  // either limit, trailing characters and four letters.
  for (const char* bad : {"", "A", "1", "A0", "a1", "XFE1", "A1048577", "A1x", "AAAA1"}) {
    EXPECT_FALSE(qz::excel::Workbook::ParseCell(bad, &row, &column)) << bad;
  }
}

}  // namespace
}  // namespace quantora
