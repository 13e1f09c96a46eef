#include "control/bayer_downscale.h"

namespace {

constexpr int64_t kOne = 4096;  // 1.0 in the 12-bit weights

// Cell index and weight of target cell i for a source of `cells` cells at `scale`
// source cells per target cell. The last usable cell is cells - 1 with no
// neighbour, so its weight is 1.0 and the neighbour is never read.
void CellAndWeight(int32_t i, double scale, int32_t lastCell, int32_t* cell, int32_t* weight) {
  const double position = i * scale;
  int32_t c = static_cast<int32_t>(position);
  double fraction = position - c;
  if (c >= lastCell) {
    c = lastCell;
    fraction = 0.0;
  }
  *cell = c;
  *weight = static_cast<int32_t>((1.0 - fraction) * kOne);
}

}  // namespace

bool BayerDownscaler::Run(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t targetWidth,
                          int32_t targetHeight) {
  if (src == nullptr || dst == nullptr || width < 2 || height < 2 || targetWidth < 2 || targetHeight < 2 ||
      (targetWidth & 1) != 0 || (targetHeight & 1) != 0) {
    return false;
  }
  const size_t stride = static_cast<size_t>(width);
  const double sx = static_cast<double>(width) / targetWidth;
  const double sy = static_cast<double>(height) / targetHeight;
  const int32_t lastColumn = (width - 2) / 2;
  const int32_t lastRow = (height - 2) / 2;
  const int32_t cellColumns = targetWidth / 2;
  const int32_t cellRows = targetHeight / 2;

  if (mColumn.size() < static_cast<size_t>(cellColumns)) {
    mColumn.resize(static_cast<size_t>(cellColumns));
    mWeight.resize(static_cast<size_t>(cellColumns));
  }
  for (int32_t j = 0; j < cellColumns; ++j) CellAndWeight(j, sx, lastColumn, &mColumn[j], &mWeight[j]);

  for (int32_t i = 0; i < cellRows; ++i) {
    int32_t r = 0, b = 0;
    CellAndWeight(i, sy, lastRow, &r, &b);
    const int64_t bNext = kOne - b;
    for (int dy = 0; dy < 2; ++dy) {
      const uint8_t* row = src + (2 * static_cast<size_t>(r) + dy) * stride;
      const uint8_t* rowNext = bNext != 0 ? row + 2 * stride : nullptr;
      uint8_t* out = dst + (2 * static_cast<size_t>(i) + dy) * static_cast<size_t>(targetWidth);
      for (int32_t j = 0; j < cellColumns; ++j) {
        const int64_t a = mWeight[j];
        const int64_t aNext = kOne - a;
        const size_t x = 2 * static_cast<size_t>(mColumn[j]);
        for (int dx = 0; dx < 2; ++dx) {
          // A sample whose weight is 0 lies past the frame's edge and is not read.
          int64_t left = b * row[x + dx];
          if (rowNext != nullptr) left += bNext * rowNext[x + dx];
          int64_t right = 0;
          if (aNext != 0) {
            right = b * row[x + 2 + dx];
            if (rowNext != nullptr) right += bNext * rowNext[x + 2 + dx];
          }
          out[2 * j + dx] = static_cast<uint8_t>((a * left + aNext * right) >> 24);
        }
      }
    }
  }
  return true;
}
