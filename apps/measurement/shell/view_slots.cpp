/*
 * Holds the single process-wide ShellSlots, created on first use, and frees loaded records
 * together with their arrays.
 */
#include "apps/measurement/shell/view_slots.h"

namespace quantora {

ShellSlots& Slots() {
  static ShellSlots instance;
  return instance;
}

void FreeMeasureRecords(std::vector<tMeasureOut*>* records) {
  if (records == nullptr) return;
  for (tMeasureOut* r : *records) {
    if (r == nullptr) continue;
    delete[] r->Lines;
    delete[] r->Points;
    delete r;
  }
  records->clear();
}

}  // namespace quantora
