#pragma once
// The file form of a pen's measure record: the 544-byte tMeasureOut with 32-bit
// pointer fields, followed in a project file by its result lines (272 bytes
// each) and its points (16 bytes each). Those two records have no pointers and
// are stored as they lie in memory.
#include <cstddef>
#include <cstdint>

#include "measure/measure_records.h"

namespace qz::measure {

constexpr size_t kMeasureOutFileSize = 544;
constexpr size_t kResultLineFileSize = sizeof(MeasureResultLine);
constexpr size_t kPointFileSize = sizeof(MeasurePoint);

// The handle and array pointers are written as 0: they mean nothing outside the
// process (and would show heap addresses in the file).
void EncodeMeasureOut(const tMeasureOut& rec, uint8_t* out);
// Reads 544 bytes (false when fewer are given). Pen, Lines and Points come back
// null; the counts are as stored, for the caller to check against what follows.
bool DecodeMeasureOut(const uint8_t* data, size_t size, tMeasureOut* rec);

}  // namespace qz::measure
