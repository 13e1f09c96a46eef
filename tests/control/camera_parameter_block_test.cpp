// The parameter block's defaults, and the mapping of a metering window from the
// displayed image it was set on to the raw frame of the current stream.
#include "control/camera_parameter_block.h"

#include <gtest/gtest.h>

#include <cstring>

#include "control/camera_window_map.h"

namespace {

TEST(CameraParameterBlock, DefaultsFillWhatTheImageSettingsDoNotGive) {
  CameraParameterBlock block;
  // Filling every byte with 0x5A makes any field that SetParameterDefaults leaves alone show up as
  // 0x5A, 0x5A5A or 0x5A5A5A5A, depending on its width.
  std::memset(&block, 0x5A, sizeof(block));
  // A mains frequency of 7 is placed first so that the expected 1 below shows the defaults
  // overwrite this field rather than keep it.
  block.mImage.mMainsFrequency = 7;
  SetParameterDefaults(&block);
  EXPECT_EQ(block.mMagic, 0xAB673EF1u);
  EXPECT_EQ(block.mVersion, 3);
  EXPECT_EQ(block.mTriggerFrameCount, 1);
  EXPECT_EQ(block.mTriggerDelay, 0);
  struct InputCase {
    int index;
    uint8_t ioMode;
  } inputs[] = {{0, 0}, {1, 1}};
  for (const InputCase& c : inputs) {
    EXPECT_EQ(block.mInputs[c.index].mIoMode, c.ioMode);
    EXPECT_EQ(block.mInputs[c.index].mSignalMode, 1);
    EXPECT_EQ(block.mInputs[c.index].mDebounce, 50000);
  }
  for (int i = 0; i < kOutputLineCount; ++i) {
    const OutputLineSetting& o = block.mOutputs[i];
    EXPECT_EQ(o.mIoMode, i == 0 ? OUTPUT_IO_STROBE : OUTPUT_IO_LEVEL) << i;
    EXPECT_EQ(o.mLevel, 0);
    EXPECT_EQ(o.mStrobeMode, 0);
    EXPECT_EQ(o.mStrobeDelay, 0);
    EXPECT_EQ(o.mStrobePolarity, 1);
    EXPECT_EQ(o.mStrobePulseWidth, 1000);
    EXPECT_EQ(o.mPwmHigh, 0);
    EXPECT_EQ(o.mPwmCycle, 0);
  }
  EXPECT_EQ(block.mImage.mMainsFrequency, 1);
  EXPECT_EQ(block.mImage.mDeadPixel, 1);
  EXPECT_EQ(block.mPacketSize, 9000u);
  EXPECT_EQ(block.mFrameRingMode, 0);
  EXPECT_EQ(block.mPacketDelay, 0u);
  EXPECT_EQ(block.mChannelMask, -1);
  EXPECT_EQ(block.mCoolerOn, 1);
  // The rest of the image settings keep what they held.
  EXPECT_EQ(block.mImage.mAeTarget, 0x5A5A5A5A);
  // mWdr is one byte, so it keeps a single 0x5A, while the 32-bit mAeTarget above keeps four of
  // them.
  EXPECT_EQ(block.mImage.mWdr, 0x5A);
  // A null block must return without touching memory; the test only needs the call not to crash.
  SetParameterDefaults(nullptr);  // harmless
}

// Builds a region whose output size is the sensor area divided by decimation + 1. For example,
// 1280x960 with decimation 1 gives 640x480, and with decimation 0 it stays 1280x960.
ResolutionEntry Entry(int32_t x, int32_t y, int32_t sensorW, int32_t sensorH, int32_t decimation) {
  ResolutionEntry e{};
  e.mOffsetX = x;
  e.mOffsetY = y;
  e.mSensorWidth = sensorW;
  e.mSensorHeight = sensorH;
  e.mDecimation = decimation;
  e.mWidth = sensorW / (decimation + 1);
  e.mHeight = sensorH / (decimation + 1);
  return e;
}

// The window is given as x, y, width, height on the reference image, and the result is left, top,
// right, bottom in the current frame. In the half-size case a 640-wide reference over a 1280
// sensor scales by 2, so 10,20,100,60 becomes 20,40,220,160. Mirroring and flipping give left
// 1280-100=1180 and top 960-60=900. With the current region starting at sensor x 50, sensor
// columns 0..100 become -50..50 and are clipped to 0..50.
TEST(CameraWindowMap, WindowsFollowTheSensorArea) {
  struct Case {
    const char* name;
    WindowRect window;
    ResolutionEntry reference;
    int32_t mirror, flip;
    ResolutionEntry current;
    SensorRect expected;
  } cases[] = {
      {"same geometry", {10, 20, 100, 60}, Entry(100, 50, 640, 480, 0), 0, 0, Entry(100, 50, 640, 480, 0),
       {10, 20, 110, 80}},
      {"set on a half-size image, metered at full size", {10, 20, 100, 60}, Entry(0, 0, 1280, 960, 1), 0, 0,
       Entry(0, 0, 1280, 960, 0), {20, 40, 220, 160}},
      {"set while mirrored and flipped", {0, 0, 100, 60}, Entry(0, 0, 1280, 960, 0), 1, 1,
       Entry(0, 0, 1280, 960, 0), {1180, 900, 1280, 960}},
      {"left of the current region: clipped there", {0, 0, 100, 60}, Entry(0, 0, 1280, 960, 0), 0, 0,
       Entry(50, 0, 640, 480, 0), {0, 0, 50, 60}},
      {"no width", {10, 10, 0, 60}, Entry(0, 0, 1280, 960, 0), 0, 0, Entry(0, 0, 1280, 960, 0), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Every case passes 1280x960 as the last two arguments, the same size as the reference sensor
    // area in the mirrored case.
    const SensorRect r = MapWindowToSensor(c.window, c.reference, c.mirror, c.flip, c.current, 1280, 960);
    EXPECT_EQ(r.mLeft, c.expected.mLeft) << c.name;
    EXPECT_EQ(r.mTop, c.expected.mTop) << c.name;
    EXPECT_EQ(r.mRight, c.expected.mRight) << c.name;
    EXPECT_EQ(r.mBottom, c.expected.mBottom) << c.name;
  }
}

}  // namespace
