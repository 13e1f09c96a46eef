/*
 * FactoryPropertyConfig builds the configuration block of a new simulated camera in two parts. It
 * first fills the DevicePropertyConfig fields with ranges, capability counts and bit masks, then
 * builds an ImageSettingBlock of default image settings and copies its bytes into the block at
 * kImageSettingBlockOffset. The mono flag turns off both white-balance capabilities, keeps only
 * the first output type, and picks Mono8 rather than BGR8 as the default output.
 */
#include "sim/factory_config.h"

#include <cstring>

#include "camera/media_types.h"
#include "control/camera_parameter_block.h"

namespace qzsim {

DevicePropertyConfig FactoryPropertyConfig(int /*sensorType*/, bool mono) {
  DevicePropertyConfig c = {};
  c.mWbRedMin = c.mWbGreenMin = c.mWbBlueMin = 0;
  c.mWbRedMax = c.mWbGreenMax = c.mWbBlueMax = 400;
  c.mSaturationMin = 0;
  c.mSaturationMax = 200;
  c.mGammaMin = 0;
  c.mGammaMax = 1000;
  c.mContrastMin = 0;
  c.mContrastMax = 200;
  c.mSharpnessMin = 0;
  c.mSharpnessMax = 100;
  c.mMono = mono ? 1 : 0;
  c.mWbSupported = mono ? 0 : 1;   // one-shot white balance
  c.mCarried64[0] = mono ? 0 : 1;  // continuous white balance
  c.mCarried64[1] = 1;             // automatic exposure
  c.mTriggerModeCount = 3;
  c.mTriggerModeMask = 0x7;  // continuous, software, hardware
  c.mOutputTypeCount = 5;
  // Each bit marks one of the mOutputTypeCount types: 0x1F sets all five, and 0x01 keeps only the
  // first.
  c.mOutputTypeMask = mono ? 0x01 : 0x1F;
  c.mFrameSpeedCount = 3;
  c.mFrameSpeedMask = 0x7;
  c.mOutputLineCount = 2;
  c.mTriggerInputCount = 1;
  c.mLutPresetCount = 4;
  c.mLutPresetMask = 0xF;
  c.mBayerAlgorithmCount = 1;
  c.mLutContrastMin = 0;
  c.mLutContrastMax = 200;
  c.mVersionWord = 0x100A;
  c.mWrittenFlag = 1;

  ImageSettingBlock s = {};
  s.mAeOn = 0;
  s.mExposureTime = 10000.0;
  s.mAnalogGain = 1000;
  s.mAeTarget = 120;
  s.mExposureRangeFlag = 1;
  s.mAeExposureMin = -1.0;
  s.mAeExposureMax = -1.0;
  s.mAeGainMin = -1;
  s.mAeGainMax = -1;
  s.mMainsFrequency = 1;
  s.mAeWindow = {0, 0, -1, -1};
  s.mWbGain[0] = s.mWbGain[1] = s.mWbGain[2] = 100;
  s.mWbWindow = {0, 0, -1, -1};
  // Indices 0, 4 and 8 satisfy i % 4 == 0, so the nine row-ordered entries form a matrix with 256
  // on the diagonal and 0 elsewhere.
  for (int i = 0; i < 9; ++i) s.mColorMatrix[i] = i % 4 == 0 ? 256 : 0;
  s.mOutputFormat = mono ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_BGR8;
  s.mFrameSpeed = 2;
  s.mSaturation = 100;
  s.mContrast = 50;  // the picture's contrast as the sensor gives it (50 leaves it unchanged)
  s.mGamma = 100;
  s.mLutContrast = 100;
  s.mMonochrome = mono ? 1 : 0;
  // The assert stops a change to the block's size from making the copy write past, or fall short
  // of, the region reserved at that offset.
  static_assert(sizeof(s) == kImageSettingBlockSize);
  std::memcpy(reinterpret_cast<uint8_t*>(&c) + kImageSettingBlockOffset, &s, sizeof(s));
  return c;
}

}  // namespace qzsim
