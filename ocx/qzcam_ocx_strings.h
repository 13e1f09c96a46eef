#pragma once
// String resources of the control module.
#include <cstdint>

namespace qzocx {

constexpr uint32_t IDS_QZCAMOCX = 1;               // the control's type name
constexpr uint32_t IDS_QZCAMOCX_PPG = 2;           // the property page's name
constexpr uint32_t IDS_QZCAMOCX_PPG_CAPTION = 200;  // the property page's caption
constexpr uint32_t IDS_QZCAMOCX_PPG_TEXT = 201;     // the property page's only text

}  // namespace qzocx
