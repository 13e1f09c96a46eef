// camtool run as a user runs it: streaming a simulated GigE camera served by the
// qzcam-sim daemon on loopback, and refusing output targets it must not replace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/usb_bus.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/camera_control_internals.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/fixtures/wait_until.h"
#include "tests/tools/tool_runner.h"

namespace {

std::string Env(const std::string& sim) { return "QZCAM_SIM='" + sim + "' QZCAM_GIGE_ADAPTERS=lo "; }

// Everything the tools write (the daemon's log, the cameras' settings folder, the
// outputs) lies in a folder of the test's own, removed with it; the tools inherit
// HOME and XDG_CONFIG_HOME pointing into it.
class CamtoolStream : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.Ok()); }
  qzt::ScopedTempDir temp_{"qzcam-camtool"};
  qzt::ScopedEnv home_{"HOME", temp_.Path().c_str()};
  qzt::ScopedEnv configHome_{"XDG_CONFIG_HOME", (temp_.Path() + "/config").c_str()};
};

TEST_F(CamtoolStream, GigeCameraShowsItsSensor) {
  const std::string log = temp_.File("gige_sim.log");
  qzt::BackgroundTool sim(qzt::ToolPath("qzcam-sim"), {"--camera", "gige:imx290:201:SIMG1", "--seconds", "120"},
                          log);
  ASSERT_TRUE(sim.WaitFor("at 127.0.0.2")) << sim.Log();
  // Discovery listens for a bounded time; on a loaded machine one pass can end before the
  // daemon's answer is read, so a "not found" run is tried again a few times.
  qzt::ToolResult r;
  for (int attempt = 0; attempt < 5; ++attempt) {
    r = qzt::RunTool(Env("gige:imx290:201:SIMG1") + qzt::ToolPath("camtool") + " stream --camera SIMG1 --frames 2");
    if (r.output.find("no camera SIMG1 found") == std::string::npos) break;
  }
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("camera SIMG1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("sensor IMX290"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("sensor ?"), std::string::npos) << r.output;
  // The daemon ends on SIGTERM.
  EXPECT_EQ(sim.Stop(), 0);
}

// The save replaces its target by a rename: only a regular file may be replaced.
TEST_F(CamtoolStream, OutputThatIsNotARegularFileIsRefusedAndLeftAsItWas) {
  const std::filesystem::path dir = temp_.File("outputs");
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "target.raw") << "keep";
  std::filesystem::create_symlink(dir / "target.raw", dir / "link.raw");
  ASSERT_EQ(::mkfifo((dir / "fifo.raw").c_str(), 0600), 0);
  const bool device = ::mknod((dir / "device.raw").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;  // as /dev/null

  struct Case {
    std::string name;
    const char* kind;
  };
  std::vector<Case> cases = {{"folder", "a folder"}, {"link.raw", "a symbolic link"}, {"fifo.raw", "a pipe"}};
  if (device) cases.push_back({"device.raw", "a device"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path target = dir / c.name;
    struct stat before {};
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);
    const qzt::ToolResult r = qzt::RunTool(Env("usb:imx178:110:SIM0001") + qzt::ToolPath("camtool") +
                                           " stream --frames 1 --output '" + target.string() + "'");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find(std::string("it is ") + c.kind + ", not a regular file"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("streaming"), std::string::npos) << r.output;  // refused before any camera
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  std::ifstream kept(dir / "target.raw");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");

  // A regular file (or a new name) is written.
  const qzt::ToolResult ok = qzt::RunTool(Env("usb:imx178:110:SIM0001") + qzt::ToolPath("camtool") +
                                          " stream --frames 1 --output '" + (dir / "target.raw").string() + "'");
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  EXPECT_GT(std::filesystem::file_size(dir / "target.raw"), 4u);
}

// The camera's stored parameters hold a custom region with a software resize,
// saved by the camera control itself (the camera opened here in the test, on
// the same simulated camera camtool then opens). A resize far beyond the sensor
// is not made: camtool streams the region at its own size; one inside it is
// made.
// Names up to the file system's longest are written, and nothing is left beside
// them: the temporary's name fits too.
TEST_F(CamtoolStream, OutputNamesOfTheLongestLengthAreWritten) {
  const std::filesystem::path dir = temp_.File("long");
  std::filesystem::create_directories(dir);
  for (const size_t length : {size_t{240}, size_t{250}, size_t{255}}) {
    SCOPED_TRACE(length);
    const std::filesystem::path target = dir / (std::string(length - 4, 'n') + ".raw");
    const qzt::ToolResult r = qzt::RunTool(Env("usb:imx178:110:SIM0001") + qzt::ToolPath("camtool") +
                                           " stream --frames 1 --output '" + target.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(std::filesystem::is_regular_file(target)) << r.output;
    EXPECT_GT(std::filesystem::file_size(target), 4u);
    std::filesystem::remove(target);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
}

// The camera's stored parameters hold a custom region of 1024 x 768 with a software
// resize, saved by the camera control itself (the camera opened here in the test, on
// the same simulated camera camtool then opens). A resize far beyond the sensor is
// not made: camtool streams the region at its own size; one inside it is made.
TEST_F(CamtoolStream, AStoredResizeBeyondTheSensorStreamsTheRegionAtItsOwnSize) {
  qzt::TempConfigHome home;  // camtool inherits it
  const struct {
    int32_t regionWidth, regionHeight;
    int32_t width, height;
    const char* frameLine;
    const char* told;  // the one line on stderr, or null for none
  } cases[] = {
      {1024, 768, 2000000000, 2000000000, "  1024x768    786432 bytes",
       "The resize to 2000000000x2000000000 does not fit this camera; it was cleared (stored in "},
      {1024, 768, 512, 384, "  512x384    196608 bytes", nullptr},
      // An enlargement within the sensor's sizes is made, as the viewer makes
      // it: the frame handed out is the control's, larger than the one
      // received.
      {640, 480, 3072, 2048, "  3072x2048   6291456 bytes", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameLine);
    {
      qzsim::SimUsbBus bus;
      qz::usbdrv::ScopedBackend backend{bus};
      qzsim::SimUsbCameraConfig config;
      config.serial = "SIM0001";
      config.model = 110;
      config.sensorType = 17;
      config.fpgaLoaded = true;
      ASSERT_NE(bus.Attach(config), nullptr);
      WQCameraMgr manager;
      int count = 0;
      ASSERT_EQ(manager.CameraEnumerateDevice(&count), 0);
      ASSERT_EQ(count, 1);
      CameraObject* camera = nullptr;
      ASSERT_EQ(manager.CameraDevInit(&camera, 0), 0);
      auto* control = dynamic_cast<CameraControl*>(camera);
      ASSERT_NE(control, nullptr);
      {
        std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*control));
        ResolutionEntry& region = CameraControlInternals::Parameters(*control).mCustomResolution;
        region = ResolutionEntry{};
        region.mIndex = 255;
        region.mSensorWidth = region.mWidth = c.regionWidth;
        region.mSensorHeight = region.mHeight = c.regionHeight;
        region.mResizeWidth = c.width;
        region.mResizeHeight = c.height;
        CameraControlInternals::Parameters(*control).mImage.mResolutionIndex = 255;
        // Bayer GRBG8: the resize applies to 8-bit frames
        CameraControlInternals::Parameters(*control).mRawMediaType = 0x01080008;
      }
      ASSERT_EQ(control->CameraSaveParameter(0), 0);
      EXPECT_EQ(manager.CameraDevUnInit(camera), 0);
    }
    const qzt::ToolResult r =
        qzt::RunTool(Env("usb:imx178:110:SIM0001") + qzt::ToolPath("camtool") + " stream --frames 2");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(c.frameLine), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("bad_alloc"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(" -"), std::string::npos) << r.output;  // no negative size
    EXPECT_EQ(r.output.find("is short"), std::string::npos) << r.output;
    if (c.told != nullptr) {
      const size_t at = r.output.find(c.told);
      EXPECT_NE(at, std::string::npos) << r.output;
      EXPECT_EQ(r.output.find(c.told, at + 1), std::string::npos) << r.output;  // once
    } else {
      EXPECT_EQ(r.output.find("was cleared"), std::string::npos) << r.output;
    }
  }
}

// Without QZCAM_SIM camtool sees only the cameras that are really there (here,
// in a network namespace with no GigE adapter allowed and no USB backend, none
// at all).
TEST_F(CamtoolStream, WithoutTheSimulationSettingNoSimulatedCameraIsAttached) {
  for (const char* command : {" list", " stream --frames 1"}) {
    SCOPED_TRACE(command);
    const qzt::ToolResult r = qzt::RunTool("env -u QZCAM_SIM " + qzt::ToolPath("camtool") + command);
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("no camera"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("SIM0001"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("streaming"), std::string::npos) << r.output;
  }
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Frame lines after the n-th occurrence of `marker`.
size_t FramesAfter(const std::string& log, const std::string& marker, size_t n) {
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    at = log.find(marker, at);
    if (at == std::string::npos) return 0;
    at += marker.size();
  }
  return Count(log.substr(at), "\nframe ");
}

// The simulator serving the camera is stopped and started again, at once or
// after a pause, five times in a row: each time the stack finds the camera
// lost, reconnects it and the stream goes on; camtool says so, keeps streaming,
// and ends on Ctrl+C.
TEST_F(CamtoolStream, StreamsOnThroughSimulatorRestarts) {
  constexpr const char* kEntry = "gige:imx290:201:SIMG1";
  qzt::ScopedEnv sim("QZCAM_SIM", kEntry);
  qzt::ScopedEnv adapters("QZCAM_GIGE_ADAPTERS", "lo");
  auto StartSim = [&](int round) {
    auto tool = std::make_unique<qzt::BackgroundTool>(qzt::ToolPath("qzcam-sim"),
                                                      std::vector<std::string>{"--camera", kEntry, "--seconds", "300"},
                                                      temp_.File("sim" + std::to_string(round) + ".log"));
    EXPECT_TRUE(tool->WaitFor("at 127.0.0.2")) << tool->Log();
    return tool;
  };
  std::unique_ptr<qzt::BackgroundTool> daemon = StartSim(0);
  qzt::BackgroundTool camtool(qzt::ToolPath("camtool"),
                              {"stream", "--camera", "SIMG1", "--frames", "1000000", "--size", "640x480"},
                              temp_.File("camtool.log"));
  // The first discovery pass may miss a daemon that started just before it.
  ASSERT_TRUE(qzt::WaitUntil([&] { return Count(camtool.Log(), "\nframe ") >= 3; }, std::chrono::seconds(60),
                             std::chrono::milliseconds(50)))
      << camtool.Log();

  const int pausesMs[] = {0, 3000, 0, 3500, 0};
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    daemon.reset();  // SIGTERM, and waited for
    std::this_thread::sleep_for(std::chrono::milliseconds(pausesMs[round - 1]));
    daemon = StartSim(round);
    // Lost, reconnected, and frames again after that.
    ASSERT_TRUE(
        qzt::WaitUntil([&] { return FramesAfter(camtool.Log(), "is back after", static_cast<size_t>(round)) >= 3; },
                       std::chrono::seconds(60), std::chrono::milliseconds(50)))
        << camtool.Log();
    int code = -1;
    ASSERT_FALSE(camtool.Ended(0, &code)) << code << "\n" << camtool.Log();
  }
  const std::string log = camtool.Log();
  EXPECT_EQ(Count(log,
                  "camera SIMG1 lost: the camera stack is reconnecting "
                  "it; waiting up to "),
            5u)
      << log;
  EXPECT_EQ(log.find("failed (status"), std::string::npos) << log;

  // Ctrl+C ends it, the camera closed.
  ASSERT_EQ(::kill(camtool.Pid(), SIGINT), 0);
  int code = -1;
  ASSERT_TRUE(camtool.Ended(20000, &code)) << camtool.Log();
  EXPECT_EQ(code, 128 + SIGINT) << camtool.Log();
  EXPECT_NE(camtool.Log().find("interrupted after "), std::string::npos) << camtool.Log();
}

// A camera another program streams is refused with that reason, not a bare status.
TEST_F(CamtoolStream, ACameraOpenInAnotherProgramIsSaidToBe) {
  constexpr const char* kEntry = "gige:imx290:201:SIMG1";
  qzt::ScopedEnv sim("QZCAM_SIM", kEntry);
  qzt::ScopedEnv adapters("QZCAM_GIGE_ADAPTERS", "lo");
  qzt::BackgroundTool daemon(qzt::ToolPath("qzcam-sim"), {"--camera", kEntry, "--seconds", "120"},
                             temp_.File("sim.log"));
  ASSERT_TRUE(daemon.WaitFor("at 127.0.0.2")) << daemon.Log();
  qzt::BackgroundTool holder(qzt::ToolPath("camtool"),
                             {"stream", "--camera", "SIMG1", "--frames", "1000000", "--size", "640x480"},
                             temp_.File("holder.log"));
  ASSERT_TRUE(qzt::WaitUntil([&] { return Count(holder.Log(), "\nframe ") >= 2; }, std::chrono::seconds(60),
                             std::chrono::milliseconds(50)))
      << holder.Log();
  qzt::ToolResult r;
  for (int attempt = 0; attempt < 5; ++attempt) {
    r = qzt::RunTool(qzt::ToolPath("camtool") + " stream --camera SIMG1 --frames 2");
    if (r.output.find("no camera SIMG1 found") == std::string::npos) break;
  }
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("camtool stream: camera SIMG1 is open in another program"), std::string::npos) << r.output;
  ASSERT_EQ(::kill(holder.Pid(), SIGINT), 0);
  int code = -1;
  EXPECT_TRUE(holder.Ended(20000, &code)) << holder.Log();
}

// A camera that stays away ends the stream after its loss limit and the stated
// wait.
TEST_F(CamtoolStream, ACameraThatStaysAwayEndsTheStreamAfterTheStatedWait) {
  constexpr const char* kEntry = "gige:imx290:201:SIMG1";
  qzt::ScopedEnv sim("QZCAM_SIM", kEntry);
  qzt::ScopedEnv adapters("QZCAM_GIGE_ADAPTERS", "lo");
  auto daemon = std::make_unique<qzt::BackgroundTool>(qzt::ToolPath("qzcam-sim"),
                                                      std::vector<std::string>{"--camera", kEntry, "--seconds", "300"},
                                                      temp_.File("sim.log"));
  ASSERT_TRUE(daemon->WaitFor("at 127.0.0.2")) << daemon->Log();
  qzt::BackgroundTool camtool(
      qzt::ToolPath("camtool"),
      {"stream", "--camera", "SIMG1", "--frames", "1000000", "--size", "640x480", "--lost-wait", "2"},
      temp_.File("camtool.log"));
  ASSERT_TRUE(qzt::WaitUntil([&] { return Count(camtool.Log(), "\nframe ") >= 3; }, std::chrono::seconds(60),
                             std::chrono::milliseconds(50)))
      << camtool.Log();
  daemon.reset();
  const auto stopped = std::chrono::steady_clock::now();
  int code = -1;
  ASSERT_TRUE(camtool.Ended(60000, &code)) << camtool.Log();
  const auto waited = std::chrono::steady_clock::now() - stopped;
  EXPECT_EQ(code, 1) << camtool.Log();
  const std::string log = camtool.Log();
  EXPECT_NE(log.find("camera SIMG1 lost"), std::string::npos) << log;
  EXPECT_NE(log.find("camera SIMG1 delivered no frame for "), std::string::npos) << log;
  // Not before the loss limit (5 s) and the wait (2 s) are over.
  EXPECT_GE(waited, std::chrono::milliseconds(6500)) << log;
}

}  // namespace
