#pragma once
// The lines of a pen's on-canvas label, the label font and text extents. The
// label drawn and the label area that can be grabbed come from the same lines.
#include <string>
#include <vector>

#include "measure/measure_context.h"
#include "platform/gdi/gdi_types.h"

namespace qz::measure {

constexpr int kLabelLineHeight = 20;

struct LabelLine {
  std::u16string text;
  int dx = 0;          // extra offset to the right when drawn
  bool isText = false;  // the mark-text line: measured, never drawn as a label line
};

// The label lines of a measured block in their fixed order, each only when its
// items are valid; unit is the pen's unit name.
std::vector<LabelLine> LabelLines(const MeasureBlock& block, std::u16string_view unit);

// The label font: 20 pixels, not antialiased, the CJK face.
gdi::Font LabelFont();

// Sets WordsW (widest line) and WordsH (sum of line heights) of penData from its
// label lines measured in dc with the label font; -1 without a device context.
int CalcWordsSize(gdi::Dc* dc, PenData& penData, const MeasureBlock& block, std::u16string_view unit);

// Extent of a Mark text pen's text in the label font, measured in the
// context's device context; false (nothing written) without one.
bool MarkTextExtent(MeasureContext& ctx, const PenData& penData, double* width, double* height);

}  // namespace qz::measure
