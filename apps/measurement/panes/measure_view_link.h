#pragma once
// What the result pane asks of its measuring view. The view implements it with
// the drawing library (DrawGraphSetPenAttribute, DrawGraphCanclePen) and its own
// measure layer; tests give a recording one.
#include "measure/measure_records.h"

namespace quantora {

class MeasureViewLink {
 public:
  virtual ~MeasureViewLink() = default;
  // The pen takes the attribute; the measure layer is redrawn.
  virtual void UpdatePenAttribute(MeasurePen* pen, const PenAttribute& attr) = 0;
  // WM_PEN_HIGHLIGHT to the view: the pen's row was selected (true) or left (false).
  virtual void PostPenHighlight(MeasurePen* pen, bool selected) = 0;
  // The pen is cancelled; the library reports it absent through the pen callback.
  virtual void CancelPen(MeasurePen* pen) = 0;
  // After cancelling pens: redraw the measure layer, and when it changed compose
  // and repaint the view.
  virtual void RedrawMeasureLayer() = 0;
};

}  // namespace quantora
