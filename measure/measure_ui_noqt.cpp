// Built without Qt: the library's dialog and messages always take the stand-in.
#include "measure/measure_ui.h"

namespace qz::measure {

MeasureUi* QtMeasureUi() { return nullptr; }

}  // namespace qz::measure
