#pragma once
// Keys of CWQDevice::SetExtParam / GetExtParam that GigE cameras answer beyond the
// common ones (channel count 8 is shared).
#include <cstdint>

namespace gige {

enum GigeParameterId : int32_t {
  GIGE_PARAM_READ_REQUEST_COUNT = 9,  // the stream receiver's outstanding reads
  GIGE_PARAM_VENDOR_1B = 10,          // set only: forwarded as VENDOR_CMD_1B
  GIGE_PARAM_INPUT_STATE = 11,        // get only, model 205: input 0 level, inverted
  GIGE_PARAM_TRIGGER_SWITCH = 12,     // set: 0 rising edge (saving the source), else restore; get: 1 when a trigger source 0..4 is set
  GIGE_PARAM_LINK_TEST = 10000,       // set only: runs the link test with value packets
};

}  // namespace gige
