// CameraISP: the custom tables in and out, for the camera parameter files.
#include <algorithm>

#include "control/isp/camera_isp.h"

void CameraISP::ExportTables(uint16_t* red, uint16_t* green, uint16_t* blue) const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  uint16_t* out[3] = {red, green, blue};
  for (int ch = 0; ch < 3; ++ch) {
    if (out[ch] != nullptr) std::copy(mCustomTable[ch].begin(), mCustomTable[ch].end(), out[ch]);
  }
}

void CameraISP::ImportTables(const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  const uint16_t* in[3] = {red, green, blue};
  uint8_t channels = 0;
  for (int ch = 0; ch < 3; ++ch) {
    if (in[ch] == nullptr) continue;
    std::copy(in[ch], in[ch] + kIspCurveSize, mCustomTable[ch].begin());
    channels |= static_cast<uint8_t>(1u << ch);
  }
  if (channels == 0) return;
  // In custom mode the output tables of these channels are rebuilt at the next frame.
  mCustomDirty |= channels;
  mChangeCode |= IspChangeBit(ISP_CHANGE_CUSTOM_LUT);
}
