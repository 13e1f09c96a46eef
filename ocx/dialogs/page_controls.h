#pragma once
// What the configuration pages do with their controls beyond the framework's
// helpers: trackbars placed over a value range, combo lists, showing and hiding,
// timers and repaints. Each returns -1 (or does nothing) when the control is missing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ocx/dialogs/base_dialog.h"

namespace qzocx {

// Puts the trackbar's thumb where value sits on steps positions over [min, max];
// a range without span disables the trackbar at position 0. True when the range
// has a span (the trackbar may be enabled).
bool PlaceTrackbar(CBaseDialog& page, int id, double value, double min, double max, int steps);

// The selected item, -1 when none is selected or the combo is missing.
int ComboSelection(const CBaseDialog& page, int id);
int ComboSelect(CBaseDialog& page, int id, int index);
int ComboReset(CBaseDialog& page, int id);
// Appends an item with its data; its index, -1 on failure.
int ComboAdd(CBaseDialog& page, int id, std::string_view text, intptr_t data = 0);
intptr_t ComboItemData(const CBaseDialog& page, int id, int index);

int ShowItem(CBaseDialog& page, int id, bool show);
int EnableItems(CBaseDialog& page, std::initializer_list<int> ids, bool enable);
int ShowItems(CBaseDialog& page, std::initializer_list<int> ids, bool show);

// Invalidates the page so the host paints it again.
void RepaintPage(CBaseDialog& page);
bool StartPageTimer(CBaseDialog& page, uintptr_t id, unsigned intervalMs);
bool StopPageTimer(CBaseDialog& page, uintptr_t id);

// The zero-terminated text of a fixed field of a record (never read past bytes).
std::string FieldText(const char* field, size_t bytes);

}  // namespace qzocx
