/*
 * Paints a colour swatch button whose look follows m_state: 0 plain, 1 inset on hover, 2
 * grey-framed while the left button is down. Hover, leave, mouse-down and mouse-up set the state,
 * and SetColor changes the colour. Each change calls Repaint, which invalidates both the swatch
 * and the area it covers in its parent. Paint draws according to the state, and every message
 * except WM_PAINT still reaches CBaseButton.
 */
#include "ocx/dialogs/color_button.h"

#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/gdi/dc.h"

using namespace qz::dialog;

namespace {

// Colour of the one-pixel frame in the pressed look.
constexpr COLORREF kFrameGrey = 0x00808080;

}  // namespace

// Invalidates the swatch's area in its parent as well, so the parent is redrawn there too when the
// swatch's look changes.
void CColorButton::Repaint() {
  // The swatch's rectangle is invalidated in its parent, with erasing.
  DialogHost* host = HostOf(m_hwnd);
  // Without a host for the window, nothing is invalidated.
  if (host == nullptr) return;
  Hwnd parent = host->GetParent(m_hwnd);
  Rect screen{};
  host->GetWindowRect(m_hwnd, &screen);
  if (parent != nullptr) {
    Point topLeft{screen.left, screen.top};
    Point bottomRight{screen.right, screen.bottom};
    // Converts the swatch's screen rectangle into the parent's client coordinates, corner by
    // corner.
    host->ScreenToClient(parent, &topLeft);
    host->ScreenToClient(parent, &bottomRight);
    Rect inParent{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    host->InvalidateRect(parent, &inParent, true);
  }
  host->InvalidateRect(m_hwnd, nullptr, true);
}

void CColorButton::SetColor(COLORREF color) {
  m_color = color;
  Repaint();
}

void CColorButton::OnMouseHover(WPARAM, int, int) {
  m_state = 1;
  Repaint();
}

void CColorButton::OnMouseLeave() {
  m_state = 0;
  Repaint();
}

void CColorButton::Paint(Hwnd window) {
  DialogHost* host = HostOf(window);
  PAINTSTRUCT paint{};
  qz::gdi::Dc* dc = host->BeginPaint(window, &paint);
  if (dc == nullptr) return;
  Rect r{};
  host->GetClientRect(window, &r);
  // For a 20×20 client area, state 1 fills (2,2)-(19,19). State 2 frames (1,1)-(19,19) in grey and
  // fills (2,2)-(18,18) with the colour.
  switch (m_state) {
    case 1:
      dc->FillRect({r.left + 2, r.top + 2, r.right - 1, r.bottom - 1}, m_color);
      break;
    case 2: {
      Rect frame{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      // A one-pixel frame in grey, then the colour inside it.
      dc->FillRect({frame.left, frame.top, frame.right, frame.top + 1}, kFrameGrey);
      dc->FillRect({frame.left, frame.bottom - 1, frame.right, frame.bottom}, kFrameGrey);
      dc->FillRect({frame.left, frame.top, frame.left + 1, frame.bottom}, kFrameGrey);
      dc->FillRect({frame.right - 1, frame.top, frame.right, frame.bottom}, kFrameGrey);
      dc->FillRect({frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1}, m_color);
      break;
    }
    default:
      dc->FillRect(r, m_color);
      break;
  }
  host->EndPaint(window, &paint);
}

// WM_PAINT is consumed here; mouse-down and mouse-up change the state and then still reach
// CBaseButton.
LRESULT CColorButton::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_LBUTTONDOWN:
      m_state = 2;
      Repaint();
      break;
    case WM_LBUTTONUP:
      m_state = 0;
      Repaint();
      break;
    default:
      break;
  }
  return CBaseButton::WindowProc(window, message, wParam, lParam);
}
