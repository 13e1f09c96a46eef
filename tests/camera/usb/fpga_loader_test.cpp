// Loading FPGA designs into simulated USB cameras: whether a design is sent at all,
// which one (the simulated camera takes only its own placeholder, byte for byte),
// the first stage of model 108, the flash stage of model 7 and the handshake's
// failures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera/usb/fpga_embedded_images.h"
#include "camera/usb/fpga_image_store.h"
#include "camera/usb/fpga_image_table.h"
#include "sim/usb/fpga_placeholder.h"
#include "tests/camera/usb/fpga_rig.h"
#include "tests/fixtures/scoped_temp_dir.h"

using qzt::FpgaRig;

namespace {

constexpr int kNoImage = -59;
constexpr uint16_t kUnconfigured = 0;  // preset: the FPGA runs no design

struct MatrixCase {
  const char* what;
  DeviceModelCode model;
  SensorTypeCode sensor;
  uint16_t running;     // version of the running design, kUnconfigured for none
  int result;
  size_t bytesSent;     // configuration data sent, 0 for none
  uint16_t versionAfter;  // what register 129 reads afterwards
};

// Done line x version x model / sensor -> skip, load or -59.
const MatrixCase kMatrix[] = {
    {"100/40 older accepted-elsewhere version: the image for other sensors", 100, 40, 0x1305, 0, 405'008, 0x1306},
    {"100/40 current version: nothing sent", 100, 40, 0x1306, 0, 0, 0x1306},
    {"100/22 either accepted version skips", 100, 22, 0x1301, 0, 0, 0x1301},
    {"100/22 unconfigured", 100, 22, kUnconfigured, 0, 431'262, 0x1306},
    {"100/25 range image", 100, 25, kUnconfigured, 0, 442'780, 0x1306},
    {"110/3 current version without an image: skip", 110, 3, 0x2300, 0, 0, 0x2300},
    {"110/3 outdated and no image", 110, 3, 0x2200, kNoImage, 0, 0},
    {"110/17: image and 200 zero bytes", 110, 17, kUnconfigured, 0, 1'016'561, 0x2300},
    {"111/58 shares the 110/58 image", 111, 58, kUnconfigured, 0, 1'016'561, 0x2300},
    {"111/60 has no image", 111, 60, kUnconfigured, kNoImage, 0, 0},
    {"107/38 with the other sensor's version", 107, 38, 0x1204, 0, 302'452, 0x1205},
    {"107/40 has no image", 107, 40, kUnconfigured, kNoImage, 0, 0},
    {"106/19 takes the common image", 106, 19, kUnconfigured, 0, 451'838, 0x1300},
    {"106/19 current", 106, 19, 0x1300, 0, 0, 0x1300},
    {"101 has no current version: always sent", 101, 22, 0x1207, 0, 440'344, 0x1207},
    {"model 3", 3, 5, kUnconfigured, 0, 443'682, 0x1207},
    {"model 1 takes the common image", 1, 5, 0x1000, 0, 440'344, 0x1207},
    {"300 non-volatile, current", 300, 5, 0x2201, 0, 0, 0x2201},
    {"300 non-volatile, other version", 300, 5, 0x2200, kNoImage, 0, 0x2200},
    {"9 non-volatile, current", 9, 8, 0x2201, 0, 0, 0x2201},
    {"306 non-volatile, other version", 306, 8, 0x1306, kNoImage, 0, 0x1306},
};

TEST(FpgaLoader, DecisionMatrix) {
  for (const MatrixCase& k : kMatrix) {
    SCOPED_TRACE(k.what);
    FpgaRig rig(k.model, k.sensor);
    if (k.running != kUnconfigured) rig.Hw().SetFpgaConfigured(k.running);
    const uint32_t loadsBefore = rig.Hw().FpgaConfigCount();
    EXPECT_EQ(rig.cam->LoadFpgaImage(), k.result);
    EXPECT_EQ(rig.ConfigBytesSent(), k.bytesSent);
    EXPECT_EQ(rig.Hw().ReadFpgaReg(129), k.versionAfter);
    if (k.bytesSent != 0) {
      // The simulated camera took the data as its design: exactly its placeholder.
      EXPECT_TRUE(rig.Hw().FpgaConfigured());
      EXPECT_EQ(rig.Hw().FpgaConfigCount(), loadsBefore + 1);
      EXPECT_EQ(rig.Hw().FpgaConfigBytesReceived(), k.bytesSent);
      for (const auto& chunk : rig.Requests(0xE4)) {
        ASSERT_LE(chunk.outLength, 1024u);
        ASSERT_EQ(chunk.wValue, 0u);
      }
      // Loaded once, the camera is found current on the next stream.
      rig.sim->ClearTranscript();
      EXPECT_EQ(rig.cam->LoadFpgaImage(), 0);
      // Unless no version counts as current for the camera (101; 111 with sensor 58).
      const bool current = qz::usb::FpgaVersionAccepted(k.model, k.sensor, k.versionAfter);
      EXPECT_EQ(rig.ConfigBytesSent(), current ? 0u : k.bytesSent);
    }
  }
}

// What each model does differently on the wire when its design is already current:
// which done line is read first, whether the ready line becomes an output once a
// design runs, and the byte request 0xD8 starts the camera with.
TEST(FpgaLoader, ModelDifferencesOnTheWire) {
  struct Case {
    DeviceModelCode model;
    SensorTypeCode sensor;
    uint16_t running;
    int firstGpioDirection;  // wValue of the first 0xE2 request
    size_t readyToOutput;    // 0xE2 requests turning ready line 23 into an output (configuration port)
    uint16_t firstD8;        // wValue of the first 0xD8 request
  } cases[] = {
      {1, 5, 0x1207, 0x0141, 0, 0x21D8},    // done line 65
      {100, 22, 0x1306, 0x011B, 0, 0x21D8},  // done line 27
      {106, 19, 0x1300, 0x011B, 0, 0x21D8},  // its done signal also on 27
      {110, 3, 0x2300, 0x011B, 0, 0x21D8},
      {101, 22, 0x1207, 0x011B, 2, 0x21D8},  // never current: checked, then loaded
      {9, 8, 0x2201, 0x0017, 0, 0x2182},     // non-volatile: reset line 23, then 0x82
      {300, 5, 0x2201, 0x0017, 0, 0x2182},
      {306, 8, 0x2201, 0x0017, 0, 0x21D8},
      {108, 8, 0x0100, 0x0017, 0, 0x21D8},  // first stage: the same start byte
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.model);
    FpgaRig rig(k.model, k.sensor);
    rig.Hw().SetFpgaConfigured(k.running);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), 0);
    const auto directions = rig.Requests(0xE2);
    ASSERT_FALSE(directions.empty());
    EXPECT_EQ(directions.front().wValue, k.firstGpioDirection);
    if (k.firstGpioDirection != 0x0017) {
      EXPECT_EQ(rig.CountRequests(0xE2, 0x0017), k.readyToOutput);
    }
    const auto starts = rig.Requests(0xD8);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front().wValue, k.firstD8);
  }
}

TEST(FpgaLoader, ConfigurationPortHandshakeOnTheWire) {
  FpgaRig rig(100, 22);
  ASSERT_EQ(rig.cam->LoadFpgaImage(), 0);
  std::vector<std::string> lines;
  for (const auto& r : rig.sim->Transcript()) {
    if (r.bRequest == 0xE4) continue;
    lines.push_back(r.ToString());
  }
  // Done line 27 read (low), then the program pulse on 25 and the ready line 23.
  ASSERT_GE(lines.size(), 12u);
  const std::vector<std::string> start(lines.begin(), lines.begin() + 9);
  EXPECT_EQ(start, (std::vector<std::string>{
                       "VR IN 0xE2 wValue=0x011B wIndex=0x0000 in=1 ok",  // 27 input
                       "VR IN 0xE1 wValue=0x001B wIndex=0x0000 in=1 ok",  // read done
                       "VR IN 0xE2 wValue=0x0019 wIndex=0x0000 in=1 ok",  // 25 output
                       "VR IN 0xE2 wValue=0x011B wIndex=0x0000 in=1 ok",  // 27 input
                       "VR IN 0xE2 wValue=0x0117 wIndex=0x0000 in=1 ok",  // 23 input
                       "VR IN 0xE0 wValue=0x0019 wIndex=0x0000 in=1 ok",  // 25 low
                       "VR IN 0xE0 wValue=0x0119 wIndex=0x0000 in=1 ok",  // 25 high
                       "VR IN 0xE2 wValue=0x0119 wIndex=0x0000 in=1 ok",  // 25 input
                       "VR IN 0xE1 wValue=0x0017 wIndex=0x0000 in=1 ok",  // ready
                   }));
  EXPECT_EQ(lines[9], "VR IN 0xE3 wValue=0x0000 wIndex=0x00A0 in=1 ok");
  // After the data: ready and done polled, the port closed, the bridge told.
  const std::vector<std::string> end(lines.end() - 4, lines.end());
  EXPECT_EQ(end, (std::vector<std::string>{"VR IN 0xE1 wValue=0x0017 wIndex=0x0000 in=1 ok",
                                           "VR IN 0xE1 wValue=0x001B wIndex=0x0000 in=1 ok",
                                           "VR IN 0xE3 wValue=0x0000 wIndex=0x00A1 in=1 ok",
                                           "VR IN 0xD8 wValue=0x21D8 wIndex=0x0000 in=1 ok"}));
  // 431,262 bytes: 421 full chunks and one of 158.
  const auto chunks = rig.Requests(0xE4);
  ASSERT_EQ(chunks.size(), 422u);
  EXPECT_EQ(chunks.back().outLength, 158u);
}

TEST(FpgaLoader, Model108FirstStageThroughTheCommandPort) {
  FpgaRig rig(108, 8);
  ASSERT_EQ(rig.cam->LoadFpgaImage(), 0);
  EXPECT_TRUE(rig.Hw().FpgaConfigured());
  EXPECT_EQ(rig.Hw().FpgaConfigBytesReceived(), 577'178u);
  EXPECT_EQ(rig.Hw().FpgaConfigRead32() & 0x2000, 0x2000u);
  // Reset line 23 pulsed with 10 ms waits, the bridge told with 0xD8.
  const auto sleeps = rig.clock.SleepsMs();
  ASSERT_GE(sleeps.size(), 2u);
  EXPECT_EQ(sleeps[0], 10u);
  EXPECT_EQ(sleeps[1], 10u);
  EXPECT_EQ(rig.CountRequests(0xD8, 0x21D8), 1u);
  // Chunk flags: 1 on the first, 0x500 on the last, none between.
  const auto chunks = rig.Requests(0xE4);
  ASSERT_EQ(chunks.size(), 564u);  // 563 full chunks and 666 bytes
  EXPECT_EQ(chunks.front().wValue, 1u);
  EXPECT_EQ(chunks.back().wValue, 0x500u);
  EXPECT_EQ(chunks.back().outLength, 666u);
  for (size_t i = 1; i + 1 < chunks.size(); ++i) ASSERT_EQ(chunks[i].wValue, 0u) << i;
  // Commands around the data: enable, address, write SRAM before; disable, no-op
  // and a status read after; the port opened and closed once.
  std::vector<uint16_t> commands;
  for (const auto& r : rig.Requests(0xE3)) {
    if (r.wIndex == 0xA2) commands.push_back(r.wValue);
  }
  EXPECT_EQ(commands, (std::vector<uint16_t>{0x511, 0x541, 0x541, 0x515, 0x512, 0x517, 0x53A, 0x502, 0x541}));
  EXPECT_EQ(rig.CountRequests(0xE3, -1, 0xA0), 1u);
  EXPECT_EQ(rig.CountRequests(0xE3, -1, 0xA1), 1u);

  // The first stage runs now: nothing is sent again.
  rig.sim->ClearTranscript();
  EXPECT_EQ(rig.cam->LoadFpgaImage(), 0);
  EXPECT_EQ(rig.ConfigBytesSent(), 0u);
}

TEST(FpgaLoader, Model108Cases) {
  {
    SCOPED_TRACE("a sensor without a first stage: -59, no data");
    FpgaRig rig(108, 30);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), kNoImage);
    EXPECT_EQ(rig.CountRequests(0xE4), 0u);
    EXPECT_EQ(rig.CountRequests(0xE3, -1, 0xA1), 1u);  // the port is closed again
  }
  {
    SCOPED_TRACE("sensors 14/37 have their own first stage");
    FpgaRig rig(108, 37);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), 0);
    EXPECT_EQ(rig.Hw().FpgaConfigBytesReceived(), 577'174u);
  }
  {
    SCOPED_TRACE("a running first stage is kept, whatever the sensor");
    FpgaRig rig(108, 30);
    rig.Hw().SetFpgaConfigured(0x1234);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), 0);
    EXPECT_EQ(rig.CountRequests(0xE4), 0u);
  }
  {
    SCOPED_TRACE("the reset line cannot be driven: that request's failure");
    FpgaRig rig(108, 8);
    rig.sim->FailNextRequests(1, 0xE2);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), -13);
    EXPECT_EQ(rig.CountRequests(0xE3), 0u);
  }
  {
    SCOPED_TRACE("a first stage that does not come up is a failed load");
    FpgaRig rig(108, 8);
    rig.sim->FailNextRequests(1, 0xE4);  // the first chunk is lost
    EXPECT_EQ(rig.cam->LoadFpgaImage(), kNoImage);
    EXPECT_FALSE(rig.Hw().FpgaConfigured());
  }
}

TEST(FpgaLoader, Model7WritesItsSecondDesignToFlashAndReboots) {
  FpgaRig rig(7, 5);
  ASSERT_EQ(rig.cam->LoadFpgaImage(), 0);
  // First stage through the port, second stage in flash, booted from there.
  EXPECT_EQ(rig.ConfigBytesSent(), 129'412u);
  EXPECT_EQ(rig.Hw().FpgaConfigCount(), 2u);
  EXPECT_EQ(rig.Hw().ReadFpgaReg(129), 0x120Au);
  const std::vector<uint8_t> flash = rig.Hw().PeekFlash(0, 447'854);
  qzsim::PlaceholderImageInfo info;
  ASSERT_TRUE(qzsim::ParsePlaceholderHeader(flash.data(), flash.size(), &info));
  EXPECT_EQ(info.key, "model7_stage2");
  EXPECT_TRUE(qzsim::PlaceholderBodyIntact(flash.data(), flash.size(), info));
  EXPECT_EQ(rig.Hw().PeekFlash(447'854, 1)[0], 0xFF);  // nothing written beyond
  // Flash commands 4, 3, then the 1024-byte writes by offset, then 5.
  std::vector<uint16_t> kinds;
  for (const auto& r : rig.Requests(0xBC)) kinds.push_back(r.wIndex);
  EXPECT_EQ(kinds, (std::vector<uint16_t>{4, 3, 5}));
  const auto writes = rig.Requests(0xBE);
  ASSERT_EQ(writes.size(), 438u);
  EXPECT_EQ(writes[64].wValue, 1u);  // offset 0x10000
  EXPECT_EQ(writes[64].wIndex, 0u);
  EXPECT_EQ(writes.back().outLength, 447'854u % 1024u);
  // The reboot waits a second.
  const auto sleeps = rig.clock.SleepsMs();
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 1000u), sleeps.end());

  // Current now: the next stream sends nothing.
  rig.sim->ClearTranscript();
  EXPECT_EQ(rig.cam->LoadFpgaImage(), 0);
  EXPECT_EQ(rig.ConfigBytesSent(), 0u);
  EXPECT_EQ(rig.CountRequests(0xBE), 0u);
}

TEST(FpgaLoader, Model7FlashFailures) {
  {
    SCOPED_TRACE("a failed flash write");
    FpgaRig rig(7, 5);
    rig.sim->FailNextRequests(1, 0xBE);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), -13);
  }
  {
    SCOPED_TRACE("the camera does not come up from its flash");
    FpgaRig rig(7, 5);
    rig.Hw().SetFlashStuckZero(1024, 0xFF);  // a damaged design in flash
    EXPECT_EQ(rig.cam->LoadFpgaImage(), kNoImage);
  }
}

TEST(FpgaLoader, HandshakeFailures) {
  {
    SCOPED_TRACE("ready line never high: -1 after 1000 polls");
    FpgaRig rig(100, 22);
    rig.sim->FailNextRequests(5000, 0xE1);  // every line read fails
    EXPECT_EQ(rig.cam->BeginFpgaConfig(), -1);
    EXPECT_EQ(rig.CountRequests(0xE1), 1000u);
    EXPECT_EQ(rig.CountRequests(0xE3), 0u);
  }
  {
    SCOPED_TRACE("the port refuses to begin: -13, the load -59");
    FpgaRig rig(100, 22);
    rig.sim->WrongStatusNext(1, 0xE3);
    EXPECT_EQ(rig.cam->BeginFpgaConfig(), -13);
    rig.sim->WrongStatusNext(1, 0xE3);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), kNoImage);
    EXPECT_EQ(rig.CountRequests(0xE4), 0u);
  }
  {
    SCOPED_TRACE("done never comes while ready stays high: -1 after 1001 polls");
    FpgaRig rig(100, 22);
    ASSERT_EQ(rig.cam->BeginFpgaConfig(), 0);
    rig.sim->ClearTranscript();
    EXPECT_EQ(rig.cam->EndFpgaConfig(), -1);
    EXPECT_EQ(rig.CountRequests(0xE1), 2u * 1001u);
    EXPECT_EQ(rig.CountRequests(0xE3), 0u);
  }
  {
    SCOPED_TRACE("110/111 have no ready line: done must be high at the first poll");
    FpgaRig rig(110, 17);
    ASSERT_EQ(rig.cam->BeginFpgaConfig(), 0);
    rig.sim->ClearTranscript();
    EXPECT_EQ(rig.cam->EndFpgaConfig(), -1);
    EXPECT_EQ(rig.CountRequests(0xE1), 1u);
  }
  {
    SCOPED_TRACE("the done line cannot be read: -59");
    FpgaRig rig(100, 22);
    rig.sim->FailNextRequests(1, 0xE1);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), kNoImage);
    EXPECT_EQ(rig.CountRequests(0xE3), 0u);
  }
  {
    SCOPED_TRACE("a data chunk fails: -13, the load -59");
    FpgaRig rig(100, 22);
    ASSERT_EQ(rig.cam->BeginFpgaConfig(), 0);
    const std::vector<uint8_t> data(3000, 0x11);
    rig.sim->FailNextRequests(1, 0xE4);
    EXPECT_EQ(rig.cam->WriteFpgaConfigData(data.data(), 3000), -13);
    EXPECT_EQ(rig.cam->WriteFpgaConfigData(data.data(), 0), -1);
    rig.sim->FailNextRequests(1, 0xE4);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), kNoImage);
  }
}

TEST(FpgaLoader, NoImageFailsTheSensorStartUp) {
  FpgaRig rig(110, 3);
  rig.Hw().SetFpgaConfigured(0x2200);
  SensorInitParams params{};
  EXPECT_EQ(rig.cam->InitSensor(&params), -57);
  EXPECT_EQ(rig.ConfigBytesSent(), 0u);
}

// ---- replacement images ----

class ImageFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = qzt::TempPattern("qzcam_fpga");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv(qz::usb::kFpgaImageDirSetting, dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv(qz::usb::kFpgaImageDirSetting);
    std::filesystem::remove_all(dir_);
  }
  void Put(const char* key, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ + "/" + key + ".zlib", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<uint8_t> Packed(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
  }
  std::string dir_;
};

TEST_F(ImageFolder, SimulatedCameraRefusesAnyOtherBytes) {
  const auto& info = qz::usb::FpgaImageInfoOf(qz::usb::FpgaImage::kModel100Sensors22);
  std::vector<uint8_t> image = qzsim::MakePlaceholderImage(info.key, 0x1306, info.inflatedBytes);
  {
    SCOPED_TRACE("the same placeholder from the folder loads");
    Put(info.key, Packed(image));
    FpgaRig rig(100, 22);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), 0);
    EXPECT_EQ(rig.Hw().ReadFpgaReg(129), 0x1306u);
  }
  {
    SCOPED_TRACE("one byte changed: the camera never reports done");
    image[200'000] ^= 0x40;
    Put(info.key, Packed(image));
    FpgaRig rig(100, 22);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), kNoImage);
    EXPECT_FALSE(rig.Hw().FpgaConfigured());
  }
  {
    SCOPED_TRACE("another image's placeholder");
    const auto& other = qz::usb::FpgaImageInfoOf(qz::usb::FpgaImage::kModel100Sensors24);
    Put(info.key, Packed(qzsim::MakePlaceholderImage(other.key, 0x1306, other.inflatedBytes)));
    FpgaRig rig(100, 22);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), kNoImage);
  }
  {
    SCOPED_TRACE("a file that does not inflate");
    Put(info.key, {0x78, 0x9C, 1, 2, 3});
    FpgaRig rig(100, 22);
    EXPECT_EQ(rig.cam->LoadFpgaImage(), kNoImage);
  }
}

}  // namespace
