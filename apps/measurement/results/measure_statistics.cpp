/*
 * Computes the statistics pane's per-feature figures in two passes over the records: the first
 * gathers the minimum, maximum, count and sum of each position's valid values, and the second sums
 * the squared deviations from the averages the first pass produced. ForEachValidValue gives both
 * passes the same positions and values. StatisticsCells and FeatureName turn the result into cell
 * texts.
 */
#include "apps/measurement/results/measure_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "apps/measurement/results/result_strings.h"

namespace quantora {
namespace {

// Calls fn(position, value) for each valid line within the covered positions.
template <typename Fn>
void ForEachValidValue(const OwnedMeasureOut& record, Fn fn) {
  const tMeasureOut& rec = record.Record();
  const size_t lines = std::min<size_t>(record.Lines().size(), kStatisticsFeatures);
  // A position counts only when it is below four, within the owned lines and within the record's
  // LineCount.
  for (size_t i = 0; i < lines && static_cast<int32_t>(i) < rec.LineCount; ++i) {
    const MeasureResultLine& line = record.Lines()[i];
    if (line.Valid != 0) fn(i, line.Value);
  }
}

}  // namespace

std::vector<FeatureStatistics> ComputeStatistics(const std::vector<OwnedMeasureOut>& records) {
  std::array<FeatureStatistics, kStatisticsFeatures> stats{};
  std::array<double, kStatisticsFeatures> sum{};
  for (FeatureStatistics& s : stats) {
    s.minimum = std::numeric_limits<double>::max();
    // These are sentinels that any first value replaces, negative values included.
    s.maximum = std::numeric_limits<double>::lowest();
  }
  size_t rows = 0;
  for (const OwnedMeasureOut& record : records) {
    ForEachValidValue(record, [&](size_t i, double v) {
      stats[i].minimum = std::min(stats[i].minimum, v);
      stats[i].maximum = std::max(stats[i].maximum, v);
      stats[i].count += 1;
      sum[i] += v;
    });
    // Rows follow line counts, valid or not, and a negative count counts as none: records of 2 and
    // 5 lines give 4 rows.
    rows = std::max(rows, std::min(kStatisticsFeatures, static_cast<size_t>(std::max(record.Record().LineCount, 0))));
  }
  std::array<double, kStatisticsFeatures> squares{};
  for (size_t i = 0; i < kStatisticsFeatures; ++i) {
    if (stats[i].count > 0) stats[i].average = sum[i] / static_cast<double>(stats[i].count);
  }
  for (const OwnedMeasureOut& record : records) {
    ForEachValidValue(record, [&](size_t i, double v) {
      const double d = v - stats[i].average;
      squares[i] += d * d;
    });
  }
  std::vector<FeatureStatistics> out;
  for (size_t i = 0; i < rows; ++i) {
    FeatureStatistics s = stats[i];
    if (s.count > 0) {
      // This is the population deviation, divided by count: values 1 and 3 give average 2, squares
      // 2 and spread 1.
      s.spread = std::sqrt(squares[i] / static_cast<double>(s.count));
    } else {
      // A row with no valid value is all zeros, not the sentinels.
      s = FeatureStatistics{};
    }
    out.push_back(s);
  }
  return out;
}

std::array<std::string, 4> StatisticsCells(const FeatureStatistics& stats) {
  std::array<std::string, 4> cells;
  if (stats.count == 0) return cells;
  const double values[4] = {stats.minimum, stats.maximum, stats.average, stats.spread};
  for (size_t i = 0; i < 4; ++i) {
    char text[512];
    std::snprintf(text, sizeof text, "%.3f", values[i]);
    cells[i] = text;
  }
  return cells;
}

std::string FeatureName(size_t position) {
  return ResultString(kIdsFeature) + std::to_string(position + 1);
}

}  // namespace quantora
