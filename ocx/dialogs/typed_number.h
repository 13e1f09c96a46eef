#pragma once
// Numbers typed into the pages' edits are decimals shown in a larger unit than the
// camera takes (milliseconds for microseconds, multiples for thousandths, degrees
// for tenths); the camera gets the product, truncated.
#include <cstdint>

namespace qzocx {

// typed x scale, truncated toward zero and kept within the int32 range. A product
// that lies a rounding error below or above a whole number is that number: "0.29"
// x 100 is 28.999999999999996 in binary and means 29.
int32_t ScaleTyped(double typed, double scale);

}  // namespace qzocx
