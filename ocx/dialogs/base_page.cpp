/*
 * Builds the configuration dialog's pages on top of CBaseDialog. The title is loaded once from the
 * string table and cut to 63 UTF-8 characters. WindowProc makes every page a control parent, so
 * tabbing reaches its controls. The page's map has no entries and only chains to the base dialog's
 * map.
 */
#include "ocx/dialogs/base_page.h"

#include "ocx/dialogs/dialog_strings.h"
#include "platform/dialog/in_memory_dialog_host.h"

using namespace qz::dialog;

namespace {

// The title buffer holds 64 characters with its terminator.
constexpr size_t kPageTitleChars = 63;

std::string CutCharacters(const std::string& text, size_t characters) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only bytes that do not have the form 10xxxxxx are counted, so a multi-byte character counts
    // once and is never split; e.g. "é" is two bytes but one character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == characters) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

}  // namespace

CBasePage::CBasePage(Hwnd parent, uint32_t titleId, uint16_t resourceId)
    : CBaseDialog(parent, resourceId), m_pageTitle(CutCharacters(LoadOcxString(titleId), kPageTitleChars)) {}

int CBasePage::OnInitDialog(Hwnd window) {
  // A null window returns 0 here, whereas the base returns -1.
  if (window == nullptr) return 0;
  return CBaseDialog::OnInitDialog(window);
}

LRESULT CBasePage::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Before WM_INITDIALOG and after WM_NCDESTROY, messages get 0 and no default processing.
  if (m_hwnd == nullptr) return 0;
  if (message == WM_STYLECHANGING && static_cast<intptr_t>(wParam) == GWL_EXSTYLE && lParam != 0) {
    // The tab key moves on into the page's controls.
    reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew |= WS_EX_CONTROLPARENT;
    return 0;
  }
  return CBaseDialog::WindowProc(window, message, wParam, lParam);
}

const MessageMap* CBasePage::GetThisMessageMap() {
  static const MessageMapEntry kEntries[] = {MessageMapEntry::End()};
  static const MessageMap kMap{&CBaseDialog::GetThisMessageMap, kEntries};
  return &kMap;
}

const MessageMap* CBasePage::GetMessageMap() const { return GetThisMessageMap(); }
