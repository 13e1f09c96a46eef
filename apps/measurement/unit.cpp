/*
 * Both functions use one field order, so a change to either needs the same change to the other;
 * reading stops at the first field that fails.
 */
#include "apps/measurement/unit.h"

namespace quantora {

void CUnit::Serialize(qz::app::ArchiveWriter& out) const {
  out.String(mName);
  out.F64(mPixelCount);
  out.F64(mLength);
  out.String(mUnit);
  out.F64(mPixelsPerUnit);
}

bool CUnit::Serialize(qz::app::ArchiveReader& in) {
  return in.String(&mName) && in.F64(&mPixelCount) && in.F64(&mLength) && in.String(&mUnit) &&
         in.F64(&mPixelsPerUnit);
}

}  // namespace quantora
