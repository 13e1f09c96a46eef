// The measurement program's cameras and video devices without windows: frame
// buffers that grow only, frame rates across counter resets, reserved unique
// file names, the SDK camera view's capture thread on a camera library of the
// test's own, and the video-device road (graph build, frame path, AVI files
// checked with ffprobe, rollover), and the device lists with distinct names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "apps/measurement/video/avi_recorder.h"
#include "apps/measurement/video/avi_writer.h"
#include "apps/measurement/video/buffer_wrap.h"
#include "apps/measurement/video/capture_file_names.h"
#include "apps/measurement/video/ds_capture.h"
#include "apps/measurement/video/frame_rate.h"
#include "apps/shared/pseudo_path.h"
#include "apps/measurement/video/video_camera.h"
#include "apps/measurement/video/video_document_open.h"
#include "apps/measurement/video/video_grab.h"
#include "platform/capture/capture_system.h"
#include "platform/clock/clock.h"
#include "platform/capture/pattern_backend.h"
#include "tests/apps/measurement/fake_camera_api.h"
#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace quantora;
using qz::testing::RunTool;
using qz::testing::ShellQuote;

// Runs ffprobe on the first video stream with frame counting, so the whole file is decoded; nw=1
// prints bare "key=value" lines. Each line is split at its first '=', and the tool's exit code is
// stored under "exit", so callers check it before trusting the other values; a key that is absent
// reads as an empty string.
std::map<std::string, std::string> Probe(const std::string& path) {
  auto r = RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                   "stream=codec_name,width,height,r_frame_rate,nb_read_frames,pix_fmt -of default=nw=1 " +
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

// Full paths of every entry in folder, sorted because directory_iterator's order is unspecified;
// the folder must exist, or directory_iterator throws.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// ---- buffers, rates, names ----

TEST(BufferWrap, GrowsInWholePagesAndNeverForAFrameThatFits) {
  CBufferWrap b;
  EXPECT_EQ(b.Capacity(), 0u);
  ASSERT_TRUE(b.Reserve(641 * 481 * 4));
  // Capacity rounds up to whole 4096-byte pages: 641 × 481 × 4 = 1,233,284 bytes needs 302 pages,
  // so 1,236,992 bytes.
  EXPECT_EQ(b.Capacity(), (641u * 481 * 4 + 4095) / 4096 * 4096);
  const uint8_t* storage = b.Data();
  ASSERT_TRUE(b.Reserve(100));
  ASSERT_TRUE(b.Reserve(b.Capacity()));
  // Reserving 100 bytes or exactly the capacity keeps the same storage.
  EXPECT_EQ(b.Data(), storage);  // no new storage for a smaller or equal frame
  EXPECT_EQ(b.Capacity(), (641u * 481 * 4 + 4095) / 4096 * 4096);

  CFrameQueues q;
  // The queues start with five free buffers; a buffer taken and pushed for display stays out of
  // the free count until ReturnFree, and an empty display queue gives nullptr.
  EXPECT_EQ(q.FreeCount(), 5u);
  auto first = q.TakeFree();
  q.PushDisplay(first);
  EXPECT_EQ(q.FreeCount(), 4u);
  EXPECT_EQ(q.TakeDisplay(), first);
  EXPECT_EQ(q.TakeDisplay(), nullptr);
}

TEST(FrameRate, ACounterThatWentDownIsAResetAndNoRateIsNegativeOrHuge) {
  struct Step {
    uint64_t now;
    uint64_t counter;
    bool reported;
    float rate;
  };
  // Tracing it: 1000 starts the period; at 2000 the counter has risen by 30 in 1000 ms, giving 30,
  // with no wrap at 2^32 because the counter is 64-bit; at 3000 the counter fell to 10, taken as a
  // reset, giving 10; at 6000, 40 frames over 2000 ms give 20.
  const Step steps[] = {
      {1000, 4294967290u, false, 0},  // first reading starts the period
      {1500, 4294967295u, false, 0},  // not a second yet
      {2000, 4294967295u + 25ull, true, 30},  // 64-bit difference across 2^32
      {3000, 10, true, 10},           // reopened: 10 frames since the reset
      {4000, 10, true, 0},
      {6000, 50, true, 20},
  };
  CFrameRateMeter meter;
  for (const Step& s : steps) {
    float rate = -1;
    EXPECT_EQ(meter.Sample(s.now, s.counter, &rate), s.reported) << s.now;
    if (s.reported) {
      EXPECT_FLOAT_EQ(rate, s.rate) << s.now;
    }
  }
  struct RateCase {
    double measured, nominal;
    int avi;
  };
  // The rate is truncated (29.97 gives 29); a measured rate below 1, zero, negative or NaN falls
  // back to the nominal rate, and the result is never below 1.
  const RateCase cases[] = {{29.97, 30, 29}, {0.5, 25, 25}, {0, 0, 1}, {0.2, 0.5, 1}, {-3, -1, 1}, {NAN, 15, 15}};
  for (const RateCase& c : cases) EXPECT_EQ(AviFrameRate(c.measured, c.nominal), c.avi) << c.measured;
}

TEST(CaptureFileNames, EqualNamesInOneSecondAreReservedApartAndMissingFoldersMade) {
  qzt::ScopedTempDir dir("names");
  ASSERT_TRUE(dir.Ok());
  const std::time_t when = 1700000000;
  std::string error;
  const std::string folder = dir.File("rec/deeper");
  // '.' and '/' in the name become '_', so "../Cam/1" turns into "___Cam_1_" and cannot leave the
  // folder; the missing folder "rec/deeper" is made with its parent.
  const std::string a = ReserveRecordFile(folder, "../Cam/1", when, &error);
  // A second reservation of the same name in the same second gets "_1" before ".avi".
  const std::string b = ReserveRecordFile(folder, "../Cam/1", when, &error);
  ASSERT_FALSE(a.empty()) << error;
  ASSERT_FALSE(b.empty()) << error;
  EXPECT_NE(a, b);
  EXPECT_EQ(a, folder + "/___Cam_1_" + RecordTimeStamp(when) + ".avi");
  EXPECT_EQ(b, folder + "/___Cam_1_" + RecordTimeStamp(when) + "_1.avi");
  EXPECT_EQ(a.find("/../"), std::string::npos);

  // An empty name leaves only the time stamp, with its 7 milliseconds, as the file name.
  const std::string s = ReserveSnapshotFile(dir.File("snaps"), "", "png", when, 7, &error);
  EXPECT_EQ(s, dir.File("snaps") + "/" + SnapshotTimeStamp(when, 7) + ".png");
  EXPECT_EQ(SnapshotTimeStamp(when, 7).size(), 17u);
  // The snapshot folder is made one level deep only.
  EXPECT_TRUE(ReserveSnapshotFile(dir.File("a/b"), "x", "bmp", when, 0, &error).empty());
  EXPECT_NE(error.find("a/b"), std::string::npos);

  // Due at first; after a failure at 100 it is not due again until 1100, 1000 later.
  CRetryThrottle throttle;
  EXPECT_TRUE(throttle.Due(5));
  throttle.Failed(100);
  EXPECT_FALSE(throttle.Due(1099));
  EXPECT_TRUE(throttle.Due(1100));
}

// A device asked for 12 fps that delivered only 3 frames in a second: the file says
// 3 fps, so it plays for the second it was recorded.
TEST(AviWriter, ARecordingSettlesItsRateAtCloseFromTheFramesAndTheTimeThatPassed) {
  qzt::ScopedTempDir dir("avirate");
  ASSERT_TRUE(dir.Ok());
  qz::ManualClock clock;
  qz::ScopedClock useClock(clock);
  const std::string path = dir.File("rate.avi");
  CAviWriter writer;
  // Opened for 8 × 6 pixels at 12 fps; the rate written at close comes from the frames and the
  // time that passed, not from this 12.
  ASSERT_TRUE(writer.Open(path, 8, 6, 12));
  const std::vector<uint8_t> frame(8 * 6 * 3, 0x55);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(writer.Write(frame.data(), frame.size()));
    // Steps of 333, 333 and 334 ms add up to exactly 1000 ms, so three frames in one second give
    // exactly 3/1.
    clock.Advance(std::chrono::milliseconds(1000 / 3 + (i == 2 ? 1 : 0)));
  }
  writer.Close();
  auto kv = Probe(path);
  EXPECT_EQ(kv["exit"], "0");
  EXPECT_EQ(kv["nb_read_frames"], "3");
  EXPECT_EQ(kv["r_frame_rate"], "3/1");
}

TEST(AviRecorder, AFolderThatCannotBeMadeIsRetriedOnceASecondAndTheStatusSaysWhy) {
  qzt::ScopedTempDir dir("recfail");
  ASSERT_TRUE(dir.Ok());
  // A file stands where the folder should be made.
  std::ofstream(dir.File("blocked")) << "x";
  // The camera stack's clock: the file's rate becomes its one frame over a twelfth
  // of a second.
  qz::ManualClock clock;
  qz::ScopedClock useClock(clock);
  CAviRecorder recorder;
  RecordTarget target;
  target.folder = dir.File("blocked/rec");
  target.name = "Cam";
  target.measuredFps = 12;
  std::vector<uint8_t> frame(16 * 8 * 3, 7);
  // The sixth argument is the time the retry throttle counts in (5000 here), and the seventh the
  // wall time used in the file name.
  EXPECT_FALSE(recorder.Frame(target, frame.data(), frame.size(), 16, 8, 5000, 1700000000));
  RecordStatus status = recorder.Status();
  EXPECT_EQ(status.state, RecordStatus::Retrying);
  EXPECT_NE(status.error.find("blocked/rec"), std::string::npos) << status.error;
  // The folder can be made now, but the next try waits its second.
  target.folder = dir.File("rec");
  // 5999 is under 1000 after the failure at 5000, so nothing is tried and the folder, though it
  // could be made now, is not.
  EXPECT_FALSE(recorder.Frame(target, frame.data(), frame.size(), 16, 8, 5999, 1700000000));
  EXPECT_FALSE(std::filesystem::exists(dir.File("rec")));
  EXPECT_TRUE(recorder.Frame(target, frame.data(), frame.size(), 16, 8, 6000, 1700000000));
  status = recorder.Status();
  EXPECT_EQ(status.state, RecordStatus::Recording);
  EXPECT_EQ(status.files, 1u);
  EXPECT_EQ(status.path, dir.File("rec") + "/Cam_" + RecordTimeStamp(1700000000) + ".avi");
  // One frame lasting a twelfth of a second gives the file its 12/1 rate.
  clock.Advance(std::chrono::nanoseconds(1000000000 / 12));
  recorder.Stop();
  EXPECT_EQ(recorder.Status().state, RecordStatus::Off);
  auto kv = Probe(status.path);
  EXPECT_EQ(kv["exit"], "0");
  EXPECT_EQ(kv["r_frame_rate"], "12/1");
  EXPECT_EQ(kv["nb_read_frames"], "1");
}

// ---- the SDK camera view's capture thread ----

class SdkGrabTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    fake.state.devices = {fakecam::FakeCameraApi::Device("SN1", "Cam")};
  }
  // Points the loop at the fixture's library, stepping clock and a record folder inside the
  // temporary directory; handle defaults to 1.
  SdkGrabSetup Setup(CViewShared* shared, fakecam::CountingPoster* poster, int handle = 1) {
    SdkGrabSetup s;
    s.api = &fake.api;
    s.handle = handle;
    s.nickname = "Cam";
    s.recordFolder = [this] { return dir.File("rec"); };
    s.shared = shared;
    s.poster = poster;
    s.clock = &clock;
    return s;
  }
  // Returns every displayed buffer at once, checking what was shown.
  void Drain(CViewShared& shared) {
    while (BufferRef b = shared.queues.TakeDisplay()) {
      EXPECT_EQ(b->mHead.mMediaType, CAMERA_MEDIA_TYPE_BGR8);
      EXPECT_EQ(b->Data()[0], 0) << "a frame processed in another format was shown";
      ++shown;
      shared.queues.ReturnFree(std::move(b));
    }
  }
  void ExpectEveryFrameReleasedOnce() {
    // Every frame lent by the library came back exactly once, and none is still out.
    EXPECT_EQ(fake.state.lent.load(), fake.state.released.load());
    EXPECT_EQ(fake.state.doubleReleases.load(), 0u);
    EXPECT_TRUE(fake.state.out.empty());
  }

  qzt::ScopedTempDir dir{"sdkgrab"};
  fakecam::FakeCameraApi fake;
  fakecam::SteppingClock clock;
  uint64_t shown = 0;
};

TEST_F(SdkGrabTest, AllFiveBuffersQueuedMakesTheThreadWaitAndItEndsOnStop) {
  CViewShared shared;
  fakecam::CountingPoster poster;
  SdkGrabSetup setup = Setup(&shared, &poster);
  CGrabThread thread;
  thread.Start([&](std::stop_token st) { RunSdkGrabLoop(setup, st); });
  // With nothing draining, all five buffers end up queued for display.
  ASSERT_TRUE(qzt::WaitUntil([&] { return shared.queues.DisplayCount() == 5; }));
  const uint64_t sleeps = clock.Sleeps();
  // Five further sleeps show the loop waiting on the clock, neither spinning nor leaving.
  ASSERT_TRUE(qzt::WaitUntil([&] { return clock.Sleeps() >= sleeps + 5; }));  // waiting in 5 ms steps
  EXPECT_EQ(poster.frames.load(), 5u);
  // The frame after the five is taken from the library but held, and released on stop.
  EXPECT_EQ(fake.state.lent.load() - fake.state.released.load(), 1u);  // the sixth frame, held
  thread.StopAndJoin();
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(fake.state.plays.load(), 1);
  EXPECT_EQ(fake.state.pauses.load(), 1);
  ExpectEveryFrameReleasedOnce();
}

TEST_F(SdkGrabTest, AFrameInAnotherFormatIsNeverShownAndTheNextComesInBgr8) {
  // One frame comes in another format; it is released but never shown, so exactly one more frame
  // is lent than shown.
  fake.state.nonBgrLeft = 1;
  CViewShared shared;
  fakecam::CountingPoster poster;
  SdkGrabSetup setup = Setup(&shared, &poster);
  CGrabThread thread;
  thread.Start([&](std::stop_token st) { RunSdkGrabLoop(setup, st); });
  ASSERT_TRUE(qzt::WaitUntil([&] {
    Drain(shared);
    return shown >= 20;
  }));
  thread.StopAndJoin();
  Drain(shared);
  EXPECT_EQ(poster.frames.load(), shown);
  EXPECT_EQ(fake.state.lent.load(), shown + 1);  // exactly the one frame dropped
  ExpectEveryFrameReleasedOnce();
}

TEST_F(SdkGrabTest, AReopenedCamerasCounterGivesNeitherANegativeNorAHugeRate) {
  // With frames never ready and the counter set directly, each reported rate comes only from the
  // counter's change over the loop's clock.
  fake.state.framesReady = false;  // the loop idles in 5 ms steps, one rate per second of its time
  fake.state.captured = 4000;
  CViewShared shared;
  fakecam::CountingPoster poster;
  SdkGrabSetup setup = Setup(&shared, &poster);
  CGrabThread thread;
  thread.Start([&](std::stop_token st) { RunSdkGrabLoop(setup, st); });
  ASSERT_TRUE(qzt::WaitUntil([&] { return poster.Captures().size() >= 1; }));
  fake.state.captured = 4030;
  ASSERT_TRUE(qzt::WaitUntil([&] { return poster.Captures().size() >= 2; }));
  // The counter falls from 4030 to 5, so the third rate counts only the frames since the reset, at
  // most 5.5.
  fake.state.captured = 5;  // the camera was reopened
  ASSERT_TRUE(qzt::WaitUntil([&] { return poster.Captures().size() >= 3; }));
  thread.StopAndJoin();
  const std::vector<float> rates = poster.Captures();
  for (float r : rates) {
    EXPECT_GE(r, 0.0f);
    // The rise from 4000 to 4030 gives about 30, so 30.5 leaves room for timing.
    EXPECT_LE(r, 30.5f);
  }
  EXPECT_LE(rates[2], 5.5f);
  ExpectEveryFrameReleasedOnce();
}

TEST_F(SdkGrabTest, RecordingWaitsForTheFirstRateAndTwoViewsOfOneNameWriteTwoFiles) {
  fake.state.devices.push_back(fakecam::FakeCameraApi::Device("SN2", "Cam"));
  CViewShared shared1, shared2;
  shared1.recording = true;
  shared2.recording = true;
  fakecam::CountingPoster poster1, poster2;
  SdkGrabSetup setup1 = Setup(&shared1, &poster1, 1);
  SdkGrabSetup setup2 = Setup(&shared2, &poster2, 2);
  CGrabThread t1, t2;
  t1.Start([&](std::stop_token st) { RunSdkGrabLoop(setup1, st); });
  t2.Start([&](std::stop_token st) { RunSdkGrabLoop(setup2, st); });
  ASSERT_TRUE(qzt::WaitUntil([&] {
    Drain(shared1);
    Drain(shared2);
    return shown >= 40;
  }));
  {
    std::lock_guard<std::mutex> lock(fake.state.lock);
    // No file may start before the first rate is measured, since that rate goes into the file.
    EXPECT_TRUE(fake.state.recordPaths.empty()) << "a file was started before any rate was measured";
  }
  // Advancing one second lets each loop measure its first rate, and the recordings then begin.
  clock.Advance(1000);
  ASSERT_TRUE(qzt::WaitUntil([&] {
    Drain(shared1);
    Drain(shared2);
    std::lock_guard<std::mutex> lock(fake.state.lock);
    return fake.state.recordPaths.size() >= 2;
  }));
  // Clearing the flag lets each loop close its file itself; the threads are stopped only once both
  // report Off.
  shared1.recording = false;
  shared2.recording = false;
  ASSERT_TRUE(qzt::WaitUntil([&] {
    Drain(shared1);
    Drain(shared2);
    return shared1.GetRecordStatus().state == RecordStatus::Off && shared2.GetRecordStatus().state == RecordStatus::Off;
  }));
  t1.StopAndJoin();
  t2.StopAndJoin();
  ASSERT_EQ(fake.state.recordPaths.size(), 2u);
  // Two views with the same nickname get different files.
  EXPECT_NE(fake.state.recordPaths[0], fake.state.recordPaths[1]);
  for (int rate : fake.state.recordRates) EXPECT_GE(rate, 1);
  EXPECT_EQ(FilesIn(dir.File("rec")).size(), 2u);
  for (const std::string& f : FilesIn(dir.File("rec"))) {
    auto kv = Probe(f);
    EXPECT_EQ(kv["exit"], "0") << f;
    EXPECT_EQ(kv["width"], "64");
  }
  ExpectEveryFrameReleasedOnce();
}

TEST_F(SdkGrabTest, AFullFileEndsAndTheSameFrameStartsTheNextUnderANewName) {
  // Room for three 64 x 48 frames per file.
  fake.state.recordLimit = qz::avi::kHeaderBytes + 3 * (8 + 64 * 48 * 3) + 8 + 3 * 16;
  CViewShared shared;
  shared.recording = true;
  fakecam::CountingPoster poster;
  SdkGrabSetup setup = Setup(&shared, &poster);
  CGrabThread thread;
  thread.Start([&](std::stop_token st) { RunSdkGrabLoop(setup, st); });
  ASSERT_TRUE(qzt::WaitUntil([&] {
    Drain(shared);
    return poster.frames.load() >= 5;
  }));
  clock.Advance(1000);
  // Three paths mean at least two rollovers, each starting its new file with the frame that did
  // not fit.
  ASSERT_TRUE(qzt::WaitUntil([&] {
    Drain(shared);
    std::lock_guard<std::mutex> lock(fake.state.lock);
    return fake.state.recordPaths.size() >= 3;
  }));
  thread.StopAndJoin();
  const auto files = FilesIn(dir.File("rec"));
  ASSERT_GE(files.size(), 3u);
  // Every file except the last is probed.
  for (size_t i = 0; i + 1 < files.size(); ++i) {
    auto kv = Probe(files[i]);
    EXPECT_EQ(kv["exit"], "0");
  }
  ExpectEveryFrameReleasedOnce();
}

// ---- the video-device road ----

class NullPoster : public CViewPoster {
 public:
  // Counts posted frames and ignores rates, for the video-device tests that need no view.
  void PostNewFrame() override { ++frames; }
  void PostUpdateFps(float, float) override {}
  std::atomic<uint64_t> frames{0};
};

qz::capture::PatternDeviceConfig PatternOf(const char* name, int w, int h) {
  qz::capture::PatternDeviceConfig c;
  c.name = name;
  // One size with one rate of 1/25 s, so the device reports 25 fps; unpaced, it delivers as fast
  // as it is read, with rows padded to multiples of 4 bytes.
  c.sizes = {{w, h, {{1, 25}}}};
  c.paced = false;
  c.strideAlign = 4;
  return c;
}

TEST(DirectShowRoad, APatternRecordingAt641PixelsPassesFfprobeAndRollsOverUnderItsLimit) {
  qzt::ScopedTempDir dir("dsrec");
  ASSERT_TRUE(dir.Ok());
  struct Case {
    uint64_t limit;
    size_t minFiles;
  };
  // 641 × 3 = 1923 bytes per row, padded to 1924; times 481 rows that is 925,444 bytes, plus 8,
  // giving 925,452 per frame.
  const uint64_t frame = 8 + ((641 * 3 + 3) / 4 * 4) * 481;
  // The second limit holds four frames per file, so the 14 recorded frames need at least four
  // files; three are asserted.
  const Case cases[] = {{kRecordRolloverBytes, 1}, {qz::avi::kHeaderBytes + 4 * frame + 8 + 4 * 16, 3}};
  int round = 0;
  for (const Case& c : cases) {
    const std::string folder = dir.File("rec" + std::to_string(round++));
    qz::capture::PatternBackend backend({PatternOf("Pattern", 641, 481)});
    int status = 0;
    auto device = backend.Open(backend.Enumerate()[0], &status);
    ASSERT_TRUE(device);
    CViewShared shared;
    shared.recording = true;
    NullPoster poster;
    CDSFramePath path(&shared, &poster, "Pattern", [&] { return folder; }, nullptr, c.limit);
    std::vector<std::string> messages;
    CDSCaptureGraph graph(device.get(), [&](const std::string& m) { messages.push_back(m); });
    graph.SetCallback(&CDSFramePath::Callback, &path);
    ASSERT_TRUE(graph.Build());
    EXPECT_EQ(graph.Width(), 641);
    EXPECT_EQ(graph.Height(), 481);
    // The unpaced pattern comes as fast as it can be written: the camera stack's
    // clock stands still here, so each file keeps the rate it was opened with.
    qz::ManualClock clock;
    qz::ScopedClock useClock(clock);
    path.SetRates(0.0f, graph.NominalFps());  // no display rate yet: the device's 25
    // Draining keeps a free buffer available; a frame arriving while all five wait is neither
    // shown nor recorded (next test).
    ASSERT_TRUE(qzt::WaitUntil([&] {
      while (BufferRef b = shared.queues.TakeDisplay()) shared.queues.ReturnFree(std::move(b));
      return path.FramesRecorded() >= 14;
    }));
    shared.recording = false;
    ASSERT_TRUE(qzt::WaitUntil([&] {
      while (BufferRef b = shared.queues.TakeDisplay()) shared.queues.ReturnFree(std::move(b));
      return path.Status().state == RecordStatus::Off;
    }));
    graph.TearDown();
    path.Finish();
    EXPECT_TRUE(messages.empty());

    const auto files = FilesIn(folder);
    ASSERT_GE(files.size(), c.minFiles);
    uint64_t frames = 0;
    for (const std::string& f : files) {
      EXPECT_LE(std::filesystem::file_size(f), c.limit);
      auto kv = Probe(f);
      EXPECT_EQ(kv["exit"], "0") << f;
      EXPECT_EQ(kv["codec_name"], "rawvideo");
      EXPECT_EQ(kv["pix_fmt"], "bgr24");
      EXPECT_EQ(kv["width"], "641");
      EXPECT_EQ(kv["height"], "481");
      EXPECT_EQ(kv["r_frame_rate"], "25/1");
      frames += std::stoull(kv["nb_read_frames"]);
    }
    // The files' frames add up to the count recorded, so rollover loses and repeats no frame.
    EXPECT_EQ(frames, path.FramesRecorded());
  }
}

TEST(DirectShowRoad, AFrameWhileAllFiveBuffersWaitIsNeitherShownNorRecorded) {
  qzt::ScopedTempDir dir("dsfull");
  ASSERT_TRUE(dir.Ok());
  CViewShared shared;
  shared.recording = true;
  NullPoster poster;
  CDSFramePath path(&shared, &poster, "Dev", [&] { return dir.Path(); });
  path.SetRates(10.0f, 0);
  std::vector<uint8_t> rows(48 * 100);  // stride 100 for rows of 32 x 3
  FrameHead head{};
  head.mWidth = 32;
  head.mHeight = 48;
  // 48 rows at stride 100 need only 100 × 47 + 96 = 4796 bytes, since the last row holds just its
  // 96 pixel bytes, and rows.size() - 4 is exactly that; of seven frames, five fill the buffers
  // and are recorded, two are dropped.
  for (int i = 0; i < 7; ++i) path.OnFrame(rows.data(), rows.size() - 4, head, 100);
  EXPECT_EQ(shared.queues.DisplayCount(), 5u);
  EXPECT_EQ(poster.frames.load(), 5u);
  EXPECT_EQ(path.Dropped(), 2u);
  EXPECT_EQ(path.FramesRecorded(), 5u);
  // Packed rows in the buffer, whatever the device's stride.
  BufferRef b = shared.queues.TakeDisplay();
  // 32 × 3 × 48 = 4608 bytes, not 48 × 100.
  EXPECT_EQ(b->mHead.mDataBytes, 32 * 3 * 48);
  EXPECT_EQ(b->mHead.mMediaType, CAMERA_MEDIA_TYPE_BGR8);
  // A buffer shorter than its rows never arrives.
  path.OnFrame(rows.data(), 100 * 47 + 32 * 3 - 1, head, 100);
  EXPECT_EQ(path.Dropped(), 3u);
  path.Finish();
}

// A device whose steps can fail, one at a time.
class StepFailingDevice : public qz::capture::CaptureDevice {
 public:
  // failing picks the step to fail: 1 gives no formats, 2 fails SetFormat, 3 fails GetFormat once
  // a format is set, 4 fails Start, and 0 fails none.
  explicit StepFailingDevice(int failing) : failing_(failing) {}
  const qz::capture::DeviceDescriptor& Descriptor() const override { return d_; }
  std::vector<qz::capture::PixelFormat> Formats() override {
    if (failing_ == 1) return {};
    return {{qz::capture::kFourCcBgr24, "x", {{16, 8, {{1, 5}}}}}};
  }
  int GetFormat(qz::capture::StreamFormat* f) override {
    // Fails only after SetFormat has been called.
    if (failing_ == 3 && set_) return qz::capture::kCaptureFailed;
    *f = {qz::capture::kFourCcBgr24, 16, 8, {1, 5}};
    return 0;
  }
  int SetFormat(const qz::capture::StreamFormat&) override {
    set_ = true;
    return failing_ == 2 ? qz::capture::kCaptureFailed : 0;
  }
  std::vector<qz::capture::ControlInfo> Controls() override { return {}; }
  int SetControl(uint32_t, int32_t) override { return 0; }
  int Start(qz::capture::FrameCallback) override { return failing_ == 4 ? qz::capture::kCaptureFailed : 0; }
  void Stop() override { ++stops; }
  bool Streaming() const override { return false; }
  int stops = 0;

 private:
  int failing_;
  bool set_ = false;
  qz::capture::DeviceDescriptor d_;
};

TEST(DirectShowRoad, EachFailingBuildStepShowsItsMessageAndTheBuildEnds) {
  struct Case {
    int failing;  // -1: no device
    const char* message;
  };
  // Messages are compared exactly, so their texts must stay as written; -1 passes no device at
  // all.
  const Case cases[] = {{-1, "Failed to get video interfaces!"}, {1, "Fail to set media type!"},
                        {2, "Can\u2019t build the graph"},       {3, "Failt to read the connected media type"},
                        {4, "Couldn't run the graph!"},          {0, nullptr}};
  for (const Case& c : cases) {
    StepFailingDevice device(c.failing);
    std::vector<std::string> messages;
    CDSCaptureGraph graph(c.failing < 0 ? nullptr : &device, [&](const std::string& m) { messages.push_back(m); });
    // Build succeeds only with no failing step, and each failure gives exactly one message, so
    // nothing runs after the step that failed.
    EXPECT_EQ(graph.Build(), c.message == nullptr) << c.failing;
    if (c.message != nullptr) {
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(graph.Width(), 16);
      // The device's single rate, 1/5 s, gives 5 fps.
      EXPECT_DOUBLE_EQ(graph.NominalFps(), 5.0);
    }
  }
}

TEST(DeviceLists, IdenticalDevicesGetDistinctNamesAndTheMakersAreListedOnlyByPath) {
  qzt::ScopedEnv skip(qz::capture::kSkipVendorsSetting, nullptr);
  auto maker = PatternOf("Maker Cam", 64, 48);
  maker.usb = true;
  maker.usbVendor = qz::capture::kMakerUsbVendor;
  qz::capture::ScopedCaptureBackends scoped({std::make_shared<qz::capture::PatternBackend>(
      std::vector{PatternOf("Webcam", 64, 48), maker, PatternOf("Webcam", 64, 48), PatternOf("Webcam", 64, 48)})});
  VideoCameraList list;
  EnumerateDirectShowCameras(&list);
  std::vector<std::string> names;
  for (const auto& c : list) {
    ASSERT_EQ(c->Kind(), kDirectShowVideoCamera);
    names.push_back(static_cast<CDSVideoCamera*>(c.get())->mFriendlyName);
  }
  // Three identical names get " (2)" and " (3)" in order; the maker's device is not listed.
  EXPECT_EQ(names, (std::vector<std::string>{"Webcam", "Webcam (2)", "Webcam (3)"}));
  std::string name;
  auto second = BindCaptureDeviceByPath(qz::app::DirectShowPseudoPath("Webcam (2)"), &name);
  ASSERT_TRUE(second);
  // The numbered name resolves to the device whose descriptor id is "2".
  EXPECT_EQ(second->Descriptor().id, "2");
  // The maker's device is not listed, yet its path still binds.
  EXPECT_TRUE(BindCaptureDeviceByPath(qz::app::DirectShowPseudoPath("Maker Cam"), &name));
  // Names are matched case for case, so "webcam" binds nothing.
  EXPECT_FALSE(BindCaptureDeviceByPath(qz::app::DirectShowPseudoPath("webcam"), &name));
}

TEST(DeviceLists, SdkCamerasAreListedWhenTheirRecordReadsAndOpenedByTheirExactPath) {
  fakecam::FakeCameraApi fake;
  fake.state.devices = {fakecam::FakeCameraApi::Device("A1", "One"), fakecam::FakeCameraApi::Device("!", "Bad"),
                        fakecam::FakeCameraApi::Device("B2", "Two")};
  VideoCameraList list;
  EnumerateSdkCameras(fake.api, &list);
  // Of three records, the one with serial "!" is left out; B2 is second.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(SerialNumberOf(static_cast<CQZVideoCamera*>(list[1].get())->mDeviceInfo), "B2");

  int handle = 7;
  DeviceInfo record{};
  // Serials are matched case for case: "b2" gives -16 and sets handle to -1, overwriting the 7.
  EXPECT_EQ(OpenSdkCameraByPath(fake.api, qz::app::DevicePseudoPath("b2"), &handle, &record), -16);
  EXPECT_EQ(handle, -1);
  // The exact serial opens with a handle of at least 1 and fills the record.
  EXPECT_EQ(OpenSdkCameraByPath(fake.api, qz::app::DevicePseudoPath("B2"), &handle, &record), 0);
  EXPECT_GE(handle, 1);
  EXPECT_EQ(FriendlyNameOf(record), "Two");
}

}  // namespace
