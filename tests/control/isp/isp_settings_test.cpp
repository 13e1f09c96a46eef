// Settings, tone curves, output tables and the apply step of the image processing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "camera/status_codes.h"
#include "control/isp/isp_tables.h"
#include "isp_test_util.h"

using namespace isptest;

namespace {

// Reads one channel's 4096-entry tone curve through GetLut and fails the calling test unless the
// status is 0. Channels 0 to 3 are accepted, and 4 is refused further down.
std::vector<uint16_t> Lut(CameraISP& isp, int channel) {
  std::vector<uint16_t> t(4096);
  EXPECT_EQ(isp.GetLut(channel, t.data()), 0);
  return t;
}

// Converts one small Mono8 frame so pending settings are taken over.
void Step(CameraISP& isp) {
  FrameHead in = Head(4, 4, CAMERA_MEDIA_TYPE_MONO8);
  std::vector<uint8_t> data(16, 0);
  FrameHead out{};
  // 64 bytes hold 4x4 pixels at four bytes each, which is enough for BGRA8, the widest output a
  // pending setting switches to below.
  std::vector<uint8_t> o(64);
  // The status is not checked: the caller only needs the side effect that pending settings become
  // active.
  isp.ProcessFrame(in, data.data(), &out, o.data(), o.size(), 100, 100, 100);
}

TEST(IspCurves, DynamicCurveValues) {
  std::vector<uint16_t> t(4096);
  // Gamma 100 with contrast 100 must give the identity, sample for sample.
  qz::isp::FillDynamicCurve(t.data(), 100, 100);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(t[i], i) << "straight at " << i;
  // Gamma 200 pins both ends and maps the midpoint 2048 to 1024, a quarter of the range.
  qz::isp::FillDynamicCurve(t.data(), 200, 100);
  EXPECT_EQ(t[2048], 1024);
  EXPECT_EQ(t[4095], 4095);
  EXPECT_LT(t[1000], 1000);  // gamma above 100 darkens the mid-tones
  // Contrast above 100 spreads levels away from the middle.
  qz::isp::FillDynamicCurve(t.data(), 100, 150);
  EXPECT_GT(t[3000], 3000);
  EXPECT_LT(t[1000], 1000);
  EXPECT_EQ(t[2047], 2047);
  // Extreme values stay inside the 12-bit range.
  for (int32_t g : {0, -100, 100000}) {
    // Zero, negative and huge gammas are each paired with contrast -500, and every entry must
    // still be at most 4095.
    qz::isp::FillDynamicCurve(t.data(), g, -500);
    for (uint16_t v : t) ASSERT_LE(v, 4095);
  }
}

TEST(IspCurves, PresetCurves) {
  CameraISP isp;
  IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_BGR8);
  p.mSettings.mLutMode = ISP_LUT_PRESET;
  p.mSettings.mLutPreset = 0;
  ASSERT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR12), 0);
  auto t0 = Lut(isp, 0);
  // Preset 0 is the identity up to 4080 and then held flat at 4080.
  for (int i = 0; i <= 4080; ++i) ASSERT_EQ(t0[i], i);
  for (int i = 4081; i < 4096; ++i) ASSERT_EQ(t0[i], 4080) << "flat top at " << i;

  // Presets 1 and 2 rise monotonically from 0, through their knee points.
  for (int preset : {1, 2}) {
    ASSERT_EQ(isp.CameraSelectLutPreset(preset), 0);
    auto t = Lut(isp, 0);
    EXPECT_EQ(t[0], 0);
    for (int i = 1; i < 4096; ++i) ASSERT_GE(t[i], t[i - 1]) << preset << " at " << i;
    // Each preset row gives two knee points. The curve must hit the first exactly and the second
    // within 1.
    const auto& row = qz::isp::kPresetCurves[preset];
    EXPECT_EQ(t[row.x0], row.y0);
    EXPECT_NEAR(t[row.x1], row.y1, 1);
    EXPECT_GT(t[1000], 1000);  // shadows lifted
  }
  // Preset 3 is checked on channel 2 and is the identity there. Preset 4 is refused, so the valid
  // presets are 0 to 3.
  ASSERT_EQ(isp.CameraSelectLutPreset(3), 0);
  auto t3 = Lut(isp, 2);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(t3[i], i);
  EXPECT_EQ(isp.CameraSelectLutPreset(4), CAMERA_STATUS_BAD_ARGUMENT);
}

TEST(IspCurves, OutputTablesFollowRawDepth) {
  struct Case {
    uint32_t raw;
    int32_t size;
  };
  const Case cases[] = {{CAMERA_MEDIA_TYPE_BAYGR8, 256}, {CAMERA_MEDIA_TYPE_MONO8, 256},
                        {0x010C0004, 1024},               {0x0110000D, 1024},
                        {CAMERA_MEDIA_TYPE_BAYGR12, 4096}, {CAMERA_MEDIA_TYPE_MONO12, 4096}};
  for (const Case& c : cases) {
    CameraISP isp;
    IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_RGB8);
    p.mSettings.mGamma = 200;
    ASSERT_EQ(isp.Init(p, 0, 0, c.raw), 0);
    // The table length follows the raw type given to Init: 256 for the 8-bit types, 4096 for the
    // 12-bit ones, and 1024 for the two hex-coded types.
    ASSERT_EQ(isp.OutTableSize(), c.size);
    std::vector<uint16_t> curve(4096);
    qz::isp::FillDynamicCurve(curve.data(), 200, 100);
    // Worked example: with 256 entries s is 16, so entry 128 is curve[2048] / 16 = 1024 / 16 = 64.
    const int s = 4096 / c.size;
    for (int ch = 0; ch < 3; ++ch) {
      auto t = isp.OutTable(ch);
      ASSERT_EQ(static_cast<int>(t.size()), c.size);
      for (int k = 0; k < c.size; ++k) ASSERT_EQ(t[k], curve[k * s] / s) << std::hex << c.raw << " k " << k;
    }
  }
  // 16-bit raw data has no curve of its depth: refused, nothing changed.
  CameraISP isp;
  EXPECT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_RGB8), 0, 0, 0x0110002E), CAMERA_STATUS_UNSUPPORTED);
  // The refused Init leaves the fresh object's 4096-entry size unchanged.
  EXPECT_EQ(isp.OutTableSize(), 4096);
}

TEST(IspCurves, InitRefusesWhatNoConverterCanUse) {
  CameraISP isp;
  // Both output types are refused as unsupported before any LUT setting is looked at.
  EXPECT_EQ(isp.Init(NeutralParams(0x02180016), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(isp.Init(NeutralParams(0x01230000), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), CAMERA_STATUS_UNSUPPORTED);
  IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_RGB8);
  p.mSettings.mLutMode = 3;
  // LUT mode 3 and preset 7 are out of range, so they give BAD_ARGUMENT rather than UNSUPPORTED.
  EXPECT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), CAMERA_STATUS_BAD_ARGUMENT);
  p.mSettings.mLutMode = ISP_LUT_PRESET;
  p.mSettings.mLutPreset = 7;
  EXPECT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), CAMERA_STATUS_BAD_ARGUMENT);
  // The public grey type is delivered as Mono8.
  ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_MONO), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  EXPECT_EQ(isp.ActiveSettings().mOutputType, CAMERA_MEDIA_TYPE_MONO8);
}

TEST(IspSettings, LutSettersCheckTheActiveMode) {
  CameraISP isp;
  ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_RGB8), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  std::vector<uint16_t> table(4096, 7);
  // Dynamic mode: gamma and contrast accepted, preset and custom refused.
  EXPECT_EQ(isp.SetGamma(200), 0);
  // GetLut shows the pending curve at once, while ActiveSettings keeps the old gamma until a frame
  // is converted.
  EXPECT_EQ(Lut(isp, 0)[2048], 1024);  // the shown curve changes at once
  EXPECT_EQ(isp.CameraSelectLutPreset(1), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(isp.SetCustomLut(0, table.data()), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(isp.ActiveSettings().mGamma, 100);  // pending until the next frame
  // A nonzero change code marks pending settings. Converting a frame adopts them and clears it.
  EXPECT_NE(isp.ChangeCode(), 0);
  Step(isp);
  EXPECT_EQ(isp.ChangeCode(), 0);
  EXPECT_EQ(isp.ActiveSettings().mGamma, 200);
  // curve[2048] is 1024, so entry 128 of the 8-bit table is 1024 / 16 = 64.
  EXPECT_EQ(isp.OutTable(1)[128], 1024 / 16);  // 8-bit camera: t[16 k] / 16

  // Switching mode: mode-specific setters succeed only once a frame has been converted.
  EXPECT_EQ(isp.SetLutMode(ISP_LUT_PRESET), 0);
  // The setters check the active mode, and that is still dynamic until Step adopts the pending
  // preset mode.
  EXPECT_EQ(isp.CameraSelectLutPreset(1), CAMERA_STATUS_BAD_ARGUMENT);
  Step(isp);
  // Once preset mode is active, the gamma and contrast setters are refused.
  EXPECT_EQ(isp.SetGamma(150), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(isp.SetLutContrast(150), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(isp.CameraSelectLutPreset(3), 0);
  EXPECT_EQ(isp.SetLutMode(9), CAMERA_STATUS_BAD_ARGUMENT);

  EXPECT_EQ(isp.SetLutMode(ISP_LUT_CUSTOM), 0);
  Step(isp);
  // A null table and channel 4 are refused by both the custom setter and GetLut.
  EXPECT_EQ(isp.SetCustomLut(0, nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(isp.SetCustomLut(4, table.data()), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(isp.GetLut(4, table.data()), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(isp.GetLut(0, nullptr), CAMERA_STATUS_BAD_ARGUMENT);
}

TEST(IspSettings, CustomTablesRebuildTheirOwnChannels) {
  CameraISP isp;
  IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_RGB8);
  p.mSettings.mLutMode = ISP_LUT_CUSTOM;
  ASSERT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR12), 0);
  std::vector<uint16_t> inverse(4096), half(4096);
  // The inverse table maps i to 4095 - i, so 100 becomes 3995. The half table maps 100 to 50.
  for (int i = 0; i < 4096; ++i) inverse[i] = static_cast<uint16_t>(4095 - i), half[i] = static_cast<uint16_t>(i / 2);
  ASSERT_EQ(isp.SetCustomLut(0, half.data()), 0);
  ASSERT_EQ(isp.SetCustomLut(3, inverse.data()), 0);
  // Setting channel 0 also shows up on channel 1. Channel 3's table lands in output table 2, as
  // the checks after Step show.
  EXPECT_EQ(Lut(isp, 3), inverse);
  EXPECT_EQ(Lut(isp, 0), half);
  EXPECT_EQ(Lut(isp, 1), half);
  // The output tables keep their previous content, here identity, until a frame is converted.
  EXPECT_EQ(isp.OutTable(2)[100], 100);  // not before the next frame
  Step(isp);
  EXPECT_EQ(isp.OutTable(0)[100], 50);
  EXPECT_EQ(isp.OutTable(1)[100], 50);
  EXPECT_EQ(isp.OutTable(2)[100], 3995);
}

TEST(IspSettings, GammaThenModeSwitchKeepsTheDynamicCurve) {
  // A gamma set just before the mode changes must not take the preset as its curve.
  CameraISP isp;
  ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_RGB8), 0, 0, CAMERA_MEDIA_TYPE_BAYGR12), 0);
  ASSERT_EQ(isp.SetGamma(200), 0);
  ASSERT_EQ(isp.SetLutMode(ISP_LUT_PRESET), 0);
  Step(isp);
  // At 12 bits, entry 4095 of the output table is the preset's flat top of 4080.
  EXPECT_EQ(isp.OutTable(0)[4095], 4080);  // preset 0 active
  ASSERT_EQ(isp.SetLutMode(ISP_LUT_DYNAMIC), 0);
  Step(isp);
  // The gamma of 200 set before the mode switch survives it, so 2048 maps to 1024 again, both in
  // the output table and in the shown curve.
  EXPECT_EQ(isp.OutTable(0)[2048], 1024);
  EXPECT_EQ(Lut(isp, 0)[2048], 1024);
}

TEST(IspSettings, PlainSettersStoreAPendingValue) {
  CameraISP isp;
  ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_RGB8), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  struct Case {
    const char* name;
    int32_t (*set)(CameraISP&);
    IspChangeCode code;
    int32_t (*get)(const IspSettings&);
    int32_t expected;
  };
  const Case cases[] = {
      {"sharpness", [](CameraISP& i) { return i.SetSharpness(40); }, ISP_CHANGE_SHARPNESS,
       [](const IspSettings& s) { return s.mSharpness; }, 40},
      {"contrast", [](CameraISP& i) { return i.SetContrast(70); }, ISP_CHANGE_CONTRAST,
       [](const IspSettings& s) { return s.mContrast; }, 70},
      {"saturation", [](CameraISP& i) { return i.SetSaturation(0); }, ISP_CHANGE_SATURATION,
       [](const IspSettings& s) { return s.mSaturation; }, 0},
      {"output", [](CameraISP& i) { return i.SetOutputFormat(CAMERA_MEDIA_TYPE_BGRA8); }, ISP_CHANGE_OUTPUT,
       [](const IspSettings& s) { return static_cast<int32_t>(s.mOutputType); },
       static_cast<int32_t>(CAMERA_MEDIA_TYPE_BGRA8)},
      {"mirror", [](CameraISP& i) { return i.SetMirror(0, 1); }, ISP_CHANGE_MIRROR,
       [](const IspSettings& s) { return s.mMirror; }, 1},
      {"flip", [](CameraISP& i) { return i.SetMirror(1, 1); }, ISP_CHANGE_MIRROR,
       [](const IspSettings& s) { return s.mFlip; }, 1},
      {"monochrome", [](CameraISP& i) { return i.SetMonochrome(1); }, ISP_CHANGE_MONOCHROME,
       [](const IspSettings& s) { return s.mMonochrome; }, 1},
      {"dead pixel", [](CameraISP& i) { return i.SetDeadPixelCorrection(1); }, ISP_CHANGE_DEAD_PIXEL,
       [](const IspSettings& s) { return s.mDeadPixel; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.set(isp), 0);
    EXPECT_EQ(c.get(isp.PendingSettings()), c.expected);
    // Each expected value differs from the neutral value set at Init, so this proves the setter
    // has not touched the active settings.
    EXPECT_NE(c.get(isp.ActiveSettings()), c.expected);
    // Each setter raises its own bit. Mirror and flip share ISP_CHANGE_MIRROR.
    EXPECT_TRUE(isp.ChangeCode() & IspChangeBit(c.code));
  }
  Step(isp);
  EXPECT_EQ(isp.ChangeCode(), 0);
  for (const Case& c : cases) EXPECT_EQ(c.get(isp.ActiveSettings()), c.expected) << c.name;

  // The first argument selects mirror (0) or flip (1). 2 is out of range.
  EXPECT_EQ(isp.SetMirror(2, 1), CAMERA_STATUS_BAD_ARGUMENT);
  // Output types no converter can write are refused by the setter.
  for (uint32_t bad : {0x02180016u, 0x01000000u, 0x02300014u, 0x00000000u}) {
    EXPECT_EQ(isp.SetOutputFormat(bad), CAMERA_STATUS_UNSUPPORTED) << std::hex << bad;
  }
  // The refused output types leave the earlier pending BGRA8 in place.
  EXPECT_EQ(isp.PendingSettings().mOutputType, CAMERA_MEDIA_TYPE_BGRA8);
}

TEST(IspTables, LookupsServeEitherSampleDepth) {
  // A 256-entry table serves 12-bit samples by their top 8 bits, keeping the low bits;
  // a 4096-entry table serves 8-bit samples through every 16th entry.
  std::vector<uint16_t> curve(4096);
  qz::isp::FillDynamicCurve(curve.data(), 200, 100);
  for (int32_t size : {256, 1024, 4096}) {
    std::vector<uint16_t> t(static_cast<size_t>(size));
    qz::isp::BuildOutTable(curve.data(), size, t.data());
    const uint16_t* tables[3] = {t.data(), t.data(), t.data()};
    auto lookups = std::make_unique<IspLookups>();
    qz::isp::DeriveLookups(tables, size, lookups.get());
    const int s = 4096 / size;
    for (int v = 0; v < 256; ++v) {
      // Whatever the table size, the 8-bit lookup reads the curve at every 16th sample, scaled
      // down by 16.
      ASSERT_EQ(lookups->mLut8[0][v], curve[v * 16] / 16) << size << " v " << v;
    }
    for (int v = 0; v < 4096; ++v) {
      // Worked example: with 256 entries s is 16, and v = 291 reads curve[288] / 16. It is scaled
      // back by 16 and keeps the low bits 291 % 16 = 3.
      ASSERT_EQ(lookups->mLut12[1][v], (curve[(v / s) * s] / s) * s + v % s) << size << " v " << v;
      // The 12-to-8-bit lookup is the 12-bit lookup shifted down by 4 bits.
      ASSERT_EQ(lookups->mLut12To8[2][v], lookups->mLut12[2][v] >> 4);
    }
  }
  // Loaded values beyond the depth saturate instead of leaving the sample range.
  std::vector<uint16_t> wild(256, 60000);
  const uint16_t* tables[3] = {wild.data(), wild.data(), wild.data()};
  auto lookups = std::make_unique<IspLookups>();
  qz::isp::DeriveLookups(tables, 256, lookups.get());
  // 60000 clamps to 255 in the 8-bit lookup. In the 12-bit one, sample 3 becomes 255 shifted up by
  // 4 with its low bits 3 kept.
  EXPECT_EQ(lookups->mLut8[0][3], 255);
  EXPECT_EQ(lookups->mLut12[0][3], (255 << 4) | 3);
}

}  // namespace
