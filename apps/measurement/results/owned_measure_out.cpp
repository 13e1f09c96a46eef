/*
 * Keeps the record's Lines and Points aimed at the vectors this object owns. Every constructor
 * except the default one, each assignment and Assign end in Relink, which takes both pointers and
 * both counts from the vectors again after they have been copied or moved.
 */
#include "apps/measurement/results/owned_measure_out.h"

#include <cstring>
#include <utility>

namespace quantora {

OwnedMeasureOut::OwnedMeasureOut() {
  // This gives null pointers and zero counts, which already match the empty vectors.
  std::memset(&record_, 0, sizeof record_);
}

OwnedMeasureOut::OwnedMeasureOut(const tMeasureOut& record) : record_(record) {
  if (record.Lines != nullptr && record.LineCount > 0) {
    // The caller's arrays are copied; Relink then drops the caller's pointers.
    lines_.assign(record.Lines, record.Lines + record.LineCount);
  }
  if (record.Points != nullptr && record.PointCount > 0) {
    points_.assign(record.Points, record.Points + record.PointCount);
  }
  Relink();
}

OwnedMeasureOut::OwnedMeasureOut(const OwnedMeasureOut& other)
    : record_(other.record_), lines_(other.lines_), points_(other.points_) {
  Relink();
}

OwnedMeasureOut::OwnedMeasureOut(OwnedMeasureOut&& other) noexcept
    : record_(other.record_), lines_(std::move(other.lines_)), points_(std::move(other.points_)) {
  Relink();
  // The moved-from object is relinked to its own vectors, so it is never left pointing into this
  // object's arrays.
  other.Relink();
}

OwnedMeasureOut& OwnedMeasureOut::operator=(const OwnedMeasureOut& other) {
  if (this != &other) {
    record_ = other.record_;
    lines_ = other.lines_;
    points_ = other.points_;
    Relink();
  }
  return *this;
}

OwnedMeasureOut& OwnedMeasureOut::operator=(OwnedMeasureOut&& other) noexcept {
  if (this != &other) {
    record_ = other.record_;
    lines_ = std::move(other.lines_);
    points_ = std::move(other.points_);
    Relink();
    other.Relink();
  }
  return *this;
}

void OwnedMeasureOut::Assign(const tMeasureOut& record, std::vector<MeasureResultLine> lines,
                             std::vector<MeasurePoint> points) {
  record_ = record;
  lines_ = std::move(lines);
  points_ = std::move(points);
  Relink();
}

void OwnedMeasureOut::Relink() {
  record_.Lines = lines_.empty() ? nullptr : lines_.data();
  // The counts come from the vectors, so the counts in an assigned record are replaced too.
  record_.LineCount = static_cast<int32_t>(lines_.size());
  record_.Points = points_.empty() ? nullptr : points_.data();
  record_.PointCount = static_cast<int32_t>(points_.size());
}

}  // namespace quantora
