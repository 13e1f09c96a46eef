/*
 * Lets an object take over a dialog control that already exists. Subclass swaps the control's
 * procedure for SubclassProc and stores the object in the control's user data. SubclassProc finds
 * the object again from that user data and calls its WindowProc. WindowProc turns mouse messages
 * into the virtual OnMouse... hooks, then tries the object's message map, and otherwise passes the
 * message to the saved previous procedure. m_mouseOutside records whether the pointer was last
 * seen outside the control, so leave and hover tracking is asked for only when the pointer comes
 * in.
 */
#include "ocx/dialogs/base_button.h"

#include "platform/dialog/in_memory_dialog_host.h"

using namespace qz::dialog;

namespace {

// How long the pointer rests before a hover counts.
constexpr unsigned kHoverMs = 10;

}  // namespace

CBaseButton::CBaseButton() : CBaseDialog(nullptr, 0) {}

CBaseButton::~CBaseButton() {
  DialogHost* host = HostOf(m_hwnd);
  // The procedure is restored only while the user data still points at this object, so a control
  // later taken over by another object keeps that object's procedure.
  if (host != nullptr && host->IsWindow(m_hwnd) &&
      host->GetWindowUserData(m_hwnd) == reinterpret_cast<LPARAM>(this)) {
    host->SetWindowProc(m_hwnd, m_previousProc);
    host->SetWindowUserData(m_hwnd, 0);
  }
  m_hwnd = nullptr;  // the control belongs to its dialog, which destroys it
}

void CBaseButton::OnMouseMove(WPARAM, int, int) {}
void CBaseButton::OnMouseLeave() {}
void CBaseButton::OnMouseHover(WPARAM, int, int) {}
void CBaseButton::OnLButtonDown(WPARAM, int, int) {}
void CBaseButton::OnLButtonUp(WPARAM, int, int) {}

const MessageMap* CBaseButton::GetThisMessageMap() {
  static const MessageMapEntry kEntries[] = {MessageMapEntry::End()};
  static const MessageMap kMap{&CBaseDialog::GetThisMessageMap, kEntries};
  return &kMap;
}

const MessageMap* CBaseButton::GetMessageMap() const { return GetThisMessageMap(); }

int CBaseButton::Subclass(Hwnd control) {
  DialogHost* host = HostOf(control);
  if (host == nullptr) return -1;
  m_previousProc = host->SetWindowProc(control, &CBaseButton::SubclassProc);
  m_hwnd = control;
  host->SetWindowUserData(control, reinterpret_cast<LPARAM>(this));
  // For a static control, SS_NOTIFY makes it send click notifications to its parent.
  host->SetStyle(control, host->GetStyle(control) | SS_NOTIFY);
  return 0;
}

LRESULT CBaseButton::SubclassProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHost* host = HostOf(window);
  if (host == nullptr) return 0;
  // Messages that arrive before the user data is set, or after the destructor clears it, get
  // default processing.
  auto* self = reinterpret_cast<CBaseButton*>(host->GetWindowUserData(window));
  if (self == nullptr) return host->DefWindowProc(window, message, wParam, lParam);
  return self->WindowProc(window, message, wParam, lParam);
}

LRESULT CBaseButton::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHost* host = HostOf(window);
  if (host == nullptr) return 0;
  // Coordinates are taken from lParam for every message, but only the mouse cases use them.
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_MOUSEMOVE: {
      Rect client{};
      host->GetClientRect(window, &client);
      bool inside = x >= client.left && x < client.right && y >= client.top && y < client.bottom;
      // Tracking ends after one leave or hover, so it is asked for again each time the pointer
      // comes in; a move seen outside the client rect ends the pointer's stay even without
      // WM_MOUSELEAVE.
      if (inside && m_mouseOutside != 0) {
        host->TrackMouseEvent(window, TME_LEAVE | TME_HOVER, kHoverMs);
        m_mouseOutside = 0;
      } else if (!inside && m_mouseOutside == 0) {
        m_mouseOutside = 1;
        OnMouseLeave();
      }
      OnMouseMove(wParam, x, y);
      break;
    }
    case WM_LBUTTONDOWN:
      OnLButtonDown(wParam, x, y);
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(wParam, x, y);
      break;
    case WM_MOUSEHOVER:
      OnMouseHover(wParam, x, y);
      break;
    case WM_MOUSELEAVE:
      m_mouseOutside = 1;
      OnMouseLeave();
      break;
    default:
      break;
  }
  // The hooks above never stop a message, whereas a matching map entry keeps it from the control's
  // own procedure.
  if (DispatchMessageMap(message, wParam, lParam) == 0) return 0;
  return host->CallWindowProc(m_previousProc, window, message, wParam, lParam);
}
