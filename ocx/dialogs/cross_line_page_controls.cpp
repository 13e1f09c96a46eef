// Texts and controls of the "Crosshair" page: three column headings, then a row per line.
#include <array>

#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/cross_line_page.h"
#include "ocx/dialogs/dialog_strings.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// Captions of this page are numbered from template id 332, so DialogText(332, 1) = 65536 + 33200 +
// 1 = 98737, and the enumerators below continue from there.
constexpr int kPage = CCrossLinePage::kResourceId;
using P = CCrossLinePage;

// kTextLine1 opens a block of nine ids addressed as kTextLine1 + i, so an enumerator added after
// it would collide with kTextLine1 + 1.
enum : uint32_t {
  kTextCentre = DialogText(kPage, 1),
  kTextColor,
  kTextDisplay,
  kTextLine1,  // .. kTextLine1 + 8
};

// The nine row labels use kTextLine1 + 0 to kTextLine1 + 8, the same i that MakeControls uses for
// each row.
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextCentre, "Center point coordinates", "中心点坐标"},
    {kTextColor, "Color", "颜色"},
    {kTextDisplay, "Display", "显示"},
    {kTextLine1 + 0, "Line 1", "线 1"},
    {kTextLine1 + 1, "Line 2", "线 2"},
    {kTextLine1 + 2, "Line 3", "线 3"},
    {kTextLine1 + 3, "Line 4", "线 4"},
    {kTextLine1 + 4, "Line 5", "线 5"},
    {kTextLine1 + 5, "Line 6", "线 6"},
    {kTextLine1 + 6, "Line 7", "线 7"},
    {kTextLine1 + 7, "Line 8", "线 8"},
    {kTextLine1 + 8, "Line 9", "线 9"},
};
// Registers the texts so that the ids above can be loaded from the process-wide string registry.
QZ_REGISTER_STRINGS(kTexts);

// Row i starts at y = 40 + 32 i, so the last row (i = 8) runs from 296 to 320, inside the
// 430-pixel page.
constexpr int kRowTop = 40;
constexpr int kRowHeight = 32;
// There are three headings and five controls per line: 3 + 5 × 9 = 48 slots, and MakeControls
// fills every one, so changing the per-row count means changing the stride in MakeControls too.
constexpr size_t kControlCount = 3 + 5 * P::kLines;

// Builds the table at compile time: headings go in slots 0 to 2, and line i fills slots 3 + 5i to
// 7 + 5i.
constexpr std::array<ControlSpec, kControlCount> MakeControls() {
  std::array<ControlSpec, kControlCount> controls{};
  controls[0] = {.kind = ControlKind::Static, .rect = {100, 12, 290, 32}, .textId = kTextCentre};
  controls[1] = {.kind = ControlKind::Static, .rect = {300, 12, 380, 32}, .textId = kTextColor};
  controls[2] = {.kind = ControlKind::Static, .rect = {395, 12, 475, 32}, .textId = kTextDisplay};
  for (int i = 0; i < P::kLines; ++i) {
    const int y = kRowTop + kRowHeight * i;
    // Ids follow the header's four-per-line layout: line i = 2 gets check box 1020, X 1021, Y 1022
    // and swatch 1023.
    const int id = P::kFirstId + 4 * i;
    const size_t row = 3 + 5 * static_cast<size_t>(i);
    // The label is 3 pixels lower and 20 pixels tall, so it sits centred against the 24-pixel
    // edits and button.
    controls[row] = {.kind = ControlKind::Static, .rect = {20, y + 3, 95, y + 23}, .textId = kTextLine1 + i};
    // ES_NUMBER limits the X and Y edits to typed digits.
    controls[row + 1] = {.id = id + 1, .kind = ControlKind::Edit, .rect = {100, y, 190, y + 24}, .style = ES_NUMBER};
    controls[row + 2] = {.id = id + 2, .kind = ControlKind::Edit, .rect = {200, y, 290, y + 24}, .style = ES_NUMBER};
    // The swatch button has no caption; OnInitDialog subclasses it by this id into the line's
    // CColorButton.
    controls[row + 3] = {.id = id + 3, .kind = ControlKind::PushButton, .rect = {300, y, 380, y + 24}};
    // The check box takes the line's base id, and the message map routes its BN_CLICKED to
    // OnShown.
    controls[row + 4] = {.id = id, .kind = ControlKind::CheckBox, .rect = {420, y + 2, 444, y + 22}};
  }
  return controls;
}
// The table is evaluated at compile time, so the template can point at its static storage.
constexpr auto kControls = MakeControls();
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls.data(),
                                   .controlCount = kControls.size()};
// Registers the template under id 332, which CCrossLinePage passes as its default resource id.
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
