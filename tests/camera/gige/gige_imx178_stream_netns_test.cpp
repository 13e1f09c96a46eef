// End to end over the network: a simulated GigE camera carrying an IMX178 is opened
// through the device layer with its real sensor driver (every sensor and FPGA write
// goes over GVCP), streams GVSP into the socket receiver, and the frames in the pool
// have the requested window, media type and the brightness the driver's exposure
// encodes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/media_types.h"
#include "sim/frame_generator.h"
#include "sim/sensors/imx178_model.h"
#include "tests/camera/gige/gige_open_rig.h"
#include "tests/fixtures/wait_until.h"

namespace {

SensorInitParams Window(int width, int height, uint32_t mediaType, int packetSize) {
  SensorInitParams p{};
  p.mResolution.mIndex = 255;
  p.mResolution.mWidth = p.mResolution.mSensorWidth = width;
  p.mResolution.mHeight = p.mResolution.mSensorHeight = height;
  p.mResolution.mOffsetX = 100;
  p.mResolution.mOffsetY = 60;
  p.mFrameSpeedParam = 2;
  p.mMediaTypeParam = mediaType;
  p.mRingMode = 1;
  p.mPacketSize = packetSize;
  return p;
}

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(GigeImx178Stream, FramesOfTheRequestedWindowArriveThroughTheDeviceLayer) {
  struct Case {
    DeviceModelCode model;
    uint32_t boardId;
    SensorTypeCode code;
    int width, height;
    uint32_t mediaType;
    int bytesPerPixel;
    int packetSize;  // asked for; the probe settles on what the path carries
    uint32_t mtu;
  } cases[] = {
      {201, 0xAA310003, 17, 640, 480, CAMERA_MEDIA_TYPE_BAYGR8, 1, 1500, 9000},
      {201, 0xAA310003, 17, 320, 240, CAMERA_MEDIA_TYPE_BAYGR12, 2, 9000, 4000},
      {205, 0xAA320001, 21, 512, 200, CAMERA_MEDIA_TYPE_MONO8, 1, 9000, 9000},
      {205, 0xAA320001, 21, 256, 128, CAMERA_MEDIA_TYPE_MONO12, 2, 1500, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height) + " media " + std::to_string(c.mediaType));
    qzt::OpenRigOptions o;
    o.model = c.model;
    o.boardId = c.boardId;
    o.sensor = c.code;
    o.mtu = c.mtu;
    qzt::OpenRig rig(o);
    ASSERT_TRUE(rig.Ready());
    auto bucket = std::make_shared<CFrameBucket>(6);
    FrameReader* reader = bucket->AddReader();

    // As the camera control brings a stream up.
    ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
    EXPECT_EQ(rig.camera->GetModelCode(), c.model);
    SensorInitParams p = Window(c.width, c.height, c.mediaType, c.packetSize);
    ASSERT_EQ(rig.camera->OpenStream(bucket->GetWriter(), &p), 0);
    int packetSize = 0;
    ASSERT_EQ(rig.camera->GetPacketSize(&packetSize), 0);
    EXPECT_EQ(static_cast<uint32_t>(packetSize), std::min<uint32_t>(c.packetSize, c.mtu));
    ASSERT_EQ(rig.camera->SetExposureTime(2000.0), 0);
    ASSERT_EQ(rig.camera->SetAnalogGain(1000), 0);
    ASSERT_EQ(rig.camera->StartDeviceStream(), 0);
    ASSERT_EQ(rig.camera->Img_Enable(), 0);
    ASSERT_EQ(rig.camera->StartCapture(), 0);

    // The simulated sensor runs at the frame period the driver programmed over GVCP.
    double periodUs = 0;
    ASSERT_EQ(rig.camera->GetFramePeriod(&periodUs), 0);
    EXPECT_NEAR(rig.hardware->FramePeriodUs(), periodUs, 1.0);

    const size_t bytes = static_cast<size_t>(c.width) * c.height * c.bytesPerPixel;
    int frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + qzt::kWaitBound;
    while (frames < 3 && std::chrono::steady_clock::now() < deadline) {
      std::shared_ptr<CFrameBuffer> frame;
      if (reader->GetFrame(&frame, 1000) != 0) continue;
      ++frames;
      const FrameHead& head = frame->mFrameHead;
      EXPECT_EQ(head.mWidth, c.width);
      EXPECT_EQ(head.mHeight, c.height);
      EXPECT_EQ(head.mMediaType, c.mediaType);
      ASSERT_EQ(head.mDataBytes, static_cast<int32_t>(bytes));
      ASSERT_EQ(frame->mReceivedSize - frame->mDataOffset, bytes);
      EXPECT_NEAR(head.mExposureTimeUs, 2000.0, head.mLineTimeUs);
      // The camera's stamp is in microseconds, except on model 205, which counts
      // nanoseconds itself; either way the frame carries nanoseconds.
      const int64_t stamp = static_cast<int64_t>(static_cast<uint64_t>(frame->mTimeStamp[1]) << 32 |
                                                 frame->mTimeStamp[0]);
      EXPECT_NEAR(static_cast<double>(SteadyNs() - stamp), 0.0, 10e9);
      // The pixels are the scene in the requested window and bit depth, at the
      // brightness of the exposure the driver programmed.
      std::vector<uint8_t> expected(bytes);
      qzsim::RenderScene(expected.data(), bytes,
                         {static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height),
                          static_cast<uint32_t>(c.bytesPerPixel)},
                         frame->mFrameNumber, head.mExposureTimeUs / qzsim::Imx178SensorModel::kNominalExposureUs,
                         rig.hardware->Colour());
      EXPECT_EQ(std::vector<uint8_t>(frame->Pixels(), frame->Pixels() + bytes), expected) << frame->mFrameNumber;
      reader->ReturnFrame(std::move(frame));
    }
    EXPECT_EQ(frames, 3);

    EXPECT_EQ(rig.camera->StopCapture(), 0);
    EXPECT_EQ(rig.camera->Img_Disable(), 0);
    EXPECT_EQ(rig.camera->StopDeviceStream(), 0);
    EXPECT_EQ(rig.camera->CloseStream(), 0);
    EXPECT_EQ(rig.camera->CloseDevice(), 0);
    EXPECT_EQ(rig.Ccp(), 0u);
    bucket->RemoveReader(reader);
  }
}

}  // namespace
