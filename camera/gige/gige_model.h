#pragma once
// GigE camera model from the board identifier kept in the camera's configuration block.
#include <cstdint>

#include "camera/device_records.h"

namespace gige {

// 200..205 for known boards, 0 for any other identifier.
DeviceModelCode GigeModelFromBoardId(uint32_t boardId);

}  // namespace gige
