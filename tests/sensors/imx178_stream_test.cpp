// End to end on the simulator: a simulated IMX178 USB camera, found through the USB
// driver's enumeration, opened through the device layer with its real sensor driver,
// streams raw frames of the requested geometry into a frame pool, and the frames'
// brightness follows the exposure the driver programs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/io_pool.h"
#include "camera/media_types.h"
#include "camera/usb/win_usb_camera.h"
#include "platform/usbdrv/usb_driver.h"
#include "sim/frame_generator.h"
#include "sim/sensors/imx178_model.h"
#include "sim/usb_bus.h"

namespace {

struct Rig {
  Rig(DeviceModelCode model, SensorTypeCode code) : scoped(bus) {
    qzsim::SimUsbCameraConfig config;
    config.model = model;
    config.sensorType = code;
    config.serial = "E2E" + std::to_string(model);
    config.fpgaLoaded = true;
    sim = bus.Attach(config);
    std::vector<qz::usbdrv::DeviceInterface> interfaces;
    if (qz::usbdrv::EnumerateInterfaces(&interfaces) && interfaces.size() == 1) {
      cam = std::make_shared<CWinUsbCamera>(interfaces[0].path.c_str(), interfaces[0].description.c_str(),
                                            "1.0.0.0", &pool);
    }
    bucket = std::make_shared<CFrameBucket>(6);
    reader = bucket->AddReader();
  }
  ~Rig() {
    if (cam) {
      cam->CloseStream();
      cam->CloseDevice();
      cam.reset();
    }
    bucket->RemoveReader(reader);
  }

  // Opens the device and the stream as the camera control does, then releases the sensor.
  int Start(SensorInitParams params, double exposureUs) {
    int status = cam->OpenDevice(nullptr);
    if (status == 0) status = cam->OpenStream(bucket->GetWriter(), &params);
    if (status == 0) status = cam->SetExposureTime(exposureUs);
    if (status == 0) status = cam->SetAnalogGain(1000);
    if (status == 0) status = cam->StartDeviceStream();
    if (status == 0) status = cam->Img_Enable();
    if (status == 0) status = cam->StartCapture();
    return status;
  }

  // Has the camera send one frame now and takes it from the pool.
  std::shared_ptr<CFrameBuffer> NextFrame() {
    if (!sim->WaitForPendingReads(1, std::chrono::seconds(10))) return nullptr;
    const uint32_t number = sim->CameraFrameCounter();
    if (sim->EmitFrame() != qzsim::FrameResult::kDelivered) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      std::shared_ptr<CFrameBuffer> frame;
      if (reader->GetFrame(&frame, 1000) != 0) continue;
      if (frame->mFrameNumber == number) return frame;
      reader->ReturnFrame(std::move(frame));
    }
    return nullptr;
  }

  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend scoped;
  CIOPoolMgr pool;
  std::shared_ptr<qzsim::SimUsbCamera> sim;
  std::shared_ptr<CWinUsbCamera> cam;
  std::shared_ptr<CFrameBucket> bucket;
  FrameReader* reader = nullptr;
};

SensorInitParams Window(int width, int height, uint32_t mediaType) {
  SensorInitParams p{};
  p.mResolution.mIndex = 255;
  p.mResolution.mWidth = p.mResolution.mSensorWidth = width;
  p.mResolution.mHeight = p.mResolution.mSensorHeight = height;
  p.mResolution.mOffsetX = 100;
  p.mResolution.mOffsetY = 60;
  p.mFrameSpeedParam = 2;
  p.mMediaTypeParam = mediaType;
  p.mRingMode = 1;
  return p;
}

double Mean(const CFrameBuffer& frame, size_t bytes, bool wide) {
  const uint8_t* p = frame.Pixels();
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i + (wide ? 1 : 0) < bytes; i += wide ? 2 : 1, ++n) sum += wide ? (p[i] | p[i + 1] << 8) : p[i];
  return n ? sum / n : 0.0;
}

TEST(Imx178Stream, FramesOfTheRequestedWindowFollowTheExposure) {
  struct Case {
    DeviceModelCode model;
    SensorTypeCode code;
    int width, height;
    uint32_t mediaType;
    int bytesPerPixel;
  } cases[] = {
      {110, 17, 640, 480, CAMERA_MEDIA_TYPE_BAYGR8, 1},
      {110, 17, 320, 240, CAMERA_MEDIA_TYPE_BAYGR12, 2},
      {104, 21, 512, 200, CAMERA_MEDIA_TYPE_MONO8, 1},
      {104, 21, 256, 128, CAMERA_MEDIA_TYPE_MONO12, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    Rig rig(c.model, c.code);
    ASSERT_NE(rig.cam, nullptr) << "the simulated camera is not enumerated";
    // 2 ms of exposure at x1 gain: a fifth of the nominal scene, far from saturation.
    ASSERT_EQ(rig.Start(Window(c.width, c.height, c.mediaType), 2000.0), 0);

    // The simulated sensor runs at the frame period the driver programmed.
    double periodUs = 0;
    rig.cam->GetFramePeriod(&periodUs);
    EXPECT_NEAR(rig.sim->Hardware().FramePeriodUs(), periodUs, 1.0);

    std::vector<double> means;
    for (double exposure : {2000.0, 4000.0}) {
      // The frame head is taken when a frame completes, so the exposure changes between
      // frames, with the capture stopped.
      ASSERT_EQ(rig.cam->StopCapture(), 0);
      rig.cam->Receiver()->WaitIdle();
      ASSERT_EQ(rig.cam->SetExposureTime(exposure), 0);
      ASSERT_EQ(rig.cam->StartCapture(), 0);
      std::shared_ptr<CFrameBuffer> frame = rig.NextFrame();
      ASSERT_NE(frame, nullptr);
      const FrameHead& head = frame->mFrameHead;
      EXPECT_EQ(head.mWidth, c.width);
      EXPECT_EQ(head.mHeight, c.height);
      EXPECT_EQ(head.mMediaType, c.mediaType);
      const size_t bytes = static_cast<size_t>(c.width) * c.height * c.bytesPerPixel;
      ASSERT_EQ(head.mDataBytes, static_cast<int32_t>(bytes));
      ASSERT_EQ(frame->mReceivedSize - frame->mDataOffset, bytes);
      EXPECT_NEAR(head.mExposureTimeUs, exposure, head.mLineTimeUs);

      // The pixels are the scene at the brightness the sensor registers encode: the
      // driver's exposure relative to the nominal one.
      std::vector<uint8_t> expected(bytes);
      qzsim::RenderScene(expected.data(), bytes,
                         {static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height),
                          static_cast<uint32_t>(c.bytesPerPixel)},
                         frame->mFrameNumber, head.mExposureTimeUs / qzsim::Imx178SensorModel::kNominalExposureUs,
                         rig.sim->Hardware().Colour());
      EXPECT_EQ(std::vector<uint8_t>(frame->Pixels(), frame->Pixels() + bytes), expected);
      means.push_back(Mean(*frame, bytes, c.bytesPerPixel == 2));
      rig.reader->ReturnFrame(std::move(frame));
    }
    ASSERT_EQ(means.size(), 2u);
    EXPECT_GT(means[0], 0.0);
    EXPECT_NEAR(means[1] / means[0], 2.0, 0.05);
  }
}

TEST(Imx178Stream, StandbyFramesAreDarkAndGainBrightens) {
  Rig rig(110, 17);
  ASSERT_NE(rig.cam, nullptr);
  ASSERT_EQ(rig.Start(Window(256, 64, CAMERA_MEDIA_TYPE_BAYGR8), 2000.0), 0);
  const size_t bytes = 256 * 64;
  std::shared_ptr<CFrameBuffer> frame = rig.NextFrame();
  ASSERT_NE(frame, nullptr);
  const double base = Mean(*frame, bytes, false);
  rig.reader->ReturnFrame(std::move(frame));

  // x2 gain (6.0 dB, code 60) doubles the scene as twice the exposure does.
  ASSERT_EQ(rig.cam->StopCapture(), 0);
  rig.cam->Receiver()->WaitIdle();
  ASSERT_EQ(rig.cam->SetAnalogGain(2000), 0);
  ASSERT_EQ(rig.cam->StartCapture(), 0);
  frame = rig.NextFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_NEAR(Mean(*frame, bytes, false) / base, 2.0, 0.05);
  rig.reader->ReturnFrame(std::move(frame));

  // In standby the sensor integrates nothing.
  ASSERT_EQ(rig.cam->Img_Disable(), 0);
  frame = rig.NextFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Mean(*frame, bytes, false), 0.0);
  rig.reader->ReturnFrame(std::move(frame));
}

}  // namespace
