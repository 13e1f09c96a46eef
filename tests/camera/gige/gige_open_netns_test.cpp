// Opening, closing, the heartbeat, the packet-size probe, the network configuration
// and the IP repair of a GigE camera against the simulated camera.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/gige/gige_heartbeat.h"
#include "camera/gige/gige_net_info.h"
#include "camera/gige/gige_open_settings.h"
#include "camera/gige/gige_registers.h"
#include "camera/status_codes.h"
#include "camera/timer_mng.h"
#include "platform/clock/clock.h"
#include "platform/debugout/debug_out.h"
#include "platform/debugout/debug_trace.h"
#include "platform/debugout/user_notice.h"
#include "platform/strings/string_table.h"
#include "platform/net/fake_net.h"
#include "tests/camera/gige/gige_open_rig.h"
#include "tests/fixtures/fifo_reader_guard.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/fixtures/scripted_ip_config_dlg.h"
#include "tests/fixtures/stub_sensor.h"
#include "tests/fixtures/timer_passes.h"
#include "tests/fixtures/wait_until.h"

namespace {

using qzsim::GigeFault;

constexpr uint32_t kRegHeartbeat = 0x0938;

SensorInitParams StreamParams(int packetSize = 1500, int heartbeat = 0) {
  SensorInitParams p{};
  p.mPacketSize = packetSize;
  p.mHeartbeatTimeoutMs = heartbeat;
  return p;
}

TEST(GigeOpenSettings, HeartbeatValuesAndIniFile) {
  struct Row {
    const char* value;
    uint32_t ms;
  } rows[] = {{nullptr, 5000}, {"", 5000}, {"0", 0}, {"3000", 5000}, {"20000", 20000}, {"-1", 0xFFFFFFFFu},
              {"x", 5000}};
  for (const Row& r : rows) EXPECT_EQ(gige::HeartbeatTimeoutFromSetting(r.value), r.ms) << (r.value ? r.value : "unset");

  qzt::ScopedTempDir dir("qzcam-gige-ini");
  ASSERT_TRUE(dir.Ok());
  const std::string path = dir.File("qzconfig_test.ini");
  std::ofstream(path) << "; settings\n[Other]\nShowIpDialog=7\n[parameter]\n  showipdialog = 0 \n";
  EXPECT_EQ(gige::ReadIniInt(path.c_str(), "Parameter", "ShowIpDialog", 1), 0);
  EXPECT_EQ(gige::ReadIniInt(path.c_str(), "Parameter", "Missing", 1), 1);
  EXPECT_EQ(gige::ReadIniInt((path + ".none").c_str(), "Parameter", "ShowIpDialog", 1), 1);
}

// Whatever stands in the settings file's name, the read ends at once on the
// fallback, and the user learns once which file was not used and why.
TEST(GigeOpenSettings, OnlyARegularFileOfASettingsFileSizeIsRead) {
  qzt::ScopedTempDir dir("qzcam-gige-ini-kinds");
  ASSERT_TRUE(dir.Ok());
  const std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.ini"));
  {
    std::ofstream big(dir.File("big.ini"));
    big << "[Parameter]\nShowIpDialog=0\n";
    big << std::string(gige::kIniFileLimit, ';');
  }
  struct Case {
    std::string path;
    const char* says;
    const char* saysInChinese;
  } cases[] = {
      {fifo, "is not a regular file", "不是普通文件，而是管道、设备或套接字"},
      {"/dev/zero", "is not a regular file", "不是普通文件，而是管道、设备或套接字"},
      {"/dev/urandom", "is not a regular file", "不是普通文件，而是管道、设备或套接字"},
      {dir.File("folder.ini"), "is a folder", "是文件夹，不是文件"},
      {dir.File("big.ini"), "is too large", "太大"},
  };
  // Told in the interface language, the file's name as it is.
  for (const bool chinese : {false, true}) {
    if (chinese) qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path + (chinese ? " (Chinese)" : ""));
      qz::notice::CapturingNotices notices;
      int value = 0;
      ASSERT_TRUE(qzt::ReturnsWithoutAWriter(fifo, [&] {
        value = gige::ReadIniInt(c.path.c_str(), "Parameter", "ShowIpDialog", 1);
        gige::ReadIniInt(c.path.c_str(), "Parameter", "ShowIpDialog", 1);
      }));
      EXPECT_EQ(value, 1);
      const auto texts = notices.Texts();
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find(c.path), std::string::npos) << texts[0];
      if (chinese) {
        EXPECT_EQ(texts[0], "设置文件 " + c.path + " " + c.saysInChinese + "；其中的设置不会生效。");
      } else {
        EXPECT_NE(texts[0].find(c.says), std::string::npos) << texts[0];
      }
    }
    qz::strings::ResetLanguage();
  }
  qz::notice::CapturingNotices notices;
  EXPECT_EQ(gige::ReadIniInt(dir.File("missing.ini").c_str(), "Parameter", "ShowIpDialog", 1), 1);
  EXPECT_TRUE(notices.Texts().empty());  // no file is the usual case
}

TEST(GigeHeartbeat, MissesCountOnlyWithATimeoutAndFireOnceWithAStream) {
  std::atomic<int> failures{0};
  // Three misses without a stream: nothing, the count keeps growing.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(gige::ApplyHeartbeat(false, 100, false, &failures));
  EXPECT_EQ(failures.load(), 3);
  // The first miss with a stream open fires at once and starts again.
  EXPECT_TRUE(gige::ApplyHeartbeat(false, 100, true, &failures));
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(gige::ApplyHeartbeat(false, 0, true, &failures));  // not counted
  EXPECT_FALSE(gige::ApplyHeartbeat(false, 100, true, &failures));
  EXPECT_FALSE(gige::ApplyHeartbeat(false, 100, true, &failures));
  EXPECT_TRUE(gige::ApplyHeartbeat(false, 100, true, &failures));
  EXPECT_FALSE(gige::ApplyHeartbeat(false, 100, true, &failures));
  EXPECT_FALSE(gige::ApplyHeartbeat(true, 100, true, &failures));
  EXPECT_EQ(failures.load(), 0);
}

TEST(GigeOpen, HeartbeatSettingReachesTheCameraAndCloseReleasesControl) {
  struct Row {
    const char* value;
    uint32_t written;
  } rows[] = {{nullptr, 5000}, {"", 5000}, {"0", 0}, {"3000", 5000}, {"20000", 20000}, {"-1", 0xFFFFFFFFu}};
  for (const Row& r : rows) {
    qzt::OpenRig rig;
    ASSERT_TRUE(rig.Ready());
    if (r.value) {
      setenv(gige::kHeartbeatSetting, r.value, 1);
    } else {
      unsetenv(gige::kHeartbeatSetting);
    }
    ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0) << (r.value ? r.value : "unset");
    unsetenv(gige::kHeartbeatSetting);
    EXPECT_EQ(rig.sim->Register(kRegHeartbeat), r.written);
    EXPECT_EQ(rig.Ccp(), 2u);
    EXPECT_NE(rig.camera->HeartbeatTimer(), nullptr);
    EXPECT_EQ(rig.camera->GetModelCode(), 201);
    EXPECT_TRUE(rig.camera->IsResendSupported());
    // A second open only counts; the first close keeps the camera.
    rig.sim->ClearRequests();
    EXPECT_EQ(rig.camera->OpenDevice(nullptr), 0);
    EXPECT_EQ(rig.camera->CloseDevice(), 0);
    EXPECT_TRUE(rig.sim->Requests().empty());
    EXPECT_EQ(rig.camera->CloseDevice(), 0);
    EXPECT_EQ(rig.Ccp(), 0u);
    EXPECT_EQ(rig.camera->HeartbeatTimer(), nullptr);
    EXPECT_FALSE(rig.camera->IsOpened());
  }
}

TEST(GigeOpen, FailuresLeaveControlReleased) {
  qzt::ScopedIpConfigAnswer no(AddressRepairPrompt::kNo);
  {
    // No storage in the camera: -52 after control was taken, and given back.
    qzt::OpenRigOptions o;
    o.storage = false;
    qzt::OpenRig rig(o);
    ASSERT_TRUE(rig.Ready());
    EXPECT_EQ(rig.camera->OpenDevice(nullptr), CAMERA_STATUS_OPEN_FAILED);
    EXPECT_EQ(rig.Ccp(), 0u);
    EXPECT_EQ(rig.camera->HeartbeatTimer(), nullptr);
    EXPECT_FALSE(rig.camera->IsOpened());
    // The next open starts from scratch and fails the same way.
    EXPECT_EQ(rig.camera->OpenDevice(nullptr), CAMERA_STATUS_OPEN_FAILED);
  }
  {
    // The camera never answers: asked once whether to repair (No), then -1.
    qzt::OpenRig rig;
    ASSERT_TRUE(rig.Ready());
    rig.sim->ScriptFaults({{1, GigeFault::kSilence, 0}});
    EXPECT_EQ(rig.camera->OpenDevice(nullptr), CAMERA_STATUS_FAILED);
    EXPECT_EQ(no.TimesAsked(), 1);
    EXPECT_EQ(rig.Ccp(), 0u);
  }
  {
    // A named pipe in the place of ./QZConfig.ini holds nothing up: the camera opens.
    qzt::ScopedTempDir dir("qzcam-gige-open-fifo");
    ASSERT_TRUE(dir.Ok());
    ASSERT_EQ(::mkfifo(dir.File("QZConfig.ini").c_str(), 0600), 0);
    qzt::OpenRig rig;
    ASSERT_TRUE(rig.Ready());
    qzt::ScopedWorkingDirectory cwd(dir.Path());
    ASSERT_TRUE(cwd.Ok());
    qz::notice::CapturingNotices notices;
    int status = -1;
    ASSERT_TRUE(qzt::ReturnsWithoutAWriter(dir.File("QZConfig.ini"),
                                           [&] { status = rig.camera->OpenDevice(nullptr); }));
    EXPECT_EQ(status, 0);
    rig.camera->CloseDevice();
  }
  {
    // With ShowIpDialog=0 in ./QZConfig.ini nobody is asked and nothing probed first.
    qzt::ScopedTempDir dir("qzcam-gige-open");
    ASSERT_TRUE(dir.Ok());
    std::ofstream(dir.File("QZConfig.ini")) << "[Parameter]\nShowIpDialog=0\n";
    qzt::OpenRig rig;
    rig.sim->ScriptFaults({{1, GigeFault::kSilence, 0}});
    {
      qzt::ScopedWorkingDirectory cwd(dir.Path());
      ASSERT_TRUE(cwd.Ok());
      EXPECT_EQ(rig.camera->OpenDevice(nullptr), CAMERA_STATUS_FAILED);
    }
    EXPECT_EQ(no.TimesAsked(), 1);
    const auto requests = rig.sim->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().command, 0x0082);  // the first command is the register write
  }
}

class GigeStream : public ::testing::Test {
 protected:
  GigeStream() : stub_("CIMX178"), bucket_(std::make_shared<CFrameBucket>(6)) {}
  void SetUp() override {
    ASSERT_TRUE(rig_.Ready());
    ASSERT_EQ(rig_.camera->OpenDevice(nullptr), 0);
    // What the sensor driver would have programmed: 64 x 48 Mono8.
    rig_.hardware->SetFpgaRegister(6, 64);
    rig_.hardware->SetFpgaRegister(7, 48);
    rig_.hardware->SetFpgaRegister(8, 0x01080000);
    rig_.hardware->SetFpgaRegister(14, 64 * 48);
  }
  void TearDown() override { rig_.camera->CloseDevice(); }
  static void Lost(int, int, void* user) { ++*static_cast<int*>(user); }

  // Streams and gives the host's control port, as the camera saw it in its requests
  // (0 when none came).
  uint16_t StreamAndFindControlPort(FrameReader** reader) {
    SensorInitParams p = StreamParams(1500, 0);
    if (rig_.camera->OpenStream(bucket_->GetWriter(), &p) != 0 || rig_.camera->StartCapture() != 0) return 0;
    *reader = bucket_->AddReader();
    uint16_t controlPort = 0;
    for (const auto& r : rig_.sim->Requests()) {
      if (r.number != 0) controlPort = r.fromPort;
    }
    return controlPort;
  }
  // A socket of another loopback address than the camera's, and where it sends to.
  static int SocketOfAnotherSender(uint16_t controlPort, sockaddr_in* to) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr("127.0.0.9");
    bind(s, reinterpret_cast<sockaddr*>(&from), sizeof(from));
    *to = {};
    to->sin_family = AF_INET;
    to->sin_port = htons(controlPort);
    to->sin_addr.s_addr = inet_addr("127.0.0.1");
    return s;
  }
  // The stream went on: no failure, and a frame comes; then it stops.
  void ExpectTheStreamWentOnAndStop(FrameReader* reader) {
    EXPECT_EQ(bucket_->Status(), CAMERA_STATUS_SUCCESS);
    std::shared_ptr<CFrameBuffer> frame;
    EXPECT_EQ(reader->GetFrame(&frame, 1000), 0);
    if (frame) reader->ReturnFrame(std::move(frame));
    bucket_->RemoveReader(reader);
    rig_.camera->StopCapture();
    rig_.camera->CloseStream();
  }

  qzt::ScopedStubSensorClass stub_;
  qzt::OpenRig rig_;
  std::shared_ptr<CFrameBucket> bucket_;
};

TEST_F(GigeStream, FramesOfTheSimulatedCameraArriveThroughTheDeviceLayer) {
  SensorInitParams p = StreamParams(1500, 1000);
  ASSERT_EQ(rig_.camera->OpenStream(bucket_->GetWriter(), &p), 0);
  EXPECT_EQ(p.mHeartbeatTimeoutMs, 5000);  // raised to the smallest time-out
  EXPECT_EQ(rig_.sim->Register(kRegHeartbeat), 5000u);
  ASSERT_EQ(rig_.camera->StartCapture(), 0);
  // The channel points at the host adapter's address, never at the broadcast.
  EXPECT_EQ(rig_.sim->Register(0x0D18), 0x7F000001u);
  FrameReader* reader = bucket_->AddReader();
  std::vector<uint8_t> expected(64 * 48);
  for (int i = 0; i < 5; ++i) {
    std::shared_ptr<CFrameBuffer> frame;
    ASSERT_EQ(reader->GetFrame(&frame, 1000), 0);
    EXPECT_EQ(frame->mReceivedSize, 64u * 48u);
    EXPECT_EQ(frame->mFrameHead.mWidth, 64);
    // The scene in rows of the width the FPGA was given.
    const qzsim::FrameLayout programmed{64, 48, 1};
    rig_.hardware->RenderFrame(expected.data(), expected.size(), frame->mFrameNumber, &programmed);
    EXPECT_EQ(std::memcmp(frame->Pixels(), expected.data(), expected.size()), 0) << frame->mFrameNumber;
    reader->ReturnFrame(std::move(frame));
  }
  EXPECT_EQ(rig_.camera->StopCapture(), 0);
  EXPECT_EQ(rig_.sim->Register(0x0D00), 0u);
  EXPECT_EQ(rig_.camera->CloseStream(), 0);
  EXPECT_EQ(rig_.camera->Receiver(), nullptr);
  bucket_->RemoveReader(reader);
}

TEST_F(GigeStream, HeartbeatLossWithAStreamReportsOnce) {
  int calls = 0;
  rig_.camera->SetDisconnectCallback(&Lost, &calls);
  rig_.sim->ScriptFaults({{1, GigeFault::kSilence, 0}});
  for (int i = 0; i < 3; ++i) rig_.camera->CheckHeartbeat(100);
  EXPECT_EQ(calls, 0);  // no stream: nothing
  EXPECT_EQ(rig_.camera->HeartbeatFailures(), 3);
  rig_.sim->ScriptFaults({});
  SensorInitParams p = StreamParams();
  ASSERT_EQ(rig_.camera->OpenStream(bucket_->GetWriter(), &p), 0);
  EXPECT_EQ(rig_.camera->HeartbeatFailures(), 3);
  rig_.sim->ScriptFaults({{1, GigeFault::kSilence, 0}});
  rig_.camera->CheckHeartbeat(0);  // the receiver's kind: never counted, but 3 are already there
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bucket_->Status(), CAMERA_STATUS_DEVICE_LOST);
  rig_.camera->CheckHeartbeat(100);
  rig_.camera->CheckHeartbeat(100);
  EXPECT_EQ(calls, 1);
  rig_.camera->CheckHeartbeat(100);
  EXPECT_EQ(calls, 2);
  rig_.sim->ScriptFaults({});
  EXPECT_EQ(rig_.camera->CheckHeartbeat(100), 0);
  EXPECT_EQ(rig_.camera->HeartbeatFailures(), 0);
  rig_.camera->SetDisconnectCallback(nullptr, nullptr);
}

// Model 200 renews the control privilege by writing it; the other models read it back
// and count a heartbeat that finds it gone as missed.
TEST(GigeHeartbeatMode, Model200WritesThePrivilegeTheOthersReadIt) {
  qzt::ScopedStubSensorClass stub("CIMX178");
  struct Row {
    uint32_t boardId;
    DeviceModelCode model;
    bool writes;
  } rows[] = {{0xAA310001, 200, true}, {0xAA310003, 201, false}, {0xAA320001, 205, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.model);
    qzt::OpenRig rig({.model = r.model, .boardId = r.boardId});
    ASSERT_TRUE(rig.Ready());
    ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
    ASSERT_EQ(rig.camera->GetModelCode(), r.model);
    rig.sim->SetRegister(gige::REG_CCP, 0);  // the privilege has lapsed
    EXPECT_EQ(rig.camera->CheckHeartbeat(100), 0);
    EXPECT_EQ(rig.sim->Register(gige::REG_CCP), r.writes ? gige::kCcpControlAccess : 0u);
    EXPECT_EQ(rig.camera->HeartbeatFailures(), r.writes ? 0 : 1);
    rig.camera->CloseDevice();
  }
}

// Another host floods the host's control port with datagrams longer than the GVCP
// buffer and with stray small ones: heartbeats still find their acknowledges, and
// the stream goes on.
TEST_F(GigeStream, FloodOnTheControlPortDoesNotEndTheStream) {
  FrameReader* reader = nullptr;
  const uint16_t controlPort = StreamAndFindControlPort(&reader);
  ASSERT_NE(controlPort, 0);

  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread flood([&] {
    sockaddr_in to;
    const int s = SocketOfAnotherSender(controlPort, &to);
    const std::vector<uint8_t> overLong(2000, 0xA5), stray(12, 0x5A);
    while (!stop) {
      const auto& d = (sent % 2 == 0) ? overLong : stray;
      sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
      ++sent;
      usleep(200);
    }
    close(s);
  });
  // Heartbeats, every one answered, until at least ten went out while the flood sent
  // more than fifty datagrams.
  int checks = 0;
  int good = 0;
  const bool flooded = qzt::WaitUntil(
      [&] {
        ++checks;
        good += rig_.camera->CheckHeartbeat(100) == 0 && rig_.camera->HeartbeatFailures() == 0 ? 1 : 0;
        return checks >= 10 && sent.load() > 50;
      },
      qzt::kWaitBound, std::chrono::milliseconds(20));
  stop = true;
  flood.join();
  EXPECT_TRUE(flooded) << sent.load();
  EXPECT_EQ(good, checks);
  ExpectTheStreamWentOnAndStop(reader);
}

// A sender that is not the camera floods the control socket with small datagrams at
// about 70,000 a second (paced, for about three seconds at most, from another loopback
// address): they are dropped before they reach the socket's queue, so every heartbeat
// in that time gets its acknowledge at once and the stream goes on.
TEST_F(GigeStream, JunkFromAnotherSenderAtFullRateCostsNoHeartbeat) {
  FrameReader* reader = nullptr;
  const uint16_t controlPort = StreamAndFindControlPort(&reader);
  ASSERT_NE(controlPort, 0);

  constexpr int kRatePerSecond = 70000;
  constexpr int kMaxDatagrams = 3 * kRatePerSecond;
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread flood([&] {
    sockaddr_in to;
    const int s = SocketOfAnotherSender(controlPort, &to);
    // Shaped like acknowledges, so nothing but their sender tells them apart.
    uint8_t junk[12] = {0x00, 0x00, 0x00, 0x81, 0x00, 0x04, 0x00, 0x01, 0, 0, 0, 2};
    const auto start = std::chrono::steady_clock::now();
    while (!stop && sent < kMaxDatagrams) {
      // Paced: as many as the rate allows by now, then a millisecond's pause.
      const auto elapsed = std::chrono::steady_clock::now() - start;
      const int due = static_cast<int>(
          std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * kRatePerSecond / 1000000);
      for (; sent < due && sent < kMaxDatagrams; ++sent) {
        junk[7] = static_cast<uint8_t>(sent.load());
        sendto(s, junk, sizeof(junk), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
      }
      usleep(1000);
    }
    close(s);
  });
  int good = 0, beats = 0;
  while (sent < kMaxDatagrams * 9 / 10) {
    ++beats;
    good += rig_.camera->CheckHeartbeat(100) == 0 && rig_.camera->HeartbeatFailures() == 0 ? 1 : 0;
    usleep(50000);
  }
  stop = true;
  flood.join();
  EXPECT_GE(beats, 5);
  EXPECT_EQ(good, beats);
  ExpectTheStreamWentOnAndStop(reader);
}

// A camera whose stream source port register reads 0 gives no port: the stream opens
// without the path-opening packet (which cannot go to port 0) and frames arrive.
TEST(GigeStreamSourcePort, ZeroMeansNotGiven) {
  qzt::ScopedStubSensorClass stub("CIMX178");
  qzt::OpenRigOptions o;
  o.streamSourcePort = 0;
  qzt::OpenRig rig(o);
  ASSERT_TRUE(rig.Ready());
  ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
  rig.hardware->SetFpgaRegister(6, 64);
  rig.hardware->SetFpgaRegister(7, 48);
  rig.hardware->SetFpgaRegister(8, 0x01080000);
  rig.hardware->SetFpgaRegister(14, 64 * 48);
  auto bucket = std::make_shared<CFrameBucket>(6);
  SensorInitParams p = StreamParams(1500);
  ASSERT_EQ(rig.camera->OpenStream(bucket->GetWriter(), &p), 0);
  ASSERT_EQ(rig.camera->StartCapture(), 0);
  FrameReader* reader = bucket->AddReader();
  std::shared_ptr<CFrameBuffer> frame;
  EXPECT_EQ(reader->GetFrame(&frame, 1000), 0);
  if (frame) {
    EXPECT_EQ(frame->mReceivedSize, 64u * 48u);
    reader->ReturnFrame(std::move(frame));
  }
  bucket->RemoveReader(reader);
  rig.camera->CloseDevice();
}

// Heartbeats sent to the camera so far: reads of its control-privilege register.
size_t Heartbeats(const qzsim::SimGigeCamera& sim) {
  size_t n = 0;
  for (const auto& r : sim.Requests()) {
    if (r.command == 0x0080 && r.payload == std::vector<uint8_t>{0, 0, 0x0A, 0}) ++n;
  }
  return n;
}

// On the test's clock: the heartbeat timer runs every 3000 ms from the open, and every
// heartbeat time-out minus 2000 ms once a stream set its own; a healthy camera gets a
// heartbeat at each of those times and none in between. Each check that none came
// waits for a whole pass of the timer service after the clock moved.
TEST(GigeHeartbeatCadence, TheTimerFollowsTheTimeOutLess2000Ms) {
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  qzt::ScopedStubSensorClass stub("CIMX178");
  qzt::OpenRig rig;
  ASSERT_TRUE(rig.Ready());
  qzt::TimerPasses passes(GetTimerMng());
  ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
  rig.sim->ClearRequests();
  struct Step {
    int advanceMs;
    size_t heartbeats;
  };
  auto run = [&](const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.advanceMs);
      clock.Advance(std::chrono::milliseconds(step.advanceMs));
      ASSERT_TRUE(qzt::WaitUntil([&] { return Heartbeats(*rig.sim) >= step.heartbeats; }));
      ASSERT_TRUE(passes.WaitForWholePass());
      EXPECT_EQ(Heartbeats(*rig.sim), step.heartbeats);
    }
  };
  run({{2999, 0}, {1, 1}, {2999, 1}, {1, 2}});

  auto bucket = std::make_shared<CFrameBucket>(4);
  SensorInitParams p = StreamParams(1500, 20000);
  ASSERT_EQ(rig.camera->OpenStream(bucket->GetWriter(), &p), 0);
  EXPECT_EQ(rig.sim->Register(kRegHeartbeat), 20000u);
  rig.sim->ClearRequests();
  run({{17999, 0}, {1, 1}, {17999, 1}, {1, 2}});
  EXPECT_EQ(rig.camera->HeartbeatFailures(), 0);
  EXPECT_EQ(rig.Ccp(), 2u);  // the camera still holds our control privilege
  EXPECT_EQ(bucket->Status(), 0);
  rig.camera->CloseDevice();
}

struct ProbeRow {
  uint32_t mtu;
  int packetSize;
};

class GigeProbe : public ::testing::TestWithParam<ProbeRow> {};

TEST_P(GigeProbe, PacketSizeFollowsThePathMtu) {
  qzt::ScopedStubSensorClass stub("CIMX178");
  qzt::OpenRigOptions o;
  o.mtu = GetParam().mtu;
  qzt::OpenRig rig(o);
  ASSERT_TRUE(rig.Ready());
  ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
  auto bucket = std::make_shared<CFrameBucket>(4);
  SensorInitParams p = StreamParams(9000);
  ASSERT_EQ(rig.camera->OpenStream(bucket->GetWriter(), &p), 0);
  int size = 0;
  EXPECT_EQ(rig.camera->GetPacketSize(&size), 0);
  EXPECT_EQ(size, GetParam().packetSize);
  EXPECT_EQ(rig.camera->GetPacketSize(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  rig.camera->CloseDevice();
}

INSTANTIATE_TEST_SUITE_P(Mtu, GigeProbe,
                         ::testing::Values(ProbeRow{9000, 9000}, ProbeRow{4000, 4000}, ProbeRow{1500, 1500}));

TEST(GigeNetConfig, ReadBackAndStrictParsing) {
  qzt::OpenRig rig;
  ASSERT_TRUE(rig.Ready());
  ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
  GigeNetInfo info;
  ASSERT_EQ(rig.camera->GetNetworkConfig(&info), 0);
  EXPECT_STREQ(info.mCameraIp, "127.0.0.2");
  EXPECT_STREQ(info.mCameraMask, "255.0.0.0");
  EXPECT_STREQ(info.mAdapterDescription, "lo");
  EXPECT_STREQ(info.mAdapterIp, "127.0.0.1");
  EXPECT_EQ(info.mPersistentIp, 1u);
  EXPECT_EQ(info.mCameraMac[5], 2);  // the rig gives the camera its last octet

  struct Row {
    const char* ip;
    const char* mask;
    const char* gateway;
  } bad[] = {{"abc", "255.0.0.0", "0.0.0.0"},         {"255.255.255.255", "255.0.0.0", "0.0.0.0"},
             {"224.0.0.1", "255.0.0.0", "0.0.0.0"},   {"0.0.0.0", "255.0.0.0", "0.0.0.0"},
             {"127.0.0.60", "255.0.0", "0.0.0.0"},    {"127.0.0.60", "255.0.0.0", "gw"},
             {"127.0.0.060x", "255.0.0.0", "0.0.0.0"}, {"", "255.0.0.0", "0.0.0.0"}};
  for (const Row& r : bad) {
    GigeNetInfo set = info;
    std::snprintf(set.mCameraIp, sizeof(set.mCameraIp), "%s", r.ip);
    std::snprintf(set.mCameraMask, sizeof(set.mCameraMask), "%s", r.mask);
    std::snprintf(set.mCameraGateway, sizeof(set.mCameraGateway), "%s", r.gateway);
    EXPECT_EQ(rig.camera->SetNetworkConfig(&set), CAMERA_STATUS_BAD_ARGUMENT) << r.ip << " " << r.mask << " " << r.gateway;
  }
  GigeNetInfo unterminated = info;
  std::memset(unterminated.mCameraIp, '1', sizeof(unterminated.mCameraIp));
  EXPECT_EQ(rig.camera->SetNetworkConfig(&unterminated), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(rig.sim->CurrentIp(), inet_addr("127.0.0.2"));  // nothing was forced

  GigeNetInfo set = info;
  std::snprintf(set.mCameraIp, sizeof(set.mCameraIp), "127.0.0.60");
  ASSERT_EQ(rig.camera->SetNetworkConfig(&set), 0);
  EXPECT_EQ(rig.sim->CurrentIp(), inet_addr("127.0.0.60"));
  EXPECT_EQ(rig.camera->ControlEndpoint().to_string(), "127.0.0.60");
  EXPECT_TRUE(rig.camera->IsAlive());
  rig.camera->CloseDevice();
}

TEST(GigeDeviceInfo, SocketCameraReportsTheSerialTail) {
  qzt::OpenRig rig;  // serial GE000A1F
  DeviceInfo info{};
  ASSERT_EQ(rig.camera->GetDeviceInfo(&info, nullptr), 0);
  EXPECT_EQ(info.mDriverWord, 0x1Fu);
}

// IP repair with a fake ARP table and the scripted prompt: the camera sits at an
// address that does not answer; the repair moves it into the adapter's upper half.
class GigeRepair : public ::testing::Test {
 protected:
  void UseNet(std::vector<qz::net::FakeArpRow> arp, int defaultResult, const char* mask = "255.255.255.0") {
    qz::net::NetAdapter lo;
    lo.index = 1;
    lo.name = "lo";
    lo.type = qz::net::ADAPTER_TYPE_ETHERNET;
    lo.addresses = {{inet_addr("127.0.0.1"), inet_addr(mask)}};
    net_.SetAdapters({lo});
    net_.SetArpTable(std::move(arp), defaultResult);
  }
  qz::net::FakeNet net_;
  qz::net::ScopedNetProvider scoped_{net_};
};

TEST_F(GigeRepair, MovesTheCameraToTheFirstFreeAddress) {
  UseNet({{0, inet_addr("127.0.0.128"), qz::net::ARP_ANSWERED, {}}, {0, inet_addr("127.0.0.129"), 31, {}}},
         qz::net::ARP_NO_ANSWER);
  qzt::ScopedIpConfigAnswer yes(AddressRepairPrompt::kYes);
  qzt::OpenRigOptions o;
  o.ip = "127.5.0.2";
  qzt::OpenRig rig(o);
  ASSERT_TRUE(rig.Ready());
  rig.sim->ScriptFaults({{1, GigeFault::kSilence, 9}});  // the three reachability checks go unanswered
  ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
  EXPECT_EQ(yes.TimesAsked(), 1);
  EXPECT_EQ(rig.sim->CurrentIp(), inet_addr("127.0.0.130"));
  EXPECT_EQ(rig.camera->ControlEndpoint().to_string(), "127.0.0.130");
  std::vector<uint32_t> targets;
  for (const auto& p : net_.Probes()) {
    EXPECT_EQ(p.source, inet_addr("127.0.0.1"));
    targets.push_back(p.target);
  }
  EXPECT_EQ(targets, (std::vector<uint32_t>{inet_addr("127.0.0.128"), inet_addr("127.0.0.129"),
                                            inet_addr("127.0.0.130"), inet_addr("127.0.0.130")}));
  EXPECT_EQ(rig.Ccp(), 2u);
  rig.camera->CloseDevice();
}

// Loopback admitted as an adapter, with its /8: its upper half is 8.4 million
// addresses, and ARP cannot be sent on it. The search stops at the first probe that
// says so, traced, and the camera keeps its address; a failure to receive goes on.
TEST_F(GigeRepair, AnAdapterThatCannotSendArpEndsTheSearchAtOnce) {
  struct Case {
    int result;
    const char* trace;
  } cases[] = {{qz::net::ARP_NOT_SUPPORTED, "Send ARP failed, ret = 50\r\n"},
               {qz::net::ARP_BAD_SOURCE, "Send ARP failed, ret = 87\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    UseNet({}, c.result, "255.0.0.0");
    qzt::ScopedIpConfigAnswer yes(AddressRepairPrompt::kYes);
    qzt::OpenRigOptions o;
    o.ip = "127.5.0.2";
    qzt::OpenRig rig(o);
    ASSERT_TRUE(rig.Ready());
    rig.sim->ScriptFaults({{1, GigeFault::kSilence, 9}});
    const size_t before = net_.Probes().size();
    qz::debugout::CapturingSink traces;
    const uint8_t tracing = DebugTraceEnabled.exchange(1);
    const int status = rig.camera->OpenDevice(nullptr);
    DebugTraceEnabled = tracing;
    ASSERT_EQ(status, 0);  // the camera answers again at its own address
    EXPECT_EQ(yes.TimesAsked(), 1);
    EXPECT_EQ(yes.SearchesRun(), 1) << "the search runs where the prompt says";
    const auto probes = net_.Probes();
    ASSERT_EQ(probes.size(), before + 1);
    EXPECT_EQ(probes[before].target, inet_addr("127.128.0.0"));  // the first of the upper half
    const std::vector<std::string> lines = traces.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(c.trace)), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string("ARP cannot be sent on this adapter, the camera IP stays as it is\r\n")),
              lines.end());
    EXPECT_EQ(rig.sim->CurrentIp(), inet_addr("127.5.0.2"));
    rig.camera->CloseDevice();
  }
}

TEST_F(GigeRepair, FullSubnetOrNoSaysNothingIsForced) {
  UseNet({}, qz::net::ARP_ANSWERED);
  {
    qzt::ScopedIpConfigAnswer yes(AddressRepairPrompt::kYes);
    qzt::OpenRigOptions o;
    o.ip = "127.5.0.2";
    qzt::OpenRig rig(o);
    rig.sim->ScriptFaults({{1, GigeFault::kSilence, 9}});
    ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);  // the camera answers again at its address
    EXPECT_EQ(net_.Probes().size(), 127u);
    EXPECT_EQ(rig.sim->CurrentIp(), inet_addr("127.5.0.2"));
    rig.camera->CloseDevice();
  }
  UseNet({}, qz::net::ARP_NO_ANSWER);
  const size_t before = net_.Probes().size();
  qzt::ScopedIpConfigAnswer no(AddressRepairPrompt::kNo);
  qzt::OpenRigOptions o;
  o.ip = "127.5.0.2";
  qzt::OpenRig rig(o);
  rig.sim->ScriptFaults({{1, GigeFault::kSilence, 9}});
  ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
  EXPECT_EQ(no.TimesAsked(), 1);
  EXPECT_EQ(net_.Probes().size(), before);
  EXPECT_EQ(rig.sim->CurrentIp(), inet_addr("127.5.0.2"));
  rig.camera->CloseDevice();
}

}  // namespace
