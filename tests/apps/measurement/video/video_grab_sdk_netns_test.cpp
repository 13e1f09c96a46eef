// The SDK camera view's capture thread on a simulated camera through the shipped
// camera library, bound by ordinal as the program binds it: the document opens
// the camera by its pseudo path, frames arrive in BGR8 at the camera's size, a
// capture rate is reported, the recording starts after it and its file passes
// ffprobe. (The library starts GigE discovery: private network namespace.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "apps/shared/pseudo_path.h"
#include "apps/measurement/video/video_document_open.h"
#include "apps/measurement/video/video_grab.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace quantora;

// Counts frame and rate posts and keeps the last capture rate; the fields are atomic because the
// capture thread posts while the test thread reads them.
class Poster : public CViewPoster {
 public:
  void PostNewFrame() override { ++frames; }
  void PostUpdateFps(float capture, float) override {
    ++rates;
    last = capture;
  }
  std::atomic<uint64_t> frames{0};
  std::atomic<uint64_t> rates{0};
  std::atomic<float> last{0};
};

TEST(SdkCameraView, ASimulatedCameraStreamsIntoTheViewAndRecordsAnAviAfterItsFirstRate) {
  ASSERT_TRUE(qz::testing::HaveTool("ffprobe"));
  // One simulated USB camera with serial VIEW0001; clearing the GigE adapter list keeps that
  // simulated USB camera as the only camera in this setting.
  setenv("QZCAM_SIM", "usb:imx178:110:VIEW0001", 1);
  unsetenv("QZCAM_GIGE_ADAPTERS");
  qzt::TempConfigHome home;
  qz::app::QzCameraApi api;
  std::string message;
  ASSERT_TRUE(qz::app::LoadQzCameraApi(&api, &message)) << message;

  int handle = -1;
  DeviceInfo record{};
  // A pseudo path naming only a prefix of the serial must fail and leave the handle at -1.
  EXPECT_NE(OpenSdkCameraByPath(api, qz::app::DevicePseudoPath("VIEW000"), &handle, &record), 0);
  EXPECT_EQ(handle, -1);
  ASSERT_EQ(OpenSdkCameraByPath(api, qz::app::DevicePseudoPath("VIEW0001"), &handle, &record), 0);
  int width = 0, height = 0;
  ASSERT_EQ(api.CameraGetImageSize(handle, &width, &height), 0);
  // BGR8 is set before the thread starts so that drain can check every displayed buffer's format.
  ASSERT_EQ(api.CameraSetIspOutFormat(handle, CAMERA_MEDIA_TYPE_BGR8), 0);

  CViewShared shared;
  // Recording is asked for from the start; the wait below passes only once the state reads
  // Recording, at least three frames were shown and a rate was posted.
  shared.recording = true;
  Poster poster;
  SdkGrabSetup setup;
  setup.api = &api;
  setup.handle = handle;
  setup.nickname = "View Cam";
  const std::string folder = home.Path() + "/records";
  setup.recordFolder = [&] { return folder; };
  setup.shared = &shared;
  setup.poster = &poster;
  uint64_t shown = 0;
  // Checks each displayed buffer's format and size, then returns it to the free queue; every wait
  // calls it so the buffers go back to the free queue while the test waits.
  auto drain = [&] {
    while (BufferRef b = shared.queues.TakeDisplay()) {
      EXPECT_EQ(b->mHead.mMediaType, CAMERA_MEDIA_TYPE_BGR8);
      EXPECT_EQ(b->mHead.mWidth, width);
      EXPECT_EQ(b->mHead.mHeight, height);
      ++shown;
      shared.queues.ReturnFree(std::move(b));
    }
  };
  CGrabThread thread;
  thread.Start([&](std::stop_token st) { RunSdkGrabLoop(setup, st); });
  ASSERT_TRUE(qzt::WaitUntil([&] {
    drain();
    return shared.GetRecordStatus().state == RecordStatus::Recording && shown >= 3 && poster.rates.load() >= 1;
  }));
  EXPECT_GT(poster.last.load(), 0.0f);
  // Marks the count when recording was confirmed; with 5 shown, the next wait runs until 8, so
  // frames are written into the file.
  const uint64_t recordedFrom = shown;
  ASSERT_TRUE(qzt::WaitUntil([&] {
    drain();
    return shown >= recordedFrom + 3;
  }));
  // The recording must reach Off before the join, so the file is closed by the thread itself.
  shared.recording = false;
  ASSERT_TRUE(qzt::WaitUntil([&] {
    drain();
    return shared.GetRecordStatus().state == RecordStatus::Off;
  }));
  // Drains once more after the join, and closes the camera only after the thread stopped using the
  // handle.
  thread.StopAndJoin();
  drain();
  CloseSdkCamera(api, handle);

  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path().string());
  ASSERT_EQ(files.size(), 1u);
  // The single file's name starts with the nickname and an underscore.
  EXPECT_NE(files[0].find("/View Cam_"), std::string::npos);
  const auto r = qz::testing::RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                      "stream=codec_name,width,height,nb_read_frames -of default=nw=1 " +
                                      qz::testing::ShellQuote(files[0]));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("codec_name=rawvideo"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("width=" + std::to_string(width)), std::string::npos) << r.out;
  // Absent "nb_read_frames=0" means ffprobe decoded at least one frame.
  EXPECT_EQ(r.out.find("nb_read_frames=0"), std::string::npos) << r.out;
}

}  // namespace
