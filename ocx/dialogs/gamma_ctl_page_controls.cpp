// Texts and controls of the "Gamma settings" page; the curve is drawn into the
// "Gamma Curve" box.
#include <iterator>

#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/gamma_ctl_page.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

constexpr int kPage = CGammaCtlPage::kResourceId;
using P = CGammaCtlPage;

enum : uint32_t {
  kTextLut = DialogText(kPage, 1),
  kTextDynamic,
  kTextPreset,
  kTextCustom,
  kTextGamma,
  kTextContrast,
  kTextPresetTable,
  kTextChannel,
  kTextLoad,
  kTextCurve,
};
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextLut, "Lookup table", "查找表"},
    {kTextDynamic, "Dynamic", "动态"},
    {kTextPreset, "Preset", "预设"},
    {kTextCustom, "Customize", "自定义"},
    {kTextGamma, "Gamma Value", "伽马值"},
    {kTextContrast, "Contrast", "对比度"},
    {kTextPresetTable, "Preset LUT Table", "预设查找表"},
    {kTextChannel, "Color Channel", "颜色通道"},
    {kTextLoad, "Load...", "加载..."},
    {kTextCurve, "Gamma Curve", "伽马曲线"},
};
QZ_REGISTER_STRINGS(kTexts);
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::GroupBox, .rect = {10, 5, 215, 330}, .textId = kTextLut},
    {.id = P::kDynamic, .kind = ControlKind::Radio, .rect = {20, 25, 90, 45}, .textId = kTextDynamic, .group = 1},
    {.id = P::kPreset, .kind = ControlKind::Radio, .rect = {20, 50, 90, 70}, .textId = kTextPreset, .group = 1},
    {.id = P::kCustom, .kind = ControlKind::Radio, .rect = {100, 25, 205, 45}, .textId = kTextCustom, .group = 1},
    {.kind = ControlKind::Static, .rect = {20, 82, 110, 102}, .textId = kTextGamma},
    {.id = P::kGammaEdit, .kind = ControlKind::Edit, .rect = {115, 79, 205, 103}},
    {.id = P::kGammaBar, .kind = ControlKind::Trackbar, .rect = {20, 108, 205, 132}},
    {.kind = ControlKind::Static, .rect = {20, 144, 110, 164}, .textId = kTextContrast},
    {.id = P::kContrastEdit, .kind = ControlKind::Edit, .rect = {115, 141, 205, 165}},
    {.id = P::kContrastBar, .kind = ControlKind::Trackbar, .rect = {20, 170, 205, 194}},
    {.kind = ControlKind::Static, .rect = {20, 206, 205, 226}, .textId = kTextPresetTable},
    {.id = P::kPresetTable, .kind = ControlKind::ComboBox, .rect = {20, 228, 205, 252}},
    {.kind = ControlKind::Static, .rect = {20, 262, 205, 282}, .textId = kTextChannel},
    {.id = P::kChannel, .kind = ControlKind::ComboBox, .rect = {20, 284, 120, 308}},
    {.id = P::kLoad, .kind = ControlKind::PushButton, .rect = {125, 283, 205, 309}, .textId = kTextLoad},
    {.id = P::kCurve, .kind = ControlKind::GroupBox, .rect = {225, 5, 490, 330}, .textId = kTextCurve},
};
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
