#pragma once
// Control tables in place of dialog resources: each dialog or page names its
// controls, in pixels relative to its client area, in a constant table next to its
// class, and registers it once under its resource id.
//
//   // my_page.cpp
//   constexpr qz::dialog::ControlSpec kMyPageControls[] = {
//       {.id = 0, .kind = ControlKind::GroupBox, .rect = {5, 5, 300, 120}, .textId = MyIds::kGroupText},
//       {.id = 1073, .kind = ControlKind::Edit, .rect = {100, 30, 160, 52}},
//       {.id = 1076, .kind = ControlKind::Trackbar, .rect = {170, 30, 290, 52}},
//       {.id = 1071, .kind = ControlKind::CheckBox, .rect = {10, 60, 150, 80}, .textId = ...},
//   };
//   constexpr qz::dialog::DialogTemplate kMyPage{
//       .resourceId = 330, .width = 420, .height = 380, .child = true,
//       .controls = kMyPageControls, .controlCount = std::size(kMyPageControls)};
//   QZ_REGISTER_DIALOG_TEMPLATE(kMyPage);
//
// Texts are string ids of the platform string registry (English and Simplified
// Chinese); `text` is used only when textId is 0 (numbers, fixed symbols).
#include <cstddef>
#include <cstdint>

#include "platform/dialog/dialog_types.h"

namespace qz::dialog {

enum class ControlKind : int {
  Static,      // a text label; with SS_NOTIFY in style it also receives the mouse
  Picture,     // an empty static frame a subclass paints (previews, swatches)
  GroupBox,    // a titled frame
  PushButton,  // BN_CLICKED on a click
  DefPushButton,
  CheckBox,    // toggles itself, then BN_CLICKED
  Radio,       // checks itself and clears the other radios of its group, then BN_CLICKED
  Edit,        // EN_CHANGE on every change (also from code), EN_SETFOCUS / EN_KILLFOCUS
  ComboBox,    // drop-down list: CBN_SELCHANGE only when the user picks
  Trackbar,    // horizontal: WM_HSCROLL to the parent while dragged and on release
  Tab,         // tab strip: WM_NOTIFY TCN_SELCHANGING / TCN_SELCHANGE, owner-drawn items
  IpAddress,   // four-part address field
};

struct ControlSpec {
  int id = 0;  // 0 (or -1) for labels and frames nobody addresses
  ControlKind kind = ControlKind::Static;
  Rect rect{};              // left, top, right, bottom in the parent's client pixels
  uint32_t textId = 0;      // caption from the string registry
  const char* text = nullptr;  // caption when textId is 0
  uint32_t style = 0;       // SS_NOTIFY, ES_NUMBER ...
  int group = 0;            // radios with the same nonzero group exclude each other
  bool disabled = false;
  bool hidden = false;
};

struct DialogTemplate {
  int resourceId = 0;
  uint32_t titleId = 0;          // window text from the string registry
  const char* title = nullptr;   // window text when titleId is 0
  int width = 0;                 // client size in pixels
  int height = 0;
  bool child = false;            // a page: a child window of its parent, hidden until shown
  const ControlSpec* controls = nullptr;
  size_t controlCount = 0;
};

// Adds a template (a later one with the same resource id replaces it); the table
// must outlive the process (a constant).
bool RegisterDialogTemplate(const DialogTemplate* dialogTemplate);
// The template of a resource id, or null.
const DialogTemplate* FindDialogTemplate(int resourceId);

}  // namespace qz::dialog

#define QZ_DIALOG_CAT2(a, b) a##b
#define QZ_DIALOG_CAT(a, b) QZ_DIALOG_CAT2(a, b)
// Registers a constant DialogTemplate at start-up.
#define QZ_REGISTER_DIALOG_TEMPLATE(tmpl)                                    \
  static const bool QZ_DIALOG_CAT(qz_dialog_template_registered_, __LINE__) = \
      ::qz::dialog::RegisterDialogTemplate(&(tmpl))
