// Video input devices: the soundness check every backend applies to a buffer,
// the moving-pattern devices (formats, controls, frames of top-down BGR24 with
// an explicit stride, damaged buffers dropped, stop joins), the vendor skip list
// from its setting, and the V4L2 backend's reading of device folders.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/capture/capture_system.h"
#include "platform/capture/pattern_backend.h"
#include "platform/capture/v4l2_backend.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace qz::capture;

TEST(CaptureFrameCheck, BuffersShortOfTheirRowsOrFlaggedAreDropped) {
  struct Case {
    size_t length;
    int w, h;
    size_t stride;
    bool error;
    bool sound;
  };
  const Case cases[] = {
      {641 * 3 * 2, 641, 2, 641 * 3, false, true},             // packed rows
      {641 * 3 * 2 - 1, 641, 2, 641 * 3, false, false},         // one byte short
      {1924 + 641 * 3, 641, 2, 1924, false, true},              // padded rows, last row without its padding
      {1924 + 641 * 3 - 1, 641, 2, 1924, false, false},
      {641 * 3 * 2, 641, 2, 641 * 3 - 1, false, false},         // rows shorter than their pixels
      {641 * 3 * 2, 641, 2, 641 * 3, true, false},              // flagged by the device
      {0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameIsSound(c.length, c.w, c.h, c.stride, c.error), c.sound) << c.length << " " << c.stride;
  }
}

struct Collected {
  std::mutex lock;
  std::vector<Frame> frames;           // pointers are stale after the callback; geometry only
  std::vector<uint32_t> numbers;       // the frame number painted into the top row
  std::vector<std::vector<uint8_t>> pixelRows;
};

uint32_t PaintedNumber(const Frame& f) {
  uint32_t n = 0;
  for (int bit = 0; bit < 32 && (bit + 1) * 4 <= f.width; ++bit) {
    if (f.bgr[static_cast<size_t>(bit) * 12] != 0) n |= 1u << bit;
  }
  return n;
}

TEST(PatternBackend, DeliversTopDownBgrWithItsStrideAndDropsDamagedFrames) {
  PatternDeviceConfig config;
  config.name = "Bench Pattern";
  config.sizes = {{641, 481, {{1, 1000}}}};
  config.strideAlign = 8;  // 1923 bytes of pixels in rows of 1928
  config.errorEvery = 3;
  config.paced = false;
  PatternBackend backend({config});
  const auto list = backend.Enumerate();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Bench Pattern");
  int status = -1;
  auto device = backend.Open(list[0], &status);
  ASSERT_TRUE(device);
  EXPECT_EQ(status, kCaptureOk);

  Collected got;
  ASSERT_EQ(device->Start([&](const Frame& f) {
              std::lock_guard<std::mutex> lock(got.lock);
              got.frames.push_back(f);
              got.numbers.push_back(PaintedNumber(f));
              // The moving square's middle row: white pixels somewhere along it.
              const uint8_t* mid = f.bgr + f.stride * static_cast<size_t>(f.height / 2);
              got.pixelRows.emplace_back(mid, mid + static_cast<size_t>(f.width) * 3);
            }),
            kCaptureOk);
  EXPECT_EQ(device->Start([](const Frame&) {}), kCaptureBusy);
  EXPECT_EQ(device->SetFormat({kFourCcBgr24, 641, 481, {1, 1000}}), kCaptureBusy);
  ASSERT_TRUE(qzt::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(got.lock);
    return got.frames.size() >= 20;
  }));
  device->Stop();
  const size_t after = got.frames.size();
  EXPECT_FALSE(device->Streaming());
  EXPECT_EQ(got.frames.size(), after);  // nothing after Stop returned

  for (size_t i = 0; i < got.frames.size(); ++i) {
    EXPECT_EQ(got.frames[i].width, 641);
    EXPECT_EQ(got.frames[i].height, 481);
    EXPECT_EQ(got.frames[i].stride, 1928u);
    EXPECT_NE(got.frames[i].sequence % 3, 0u) << "a damaged frame was delivered";
    // Painted picture numbers climb one by one (the picture moves every frame).
    EXPECT_EQ(got.numbers[i], got.frames[i].sequence);
  }
  auto* pattern = static_cast<PatternDevice*>(device.get());
  EXPECT_EQ(pattern->FramesDropped(), pattern->FramesMade() / 3);
  // The square moved between the first and the last frame.
  EXPECT_NE(got.pixelRows.front(), got.pixelRows.back());
}

TEST(PatternBackend, FormatsAndControlsAreTheDevicesOwn) {
  PatternBackend backend({PatternDeviceConfig{}});
  int status = 0;
  auto device = backend.Open(backend.Enumerate()[0], &status);
  ASSERT_TRUE(device);
  const auto formats = device->Formats();
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(FourCcText(formats[0].fourcc), "BGR3");
  ASSERT_EQ(formats[0].sizes.size(), 3u);
  EXPECT_EQ(formats[0].sizes[2].width, 641);

  // A known size with an unknown interval takes the size's first interval.
  ASSERT_EQ(device->SetFormat({kFourCcBgr24, 1280, 720, {1, 7}}), kCaptureOk);
  StreamFormat now;
  ASSERT_EQ(device->GetFormat(&now), kCaptureOk);
  EXPECT_EQ(now, (StreamFormat{kFourCcBgr24, 1280, 720, {1, 30}}));
  EXPECT_DOUBLE_EQ(now.interval.Fps(), 30.0);
  EXPECT_EQ(device->SetFormat({kFourCcBgr24, 800, 600, {1, 30}}), kCaptureBadArgument);
  EXPECT_EQ(device->SetFormat({FourCc('Y', 'U', 'Y', 'V'), 640, 480, {1, 30}}), kCaptureUnsupported);

  const auto controls = device->Controls();
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[2].type, ControlType::Menu);
  EXPECT_EQ(controls[2].menu.size(), 2u);
  EXPECT_EQ(device->SetControl(kPatternBrightness, 40), kCaptureOk);
  EXPECT_EQ(device->Controls()[0].value, 40);
  EXPECT_EQ(device->SetControl(kPatternBrightness, 256), kCaptureBadArgument);
  EXPECT_EQ(device->SetControl(99, 0), kCaptureBadArgument);
}

TEST(CaptureSystem, SkipListComesFromItsSettingWithTheMakersVendorByDefault) {
  struct Case {
    const char* setting;  // null: unset
    std::vector<uint16_t> skipped;
  };
  const Case cases[] = {
      {nullptr, {kMakerUsbVendor}},
      {"none", {}},
      {"", {}},
      {"f5c0, 1D6B;046d", {0xF5C0, 0x1D6B, 0x046D}},
      {"zz,12345,0x10", {0x10}},  // words that are no 16-bit hexadecimal number are ignored
  };
  for (const Case& c : cases) {
    qzt::ScopedEnv env(kSkipVendorsSetting, c.setting);
    EXPECT_EQ(SkippedUsbVendors(), c.skipped) << (c.setting ? c.setting : "(unset)");
  }
  DeviceDescriptor maker;
  maker.usb = true;
  maker.usbVendor = kMakerUsbVendor;
  DeviceDescriptor pci = maker;
  pci.usb = false;
  qzt::ScopedEnv env(kSkipVendorsSetting, nullptr);
  EXPECT_TRUE(IsSkippedVendor(maker));
  EXPECT_FALSE(IsSkippedVendor(pci));
}

TEST(CaptureSystem, InstalledBackendsAreEnumeratedInOrderAndOpenTheirOwnDevices) {
  PatternDeviceConfig a;
  a.name = "A";
  PatternDeviceConfig b;
  b.name = "B";
  qz::capture::ScopedCaptureBackends scoped({std::make_shared<PatternBackend>(std::vector{a, b})});
  const auto list = EnumerateCaptureDevices();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, "B");
  int status = 0;
  EXPECT_TRUE(OpenCaptureDevice(list[1], &status));
  DeviceDescriptor foreign = list[0];
  foreign.backend = "nothing";
  EXPECT_FALSE(OpenCaptureDevice(foreign, &status));
  EXPECT_EQ(status, kCaptureNoDevice);
}

TEST(V4l2Backend, ReadsTheUsbVendorAboveANodeAndListsNoFileThatIsNoDevice) {
  qzt::ScopedTempDir dir("capture");
  ASSERT_TRUE(dir.Ok());
  namespace fs = std::filesystem;
  // sys/devices/usb1/1-1 (idVendor 046d)/1-1:1.0/video4linux/video0, linked from class/video0/device.
  const fs::path usbDevice = fs::path(dir.Path()) / "sys/devices/usb1/1-1";
  const fs::path iface = usbDevice / "1-1:1.0";
  fs::create_directories(iface / "video4linux/video0");
  std::ofstream(usbDevice / "idVendor") << "046d\n";
  const fs::path pciDevice = fs::path(dir.Path()) / "sys/devices/pci0/cap";
  fs::create_directories(pciDevice);
  const fs::path cls = fs::path(dir.Path()) / "class";
  fs::create_directories(cls / "video0");
  fs::create_directories(cls / "video1");
  fs::create_symlink(iface, cls / "video0/device");
  fs::create_symlink(pciDevice, cls / "video1/device");
  fs::create_directories(fs::path(dir.Path()) / "dev");
  std::ofstream(fs::path(dir.Path()) / "dev/video0") << "not a device";

  V4l2Backend backend(dir.File("dev"), cls.string());
  uint16_t vendor = 0;
  ASSERT_TRUE(backend.UsbVendorOf("video0", &vendor));
  EXPECT_EQ(vendor, 0x046D);
  EXPECT_FALSE(backend.UsbVendorOf("video1", &vendor));
  EXPECT_FALSE(backend.UsbVendorOf("video7", &vendor));
  EXPECT_TRUE(backend.Enumerate().empty());

  // Only nodes of the backend's own device folder are opened.
  DeviceDescriptor outside;
  outside.backend = kV4l2BackendName;
  outside.id = "/etc/passwd";
  int status = 0;
  EXPECT_FALSE(backend.Open(outside, &status));
  EXPECT_EQ(status, kCaptureBadArgument);
}

}  // namespace
