#pragma once
// Settings of the image processing component: the values the host changes between
// frames (kept as an active and a pending copy) and the values fixed when the
// component is initialised.
#include <cstdint>

enum IspLutMode : uint8_t {
  ISP_LUT_DYNAMIC = 0,  // curve from gamma and LUT contrast
  ISP_LUT_PRESET = 1,   // one of the four built-in curves
  ISP_LUT_CUSTOM = 2,   // per-channel curves loaded by the host
};

// Change codes: a setter marks the code of what it changed; the mask of pending codes
// is kept in one word so that several changes between two frames are all taken over.
enum IspChangeCode : uint16_t {
  ISP_CHANGE_LUT_MODE = 1,
  ISP_CHANGE_CURVE = 2,  // gamma, LUT contrast or preset index
  ISP_CHANGE_SHARPNESS = 3,
  ISP_CHANGE_CONTRAST = 4,
  ISP_CHANGE_SATURATION = 5,
  ISP_CHANGE_OUTPUT = 6,
  ISP_CHANGE_MIRROR = 7,
  ISP_CHANGE_MONOCHROME = 8,
  ISP_CHANGE_CUSTOM_LUT = 9,
  ISP_CHANGE_DEAD_PIXEL = 11,
};
constexpr uint16_t IspChangeBit(IspChangeCode code) { return static_cast<uint16_t>(1u << code); }

struct IspSettings {
  uint8_t mLutMode = ISP_LUT_DYNAMIC;
  int32_t mGamma = 100;        // gamma x 100 of the dynamic curve, 100 = straight
  int32_t mLutContrast = 100;  // contrast x 100 of the dynamic curve, 100 = straight
  int32_t mLutPreset = 0;      // preset curve 0..3
  int32_t mSharpness = 0;      // 0 = off
  int32_t mSaturation = 128;   // 128 = unchanged, 0 = grey output
  int32_t mContrast = 50;      // contrast about the mean, 50 = unchanged
  uint32_t mOutputType = 0;    // output media type
  int32_t mMirror = 0;         // 1 = mirror left-right
  int32_t mFlip = 0;           // 1 = flip top-bottom
  int32_t mMonochrome = 0;     // 1 = grey output from a colour camera
  int32_t mDeadPixel = 0;      // 1 = repair hot pixels
};

// What the camera control hands to CameraISP::Init, taken from the camera's stored
// image settings.
struct IspInitParams {
  IspSettings mSettings;
  int32_t mColorMatrix[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};  // row-major, 256 = 1.0
};

constexpr int kIspCurveSize = 4096;  // tone curves map 12-bit levels to 12-bit levels
