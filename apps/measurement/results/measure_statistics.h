#pragma once
// The figures of the statistics pane: per result position ("feature") of the
// collected records, the minimum, maximum, average and the population standard
// deviation of the valid values. Plain data, so the pane and its tests share it.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "apps/measurement/results/owned_measure_out.h"

namespace quantora {

// Result positions the statistics cover (Feature1 to Feature4).
constexpr size_t kStatisticsFeatures = 4;

struct FeatureStatistics {
  size_t count = 0;  // valid values
  double minimum = 0.0;
  double maximum = 0.0;
  double average = 0.0;
  double spread = 0.0;  // square root of the mean squared deviation
};

// One entry per feature row: as many as the most result lines of any record
// (valid or not), at most four. Values are the lines' Value of lines marked
// valid; the maximum starts below every value, so negative values count.
std::vector<FeatureStatistics> ComputeStatistics(const std::vector<OwnedMeasureOut>& records);

// The four cells of a feature row ("%.3f" each); all empty for a feature with no
// valid value, which has no minimum or maximum to show.
std::array<std::string, 4> StatisticsCells(const FeatureStatistics& stats);

// "Feature" followed by position + 1, the row and column name of a feature.
std::string FeatureName(size_t position);

}  // namespace quantora
