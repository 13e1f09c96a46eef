// Texts and controls of the "White balance" page.
#include <iterator>

#include "ocx/dialogs/awb_setting_page.h"
#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/dialog_strings.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// The page's template id also serves as the base of its text ids.
constexpr int kPage = CAWBSettingPage::kResourceId;
using P = CAWBSettingPage;

// The ids run consecutively from DialogText(kPage, 1) in the order listed. Inserting a name shifts
// every id after it, so new texts belong at the end.
enum : uint32_t {
  kTextMode = DialogText(kPage, 1),
  kTextAutomatic,
  kTextManual,
  kTextAutoGroup,
  kTextWindow,
  kTextWindowShown,
  kTextTemperature,
  kTextManualGroup,
  kTextOnce,
  kTextRed,
  kTextGreen,
  kTextBlue,
};

// Each entry pairs an id with its text in two languages. The entries are matched by id, not by
// their position.
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextMode, "Mode", "模式"},
    {kTextAutomatic, "Automatic", "自动"},
    {kTextManual, "Manual", "手动"},
    {kTextAutoGroup, "Automatic white balance", "自动白平衡"},
    {kTextWindow, "White balance window settings", "白平衡窗口设置"},
    {kTextWindowShown, "Window position on the image", "在图像上显示窗口位置"},
    {kTextTemperature, "Color temperature selection:", "色温选择："},
    {kTextManualGroup, "Manual white balance", "手动白平衡"},
    {kTextOnce, "White balance once", "一次白平衡"},
    {kTextRed, "Red gain(multiple):", "红色增益（倍）："},
    {kTextGreen, "Green gain(multiple):", "绿色增益（倍）："},
    {kTextBlue, "Blue gain(multiple):", "蓝色增益（倍）："},
};
QZ_REGISTER_STRINGS(kTexts);

// The rectangles lie within the page area. The two radios share group 1, which makes them one
// choice. The temperature combo box starts disabled. Each gain row puts its label, edit and
// trackbar on one line, and the rows are 33 apart. Group boxes and labels carry no id.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::GroupBox, .rect = {10, 5, 490, 52}, .textId = kTextMode},
    {.id = P::kAutomatic, .kind = ControlKind::Radio, .rect = {20, 24, 150, 44}, .textId = kTextAutomatic, .group = 1},
    {.id = P::kManual, .kind = ControlKind::Radio, .rect = {170, 24, 300, 44}, .textId = kTextManual, .group = 1},
    {.kind = ControlKind::GroupBox, .rect = {10, 57, 490, 136}, .textId = kTextAutoGroup},
    {.id = P::kWindow, .kind = ControlKind::PushButton, .rect = {20, 77, 250, 103}, .textId = kTextWindow},
    {.id = P::kWindowShown, .kind = ControlKind::CheckBox, .rect = {265, 80, 480, 100}, .textId = kTextWindowShown},
    {.kind = ControlKind::Static, .rect = {20, 110, 220, 130}, .textId = kTextTemperature},
    {.id = P::kTemperature, .kind = ControlKind::ComboBox, .rect = {225, 107, 400, 131}, .disabled = true},
    {.kind = ControlKind::GroupBox, .rect = {10, 142, 490, 300}, .textId = kTextManualGroup},
    {.id = P::kOnce, .kind = ControlKind::PushButton, .rect = {20, 162, 210, 188}, .textId = kTextOnce},
    {.kind = ControlKind::Static, .rect = {20, 203, 180, 223}, .textId = kTextRed},
    {.id = P::kRedEdit, .kind = ControlKind::Edit, .rect = {185, 200, 265, 224}},
    {.id = P::kRedBar, .kind = ControlKind::Trackbar, .rect = {275, 200, 480, 224}},
    {.kind = ControlKind::Static, .rect = {20, 236, 180, 256}, .textId = kTextGreen},
    {.id = P::kGreenEdit, .kind = ControlKind::Edit, .rect = {185, 233, 265, 257}},
    {.id = P::kGreenBar, .kind = ControlKind::Trackbar, .rect = {275, 233, 480, 257}},
    {.kind = ControlKind::Static, .rect = {20, 269, 180, 289}, .textId = kTextBlue},
    {.id = P::kBlueEdit, .kind = ControlKind::Edit, .rect = {185, 266, 265, 290}},
    {.id = P::kBlueBar, .kind = ControlKind::Trackbar, .rect = {275, 266, 480, 290}},
};
// The template is a child page, so it has no title.
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
// Registration makes template 334 available to the page's constructor by its resource id.
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
