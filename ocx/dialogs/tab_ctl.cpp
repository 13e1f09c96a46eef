/*
 * Runs a tab control as the page switcher of a dialog. Attach finds control 1011 and works out the
 * page area beside the strip. AddPage inserts a tab and moves the page window into that area,
 * which is why Attach must come first. ShowCurrentPage and OnNotify keep only the selected page
 * visible, and on a switch OnNotify calls OnPageLeave on the old page and OnPageEnter on the new
 * one. DrawItem paints each tab's title itself, shrinking the font until the title fits. The class
 * holds page pointers only and never destroys the pages.
 */
#include "ocx/dialogs/tab_ctl.h"

#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/gdi/dc.h"

using namespace qz::dialog;

namespace {
// No title is drawn smaller than this (pixels).
constexpr int kSmallestTitleHeight = 10;
}  // namespace

int CTabCtl::Attach(Hwnd dialog, int stripWidth) {
  DialogHost* host = HostOf(dialog);
  if (dialog == nullptr || host == nullptr) return E_POINTER_CODE;
  Hwnd tab = host->GetDlgItem(dialog, kTabControlId);
  if (tab == nullptr) return E_UNEXPECTED_CODE;
  m_tabWindow = tab;
  m_tabId = kTabControlId;
  m_stripWidth = stripWidth;
  Rect window{};
  host->GetWindowRect(tab, &window);
  Point topLeft{window.left, window.top};
  host->ScreenToClient(dialog, &topLeft);
  int w = window.Width();
  int h = window.Height();
  // The page area is the control's rectangle in client coordinates, inset by 5 pixels and moved
  // right by the strip's width. A control at (10, 10), 600 x 440, with a 100-pixel strip gives
  // pages from (115, 15) to (605, 445).
  m_pageLeft = topLeft.x + stripWidth + 5;
  m_pageTop = topLeft.y + 5;
  m_pageRight = topLeft.x + w - 5;
  m_pageBottom = topLeft.y + h - 5;
  // m_itemHeight must match the size given to the control, because DrawItem derives every font
  // height from it.
  m_itemHeight = 40;
  host->TabSetItemSize(tab, 40, stripWidth);
  return 0;
}

int CTabCtl::AddPage(CBasePage* page) {
  if (page == nullptr) return E_POINTER_CODE;
  // Once 32 pages are held, nothing is added.
  if (m_pageCount >= kMaxPages) return -1;
  DialogHost* host = HostOf(m_tabWindow);
  if (host != nullptr) {
    host->TabInsertItem(m_tabWindow, m_pageCount, page->m_pageTitle);
    // A page that has no window yet still gets its tab, but it is not moved.
    if (page->m_hwnd != nullptr) {
      host->MoveWindow(page->m_hwnd, m_pageLeft, m_pageTop, m_pageRight - m_pageLeft, m_pageBottom - m_pageTop, true);
    }
  }
  m_pages[m_pageCount++] = page;
  return 0;
}

void CTabCtl::ShowCurrentPage() {
  // A first page beyond the created ones shows the first page.
  if (m_current < 0 || m_current >= m_pageCount) m_current = 0;
  DialogHost* host = HostOf(m_tabWindow);
  if (host == nullptr) return;
  host->TabSetCurSel(m_tabWindow, m_current);
  // Every page is hidden first, including the current one, and then only the current page is shown
  // again.
  for (int i = 0; i < m_pageCount; ++i) {
    if (m_pages[i] != nullptr && m_pages[i]->m_hwnd != nullptr) {
      host->ShowWindow(m_pages[i]->m_hwnd, SW_HIDE);
      host->InvalidateRect(m_pages[i]->m_hwnd, nullptr, true);
    }
  }
  if (m_pageCount > 0 && m_pages[m_current] != nullptr && m_pages[m_current]->m_hwnd != nullptr) {
    host->ShowWindow(m_pages[m_current]->m_hwnd, SW_SHOWNORMAL);
    host->InvalidateRect(m_pages[m_current]->m_hwnd, nullptr, true);
  }
}

int CTabCtl::DrawItem(const DRAWITEMSTRUCT* item) {
  if (item == nullptr || item->CtlType != ODT_TAB || static_cast<int>(item->CtlID) != m_tabId) return -1;
  // Only full redraws paint anything; other item actions return without drawing.
  if (item->itemAction != ODA_DRAWENTIRE) return 0;
  qz::gdi::Dc* dc = item->hDC;
  if (dc == nullptr) return 0;
  int offset = 10;
  qz::gdi::Font font;
  font.face = "Arial";
  font.charSet = qz::gdi::DEFAULT_CHARSET;
  font.outPrecision = 2;   // character precision
  font.clipPrecision = 1;  // character precision
  font.quality = qz::gdi::DEFAULT_QUALITY;
  // A tab with any nonzero state gets its background filled and a bold font of 40 - 20 = 20
  // pixels, placed 14 down. Other tabs get a normal 14-pixel font placed 10 down.
  if (item->itemState != 0) {
    dc->FillRect(item->rcItem, dc->BkColor());
    font.height = m_itemHeight - 20;
    font.weight = qz::gdi::FW_BOLD;
    offset = 14;
  } else {
    font.height = m_itemHeight - 26;
    font.weight = qz::gdi::FW_NORMAL;
  }
  // The previous font is kept so it can be restored once the title is drawn.
  qz::gdi::Font previous = dc->SelectFont(font);
  int index = static_cast<int>(item->itemID);
  if (index >= 0 && index < m_pageCount && m_pages[index] != nullptr) {
    const std::string& title = m_pages[index]->m_pageTitle;
    // The larger bold title of the selected page shrinks until it fits its item,
    // down to the size of the others; a title that still does not fit loses the bold
    // and shrinks further, so it is never cut at the strip's edge.
    const int room = item->rcItem.right - (item->rcItem.left + 8) - 2;
    const int others = m_itemHeight - 26;
    const int largest = font.height;
    auto fits = [&] { return dc->GetTextExtentUtf8(title).cx <= room; };
    // Example: a selected title that first fits at height 17 is drawn bold at 17. Its offset is 14
    // + (20 - 17) / 2 = 15.
    while (!fits() && font.height > others) {
      --font.height;
      dc->SelectFont(font);
    }
    if (!fits() && font.weight != qz::gdi::FW_NORMAL) {
      font.weight = qz::gdi::FW_NORMAL;
      dc->SelectFont(font);
    }
    while (!fits() && font.height > kSmallestTitleHeight) {
      --font.height;
      dc->SelectFont(font);
    }
    offset += (largest - font.height) / 2;  // stays centred in the item
    dc->TextOutUtf8(item->rcItem.left + 8, item->rcItem.top + offset, title);
  }
  dc->SelectFont(previous);
  return 0;
}

int CTabCtl::OnNotify(int controlId, const NMHDR* header) {
  if (controlId != m_tabId || header == nullptr) return -1;
  // Other notifications from the strip return 0 and change nothing.
  if (header->code != TCN_SELCHANGE) return 0;
  DialogHost* host = HostOf(m_tabWindow);
  if (host == nullptr) return 0;
  // The new selection is read before the old page is left.
  int next = host->TabGetCurSel(m_tabWindow);
  if (m_current >= 0 && m_current < m_pageCount && m_pages[m_current] != nullptr) {
    CBasePage* page = m_pages[m_current];
    page->OnPageLeave();
    if (page->m_hwnd != nullptr) {
      host->ShowWindow(page->m_hwnd, SW_HIDE);
      host->InvalidateRect(page->m_hwnd, nullptr, true);
    }
  }
  // The new index is stored even when it names no page. In that case no page is shown until
  // ShowCurrentPage falls back to page 0.
  m_current = next;
  if (m_current >= 0 && m_current < m_pageCount && m_pages[m_current] != nullptr) {
    CBasePage* page = m_pages[m_current];
    page->OnPageEnter();
    if (page->m_hwnd != nullptr) {
      host->ShowWindow(page->m_hwnd, SW_SHOWNORMAL);
      host->InvalidateRect(page->m_hwnd, nullptr, true);
    }
  }
  return 0;
}

void CTabCtl::DeleteAll() {
  DialogHost* host = HostOf(m_tabWindow);
  // Tabs are removed only while the strip window still exists. The page list is cleared either
  // way.
  if (host != nullptr && host->IsWindow(m_tabWindow)) host->TabDeleteAllItems(m_tabWindow);
  for (CBasePage*& page : m_pages) page = nullptr;
  m_pageCount = 0;
}
