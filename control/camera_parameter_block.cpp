/*
 * Fills a camera parameter block with its defaults: it stamps the magic and version 3, sets the
 * trigger inputs, output lines, packet, channel and cooler fields, and leaves the image settings
 * as they are except the mains frequency and the dead-pixel flag.
 */
#include "control/camera_parameter_block.h"

namespace {

// Input 0 is the trigger input; input 1 starts as a plain input.
constexpr TriggerInputSetting kDefaultInputs[kTriggerInputCount] = {
    {.mIoMode = 0, .mReserved1 = {}, .mSignalMode = 1, .mDebounce = 50000},
    {.mIoMode = 1, .mReserved1 = {}, .mSignalMode = 1, .mDebounce = 50000},
};

// Output 0 is the strobe; the others start as level outputs, low.
constexpr OutputLineSetting kStrobeOutput = {.mIoMode = OUTPUT_IO_STROBE, .mLevel = 0, .mReserved2 = {},
                                             .mStrobeMode = 0, .mStrobeDelay = 0, .mStrobePolarity = 1,
                                             .mStrobePulseWidth = 1000, .mPwmHigh = 0, .mPwmCycle = 0};
constexpr OutputLineSetting kLevelOutput = {.mIoMode = OUTPUT_IO_LEVEL, .mLevel = 0, .mReserved2 = {},
                                            .mStrobeMode = 0, .mStrobeDelay = 0, .mStrobePolarity = 1,
                                            .mStrobePulseWidth = 1000, .mPwmHigh = 0, .mPwmCycle = 0};

}  // namespace

// Overwrites fields in place rather than clearing the block, so any field not assigned here keeps
// whatever value it held before.
void SetParameterDefaults(CameraParameterBlock* block) {
  // A null block is ignored and nothing is written.
  if (block == nullptr) return;
  block->mMagic = kParameterBlockMagic;
  block->mVersion = 3;
  block->mTriggerFrameCount = 1;
  block->mTriggerDelay = 0;
  for (int i = 0; i < kTriggerInputCount; ++i) block->mInputs[i] = kDefaultInputs[i];
  block->mOutputs[0] = kStrobeOutput;
  for (int i = 1; i < kOutputLineCount; ++i) block->mOutputs[i] = kLevelOutput;
  ImageSettingBlock& image = block->mImage;
  // A mains frequency of 1 or 2 survives the reset; any other value, 0 included, becomes 1.
  if (image.mMainsFrequency != 1 && image.mMainsFrequency != 2) image.mMainsFrequency = 1;
  image.mDeadPixel = 1;
  block->mPacketSize = 9000;
  block->mFrameRingMode = 0;
  block->mPacketDelay = 0;
  block->mChannelMask = -1;
  block->mCoolerTarget = 0;
  block->mCoolerOn = 1;
}
