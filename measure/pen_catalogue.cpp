/*
 * Holds the fixed catalogue of pen types and builds what the host sees of it. kTypes, kGuids and
 * kIconShapes are parallel arrays in one catalogue order, so entry i of each belongs to the same
 * type; reordering one without the others mismatches names, GUIDs and icons. The icons are
 * rendered into 16 x 16 pixel buffers once, on the first call to Icons, and the PenIcon records
 * point into those buffers from then on. BuildPenCatalogue fills one PenTypeInfo per type from the
 * three tables, with names in the chosen language.
 */
#include "measure/pen_catalogue.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "measure/measure_strings.h"
#include "measure/text16.h"

namespace qz::measure {
namespace {

// PenTypeIcon finds a type by its type field here, then takes the icon at the same position, so
// positions must match kIconShapes.
constexpr PenTypeDef kTypes[kPenTypeCount] = {
    {PEN_TYPE_LINE, IDS_LINE, IDS_LINE, PEN_GROUP_LINE, 104},
    {PEN_TYPE_PARALLEL_LINE, IDS_PARALLEL_LINE, IDS_LINE, PEN_GROUP_LINE, 106},
    {PEN_TYPE_PERPENDICULAR, IDS_PERPENDICULAR, IDS_LINE, PEN_GROUP_LINE, 107},
    {PEN_TYPE_CROSSHAIR, IDS_CROSSHAIR, IDS_LINE, PEN_GROUP_LINE, 108},
    {PEN_TYPE_POLYLINE, IDS_POLYLINE, IDS_LINE, PEN_GROUP_LINE, 105},
    {PEN_TYPE_RECTANGLE, IDS_RECTANGLE, IDS_POLYGON, PEN_GROUP_POLYGON, 109},
    {PEN_TYPE_POLYGON, IDS_POLYGON, IDS_POLYGON, PEN_GROUP_POLYGON, 118},
    {PEN_TYPE_TWO_DOT_CIRCLE, IDS_TWO_DOT_CIRCLE, IDS_ARC, PEN_GROUP_ARC, 112},
    {PEN_TYPE_THREE_DOT_CIRCLE, IDS_THREE_DOT_CIRCLE, IDS_ARC, PEN_GROUP_ARC, 113},
    {PEN_TYPE_THREE_DOT_ARC, IDS_THREE_DOT_ARC, IDS_ARC, PEN_GROUP_ARC, 114},
    {PEN_TYPE_ELLIPSE, IDS_ELLIPSE, IDS_ARC, PEN_GROUP_ARC, 115},
    {PEN_TYPE_INCLUDED_ANGLE, IDS_INCLUDED_ANGLE, IDS_ANGLE, PEN_GROUP_ANGLE, 111},
    {PEN_TYPE_MARK_ARROW, IDS_MARK_ARROW, IDS_MARK, PEN_GROUP_MARK, 116},
    {PEN_TYPE_MARK_TEXT, IDS_MARK_TEXT, IDS_MARK, PEN_GROUP_MARK, 117},
    {PEN_TYPE_OBJECT_DISTANCE, IDS_OBJECT_DISTANCE, IDS_EXTENDED_FUNCTION, PEN_GROUP_EXTENDED, 119},
};

// Laid out as the four usual GUID fields, which BuildPenCatalogue prints one by one.
struct GuidValue {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

// One fixed GUID per type, in catalogue order.
constexpr GuidValue kGuids[kPenTypeCount] = {
    {0x5F609545, 0x4E70, 0x4AB6, {0x86, 0x3C, 0xE6, 0x43, 0x32, 0xAD, 0x89, 0x18}},
    {0x05BF380E, 0xA35A, 0x4B2F, {0xAE, 0x18, 0xBA, 0x85, 0xDB, 0xA0, 0x96, 0x51}},
    {0x3A9D4697, 0x57AA, 0x4FAA, {0xA6, 0xC6, 0x22, 0x31, 0xA1, 0xA7, 0x48, 0xF2}},
    {0x147586DA, 0x7068, 0x4F53, {0x96, 0x5C, 0xB9, 0x42, 0x2E, 0xD0, 0x74, 0x9E}},
    {0xC771A8A3, 0x4B88, 0x4198, {0x89, 0x2D, 0x01, 0x71, 0xB7, 0x5E, 0x16, 0xA1}},
    {0x64AE2C2E, 0x2067, 0x4AFB, {0x85, 0x6A, 0x78, 0xE0, 0x55, 0x30, 0x4F, 0xCC}},
    {0x7A9BBCCD, 0x2708, 0x4BC5, {0xAE, 0xB7, 0x12, 0xDA, 0x24, 0x05, 0x3C, 0x47}},
    {0x72C20747, 0xB05A, 0x4C93, {0x9B, 0xFB, 0xD2, 0x8A, 0xF7, 0xA2, 0x54, 0x69}},
    {0x41516381, 0x2829, 0x479F, {0x91, 0x9E, 0x55, 0x1C, 0x76, 0x71, 0x49, 0x99}},
    {0x65FCA47E, 0xF344, 0x4F83, {0x82, 0xBF, 0x74, 0x7B, 0xFA, 0x4A, 0xD9, 0xC2}},
    {0xD4E88816, 0xBF8E, 0x4670, {0x9E, 0xF4, 0x28, 0x96, 0x7D, 0x51, 0xC4, 0x5D}},
    {0x79337F0E, 0x3BEB, 0x4EF6, {0x98, 0x36, 0x89, 0x9C, 0x1A, 0x17, 0xDE, 0xC3}},
    {0xCCC342DA, 0x8816, 0x4822, {0xAA, 0x11, 0x9A, 0x6C, 0x53, 0x70, 0x7F, 0x49}},
    {0x391D3315, 0xFD0E, 0x462F, {0xB6, 0x77, 0xB7, 0xFF, 0x0C, 0xBB, 0xA9, 0x65}},
    {0x2EB0BDCA, 0x29C8, 0x475D, {0xAC, 0x54, 0xAF, 0x07, 0xEE, 0x0E, 0x5B, 0x22}},
};

// Icons are drawn once from a few shapes on a 16 x 16 grid: the figure in the
// ink colour and its handle points in the accent colour.
constexpr int kIconSize = 16;
constexpr uint32_t kInk = 0xFF2B579A;
constexpr uint32_t kAccent = 0xFFD83B01;

// kEnd is 0, so the unused tail of each IconShapes array, which is value-initialised, has kind
// kEnd and RenderIcon passes over it.
enum ShapeKind : char { kEnd = 0, kLine = 'L', kRect = 'R', kEllipse = 'E', kArc = 'A', kDot = 'D', kDash = 'S' };

struct IconShape {
  char kind;
  int a, b, c, d;  // line and dashed line: ends; rect and ellipse: box; arc: centre, radius, degrees span /
                   // 10 from 0; dot: centre
  int e = 0;       // arc: start in degrees
};

// At most eight shapes per icon; a longer initialiser does not compile.
constexpr int kMaxShapes = 8;
using IconShapes = std::array<IconShape, kMaxShapes>;

constexpr IconShapes kIconShapes[kPenTypeCount] = {
    // Line
    IconShapes{{{kLine, 2, 13, 13, 2}, {kDot, 2, 13, 0, 0}, {kDot, 13, 2, 0, 0}}},
    // Parallel line
    IconShapes{{{kLine, 1, 10, 10, 1}, {kLine, 5, 14, 14, 5}, {kDash, 5, 5, 9, 9}}},
    // Perpendicular
    IconShapes{{{kLine, 1, 13, 14, 13}, {kLine, 7, 2, 7, 13}, {kDot, 7, 2, 0, 0}, {kDot, 7, 13, 0, 0}}},
    // Crosshair
    IconShapes{{{kLine, 1, 7, 14, 7}, {kLine, 7, 1, 7, 14}, {kEllipse, 4, 4, 11, 11}, {kDot, 7, 7, 0, 0}}},
    // Polyline
    IconShapes{{{kLine, 1, 12, 5, 4}, {kLine, 5, 4, 10, 11}, {kLine, 10, 11, 14, 3}, {kDot, 5, 4, 0, 0},
                {kDot, 10, 11, 0, 0}}},
    // Rectangle
    IconShapes{{{kRect, 2, 4, 13, 11}, {kDot, 2, 4, 0, 0}, {kDot, 13, 11, 0, 0}}},
    // Polygon
    IconShapes{{{kLine, 7, 1, 14, 6}, {kLine, 14, 6, 11, 14}, {kLine, 11, 14, 3, 14}, {kLine, 3, 14, 1, 6},
                {kLine, 1, 6, 7, 1}}},
    // Two-dot circle
    IconShapes{{{kEllipse, 1, 1, 14, 14}, {kDot, 2, 11, 0, 0}, {kDot, 13, 4, 0, 0}}},
    // Three-dot circle
    IconShapes{{{kEllipse, 1, 1, 14, 14}, {kDot, 7, 1, 0, 0}, {kDot, 2, 11, 0, 0}, {kDot, 13, 11, 0, 0}}},
    // Three-dot arc
    IconShapes{{{kArc, 7, 10, 7, 18, 0}, {kDot, 1, 10, 0, 0}, {kDot, 7, 3, 0, 0}, {kDot, 14, 10, 0, 0}}},
    // Ellipse
    IconShapes{{{kEllipse, 1, 4, 14, 11}, {kDot, 1, 7, 0, 0}, {kDot, 14, 7, 0, 0}, {kDot, 7, 4, 0, 0}}},
    // Included angle
    IconShapes{{{kLine, 2, 13, 14, 13}, {kLine, 2, 13, 11, 2}, {kArc, 2, 13, 6, 5, 0}}},
    // Mark arrow
    IconShapes{{{kLine, 3, 12, 12, 3}, {kLine, 12, 3, 7, 3}, {kLine, 12, 3, 12, 8}}},
    // Mark text
    IconShapes{{{kLine, 3, 2, 12, 2}, {kLine, 7, 2, 7, 13}, {kLine, 8, 2, 8, 13}, {kLine, 5, 13, 10, 13}}},
    // Object distance
    IconShapes{{{kRect, 1, 1, 5, 5}, {kEllipse, 10, 10, 14, 14}, {kDash, 3, 3, 12, 12}}},
};

// Pixels outside the 16 x 16 grid are dropped, so shapes may run off the edge.
void Plot(uint32_t* px, int x, int y, uint32_t colour) {
  if (x >= 0 && y >= 0 && x < kIconSize && y < kIconSize) px[y * kIconSize + x] = colour;
}

// Integer line stepping with an error term that moves x, y or both on each step, ending exactly on
// (x1, y1). Dashed lines plot steps in pairs: steps 0 and 1 are drawn, 2 and 3 skipped, 4 and 5
// drawn.
void PlotLine(uint32_t* px, int x0, int y0, int x1, int y1, uint32_t colour, bool dashed) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (int step = 0;; ++step) {
    if (!dashed || (step / 2) % 2 == 0) Plot(px, x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Samples 257 angles from fromDeg to fromDeg + spanDeg and plots each rounded point. y is
// subtracted because rows grow downward, so positive angles turn counter-clockwise. For example,
// centre (7, 10), radius 7 and 0 to 180 degrees runs from (14, 10) over (7, 3) to (0, 10).
void PlotArc(uint32_t* px, double cx, double cy, double rx, double ry, double fromDeg, double spanDeg) {
  for (int i = 0; i <= 256; ++i) {
    const double t = (fromDeg + spanDeg * i / 256.0) * 3.14159265358979323846 / 180.0;
    Plot(px, static_cast<int>(std::lround(cx + rx * std::cos(t))), static_cast<int>(std::lround(cy - ry * std::sin(t))),
         kInk);
  }
}

std::vector<uint32_t> RenderIcon(const IconShapes& shapes) {
  std::vector<uint32_t> px(kIconSize * kIconSize, 0);
  for (const IconShape& s : shapes) {
    switch (s.kind) {
      case kLine:
      case kDash:
        PlotLine(px.data(), s.a, s.b, s.c, s.d, kInk, s.kind == kDash);
        break;
      case kRect:
        PlotLine(px.data(), s.a, s.b, s.c, s.b, kInk, false);
        PlotLine(px.data(), s.c, s.b, s.c, s.d, kInk, false);
        PlotLine(px.data(), s.c, s.d, s.a, s.d, kInk, false);
        PlotLine(px.data(), s.a, s.d, s.a, s.b, kInk, false);
        break;
      case kEllipse:
        // The ellipse inscribed in the box: box (1, 1)-(14, 14) gives centre (7.5, 7.5) and radii
        // 6.5.
        PlotArc(px.data(), (s.a + s.c) / 2.0, (s.b + s.d) / 2.0, (s.c - s.a) / 2.0, (s.d - s.b) / 2.0, 0, 360);
        break;
      case kArc:
        // The span is stored in tens of degrees, so d = 18 draws 180 degrees from the start e.
        PlotArc(px.data(), s.a, s.b, s.c, s.c, s.e, s.d * 10.0);
        break;
      case kDot:
        // A dot is a five-pixel plus, the centre and its four neighbours, in the accent colour.
        for (int y = -1; y <= 1; ++y) {
          for (int x = -1; x <= 1; ++x) {
            if (x == 0 || y == 0) Plot(px.data(), s.a + x, s.b + y, kAccent);
          }
        }
        break;
      default:
        break;
    }
  }
  return px;
}

struct IconSet {
  std::vector<uint32_t> pixels[kPenTypeCount];
  PenIcon icons[kPenTypeCount];
};

const IconSet& Icons() {
  // A function-local static is initialised once, on the first call, and C++ makes that
  // thread-safe. Returning s either elides the copy or moves it, and a moved vector keeps its
  // buffer, so the data pointers stored in icons point into set's pixels.
  static const IconSet set = [] {
    IconSet s;
    for (int i = 0; i < kPenTypeCount; ++i) {
      s.pixels[i] = RenderIcon(kIconShapes[i]);
      s.icons[i] = PenIcon{kIconSize, kIconSize, s.pixels[i].data()};
    }
    return s;
  }();
  return set;
}

}  // namespace

const PenTypeDef* PenTypeDefs() { return kTypes; }

// Types outside the catalogue give null; any other type gets the icon at its catalogue position.
const PenIcon* PenTypeIcon(int32_t type) {
  if (!IsCatalogueType(type)) return nullptr;
  for (int i = 0; i < kPenTypeCount; ++i) {
    if (kTypes[i].type == type) return &Icons().icons[i];
  }
  return nullptr;
}

// out must hold kPenTypeCount entries, and each is zeroed before filling, so fields not set here
// are 0. The language is read once and used for every name.
void BuildPenCatalogue(PenTypeInfo* out) {
  const bool english = MeasureLanguageIsEnglish();
  for (int i = 0; i < kPenTypeCount; ++i) {
    PenTypeInfo& e = out[i];
    std::memset(&e, 0, sizeof e);
    CopyText16(e.Name, MeasureString(kTypes[i].nameId, english));
    e.Type = kTypes[i].type;
    CopyText16(e.GroupName, MeasureString(kTypes[i].groupNameId, english));
    e.Group = kTypes[i].group;
    e.Shown = 1;
    e.Icon = &Icons().icons[i];
    const GuidValue& g = kGuids[i];
    // Prints the GUID in braced 8-4-4-4-12 upper-case hex form; snprintf truncates it if e.Guid is
    // too small.
    std::snprintf(e.Guid, sizeof e.Guid, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.data1), static_cast<unsigned>(g.data2), static_cast<unsigned>(g.data3),
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  }
}

}  // namespace qz::measure
