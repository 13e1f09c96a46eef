// Texts and controls of the "Exposure control" page.
#include <iterator>

#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/exp_ctl_page.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// Captions of this page are numbered from template id 335: DialogText(335, 1) = 65536 + 33500 + 1
// = 99037.
constexpr int kPage = CExpCtlPage::kResourceId;
using P = CExpCtlPage;

// There are thirteen consecutive caption ids, kTextMode through kTextExposure, each with a single
// entry in kTexts.
enum : uint32_t {
  kTextMode = DialogText(kPage, 1),
  kTextAutomatic,
  kTextManual,
  kTextAutoGroup,
  kTextTarget,
  kTextExposureRange,
  kTextGainRange,
  kTextAntiFlicker,
  kTextReferenceWindow,
  kTextWindowShown,
  kTextManualGroup,
  kTextGain,
  kTextExposure,
};

// The units in these labels match the handlers' scaling. An exposure typed in milliseconds is
// multiplied by 1000 into microseconds, and a gain typed in multiples is multiplied by 1000 into
// thousandths.
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextMode, "Exposure mode", "曝光模式"},
    {kTextAutomatic, "Automatic", "自动"},
    {kTextManual, "Manually", "手动"},
    {kTextAutoGroup, "Automatic exposure", "自动曝光"},
    {kTextTarget, "Brightness target:", "亮度目标："},
    {kTextExposureRange, "Exposure range (milliseconds):", "曝光范围（毫秒）："},
    {kTextGainRange, "Gain range (multiples):", "增益范围（倍）："},
    {kTextAntiFlicker, "Anti-flicker:", "抗频闪："},
    {kTextReferenceWindow, "Reference window settings", "参考窗口设置"},
    {kTextWindowShown, "Window position on the image", "在图像上显示窗口位置"},
    {kTextManualGroup, "Manual exposure", "手动曝光"},
    {kTextGain, "Analog gain (multiples):", "模拟增益（倍）："},
    {kTextExposure, "Exposure time (ms):", "曝光时间（毫秒）："},
};
// Registers the captions, so the textId fields below resolve.
QZ_REGISTER_STRINGS(kTexts);

// Three group boxes stack down the page: mode (y 5 to 52), automatic exposure (57 to 238) and
// manual exposure (243 to 332). The mode radios and the mains-frequency radios are placed in
// groups 1 and 2. The 50HZ and 60HZ captions and the "-" separators are literal text rather than
// registered ids. AutomaticLayout and ManualLayout enable one block and disable the other, while
// the mode radios stay enabled.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::GroupBox, .rect = {10, 5, 490, 52}, .textId = kTextMode},
    {.id = P::kAutomatic, .kind = ControlKind::Radio, .rect = {20, 24, 150, 44}, .textId = kTextAutomatic, .group = 1},
    {.id = P::kManual, .kind = ControlKind::Radio, .rect = {170, 24, 300, 44}, .textId = kTextManual, .group = 1},
    {.kind = ControlKind::GroupBox, .rect = {10, 57, 490, 238}, .textId = kTextAutoGroup},
    {.kind = ControlKind::Static, .rect = {20, 79, 215, 99}, .textId = kTextTarget},
    {.id = P::kTargetEdit, .kind = ControlKind::Edit, .rect = {220, 76, 280, 100}},
    {.id = P::kTargetBar, .kind = ControlKind::Trackbar, .rect = {290, 76, 480, 100}},
    {.kind = ControlKind::Static, .rect = {20, 111, 215, 131}, .textId = kTextExposureRange},
    {.id = P::kExposureMinEdit, .kind = ControlKind::Edit, .rect = {220, 108, 300, 132}},
    {.kind = ControlKind::Static, .rect = {305, 111, 315, 131}, .text = "-"},
    {.id = P::kExposureMaxEdit, .kind = ControlKind::Edit, .rect = {320, 108, 400, 132}},
    {.kind = ControlKind::Static, .rect = {20, 143, 215, 163}, .textId = kTextGainRange},
    {.id = P::kGainMinEdit, .kind = ControlKind::Edit, .rect = {220, 140, 300, 164}},
    {.kind = ControlKind::Static, .rect = {305, 143, 315, 163}, .text = "-"},
    {.id = P::kGainMaxEdit, .kind = ControlKind::Edit, .rect = {320, 140, 400, 164}},
    {.id = P::kAntiFlicker, .kind = ControlKind::CheckBox, .rect = {20, 174, 160, 194}, .textId = kTextAntiFlicker},
    {.id = P::k50Hz, .kind = ControlKind::Radio, .rect = {170, 174, 250, 194}, .text = "50HZ", .group = 2},
    {.id = P::k60Hz, .kind = ControlKind::Radio, .rect = {260, 174, 340, 194}, .text = "60HZ", .group = 2},
    {.id = P::kReferenceWindow, .kind = ControlKind::PushButton, .rect = {20, 203, 230, 229}, .textId = kTextReferenceWindow},
    {.id = P::kWindowShown, .kind = ControlKind::CheckBox, .rect = {245, 206, 480, 226}, .textId = kTextWindowShown},
    {.kind = ControlKind::GroupBox, .rect = {10, 243, 490, 332}, .textId = kTextManualGroup},
    {.kind = ControlKind::Static, .rect = {20, 265, 215, 285}, .textId = kTextGain},
    {.id = P::kGainEdit, .kind = ControlKind::Edit, .rect = {220, 262, 300, 286}},
    {.id = P::kGainBar, .kind = ControlKind::Trackbar, .rect = {310, 262, 480, 286}},
    {.kind = ControlKind::Static, .rect = {20, 298, 215, 318}, .textId = kTextExposure},
    {.id = P::kExposureEdit, .kind = ControlKind::Edit, .rect = {220, 295, 300, 319}},
    {.id = P::kExposureBar, .kind = ControlKind::Trackbar, .rect = {310, 295, 480, 319}},
};
// The page template has the shared page size and points at the controls listed above.
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
// Registers the template under id 335, which is CExpCtlPage's default resource id.
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
