#pragma once
// CUnit: a calibrated unit of length. A number of picture pixels equals a length
// in a named unit; their ratio is the pixels per unit (PPU). The settings file and
// the project files carry units as: string name, float64 pixel count, float64
// length, string unit, float64 PPU.
#include <string>

#include "apps/shared/archive_stream.h"

namespace quantora {

class CUnit {
 public:
  CUnit() = default;
  // A calibration with an empty name and the unit "Pixel".
  CUnit(double pixelCount, double length, double pixelsPerUnit)
      : mPixelCount(pixelCount), mLength(length), mPixelsPerUnit(pixelsPerUnit) {}

  void Serialize(qz::app::ArchiveWriter& out) const;
  // Reads the five members in order; false at the first that cannot be read (the
  // members read before it keep their new values).
  bool Serialize(qz::app::ArchiveReader& in);

  bool operator==(const CUnit&) const = default;

  std::string mName;            // the user's name of the unit set
  double mPixelCount = 100.0;   // picture pixels of the calibration
  double mLength = 100.0;       // the same distance in mUnit
  std::string mUnit = "Pixel";  // unit of length
  double mPixelsPerUnit = 1.0;  // picture pixels per one mUnit
};

}  // namespace quantora
