#pragma once
// "Crosshair" page of the configuration dialog (title string 310, template 332): the
// nine cross lines the camera's display draws over the image, each with its centre
// point, colour swatch and shown flag.
// Page area: 500 x 430 pixels (config_page_geometry.h); controls in
// cross_line_page_controls.cpp, behaviour in cross_line_page_handlers.cpp.
#include <utility>

#include "ocx/dialogs/base_page.h"
#include "ocx/dialogs/color_button.h"

class CCrossLinePage : public CBasePage {
 public:
  static constexpr uint32_t kTitleId = 310;
  static constexpr uint16_t kResourceId = 332;
  static constexpr int kLines = 9;
  // Line i: check box kFirstId + 4i, X kFirstId + 4i + 1, Y kFirstId + 4i + 2, swatch kFirstId + 4i + 3.
  static constexpr int kFirstId = 1012;

  CCrossLinePage(Hwnd parent, uint32_t titleId = kTitleId, uint16_t resourceId = kResourceId);

  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnInitDialog(Hwnd window) override;
  void RefreshFromCamera() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // --- fields added ---
  CColorButton m_swatches[kLines];
  bool m_initialised = false;
  bool m_refreshing = false;  // the page is showing the camera's lines

 private:
  template <int Line>
  void OnShown() {
    ApplyLine(Line);
  }
  template <int Line>
  void OnCoordinateChange() {
    if (m_initialised && !m_refreshing) ApplyLine(Line);
  }
  template <int Line>
  void OnColor() {
    PickLineColor(Line);
  }
  template <int... Lines>
  static const MessageMapEntry* Entries(std::integer_sequence<int, Lines...>);

  void ApplyLine(int line);
  void PickLineColor(int line);
};
