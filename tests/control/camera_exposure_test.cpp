// Automatic exposure, part by part: the decision's dead band and ratio cap, the plans
// (brighter by exposure then gain, darker by gain then exposure), the exposure step
// (half-way moves, the gain-for-exposure trade, whole mains periods), the three
// meterings on the four media types, the histogram analysis, windows clipped to the
// frame, and frames the metering must refuse.
#include "control/camera_exposure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "camera/media_types.h"

namespace {

FrameHead Head(int32_t w, int32_t h, uint32_t type) {
  FrameHead head{};
  head.mWidth = w;
  head.mHeight = h;
  head.mMediaType = type;
  const int bytes = (type == CAMERA_MEDIA_TYPE_MONO12 || type == CAMERA_MEDIA_TYPE_BAYGR12) ? 2 : 1;
  head.mDataBytes = w * h * bytes;
  head.mLineTimeUs = 10.0;
  head.mExposureTimeUs = 10000.0;
  head.mAnalogGain = 1000;
  return head;
}

// A frame whose 8-bit value at (x, y) is f(x, y); 12-bit frames hold it shifted left by 4.
std::vector<uint8_t> Paint(const FrameHead& head, const std::function<int(int, int)>& f) {
  const bool twelve = head.mMediaType == CAMERA_MEDIA_TYPE_MONO12 || head.mMediaType == CAMERA_MEDIA_TYPE_BAYGR12;
  std::vector<uint8_t> data(static_cast<size_t>(head.mDataBytes));
  for (int y = 0; y < head.mHeight; ++y) {
    for (int x = 0; x < head.mWidth; ++x) {
      const int v = f(x, y);
      const size_t i = static_cast<size_t>(y) * head.mWidth + x;
      if (twelve) {
        data[2 * i] = static_cast<uint8_t>((v << 4) & 0xFF);
        data[2 * i + 1] = static_cast<uint8_t>((v << 4) >> 8);
      } else {
        data[i] = static_cast<uint8_t>(v);
      }
    }
  }
  return data;
}

// A component with automatic exposure on, target 128, ceiling 40000 us, gain range
// 1000..16000 and the frame state given.
struct Rig {
  Rig() {
    ExposureSettings s;
    s.mAeOn = 1;
    s.mAeTarget = 128;
    s.mMaxExposure = 40000.0;
    s.mUseFullRange = 1;
    s.mGainMin = 1000;
    s.mGainMax = 16000;
    ae.SetActiveSettings(s);
  }
  void Frame(uint32_t lines, uint32_t gain, uint8_t brightness, int32_t targetLines, int32_t targetGain) {
    ExposureFrameState f;
    f.mCurLines = lines;
    f.mCurGain = gain;
    f.mLineTime = 10.0;
    f.mBrightness = brightness;
    f.mTargetLines = targetLines;
    f.mTargetGain = targetGain;
    f.mFlickerPeriod = 10000.0;
    ae.SetFrameState(f);
  }
  void Settings(const std::function<void(ExposureSettings&)>& change) {
    ExposureSettings s = ae.ActiveSettings();
    change(s);
    ae.SetActiveSettings(s);
  }
  CameraExposure ae;
};

TEST(CameraExposure, DecisionDeadBandAndRatioCap) {
  struct Case {
    uint8_t brightness;
    int32_t targetLines, targetGain;  // after the decision (lines 100, gain 1000)
    int32_t frameCounter;
  } cases[] = {
      {118, 100, 1000, 0},   // within 10: stay, next measurement after the interval
      {138, 100, 1000, 0},
      {117, 109, 1000, 1},   // 11 too dark: ratio 11/117, exposure first
      {100, 128, 1000, 1},   // ratio 0.28
      {40, 300, 1000, 1},    // ratio 2.2 capped at 2: the exposure triples
      {0, 300, 1000, 1},     // brightness 0 counts as 1: ratio 2
      {139, 100, 920, 1},    // 11 too bright: the gain first (1000 - 1000 x 11/139)
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Settings([](ExposureSettings& s) { s.mGainMin = 500; });
    rig.ae.SetInterval(2);
    rig.Frame(100, 1000, c.brightness, 0, 0);
    rig.ae.CE_Decide();
    const ExposureFrameState f = rig.ae.FrameState();
    EXPECT_EQ(f.mTargetLines, c.targetLines) << int(c.brightness);
    EXPECT_EQ(f.mTargetGain, c.targetGain) << int(c.brightness);
    EXPECT_EQ(f.mFrameCounter, c.frameCounter) << int(c.brightness);
  }
}

TEST(CameraExposure, PlanBrighterThenDarker) {
  struct Case {
    const char* name;
    bool brighter;
    uint32_t lines, gain;
    double ratio;
    int32_t gainMin;
    bool antiFlicker;
    int32_t targetLines, targetGain;
  } cases[] = {
      {"exposure has room", true, 1000, 1000, 0.5, 1000, false, 1500, 1000},
      {"at the ceiling: gain", true, 4000, 1000, 0.5, 1000, false, 4000, 1500},
      {"ceiling reached part-way: the rest to the gain", true, 3000, 1000, 1.0, 1000, false, 4000, 1666},
      {"0 lines still moves by one", true, 0, 1000, 2.0, 1000, false, 1, 1000},
      {"anti-flicker: whole periods, the rest to the gain", true, 800, 1000, 1.0, 1000, true, 1000, 1750},
      {"darker by gain", false, 1000, 2000, 0.25, 1000, false, 1000, 1500},
      {"gain at its minimum: exposure", false, 1000, 1000, 0.5, 1000, false, 500, 1000},
      {"gain part-way then exposure", false, 1000, 1500, 0.5, 1000, false, 833, 1000},
      {"gain 0 cannot move", false, 1000, 0, 0.5, 1000, false, 500, 1000},
      {"down to one line", false, 1, 1000, 0.5, 1000, false, 1, 1000},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Settings([&](ExposureSettings& s) {
      s.mGainMin = c.gainMin;
      s.mAntiFlicker = c.antiFlicker ? 1 : 0;
    });
    rig.Frame(c.lines, c.gain, 128, 0, 0);
    if (c.brighter) {
      rig.ae.CE_PlanBrighter(c.ratio);
    } else {
      rig.ae.CE_PlanDarker(c.ratio);
    }
    EXPECT_EQ(rig.ae.FrameState().mTargetLines, c.targetLines) << c.name;
    EXPECT_EQ(rig.ae.FrameState().mTargetGain, c.targetGain) << c.name;
  }
}

TEST(CameraExposure, AntiFlickerKeepsWholePeriods) {
  // 50 Hz, line time 10 us, ceiling 95000 us: never above 9000 lines (nine periods).
  struct Case {
    int32_t planned;  // lines
    uint32_t current;
    uint32_t stepped;
  } cases[] = {
      {2300, 2299, 2000},  // 23000 us moves to 20000
      {2700, 2699, 2700},  // 27000 us stays: the nearest period, 30000, is longer
      {900, 899, 900},     // up to one period: unchanged
      {9400, 9399, 9000},  // above nine periods: held at nine
      {9000, 9600, 9000},  // above the ceiling: straight down to whole periods
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Settings([](ExposureSettings& s) {
      s.mMaxExposure = 95000.0;
      s.mAntiFlicker = 1;
      s.mFlickerFreq = 1;
    });
    rig.Frame(c.current, 1000, 128, c.planned, 1000);
    uint32_t lines = c.current;
    int32_t gain = 1000;
    rig.ae.CE_StepExposure(&lines, &gain);
    EXPECT_EQ(lines, c.stepped) << c.planned;
    EXPECT_EQ(gain, 1000) << c.planned;
  }
}

TEST(CameraExposure, StepMovesHalfWayAndTradesGainForExposure) {
  struct Case {
    const char* name;
    uint32_t lines, gain;
    int32_t targetLines, targetGain;
    uint32_t linesOut;
    int32_t gainOut;
  } cases[] = {
      {"half-way", 1000, 1000, 2000, 1000, 1500, 1000},
      {"one unit goes straight", 1000, 1000, 1001, 1000, 1001, 1000},
      {"gain first, exposure straight", 1000, 1000, 500, 500, 500, 750},
      // A gain of 1.5 with the exposure at most half the ceiling: the exposure doubles
      // and the gain drops to 1.0 in one step, whatever the targets were.
      {"trade", 1000, 1500, 1000, 1500, 2000, 1000},
      {"trade capped by the ceiling", 3000, 1500, 3000, 1500, 4000, 1000},
      {"never above the gain range", 1000, 16000, 1000, 16001, 1000, 16000},
  };
  for (const Case& c : cases) {
    Rig rig;
    if (std::string(c.name) == "never above the gain range") {
      rig.Settings([](ExposureSettings& s) { s.mMaxExposure = 10000.0; });
    }
    rig.Frame(c.lines, c.gain, 128, c.targetLines, c.targetGain);
    uint32_t lines = c.lines;
    int32_t gain = static_cast<int32_t>(c.gain);
    rig.ae.CE_StepExposure(&lines, &gain);
    EXPECT_EQ(lines, c.linesOut) << c.name;
    EXPECT_EQ(gain, c.gainOut) << c.name;
  }
}

TEST(CameraExposure, HistogramAnalysis) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint32_t>> bins;  // level, count
    uint64_t samples;
    uint8_t result;
  } cases[] = {
      {"flat 100: coarse bin 34, weight 103", {{100, 10000}}, 10000, 103},
      {"two halves", {{30, 5000}, {200, 5000}}, 10000, 116},
      {"a sparse tail is left out", {{100, 9960}, {250, 40}}, 10000, 101},
      {"saturated: the top coarse bin alone", {{255, 10000}}, 10000, 255},
      {"a bright segment and the top bin", {{240, 5000}, {255, 5000}}, 10000, 248},
      {"nothing", {}, 10000, 0},
      {"no samples", {{100, 10}}, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t histogram[256] = {};
    for (const auto& [level, count] : c.bins) histogram[level] += count;
    EXPECT_EQ(CameraExposure::CE_AnalyzeHistogram(c.samples, histogram), c.result) << c.name;
  }
}

TEST(CameraExposure, FlatFramesMeasureAlikeInEveryMediaType) {
  const uint32_t types[] = {CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_MONO12, CAMERA_MEDIA_TYPE_BAYGR8,
                            CAMERA_MEDIA_TYPE_BAYGR12};
  // A flat 100: the histogram's coarse bin weighs 103; Bayer luma is (255 x v) >> 8.
  struct Method {
    const char* name;
    bool (CameraExposure::*measure)(const FrameHead&, const uint8_t*, uint8_t*);
    uint8_t mono, bayer;
  } methods[] = {
      {"histogram", &CameraExposure::CE_MeasureFrameHistogram, 103, 102},
      {"average", &CameraExposure::CE_MeasureAverage, 100, 99},
      {"centre-weighted", &CameraExposure::CE_MeasureCenterWeighted, 100, 99},
  };
  for (const Method& m : methods) {
    for (uint32_t type : types) {
      CameraExposure ae;
      const FrameHead head = Head(64, 48, type);
      const std::vector<uint8_t> data = Paint(head, [](int, int) { return 100; });
      uint8_t value = 0;
      ASSERT_TRUE((ae.*m.measure)(head, data.data(), &value)) << m.name << " " << std::hex << type;
      const bool mono = type == CAMERA_MEDIA_TYPE_MONO8 || type == CAMERA_MEDIA_TYPE_MONO12;
      EXPECT_EQ(value, mono ? m.mono : m.bayer) << m.name << " " << std::hex << type;
    }
  }
}

TEST(CameraExposure, FramesThatCannotBeMeasured) {
  CameraExposure ae;
  uint8_t value = 77;
  FrameHead head = Head(64, 48, CAMERA_MEDIA_TYPE_BAYGR12);
  std::vector<uint8_t> data = Paint(head, [](int, int) { return 100; });
  head.mDataBytes -= 2;  // a short frame
  EXPECT_FALSE(ae.CE_MeasureFrameHistogram(head, data.data(), &value));
  EXPECT_FALSE(ae.CE_MeasureAverage(head, data.data(), &value));
  EXPECT_FALSE(ae.CE_MeasureCenterWeighted(head, data.data(), &value));
  head = Head(64, 48, CAMERA_MEDIA_TYPE_BAYGR8);
  EXPECT_FALSE(ae.CE_MeasureFrameHistogram(head, nullptr, &value));
  head = Head(64, 48, CAMERA_MEDIA_TYPE_RGB8);
  EXPECT_FALSE(ae.CE_MeasureFrameHistogram(head, data.data(), &value));  // unknown type fails
  EXPECT_TRUE(ae.CE_MeasureAverage(head, data.data(), &value));          // ...and averages 0
  EXPECT_EQ(value, 0);
  head = Head(4, 4, CAMERA_MEDIA_TYPE_BAYGR8);
  EXPECT_FALSE(ae.CE_MeasureCenterWeighted(head, data.data(), &value));  // smaller than its grid
  // A window one pixel wide has no Bayer samples: the metering fails, nothing changes.
  ExposureSettings s;
  s.mWindowOn = 1;
  s.mWindow[0] = 0;
  s.mWindow[1] = 0;
  s.mWindow[2] = 1;
  s.mWindow[3] = 40;
  ae.SetActiveSettings(s);
  head = Head(64, 48, CAMERA_MEDIA_TYPE_BAYGR8);
  value = 77;
  EXPECT_FALSE(ae.CE_MeasureWindowHistogram(head, data.data(), &value));
  EXPECT_EQ(value, 77);
}

TEST(CameraExposure, AFrameThatCannotBeMeasuredSteersNothing) {
  // The last measurement was far below the target: a decision on it would brighten.
  const FrameHead dark = Head(64, 48, CAMERA_MEDIA_TYPE_MONO8);
  const std::vector<uint8_t> pixels = Paint(dark, [](int, int) { return 20; });
  struct Case {
    const char* name;
    FrameHead head;
    const uint8_t* data;
    bool steered;
  } cases[] = {
      {"measurable dark frame", dark, pixels.data(), true},
      {"no pixels", dark, nullptr, false},
      {"a media type the metering does not read", Head(64, 48, CAMERA_MEDIA_TYPE_RGB8), pixels.data(), false},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.ae.SetInterval(0);
    rig.Frame(1000, 1000, 20, 1000, 1000);
    uint32_t lines = 0;
    int32_t gain = 0;
    EXPECT_EQ(rig.ae.CE_ProcessFrame(c.head, c.data, AE_METERING_HISTOGRAM, &lines, &gain), 0) << c.name;
    EXPECT_EQ(lines != 1000u || gain != 1000, c.steered) << c.name << ": " << lines << " lines, gain " << gain;
    if (!c.steered) {
      EXPECT_EQ(rig.ae.Brightness(), 20) << c.name;
    }
  }
}

TEST(CameraExposure, SumsDoNotOverflowOnLargeTwelveBitFrames) {
  // 1100 x 1000 samples of 4095 sum beyond 32 bits.
  CameraExposure ae;
  const FrameHead head = Head(1100, 1000, CAMERA_MEDIA_TYPE_MONO12);
  std::vector<uint8_t> data(static_cast<size_t>(head.mDataBytes));
  for (size_t i = 0; i < data.size(); i += 2) {
    data[i] = 0xFF;
    data[i + 1] = 0x0F;
  }
  uint8_t value = 0;
  ASSERT_TRUE(ae.CE_MeasureAverage(head, data.data(), &value));
  EXPECT_EQ(value, 255);
  ASSERT_TRUE(ae.CE_MeasureCenterWeighted(head, data.data(), &value));
  EXPECT_EQ(value, 255);
}

TEST(CameraExposure, WindowsAreClippedAndChannelsFollowFrameParity) {
  // Bayer frame: R sites 200 (coarse weight 202), every other site 40 (weight 43).
  const FrameHead head = Head(64, 48, CAMERA_MEDIA_TYPE_BAYGR8);
  const std::vector<uint8_t> data = Paint(head, [](int x, int y) { return (y % 2 == 0 && x % 2 == 1) ? 200 : 40; });
  struct Case {
    const char* name;
    int32_t window[4];
    uint8_t red, greenOfRedRows;
  } cases[] = {
      {"even left", {8, 8, 16, 16}, 202, 43},
      {"odd left: channels by frame column", {9, 8, 16, 16}, 202, 43},
      // 20 x 20 pixels of a 40 x 40 window are inside: a quarter of the samples.
      {"negative left and top", {-20, -20, 40, 40}, 50, 10},
      // The whole frame, counted against the window's 64 samples: capped.
      {"beyond the frame: whole frame", {100, 100, 16, 16}, 255, 255},
  };
  for (const Case& c : cases) {
    CameraExposure ae;
    ExposureSettings s;
    s.mWindowOn = 1;
    std::memcpy(s.mWindow, c.window, sizeof(s.mWindow));
    ae.SetActiveSettings(s);
    uint8_t value = 0;
    ASSERT_TRUE(ae.CE_MeasureWindowHistogram(head, data.data(), &value)) << c.name;
    uint8_t means[5];
    ae.ChannelMeans(means);
    EXPECT_EQ(means[0], c.red) << c.name;
    EXPECT_EQ(means[2], c.greenOfRedRows) << c.name;
  }
}

TEST(CameraExposure, SettingsReachTheStepAsAWhole) {
  CameraExposure ae;
  SensorCapability sensor{};
  sensor.mAeTargetMax = 255;
  sensor.mGainMin = 1000;
  sensor.mGainMax = 8000;
  ImageSettingBlock image{};
  image.mAeTarget = 100;
  image.mMainsFrequency = 1;
  ae.CE_Init(sensor, image);
  // Anti-flicker is refused while automatic exposure is off.
  ae.CE_SetAntiFlicker(1);
  ae.CE_ApplyPendingSettings();
  EXPECT_EQ(ae.ActiveSettings().mAntiFlicker, 0);
  EXPECT_EQ(ae.PendingSettings().mAntiFlicker, 0);
  // A window without a height is no window.
  ae.CE_CameraSetAeWindow(0, 0, 64, 0);
  EXPECT_EQ(ae.PendingSettings().mWindowOn, 0);
  // The gain range: a maximum beyond the sensor's is brought down, else a minimum
  // below it raised.
  const struct {
    int32_t min, max, storedMin, storedMax;
  } ranges[] = {{500, 9000, 500, 8000}, {500, 4000, 1000, 4000}, {2000, 4000, 2000, 4000}};
  for (const auto& r : ranges) {
    ae.CE_CameraSetAeAnalogGainRange(r.min, r.max);
    EXPECT_EQ(ae.PendingSettings().mGainMin, r.storedMin) << r.min << ".." << r.max;
    EXPECT_EQ(ae.PendingSettings().mGainMax, r.storedMax) << r.min << ".." << r.max;
  }
  // A frame without a line time is measured but not stepped.
  ae.CE_SetAeState(1);
  FrameHead head = Head(64, 48, CAMERA_MEDIA_TYPE_MONO8);
  head.mLineTimeUs = 0.0;
  const std::vector<uint8_t> data = Paint(head, [](int, int) { return 10; });
  uint32_t lines = 123;
  int32_t gain = 0;
  EXPECT_EQ(ae.CE_ProcessFrame(head, data.data(), AE_METERING_HISTOGRAM, &lines, &gain), 0);
  EXPECT_EQ(lines, 0u);
  EXPECT_EQ(gain, 1000);
  EXPECT_EQ(ae.Brightness(), 13);  // a flat 10 falls into coarse bin 4, weight 13
}

}  // namespace
