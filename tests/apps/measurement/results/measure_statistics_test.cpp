// Statistics of the collected records: per feature minimum, maximum, average and
// the population standard deviation of the valid values.
#include <gtest/gtest.h>

#include "apps/measurement/results/measure_statistics.h"
#include "platform/strings/string_table.h"
#include "tests/apps/measurement/results_test_support.h"

namespace quantora {
namespace {

using qzt::LineSpec;
using qzt::MakeRecord;

// Gives each value its own record with a single line, so all the values fall under one feature.
std::vector<OwnedMeasureOut> OneFeature(std::initializer_list<double> values) {
  std::vector<OwnedMeasureOut> records;
  for (double v : values) records.push_back(MakeRecord(u"Line", {{u"L", v}}));
  return records;
}

using Cells = std::array<std::string, 4>;

// Each case lists the expected cells per feature as minimum, maximum, average and standard
// deviation, to three decimals.
TEST(MeasureStatistics, FiguresPerFeature) {
  struct Case {
    const char* what;
    std::vector<OwnedMeasureOut> records;
    std::vector<Cells> rows;
  } cases[] = {
      {"1, 2, 3", OneFeature({1, 2, 3}), {{"1.000", "3.000", "2.000", "0.816"}}},
      {"one record", OneFeature({4.25}), {{"4.250", "4.250", "4.250", "0.000"}}},
      {"all negative", OneFeature({-1, -2}), {{"-2.000", "-1.000", "-1.500", "0.500"}}},
      {"no records", {}, {}},
  };
  // A single value has deviation 0. For -1 and -2 the average is -1.5 and each value is 0.5 from
  // it, so the deviation is 0.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<FeatureStatistics> stats = ComputeStatistics(c.records);
    // One entry per line position across the records. With no records there are no rows at all.
    ASSERT_EQ(stats.size(), c.rows.size());
    for (size_t i = 0; i < stats.size(); ++i) EXPECT_EQ(StatisticsCells(stats[i]), c.rows[i]);
  }
}

// Feature a: values 1 and 3 give average 2, and each lies 1 from it, so the deviation is 1.
// Feature c scales the same numbers by 100.
TEST(MeasureStatistics, FeaturesKeepTheirOwnValuesAndInvalidLinesAreSkipped) {
  std::vector<OwnedMeasureOut> records;
  records.push_back(MakeRecord(u"Rect", {{u"a", 1.0}, {u"b", 10.0, false}, {u"c", 100.0}}));
  records.push_back(MakeRecord(u"Rect", {{u"a", 3.0}, {u"b", 20.0, false}, {u"c", 300.0}}));
  const std::vector<FeatureStatistics> stats = ComputeStatistics(records);
  // Three lines make three rows, valid or not; the second has no value to show.
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(StatisticsCells(stats[0]), (Cells{"1.000", "3.000", "2.000", "1.000"}));
  // Both values of b are invalid, so its entry exists but every cell is an empty string.
  EXPECT_EQ(StatisticsCells(stats[1]), Cells{});
  EXPECT_EQ(StatisticsCells(stats[2]), (Cells{"100.000", "300.000", "200.000", "100.000"}));
}

// The record has five lines, but only four features come back.
TEST(MeasureStatistics, AFifthLineIsNeitherShownNorCounted) {
  std::vector<OwnedMeasureOut> records;
  records.push_back(MakeRecord(u"Poly", {{u"1", 1}, {u"2", 2}, {u"3", 3}, {u"4", 4}, {u"5", 5}}));
  const std::vector<FeatureStatistics> stats = ComputeStatistics(records);
  ASSERT_EQ(stats.size(), 4u);
  // A maximum of 4 rather than 5 shows that the fifth line's value was not folded into the fourth
  // feature.
  EXPECT_EQ(stats[3].maximum, 4.0);
}

TEST(MeasureStatistics, FeatureNamesFollowTheLanguage) {
  qz::strings::SetLanguage(qz::strings::Language::English);
  // The index is zero-based: index 0 is named "Feature1".
  EXPECT_EQ(FeatureName(0), "Feature1");
  qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
  EXPECT_EQ(FeatureName(3), "特征4");
  // Restores the default so the Chinese setting does not leak into later tests.
  qz::strings::ResetLanguage();
}

// The third MakeRecord argument is the point count. Each copy, move or construction from a raw
// record must point Lines and Points at its own arrays.
TEST(OwnedMeasureOut, CopiesKeepTheirOwnArrays) {
  OwnedMeasureOut a = MakeRecord(u"Line", {{u"x", 1.0}}, 3);
  OwnedMeasureOut b = a;
  EXPECT_NE(b.Record().Lines, a.Record().Lines);
  EXPECT_EQ(b.Record().Lines, b.Lines().data());
  EXPECT_EQ(b.Record().Points, b.Points().data());
  OwnedMeasureOut c = std::move(b);
  EXPECT_EQ(c.Record().Points, c.Points().data());
  EXPECT_EQ(c.Record().PointCount, 3);
  // Building from a bare record copies the arrays it points at. d keeps the value but not c's
  // pointer.
  const OwnedMeasureOut d(c.Record());
  EXPECT_EQ(d.Lines()[0].Value, 1.0);
  EXPECT_NE(d.Record().Lines, c.Record().Lines);
}

}  // namespace
}  // namespace quantora
