// The control's callback thread against its host: while OnFrame processes and
// shows every frame into the callback buffer and the last head, the host's thread
// saves the last image as BMP and JPEG, pulls, shows its own buffer at the last
// head's size, and closes and reopens the camera. Run under ThreadSanitizer; the
// camera manager starts GigE discovery, so in a private network namespace.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ocx/qzcam_ctrl.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/usb_bus.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace qz::com;

TEST(ControlConcurrency, FramesOnTheCallbackThreadWhileTheHostSavesPullsShowsAndReopens) {
  qzt::TempConfigHome home;
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};
  qzsim::SimUsbCameraConfig config;
  config.serial = "RACE1";
  config.model = 3;       // a USB 2 camera
  config.sensorType = 5;  // MT9V024C: small frames, many of them
  config.fpgaLoaded = true;
  config.autoFrames = true;
  ASSERT_NE(bus.Attach(config), nullptr);

  CQZCamCtrl* control = nullptr;
  ASSERT_EQ(CQZCamCtrl::Create(reinterpret_cast<IUnknown**>(&control)), S_OK);
  const std::string dir = home.Path();
  const std::u16string base(dir.begin(), dir.end());
  std::vector<uint8_t> hostImage;  // the host's own picture, shown at the last head's size

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(control->CameraInitEx(0));
    control->CameraPlay();
    const uint64_t startPresents = control->OwnWindow().Presents();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int saves = 0;
    int written[2] = {0, 0};  // BMP, JPEG
    // Until several frames were shown while the host worked and both kinds of file
    // were written from the callback buffer.
    while ((control->OwnWindow().Presents() < startPresents + 6 || saves < 16 || written[0] == 0 ||
            written[1] == 0) &&
           std::chrono::steady_clock::now() < deadline) {
      const int32_t type = (saves % 2) == 0 ? 2 : 1;
      // Before the round's first frame there is no image yet (-6).
      const int status = control->SaveLastImage(base + u"/last" + static_cast<char16_t>(u'0' + round), type);
      EXPECT_TRUE(status == 0 || status == -6) << status;
      if (status == 0) ++written[type == 2 ? 0 : 1];
      ++saves;
      int32_t w = 0, h = 0;
      EXPECT_EQ(control->CameraGetImage(&w, &h, 24), 0);
      if (w > 0 && h > 0) {
        hostImage.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        control->CameraDisplayImage(static_cast<int64_t>(reinterpret_cast<uintptr_t>(hostImage.data())), w, h, 32);
      }
    }
    EXPECT_GE(control->OwnWindow().Presents(), startPresents + 6);
    EXPECT_GT(written[0], 0);
    EXPECT_GT(written[1], 0);
    if (round == 0) {
      control->CameraPause();  // the callback thread stops while frames may wait for the mutex
      control->CameraPlay();
    }
    control->CameraUnInit();  // joins the callback thread, then frees its buffer
    EXPECT_EQ(control->CallbackBufferSize(), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir + "/last" + std::to_string(round) + ".bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/last" + std::to_string(round) + ".jpg"));
  }
  // Released while playing, with frames coming: the control closes the camera itself.
  ASSERT_TRUE(control->CameraInitEx(0));
  control->CameraPlay();
  const uint64_t presents = control->OwnWindow().Presents();
  EXPECT_TRUE(qzt::WaitUntil([&] { return control->OwnWindow().Presents() >= presents + 2; }));
  static_cast<IDispatch*>(control)->Release();
}

}  // namespace
