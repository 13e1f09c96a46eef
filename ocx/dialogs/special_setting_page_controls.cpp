// Texts and controls of the special settings page.
#include <iterator>

#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/special_setting_page.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// The page's template number, 139, is the base of every text id below and the id under which the
// template is registered.
constexpr int kPage = CSpecialSettingPage::kResourceId;
using P = CSpecialSettingPage;

// Each enumerator is the id after the one before it, counting from DialogText(kPage, 1). kTexts
// and kControls refer to them only by name, so adding or reordering texts just renumbers them.
enum : uint32_t {
  kTextChannels = DialogText(kPage, 1),
  kTextChannel1,
  kTextChannel2,
  kTextChannel3,
  kTextChannel4,
  kTextLens,
  kTextCooler,
  kTextEnableCooler,
  kTextTarget,
  kTextPower,
  kTextTemperature,
};
// Each of the eleven ids above appears here exactly once, paired with its English and Chinese
// wording.
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextChannels, "Multi channel", "多通道"},
    {kTextChannel1, "Channel1", "通道1"},
    {kTextChannel2, "Channel2", "通道2"},
    {kTextChannel3, "Channel3", "通道3"},
    {kTextChannel4, "Channel4", "通道4"},
    {kTextLens, "Manual lens focus", "手动镜头对焦"},
    {kTextCooler, "Cooler", "制冷"},
    {kTextEnableCooler, "Enable cooler", "开启制冷"},
    {kTextTarget, "Target temperature:", "目标温度："},
    {kTextPower, "Current power:", "当前功率："},
    {kTextTemperature, "Current temperature:", "当前温度："},
};
// Registers the table so the text ids used in kControls can be looked up as wording.
QZ_REGISTER_STRINGS(kTexts);
// Rect values read as left, top, right, bottom, since each channel box starts 5 pixels past the
// previous one's right edge (20–130, 135–245, and so on). Three group boxes are stacked in the
// page: channels (y 5–60), lens (68–130) and cooler (138–272). The channel boxes must keep the ids
// kChannel1 + 0..3, because the message map and Refresh address them that way. Fixed labels and
// group boxes carry no id.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::GroupBox, .rect = {10, 5, 490, 60}, .textId = kTextChannels},
    {.id = P::kChannel1, .kind = ControlKind::CheckBox, .rect = {20, 28, 130, 48}, .textId = kTextChannel1},
    {.id = P::kChannel1 + 1, .kind = ControlKind::CheckBox, .rect = {135, 28, 245, 48}, .textId = kTextChannel2},
    {.id = P::kChannel1 + 2, .kind = ControlKind::CheckBox, .rect = {250, 28, 360, 48}, .textId = kTextChannel3},
    {.id = P::kChannel1 + 3, .kind = ControlKind::CheckBox, .rect = {365, 28, 475, 48}, .textId = kTextChannel4},
    {.kind = ControlKind::GroupBox, .rect = {10, 68, 490, 130}, .textId = kTextLens},
    {.id = P::kLens, .kind = ControlKind::Trackbar, .rect = {20, 93, 400, 117}},
    {.id = P::kLensValue, .kind = ControlKind::Static, .rect = {410, 96, 480, 116}},
    {.kind = ControlKind::GroupBox, .rect = {10, 138, 490, 272}, .textId = kTextCooler},
    {.id = P::kCoolerOn, .kind = ControlKind::CheckBox, .rect = {20, 160, 220, 180}, .textId = kTextEnableCooler},
    {.kind = ControlKind::Static, .rect = {20, 193, 200, 213}, .textId = kTextTarget},
    {.id = P::kTarget, .kind = ControlKind::Edit, .rect = {205, 190, 285, 214}},
    {.kind = ControlKind::Static, .rect = {20, 222, 200, 242}, .textId = kTextPower},
    {.id = P::kPower, .kind = ControlKind::Static, .rect = {205, 222, 320, 242}},
    {.kind = ControlKind::Static, .rect = {20, 247, 200, 267}, .textId = kTextTemperature},
    {.id = P::kTemperature, .kind = ControlKind::Static, .rect = {205, 247, 320, 267}},
};
// The template is a child window of the shared page size. controlCount is taken from the array, so
// adding a spec needs no other change.
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
// Registers the template under resource id 139, from which the page is built.
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
