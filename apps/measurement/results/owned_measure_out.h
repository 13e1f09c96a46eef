#pragma once
// A program's own copy of a pen's measure record: the record whole, with its
// result lines and points in arrays the copy owns. The record's Lines and Points
// always point into those arrays (or are null when empty), also after the copy
// is copied or moved, so the record can be handed to the drawing library as it is.
#include <cstdint>
#include <vector>

#include "measure/measure_records.h"

namespace quantora {

class OwnedMeasureOut {
 public:
  OwnedMeasureOut();
  // Copies the record and the LineCount lines and PointCount points it points to
  // (a negative count or a null array counts as none).
  explicit OwnedMeasureOut(const tMeasureOut& record);
  OwnedMeasureOut(const OwnedMeasureOut& other);
  OwnedMeasureOut(OwnedMeasureOut&& other) noexcept;
  OwnedMeasureOut& operator=(const OwnedMeasureOut& other);
  OwnedMeasureOut& operator=(OwnedMeasureOut&& other) noexcept;

  // Takes the record's fields and arrays over from the given ones.
  void Assign(const tMeasureOut& record, std::vector<MeasureResultLine> lines, std::vector<MeasurePoint> points);

  const tMeasureOut& Record() const { return record_; }
  tMeasureOut& Record() { return record_; }
  const std::vector<MeasureResultLine>& Lines() const { return lines_; }
  const std::vector<MeasurePoint>& Points() const { return points_; }

 private:
  void Relink();
  tMeasureOut record_;
  std::vector<MeasureResultLine> lines_;
  std::vector<MeasurePoint> points_;
};

}  // namespace quantora
