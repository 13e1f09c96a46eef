/*
 * Tests the shared sensor driver base through a minimal subclass, StandInDriver, driven against a
 * RecordingDevice that logs each device call as a DeviceCall and can be set to fail a chosen call.
 * Each test builds a fresh device for a model code and a driver for sensor type 17. It exercises
 * one area of the base: pixel format choice, frame ring layout, window, exposure and timing math,
 * getters, trigger control, reset recipes, data format words or register lists. It then compares
 * the call log, rendered to text by Lines, with an exact expected sequence. Several tests also
 * check HardwareCallCount to pin that pure state changes reach no hardware.
 */
#include "sensors/sensor_driver_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "tests/fixtures/recording_device.h"

namespace {

using qzt::DeviceCall;
using qzt::RecordingDevice;

// Reset recipes of the stand-in driver, shaped like the real families'.
constexpr ResetRecipe kTestRecipes[] = {
    {.models = Models(100, 106), .steps = {GpioPulse(28)}},
    {.models = Models(201, 203, 205), .steps = {FpgaPulse()}},
    {.models = Models(300, 301),
     .steps = {GpioDirection(23), GpioLevel(23, 0), GpioDirection(71), GpioLevel(71, 0), ResetWait(10),
               GpioLevel(23, 1), GpioLevel(71, 1), ResetWait(10), GpioDirection(65), GpioLevel(65, 0)}},
    {.models = Models(9)},  // no reset step on this model
};

// A small driver on the common base: it overrides only what every driver must.
class StandInDriver : public SensorDriverBase {
 public:
  // Puts the driver into a known state without device calls: identity, power-up parameters, a gain
  // range of 1000 to 30000, option 20 and a 54 MHz pixel clock. mediaTypes defaults to one 8-bit
  // type and is the list GetDefaults reports, which decides which requests the base treats as
  // listed.
  StandInDriver(SensorTypeCode code, CWQDevice* device, std::vector<uint32_t> mediaTypes = {0x01080008})
      : SensorDriverBase(code, device), mediaTypes_(std::move(mediaTypes)) {
    SetIdentity("IMX178");
    // The recipe table picks the reset steps per model. 0x34 and 0x12 are the two arguments of the
    // SetSensorBus call that follows the reset, and 20 is the Sleep after it, as the power-up test
    // expects.
    mPowerUp = {kTestRecipes, 0x34, 0x12, 20};  // the base's PowerUp and RunsOnModel
    mCapability.mGainMin = 1000;
    mCapability.mGainMax = 30000;
    mSensorOption = 20;
    mPixelClock = 54000000;
    // Starts from the first listed type so PixelFormat and DataFormat have a value before
    // InitSensor. With an empty list it uses the same 8-bit type the parameter defaults to.
    SelectPixelFormat(mediaTypes_.empty() ? 0x01080008 : mediaTypes_.front());
  }

  // Power-up and reset come first and end the call on failure. Format and window state follow, and
  // the frame ring is last, receiving mImageWidth and mImageHeight after SetRoi and
  // ApplyWindowRequest have run.
  int InitSensor(const SensorInitParams* params) override {
    int s = PowerUp();
    if (s != 0) return s;
    SelectPixelFormat(params->mMediaTypeParam);
    SetRoi(&params->mResolution);
    ApplyWindowRequest();
    // FrameBufferMode turns any ring mode outside 1 to 3 into 0, so a raw parameter such as 7
    // programs mode 0.
    return SetupFrameBuffer(1, 17, mImageWidth, mImageHeight, mSensorWidth, mSensorHeight,
                            FrameBufferMode(params->mRingMode));
  }
  // Records every request so tests can see which line counts the base's time-to-lines rules
  // produced. It then derives the exposure time from the line period: 100 lines at 22666.67 ns
  // give about 2266.7 us.
  int SetExposureLines(uint32_t lines) override {
    requestedLines.push_back(lines);
    mExposureLines = lines;
    mExposureTimeUs = lines * mLinePeriodNs / 1000.0;
    return 0;
  }
  // Only speeds 0 to 2 are accepted. A valid speed runs RecomputeTiming so the line and frame
  // period getters follow the current clock and lengths.
  int SetFrameSpeed(int speed) override {
    if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
    mFrameSpeed = speed;
    RecomputeTiming();
    return 0;
  }
  int SetAnalogGain(int gain) override {
    mAnalogGain = gain;
    return 0;
  }
  int SetBlackLevel(int level) override { return StoreBlackLevel(level); }
  // Streaming and standby differ only in the state constant passed to WriteDataFormatWord. The
  // other bits come from the current pixel format, extra bits and bit depth mode.
  int Img_Enable() override { return WriteDataFormatWord(kDataFormatStreaming); }
  int Img_Disable() override { return WriteDataFormatWord(kDataFormatStandby); }
  // Models outside 201, 203 and 205 get 0 back without any device call.
  int SetTriggerMode(int mode) override {
    if (!ModelIn(Models(201, 203, 205))) return 0;
    return RunTriggerControlSequence(mode);
  }
  int SoftTrigger() override { return 0; }
  void GetDefaults(SensorDefaults* d) override { d->mMediaTypes = mediaTypes_; }

  // Test access to the protected helpers and state.
  using SensorDriverBase::ApplyWindowRequest;
  using SensorDriverBase::LinesFromTimeMin1;
  using SensorDriverBase::LinesFromTimeMin2;
  using SensorDriverBase::PowerUpSequence;
  using SensorDriverBase::RecomputeTiming;
  using SensorDriverBase::RunTriggerControlSequence;
  using SensorDriverBase::SetExposureTimeMin1;
  using SensorDriverBase::SetRoiWithIndex;
  using SensorDriverBase::FrameSamples;
  using SensorDriverBase::SideBySideFrameInfo;
  using SensorDriverBase::WriteDataFormatWord;
  using SensorDriverBase::WriteRegs;
  using SensorDriverBase::mAnalogGain;
  using SensorDriverBase::mBitDepthMode;
  using SensorDriverBase::mBlackLevel;
  using SensorDriverBase::mExposureTimeUs;
  using SensorDriverBase::mFormatExtraBits;
  using SensorDriverBase::mFrameLength;
  using SensorDriverBase::mImageHeight;
  using SensorDriverBase::mImageWidth;
  using SensorDriverBase::mLineLength;
  using SensorDriverBase::mLinePeriodNs;
  using SensorDriverBase::mLineTimeUs;
  using SensorDriverBase::mPixelClock;
  using SensorDriverBase::mRoiIndex;
  using SensorDriverBase::mRoiX;
  using SensorDriverBase::mRoiY;
  using SensorDriverBase::mWindowX;
  using SensorDriverBase::mWindowY;

  // Every line count SetExposureLines received, in call order.
  std::vector<uint32_t> requestedLines;

 private:
  // Supported media types in preference order; the first entry is the fallback for an unlisted
  // request.
  std::vector<uint32_t> mediaTypes_;
};

// Raises the global debug trace flag for the guard's lifetime so trace messages are emitted while
// a test checks them. The destructor sets the flag to 0.
struct TraceOn {
  TraceOn() { DebugTraceEnabled = 1; }
  ~TraceOn() { DebugTraceEnabled = 0; }
};

// Renders each call with ToString so a mismatch prints readable call lines such as
// "SetDataFormat(0x64)".
std::vector<std::string> Lines(const std::vector<DeviceCall>& calls) {
  std::vector<std::string> out;
  for (const DeviceCall& c : calls) out.push_back(c.ToString());
  return out;
}

// ---------------------------------------------------------------- pixel format

TEST(SensorDriverBase, SelectPixelFormatChoosesTypeAndDataFormatBits) {
  // One case per pixel format rule: the listed types, the request, and the pixel format, data
  // format bits and trace line the base must end with.
  struct Case {
    const char* what;
    std::vector<uint32_t> listed;
    uint32_t requested;
    uint32_t pixelFormat;
    uint16_t dataFormat;
    const char* trace;  // expected trace, or null for none
  };
  const Case cases[] = {
      {"unlisted type falls back to the first", {0x01080008}, 0x01100010, 0x01080008, 0,
       "Set the pixel format 17825808 current sensor don't support, use the default format\r\n"},
      {"listed 12-bit Bayer", {0x01080008, 0x01100010}, 0x01100010, 0x01100010, 0x20, nullptr},
      {"Mono12 in 16 bits", {0x01080000, 0x01100005}, 0x01100005, 0x01100005, 0x20, nullptr},
      {"Mono12 packed", {0x010C0006}, 0x010C0006, 0x010C0006, 0x20, nullptr},
      {"16-bit container code 3", {0x01080008, 0x0210001F}, 0x0210001F, 0x0210001F, 0x30, nullptr},
      {"signed Mono8", {0x01080002}, 0x01080002, 0x01080002, 0, nullptr},
      {"last 8-bit Bayer", {0x0108000B}, 0x0108000B, 0x0108000B, 0, nullptr},
      {"listed but unknown type", {0x02180014}, 0x02180014, 0x02180014, 0,
       "The bayer format we don't recognize, format 0x2180014\r\n"},
      // No type to fall back to: the request stands instead of reading past the list.
      {"empty list keeps the request", {}, 0x01100010, 0x01100010, 0x20, nullptr},
  };
  // The sink and trace flag are set up after the driver, so only the explicit SelectPixelFormat
  // call can produce the expected trace, not the constructor's own selection.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDevice device(201);
    StandInDriver driver(17, &device, c.listed);
    qz::debugout::CapturingSink sink;
    TraceOn on;
    // The call returns 0 even when it falls back or does not recognise the type. The outcome shows
    // only in PixelFormat, DataFormat and the trace.
    EXPECT_EQ(driver.SelectPixelFormat(c.requested), 0);
    EXPECT_EQ(driver.PixelFormat(), c.pixelFormat);
    EXPECT_EQ(driver.DataFormat(), c.dataFormat);
    if (c.trace) {
      EXPECT_EQ(sink.Lines(), std::vector<std::string>{c.trace});
    } else {
      EXPECT_TRUE(sink.Lines().empty());
    }
    // Choosing a format must not reach the device.
    EXPECT_EQ(device.HardwareCallCount(), 0u);
  }
}

// ---------------------------------------------------------------- frame ring

TEST(SensorDriverBase, SetupFrameBufferStridesAndRings) {
  // ringStart, ringEnd and stride are the expected SetFrameBufferLayout arguments; bits is the
  // sample width passed last to SetImageGeometry.
  struct Case {
    const char* what;
    DeviceModelCode model;
    uint32_t mediaType;
    int width, height;
    int ringMode;
    uint32_t bits, ringStart, ringEnd, stride;
  };
  // The expected strides fit the image bytes plus 256, rounded up to whole MiB. 1920x1080 at one
  // byte is 2073600 + 256, under 2 MiB, while 3072x2048 at two bytes is exactly 12 MiB, so the
  // extra 256 take it to 13 MiB. 4095x256 is 1048320 bytes, which with 256 added is exactly 1 MiB,
  // while 977x1073 is one byte more and needs 2 MiB. The ring holds as many whole strides as fit
  // in 128 MiB, so 128 / 13 gives 9 slots.
  const Case cases[] = {
      {"1920x1080 8-bit: 2 MiB stride, 64 frames", 201, 0x01080008, 1920, 1080, 1, 8, 0, 0x8000000, 0x200000},
      {"model 204 starts at 0", 204, 0x01080008, 1920, 1080, 0, 8, 0, 0x8000000, 0x200000},
      {"model 205: 63 frames from 1 MiB", 205, 0x01080008, 1920, 1080, 2, 8, 0x100000, 0x7F00000, 0x200000},
      {"3072x2048 16-bit: 9 frames", 201, 0x01100010, 3072, 2048, 3, 16, 0, 9 * 0xD00000, 0xD00000},
      {"16-bit container counts 16 bits", 100, 0x0210001F, 1024, 512, 0, 16, 0, 0x8000000, 0x200000},
      {"exactly 1 MiB - 256 bytes", 110, 0x01080008, 4095, 256, 0, 8, 0, 0x8000000, 0x100000},
      {"one byte more", 110, 0x01080008, 977, 1073, 0, 8, 0, 0x8000000, 0x200000},
      {"USB model 1", 1, 0x01080008, 640, 480, 0, 8, 0, 0x8000000, 0x100000},
      {"USB model 306", 306, 0x01080008, 640, 480, 0, 8, 0, 0x8000000, 0x100000},
  };
  // Model 205's ring starts at 1 MiB, leaving 127 MiB for 63 slots of 2 MiB and an end of
  // 0x7F00000; the other models start at 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDevice device(c.model);
    // Every case lists all three types so SelectPixelFormat keeps the requested one.
    StandInDriver driver(17, &device, {0x01080008, 0x01100010, 0x0210001F});
    driver.SelectPixelFormat(c.mediaType);
    // Sensor size is the image size plus 4. SetImageGeometry echoes both, yet the expected strides
    // follow the image size alone: 4099x260 would need 2 MiB where 4095x256 gets 1 MiB.
    ASSERT_EQ(driver.SetupFrameBuffer(1, 17, c.width, c.height, c.width + 4, c.height + 4, c.ringMode), 0);
    // The order is fixed: geometry, then ring layout, then pixel format. The failure test relies
    // on a layout failure coming before the format is sent.
    const std::vector<DeviceCall> expected = {
        {"SetImageGeometry",
         {1, 17, c.width, c.height, c.width + 4, c.height + 4, static_cast<int64_t>(c.bits)}},
        {"SetFrameBufferLayout", {c.ringStart, c.ringEnd, c.stride, c.ringMode}},
        {"SetPixelFormat", {c.mediaType}},
    };
    EXPECT_EQ(Lines(device.Log()), Lines(expected));
    // The end is the start plus whole strides.
    EXPECT_EQ((c.ringEnd - c.ringStart) % c.stride, 0u);
  }
}

// Covers the paths where SetupFrameBuffer programs nothing or stops early: models with no frame
// ring, sizes that wrap to 16 bits, a frame bigger than the ring, and failing device calls, whose
// status is returned unchanged.
TEST(SensorDriverBase, SetupFrameBufferWithoutRingOrWithFailures) {
  // For these model codes the call succeeds with no device call at all, unlike USB models 1 and
  // 306, which program a ring.
  for (DeviceModelCode model : {0, 109, 303, 112, 206, 307}) {
    SCOPED_TRACE(model);
    RecordingDevice device(model);
    StandInDriver driver(17, &device);
    EXPECT_EQ(driver.SetupFrameBuffer(0, 0, 1920, 1080, 1920, 1080, 1), 0);
    EXPECT_EQ(device.HardwareCallCount(), 0u);
  }
  {
    // Sizes are taken as 16-bit values: 0x10780 becomes 0x780 (1920).
    RecordingDevice device(201);
    StandInDriver driver(17, &device);
    ASSERT_EQ(driver.SetupFrameBuffer(0, 0, 0x10780, 1080, 0x10780, 1080, 0), 0);
    // Arguments print in hex; the trailing 0x8 is the 8-bit sample width.
    EXPECT_EQ(device.Log()[0].ToString(), "SetImageGeometry(0x0, 0x0, 0x780, 0x438, 0x780, 0x438, 0x8)");
  }
  {
    // A frame too large for even one ring slot is refused before anything is programmed.
    RecordingDevice device(201);
    StandInDriver driver(17, &device, {0x01100010});
    // 65535x65535 at two bytes is about 8 GiB, far beyond the 128 MiB ring, so no stride fits and
    // BAD_ARGUMENT comes back.
    EXPECT_EQ(driver.SetupFrameBuffer(0, 0, 65535, 65535, 65535, 65535, 0), CAMERA_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(device.HardwareCallCount(), 0u);
  }
  {
    RecordingDevice device(201);
    StandInDriver driver(17, &device);
    device.FailOn("SetImageGeometry", -1, -14);
    // The failing geometry call's status is returned and no further call follows, so the count
    // stays at one.
    EXPECT_EQ(driver.SetupFrameBuffer(0, 0, 640, 480, 640, 480, 0), -14);
    EXPECT_EQ(device.HardwareCallCount(), 1u);
  }
  {
    RecordingDevice device(201);
    StandInDriver driver(17, &device);
    device.FailOn("SetFrameBufferLayout", -1, -12);
    EXPECT_EQ(driver.SetupFrameBuffer(0, 0, 640, 480, 640, 480, 0), -12);
    // A layout failure stops before SetPixelFormat, so the device never receives a format for a
    // ring it did not accept.
    EXPECT_EQ(device.CountOf("SetPixelFormat"), 0u);
  }
}

// FrameBufferMode keeps 1, 2 and 3 as they are and turns everything else into 0. This includes
// 0x101, whose low byte is 1, so the whole int is compared rather than masked.
TEST(SensorDriverBase, FrameBufferModeKeepsOnlyOneToThree) {
  const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {0x101, 0}};
  for (auto [mode, expected] : cases) EXPECT_EQ(SensorDriverBase::FrameBufferMode(mode), expected) << mode;
}

// ---------------------------------------------------------------- window

TEST(SensorDriverBase, WindowRequestBecomesWindowInForce) {
  // SetRoi records the request as given. ApplyWindowRequest puts a window in force by clearing the
  // lowest bit of each offset, so 101 becomes 100 and 33 becomes 32. GetRoi then reports the
  // window in force, not the raw request.
  RecordingDevice device(201);
  StandInDriver driver(17, &device);
  ResolutionEntry request{};
  request.mIndex = 20;
  request.mOffsetX = 101;
  request.mOffsetY = 33;
  request.mSensorWidth = 1924;
  request.mSensorHeight = 1084;
  request.mWidth = 1920;
  request.mHeight = 1080;
  request.mDecimation = 1;
  // Nothing moves yet: SetRoi only records the request, as mRoiX keeping the odd 101 shows.
  ASSERT_EQ(driver.SetRoi(&request), 0);
  EXPECT_EQ(driver.mRoiX, 101);
  EXPECT_EQ(driver.mRoiIndex, 0);  // the plain body keeps no index
  driver.ApplyWindowRequest();
  EXPECT_EQ(driver.mWindowX, 100);
  EXPECT_EQ(driver.mWindowY, 32);

  // back is pre-filled with values GetRoi must leave alone. It fills only offsets, sensor and
  // image sizes and decimation, so index, name and resize width survive.
  ResolutionEntry back{};
  back.mIndex = 77;
  std::strcpy(back.mName, "keep");
  back.mResizeWidth = 5;
  ASSERT_EQ(driver.GetRoi(&back), 0);
  EXPECT_EQ(back.mIndex, 77);
  EXPECT_STREQ(back.mName, "keep");
  EXPECT_EQ(back.mResizeWidth, 5);
  EXPECT_EQ(back.mOffsetX, 100);
  EXPECT_EQ(back.mOffsetY, 32);
  EXPECT_EQ(back.mSensorWidth, 1924);
  EXPECT_EQ(back.mSensorHeight, 1084);
  EXPECT_EQ(back.mWidth, 1920);
  EXPECT_EQ(back.mHeight, 1080);
  EXPECT_EQ(back.mDecimation, 1);

  // Both calls accept null and ignore it; the earlier request stays, as mRoiX shows.
  EXPECT_EQ(driver.SetRoi(nullptr), 0);
  EXPECT_EQ(driver.GetRoi(nullptr), 0);
  EXPECT_EQ(driver.mRoiX, 101);
  // The indexed variant stores the index that the plain SetRoi dropped, here 20.
  EXPECT_EQ(driver.SetRoiWithIndex(&request), 0);
  EXPECT_EQ(driver.mRoiIndex, 20);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

// Runs the whole InitSensor path. The two-byte format makes the 1920x1080 frame 4147200 bytes, so
// it gets a 4 MiB stride and 32 slots fill the 128 MiB ring.
TEST(SensorDriverBase, InitThroughTheBaseProgramsTheFrameRing) {
  RecordingDevice device(201);
  StandInDriver driver(17, &device, {0x01080008, 0x01100010});
  SensorInitParams params{};
  params.mResolution.mWidth = 1920;
  params.mResolution.mHeight = 1080;
  params.mResolution.mSensorWidth = 1920;
  params.mResolution.mSensorHeight = 1080;
  params.mResolution.mOffsetX = 577;
  params.mMediaTypeParam = 0x01100010;
  params.mRingMode = 7;  // not a ring mode: 0
  ASSERT_EQ(driver.InitSensor(&params), 0);
  EXPECT_EQ(device.CountOf("SetImageGeometry"), 1u);
  // SetPixelFormat is the last call, so the layout call is second from the end of the log.
  const DeviceCall& layout = device.Log()[device.Log().size() - 2];
  EXPECT_EQ(layout.ToString(), "SetFrameBufferLayout(0x0, 0x8000000, 0x400000, 0x0)");
  // Offset 577 loses its lowest bit when the window is put in force.
  EXPECT_EQ(driver.mWindowX, 576);
}

// ---------------------------------------------------------------- exposure and timing

TEST(SensorDriverBase, LinesFromTimeRoundsClampsAndSaturates) {
  // The two conversions differ only in their floor: Min2 never returns below 2 and Min1 never
  // below 1. Both add 0.5 lines before truncating, and saturate to the uint32 maximum on huge or
  // infinite counts. A NaN time gives the floor, while a NaN line period gives the maximum.
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  struct Case {
    double linePeriodNs;
    double us;
    uint32_t min2;
    uint32_t min1;
  };
  const Case cases[] = {
      {1000.0, 0.0, 2, 1},          // nothing asked: the minimum
      {1000.0, 1.4, 2, 1},          // 1.9 lines
      {1000.0, 1.5, 2, 2},          // 2.0 lines
      {1000.0, 100.49, 100, 100},   // rounds down below .5
      {1000.0, 100.5, 101, 101},    // rounds up at .5
      {22666.67, 1000.0, 44, 44},   // 44.1 + 0.5
      {1000.0, -50.0, 2, 1},        // negative time
      {1000.0, 1e12, kMax, kMax},   // beyond 32 bits
      {1000.0, inf, kMax, kMax},
      {1000.0, nan, 2, 1},
      {0.0, 10.0, kMax, kMax},      // zero line period
      {0.0, 0.0, 2, 1},
      {inf, 10.0, 2, 1},            // infinite line period (zero pixel clock)
      {nan, 10.0, kMax, kMax},      // no period at all (zero clock and zero length)
  };
  RecordingDevice device(201);
  StandInDriver driver(17, &device);
  // One driver serves all cases. Only the line period changes, and it is written directly rather
  // than through RecomputeTiming.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.linePeriodNs << " ns, " << c.us << " us");
    driver.mLinePeriodNs = c.linePeriodNs;
    EXPECT_EQ(driver.LinesFromTimeMin2(c.us), c.min2);
    EXPECT_EQ(driver.LinesFromTimeMin1(c.us), c.min1);
  }
}

// SetExposureTime applies the floor of 2 lines and SetExposureTimeMin1 the floor of 1, and each
// passes the count to SetExposureLines. 10000 us at 1000 ns per line gives 10000 lines.
TEST(SensorDriverBase, ExposureTimeRulesAskTheDriverForLines) {
  RecordingDevice device(201);
  StandInDriver driver(17, &device);
  driver.mLinePeriodNs = 1000.0;
  EXPECT_EQ(driver.SetExposureTime(0.0), 0);
  EXPECT_EQ(driver.SetExposureTimeMin1(0.0), 0);
  EXPECT_EQ(driver.SetExposureTime(10000.0), 0);
  EXPECT_EQ(driver.requestedLines, (std::vector<uint32_t>{2, 1, 10000}));
  double us = 0;
  // GetExposureTime reports the time SetExposureLines stored: 10000 lines x 1000 ns / 1000 = 10000
  // us.
  EXPECT_EQ(driver.GetExposureTime(&us), 0);
  EXPECT_DOUBLE_EQ(us, 10000.0);
}

TEST(SensorDriverBase, TimingRecomputationAndGetters) {
  RecordingDevice device(201);
  StandInDriver driver(17, &device);
  double framePeriodUs = 0;
  ASSERT_EQ(driver.GetFramePeriod(&framePeriodUs), 0);
  EXPECT_DOUBLE_EQ(framePeriodUs, 200000.0);  // before the first SetFrameSpeed

  driver.mPixelClock = 54000000;
  driver.mLineLength = 1224;
  driver.mFrameLength = 2405;
  // Worked numbers: 1224 clocks at 54 MHz is 22.667 us per line, truncated to 22666 ns for the int
  // getter, and 2405 lines give about 54513 us per frame.
  ASSERT_EQ(driver.SetFrameSpeed(2), 0);
  double lineUs = 0;
  int lineNs = 0;
  int speed = -1;
  ASSERT_EQ(driver.GetLineTime(&lineUs), 0);
  ASSERT_EQ(driver.GetLinePeriod(&lineNs), 0);
  ASSERT_EQ(driver.GetFramePeriod(&framePeriodUs), 0);
  ASSERT_EQ(driver.GetFrameSpeed(&speed), 0);
  EXPECT_NEAR(lineUs, 22.667, 0.001);
  EXPECT_EQ(lineNs, 22666);
  EXPECT_NEAR(framePeriodUs, 54513.0, 1.0);
  EXPECT_EQ(speed, 2);

  // A zero pixel clock makes the periods infinite; integer views saturate.
  driver.mPixelClock = 0;
  driver.RecomputeTiming();
  EXPECT_TRUE(std::isinf(driver.mLinePeriodNs));
  ASSERT_EQ(driver.GetLinePeriod(&lineNs), 0);
  EXPECT_EQ(lineNs, std::numeric_limits<int32_t>::max());
  // And a zero line length on top gives no number at all: 0.
  driver.mLineLength = 0;
  driver.RecomputeTiming();
  ASSERT_EQ(driver.GetLinePeriod(&lineNs), 0);
  // 0/0 is NaN, and the int view of NaN is 0, matching SaturateToInt32.
  EXPECT_EQ(lineNs, 0);
}

// Both conversions truncate toward zero, clamp to their type's range, map infinities to the range
// ends and map NaN to 0. 4294967296.5 lies just past the uint32 range and so clamps.
TEST(SensorDriverBase, SaturatingConversions) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    uint32_t u;
    int32_t i;
  } cases[] = {
      {0.0, 0, 0},
      {1.99, 1, 1},
      {-1.99, 0, -1},
      {4294967295.0, 4294967295u, 2147483647},
      {4294967296.5, 4294967295u, 2147483647},
      {-3e9, 0, std::numeric_limits<int32_t>::min()},
      {inf, 4294967295u, 2147483647},
      {-inf, 0, std::numeric_limits<int32_t>::min()},
      {nan, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaturateToUint32(c.value), c.u) << c.value;
    EXPECT_EQ(SaturateToInt32(c.value), c.i) << c.value;
  }
}

// ---------------------------------------------------------------- getters and trivial bodies

TEST(SensorDriverBase, GettersTolerateOrRefuseNullAsTheContractSays) {
  RecordingDevice device(201);
  StandInDriver driver(17, &device);
  // Tolerated: nothing written, 0.
  EXPECT_EQ(driver.GetLinePeriod(nullptr), 0);
  EXPECT_EQ(driver.GetExposureTime(nullptr), 0);
  EXPECT_EQ(driver.GetLineTime(nullptr), 0);
  EXPECT_EQ(driver.GetFramePeriod(nullptr), 0);
  EXPECT_EQ(driver.GetFrameSpeed(nullptr), 0);
  EXPECT_EQ(driver.GetAnalogGainRange(nullptr, nullptr), 0);
  EXPECT_EQ(driver.GetBlackLevel(nullptr), 0);
  EXPECT_EQ(driver.GetRoi(nullptr), 0);
  // Refused: -6 instead of a write through null.
  EXPECT_EQ(driver.GetAnalogGain(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(driver.GetWdr(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(driver.GetSensorInfo(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(driver.GetSensorCapability(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(driver.GetFrameInfo(nullptr), CAMERA_STATUS_BAD_ARGUMENT);

  // GetWdr writes 0 through a valid pointer yet still reports UNSUPPORTED, so callers must check
  // the status rather than the value.
  int wdr = 7;
  EXPECT_EQ(driver.GetWdr(&wdr), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(wdr, 0);
  // The range comes from mCapability as set in the constructor; the gain is the value
  // SetAnalogGain just stored.
  int minGain = 0, maxGain = 0, gain = -1;
  driver.SetAnalogGain(2500);
  EXPECT_EQ(driver.GetAnalogGainRange(&minGain, &maxGain), 0);
  EXPECT_EQ(driver.GetAnalogGain(&gain), 0);
  EXPECT_EQ(minGain, 1000);
  EXPECT_EQ(maxGain, 30000);
  EXPECT_EQ(gain, 2500);

  // Trivial bodies.
  float degrees = 0;
  int lo = 0, hi = 0;
  // These succeed or report UNSUPPORTED without device calls, as the count at the end confirms.
  EXPECT_EQ(driver.Uninit(), 0);
  EXPECT_EQ(driver.SetLongExposure(1e6), 0);
  EXPECT_EQ(driver.GetLongExposureRange(&lo, &hi), 0);
  EXPECT_EQ(driver.ReservedSensorOp(1, 2), 0);
  EXPECT_EQ(driver.SetRoiOffset(10, 10), 0);
  EXPECT_EQ(driver.SetWdr(1), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(driver.SetWdrParam(100), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(driver.GetTemperature(&degrees), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(driver.SetSensorOption(5), 0);

  // The stored black level keeps 8 bits.
  int level = 0;
  EXPECT_EQ(driver.SetBlackLevel(0x1F3), 0);
  EXPECT_EQ(driver.GetBlackLevel(&level), 0);
  EXPECT_EQ(level, 0xF3);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

TEST(SensorDriverBase, IdentityCapabilityAndFrameInfo) {
  RecordingDevice device(201);
  StandInDriver driver(17, &device, {0x01080008, 0x01100010});
  SensorInfo info{};
  ASSERT_EQ(driver.GetSensorInfo(&info), 0);
  EXPECT_EQ(info.mTypeCode, 17);
  EXPECT_STREQ(info.mName, "IMX178");
  EXPECT_STREQ(info.mDescription, "CMOS_6M");  // from the sensor type table

  SensorCapability cap{};
  // Filling cap with 0xAB shows the getter writes the whole struct. Fields the driver never set,
  // such as mMaxWidth, come back 0, not 0xAB.
  std::memset(&cap, 0xAB, sizeof(cap));
  ASSERT_EQ(driver.GetSensorCapability(&cap), 0);
  EXPECT_EQ(cap.mGainMax, 30000);
  EXPECT_EQ(cap.mMaxWidth, 0);
  EXPECT_EQ(cap.mCurrentResolution.mWidth, 0);

  struct Case {
    uint32_t mediaType;
    int32_t dataBytes;
  };
  // mDataBytes is width x height x bytes per sample: 1920x1080 at two bytes is 4147200, at one
  // byte 2073600.
  for (const Case& c : {Case{0x01100010, 1920 * 1080 * 2}, Case{0x01080008, 1920 * 1080}}) {
    driver.SelectPixelFormat(c.mediaType);
    ResolutionEntry r{};
    r.mWidth = 1920;
    r.mHeight = 1080;
    driver.SetRoi(&r);
    driver.ApplyWindowRequest();
    // These fields are set directly, and the frame head must carry them over unchanged.
    driver.mExposureTimeUs = 1234.5;
    driver.mLineTimeUs = 22.5;
    driver.mAnalogGain = 4000;
    FrameHead head{};
    std::memset(head.mReserved36, 0x5A, sizeof(head.mReserved36));
    ASSERT_EQ(driver.GetFrameInfo(&head), 0);
    EXPECT_EQ(head.mWidth, 1920);
    EXPECT_EQ(head.mHeight, 1080);
    EXPECT_EQ(head.mDataBytes, c.dataBytes);
    EXPECT_EQ(head.mMediaType, c.mediaType);
    EXPECT_DOUBLE_EQ(head.mExposureTimeUs, 1234.5);
    EXPECT_DOUBLE_EQ(head.mLineTimeUs, 22.5);
    EXPECT_EQ(head.mAnalogGain, 4000);
    EXPECT_EQ(head.mReserved36[0], 0x5A);  // not written
  }
  // The largest 16-bit window at 16 bits does not fit an int32 byte count: it saturates.
  ResolutionEntry huge{};
  huge.mWidth = 65535;
  huge.mHeight = 65535;
  driver.SelectPixelFormat(0x01100010);
  driver.SetRoi(&huge);
  driver.ApplyWindowRequest();
  FrameHead head{};
  // 65535 x 65535 x 2 = 8589672450, above 2147483647.
  ASSERT_EQ(driver.GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mDataBytes, std::numeric_limits<int32_t>::max());
}

// SideBySideFrameInfo describes several images laid side by side. The frame width is the window
// width times the image count and the height is unchanged. mDataBytes counts the whole frame, at
// one byte per sample under kOneByte. 131070 x 65535 x 2 overflows int32 and saturates.
TEST(SensorDriverBase, SideBySideFrameInfoCoversEveryImage) {
  using Samples = StandInDriver::FrameSamples;
  struct Case {
    uint32_t mediaType;
    uint16_t width, height;
    uint32_t images;
    Samples samples;
    int32_t frameWidth, dataBytes;
  };
  const Case cases[] = {
      {0x01080008, 640, 480, 1, Samples::kByMediaType, 640, 640 * 480},
      {0x01080008, 640, 480, 4, Samples::kByMediaType, 2560, 2560 * 480},
      {0x01100010, 640, 480, 2, Samples::kByMediaType, 1280, 1280 * 480 * 2},
      {0x01100010, 640, 480, 2, Samples::kOneByte, 1280, 1280 * 480},  // 8-bit whatever the type
      {0x01100010, 65535, 65535, 2, Samples::kByMediaType, 131070, std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    RecordingDevice device(201);
    StandInDriver driver(17, &device, {0x01080008, 0x01100010});
    driver.SelectPixelFormat(c.mediaType);
    ResolutionEntry r{};
    r.mWidth = c.width;
    r.mHeight = c.height;
    driver.SetRoi(&r);
    driver.ApplyWindowRequest();
    driver.mAnalogGain = 2000;
    FrameHead head{};
    ASSERT_EQ(driver.SideBySideFrameInfo(&head, c.images, c.samples), 0);
    EXPECT_EQ(head.mWidth, c.frameWidth) << c.images;
    EXPECT_EQ(head.mHeight, c.height);
    EXPECT_EQ(head.mDataBytes, c.dataBytes) << c.images;
    EXPECT_EQ(head.mMediaType, c.mediaType);
    EXPECT_EQ(head.mAnalogGain, 2000);
    // A null head is refused with BAD_ARGUMENT, unlike the tolerant getters.
    EXPECT_EQ(driver.SideBySideFrameInfo(nullptr, c.images, c.samples), CAMERA_STATUS_BAD_ARGUMENT);
  }
}

// ---------------------------------------------------------------- trigger control

TEST(SensorDriverBase, TriggerControlSequence) {
  // timingB is the second SetTriggerTiming argument; the first stays 10 in every case.
  struct Case {
    const char* what;
    int mode;
    uint16_t timingB;
    std::vector<DeviceCall> expected;
  };
  // The device's control word starts with outputs 2 and source 3.
  const Case cases[] = {
      {"continuous", 0, kTriggerTimingDefault,
       {{"ReadTriggerControl", {}}, {"WriteTriggerControl", {0x10A, 0, 1, 0}}}},
      {"software", 1, kTriggerTimingDefault,
       {{"ReadTriggerControl", {}}, {"WriteTriggerControl", {0x10A, 6, 1, 1}}, {"SetTriggerTiming", {10, 50000}}}},
      {"hardware keeps the source read back", 2, kTriggerTimingDefault,
       {{"ReadTriggerControl", {}}, {"WriteTriggerControl", {0x10A, 3, 1, 1}}, {"SetTriggerTiming", {10, 50000}}}},
      {"hardware with the short timer", 2, 0xFFFF,
       {{"ReadTriggerControl", {}}, {"WriteTriggerControl", {0x10A, 3, 1, 1}}, {"SetTriggerTiming", {10, 0xFFFF}}}},
      {"unknown mode", 3, kTriggerTimingDefault, {}},
      {"negative mode", -1, kTriggerTimingDefault, {}},
  };
  // Each write keeps the same first argument and sets the source and last argument by mode.
  // Continuous writes source 0 with 0 and no timing. Software writes source 6 with 1, and hardware
  // writes back the source it read with 1, both followed by SetTriggerTiming. Unknown modes return
  // 0 with no call, not even the read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDevice device(201);
    StandInDriver driver(17, &device);
    // Seeding the control word goes through the same recording device, so the log is cleared
    // before the sequence runs; the read then returns source 3.
    device.WriteTriggerControl(2, 3, 1, 1);
    device.ClearLog();
    EXPECT_EQ(driver.RunTriggerControlSequence(c.mode, c.timingB), 0);
    EXPECT_EQ(Lines(device.Log()), Lines(c.expected));
  }
  {
    RecordingDevice device(201);
    StandInDriver driver(17, &device);
    device.FailOn("ReadTriggerControl", -1, -14);
    // A failed read returns its status through SetTriggerMode, and no write follows.
    EXPECT_EQ(driver.SetTriggerMode(1), -14);
    EXPECT_EQ(device.CountOf("WriteTriggerControl"), 0u);
  }
  {
    // The caller's model check: no effect on a model the driver does not list.
    RecordingDevice device(100);
    StandInDriver driver(17, &device);
    EXPECT_EQ(driver.SetTriggerMode(1), 0);
    EXPECT_EQ(device.HardwareCallCount(), 0u);
  }
}

// ---------------------------------------------------------------- reset and power-up

TEST(SensorDriverBase, PowerUpRunsTheModelsResetRecipe) {
  // PowerUp finds the recipe whose model list holds the device's model, runs its steps in order,
  // then calls SetSensorBus and sleeps for the power-up delay. A listed model with no steps gets
  // only the bus calls. A model missing from every recipe, or code 0, returns UNSUPPORTED before
  // any call.
  struct Case {
    const char* what;
    DeviceModelCode model;
    int result;
    std::vector<DeviceCall> expected;
  };
  const std::vector<DeviceCall> bus = {{"SetSensorBus", {0x34, 0x12}}, {"Sleep", {20}}};
  // Appends the bus setup that ends every successful power-up.
  auto with = [&](std::vector<DeviceCall> reset) {
    reset.insert(reset.end(), bus.begin(), bus.end());
    return reset;
  };
  const Case cases[] = {
      {"GPIO pulse", 106, 0,
       with({{"SetGpioDirection", {28, 0}}, {"SetGpioLevel", {28, 0}}, {"Sleep", {10}},
             {"SetGpioLevel", {28, 1}}, {"Sleep", {10}}})},
      {"FPGA register 15 bit 16", 205, 0,
       with({{"ReadFpgaReg", {15}}, {"WriteFpgaReg", {15, 0x02345}}, {"Sleep", {10}},
             {"WriteFpgaReg", {15, 0x12345}}, {"Sleep", {10}}})},
      {"two lines and a third", 301, 0,
       with({{"SetGpioDirection", {23, 0}}, {"SetGpioLevel", {23, 0}}, {"SetGpioDirection", {71, 0}},
             {"SetGpioLevel", {71, 0}}, {"Sleep", {10}}, {"SetGpioLevel", {23, 1}},
             {"SetGpioLevel", {71, 1}}, {"Sleep", {10}}, {"SetGpioDirection", {65, 0}},
             {"SetGpioLevel", {65, 0}}})},
      {"listed model without a reset", 9, 0, bus},
      {"unknown model", 110, CAMERA_STATUS_UNSUPPORTED, {}},
      {"no model code", 0, CAMERA_STATUS_UNSUPPORTED, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDevice device(c.model);
    // Register 15 is seeded with bit 16 set so the FPGA pulse's clear and restore show as distinct
    // values.
    device.SetFpgaRegister(15, 0x12345);
    StandInDriver driver(17, &device);
    // The same recipes tell, without a device call, whether the driver runs there.
    EXPECT_EQ(driver.RunsOnModel(c.model), c.result == 0);
    EXPECT_TRUE(device.Log().empty());
    EXPECT_EQ(driver.PowerUp(), c.result);
    EXPECT_EQ(Lines(device.Log()), Lines(c.expected));
  }
  {
    RecordingDevice device(110);
    StandInDriver driver(17, &device);
    // kSkipReset lets an unlisted model through with no reset steps. The zero delay also drops the
    // Sleep, leaving only the bus call with the given bytes.
    EXPECT_EQ(driver.PowerUpSequence(kTestRecipes, 0xBA, 0x21, 0, UnknownModelPolicy::kSkipReset), 0);
    EXPECT_EQ(Lines(device.Log()), (std::vector<std::string>{"SetSensorBus(0xba, 0x21)"}));
  }
  {
    // A failing call ends the sequence with its status.
    RecordingDevice device(100);
    StandInDriver driver(17, &device);
    device.FailOn("SetGpioLevel", 28, -38);
    EXPECT_EQ(driver.PowerUp(), -38);
    EXPECT_EQ(device.CountOf("SetSensorBus"), 0u);
    EXPECT_EQ(device.CountOf("Sleep"), 0u);
  }
}

// ---------------------------------------------------------------- data format and register lists

TEST(SensorDriverBase, DataFormatWord) {
  // The word combines format bits, bit depth mode, extra bits and a state constant; 0x20 with mode
  // 1 and 0x44 gives 0x65.
  static_assert(BuildDataFormatWord(0x20, 1, 0, 0x44) == 0x65);
  static_assert(BuildDataFormatWord(0, 2, 4, kDataFormatStreaming) == 0xC6);
  RecordingDevice device(201);
  StandInDriver driver(17, &device, {0x01100010});
  driver.mBitDepthMode = 0;
  driver.mFormatExtraBits = 4;
  // With format bits 0x20, mode 0 and extra bits 4, the three states give 0x64, 0xe4 and 0x164. An
  // extra argument of 0x1000 joins the word, giving 0x10e4.
  EXPECT_EQ(driver.WriteDataFormatWord(kDataFormatInit), 0);
  EXPECT_EQ(driver.Img_Enable(), 0);
  EXPECT_EQ(driver.Img_Disable(), 0);
  EXPECT_EQ(driver.WriteDataFormatWord(kDataFormatStreaming, 0x1000), 0);
  EXPECT_EQ(Lines(device.Log()),
            (std::vector<std::string>{"SetDataFormat(0x64)", "SetDataFormat(0xe4)", "SetDataFormat(0x164)",
                                      "SetDataFormat(0x10e4)"}));
}

// WriteRegs brackets each list with a begin call carrying the entry count, pauses included, and an
// end call. A RegPause entry is sent as register 0xFFFF with the pause length as value, then
// slept; it is never stored as a sensor register.
TEST(SensorDriverBase, RegisterListsCarryPauses) {
  static constexpr RegisterEntry kList[] = {{0x3000, 7}, RegPause(50), {0x3001, 1}};
  RecordingDevice device(201);
  StandInDriver driver(17, &device);
  EXPECT_EQ(driver.WriteRegs(kList), 0);
  // An initializer list is accepted as well as a static array.
  EXPECT_EQ(driver.WriteRegs({{0x302C, 0x65}, {0x302D, 0x09}}), 0);
  EXPECT_EQ(Lines(device.Log()),
            (std::vector<std::string>{"WriteSensorRegList.begin(0x3)", "WriteSensorRegList(0x3000, 0x7)",
                                      "WriteSensorRegList(0xffff, 0x32)", "Sleep(0x32)",
                                      "WriteSensorRegList(0x3001, 0x1)", "WriteSensorRegList.end(0x0)",
                                      "WriteSensorRegList.begin(0x2)", "WriteSensorRegList(0x302c, 0x65)",
                                      "WriteSensorRegList(0x302d, 0x9)", "WriteSensorRegList.end(0x0)"}));
  EXPECT_EQ(device.SensorRegister(0x302C), 0x65);

  device.ClearLog();
  // A failure on register 0x3001 is returned as WriteRegs' status.
  device.FailOn("WriteSensorRegList", 0x3001, -14);
  EXPECT_EQ(driver.WriteRegs(kList), -14);
  EXPECT_FALSE(device.HasSensorRegister(0xFFFF));
}

}  // namespace
