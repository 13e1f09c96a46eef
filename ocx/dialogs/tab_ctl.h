#pragma once
// The vertical, owner-drawn tab strip of the configuration dialog (control 1011):
// one tab per page, the pages shown one at a time in the area right of the strip.
//
//   CTabCtl tabs;
//   tabs.Attach(dialogHwnd, 100);     // strip 100 pixels wide
//   tabs.AddPage(page);               // page window created before
//   tabs.ShowCurrentPage();
//   // in the dialog's window procedure:
//   //   WM_DRAWITEM -> tabs.DrawItem(item), WM_NOTIFY -> tabs.OnNotify(id, header)
#include "ocx/dialogs/base_page.h"

class CTabCtl {
 public:
  static constexpr int kTabControlId = 1011;
  static constexpr int kMaxPages = 32;

  // E_POINTER_CODE for a null dialog, E_UNEXPECTED_CODE without control 1011, else 0.
  int Attach(Hwnd dialog, int stripWidth);
  // E_POINTER_CODE for a null page, -1 when 32 pages are there, else 0.
  int AddPage(CBasePage* page);
  // Selects the current tab and shows only its page (page 0 when the index names none).
  void ShowCurrentPage();
  // -1 when the item is not this strip's, else 0.
  int DrawItem(const qz::dialog::DRAWITEMSTRUCT* item);
  // -1 when the notification is not from this strip, else 0.
  int OnNotify(int controlId, const qz::dialog::NMHDR* header);
  // Forgets the pages and removes the tabs (the window end of the dialog).
  void DeleteAll();

  // --- fields, in order ---
  Hwnd m_tabWindow = nullptr;
  int m_tabId = -1;
  int m_stripWidth = 0;
  int m_itemHeight = 40;
  int m_pageLeft = 0;
  int m_pageTop = 0;
  int m_pageRight = 0;
  int m_pageBottom = 0;
  CBasePage* m_pages[kMaxPages] = {};
  int m_pageCount = 0;
  int m_current = 0;
};
