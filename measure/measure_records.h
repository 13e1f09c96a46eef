#pragma once
// Records, enumerations and status codes that cross the boundary of the
// measurement drawing library. Records without pointers keep their byte layout
// (text is UTF-16 in char16_t arrays); records holding pointers are native, and
// the 544-byte file form of tMeasureOut has its own encoder and decoder
// (measure_out_codec.h).
#include <cstddef>
#include <cstdint>

struct MeasureContext;
struct MeasurePen;

// 0x00BBGGRR
typedef uint32_t COLORREF;

struct MeasurePoint {
  double X;  // canvas pixels
  double Y;
};
static_assert(sizeof(MeasurePoint) == 16);

struct PenAttribute {
  COLORREF Color;
  uint8_t Width;     // line width in pixels
  uint8_t Pad[3];    // copied with the record, never interpreted
  int32_t Visible;   // 1 drawn, 0 hidden
  int32_t ShowText;  // 1 label shown, 0 hidden
};
static_assert(sizeof(PenAttribute) == 16);
static_assert(offsetof(PenAttribute, Width) == 4);
static_assert(offsetof(PenAttribute, Visible) == 8);
static_assert(offsetof(PenAttribute, ShowText) == 12);

struct CanvasAttribute {
  int32_t Left;
  int32_t Top;
  int32_t Right;
  int32_t Bottom;
  double Width;   // zoomed picture width
  double Height;
};
static_assert(sizeof(CanvasAttribute) == 32);
static_assert(offsetof(CanvasAttribute, Width) == 16);

struct MeasureResultLine {
  char16_t Text[128];
  double Value;  // in units, 0 for a text line
  int32_t Valid;
  int32_t Reserved;
};
static_assert(sizeof(MeasureResultLine) == 272);
static_assert(offsetof(MeasureResultLine, Value) == 256);
static_assert(offsetof(MeasureResultLine, Valid) == 264);

struct MeasureCoordLine {
  char16_t Text[64];
  double X;  // in units
  double Y;
  int32_t Valid;
  int32_t Reserved;
};
static_assert(sizeof(MeasureCoordLine) == 152);
static_assert(offsetof(MeasureCoordLine, X) == 128);
static_assert(offsetof(MeasureCoordLine, Valid) == 144);

struct PenTypeName {
  char16_t Name[128];
  int32_t TypeId;
  int32_t Valid;
};
static_assert(sizeof(PenTypeName) == 264);
static_assert(offsetof(PenTypeName, TypeId) == 256);

// The measure record of one pen (native; its file form is 544 bytes).
struct tMeasureOut {
  int32_t Reserved0;             // always 0
  MeasurePen* Pen;               // the pen's handle
  PenTypeName TypeName;
  MeasurePoint WordsPt;          // top-left anchor of the label
  MeasureResultLine* Lines;      // library memory
  int32_t LineCount;             // at most 17
  MeasureCoordLine Coord;        // centre-point line
  PenAttribute Attr;
  int32_t Present;               // 1 while the pen exists
  MeasurePoint* Points;          // library memory
  int32_t PointCount;
  uint8_t Reserved[68];          // zero
};

// A pen-type icon: straight 32-bit ARGB pixels, row by row.
struct PenIcon {
  int32_t Width;
  int32_t Height;
  const uint32_t* Argb;
};

struct PenTypeInfo {
  char16_t Name[128];
  int32_t Type;
  char16_t GroupName[128];
  int32_t Group;
  int32_t Shown;  // always 1
  const PenIcon* Icon;
  char Guid[64];
};

struct PenTypeTable {
  PenTypeInfo* Types;  // library memory
  int32_t Count;       // 15
};

enum MeasurePenType : int32_t {
  PEN_TYPE_NONE = 0,
  PEN_TYPE_LINE = 1,
  PEN_TYPE_PARALLEL_LINE = 2,
  PEN_TYPE_PERPENDICULAR = 3,
  PEN_TYPE_CROSSHAIR = 4,
  PEN_TYPE_POLYLINE = 5,
  PEN_TYPE_RECTANGLE = 6,
  PEN_TYPE_POLYGON = 7,
  PEN_TYPE_TWO_DOT_CIRCLE = 8,
  PEN_TYPE_THREE_DOT_CIRCLE = 9,
  PEN_TYPE_THREE_DOT_ARC = 10,
  PEN_TYPE_ELLIPSE = 11,
  PEN_TYPE_INCLUDED_ANGLE = 12,
  PEN_TYPE_MARK_ARROW = 13,
  PEN_TYPE_MARK_TEXT = 14,
  PEN_TYPE_OBJECT_DISTANCE = 15,
  PEN_TYPE_UNIT_CONVERSION = 255,  // calibration line, not in the catalogue
};

enum PenTypeGroup : int32_t {
  PEN_GROUP_LINE = 0,
  PEN_GROUP_POLYGON = 1,
  PEN_GROUP_ARC = 2,
  PEN_GROUP_ANGLE = 3,
  PEN_GROUP_MARK = 4,
  PEN_GROUP_EXTENDED = 5,
};

enum MeasurePenState : int32_t {
  PEN_STATE_IDLE = -1,
  PEN_STATE_START = 1,
  PEN_STATE_DRAWING = 2,
  PEN_STATE_END = 3,
  PEN_STATE_CANCEL = 4,
  PEN_STATE_UPDATE = 5,
};

enum DrawGraphStatus : int32_t {
  DRAWGRAPH_STATUS_OK = 0,
  DRAWGRAPH_STATUS_NO_CONTEXT = -1,
  DRAWGRAPH_STATUS_NOT_INIT = -5,
  DRAWGRAPH_STATUS_BAD_ARGUMENT = -6,
  DRAWGRAPH_STATUS_NOTHING = -100,
  DRAWGRAPH_STATUS_DRAWN = -103,
  DRAWGRAPH_STATUS_UNCHANGED = -104,
  DRAWGRAPH_STATUS_PEN_CHOSEN = -105,
  DRAWGRAPH_STATUS_IDLE = -107,
  DRAWGRAPH_STATUS_BUSY = -108,
};

// The user value travels as a pointer-sized integer so a host can pass an object.
typedef void (*DrawGraphCallback)(MeasureContext* ctx, const tMeasureOut* records, int32_t count,
                                  int32_t penState, intptr_t user);
typedef void (*DrawGraphUnitCovCallback)(MeasureContext* ctx, double pixelLength, intptr_t user);
