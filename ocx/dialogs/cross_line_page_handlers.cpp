// Behaviour of the "Crosshair" page.
#include "ocx/dialogs/cross_line_page.h"

#include "control/camera_control.h"
#include "ocx/dialogs/page_controls.h"

using namespace qz::dialog;

namespace {

constexpr COLORREF kSwatchBackground = 0x000000FF;  // the swatches sit on red

}  // namespace

template <int... Lines>
const MessageMapEntry* CCrossLinePage::Entries(std::integer_sequence<int, Lines...>) {
  using E = MessageMapEntry;
  using P = CCrossLinePage;
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnShown<Lines>>(kFirstId + 4 * Lines, BN_CLICKED)...,
      E::Command<P, &P::OnCoordinateChange<Lines>>(kFirstId + 4 * Lines + 1, EN_CHANGE)...,
      E::Command<P, &P::OnCoordinateChange<Lines>>(kFirstId + 4 * Lines + 2, EN_CHANGE)...,
      E::Command<P, &P::OnColor<Lines>>(kFirstId + 4 * Lines + 3, BN_CLICKED)...,
      E::End(),
  };
  return kEntries;
}

const MessageMap* CCrossLinePage::GetThisMessageMap() {
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, Entries(std::make_integer_sequence<int, kLines>())};
  return &kMap;
}

const MessageMap* CCrossLinePage::GetMessageMap() const { return GetThisMessageMap(); }

int CCrossLinePage::OnInitDialog(Hwnd window) {
  CBasePage::OnInitDialog(window);
  for (int i = 0; i < kLines; ++i) m_swatches[i].Subclass(Item(kFirstId + 4 * i + 3));
  RefreshFromCamera();
  m_initialised = true;
  return 0;
}

LRESULT CCrossLinePage::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CTLCOLORBTN) {
    // The swatches sit on red: red as the background colour of the button's device
    // context, and a red solid brush to fill it with.
    static const qz::gdi::Brush kSwatchBrush = qz::gdi::SolidBrush(kSwatchBackground);
    if (auto* dc = reinterpret_cast<qz::gdi::Dc*>(wParam)) dc->SetBkColor(kSwatchBackground);
    return reinterpret_cast<LRESULT>(&kSwatchBrush);
  }
  return CBasePage::WindowProc(window, message, wParam, lParam);
}

void CCrossLinePage::RefreshFromCamera() {
  // Showing the camera's lines must not send them back half-written: an X shown
  // before its Y and shown flag would hide a line the camera shows.
  m_refreshing = true;
  for (int i = 0; i < kLines; ++i) {
    int32_t x = 0, y = 0;
    uint32_t colour = 0;
    uint8_t shown = 0;
    if (CameraControl::CameraGetCrossLine(m_camera, i, &x, &y, &colour, &shown) != 0) {
      x = y = 0;
      colour = 0;
      shown = 0;
    }
    m_swatches[i].SetColor(colour);
    const int id = kFirstId + 4 * i;
    SetIntText(id + 1, x);
    SetIntText(id + 2, y);
    SetCheck(id, shown != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  m_refreshing = false;
  qzocx::RepaintPage(*this);
}

void CCrossLinePage::ApplyLine(int line) {
  const int id = kFirstId + 4 * line;
  const uint8_t shown = IsChecked(id) == BST_UNCHECKED ? 0 : 1;  // a missing box counts as shown
  const int x = GetIntText(id + 1);
  const int y = GetIntText(id + 2);
  if (m_camera != nullptr) m_camera->CameraSetCrossLine(line, x, y, m_swatches[line].m_color, shown);
}

void CCrossLinePage::PickLineColor(int line) {
  COLORREF colour = m_swatches[line].m_color;
  if (PickColor(&colour) != 0) return;
  m_swatches[line].SetColor(colour);
  ApplyLine(line);
}
