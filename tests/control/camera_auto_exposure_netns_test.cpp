// Automatic exposure and white balance in a closed loop through the camera API, on
// simulated cameras whose scene brightness follows the exposure and gain their
// sensor registers encode: a USB camera with an IMX178 and a GigE camera with an
// IMX178 over loopback GVSP (so this runs in a private network namespace). From four
// times too little light the brightness reaches the target within 10 in at most 20
// frames, from saturation in at most 30, and stays there; the grey scene gives
// white-balance targets 100/100/100 in 8 and 12 bits, and a tinted scene is
// corrected until the processed image is grey.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/gige/gige_camera_by_socket.h"
#include "camera/io_pool.h"
#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/usb/win_usb_camera.h"
#include "control/camera_control.h"
#include "platform/net/adapter_allow_list.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/factory_config.h"
#include "sim/gige/sim_gige_camera.h"
#include "sim/gige/sim_gige_network.h"
#include "sim/hardware_model.h"
#include "sim/storage_builder.h"
#include "sim/usb_bus.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/camera_control_internals.h"
#include "tests/fixtures/wait_until.h"

namespace {

// The camera under test, on either transport.
struct Rig {
  virtual ~Rig() = default;
  virtual std::shared_ptr<CWQDevice> Device() = 0;
  virtual const qzsim::HardwareModel& Hardware() = 0;
};

struct UsbRig : Rig {
  UsbRig() : scoped(bus) {
    qzsim::SimUsbCameraConfig c;
    c.model = 110;
    c.sensorType = 17;  // IMX178
    c.serial = "AE0110";
    c.fpgaLoaded = true;
    c.autoFrames = true;
    sim = bus.Attach(c);
    device = std::make_shared<CWinUsbCamera>(sim->InterfacePath().c_str(), "QZ USB3.0 Camera", "1.0.0.0", &pool);
  }
  std::shared_ptr<CWQDevice> Device() override { return device; }
  const qzsim::HardwareModel& Hardware() override { return sim->Hardware(); }
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend scoped;
  CIOPoolMgr pool;
  std::shared_ptr<qzsim::SimUsbCamera> sim;
  std::shared_ptr<CWQDevice> device;
};

struct GigeRig : Rig {
  GigeRig() {
    setenv(qz::net::kGigeAdaptersSetting, "lo", 1);
    qzsim::HardwareIdentity id;
    id.deviceType = DEVICE_TYPE_GIGE;
    id.model = 201;
    id.sensorType = 17;
    id.boardId = 0xAA310003;
    hardware = std::make_shared<qzsim::HardwareModel>(id);
    qzsim::StorageContents contents;
    contents.serial = "AE0201";
    contents.modelName = "QZ-GE201";
    contents.seriesName = "QG";
    contents.friendlyName = "cam";
    contents.interfaceText = "GigE";
    contents.typeWord = static_cast<uint32_t>(DEVICE_TYPE_GIGE) << 16 | 17u;
    contents.sensorType = 17;
    contents.config = qzsim::FactoryPropertyConfig(17, false);  // the maker's configuration
    contents.config.mBoardId = id.boardId;
    qzsim::WriteFlashBlocks(*hardware, qzsim::FlashLayoutFor(DEVICE_TYPE_GIGE, "v4.0"), contents);
    qzsim::SimGigeCameraConfig c;
    c.ip = inet_addr("127.0.0.2");
    c.mask = inet_addr("255.0.0.0");
    c.gateway = inet_addr("127.0.0.254");
    c.serialNumber = "AE0201";
    c.mac[5] = 2;
    sim = std::make_unique<qzsim::SimGigeCamera>(c, hardware, &network);
    device = std::make_shared<CGigeCameraBySocket>("AE0201", "QZ-GE201", "v1.2", "lo", sim->CurrentAck());
  }
  ~GigeRig() override {
    device.reset();
    unsetenv(qz::net::kGigeAdaptersSetting);
  }
  std::shared_ptr<CWQDevice> Device() override { return device; }
  const qzsim::HardwareModel& Hardware() override { return *hardware; }
  qzsim::SimGigeNetwork network;
  std::shared_ptr<qzsim::HardwareModel> hardware;
  std::unique_ptr<qzsim::SimGigeCamera> sim;
  std::shared_ptr<CWQDevice> device;
};

// Frames through the camera API: the raw frame's brightness measured on its own
// (histogram metering without smoothing), then one pass of the camera's pipeline.
class Loop {
 public:
  explicit Loop(CameraControl& cam) : cam_(cam) {}

  // The brightness of the next frame after it went through the pipeline; -1 when no
  // frame came. `edit` may change the raw frame before the pipeline sees it.
  int Next(const std::function<void(uint8_t*, const FrameHead&)>& edit = {}) {
    std::shared_ptr<CFrameBuffer> frame;
    int status = CAMERA_STATUS_TIMEOUT;
    qzt::WaitUntil([&] { return (status = cam_.CameraGetRawFrame(&frame, 1000)) == 0; });
    if (status != 0) return -1;
    FrameHead head{};
    uint8_t* raw = cam_.CameraGetFrameData(frame.get(), &head);
    if (raw == nullptr) {
      cam_.CameraReleaseRawFrame(frame.get());
      return -1;
    }
    if (edit) edit(raw, head);
    clipped_ = ClippedShare(raw, head);
    uint8_t brightness = 0;
    // The brightness of the white-balanced image, as the camera meters it.
    const int32_t* gains = CameraControlInternals::Parameters(cam_).mImage.mWbGain;
    meter_.SetWbGain(gains[0], gains[1], gains[2]);
    meter_.CE_MeasureFrameHistogram(head, raw, &brightness);
    lastHead_ = head;
    out_.resize(static_cast<size_t>(head.mWidth) * head.mHeight * 4);
    FrameHead outHead = head;
    lastStatus_ = cam_.CameraProcessFrame(&outHead, raw, out_.data(), out_.size());
    lastOutHead_ = outHead;
    cam_.CameraReleaseRawFrame(frame.get());
    return brightness;
  }
  // Share of the last raw frame's samples at the top of their range.
  double Clipped() const { return clipped_; }
  const FrameHead& LastRawHead() const { return lastHead_; }
  const FrameHead& LastOutHead() const { return lastOutHead_; }
  const std::vector<uint8_t>& Output() const { return out_; }
  int LastStatus() const { return lastStatus_; }

 private:
  CameraControl& cam_;
  CameraExposure meter_;
  std::vector<uint8_t> out_;
  FrameHead lastHead_{};
  FrameHead lastOutHead_{};
  int lastStatus_ = 0;
  double clipped_ = 0.0;

  static double ClippedShare(const uint8_t* raw, const FrameHead& head) {
    const size_t samples = static_cast<size_t>(head.mWidth) * head.mHeight;
    const bool twelve = head.mMediaType == CAMERA_MEDIA_TYPE_BAYGR12;
    size_t top = 0;
    for (size_t i = 0; i < samples; ++i) {
      const unsigned v = twelve ? (raw[2 * i] | raw[2 * i + 1] << 8) >> 4 : raw[i];
      top += v >= 255 ? 1 : 0;
    }
    return samples == 0 ? 0.0 : static_cast<double>(top) / static_cast<double>(samples);
  }
};

// A 640 x 480 region keeps the frames small.
void SmallRegion(CameraControl& cam) {
  ResolutionEntry region{};
  region.mIndex = 255;
  region.mSensorWidth = region.mWidth = 640;
  region.mSensorHeight = region.mHeight = 480;
  ASSERT_EQ(cam.CameraSetResolutionEx(&region), 0);
  ASSERT_EQ(cam.CurrentResolution().mWidth, 640);
}

// Manual exposure and gain, then frames until the sensor delivers them.
void SetManual(CameraControl& cam, Loop& loop, double exposureUs, int gain) {
  ASSERT_EQ(cam.CameraSetAeState(0), 0);
  ASSERT_EQ(cam.CameraSetExposureTime(exposureUs), 0);
  ASSERT_EQ(cam.CameraSetAnalogGain(gain), 0);
  for (int i = 0; i < 6; ++i) ASSERT_GE(loop.Next(), 0);
}

// Frames until the brightness is within 10 of the target; the number of frames, or
// limit + 1 when it never got there. Then `hold` more frames must all stay there.
int FramesToTarget(Loop& loop, int target, int limit, int hold, std::vector<int>* trace) {
  int frames = 0;
  for (; frames < limit; ++frames) {
    const int b = loop.Next();
    trace->push_back(b);
    if (b >= 0 && std::abs(b - target) <= 10) break;
  }
  if (frames == limit) return limit + 1;
  for (int i = 0; i < hold; ++i) {
    const int b = loop.Next();
    trace->push_back(b);
    if (b < 0 || std::abs(b - target) > 10) return limit + 1;
  }
  return frames + 1;
}

std::string Join(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += std::to_string(x) + " ";
  return s;
}

void ClosedLoopExposure(Rig& rig) {
  qzt::TestKeepAliveRegistry registry;
  CameraControl cam(&registry);
  ASSERT_EQ(cam.CameraInit(rig.Device()), 0);
  SmallRegion(cam);
  ASSERT_EQ(cam.CameraPlay(), 0);
  Loop loop(cam);
  const int target = CameraControlInternals::Parameters(cam).mImage.mAeTarget;
  ASSERT_GT(target, 40);

  // The exposure that meets the target, from one frame at a known exposure (the
  // scene's brightness is proportional to exposure and gain until it clips).
  SetManual(cam, loop, 5000.0, 1000);
  const int at5ms = loop.Next();
  ASSERT_GT(at5ms, 20);
  const double right = 5000.0 * target / at5ms;

  struct Start {
    const char* name;
    double exposure;
    int gain;
    int limit;
  } starts[] = {
      {"four times too little light", right / 4, 1000, 20},
      {"saturated", right, 8000, 30},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.name);
    SetManual(cam, loop, s.exposure, s.gain);
    const int before = loop.Next();
    if (s.gain > 1000) {
      EXPECT_GT(loop.Clipped(), 0.8) << "not saturated";
    } else {
      EXPECT_LT(before, target / 3);
    }
    ASSERT_EQ(cam.CameraSetAeState(1), 0);
    std::vector<int> trace;
    const int frames = FramesToTarget(loop, target, s.limit, 12, &trace);
    EXPECT_LE(frames, s.limit) << "brightness per frame: " << Join(trace);
  }
  EXPECT_EQ(cam.CameraUninit(), 0);
}

// Mean of each channel of a BGR8 or RGB8 image.
void ChannelMeans(const std::vector<uint8_t>& image, const FrameHead& head, double means[3]) {
  const size_t pixels = static_cast<size_t>(head.mWidth) * head.mHeight;
  uint64_t sums[3] = {};
  for (size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c) sums[c] += image[3 * i + c];
  }
  for (int c = 0; c < 3; ++c) means[c] = static_cast<double>(sums[c]) / static_cast<double>(pixels);
}

void ClosedLoopWhiteBalance(Rig& rig) {
  qzt::TestKeepAliveRegistry registry;
  CameraControl cam(&registry);
  ASSERT_EQ(cam.CameraInit(rig.Device()), 0);
  SmallRegion(cam);
  ASSERT_EQ(cam.CameraPlay(), 0);
  Loop loop(cam);
  SetManual(cam, loop, 8000.0, 1000);
  ASSERT_EQ(cam.CameraSetWbMode(0), 0);
  ASSERT_EQ(cam.CameraSetWbGain(150, 100, 70), 0);
  ASSERT_EQ(cam.CameraSetWbMode(1), 0);

  // The simulator's scene is a grey ramp that moves by a level per frame, seen by a
  // colour sensor that answers less behind red and blue: its targets are the inverse
  // of that response (up to the ramp's rounding) in 8 and 12 bits alike. Made grey
  // cell by cell (every sample of a 2 x 2 cell takes its Gr value) it gives exactly
  // 100/100/100, and the gains follow.
  const qzsim::ColourResponse response = rig.Hardware().Colour();
  ASSERT_LT(response.red, 0.9);  // a colour sensor
  ASSERT_LT(response.blue, 0.9);
  const auto grey = [](uint8_t* raw, const FrameHead& head) {
    const size_t bytes = head.mMediaType == CAMERA_MEDIA_TYPE_BAYGR12 ? 2 : 1;
    const size_t stride = static_cast<size_t>(head.mWidth) * bytes;
    for (int y = 0; y + 1 < head.mHeight; y += 2) {
      uint8_t* row0 = raw + static_cast<size_t>(y) * stride;
      uint8_t* row1 = row0 + stride;
      for (size_t x = 0; x + 2 * bytes <= stride; x += 2 * bytes) {
        std::memcpy(row0 + x + bytes, row0 + x, bytes);
        std::memcpy(row1 + x, row0 + x, bytes);
        std::memcpy(row1 + x + bytes, row0 + x, bytes);
      }
    }
  };
  for (uint32_t type : {CAMERA_MEDIA_TYPE_BAYGR8, CAMERA_MEDIA_TYPE_BAYGR12}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(cam.CameraSetMediaType(type), 0);
    for (int i = 0; i < 8; ++i) ASSERT_GE(loop.Next(), 0);
    EXPECT_EQ(loop.LastRawHead().mMediaType, type);
    WhiteBalanceSettings targets = cam.WhiteBalance().PendingSettings();
    EXPECT_NEAR(targets.mGain[0], 100 / response.red, 2);
    EXPECT_EQ(targets.mGain[1], 100);
    EXPECT_NEAR(targets.mGain[2], 100 / response.blue, 2);
    for (int i = 0; i < 12; ++i) ASSERT_GE(loop.Next(grey), 0);
    targets = cam.WhiteBalance().PendingSettings();
    EXPECT_EQ(std::vector<int>(targets.mGain, targets.mGain + 3), std::vector<int>({100, 100, 100}));
    const int32_t* gains = CameraControlInternals::Parameters(cam).mImage.mWbGain;
    EXPECT_EQ(std::vector<int>(gains, gains + 3), std::vector<int>({100, 100, 100}));
  }

  // A tinted scene: red at half, blue at four fifths of what the sensor sees of grey.
  ASSERT_EQ(cam.CameraSetMediaType(CAMERA_MEDIA_TYPE_BAYGR8), 0);
  ASSERT_EQ(cam.CameraSetIspOutFormat(CAMERA_MEDIA_TYPE_BGR8), 0);
  const auto tint = [](uint8_t* raw, const FrameHead& head) {
    for (int y = 0; y < head.mHeight; ++y) {
      uint8_t* row = raw + static_cast<size_t>(y) * head.mWidth;
      for (int x = y % 2 == 0 ? 1 : 0; x < head.mWidth; x += 2) {
        row[x] = static_cast<uint8_t>(y % 2 == 0 ? row[x] / 2 : row[x] * 4 / 5);
      }
    }
  };
  for (int i = 0; i < 16; ++i) ASSERT_GE(loop.Next(tint), 0);
  ASSERT_EQ(loop.LastStatus(), 0);
  const int32_t* gains = CameraControlInternals::Parameters(cam).mImage.mWbGain;
  EXPECT_NEAR(gains[0], 200 / response.red, 8 / response.red);
  EXPECT_EQ(gains[1], 100);
  EXPECT_NEAR(gains[2], 125 / response.blue, 6 / response.blue);
  double means[3];
  ChannelMeans(loop.Output(), loop.LastOutHead(), means);  // B, G, R
  EXPECT_NEAR(means[0] / means[1], 1.0, 0.05);
  EXPECT_NEAR(means[2] / means[1], 1.0, 0.05);
  EXPECT_EQ(cam.CameraUninit(), 0);
}

class AutoExposureClosedLoop : public testing::Test {
 protected:
  void SetUp() override { unsetenv(qz::net::kGigeAdaptersSetting); }
  qzt::TempConfigHome home;
};

TEST_F(AutoExposureClosedLoop, UsbImx178) {
  UsbRig rig;
  ClosedLoopExposure(rig);
}

TEST_F(AutoExposureClosedLoop, GigeImx178) {
  GigeRig rig;
  ASSERT_TRUE(rig.sim->Running());
  ClosedLoopExposure(rig);
}

TEST_F(AutoExposureClosedLoop, WhiteBalanceUsb) {
  UsbRig rig;
  ClosedLoopWhiteBalance(rig);
}

TEST_F(AutoExposureClosedLoop, WhiteBalanceGige) {
  GigeRig rig;
  ClosedLoopWhiteBalance(rig);
}

}  // namespace
