// The control's strings that the configuration pages list in their combos.
#include "ocx/dialogs/config_page_ids.h"
#include "platform/strings/string_table.h"

namespace qzocx {
namespace {

// English and Chinese texts keyed by the OcxString ids from config_page_ids.h; the pages load them
// to fill their combos.
constexpr qz::strings::StringEntry kPageStrings[] = {
    {OcxString(IDS_ALL_CHANNEL), "All channel", "所有通道"},
    {OcxString(IDS_CHANNEL_RED), "Red", "红"},
    {OcxString(IDS_CHANNEL_GREEN), "Green", "绿"},
    {OcxString(IDS_CHANNEL_BLUE), "Blue", "蓝"},
    {OcxString(IDS_CUSTOMIZE), "Customize", "自定义"},
    {OcxString(IDS_TRIGGER_RISING), "Rising edge trigger", "上升沿触发"},
    {OcxString(IDS_TRIGGER_FALLING), "Falling edge trigger", "下降沿触发"},
    {OcxString(IDS_TRIGGER_HIGH), "High polarity trigger", "高电平触发"},
    {OcxString(IDS_TRIGGER_LOW), "Low polarity trigger", "低电平触发"},
    {OcxString(IDS_TRIGGER_DOUBLE), "Double edge trigger", "双边沿触发"},
    {OcxString(IDS_STROBE_AUTOMATIC), "Automatic", "自动"},
    {OcxString(IDS_STROBE_SEMI_AUTOMATIC), "Semi-Automatic", "半自动"},
    {OcxString(IDS_LOW_POLARITY), "Low polarity", "低电平"},
    {OcxString(IDS_HIGH_POLARITY), "High polarity", "高电平"},
    {OcxString(IDS_WORK_STROBE), "Strobe", "闪光灯"},
    {OcxString(IDS_WORK_OUTPUT_IO), "Output IO", "输出IO"},
    {OcxString(IDS_WORK_PWM), "PWM", "PWM"},
    {OcxString(IDS_INPUT_TRIGGER), "Trigger", "触发"},
    {OcxString(IDS_INPUT_IO), "Input IO", "输入IO"},
};
// Registers the table with the string table in the same way the dialog registers its own captions,
// so these ids resolve when the pages load them.
QZ_REGISTER_STRINGS(kPageStrings);

}  // namespace
}  // namespace qzocx
