#include "ocx/dialogs/typed_number.h"

#include <cmath>
#include <limits>

namespace qzocx {

int32_t ScaleTyped(double typed, double scale) {
  const double product = typed * scale;
  if (std::isnan(product)) return 0;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  if (product <= kLow) return std::numeric_limits<int32_t>::min();
  if (product >= kHigh) return std::numeric_limits<int32_t>::max();
  const double nearest = std::round(product);
  // A decimal and its scale meet in binary within a few units of the last place.
  const double tolerance = 1e-9 * std::fmax(1.0, std::fabs(product));
  const double whole = std::fabs(product - nearest) <= tolerance ? nearest : std::trunc(product);
  return static_cast<int32_t>(whole);
}

}  // namespace qzocx
