#pragma once
// The catalogue of the fifteen pen types: names, groups, icons and GUIDs.
#include <cstdint>

#include "measure/measure_records.h"

namespace qz::measure {

constexpr int kPenTypeCount = 15;

struct PenTypeDef {
  int32_t type;
  uint32_t nameId;
  uint32_t groupNameId;
  int32_t group;
  int32_t iconId;  // resource number the type's icon answers to
};

// The fifteen types in catalogue order.
const PenTypeDef* PenTypeDefs();

// Fills the fifteen entries (names in the system's language).
void BuildPenCatalogue(PenTypeInfo* out);

// The icon of a type (1 to 15), null for any other.
const PenIcon* PenTypeIcon(int32_t type);

// Whether a type code names a catalogue entry.
inline bool IsCatalogueType(int32_t type) { return type >= 1 && type <= kPenTypeCount; }

}  // namespace qz::measure
