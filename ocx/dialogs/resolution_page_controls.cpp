// Texts and controls of the "Resolution" page.
#include <iterator>

#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/resolution_page.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// Text ids are derived from the page's template id, the same way the other dialogs number their
// texts.
constexpr int kPage = CResolutionPage::kResourceId;
using P = CResolutionPage;

// Only the first text has an explicit id; the rest take the following values in this order, and
// kTexts and kControls refer to them by name.
enum : uint32_t {
  kTextResolution = DialogText(kPage, 1),
  kTextRoi,
  kTextStatus,
  kTextOffsetX,
  kTextOffsetY,
  kTextWidth,
  kTextHeight,
};
// Each entry gives one text id its English and its Chinese string.
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextResolution, "Resolution", "分辨率"},
    {kTextRoi, "ROI region", "ROI区域"},
    {kTextStatus, "Current status", "当前状态"},
    {kTextOffsetX, "Window horizontal offset:", "窗口水平偏移："},
    {kTextOffsetY, "Window vertical offset:", "窗口垂直偏移："},
    {kTextWidth, "Window width:", "窗口宽度："},
    {kTextHeight, "window height:", "窗口高度："},
};
// Registers the texts so that the controls' textId values resolve to these strings.
QZ_REGISTER_STRINGS(kTexts);

// Controls without an id are fixed labels and group boxes. The four Static controls that do have
// ids show numbers: ShowStatus writes the current offsets and size into them.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::GroupBox, .rect = {10, 5, 490, 80}, .textId = kTextResolution},
    {.id = P::kResolution, .kind = ControlKind::ComboBox, .rect = {20, 32, 290, 56}},
    {.id = P::kRoi, .kind = ControlKind::PushButton, .rect = {305, 30, 440, 58}, .textId = kTextRoi},
    {.kind = ControlKind::GroupBox, .rect = {10, 90, 490, 240}, .textId = kTextStatus},
    {.kind = ControlKind::Static, .rect = {20, 115, 220, 135}, .textId = kTextOffsetX},
    {.id = P::kOffsetX, .kind = ControlKind::Static, .rect = {225, 115, 330, 135}},
    {.kind = ControlKind::Static, .rect = {20, 145, 220, 165}, .textId = kTextOffsetY},
    {.id = P::kOffsetY, .kind = ControlKind::Static, .rect = {225, 145, 330, 165}},
    {.kind = ControlKind::Static, .rect = {20, 175, 220, 195}, .textId = kTextWidth},
    {.id = P::kWidth, .kind = ControlKind::Static, .rect = {225, 175, 330, 195}},
    {.kind = ControlKind::Static, .rect = {20, 205, 220, 225}, .textId = kTextHeight},
    {.id = P::kHeight, .kind = ControlKind::Static, .rect = {225, 205, 330, 225}},
};
// Unlike the area dialog's template, this one has no title and is flagged child, and it takes the
// page size shared by the configuration pages.
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
// Registers the template under kPage so the page can be built from it by id.
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
