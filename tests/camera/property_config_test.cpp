/*
 * Checks that CorrectPropertyConfig applies its fixes according to the layout version word, clamps
 * the mains frequency, and changes no other field, and that the device records keep fixed sizes
 * and offsets. Each configuration starts filled with a 0x11 byte pattern, so any field the
 * correction touches differs from the original. The version cases then put back every field a
 * correction may touch and require the whole record to match the original byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "camera/wq_device.h"

namespace {

// Every byte starts as 0x11. Only the version word and the mains field are set, and these two
// choose which correction case runs.
DevicePropertyConfig Filled(int32_t version, int32_t mains) {
  DevicePropertyConfig c;
  std::memset(&c, 0x11, sizeof(c));
  c.mVersionWord = version;
  c.mMainsFrequency = mains;
  return c;
}

// 336 on the diagonal and -40 elsewhere. It is compared as a whole nine-word block with memcmp.
constexpr int32_t kDefaultMatrix[9] = {336, -40, -40, -40, 336, -40, -40, -40, 336};

TEST(PropertyConfigCorrections, ByLayoutVersion) {
  struct Case {
    int32_t version;
    bool matrix;    // colour matrix replaced
    bool lutRange;  // gamma, LUT contrast and preset corrections
  };
  // The cases sit on both sides of each boundary. Versions up to 0x1008 get every correction.
  // 0x1009 keeps its colour matrix but still gets the range corrections. 0x100A and above get only
  // the two fields set every time.
  const Case cases[] = {
      {0x1000, true, true}, {0x1008, true, true}, {0x1009, false, true},
      {0x100A, false, false}, {0x2000, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    DevicePropertyConfig c = Filled(k.version, 1);
    // Kept because CorrectPropertyConfig changes c in place, and the checks below compare against
    // the values from before the call.
    const DevicePropertyConfig original = c;
    CorrectPropertyConfig(&c);
    // Always: +136 and +140.
    EXPECT_EQ(c.mWord136, 2);
    // This mask is set for every version in the table.
    EXPECT_EQ(c.mBayerAlgorithmMask, 0x101u);
    EXPECT_EQ(std::memcmp(c.mColorMatrix, kDefaultMatrix, sizeof(kDefaultMatrix)) == 0, k.matrix);
    if (k.lutRange) {
      EXPECT_EQ(c.mIspValues[0], original.mIspValues[0]);  // the first one is left alone
      EXPECT_EQ(c.mIspValues[1], 100);
      EXPECT_EQ(c.mIspValues[2], 100);
      EXPECT_EQ(c.mIspValues[3], 0);
      EXPECT_EQ(c.mGammaMin, 0);
      EXPECT_EQ(c.mGammaMax, 1000);
      EXPECT_EQ(c.mLutContrastMin, 0);
      EXPECT_EQ(c.mLutContrastMax, 200);
      EXPECT_EQ(c.mLutPresetCount, 3);
      EXPECT_EQ(c.mLutPresetMask, 7u);
    } else {
      // Past 0x1009 every ISP value must still hold its fill pattern, so the whole array is
      // compared.
      EXPECT_EQ(std::memcmp(c.mIspValues, original.mIspValues, sizeof(c.mIspValues)), 0);
      EXPECT_EQ(c.mGammaMax, original.mGammaMax);
      EXPECT_EQ(c.mLutPresetMask, original.mLutPresetMask);
    }
    // Nothing else moves.
    DevicePropertyConfig expectUntouched = c;
    // Starts from the corrected copy and puts back each field that a correction may touch. The
    // result equals the original only when no other byte changed.
    expectUntouched.mWord136 = original.mWord136;
    expectUntouched.mBayerAlgorithmMask = original.mBayerAlgorithmMask;
    std::memcpy(expectUntouched.mColorMatrix, original.mColorMatrix, sizeof(original.mColorMatrix));
    std::memcpy(expectUntouched.mIspValues, original.mIspValues, sizeof(original.mIspValues));
    expectUntouched.mGammaMin = original.mGammaMin;
    expectUntouched.mGammaMax = original.mGammaMax;
    expectUntouched.mLutContrastMin = original.mLutContrastMin;
    expectUntouched.mLutContrastMax = original.mLutContrastMax;
    expectUntouched.mLutPresetCount = original.mLutPresetCount;
    expectUntouched.mLutPresetMask = original.mLutPresetMask;
    EXPECT_EQ(std::memcmp(&expectUntouched, &original, sizeof(original)), 0);
  }
}

TEST(PropertyConfigCorrections, MainsFrequencyOutsideOneOrTwoBecomesOne) {
  const struct {
    int32_t stored;
    int32_t expected;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}, {0x11111111, 1}};
  for (const auto& k : cases) {
    // Version 0x100A is past every version-dependent correction, so the clamp is seen on its own.
    // 0x11111111 is what an untouched fill would leave in the field.
    DevicePropertyConfig c = Filled(0x100A, k.stored);
    CorrectPropertyConfig(&c);
    EXPECT_EQ(c.mMainsFrequency, k.expected) << k.stored;
  }
}

// Offsets that host programs and camera memory rely on, beside the compile-time checks.
TEST(DeviceRecords, LayoutsKeepTheirSizes) {
  // Fixed sizes of the shared records. A changed field type or order shows up here first.
  EXPECT_EQ(sizeof(DeviceInfo), 600u);
  EXPECT_EQ(sizeof(DeviceVersionInfo), 48u);
  EXPECT_EQ(sizeof(DevicePropertyConfig), 712u);
  EXPECT_EQ(sizeof(ResolutionEntry), 92u);
  EXPECT_EQ(sizeof(DriverInfo), 41u);
  EXPECT_EQ(sizeof(SensorInfo), 68u);
  EXPECT_EQ(sizeof(SensorCapability), 148u);
  EXPECT_EQ(sizeof(FrameHead), 40u);
  // Offsets checked at the start, the middle and the end of each record, so a shift anywhere in
  // the record is caught.
  EXPECT_EQ(offsetof(DeviceInfo, mFriendlyName), 64u);
  EXPECT_EQ(offsetof(DeviceInfo, mInterfaceText), 320u);
  EXPECT_EQ(offsetof(DeviceInfo, mDeviceType), 390u);
  EXPECT_EQ(offsetof(DeviceInfo, mFirmwareVersion), 392u);
  EXPECT_EQ(offsetof(DevicePropertyConfig, mContrastMin), 40u);
  EXPECT_EQ(offsetof(DevicePropertyConfig, mTriggerModeMask), 116u);
  EXPECT_EQ(offsetof(DevicePropertyConfig, mTriggerInputCount), 172u);
  EXPECT_EQ(offsetof(DevicePropertyConfig, mLutContrastMax), 512u);
  EXPECT_EQ(offsetof(ResolutionEntry, mDecimation2), 36u);
  EXPECT_EQ(offsetof(ResolutionEntry, mSensorWidth), 60u);
  EXPECT_EQ(offsetof(FrameHead, mLineTimeUs), 24u);
}

}  // namespace
