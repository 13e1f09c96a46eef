#pragma once
// Per-frame set-up of the converters and the row writers they share (private to the
// image processing component).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "control/isp/camera_isp.h"
#include "control/isp/isp_output_format.h"

struct CameraISP::FrameSetup {
  bool mLutOn = false;      // tone curve looked up
  bool mColorOut = false;   // the adjusted matrix is used: colour output, else grey
  bool mNeutral = false;    // pipeline leaves every sample as it is
  bool mMonoSensor = false; // samples are grey values: no gains, matrix, demosaicing
  bool mSharpOn = false;
  int32_t mSharp = 0;       // sharpening strength s
  int32_t mMatrix[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
  int32_t mGainR = 100, mGainG = 100, mGainB = 100;
  int32_t mComp = 100;      // brightness compensation
  int32_t mContrast = 50;
  int32_t mMeanR = 0, mMeanG = 0, mMeanB = 0;
};

namespace qz::isp {

// Contrast about a mean: trunc((v - mean) x k + mean) with k = contrast x 2 / 100.
inline double ContrastValue(int32_t v, int32_t mean, int32_t contrast) {
  const double k = contrast * 2 / 100.0;
  return std::trunc((v - mean) * k + mean);
}
inline int32_t ClampedContrast(int32_t v, int32_t mean, int32_t contrast, int32_t maxValue) {
  const double c = ContrastValue(v, mean, contrast);
  if (!(c > 0.0)) return 0;
  return c >= maxValue ? maxValue : static_cast<int32_t>(c);
}

inline void StoreU16(uint8_t* dst, uint16_t v) { std::memcpy(dst, &v, 2); }

// Writes one row of grey values: 1 byte, 16-bit, or the value in all three colour bytes
// (and 255 in the fourth).
template <int Bpp, bool Mirror, typename T>
void PackGreyRow(const T* v, int width, uint8_t* dst) {
  for (int x = 0; x < width; ++x) {
    const int o = Mirror ? width - 1 - x : x;
    if constexpr (Bpp == 1) {
      dst[o] = static_cast<uint8_t>(v[x]);
    } else if constexpr (Bpp == 2) {
      StoreU16(dst + 2 * o, static_cast<uint16_t>(v[x]));
    } else {
      uint8_t* p = dst + Bpp * o;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(v[x]);
      if constexpr (Bpp == 4) p[3] = 255;
    }
  }
}
template <typename T>
using PackGreyFn = void (*)(const T*, int, uint8_t*);

PackGreyFn<uint8_t> SelectGreyPacker8(int bpp, bool mirror);
PackGreyFn<uint16_t> SelectGreyPacker16(int bpp, bool mirror);

// Straight lookups for frames converted without a tone curve.
struct IdentityLookups {
  uint8_t mLut8[256];
  uint16_t mLut12[4096];
  uint8_t mLut12To8[4096];
  IdentityLookups();
};
const IdentityLookups& Identity();

}  // namespace qz::isp
