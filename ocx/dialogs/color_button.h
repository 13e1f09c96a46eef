#pragma once
// A colour swatch: a dialog push button subclassed to paint itself in one colour,
// with a hover look (inset) and a pressed look (grey frame).
//
//   m_swatch[i].Subclass(Item(1015 + 4 * i));
//   m_swatch[i].SetColor(line.color);
#include "ocx/dialogs/base_button.h"

class CColorButton : public CBaseButton {
 public:
  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnMouseHover(WPARAM keys, int x, int y) override;
  void OnMouseLeave() override;

  // Stores the colour and repaints the swatch.
  void SetColor(COLORREF color);

  // --- fields added ---
  int m_state = 0;  // 0 normal, 1 hover, 2 pressed
  COLORREF m_color = 0x00FFFFFF;

 private:
  void Repaint();
  void Paint(Hwnd window);
};
