// The exposure, line-time, gain and window bodies that several Sony driver families
// share, on a minimal driver over the recording fake device.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "camera/status_codes.h"
#include "sensors/sensor_driver_base.h"
#include "tests/fixtures/recording_device.h"

namespace {

// A minimal driver over the shared bodies. It fixes the gain limits at 1000 to 30000 for the
// clamps, its SetExposureLines only records the argument and the call count so the time-to-lines
// conversion can be read back, and its using declarations expose the base's protected bodies and
// fields to the tests.
class SharedBodiesDriver : public SensorDriverBase {
 public:
  explicit SharedBodiesDriver(CWQDevice* device) : SensorDriverBase(99, device) {
    mCapability.mGainMin = 1000;
    mCapability.mGainMax = 30000;
  }
  int PowerUp() override { return 0; }
  int InitSensor(const SensorInitParams*) override { return 0; }
  int SetExposureLines(uint32_t lines) override {
    lastLines = lines;
    ++linesCalls;
    return 0;
  }
  int SetFrameSpeed(int) override { return 0; }
  // Routes SetAnalogGain to the shared decibel body with the base's low and high constants.
  int SetAnalogGain(int gain) override { return SetAnalogGainDecibel(gain, kGainDbLow, kGainDbHigh); }
  int SetBlackLevel(int) override { return 0; }
  int Img_Enable() override { return 0; }
  int Img_Disable() override { return 0; }
  int SetTriggerMode(int) override { return 0; }
  int SoftTrigger() override { return 0; }
  void GetDefaults(SensorDefaults* d) override { d->mMediaTypes = {0x01080008}; }

  using SensorDriverBase::ApplyExposureLines;
  using SensorDriverBase::GetLineTimeTriggerAware;
  using SensorDriverBase::SetAnalogGainDecibel;
  using SensorDriverBase::SetExposureLinesVmaxShs;
  using SensorDriverBase::SetExposureTimeTriggerAware;
  using SensorDriverBase::WriteReadoutWindow;
  using SensorDriverBase::mExposureLines;
  using SensorDriverBase::mExposureTimeUs;
  using SensorDriverBase::mFrameLength;
  using SensorDriverBase::mFrameStretched;
  using SensorDriverBase::mGainCode;
  using SensorDriverBase::mLinePeriodNs;
  using SensorDriverBase::mLineTimeUs;
  using SensorDriverBase::mTriggerActive;

  uint32_t lastLines = 0;
  int linesCalls = 0;
};

// Each test gets a fresh device (model 201, sensor 55) and a fresh driver.
struct Fixture : ::testing::Test {
  qzt::RecordingDevice device{201, 55};
  SharedBodiesDriver driver{&device};
};

using SharedBodies = Fixture;

TEST_F(SharedBodies, TriggerExposureLoadsTheFpgaTimerInMicroseconds) {
  // With the trigger flag set, an exposure time goes to the FPGA timer and is never converted to
  // lines.
  driver.mTriggerActive = 1;
  // The timer gets the stored time less 14, split into low and high 16 bits. 10 is raised to the
  // 15 minimum and loads 1; 100014 loads 100000 = 0x186A0 as 0x86A0 and 1; NaN is treated as the
  // minimum; 1e30 fills both halves.
  struct Case {
    double us;
    double stored;
    int64_t low, high;
  } cases[] = {
      {10.0, 15.0, 1, 0},
      {100014.0, 100014.0, 0x86A0, 1},
      {std::numeric_limits<double>::quiet_NaN(), 15.0, 1, 0},
      {1e30, 1e30, 0xFFFF, 0xFFFF},  // saturates, no wrap
  };
  for (const Case& c : cases) {
    device.ClearLog();
    ASSERT_EQ(driver.SetExposureTimeTriggerAware(c.us), 0);
    EXPECT_EQ(driver.mExposureTimeUs, c.stored) << c.us;
    ASSERT_EQ(device.Log().size(), 1u);
    EXPECT_EQ(device.Log()[0], (qzt::DeviceCall{"SetTriggerTiming", {c.low, c.high}})) << c.us;
  }
  // Not one call reached SetExposureLines.
  EXPECT_EQ(driver.linesCalls, 0);
  double lineTime = 0;
  driver.mLineTimeUs = 7.5;
  EXPECT_EQ(driver.GetLineTimeTriggerAware(&lineTime), 0);
  // While triggered, the line time reads 1.0 whatever mLineTimeUs holds, and a null output still
  // returns 0.
  EXPECT_EQ(lineTime, 1.0);
  EXPECT_EQ(driver.GetLineTimeTriggerAware(nullptr), 0);
}

TEST_F(SharedBodies, ContinuousExposureTakesTheOverheadOffAndCountsLines) {
  driver.mLinePeriodNs = 10000.0;  // 10 us per line
  driver.mLineTimeUs = 10.0;
  // Lines are (time - 14) / 10, rounded half up, with a floor of 1: 1014 gives 100, 1018 gives
  // 100.4 and so 100, and 1019 gives 100.5 and so 101, while 10, 14 and -5 all give 1.
  struct Case {
    double us;
    uint32_t lines;
  } cases[] = {{10.0, 1}, {14.0, 1}, {1014.0, 100}, {1018.0, 100}, {1019.0, 101}, {-5.0, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(driver.SetExposureTimeTriggerAware(c.us), 0);
    EXPECT_EQ(driver.lastLines, c.lines) << c.us;
  }
  // The continuous path never touches the trigger timer.
  EXPECT_EQ(device.CountOf("SetTriggerTiming"), 0u);
  double lineTime = 0;
  driver.GetLineTimeTriggerAware(&lineTime);
  EXPECT_EQ(lineTime, 10.0);

  // No line period yet: the request saturates instead of dividing into a wrap.
  driver.mLinePeriodNs = 0.0;
  ASSERT_EQ(driver.SetExposureTimeTriggerAware(1000.0), 0);
  EXPECT_EQ(driver.lastLines, 0xFFFFFFFFu);
}

TEST_F(SharedBodies, DecibelGainCodesAndClamps) {
  // Gains from 1000 to 30000 map to codes 0 to 295; out-of-range requests are clamped before
  // coding, and the clamped value is what gets reported.
  struct Case {
    int gain;
    int reported;
    uint32_t code;
  } cases[] = {
      {1000, 1000, 0},     {2000, 2000, 60},   {10000, 10000, 200},
      {30000, 30000, 295}, {99999, 30000, 295},  // above the maximum
      {500, 1000, 0},      {0, 1000, 0},       {-7, 1000, 0},  // below the minimum
  };
  for (const Case& c : cases) {
    device.ClearLog();
    ASSERT_EQ(driver.SetAnalogGain(c.gain), 0);
    int g = 0;
    driver.GetAnalogGain(&g);
    EXPECT_EQ(g, c.reported) << c.gain;
    EXPECT_EQ(driver.mGainCode, c.code) << c.gain;
    // The code goes out as its low byte at 0x3204 and bit 8 at 0x3205; 295 = 0x127 writes 0x27 and
    // 1.
    EXPECT_EQ(device.LogLines(),
              (std::vector<std::string>{qzt::DeviceCall{"WriteSensorReg", {0x3204, c.code & 0xFF}}.ToString(),
                                        qzt::DeviceCall{"WriteSensorReg", {0x3205, (c.code >> 8) & 1}}.ToString()}));
  }
  // A failing write keeps the previous gain.
  device.FailOn("WriteSensorReg", 0x3205, -38);
  // The previous gain is 1000, left by the -7 case.
  EXPECT_EQ(driver.SetAnalogGain(2000), -38);
  int g = 0;
  driver.GetAnalogGain(&g);
  EXPECT_EQ(g, 1000);
}

TEST_F(SharedBodies, VmaxShsExposureNormalStretchedAndCapped) {
  // The frame is 1244 lines of 10 us each; the shutter is the frame length minus the lines, with
  // an 8-line margin.
  driver.mFrameLength = 1244;
  driver.mLinePeriodNs = 10000.0;
  // Normal: L + 8 == frame length, shutter 8.
  ASSERT_EQ(driver.SetExposureLinesVmaxShs(1236, 0x3010, 0x308D), 0);
  EXPECT_EQ(device.SensorRegister(0x308D), 8);
  EXPECT_EQ(driver.mFrameStretched, 0);
  // One more line stretches the frame to L + 8, shutter 8.
  ASSERT_EQ(driver.SetExposureLinesVmaxShs(1237, 0x3010, 0x308D), 0);
  EXPECT_EQ(device.SensorRegister(0x3010) | device.SensorRegister(0x3011) << 8, 1245);
  EXPECT_EQ(device.SensorRegister(0x308D), 8);
  EXPECT_EQ(driver.mFrameStretched, 1);
  // Back to a short exposure: shutter, then the frame length written back.
  device.ClearLog();
  // The 14.0 argument is added to the exposure time, giving 100 × 10 + 14 = 1014; the shutter is
  // 1244 - 100 = 1144.
  ASSERT_EQ(driver.SetExposureLinesVmaxShs(100, 0x3010, 0x308D, 14.0), 0);
  EXPECT_EQ(driver.mExposureTimeUs, 1014.0);
  EXPECT_EQ(device.SensorRegister(0x308D) | device.SensorRegister(0x308E) << 8, 1144);
  EXPECT_EQ(device.SensorRegister(0x3010) | device.SensorRegister(0x3011) << 8, 1244);
  EXPECT_EQ(driver.mFrameStretched, 0);
  // The largest request keeps the frame length within 20 bits.
  ASSERT_EQ(driver.SetExposureLinesVmaxShs(0x100000, 0x0210, 0x028D), 0);
  EXPECT_EQ(driver.mExposureLines, 0xFFFF7u);
  EXPECT_EQ(device.SensorRegister(0x0210), 0xFF);
  EXPECT_EQ(device.SensorRegister(0x0211), 0xFF);
  EXPECT_EQ(device.SensorRegister(0x0212), 0x0F);
  ASSERT_EQ(driver.SetExposureLinesVmaxShs(0xFFFFFFFF, 0x0210, 0x028D), 0);
  EXPECT_EQ(driver.mExposureLines, 0xFFFF7u);
  // A failing frame-length restore keeps the stretched mark for the next try.
  device.FailOn("WriteSensorRegList", 0x0210, -38);
  // The previous call left the frame stretched, so this short exposure has to restore it.
  EXPECT_EQ(driver.SetExposureLinesVmaxShs(100, 0x0210, 0x028D), -38);
  EXPECT_EQ(driver.mFrameStretched, 1);
}

// The register writes of a described exposure: each description field shows in them.
TEST_F(SharedBodies, DescribedExposureWritesFollowTheDescription) {
  using Calls = std::vector<qzt::DeviceCall>;
  // Builds the records of one WriteSensorRegList call: a begin record with the entry count, one
  // record per entry, and an end record.
  auto list = [](std::vector<std::pair<int64_t, int64_t>> entries) {
    Calls out{{"WriteSensorRegList.begin", {static_cast<int64_t>(entries.size())}}};
    for (const auto& [a, v] : entries) out.push_back({"WriteSensorRegList", {a, v}});
    out.push_back({"WriteSensorRegList.end", {0}});
    return out;
  };
  // Concatenates record sequences for cases that make more than one call.
  auto join = [](Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // A 17-bit sensor whose shutter counts one line less, the request deciding the fit
  // and a stretch past its limit taking the longest frame.
  constexpr SensorTiming kMinusOne = {.frameLengthReg = 0x3018, .shutterReg = 0x3020, .topByteMask = 0x01,
                                      .margin = 3, .shutter = ShutterFormula::kFrameMinusLinesMinusOne,
                                      .fit = FitTest::kRequestedLines, .maxExposureLines = 0x1FFFC,
                                      .stretchLimit = 0x1FFFC, .maxFrameLength = 0x1FFFF,
                                      .maxStretchedLines = 0x1FFFC, .stretchedShutter = 2};
  // A 20-bit sensor written under a register hold.
  constexpr SensorTiming kHeld = {.frameLengthReg = 0x30D4, .shutterReg = 0x3240, .topByteMask = 0xFF,
                                  .holdReg = 0x3034, .margin = 40, .maxExposureLines = 0xFFFF0,
                                  .maxStretchedLines = 0xFFFD7, .stretchedShutter = 40};
  // kMinusOne fits: the shutter is 1000 - 500 - 1 = 499 = 0x1F3. At the margin, 998 + 3 exceeds
  // 1000, so the frame becomes 1001 = 0x3E9 and the shutter the fixed 2. Past the cap, 0x20000 + 3
  // passes 0x1FFFF, so the frame stays 0x1FFFF and lines cap at 0x1FFFC. kHeld fits: the shutter
  // is 3012 - 1000 = 2012 = 0x7DC, then the 3012 = 0xBC4 frame is restored in a second list and a
  // single write releases the hold.
  const struct {
    const char* name;
    const SensorTiming* timing;
    uint32_t frameLength;
    uint8_t stretchedBefore;
    uint32_t lines;
    Calls calls;
    uint32_t exposureLines;
    uint8_t stretchedAfter;
  } cases[] = {
      {"minus one, fits", &kMinusOne, 1000, 0, 500, list({{0x3020, 0xF3}, {0x3021, 0x01}, {0x3022, 0}}), 500, 0},
      {"minus one, margin reached", &kMinusOne, 1000, 0, 998,
       list({{0x3018, 0xE9}, {0x3019, 0x03}, {0x301A, 0}, {0x3020, 2}, {0x3021, 0}, {0x3022, 0}}), 998, 1},
      // The capped lines (0x1FFFC) would fit the longest frame; the request does not.
      {"request past the cap", &kMinusOne, 0x1FFFF, 0, 0x20000,
       list({{0x3018, 0xFF}, {0x3019, 0xFF}, {0x301A, 1}, {0x3020, 2}, {0x3021, 0}, {0x3022, 0}}), 0x1FFFC, 1},
      {"held, fits, frame restored", &kHeld, 3012, 1, 1000,
       join(join(list({{0x3034, 1}, {0x3240, 0xDC}, {0x3241, 0x07}, {0x3242, 0}}),
                 list({{0x30D4, 0xC4}, {0x30D5, 0x0B}, {0x30D6, 0}})),
            Calls{{"WriteSensorReg", {0x3034, 0}}}),
       1000, 0},
      {"held, stretched to the longest frame", &kHeld, 3012, 0, 0xFFFFFFFF,
       list({{0x3034, 1}, {0x30D4, 0xFF}, {0x30D5, 0xFF}, {0x30D6, 0x0F}, {0x3240, 40}, {0x3241, 0}, {0x3242, 0},
             {0x3034, 0}}),
       0xFFFD7, 1},
  };
  driver.mLinePeriodNs = 10000.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver.mFrameLength = c.frameLength;
    driver.mFrameStretched = c.stretchedBefore;
    device.ClearLog();
    ASSERT_EQ(driver.ApplyExposureLines(*c.timing, c.lines), 0);
    EXPECT_EQ(device.Log(), c.calls);
    EXPECT_EQ(driver.mExposureLines, c.exposureLines);
    EXPECT_EQ(driver.mExposureTimeUs, c.exposureLines * 10.0);
    EXPECT_EQ(driver.mFrameStretched, c.stretchedAfter);
  }
}

TEST_F(SharedBodies, ReadoutWindowListLayout) {
  // The base register gets 3 first. Each value then goes out as low byte, then high byte, and the
  // register pairs of the second and third arguments (0x0512, 0x0514) are written in swapped
  // order.
  ASSERT_EQ(driver.WriteReadoutWindow(kReadoutWindowBase, 0x123, 0x456, 0x789, 0xABC), 0);
  const std::vector<std::pair<int, int>> expected = {
      {0x0500, 3},    {0x0510, 0x23}, {0x0511, 1},    {0x0514, 0x89}, {0x0515, 7},
      {0x0512, 0x56}, {0x0513, 4},    {0x0516, 0xBC}, {0x0517, 2}};
  std::vector<std::pair<int, int>> got;
  for (const auto& call : device.Log()) {
    if (call.op == "WriteSensorRegList") got.emplace_back(call.args[0], call.args[1]);
  }
  EXPECT_EQ(got, expected);
}

}  // namespace
