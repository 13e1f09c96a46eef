#pragma once
// The control's strings that the configuration pages list in their combos.
#include <cstdint>

#include "ocx/dialogs/dialog_strings.h"

namespace qzocx {

// Strings of the control (registered as OcxString(id)).
constexpr uint32_t IDS_ALL_CHANNEL = 316;
constexpr uint32_t IDS_CHANNEL_RED = 317;
constexpr uint32_t IDS_CHANNEL_GREEN = 318;
constexpr uint32_t IDS_CHANNEL_BLUE = 319;
constexpr uint32_t IDS_CUSTOMIZE = 322;
constexpr uint32_t IDS_TRIGGER_RISING = 333;
constexpr uint32_t IDS_TRIGGER_FALLING = 334;
constexpr uint32_t IDS_TRIGGER_HIGH = 335;
constexpr uint32_t IDS_TRIGGER_LOW = 336;
constexpr uint32_t IDS_TRIGGER_DOUBLE = 337;
constexpr uint32_t IDS_STROBE_AUTOMATIC = 338;
constexpr uint32_t IDS_STROBE_SEMI_AUTOMATIC = 339;
constexpr uint32_t IDS_LOW_POLARITY = 342;
constexpr uint32_t IDS_HIGH_POLARITY = 343;
constexpr uint32_t IDS_WORK_STROBE = 344;
constexpr uint32_t IDS_WORK_OUTPUT_IO = 345;
constexpr uint32_t IDS_WORK_PWM = 346;
constexpr uint32_t IDS_INPUT_TRIGGER = 347;
constexpr uint32_t IDS_INPUT_IO = 348;

}  // namespace qzocx
