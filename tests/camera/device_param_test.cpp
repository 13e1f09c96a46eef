/*
 * Tests GetDeviceParam, which fills sensor fields from a temporarily constructed driver and then
 * builds a CameraCapability. The tests also cover BuildCapability and the resolution preset table
 * on their own. StandInClasses swaps the constructors registered under two driver class names for
 * one that builds CapabilityStandIn, and restores the old ones afterwards. CapabilityStandIn takes
 * its capability and defaults from the single Facts() record, so each test sets Facts before the
 * device builds a driver. The expected values are traced from those facts through the
 * DevicePropertyConfig block into the capability lists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera/camera_capability.h"
#include "camera/media_type_list.h"
#include "camera/resolution_table.h"
#include "camera/status_codes.h"
#include "platform/strings/string_table.h"
#include "sensors/sensor_driver_base.h"
#include "sensors/sensor_factory.h"
#include "tests/fixtures/recording_device.h"

namespace {

using qzt::RecordingDevice;

// What the stand-in driver reports; each test sets it before the device asks.
struct StandInFacts {
  SensorCapability capability{};
  SensorDefaults defaults;
  // Constructions and destructions are counted so tests can check that the temporary driver is
  // freed.
  int constructed = 0;
  int destroyed = 0;
};
StandInFacts& Facts() {
  // A function-local static lets the capture-free factory lambda reach the facts.
  static StandInFacts facts;
  return facts;
}

class CapabilityStandIn : public SensorDriverBase {
 public:
  CapabilityStandIn(SensorTypeCode code, CWQDevice* device) : SensorDriverBase(code, device) {
    ++Facts().constructed;
    // The capability is read here, when the driver is built, so later changes to Facts() do not
    // reach a driver that already exists.
    mCapability = Facts().capability;
    SetIdentity("STANDIN");
  }
  ~CapabilityStandIn() override { ++Facts().destroyed; }
  int PowerUp() override { return CAMERA_STATUS_UNSUPPORTED; }
  int InitSensor(const SensorInitParams*) override { return CAMERA_STATUS_UNSUPPORTED; }
  int SetExposureLines(uint32_t) override { return 0; }
  int SetFrameSpeed(int) override { return 0; }
  int SetAnalogGain(int) override { return 0; }
  int SetBlackLevel(int) override { return 0; }
  int Img_Enable() override { return 0; }
  int Img_Disable() override { return 0; }
  int SetTriggerMode(int) override { return 0; }
  int SoftTrigger() override { return 0; }
  // Copies only the listed default fields; anything else in *d is left as the caller had it.
  void GetDefaults(SensorDefaults* d) override {
    const SensorDefaults& f = Facts().defaults;
    d->mMono = f.mMono;
    d->mDefaultResolution = f.mDefaultResolution;
    d->mResolutionMask = f.mResolutionMask;
    d->mRedGain = f.mRedGain;
    d->mGreenGain = f.mGreenGain;
    d->mBlueGain = f.mBlueGain;
    d->mMediaTypes = f.mMediaTypes;
    d->mWdrFlag = f.mWdrFlag;
    d->mAeInSensor = f.mAeInSensor;
    d->mImageDefault20 = f.mImageDefault20;
    d->mImageDefault232 = f.mImageDefault232;
  }
};

// Puts the stand-in in the place of the driver classes the tests use.
class StandInClasses {
 public:
  StandInClasses() {
    // Resets every fact to its value-initialised state, so each test starts with zero capability,
    // default defaults and zero counters.
    Facts() = StandInFacts{};
    for (const char* name : kClasses) {
      // ReplaceSensorClass hands back the constructor it replaced; previous_ keeps them in the
      // same order as kClasses.
      previous_.push_back(ReplaceSensorClass(name, [](SensorTypeCode code, CWQDevice* device) -> SensorInf* {
        return new CapabilityStandIn(code, device);
      }));
    }
  }
  ~StandInClasses() {
    // Restores by index, which relies on previous_ lining up with kClasses.
    for (size_t i = 0; i < std::size(kClasses); ++i) ReplaceSensorClass(kClasses[i], previous_[i]);
  }

 private:
  static constexpr const char* kClasses[] = {"CIMX178", "CIMX290"};
  std::vector<SensorConstructor> previous_;
};

struct EnglishNames {
  // Fixes the string language to English, so the expected names match whatever language was set
  // before; the destructor resets it.
  EnglishNames() { qz::strings::SetLanguage(qz::strings::Language::English); }
  ~EnglishNames() { qz::strings::ResetLanguage(); }
};

// An IMX178-like sensor on a camera whose block the maker wrote.
void SetImx178Facts() {
  SensorCapability& c = Facts().capability;
  c.mGainMin = 1000;
  c.mGainMax = 30000;
  c.mMaxHeight = 2048;
  c.mMinHeight = 32;
  c.mMaxWidth = 3072;
  c.mMinWidth = 32;
  c.mDecimationModes = 3;
  c.mDecimationModes2 = 5;
  c.mDecimationModes3 = 6;
  // Shows up again as config.mReserved500.
  c.mReserved52 = 7;
  SensorDefaults& d = Facts().defaults;
  d.mDefaultResolution = 20;
  d.mResolutionMask = 0x100850;  // presets 4, 6, 11, 20
  d.mRedGain = 172;
  d.mGreenGain = 100;
  d.mBlueGain = 187;
  // The first two types have entries in the name map; the third falls back to "Unknow media type".
  d.mMediaTypes = {0x01080008, 0x01100010, 0x12345678};
  d.mImageDefault20 = 120;
  d.mImageDefault232 = 16;
}

std::vector<int> Ids(const CameraCapability& cap) {
  std::vector<int> ids;
  // Preset ids in list order, which is display order, not id order.
  for (const ResolutionEntry& e : cap.mResolutions) ids.push_back(e.mIndex);
  return ids;
}

// ---------------------------------------------------------------- GetDeviceParam

TEST(DeviceParam, OnlyTheConfigurationBlockIsCopied) {
  StandInClasses classes;
  RecordingDevice device(201, 17);
  device.Storage().config.mWbRedMax = 400;
  ASSERT_EQ(device.Open(), 0);
  // Cleared after Open, so only drivers built by GetDeviceParam are counted.
  Facts().constructed = 0;
  DevicePropertyConfig config{};
  // With only the config block requested, no driver is built, and sensor-derived fields such as
  // mResolutionCount stay 0.
  EXPECT_EQ(device.GetDeviceParam(nullptr, nullptr, &config, nullptr), 0);
  EXPECT_EQ(config.mWbRedMax, 400);
  EXPECT_EQ(config.mWord136, 2);  // the device's corrected copy
  EXPECT_EQ(config.mResolutionCount, 0);
  EXPECT_EQ(Facts().constructed, 0);
  // Requesting nothing at all still succeeds.
  EXPECT_EQ(device.GetDeviceParam(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(DeviceParam, FillsSensorFieldsVersionGainsAndCapability) {
  StandInClasses classes;
  EnglishNames english;
  SetImx178Facts();
  RecordingDevice device(201, 17);
  device.Storage().config.mTriggerModeCount = 2;
  // Mask 5 sets bits 0 and 2; with a count of 2 this gives "continue" and "hardware trigger".
  device.Storage().config.mTriggerModeMask = 5;
  ASSERT_EQ(device.Open(), 0);
  Facts().constructed = Facts().destroyed = 0;

  CameraCapability cap;
  DeviceInfo info{};
  DevicePropertyConfig config{};
  DeviceVersionInfo version{};
  ASSERT_EQ(device.GetDeviceParam(&cap, &info, &config, &version), 0);
  EXPECT_EQ(Facts().constructed, 1);
  EXPECT_EQ(Facts().destroyed, 1);  // the temporary driver is gone

  // The red, green and blue gains come from the driver defaults 172, 100 and 187.
  EXPECT_EQ(version.mDefaultGain[0], 172);
  EXPECT_EQ(version.mDefaultGain[1], 100);
  EXPECT_EQ(version.mDefaultGain[2], 187);
  EXPECT_EQ(config.mMaxHeight, 2048);
  EXPECT_EQ(config.mMinHeight, 32);
  EXPECT_EQ(config.mMaxWidth, 3072);
  EXPECT_EQ(config.mMinWidth, 32);
  EXPECT_EQ(config.mDecimationModes, 3u);
  EXPECT_EQ(config.mDecimationModes2, 5u);
  EXPECT_EQ(config.mDecimationModes3, 6u);
  EXPECT_EQ(config.mReserved500, 7u);
  EXPECT_EQ(config.mReserved504, 0);  // nothing beyond the 32 sensor bytes
  EXPECT_EQ(config.mMono, 0);
  EXPECT_EQ(config.mDefaultResolution, 20);
  // mImageDefault20 becomes mDefaultAeTarget and mImageDefault232 becomes mDefaultBlackLevel.
  EXPECT_EQ(config.mDefaultAeTarget, 120);
  EXPECT_EQ(config.mDefaultBlackLevel, 16);
  EXPECT_EQ(config.mResolutionMaskLow, 0x100850u);
  EXPECT_EQ(config.mResolutionMaskHigh, 0u);
  // The count is the number of set mask bits: 4, 6, 11 and 20 give 4.
  EXPECT_EQ(config.mResolutionCount, 4);

  // Presets in display order, centred on the 3072 x 2048 sensor.
  EXPECT_EQ(cap.mResolutionCount, 4);
  EXPECT_EQ(Ids(cap), (std::vector<int>{4, 6, 11, 20}));
  EXPECT_STREQ(cap.mResolutions[0].mName, "1280X720");
  // Centred: (3072−1280)/2 = 896 and (2048−720)/2 = 664.
  EXPECT_EQ(cap.mResolutions[0].mOffsetX, 896);
  EXPECT_EQ(cap.mResolutions[0].mOffsetY, 664);
  // Preset 20 is 3072X2048, the whole sensor, so its offset is 0.
  EXPECT_EQ(cap.mResolutions[3].mOffsetX, 0);

  ASSERT_EQ(cap.mRawMediaTypeCount, 3);
  EXPECT_EQ(cap.mRawMediaTypes[0].mIndex, 0);
  EXPECT_STREQ(cap.mRawMediaTypes[0].mName, "Bayer GRBG8");
  EXPECT_EQ(cap.mRawMediaTypes[1].mMediaType, 0x01100010u);
  EXPECT_STREQ(cap.mRawMediaTypes[1].mName, "Bayer GRBG12");
  EXPECT_STREQ(cap.mRawMediaTypes[2].mName, "Unknow media type");
  EXPECT_EQ(cap.mRawMediaTypes[2].mIndex, 2);

  ASSERT_EQ(cap.mTriggerModeCount, 2);
  EXPECT_STREQ(cap.mTriggerModes[1].mName, "hardware trigger");

  // The device's own block keeps its stored values.
  DevicePropertyConfig own{};
  // The sensor fields go only into the caller's copy; the stored block keeps its zeros.
  ASSERT_EQ(device.GetPropertyConfig(&own), 0);
  EXPECT_EQ(own.mResolutionCount, 0);
  EXPECT_EQ(own.mMaxWidth, 0);
}

TEST(DeviceParam, ResolutionMaskSplitsIntoTwoWords) {
  StandInClasses classes;
  struct Case {
    uint64_t mask;
    uint32_t low, high;
    int32_t count;
  };
  // Bits 3 and 33 give low word 8, high word 1<<1 = 2 and a count of 2. All 64 bits give a count
  // of 64, even though the table has fewer presets.
  const Case cases[] = {
      {(1ull << 3) | (1ull << 33), 8, 2, 2},
      {1ull << 32, 0, 1, 1},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFu, 0xFFFFFFFFu, 64},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // Set before the device is built, so each case's driver reads its own mask.
    Facts().defaults.mResolutionMask = c.mask;
    RecordingDevice device(201, 17);
    ASSERT_EQ(device.Open(), 0);
    CameraCapability cap;
    DevicePropertyConfig config{};
    ASSERT_EQ(device.GetDeviceParam(&cap, nullptr, &config, nullptr), 0);
    EXPECT_EQ(config.mResolutionMaskLow, c.low);
    EXPECT_EQ(config.mResolutionMaskHigh, c.high);
    EXPECT_EQ(config.mResolutionCount, c.count);
    EXPECT_EQ(cap.mResolutionCount, c.count);
  }
  // Bit 32 enables id 32 ("1296x972"), not id 0.
  RecordingDevice device(201, 17);
  Facts().defaults.mResolutionMask = 1ull << 32;
  ASSERT_EQ(device.Open(), 0);
  CameraCapability cap;
  DevicePropertyConfig config{};
  ASSERT_EQ(device.GetDeviceParam(&cap, nullptr, &config, nullptr), 0);
  EXPECT_EQ(Ids(cap), std::vector<int>{32});
  EXPECT_STREQ(cap.mResolutions[0].mName, "1296x972");
}

TEST(DeviceParam, SkipPresetOnTheCode14Camera) {
  StandInClasses classes;
  struct Case {
    uint32_t decimationModes;
    int32_t skipDecimation;
  };
  // On code 14, preset 19's decimation follows mDecimationModes: 2 gives 2 and 1 gives 0.
  for (const Case& c : {Case{2, 2}, Case{1, 0}}) {
    SCOPED_TRACE(c.decimationModes);
    Facts().capability.mMaxWidth = 1920;
    Facts().capability.mMaxHeight = 1080;
    Facts().capability.mDecimationModes = c.decimationModes;
    Facts().defaults.mResolutionMask = (1ull << 1) | (1ull << 19);
    RecordingDevice device(201, 14);
    ASSERT_EQ(device.Open(), 0);
    CameraCapability cap;
    DevicePropertyConfig config{};
    ASSERT_EQ(device.GetDeviceParam(&cap, nullptr, &config, nullptr), 0);
    // 19 comes before 1 because the list follows display order.
    ASSERT_EQ(Ids(cap), (std::vector<int>{19, 1}));
    EXPECT_STREQ(cap.mResolutions[0].mName, "640x360 skip");
    // The skip preset reads the whole 1920 × 1080 sensor, while preset 1 reads only a 640 × 480
    // area.
    EXPECT_EQ(cap.mResolutions[0].mSensorWidth, 1920);
    EXPECT_EQ(cap.mResolutions[0].mSensorHeight, 1080);
    EXPECT_EQ(cap.mResolutions[0].mWidth, 640);
    EXPECT_EQ(cap.mResolutions[0].mHeight, 360);
    EXPECT_EQ(cap.mResolutions[0].mDecimation, c.skipDecimation);
    EXPECT_STREQ(cap.mResolutions[1].mName, "640X480");
    EXPECT_EQ(cap.mResolutions[1].mSensorWidth, 640);
    EXPECT_EQ(cap.mResolutions[1].mSensorHeight, 480);
    EXPECT_EQ(cap.mResolutions[1].mDecimation, 0);
  }
}

TEST(DeviceParam, FailuresAndTheUnwrittenBlock) {
  StandInClasses classes;
  SetImx178Facts();
  {
    // The maker never wrote the block: -58, but the caller's block has the sensor fields.
    RecordingDevice device(201, 17);
    // With flag 0 the block counts as unwritten.
    device.Storage().config.mWrittenFlag = 0;
    ASSERT_EQ(device.Open(), 0);
    CameraCapability cap;
    DevicePropertyConfig config{};
    EXPECT_EQ(device.GetDeviceParam(&cap, nullptr, &config, nullptr), CAMERA_STATUS_EEPROM_NOT_WRITTEN);
    // The sensor fields still reach the caller's config, but cap is left empty.
    EXPECT_EQ(config.mResolutionCount, 4);
    EXPECT_EQ(config.mMaxWidth, 3072);
    EXPECT_EQ(config.mDefaultResolution, 20);
    EXPECT_EQ(cap.mResolutionCount, 0);
    EXPECT_TRUE(cap.mResolutions.empty());
    EXPECT_TRUE(cap.mRawMediaTypes.empty());
    // The temporary driver is freed on this failure path as well.
    EXPECT_EQ(Facts().destroyed, Facts().constructed);
  }
  {
    RecordingDevice device(201, 17);
    ASSERT_EQ(device.Open(), 0);
    // Set after Open, so GetDeviceParam returns the sensor type status it finds unchanged.
    device.Storage().sensorTypeStatus = -14;
    CameraCapability cap;
    DevicePropertyConfig config{};
    EXPECT_EQ(device.GetDeviceParam(&cap, nullptr, &config, nullptr), -14);
  }
  // Devices with these codes have no sensor and report CAMERA_STATUS_NO_SENSOR.
  for (int code : {0, 44, 60, 75}) {
    SCOPED_TRACE(code);
    RecordingDevice device(201, code);
    ASSERT_EQ(device.Open(), 0);
    CameraCapability cap;
    DevicePropertyConfig config{};
    EXPECT_EQ(device.GetDeviceParam(&cap, nullptr, &config, nullptr), CAMERA_STATUS_NO_SENSOR);
  }
  {
    RecordingDevice device(201, 17);
    ASSERT_EQ(device.Open(), 0);
    // With GetDeviceInfo made to fail, GetDeviceParam returns CAMERA_STATUS_BAD_ARGUMENT.
    device.FailOn("GetDeviceInfo", -1, -38);
    DeviceInfo info{};
    DevicePropertyConfig config{};
    EXPECT_EQ(device.GetDeviceParam(nullptr, &info, &config, nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  }
}

// ---------------------------------------------------------------- BuildCapability

DevicePropertyConfig WrittenBlock() {
  DevicePropertyConfig c{};
  // Flag 1 marks the block as written; the tests show 0 and 2 being refused.
  c.mWrittenFlag = 1;
  return c;
}

std::vector<std::string> Names(const std::vector<ModeEntry>& list) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size(); ++i) {
    // Also checks that list positions are numbered 0, 1, 2, … in order.
    EXPECT_EQ(list[i].mIndex, static_cast<int32_t>(i));
    out.push_back(list[i].mName);
  }
  return out;
}

TEST(BuildCapability, RefusesNullAndUnwrittenBlocks) {
  CameraCapability cap;
  DevicePropertyConfig c = WrittenBlock();
  EXPECT_EQ(BuildCapability(nullptr, &c, 17, nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(BuildCapability(&cap, nullptr, 17, nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  // Flag 2 is refused before anything is copied, so mWbRedMax and the trigger list stay empty.
  c.mWrittenFlag = 2;
  c.mWbRedMax = 9;
  c.mTriggerModeCount = 1;
  c.mTriggerModeMask = 1;
  EXPECT_EQ(BuildCapability(&cap, &c, 17, nullptr), CAMERA_STATUS_EEPROM_NOT_WRITTEN);
  EXPECT_EQ(cap.mWbRedMax, 0);
  EXPECT_TRUE(cap.mTriggerModes.empty());
}

TEST(BuildCapability, CopiesRangesFlagsAndCarriedWords) {
  DevicePropertyConfig c = WrittenBlock();
  // Distinct values in every copied word so a shifted copy shows.
  auto* words = reinterpret_cast<int32_t*>(&c);
  // The word at byte offset 4k holds 1000+k. For example, 1010 comes from +40 and 1014 from +56.
  for (int i = 0; i < 26; ++i) words[i] = 1000 + i;  // +0..+103
  c.mCarried104[0] = 0x11;
  c.mCarried104[7] = 0x77;
  c.mLutContrastMin = 508;
  c.mLutContrastMax = 512;
  c.mOutputLineCount = 4;
  c.mTriggerInputCount = 2;
  c.mCarried184 = 184;
  c.mCarried188 = 188;
  CameraCapability cap;
  ASSERT_EQ(BuildCapability(&cap, &c, 17, nullptr), 0);
  EXPECT_EQ(cap.mWbRedMin, 1000);
  EXPECT_EQ(cap.mWbBlueMax, 1005);
  EXPECT_EQ(cap.mSaturationMin, 1006);
  EXPECT_EQ(cap.mGammaMax, 1009);
  EXPECT_EQ(cap.mLutContrastMin, 508);  // from +508, not +40
  EXPECT_EQ(cap.mLutContrastMax, 512);
  EXPECT_EQ(cap.mContrastMin, 1010);    // from +40
  EXPECT_EQ(cap.mSharpnessMax, 1013);
  // 1016 lands in mCarried72[0], which shows the +8 shift from +64 to +72.
  EXPECT_EQ(cap.mMono, 1014);           // +56..+103 to +64..+111
  EXPECT_EQ(cap.mCarried72[0], 1016);
  EXPECT_EQ(cap.mAeInSensor, 1022);
  EXPECT_EQ(cap.mWdrSupported, 1024);
  // 1025 is the source word at +100, now at +108.
  EXPECT_EQ(cap.mCarried108, 1025);
  EXPECT_EQ(cap.mCarried112[0], 0x11);
  EXPECT_EQ(cap.mCarried112[7], 0x77);
  EXPECT_EQ(cap.mOutputLineCount, 4);
  EXPECT_EQ(cap.mTriggerInputCount, 2);
  EXPECT_EQ(cap.mCarried192, 184);
  EXPECT_EQ(cap.mCarried196, 188);
}

TEST(BuildCapability, NamedListsFollowTheMasksInBothLanguages) {
  DevicePropertyConfig c = WrittenBlock();
  c.mTriggerModeCount = 2;
  c.mTriggerModeMask = 5;
  c.mFrameSpeedCount = 3;
  c.mFrameSpeedMask = 7;
  c.mLutPresetCount = 4;
  c.mLutPresetMask = 0xF;
  c.mBayerAlgorithmCount = 1;
  // Mask 0x101 has two bits set, but a count of 1 keeps only the entry for bit 0.
  c.mBayerAlgorithmMask = 0x101;
  struct Case {
    qz::strings::Language language;
    std::vector<std::string> triggers, speeds, luts;
  };
  const Case cases[] = {
      {qz::strings::Language::English,
       {"continue", "hardware trigger"},
       {"Low speed", "Medium speed", "High speed"},
       {"Straight line", "Curve1", "Curve2", "Curve3"}},
      {qz::strings::Language::SimplifiedChinese,
       {"连续", "硬件触发"},
       {"低速", "中速", "高速"},
       {"直线", "曲线1", "曲线2", "曲线3"}},
  };
  for (const Case& k : cases) {
    // The language is switched for each case and reset after the loop.
    qz::strings::SetLanguage(k.language);
    CameraCapability cap;
    ASSERT_EQ(BuildCapability(&cap, &c, 17, nullptr), 0);
    EXPECT_EQ(cap.mTriggerModeCount, 2);
    EXPECT_EQ(Names(cap.mTriggerModes), k.triggers);
    EXPECT_EQ(Names(cap.mFrameSpeeds), k.speeds);
    EXPECT_EQ(Names(cap.mLutPresets), k.luts);
    EXPECT_EQ(Names(cap.mBayerAlgorithms), std::vector<std::string>{"Bayer_AVG"});
  }
  qz::strings::ResetLanguage();
}

TEST(BuildCapability, OutputMediaTypesInBitOrder) {
  DevicePropertyConfig c = WrittenBlock();
  c.mOutputTypeCount = 5;
  // Mask 0x1F with a count of 5 gives five types in bit order.
  c.mOutputTypeMask = 0x1F;
  CameraCapability cap;
  ASSERT_EQ(BuildCapability(&cap, &c, 17, nullptr), 0);
  const std::pair<const char*, uint32_t> expected[] = {
      {"CAMERA_MEDIA_TYPE_MONO", 0x01000000}, {"CAMERA_MEDIA_TYPE_RGB8", 0x02180014},
      {"CAMERA_MEDIA_TYPE_BGR8", 0x02180015}, {"CAMERA_MEDIA_TYPE_RGBA8", 0x02200014},
      {"CAMERA_MEDIA_TYPE_BGRA8", 0x02200015},
  };
  ASSERT_EQ(cap.mOutputMediaTypes.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(cap.mOutputMediaTypes[i].mIndex, static_cast<int32_t>(i));
    EXPECT_STREQ(cap.mOutputMediaTypes[i].mName, expected[i].first);
    EXPECT_EQ(cap.mOutputMediaTypes[i].mMediaType, expected[i].second);
  }
  // Bits 1 and 3 only: positions, not bit numbers.
  c.mOutputTypeCount = 2;
  c.mOutputTypeMask = 0x0A;
  CameraCapability two;
  ASSERT_EQ(BuildCapability(&two, &c, 17, nullptr), 0);
  ASSERT_EQ(two.mOutputMediaTypes.size(), 2u);
  EXPECT_EQ(two.mOutputMediaTypes[1].mIndex, 1);
  // The bit 3 type, RGBA8, takes list index 1.
  EXPECT_EQ(two.mOutputMediaTypes[1].mMediaType, 0x02200014u);
}

TEST(BuildCapability, CountsFromTheBlockAreBounded) {
  struct Case {
    int32_t count;
    uint32_t mask;
    int32_t expectedCount;
    size_t named;  // entries with a name
  };
  const Case cases[] = {
      {3, 1, 3, 1},                   // more room than set bits: the rest stays blank
      {1, 7, 1, 1},                   // fewer: at most count entries
      {0, 7, 0, 0},
      {-5, 7, 0, 0},                  // negative count from the camera
      {0x7FFFFFFF, 7, kMaxCapabilityListEntries, 3},  // outsized count is cut
  };
  // English is fixed for the whole loop only so that a name exists; the loop counts names, not
  // their text.
  qz::strings::SetLanguage(qz::strings::Language::English);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    DevicePropertyConfig c = WrittenBlock();
    c.mTriggerModeCount = k.count;
    c.mTriggerModeMask = k.mask;
    CameraCapability cap;
    ASSERT_EQ(BuildCapability(&cap, &c, 17, nullptr), 0);
    EXPECT_EQ(cap.mTriggerModeCount, k.expectedCount);
    ASSERT_EQ(cap.mTriggerModes.size(), static_cast<size_t>(k.expectedCount));
    size_t named = 0;
    // Entries with an empty name are counted apart: a count of 3 with mask 1 gives one named entry
    // and two blank ones.
    for (const ModeEntry& e : cap.mTriggerModes) named += e.mName[0] != '\0';
    EXPECT_EQ(named, k.named);
  }
  qz::strings::ResetLanguage();
}

TEST(BuildCapability, RawMediaTypeListIsAlwaysRebuilt) {
  DevicePropertyConfig c = WrittenBlock();
  SensorDefaults d;
  d.mMediaTypes = {0x01080000, 0x01100005};
  CameraCapability cap;
  cap.mRawMediaTypes.resize(5);
  // The raw list always takes its size from d's two types, whatever size it had before.
  ASSERT_EQ(BuildCapability(&cap, &c, 21, &d), 0);
  ASSERT_EQ(cap.mRawMediaTypeCount, 2);
  ASSERT_EQ(cap.mRawMediaTypes.size(), 2u);
  EXPECT_STREQ(cap.mRawMediaTypes[0].mName, "Mono8");
  EXPECT_STREQ(cap.mRawMediaTypes[1].mName, "Mono12");
  EXPECT_EQ(MediaTypeNameMapFind(0x02200015), std::string("BGR8"));
  // The name map has no entry for the MONO output type.
  EXPECT_EQ(MediaTypeNameMapFind(0x01000000), nullptr);
}

// ---------------------------------------------------------------- preset table

TEST(ResolutionTable, GoldenDisplayOrderWithEveryPreset) {
  DevicePropertyConfig c = WrittenBlock();
  c.mResolutionMaskLow = 0xFFFFFFFF;
  // 32 low bits plus 6 high bits give all 38 presets.
  c.mResolutionMaskHigh = 0x3F;
  c.mResolutionCount = 38;
  c.mMaxWidth = 6000;
  c.mMaxHeight = 4000;
  CameraCapability cap;
  ASSERT_EQ(BuildCapability(&cap, &c, 17, nullptr), 0);
  const std::vector<std::pair<int, std::string>> golden = {
      {8, "320X240"},     {0, "512X384"},     {19, "640x360"},    {1, "640X480"},     {36, "640X512"},
      {12, "752X480"},    {29, "720X540"},    {13, "768X576"},    {2, "800X600"},     {33, "960x600"},
      {3, "1024X768"},    {32, "1296x972"},   {4, "1280X720"},    {31, "1280X800"},   {5, "1280X960"},
      {9, "1280X1024"},   {35, "1424x1424"},  {30, "1440X1080"},  {10, "1600X1200"},  {15, "1920X1080"},
      {21, "1920X1200"},  {6, "1920X1280"},   {16, "2304X1296"},  {7, "2048X1536"},   {17, "2304X1728"},
      {27, "2736X1824"},  {23, "2448X2048"},  {11, "2592X1944"},  {37, "2560x2048"},  {20, "3072X2048"},
      {34, "2848x2848"},  {25, "3008X3008"},  {26, "4096X2160"},  {14, "3664X2748"},  {28, "4144X2822"},
      {24, "4000X3000"},  {18, "4608X3456"},  {22, "5472X3648"},
  };
  ASSERT_EQ(cap.mResolutions.size(), golden.size());
  for (size_t i = 0; i < golden.size(); ++i) {
    const ResolutionEntry& e = cap.mResolutions[i];
    SCOPED_TRACE(golden[i].second);
    EXPECT_EQ(e.mIndex, golden[i].first);
    EXPECT_EQ(std::string(e.mName), golden[i].second);
    // The output size is the one the name states.
    EXPECT_EQ(std::to_string(e.mWidth) + (std::strchr(e.mName, 'X') ? "X" : "x") + std::to_string(e.mHeight),
              golden[i].second);
    // Preset entries leave every scaling field at zero.
    EXPECT_EQ(e.mReserved48 | e.mHwScaleWidth | e.mHwScaleHeight | e.mResizeWidth | e.mResizeHeight, 0);
  }
  size_t count = 0;
  // Returns the table the capability list follows and its length.
  const uint8_t* order = PresetDisplayOrder(&count);
  ASSERT_EQ(count, golden.size());
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(order[i], golden[i].first);

  // Fewer list entries than enabled presets: the list is filled and no further.
  c.mResolutionCount = 3;
  CameraCapability three;
  ASSERT_EQ(BuildCapability(&three, &c, 17, nullptr), 0);
  EXPECT_EQ(Ids(three), (std::vector<int>{8, 0, 19}));
}

TEST(ResolutionTable, SensorAreaNameAndDecimationBySensorCode) {
  struct Case {
    int id;
    SensorTypeCode code;
    uint32_t decimationModes;
    const char* name;
    int32_t sensorWidth, sensorHeight;
    int32_t d36, d40, d44;
  };
  // The sensor area and the binning/skip/crop suffix depend on the sensor code as well as the
  // preset id.
  const Case cases[] = {
      {8, 1, 4, "320X240", 1280, 960, 0, 0, 3},
      {8, 1, 3, "320X240", 1280, 960, 0, 0, 0},
      {8, 6, 1, "320X240", 640, 480, 0, 0, 1},
      {8, 36, 7, "320X240 crop", 320, 240, 0, 0, 0},
      {0, 12, 1, "512X384", 1024, 768, 0, 0, 1},
      {0, 10, 7, "512X384", 512, 384, 0, 0, 0},
      {0, 20, 7, "512X384", 0, 0, 0, 0, 0},  // a code the row does not list: no area
      {19, 17, 2, "640x360", 640, 360, 0, 0, 2},
      {1, 12, 1, "640X480", 1280, 960, 0, 0, 1},
      {13, 9, 1, "768X576", 1536, 1152, 0, 0, 1},
      {13, 15, 2, "768X576", 2304, 1728, 0, 0, 2},
      {13, 15, 1, "768X576", 2304, 1728, 0, 0, 0},
      {2, 8, 1, "800X600", 1600, 1200, 0, 0, 1},
      {33, 20, 0, "960x600 binning", 1920, 1200, 0, 1, 0},
      {33, 17, 7, "960x600", 960, 600, 0, 0, 0},
      {3, 4, 1, "1024X768", 2048, 1536, 0, 0, 1},
      {32, 68, 0, "1296x972 skip", 2592, 1944, 0, 0, 1},
      {4, 9, 1, "1280X720", 2560, 1440, 0, 0, 1},
      {5, 8, 1, "1280X960", 2560, 1920, 0, 0, 1},
      {35, 58, 0, "1424x1424 binning", 2848, 2848, 1, 0, 0},
      {16, 16, 7, "2304X1296 binning crop", 2304, 1296, 0, 0, 0},
      {17, 16, 7, "2304X1728 binning", 2304, 1728, 0, 0, 0},
      {27, 23, 7, "2736X1824(2 binning)", 2736, 1824, 0, 0, 0},
      {22, 17, 7, "5472X3648", 5472, 3648, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "id " << k.id << " code " << k.code);
    DevicePropertyConfig c = WrittenBlock();
    c.mDecimationModes = k.decimationModes;
    c.mMaxWidth = 6000;
    c.mMaxHeight = 4000;
    ResolutionEntry e{};
    // Ids 0 to 37 are valid presets.
    ASSERT_TRUE(FillPresetEntry(k.id, c, k.code, &e));
    EXPECT_EQ(e.mIndex, k.id);
    EXPECT_STREQ(e.mName, k.name);
    EXPECT_EQ(e.mSensorWidth, k.sensorWidth);
    EXPECT_EQ(e.mSensorHeight, k.sensorHeight);
    EXPECT_EQ(e.mDecimation2, k.d36);
    EXPECT_EQ(e.mDecimation3, k.d40);
    EXPECT_EQ(e.mDecimation, k.d44);
  }
  ResolutionEntry e{};
  // Ids 38 and −1 are outside the table and are refused.
  EXPECT_FALSE(FillPresetEntry(38, WrittenBlock(), 17, &e));
  EXPECT_FALSE(FillPresetEntry(-1, WrittenBlock(), 17, &e));
}

TEST(ResolutionTable, CentredOnTheFullSensor) {
  struct Case {
    int id;
    SensorTypeCode code;
    int32_t maxWidth, maxHeight;
    int32_t x, y;
  };
  // The offset is (max − size)/2 with C++ division, e.g. (3072−1920)/2 = 576 and (1001−1280)/2 =
  // −139.
  const Case cases[] = {
      {15, 17, 3072, 2048, 576, 484},
      {4, 17, 1281, 721, 0, 0},      // odd difference truncates
      {4, 17, 1001, 701, -139, -9},  // a smaller sensor: toward zero
      {4, 14, 1920, 1080, 0, 0},     // this readout starts at the corner
      {4, 37, 1920, 1080, 0, 0},
      {4, 13, 1920, 1080, 320, 180},
      {19, 14, 1920, 1080, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "id " << k.id << " code " << k.code);
    DevicePropertyConfig c = WrittenBlock();
    c.mMaxWidth = k.maxWidth;
    c.mMaxHeight = k.maxHeight;
    ResolutionEntry e{};
    ASSERT_TRUE(FillPresetEntry(k.id, c, k.code, &e));
    EXPECT_EQ(e.mOffsetX, k.x);
    EXPECT_EQ(e.mOffsetY, k.y);
  }
}

}  // namespace
