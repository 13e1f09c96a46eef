#pragma once
// The library's internal records of a pen: its measured values, its data, its
// queued changes and what lies under the cursor.
#include <cstdint>
#include <vector>

#include "measure/measure_records.h"

namespace qz::measure {

// Index of a measured item inside MeasureBlock.
enum MeasureItemId : int {
  MEASURE_LENGTH = 0,
  MEASURE_DISTANCE = 1,
  MEASURE_AREA = 2,
  MEASURE_ANGLE = 3,
  MEASURE_RADIUS = 4,
  MEASURE_ARC_LENGTH = 5,
  MEASURE_CIRCUMFERENCE = 6,
  MEASURE_LONG_AXIS = 7,
  MEASURE_SHORT_AXIS = 8,
  MEASURE_X = 9,
  MEASURE_Y = 10,
  MEASURE_WIDTH = 11,
  MEASURE_HEIGHT = 12,
  MEASURE_TEXT = 13,
  MEASURE_ARC_HEIGHT = 14,
  MEASURE_TOP_LEFT_X = 15,
  MEASURE_TOP_LEFT_Y = 16,
};
constexpr int kMeasureItemCount = 17;

enum DragKind : int { DRAG_NONE = -1, DRAG_POINT = 1, DRAG_ZONE = 2, DRAG_WORD = 3 };

enum DrawSta : int { DRAW_STA_IDLE = 0, DRAW_STA_PLACING = 1, DRAW_STA_DONE = 2 };

struct MeasureItem {
  char16_t Label[32];
  double Value;  // in units
  int32_t Valid;
};

struct MeasureBlock {
  MeasureCoordLine Coord;  // Text holds the label
  PenTypeName TypeName;
  MeasureItem Items[kMeasureItemCount];
  // Bit i is set exactly when Items[i].Valid is, so the valid items are found
  // without reading the others (SetItem keeps the two together).
  uint32_t ValidItems;
};

inline void SetItem(MeasureBlock& b, int id, double value) {
  b.Items[id].Value = value;
  b.Items[id].Valid = 1;
  b.ValidItems |= 1u << id;
}
inline bool ItemValid(const MeasureBlock& b, int id) { return ((b.ValidItems >> id) & 1u) != 0; }

struct PenBounds {
  double Left;
  double Top;
  double Right;
  double Bottom;
};

// Everything about a pen except its point lists.
struct PenData {
  uint8_t Type = 0;
  PenBounds Bounds{};
  MeasurePen* Pen = nullptr;
  int32_t Complete = 0;
  int32_t Deleted = 0;
  PenAttribute Attr{};
  // The label's anchor and extent sit beside the flags the hover scan reads.
  MeasurePoint WordsPt{};
  double WordsW = 0.0;
  double WordsH = 0.0;
  MeasureBlock Measure{};
  CanvasAttribute Canvas{};
  char16_t UnitName[128]{};
  double Scale = 0.0;
  char16_t MarkText[32]{};
  std::vector<int32_t> Refs;  // indexes in mPens of an Object distance pen's references
  int32_t Drawn = 0;
};

using PointList = std::vector<MeasurePoint>;

struct PenCommand {
  int32_t Command = 1;
  int32_t PenIndex = 0;
  PenAttribute Attr{};
  int32_t Pending = 1;
};

enum HighlightKind : int32_t { HIGHLIGHT_ON = 1, HIGHLIGHT_OFF = 2 };

struct HighlightCommand {
  int32_t PenIndex = 0;
  int32_t Command = HIGHLIGHT_ON;
  int32_t Active = 1;
};

struct PickState {
  int32_t Index = -1;
  double Distance = 0.0;
  int32_t Picked = 0;
  int32_t WordsHit = 0;
};

}  // namespace qz::measure

// A pen: its address is its handle.
struct MeasurePen {
  qz::measure::PointList Points;     // in placing order
  qz::measure::PenData Data;
  qz::measure::PointList KeyPoints;  // derived from the points by type
};
