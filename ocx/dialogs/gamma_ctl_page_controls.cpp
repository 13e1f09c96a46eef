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

// kPage keys both this page's template and, through DialogText, the ids of its texts.
constexpr int kPage = CGammaCtlPage::kResourceId;
using P = CGammaCtlPage;

// The text ids run on one after another from DialogText(kPage, 1). kTexts pairs each id with an
// English and a Chinese string, so putting a new id anywhere but the end shifts every id after it.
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
// Registers kTexts so that the controls' textId values resolve to these strings.
QZ_REGISTER_STRINGS(kTexts);
// The left group box holds the three mode radios, which share group 1 and so act as one choice.
// Below them sit the gamma and contrast edits, each with its trackbar, then the preset combo, and
// the channel combo beside Load. The right group box is the only box with an id (kCurve), because
// KeepCurveRect looks it up to find where to draw the curve.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::GroupBox, .rect = {10, 5, 215, 335}, .textId = kTextLut},
    {.id = P::kDynamic, .kind = ControlKind::Radio, .rect = {20, 25, 205, 45}, .textId = kTextDynamic, .group = 1},
    {.id = P::kPreset, .kind = ControlKind::Radio, .rect = {20, 48, 205, 68}, .textId = kTextPreset, .group = 1},
    {.id = P::kCustom, .kind = ControlKind::Radio, .rect = {20, 71, 205, 91}, .textId = kTextCustom, .group = 1},
    {.kind = ControlKind::Static, .rect = {20, 103, 110, 123}, .textId = kTextGamma},
    {.id = P::kGammaEdit, .kind = ControlKind::Edit, .rect = {115, 100, 205, 124}},
    {.id = P::kGammaBar, .kind = ControlKind::Trackbar, .rect = {20, 129, 205, 153}},
    {.kind = ControlKind::Static, .rect = {20, 163, 110, 183}, .textId = kTextContrast},
    {.id = P::kContrastEdit, .kind = ControlKind::Edit, .rect = {115, 160, 205, 184}},
    {.id = P::kContrastBar, .kind = ControlKind::Trackbar, .rect = {20, 189, 205, 213}},
    {.kind = ControlKind::Static, .rect = {20, 223, 205, 243}, .textId = kTextPresetTable},
    {.id = P::kPresetTable, .kind = ControlKind::ComboBox, .rect = {20, 245, 205, 269}},
    {.kind = ControlKind::Static, .rect = {20, 279, 205, 299}, .textId = kTextChannel},
    {.id = P::kChannel, .kind = ControlKind::ComboBox, .rect = {20, 301, 120, 325}},
    {.id = P::kLoad, .kind = ControlKind::PushButton, .rect = {125, 300, 205, 326}, .textId = kTextLoad},
    {.id = P::kCurve, .kind = ControlKind::GroupBox, .rect = {225, 5, 490, 335}, .textId = kTextCurve},
};
// A child template of the shared page size. std::size keeps controlCount in step with kControls
// when controls are added or removed.
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
// Registers the template under this page's resource id (kResourceId).
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
