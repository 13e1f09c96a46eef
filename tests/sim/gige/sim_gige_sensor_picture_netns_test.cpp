// A simulated GigE camera without a sensor layout model looks and reacts like the
// USB one: opened through the device layer with its real IMX290 driver, its frames are
// the scene at the sensor's full width (not rows of some other width, which show as
// stripes), and their brightness follows the exposure and gain the driver programs.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/media_types.h"
#include "sim/frame_generator.h"
#include "tests/camera/gige/gige_open_rig.h"
#include "tests/fixtures/wait_until.h"

namespace {

double Mean(const CFrameBuffer& frame, size_t bytes) {
  return std::accumulate(frame.Pixels(), frame.Pixels() + bytes, 0.0) / static_cast<double>(bytes);
}

TEST(SimGigeSensorPicture, Imx290FrameHasTheSensorWidthAndFollowsExposure) {
  qzt::OpenRigOptions o;
  o.model = 201;
  o.sensor = 14;  // IMX290C
  qzt::OpenRig rig(o);
  ASSERT_TRUE(rig.Ready());
  auto bucket = std::make_shared<CFrameBucket>(6);
  FrameReader* reader = bucket->AddReader();
  ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
  SensorInitParams p{};
  p.mResolution.mIndex = 255;
  p.mResolution.mWidth = p.mResolution.mSensorWidth = 1920;
  p.mResolution.mHeight = p.mResolution.mSensorHeight = 1080;
  p.mFrameSpeedParam = 2;
  p.mMediaTypeParam = CAMERA_MEDIA_TYPE_BAYGR8;
  p.mRingMode = 1;
  p.mPacketSize = 9000;
  ASSERT_EQ(rig.camera->OpenStream(bucket->GetWriter(), &p), 0);
  ASSERT_EQ(rig.camera->SetExposureTime(2000.0), 0);
  ASSERT_EQ(rig.camera->SetAnalogGain(1000), 0);
  ASSERT_EQ(rig.camera->StartDeviceStream(), 0);
  ASSERT_EQ(rig.camera->Img_Enable(), 0);
  ASSERT_EQ(rig.camera->StartCapture(), 0);
  const size_t bytes = size_t{1920} * 1080;

  // The first frames: the scene in 1920-pixel rows at the brightness of 2 ms.
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(reader->GetFrame(&frame, 5000), 0);
  ASSERT_EQ(frame->mFrameHead.mWidth, 1920);
  ASSERT_EQ(frame->mReceivedSize - frame->mDataOffset, bytes);
  const double brightness = frame->mFrameHead.mExposureTimeUs / qzsim::kNominalExposureUs;
  EXPECT_NEAR(brightness, 0.2, 0.01);
  EXPECT_NEAR(rig.hardware->SceneBrightness(), brightness, 0.01);
  std::vector<uint8_t> expected(bytes);
  qzsim::RenderScene(expected.data(), bytes, {1920, 1080, 1}, frame->mFrameNumber, rig.hardware->SceneBrightness(),
                     rig.hardware->Colour());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame->Pixels())) << frame->mFrameNumber;
  // Rows are whole: the orientation block is a square at the top left and every row
  // continues its upper neighbour's ramp one pixel later.
  const uint8_t* px = frame->Pixels();
  EXPECT_EQ(px[20 * 1920 + 20], px[79 * 1920 + 79]);
  EXPECT_EQ(px[200 * 1920 + 500], px[199 * 1920 + 501]);
  const double dim = Mean(*frame, bytes);
  reader->ReturnFrame(std::move(frame));

  // Twice the exposure, then +6 dB: the picture brightens with each.
  ASSERT_EQ(rig.camera->SetExposureTime(4000.0), 0);
  double brighter = 0;
  auto deadline = std::chrono::steady_clock::now() + qzt::kWaitBound;
  while (frame == nullptr && std::chrono::steady_clock::now() < deadline) {
    if (reader->GetFrame(&frame, 1000) != 0) continue;
    if (frame->mFrameHead.mExposureTimeUs < 3000.0 || Mean(*frame, bytes) < dim * 1.5) {
      reader->ReturnFrame(std::move(frame));
      frame.reset();
    }
  }
  ASSERT_NE(frame, nullptr) << "no frame at the longer exposure";
  brighter = Mean(*frame, bytes);
  EXPECT_NEAR(brighter / dim, 2.0, 0.05);
  reader->ReturnFrame(std::move(frame));
  frame.reset();
  ASSERT_EQ(rig.camera->SetAnalogGain(2000), 0);  // x2
  deadline = std::chrono::steady_clock::now() + qzt::kWaitBound;
  while (frame == nullptr && std::chrono::steady_clock::now() < deadline) {
    if (reader->GetFrame(&frame, 1000) != 0) continue;
    if (Mean(*frame, bytes) < brighter * 1.5) {
      reader->ReturnFrame(std::move(frame));
      frame.reset();
    }
  }
  ASSERT_NE(frame, nullptr) << "no frame at the higher gain";
  EXPECT_NEAR(Mean(*frame, bytes) / brighter, 2.0, 0.1);
  reader->ReturnFrame(std::move(frame));

  EXPECT_EQ(rig.camera->StopCapture(), 0);
  EXPECT_EQ(rig.camera->Img_Disable(), 0);
  EXPECT_EQ(rig.camera->StopDeviceStream(), 0);
  EXPECT_EQ(rig.camera->CloseStream(), 0);
  EXPECT_EQ(rig.camera->CloseDevice(), 0);
  bucket->RemoveReader(reader);
}

}  // namespace
