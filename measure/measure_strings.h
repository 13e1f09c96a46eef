#pragma once
// The library's own string resources (ids 120 to 161 and the Mark-text
// dialog's texts) in English and Simplified Chinese. They are kept apart from the
// host's string tables, whose ids may overlap; the language is the system's
// (platform/strings).
#include <cstdint>
#include <string>

namespace qz::measure {

enum MeasureStringId : uint32_t {
  IDS_LINE = 120,
  IDS_PARALLEL_LINE = 121,
  IDS_PERPENDICULAR = 122,
  IDS_CROSSHAIR = 123,
  IDS_POLYLINE = 124,
  IDS_RECTANGLE = 125,
  IDS_POLYGON = 126,
  IDS_TWO_DOT_CIRCLE = 127,
  IDS_THREE_DOT_CIRCLE = 128,
  IDS_THREE_DOT_ARC = 129,
  IDS_ELLIPSE = 130,
  IDS_ARC = 131,
  IDS_ANGLE = 132,
  IDS_MARK_ARROW = 133,
  IDS_MARK_TEXT = 134,
  IDS_MARK = 135,
  IDS_OBJECT_DISTANCE = 136,
  IDS_EXTENDED_FUNCTION = 137,
  IDS_TEXT_TOO_LONG = 138,
  IDS_TEXT_INPUT_CAPTION = 139,
  IDS_TEXT_EMPTY = 140,
  IDS_OBJECT_NOT_SUPPORTED = 141,
  IDS_NO_MATCHING_OBJECT = 142,
  IDS_LENGTH = 143,
  IDS_DISTANCE = 144,
  IDS_AREA = 145,
  IDS_CENTER_POINT = 147,
  IDS_RADIUS = 148,
  IDS_CIRCUMFERENCE = 149,
  IDS_LONG_AXIS = 150,
  IDS_SHORT_AXIS = 151,
  IDS_X_COORDINATE = 152,
  IDS_Y_COORDINATE = 153,
  IDS_HEIGHT = 154,
  IDS_WIDTH = 155,
  IDS_ARC_HEIGHT = 156,
  IDS_TOP_LEFT_X = 157,
  IDS_ARC_LENGTH = 158,
  IDS_TOP_LEFT_Y = 159,
  IDS_INCLUDED_ANGLE = 161,
  // Texts of the Mark-text dialog (resource 101).
  IDS_DLG_MARK_TEXT_TITLE = 1101,
  IDS_DLG_MARK_TEXT_LABEL = 1102,
  IDS_DLG_MARK_TEXT_OK = 1103,
};

// Whether the system's language is English (else Simplified Chinese).
bool MeasureLanguageIsEnglish();
// The text of an id in one language; empty when unknown. The reference stays valid.
const std::u16string& MeasureString(uint32_t id, bool english);
// UTF-16 text of an id in the system's language; empty when unknown.
std::u16string LoadMeasureString(uint32_t id);
// The same in UTF-8.
std::string LoadMeasureStringUtf8(uint32_t id);

}  // namespace qz::measure
