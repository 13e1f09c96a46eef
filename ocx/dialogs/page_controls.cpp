/*
 * Helpers the configuration pages use on their controls. Each one looks the control up by id on
 * the page and forwards the call to the page's dialog host, returning -1 or false when the
 * control, the window or the host is missing. PlaceOnTrackbar computes where a trackbar's thumb
 * goes, and this file applies that as a position plus, for a range without span, a disabled state.
 * EnableItems and ShowItems OR together the result of each item, so one missing item in ShowItems
 * makes the total -1.
 */
#include "ocx/dialogs/page_controls.h"

#include <cstring>

#include "ocx/dialogs/trackbar_scale.h"

namespace qzocx {

bool PlaceTrackbar(CBaseDialog& page, int id, double value, double min, double max, int steps) {
  const TrackbarPlacement placement = PlaceOnTrackbar(value, min, max, steps);
  page.SetTrackbarPos(id, placement.position);
  // This only ever disables; a trackbar whose range has a span is not re-enabled here, and the
  // return value lets the caller do that.
  if (!placement.enabled) page.DisableItem(id);
  return placement.enabled;
}

int ComboSelection(const CBaseDialog& page, int id) {
  Hwnd combo = page.Item(id);
  if (combo == nullptr) return -1;
  return page.Host()->ComboGetCurSel(combo);
}

int ComboSelect(CBaseDialog& page, int id, int index) {
  Hwnd combo = page.Item(id);
  if (combo == nullptr) return -1;
  return page.Host()->ComboSetCurSel(combo, index);
}

int ComboReset(CBaseDialog& page, int id) {
  Hwnd combo = page.Item(id);
  if (combo == nullptr) return -1;
  page.Host()->ComboResetContent(combo);
  return 0;
}

int ComboAdd(CBaseDialog& page, int id, std::string_view text, intptr_t data) {
  Hwnd combo = page.Item(id);
  if (combo == nullptr) return -1;
  const int index = page.Host()->ComboAddString(combo, text);
  // Item data is set only on a valid index; a failed add returns the host's negative result
  // unchanged.
  if (index >= 0) page.Host()->ComboSetItemData(combo, index, data);
  return index;
}

intptr_t ComboItemData(const CBaseDialog& page, int id, int index) {
  Hwnd combo = page.Item(id);
  // -1 is also the missing-combo result, so it cannot be told apart from item data that is itself
  // -1.
  if (combo == nullptr) return -1;
  return page.Host()->ComboGetItemData(combo, index);
}

int ShowItem(CBaseDialog& page, int id, bool show) {
  Hwnd item = page.Item(id);
  if (item == nullptr) return -1;
  page.Host()->ShowWindow(item, show ? qz::dialog::SW_SHOW : qz::dialog::SW_HIDE);
  return 0;
}

int EnableItems(CBaseDialog& page, std::initializer_list<int> ids, bool enable) {
  int result = 0;
  for (int id : ids) result |= page.EnableItem(id, enable);
  return result;
}

int ShowItems(CBaseDialog& page, std::initializer_list<int> ids, bool show) {
  int result = 0;
  for (int id : ids) result |= ShowItem(page, id, show);
  return result;
}

void RepaintPage(CBaseDialog& page) {
  // A page not yet created, or one without a host, is skipped silently.
  if (page.m_hwnd == nullptr || page.Host() == nullptr) return;
  page.Host()->InvalidateRect(page.m_hwnd, nullptr, true);
}

bool StartPageTimer(CBaseDialog& page, uintptr_t id, unsigned intervalMs) {
  // Without a window there is nothing to attach the timer to, so false is returned before the host
  // is asked.
  if (page.m_hwnd == nullptr || page.Host() == nullptr) return false;
  return page.Host()->SetTimer(page.m_hwnd, id, intervalMs);
}

bool StopPageTimer(CBaseDialog& page, uintptr_t id) {
  if (page.m_hwnd == nullptr || page.Host() == nullptr) return false;
  return page.Host()->KillTimer(page.m_hwnd, id);
}

// strnlen stops at the first zero byte or at bytes, whichever comes first: a 4-byte field "AB\0D"
// gives "AB", and a full "ABCD" with no terminator gives all four bytes.
std::string FieldText(const char* field, size_t bytes) { return std::string(field, strnlen(field, bytes)); }

}  // namespace qzocx
