// Texts and controls of the "Video parameters" page.
#include <iterator>

#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/image_setting_page.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// The template id, which is also the base from which DialogText derives the page's text ids.
constexpr int kPage = CImageSettingPage::kResourceId;
using P = CImageSettingPage;

// Only the first id is given explicitly; each later enumerator is one above the one before, so
// inserting a name here shifts the id of every name after it.
enum : uint32_t {
  kTextImageOutput = DialogText(kPage, 1),
  kTextFrameRate,
  kTextLowSpeed,
  kTextMediumSpeed,
  kTextHighSpeed,
  kTextImageSettings,
  kTextMirror,
  kTextFlip,
  kTextContrast,
  kTextSharpness,
  kTextSaturation,
  kTextAdvanced,
  kTextMono,
  kTextFilm,
  kTextDeadPixel,
  kTextWdr,
};

// Each entry holds a text id, the English text and the same text in the second language; entries
// are matched by id, not by position.
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextImageOutput, "Image output", "图像输出"},
    {kTextFrameRate, "Frame rate", "帧率"},
    {kTextLowSpeed, "Low speed", "低速"},
    {kTextMediumSpeed, "Medium speed", "中速"},
    {kTextHighSpeed, "High speed", "高速"},
    {kTextImageSettings, "Image settings", "图像设置"},
    {kTextMirror, "Horizontal mirror", "水平镜像"},
    {kTextFlip, "Vertical flip", "垂直翻转"},
    {kTextContrast, "Contrast:", "对比度："},
    {kTextSharpness, "Sharpness:", "锐度："},
    {kTextSaturation, "Saturation:", "饱和度："},
    {kTextAdvanced, "Advanced effects", "高级效果"},
    {kTextMono, "Mono mode", "黑白模式"},
    {kTextFilm, "Film mode", "底片模式"},
    {kTextDeadPixel, "Correct dead pixel", "坏点校正"},
    {kTextWdr, "WDR", "宽动态"},
};
QZ_REGISTER_STRINGS(kTexts);


// Controls without an id are fixed labels and group boxes. The three speed radios share group 1,
// so checking one clears the others. Each edit sits on the same row as its trackbar. The film
// checkbox starts disabled, and RefreshFromCamera disables it again on every refresh.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::GroupBox, .rect = {10, 5, 150, 62}, .textId = kTextImageOutput},
    {.id = P::kFormat, .kind = ControlKind::ComboBox, .rect = {20, 27, 140, 51}},
    {.kind = ControlKind::GroupBox, .rect = {160, 5, 490, 62}, .textId = kTextFrameRate},
    {.id = P::kLowSpeed, .kind = ControlKind::Radio, .rect = {170, 29, 260, 49}, .textId = kTextLowSpeed, .group = 1},
    {.id = P::kMediumSpeed, .kind = ControlKind::Radio, .rect = {265, 29, 375, 49}, .textId = kTextMediumSpeed, .group = 1},
    {.id = P::kHighSpeed, .kind = ControlKind::Radio, .rect = {380, 29, 485, 49}, .textId = kTextHighSpeed, .group = 1},
    {.kind = ControlKind::GroupBox, .rect = {10, 70, 490, 232}, .textId = kTextImageSettings},
    {.id = P::kMirror, .kind = ControlKind::CheckBox, .rect = {20, 92, 210, 112}, .textId = kTextMirror},
    {.id = P::kFlip, .kind = ControlKind::CheckBox, .rect = {220, 92, 410, 112}, .textId = kTextFlip},
    {.kind = ControlKind::Static, .rect = {20, 128, 110, 148}, .textId = kTextContrast},
    {.id = P::kContrastEdit, .kind = ControlKind::Edit, .rect = {115, 125, 180, 149}},
    {.id = P::kContrastBar, .kind = ControlKind::Trackbar, .rect = {190, 125, 480, 149}},
    {.kind = ControlKind::Static, .rect = {20, 164, 110, 184}, .textId = kTextSharpness},
    {.id = P::kSharpnessEdit, .kind = ControlKind::Edit, .rect = {115, 161, 180, 185}},
    {.id = P::kSharpnessBar, .kind = ControlKind::Trackbar, .rect = {190, 161, 480, 185}},
    {.kind = ControlKind::Static, .rect = {20, 200, 110, 220}, .textId = kTextSaturation},
    {.id = P::kSaturationEdit, .kind = ControlKind::Edit, .rect = {115, 197, 180, 221}},
    {.id = P::kSaturationBar, .kind = ControlKind::Trackbar, .rect = {190, 197, 480, 221}},
    {.kind = ControlKind::GroupBox, .rect = {10, 240, 490, 332}, .textId = kTextAdvanced},
    {.id = P::kMono, .kind = ControlKind::CheckBox, .rect = {20, 264, 200, 284}, .textId = kTextMono},
    {.id = P::kFilm, .kind = ControlKind::CheckBox, .rect = {220, 264, 400, 284}, .textId = kTextFilm, .disabled = true},
    {.id = P::kDeadPixel, .kind = ControlKind::CheckBox, .rect = {20, 298, 200, 318}, .textId = kTextDeadPixel},
    {.id = P::kWdr, .kind = ControlKind::CheckBox, .rect = {220, 298, 400, 318}, .textId = kTextWdr},
};
// A child template sized to the shared page geometry with no title, so the configuration dialog
// can host it as a page.
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
