#pragma once
// Measure records, pictures and units for the tests of project files,
// statistics and exports.
#include <cstring>
#include <string>
#include <vector>

#include "apps/measurement/results/owned_measure_out.h"
#include "apps/measurement/results/picture.h"
#include "apps/measurement/unit.h"

namespace qzt {

template <size_t N>
inline void SetText16(char16_t (&dst)[N], const std::u16string& text) {
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, text.data(), std::min(text.size(), N - 1) * sizeof(char16_t));
}

struct LineSpec {
  std::u16string text;
  double value;
  bool valid = true;
};

// A record with the given type name, result lines and points; Pen is the given
// number (a handle the tests only compare).
inline quantora::OwnedMeasureOut MakeRecord(const std::u16string& type, const std::vector<LineSpec>& lines,
                                            int pointCount = 2, uintptr_t pen = 1, int visible = 1) {
  tMeasureOut rec;
  std::memset(&rec, 0, sizeof rec);
  rec.Pen = reinterpret_cast<MeasurePen*>(pen);
  SetText16(rec.TypeName.Name, type);
  rec.TypeName.TypeId = 1;
  rec.TypeName.Valid = 1;
  rec.WordsPt = {12.5, 40.25};
  SetText16(rec.Coord.Text, u"Center point");
  rec.Coord.X = 3.5;
  rec.Coord.Y = 4.5;
  rec.Coord.Valid = 1;
  rec.Attr = PenAttribute{0x0000FF00u, 2, {0, 0, 0}, visible, 1};
  rec.Present = 1;
  std::vector<MeasureResultLine> out(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::memset(&out[i], 0, sizeof out[i]);
    SetText16(out[i].Text, lines[i].text);
    out[i].Value = lines[i].value;
    out[i].Valid = lines[i].valid ? 1 : 0;
  }
  std::vector<MeasurePoint> points;
  for (int i = 0; i < pointCount; ++i) points.push_back({10.0 + i, 20.0 + 2 * i});
  quantora::OwnedMeasureOut owned;
  owned.Assign(rec, std::move(out), std::move(points));
  return owned;
}

// A picture whose every pixel differs from its neighbours.
inline quantora::Picture MakePicture(int w, int h, int bits = 24) {
  quantora::Picture p;
  p.Allocate(w, h, bits);
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 7 + i / 13);
  return p;
}

inline std::vector<tMeasureOut> RawRecords(const std::vector<quantora::OwnedMeasureOut>& owned) {
  std::vector<tMeasureOut> raw;
  for (const auto& o : owned) raw.push_back(o.Record());
  return raw;
}

}  // namespace qzt
