/*
 * Builds the text lines of a pen's label from its measured block and measures them with the label
 * font. LabelLines fixes which measurements appear and in what order. CalcWordsSize turns those
 * lines into the label box size stored in the pen, and MarkTextExtent measures a Mark text pen's
 * own text.
 */
#include "measure/label_text.h"

#include <algorithm>

#include "measure/text16.h"
#include "platform/gdi/dc.h"

namespace qz::measure {
namespace {

// Label lines hold at most 255 characters.
constexpr size_t kLineLimit = 255;

std::u16string Limit(std::u16string s) {
  // Cuts at 255 UTF-16 code units, not characters.
  if (s.size() > kLineLimit) s.resize(kLineLimit);
  return s;
}

std::u16string_view LabelOf(const MeasureItem& item) { return View16(item.Label); }

std::u16string ValueLine(const MeasureItem& item, std::u16string_view unit) {
  // Gives "label:value" followed by the unit, e.g. Width:<Fixed3 of the value>mm when the unit is
  // "mm".
  std::u16string s(LabelOf(item));
  s += u':';
  s += Fixed3(item.Value);
  s += unit;
  return s;
}

std::u16string PairLine(const MeasureItem& a, const MeasureItem& b) {
  // Puts two items on one line, comma-separated and without a unit.
  std::u16string s(LabelOf(a));
  s += u':';
  s += Fixed3(a.Value);
  s += u',';
  s += LabelOf(b);
  s += u':';
  s += Fixed3(b.Value);
  return s;
}

}  // namespace

std::vector<LabelLine> LabelLines(const MeasureBlock& block, std::u16string_view unit) {
  std::vector<LabelLine> lines;
  const MeasureItem* it = block.Items;
  auto valid = [&](int id) { return ItemValid(block, id); };
  auto add = [&](std::u16string text, int dx = 0, bool isText = false) {
    lines.push_back(LabelLine{Limit(std::move(text)), dx, isText});
  };
  // The coordinate line comes first and ends in a newline that stays in the text.
  if (block.Coord.Valid != 0) {
    std::u16string s(View16(block.Coord.Text));
    s += u":(";
    s += Fixed3(block.Coord.X);
    s += u',';
    s += Fixed3(block.Coord.Y);
    s += u")\n";
    add(std::move(s));
  }
  // A pair appears only when both of its items are valid.
  if (valid(MEASURE_TOP_LEFT_X) && valid(MEASURE_TOP_LEFT_Y)) add(PairLine(it[MEASURE_TOP_LEFT_X], it[MEASURE_TOP_LEFT_Y]));
  if (valid(MEASURE_WIDTH)) add(ValueLine(it[MEASURE_WIDTH], unit));
  if (valid(MEASURE_HEIGHT)) add(ValueLine(it[MEASURE_HEIGHT], unit));
  if (valid(MEASURE_RADIUS)) add(ValueLine(it[MEASURE_RADIUS], unit) + u"\n");
  if (valid(MEASURE_LENGTH)) add(ValueLine(it[MEASURE_LENGTH], unit));
  if (valid(MEASURE_DISTANCE)) add(ValueLine(it[MEASURE_DISTANCE], unit));
  // Angle and area are shown without the unit.
  if (valid(MEASURE_ANGLE)) add(ValueLine(it[MEASURE_ANGLE], u""));
  if (valid(MEASURE_LONG_AXIS)) add(ValueLine(it[MEASURE_LONG_AXIS], unit));
  if (valid(MEASURE_SHORT_AXIS)) add(ValueLine(it[MEASURE_SHORT_AXIS], unit));
  // The X, Y pair is shifted right by one line height.
  if (valid(MEASURE_X) && valid(MEASURE_Y)) add(PairLine(it[MEASURE_X], it[MEASURE_Y]), kLabelLineHeight);
  if (valid(MEASURE_TEXT)) add(std::u16string(LabelOf(it[MEASURE_TEXT])), 0, true);
  if (valid(MEASURE_AREA)) add(ValueLine(it[MEASURE_AREA], u""));
  if (valid(MEASURE_ARC_HEIGHT)) add(ValueLine(it[MEASURE_ARC_HEIGHT], unit));
  if (valid(MEASURE_CIRCUMFERENCE)) add(ValueLine(it[MEASURE_CIRCUMFERENCE], unit));
  if (valid(MEASURE_ARC_LENGTH)) add(ValueLine(it[MEASURE_ARC_LENGTH], unit));
  return lines;
}

gdi::Font LabelFont() {
  gdi::Font f;
  f.height = kLabelLineHeight;
  f.width = 0;
  f.escapement = 0;
  f.orientation = 0;
  f.weight = gdi::FW_DONTCARE;
  f.charSet = gdi::ANSI_CHARSET;
  f.outPrecision = gdi::OUT_DEFAULT_PRECIS;
  f.clipPrecision = gdi::CLIP_DEFAULT_PRECIS;
  f.quality = gdi::NONANTIALIASED_QUALITY;
  f.pitchAndFamily = gdi::FF_SWISS;
  f.face = "宋体";
  return f;
}

int CalcWordsSize(gdi::Dc* dc, PenData& data, const MeasureBlock& block, std::u16string_view unit) {
  if (dc == nullptr) return -1;
  // The previous font is selected back after measuring.
  const gdi::Font old = dc->SelectFont(LabelFont());
  double w = 0;
  double h = 0;
  for (const LabelLine& line : LabelLines(block, unit)) {
    const gdi::Size size = dc->GetTextExtent(line.text);
    w = std::max(w, static_cast<double>(size.cx));
    // Width is the widest line and height the sum of all line heights, mark-text line included; a
    // block with no lines gives 0 by 0.
    h += size.cy;
  }
  dc->SelectFont(old);
  data.WordsW = w;
  data.WordsH = h;
  return 0;
}

bool MarkTextExtent(MeasureContext& ctx, const PenData& data, double* width, double* height) {
  // CurrentDc yields null once the device context's lifetime has ended, so a stale context counts
  // as none.
  gdi::Dc* dc = CurrentDc(ctx);
  if (dc == nullptr) return false;
  const gdi::Font old = dc->SelectFont(LabelFont());
  const gdi::Size size = dc->GetTextExtent(View16(data.MarkText));
  dc->SelectFont(old);
  *width = size.cx;
  *height = size.cy;
  return true;
}

}  // namespace qz::measure
