// The shipped libQZCameraDLL.so as a program loads it: it exports QZCameraGetProc
// and nothing else, the typed table binds through it, and a camera of the
// QZCAM_SIM setting streams and records through the ordinals into an AVI file
// that ffprobe reads with the right size, rate and frame count. (The library
// starts GigE discovery, so this runs in a private network namespace.)
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/shared/qz_camera_api.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/external_tool.h"

namespace {

using qz::testing::RunTool;
using qz::testing::ShellQuote;

std::string LibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&QZCameraGetProc), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

TEST(QzCameraDllLibrary, ExportsOnlyQZCameraGetProc) {
  const std::string path = LibraryPath();
  ASSERT_NE(path.find("libQZCameraDLL.so"), std::string::npos) << path;
  ASSERT_TRUE(qz::testing::HaveTool("nm"));
  const auto r = RunTool("nm -D --defined-only " + ShellQuote(path));
  ASSERT_EQ(r.exitCode, 0);
  std::set<std::string> functions;
  std::istringstream in(r.out);
  std::string address, kind, name;
  while (in >> address >> kind >> name) {
    if (kind == "T" || kind == "W") functions.insert(name);
  }
  EXPECT_EQ(functions, std::set<std::string>{"QZCameraGetProc"});
}

TEST(QzCameraDllLibrary, TheTableBindsThroughTheLoadedLibrary) {
  qz::app::QzCameraApi api;
  std::string message;
  ASSERT_TRUE(qz::app::LoadQzCameraApi(&api, &message)) << message;
  EXPECT_EQ(reinterpret_cast<void*>(api.CameraEnumerateDevice), QZCameraGetProc(1));
  EXPECT_EQ(reinterpret_cast<void*>(api.CameraStopRecord), QZCameraGetProc(171));
  char version[32] = {};
  ASSERT_EQ(api.CameraGetSdkVersion(version), 0);
  EXPECT_STRNE(version, "");
}

std::map<std::string, std::string> Probe(const std::string& path) {
  auto r = RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                   "stream=codec_name,width,height,duration,nb_read_frames -of default=nw=1 " +
                   ShellQuote(path));
  std::map<std::string, std::string> kv;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  kv["exit"] = std::to_string(r.exitCode);
  return kv;
}

// The capture turn of the programs' camera views: statistic, frame, data,
// processing to BGR8, overlay, recording, release.
TEST(QzCameraDllLibrary, ARecordingThroughOrdinals169To171PassesFfprobe) {
  ASSERT_TRUE(qz::testing::HaveTool("ffprobe"));
  setenv("QZCAM_SIM", "usb:imx178:110:LIB0001", 1);
  unsetenv("QZCAM_GIGE_ADAPTERS");
  qzt::TempConfigHome home;
  qz::app::QzCameraApi api;
  std::string message;
  ASSERT_TRUE(qz::app::LoadQzCameraApi(&api, &message)) << message;

  int count = 0;
  ASSERT_EQ(api.CameraEnumerateDevice(&count), 0);
  ASSERT_EQ(count, 1);
  DeviceInfo info{};
  ASSERT_EQ(api.CameraGetDeviceInfo(0, &info), 0);
  EXPECT_STREQ(info.mSerialNumber, "LIB0001");
  int handle = -1;
  ASSERT_EQ(api.CameraDevInitBySn(&handle, "LIB0001"), 0);
  ASSERT_GE(handle, 1);
  int width = 0;
  int height = 0;
  ASSERT_EQ(api.CameraGetImageSize(handle, &width, &height), 0);
  // The shipped library carries the configuration dialog: the settings commands'
  // first two steps succeed (no Qt application runs here, so nothing is shown).
  EXPECT_EQ(api.CameraSetConfigPages(handle, 0xFFFFFF, 0), 0);
  EXPECT_EQ(api.CameraCreateConfigDialog(handle), 0);
  ASSERT_EQ(api.CameraSetIspOutFormat(handle, CAMERA_MEDIA_TYPE_BGR8), 0);
  const std::string path = home.Path() + "/LIB0001_20240102030405.avi";
  EXPECT_EQ(api.CameraStartRecord(handle, path.c_str(), 0, 1000000, 0), -6);
  const auto beforeStart = std::chrono::steady_clock::now();
  ASSERT_EQ(api.CameraStartRecord(handle, path.c_str(), 0, 1000000, 12), 0);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(api.CameraPlay(handle), 0);

  std::vector<uint8_t> storage(static_cast<size_t>(width) * height * 4);
  const int kFrames = 7;
  int recorded = 0;
  int lent = 0;
  int released = 0;
  for (int turn = 0; turn < 200 && recorded < kFrames; ++turn) {
    CameraFrameStatistic statistic{};
    ASSERT_EQ(api.CameraGetFrameStatistic(handle, &statistic), 0);
    void* frame = nullptr;
    if (api.CameraGetRawFrame(handle, &frame, 1000) != 0) continue;
    ++lent;
    FrameHead head{};
    uint8_t* pixels = api.CameraGetFrameData(handle, frame, &head);
    ASSERT_NE(pixels, nullptr);
    if (api.CameraProcessFrame(handle, &head, pixels, storage.data()) == 0 &&
        head.mMediaType == CAMERA_MEDIA_TYPE_BGR8) {
      EXPECT_EQ(api.CameraDrawOverlay(handle, storage.data(), &head), 0);
      ASSERT_EQ(api.CameraRecordFrame(handle, storage.data(), &head), 0);
      ++recorded;
    }
    if (api.CameraReleaseRawFrame(handle, frame) == 0) ++released;
  }
  EXPECT_EQ(released, lent);
  ASSERT_EQ(recorded, kFrames);
  CameraFrameStatistic statistic{};
  ASSERT_EQ(api.CameraGetFrameStatistic(handle, &statistic), 0);
  EXPECT_EQ(statistic.mHandedOut, static_cast<uint32_t>(lent));
  const auto beforeStop = std::chrono::steady_clock::now();
  ASSERT_EQ(api.CameraStopRecord(handle), 0);
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(api.CameraPause(handle), 0);
  EXPECT_EQ(api.CameraDevUnInit(handle), 0);

  const auto probe = Probe(path);
  EXPECT_EQ(probe.at("exit"), "0");
  EXPECT_EQ(probe.at("codec_name"), "rawvideo");
  EXPECT_EQ(probe.at("width"), std::to_string(width));
  EXPECT_EQ(probe.at("height"), std::to_string(height));
  // The file plays for as long as it was recorded (between the library's start
  // and stop), not 7 frames at the 12 fps asked for.
  const double seconds = std::stod(probe.at("duration"));
  EXPECT_GE(seconds, std::chrono::duration<double>(beforeStop - started).count() - 0.001);
  EXPECT_LE(seconds, std::chrono::duration<double>(stopped - beforeStart).count() + 0.001);
  EXPECT_EQ(probe.at("nb_read_frames"), std::to_string(kFrames));
}

}  // namespace
