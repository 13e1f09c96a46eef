// Texts and controls of the "Output settings" page. The output level and PWM
// fields share the strobe row's places and are shown instead of it.
#include <iterator>

#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/video_out_setting_page.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// The page's template number, 333, is the base of every text id below and the id under which the
// template is registered.
constexpr int kPage = CVideoOutSettingPage::kResourceId;
using P = CVideoOutSettingPage;

// Each enumerator is the id after the one before it, counting from DialogText(kPage, 1). The
// string table and the controls refer to them only by name.
enum : uint32_t {
  kTextTriggerGroup = DialogText(kPage, 1),
  kTextContinuous,
  kTextSoftware,
  kTextHardware,
  kTextTriggerOnce,
  kTextFrames,
  kTextTriggerDelay,
  kTextInputGroup,
  kTextInputIo,
  kTextInputMode,
  kTextTriggerMode,
  kTextDebounce,
  kTextOutputGroup,
  kTextOutputIo,
  kTextWorkMode,
  kTextStrobeMode,
  kTextPolarity,
  kTextStrobeDelay,
  kTextPulseWidth,
  kTextLevel,
  kTextPwmHigh,
  kTextPwmCycle,
};

// There are twenty-two entries, one for each enumerator, each with English and Chinese wording.
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextTriggerGroup, "Trigger", "触发"},
    {kTextContinuous, "Continuous", "连续"},
    {kTextSoftware, "Software trigger", "软件触发"},
    {kTextHardware, "Hardware trigger", "硬件触发"},
    {kTextTriggerOnce, "Trigger once", "触发一次"},
    {kTextFrames, "Number of frames triggered once:", "单次触发帧数："},
    {kTextTriggerDelay, "Trigger delay (microseconds):", "触发延时（微秒）："},
    {kTextInputGroup, "Input", "输入"},
    {kTextInputIo, "Input IO:", "输入IO："},
    {kTextInputMode, "Input mode:", "输入模式："},
    {kTextTriggerMode, "Trigger mode:", "触发方式："},
    {kTextDebounce, "Debounce time (microseconds):", "去抖时间（微秒）："},
    {kTextOutputGroup, "Output", "输出"},
    {kTextOutputIo, "Output IO:", "输出IO："},
    {kTextWorkMode, "Work Mode:", "工作模式："},
    {kTextStrobeMode, "Strobe Mode:", "闪光灯模式："},
    {kTextPolarity, "Output Polarity:", "输出极性："},
    {kTextStrobeDelay, "Delay time (microseconds):", "延时时间（微秒）："},
    {kTextPulseWidth, "Pulse width (microseconds):", "脉冲宽度（微秒）："},
    {kTextLevel, "Output level:", "输出电平："},
    {kTextPwmHigh, "PWM high (microseconds):", "PWM高电平（微秒）："},
    {kTextPwmCycle, "PWM cycle (microseconds):", "PWM周期（微秒）："},
};
// Registers the table so the text ids used in kControls can be looked up as wording.
QZ_REGISTER_STRINGS(kTexts);

// The strobe rows' places; the level and PWM fields take them over (the page moves
// them there again at every refresh).
constexpr Rect kStrobeModeLabelRect{20, 300, 230, 320};
// The combo sits 3 pixels above its label's 20-pixel row and is 24 high, so it lines up with the
// label beside it.
constexpr Rect kStrobeModeRect{235, 297, 355, 321};
// Each row of the output group is 28 pixels below the previous one: 300, 328, 356 and 384.
constexpr Rect kPolarityLabelRect{20, 328, 230, 348};
constexpr Rect kPolarityRect{235, 325, 355, 349};

// Group boxes: trigger (y 5–112), input (118–236) and output (242–416). The three trigger radios
// share group 1. Labels the page has to show, hide or move carry ids; fixed labels do not. The
// level combo and the PWM high-time edit use the strobe-mode places, and the PWM cycle edit uses
// the polarity places. All five of these start hidden, so a new page shows the strobe rows. The
// strobe delay and pulse width rows have places of their own.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::GroupBox, .rect = {10, 5, 490, 112}, .textId = kTextTriggerGroup},
    {.id = P::kContinuous, .kind = ControlKind::Radio, .rect = {20, 24, 115, 44}, .textId = kTextContinuous, .group = 1},
    {.id = P::kSoftware, .kind = ControlKind::Radio, .rect = {120, 24, 255, 44}, .textId = kTextSoftware, .group = 1},
    {.id = P::kHardware, .kind = ControlKind::Radio, .rect = {260, 24, 395, 44}, .textId = kTextHardware, .group = 1},
    {.id = P::kTriggerOnce, .kind = ControlKind::PushButton, .rect = {400, 21, 485, 47}, .textId = kTextTriggerOnce},
    {.kind = ControlKind::Static, .rect = {20, 56, 260, 76}, .textId = kTextFrames},
    {.id = P::kFrames, .kind = ControlKind::Edit, .rect = {265, 53, 345, 77}},
    {.kind = ControlKind::Static, .rect = {20, 84, 260, 104}, .textId = kTextTriggerDelay},
    {.id = P::kTriggerDelay, .kind = ControlKind::Edit, .rect = {265, 81, 345, 105}},
    {.kind = ControlKind::GroupBox, .rect = {10, 118, 490, 236}, .textId = kTextInputGroup},
    {.kind = ControlKind::Static, .rect = {20, 140, 100, 160}, .textId = kTextInputIo},
    {.id = P::kInput, .kind = ControlKind::ComboBox, .rect = {105, 137, 170, 161}},
    {.kind = ControlKind::Static, .rect = {185, 140, 275, 160}, .textId = kTextInputMode},
    {.id = P::kInputMode, .kind = ControlKind::ComboBox, .rect = {280, 137, 420, 161}},
    {.id = P::kTriggerEdgeLabel, .kind = ControlKind::Static, .rect = {20, 174, 230, 194}, .textId = kTextTriggerMode},
    {.id = P::kTriggerEdge, .kind = ControlKind::ComboBox, .rect = {235, 171, 420, 195}},
    {.id = P::kDebounceLabel, .kind = ControlKind::Static, .rect = {20, 206, 230, 226}, .textId = kTextDebounce},
    {.id = P::kDebounce, .kind = ControlKind::Edit, .rect = {235, 203, 315, 227}},
    {.kind = ControlKind::GroupBox, .rect = {10, 242, 490, 416}, .textId = kTextOutputGroup},
    {.kind = ControlKind::Static, .rect = {20, 266, 100, 286}, .textId = kTextOutputIo},
    {.id = P::kOutput, .kind = ControlKind::ComboBox, .rect = {105, 263, 170, 287}},
    {.kind = ControlKind::Static, .rect = {185, 266, 275, 286}, .textId = kTextWorkMode},
    {.id = P::kWorkMode, .kind = ControlKind::ComboBox, .rect = {280, 263, 420, 287}},
    {.id = P::kStrobeModeLabel, .kind = ControlKind::Static, .rect = kStrobeModeLabelRect, .textId = kTextStrobeMode},
    {.id = P::kStrobeMode, .kind = ControlKind::ComboBox, .rect = kStrobeModeRect},
    {.id = P::kPolarityLabel, .kind = ControlKind::Static, .rect = kPolarityLabelRect, .textId = kTextPolarity},
    {.id = P::kPolarity, .kind = ControlKind::ComboBox, .rect = kPolarityRect},
    {.id = P::kStrobeDelayLabel, .kind = ControlKind::Static, .rect = {20, 356, 230, 376}, .textId = kTextStrobeDelay},
    {.id = P::kStrobeDelay, .kind = ControlKind::Edit, .rect = {235, 353, 315, 377}},
    {.id = P::kPulseWidthLabel, .kind = ControlKind::Static, .rect = {20, 384, 230, 404}, .textId = kTextPulseWidth},
    {.id = P::kPulseWidth, .kind = ControlKind::Edit, .rect = {235, 381, 315, 405}},
    {.id = P::kLevelLabel, .kind = ControlKind::Static, .rect = kStrobeModeLabelRect, .textId = kTextLevel, .hidden = true},
    {.id = P::kLevel, .kind = ControlKind::ComboBox, .rect = kStrobeModeRect, .hidden = true},
    {.id = P::kPwmHighLabel, .kind = ControlKind::Static, .rect = kStrobeModeLabelRect, .textId = kTextPwmHigh, .hidden = true},
    {.id = P::kPwmHigh, .kind = ControlKind::Edit, .rect = kStrobeModeRect, .hidden = true},
    {.id = P::kPwmCycleLabel, .kind = ControlKind::Static, .rect = kPolarityLabelRect, .textId = kTextPwmCycle, .hidden = true},
    {.id = P::kPwmCycle, .kind = ControlKind::Edit, .rect = kPolarityRect, .hidden = true},
};
// The template is a child window of the shared page size. controlCount is taken from the array, so
// adding a spec needs no other change.
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
// Registers the template under resource id 333, from which the page is built.
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
