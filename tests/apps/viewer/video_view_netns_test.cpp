// The viewer streaming simulated USB cameras through the camera library, driven by
// its own commands: camera paths that open nothing, snapshots into a folder that
// does not exist yet, timed snapshots that stop after their count, freezing while
// recording, a recording that ffprobe reads, two views streaming side by side and
// every frame the library lent given back exactly once. (The camera manager starts
// GigE discovery, so this runs in a private network namespace.)
#include <gtest/gtest.h>

// The window system's display type has the camera display's name: it is renamed
// while the Qt headers are read.
#define Display QtXDisplay
#include <QApplication>
#include <QMdiSubWindow>
#undef Display

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/qzcameradll/qz_camera_sdk.h"
#include "apps/viewer/config.h"
#include "apps/viewer/shared_classes_hookup.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/main_job.h"
#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/video_doc.h"
#include "apps/viewer/video_view.h"
#include "apps/viewer/viewer_api.h"
#include "apps/viewer/viewer_commands.h"
#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "platform/avi/avi_writer.h"
#include "control/camera_control.h"
#include "platform/strings/string_table.h"
#include "platform/ui/fake_services.h"
#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/qt_app.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

using namespace qzcameraapp;
namespace fs = std::filesystem;

// One folder per test program for the settings, the registry and the camera
// parameter files; the simulated cameras are the same for every test.
std::unique_ptr<qzt::ScopedTempDir>& HomeDir() {
  static std::unique_ptr<qzt::ScopedTempDir> dir;
  return dir;
}

const qzt::ScopedTempDir& Home() {
  std::unique_ptr<qzt::ScopedTempDir>& dir = HomeDir();
  if (!dir) {
    dir = std::make_unique<qzt::ScopedTempDir>("qzcam-viewer");
    setenv("XDG_DATA_HOME", (dir->Path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir->Path() + "/config").c_str(), 1);
    setenv("QZCAM_REGISTRY", (dir->Path() + "/registry").c_str(), 1);
    setenv("QZCAM_SIM", "usb:5:3:VIEW1;usb:5:3:VIEW2", 1);
    unsetenv("QZCAM_GIGE_ADAPTERS");
  }
  return *dir;
}

// After the last test the camera stack is ended (its threads are joined) and the
// folder goes with everything written into it.
class HomeRemoval : public ::testing::Environment {
 public:
  void TearDown() override {
    ShutdownCameraStack();
    HomeDir().reset();
  }
};
const ::testing::Environment* const kHomeRemoval = ::testing::AddGlobalTestEnvironment(new HomeRemoval);

std::atomic<int> gDevInitBySnCalls{0};
int CountingDevInitBySn(int* handle, const char* serial) {
  ++gDevInitBySnCalls;
  return reinterpret_cast<CameraDevInitBySnFn>(QZCameraGetProc(kOrdCameraDevInitBySn))(handle, serial);
}
std::atomic<int> gStartRecordCalls{0};
int CountingStartRecord(int handle, const char* path, int format, int quality, int fps) {
  ++gStartRecordCalls;
  return reinterpret_cast<CameraStartRecordFn>(QZCameraGetProc(kOrdCameraStartRecord))(handle, path, format, quality,
                                                                                        fps);
}
// A friendly name the camera info reports instead of the camera's own (empty: its own).
std::mutex gNameLock;
std::string gInfoName;
int NamedCameraInfo(int handle, CameraInfo* info) {
  const int status = reinterpret_cast<CameraGetCameraInfoFn>(QZCameraGetProc(kOrdCameraGetCameraInfo))(handle, info);
  std::lock_guard<std::mutex> lock(gNameLock);
  if (status == 0 && !gInfoName.empty()) {
    std::memset(info->mDevice + 64, 0, 64);
    std::memcpy(info->mDevice + 64, gInfoName.data(), std::min<size_t>(gInfoName.size(), 63));
  }
  return status;
}
// A disk that stays full once a frame's write failed for lack of room: later
// frames fail too (the size limit a test sets stands for the room left on the
// disk, but it counts each file alone).
std::atomic<bool> gDiskFull{false};
// A disk that takes its time: while writes are held, a write waits until they are let
// go, and notes whether the frame's pixels changed meanwhile (they must not: the
// buffer is the writer's until the write returns).
std::mutex gHoldLock;
std::condition_variable gHoldChanged;
bool gHoldWrites = false;
bool gWriteHeld = false;
std::atomic<bool> gHeldPixelsChanged{false};
void HoldWrite(const uint8_t* image, const FrameHead* head) {
  std::unique_lock<std::mutex> lock(gHoldLock);
  if (!gHoldWrites) return;
  const std::vector<uint8_t> before(image, image + head->mDataBytes);
  gWriteHeld = true;
  gHoldChanged.notify_all();
  gHoldChanged.wait(lock, [] { return !gHoldWrites; });
  if (!std::equal(before.begin(), before.end(), image)) gHeldPixelsChanged = true;
}
int DiskRecordFrame(int handle, uint8_t* image, FrameHead* head) {
  if (gDiskFull) return CAMERA_STATUS_FAILED;
  HoldWrite(image, head);
  const int status = reinterpret_cast<CameraRecordFrameFn>(QZCameraGetProc(kOrdCameraRecordFrame))(handle, image, head);
  if (status == CAMERA_STATUS_FAILED) gDiskFull = true;
  return status;
}
// While set, the library answers every frame wait as it does for a camera it lost.
std::atomic<bool> gCameraAway{false};
int LosingGetRawFrame(int handle, void** frame, int waitMs) {
  if (gCameraAway) {
    *frame = nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return -38;
  }
  return reinterpret_cast<CameraGetRawFrameFn>(QZCameraGetProc(kOrdCameraGetRawFrame))(handle, frame, waitMs);
}
void* CountingGetProc(int ordinal) {
  if (ordinal == kOrdCameraDevInitBySn) return reinterpret_cast<void*>(&CountingDevInitBySn);
  if (ordinal == kOrdCameraStartRecord) return reinterpret_cast<void*>(&CountingStartRecord);
  if (ordinal == kOrdCameraRecordFrame) return reinterpret_cast<void*>(&DiskRecordFrame);
  if (ordinal == kOrdCameraGetCameraInfo) return reinterpret_cast<void*>(&NamedCameraInfo);
  if (ordinal == kOrdCameraGetRawFrame) return reinterpret_cast<void*>(&LosingGetRawFrame);
  return QZCameraGetProc(ordinal);
}

// Runs the user-interface thread until the condition holds (false after 60 s).
bool Pump(const std::function<bool()>& condition, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct Viewer {
  CQZCameraAppApp app;
  Viewer() {
    Home();
    qz::testing::TestApplication();
    std::string message;
    EXPECT_TRUE(BindApi(&CountingGetProc, &message)) << message;
    EXPECT_TRUE(app.InitInstance({}));
  }
  ~Viewer() { app.ExitInstance(); }
  CMainFrame* Frame() { return app.MainFrame(); }
  CQZCameraAppVideoView* Open(const std::string& path) {
    qz::ui::Document* doc = app.Docs().OpenDocumentFile(path);
    if (doc == nullptr || doc->Views().empty()) return nullptr;
    return dynamic_cast<CQZCameraAppVideoView*>(doc->Views().front());
  }
  // The ribbon's command, with the view's window made the active one first.
  bool Run(CQZCameraAppVideoView* view, uint32_t id) {
    Frame()->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    return Frame()->Router().Execute(id);
  }
  qz::ui::CmdUI Query(CQZCameraAppVideoView* view, uint32_t id) {
    Frame()->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    return Frame()->Router().Query(id);
  }
};

std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().string());
  return names;
}

TEST(ViewerDocument, PathsWithoutSlashOrDotCallNoLibrary) {
  Viewer viewer;
  const int before = gDevInitBySnCalls.load();
  CQZCameraAppVideoDoc doc;
  for (const char* path : {"VIEW1", "VIEW1.dev", "/cams/VIEW1", "/cams.d/VIEW1", "/cams/.dev"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.Handle(), -1);
  }
  EXPECT_EQ(gDevInitBySnCalls.load(), before);
  // A serial number no camera has: one call, the open fails.
  EXPECT_FALSE(doc.OnOpenDocument("/cams/NOSUCH.dev"));
  EXPECT_EQ(gDevInitBySnCalls.load(), before + 1);
  EXPECT_EQ(doc.Handle(), -1);
  EXPECT_EQ(viewer.Open("/cams/NOSUCH.dev"), nullptr);
  EXPECT_TRUE(viewer.app.Docs().Documents().empty());
}

// Opens of two serial numbers counted: one that no camera has, and one that the
// library finds but fails to open (as a GigE camera whose address the user kept).
std::atomic<int> gNoSuchOpens{0};
std::atomic<int> gRefusedOpens{0};
int RefusingDevInitBySn(int* handle, const char* serial) {
  const std::string wanted(serial);
  if (wanted == "REFUSED") {
    ++gRefusedOpens;
    *handle = -1;
    return CAMERA_STATUS_FAILED;
  }
  if (wanted == "NOSUCH") ++gNoSuchOpens;
  return CountingDevInitBySn(handle, serial);
}
void* RefusingGetProc(int ordinal) {
  if (ordinal == kOrdCameraDevInitBySn) return reinterpret_cast<void*>(&RefusingDevInitBySn);
  return CountingGetProc(ordinal);
}

// The start-up job tries a camera that is not there yet again (it may still answer
// discovery), but not one that was found and did not open: that one would only ask
// its question again and again.
TEST(ViewerMainJob, ACameraFoundButNotOpenedIsNotTriedAgain) {
  Home();
  qz::testing::TestApplication();
  std::string message;
  ASSERT_TRUE(BindApi(&RefusingGetProc, &message)) << message;
  {
    CQZCameraAppApp app;
    ASSERT_TRUE(app.InitInstance({}));
    MainJobOptions options;
    options.paths = {"/cams/REFUSED.dev", "/cams/NOSUCH.dev"};
    options.waitSeconds = 60;
    gNoSuchOpens = 0;
    gRefusedOpens = 0;
    {
      MainJob job(&app, options);
      job.Start();
      EXPECT_TRUE(Pump([] { return gNoSuchOpens.load() >= 3; }));
    }
    EXPECT_EQ(gRefusedOpens.load(), 1);
    app.ExitInstance();
  }
  ASSERT_TRUE(BindApi(&CountingGetProc, &message)) << message;
}

// A camera named on the command line that does not open (not found here; a GigE
// camera whose address the user chose to keep is refused the same way) is named in a
// message, and the program goes on without it instead of ending.
TEST(ViewerDocument, ACameraThatDoesNotOpenIsNamedAndTheProgramGoesOn) {
  Home();
  qz::testing::TestApplication();
  std::string message;
  ASSERT_TRUE(BindApi(&CountingGetProc, &message)) << message;
  qz::ui::FakeMessageBox box;
  qz::ui::ScopedServices use(&box, nullptr, nullptr, nullptr);
  qz::strings::SetLanguage(qz::strings::Language::English);
  CQZCameraAppApp app;
  EXPECT_TRUE(app.InitInstance({"/cams/NOSUCH.dev"}));
  ASSERT_EQ(box.calls.size(), 1u);
  EXPECT_EQ(box.calls[0].text, "Failed to open camera\n/cams/NOSUCH.dev");
  EXPECT_TRUE(app.Docs().Documents().empty());
  ASSERT_NE(app.MainFrame(), nullptr);
  // The camera that is there still opens afterwards.
  EXPECT_NE(app.Docs().OpenDocumentFile("/cams/VIEW1.dev"), nullptr);
  app.ExitInstance();
  qz::strings::ResetLanguage();
}

TEST(ViewerStreaming, SnapshotIntoAMissingFolderAndTimedSnapshotsStopAfterTheirCount) {
  Viewer viewer;
  const std::string snaps = Home().Path() + "/snaps";
  fs::remove_all(snaps);
  GetConfig()->SetSnapshotFolder(snaps);
  GetConfig()->SetSnapshotFormat("bmp");
  CQZCameraAppVideoView* view = viewer.Open("VIEW1.dev");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->GrabThreadRunning());
  ASSERT_TRUE(Pump([&] { return view->GetStats().framesDisplayed >= 2; }));
  EXPECT_TRUE(view->ImageShown());
  EXPECT_EQ(view->ImageWidth(), 752);
  EXPECT_EQ(view->ImageHeight(), 480);

  ASSERT_TRUE(viewer.Run(view, kCmdSnapshot));
  ASSERT_TRUE(Pump([&] { return view->GetStats().snapshotsSaved == 1; }));
  ASSERT_TRUE(Pump([&] { return !viewer.Frame()->Panes().PaneText(kPaneMessage).isEmpty(); }));
  EXPECT_EQ(viewer.Frame()->Panes().PaneText(kPaneMessage), "Save the picture successfully");
  const std::vector<std::string> one = Files(snaps);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], view->GetStats().lastSnapshot);
  EXPECT_EQ(fs::path(one[0]).extension(), ".bmp");
  const auto pil = qz::testing::RunTool("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + one[0] +
                                        "'); im.load(); print(im.size, im.mode)\"");
  EXPECT_EQ(pil.out, "(752, 480) RGB\n");

  // Timed snapshots, at most 3.
  fs::remove_all(snaps);
  GetConfig()->mStopAfterCount = 1;
  GetConfig()->mSnapshotCount = 3;
  GetConfig()->mSnapshotInterval = 100;
  ASSERT_TRUE(viewer.Run(view, kCmdTimedSnapshot));
  EXPECT_TRUE(view->TimedSnapshotOn());
  EXPECT_TRUE(viewer.Query(view, kCmdTimedSnapshot).checked);
  EXPECT_EQ(GetConfig()->mTimedSnapshot, 1);
  ASSERT_TRUE(Pump([&] { return !view->TimedSnapshotOn(); }));
  EXPECT_EQ(view->RemainingSnapshots(), 0);
  EXPECT_EQ(Files(snaps).size(), 3u);
  EXPECT_FALSE(viewer.Query(view, kCmdTimedSnapshot).checked);
  EXPECT_EQ(GetConfig()->mTimedSnapshot, 1);  // the settings keep theirs
  GetConfig()->mTimedSnapshot = 0;
}

// A camera the library reports lost shows as lost (the window's title, the tree's
// status, a message that stays while it is away) and streams on when it returns;
// the status panes follow a view that was opened without taking the focus.
TEST(ViewerStreaming, ALostCameraIsShownLostAndStreamsOnWhenItReturns) {
  Viewer viewer;
  CQZCameraAppVideoView* view = viewer.Open("VIEW1.dev");
  ASSERT_NE(view, nullptr);
  viewer.Frame()->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
  ASSERT_TRUE(Pump([&] { return view->GetStats().framesDisplayed >= 2; }));
  ASSERT_TRUE(Pump([&] { return viewer.Frame()->Panes().PaneText(kPaneImageSize) == "752,480"; }))
      << viewer.Frame()->Panes().PaneText(kPaneImageSize).toStdString();
  // The title gives the rate of the frames painted beside the capture rate.
  ASSERT_TRUE(Pump([&] { return view->GetDocument()->Title().find("FPS (shown ") != std::string::npos; }));
  const std::string name = view->FriendlyName();
  std::vector<qz::app::OpenCamera> open = OpenCamerasOf(viewer.app.Docs());
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(std::string(open[0].info.mSerialNumber), "VIEW1");
  EXPECT_FALSE(open[0].lost);

  gCameraAway = true;
  ASSERT_TRUE(Pump([&] { return view->CameraLost(); }));
  const QString lost = QString::fromStdString(name + " lost: waiting for it to come back");
  EXPECT_EQ(viewer.Frame()->Panes().PaneText(kPaneMessage), lost);
  // Also over the picture, where a narrow window's status bar has no room for it.
  ASSERT_NE(view->LostNotice(), nullptr);
  EXPECT_FALSE(view->LostNotice()->isHidden());
  EXPECT_EQ(view->LostNotice()->text(), lost);
  EXPECT_EQ(view->GetDocument()->Title(), name + "    Lost");
  EXPECT_TRUE(OpenCamerasOf(viewer.app.Docs())[0].lost);
  // The message stays while the camera is away, though messages time out.
  viewer.Frame()->SetMessageTimeoutMs(10);
  viewer.Frame()->SetMessage("other");
  ASSERT_TRUE(Pump([&] { return viewer.Frame()->Panes().PaneText(kPaneMessage) == lost; }));
  viewer.Frame()->SetMessageTimeoutMs(15000);

  const uint64_t shown = view->GetStats().framesDisplayed;
  gCameraAway = false;
  ASSERT_TRUE(Pump([&] { return !view->CameraLost(); }));
  EXPECT_EQ(viewer.Frame()->Panes().PaneText(kPaneMessage), QString::fromStdString(name + " is back"));
  EXPECT_TRUE(view->LostNotice()->isHidden());
  ASSERT_TRUE(Pump([&] { return view->GetStats().framesDisplayed >= shown + 3; }));
  ASSERT_TRUE(Pump([&] { return view->GetDocument()->Title().find("FPS") != std::string::npos; }));
  EXPECT_FALSE(OpenCamerasOf(viewer.app.Docs())[0].lost);
}

std::map<std::string, std::string> Probe(const std::string& path) {
  auto r = qz::testing::RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                "stream=codec_name,width,height,nb_read_frames -of default=nw=1 " +
                                qz::testing::ShellQuote(path));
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

TEST(ViewerStreaming, FreezeWhileRecordingKeepsRecordingAndTheFilePassesFfprobe) {
  ASSERT_TRUE(qz::testing::HaveTool("ffprobe"));
  Viewer viewer;
  const std::string records = Home().Path() + "/records/nested";
  fs::remove_all(Home().Path() + "/records");
  GetConfig()->SetRecordFolder(records);
  CQZCameraAppVideoView* view = viewer.Open("VIEW1.dev");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(viewer.Run(view, kCmdStartRecord));
  EXPECT_TRUE(viewer.Query(view, kCmdStartRecord).checked);
  EXPECT_FALSE(viewer.Query(view, kCmdStopRecord).checked);
  // Nothing is written before the first rate report; then the missing folder is made.
  ASSERT_TRUE(Pump([&] { return view->GetStats().recordedFrames >= 3; }));
  EXPECT_EQ(fs::path(view->GetStats().lastRecording).parent_path(), records);

  ASSERT_TRUE(viewer.Run(view, kCmdFreeze));
  EXPECT_TRUE(viewer.Query(view, kCmdFreeze).checked);
  // Frames already queued may still be shown; after that the picture stands still.
  ASSERT_TRUE(Pump([&] { return view->QueuedWraps() == 0; }));
  QApplication::processEvents();
  const auto frozen = view->GetStats();
  ASSERT_TRUE(Pump([&] { return view->GetStats().recordedFrames >= frozen.recordedFrames + 5; }));
  ASSERT_TRUE(Pump([&] { return viewer.Frame()->Panes().PaneText(kPaneFps) == "Frame Rate: 0.0 FPS"; }));
  EXPECT_EQ(view->GetStats().framesDisplayed, frozen.framesDisplayed);
  EXPECT_NE(view->GetDocument()->Title().find("0.0FPS"), std::string::npos) << view->GetDocument()->Title();

  ASSERT_TRUE(viewer.Run(view, kCmdStopRecord));
  EXPECT_FALSE(view->Recording());
  view->StopGrabThread();  // the thread closes the file as it ends
  const auto stats = view->GetStats();
  const int64_t frames = MainJob::AviFrameCount(stats.lastRecording);
  EXPECT_GE(frames, static_cast<int64_t>(frozen.recordedFrames + 5));
  auto kv = Probe(stats.lastRecording);
  EXPECT_EQ(kv.at("exit"), "0");
  EXPECT_EQ(kv["codec_name"], "rawvideo");
  EXPECT_EQ(kv["width"], "752");
  EXPECT_EQ(kv["height"], "480");
  EXPECT_EQ(kv["nb_read_frames"], std::to_string(frames));
}

double ProbeDuration(const std::string& path) {
  auto r = qz::testing::RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 " +
                                qz::testing::ShellQuote(path));
  return r.exitCode == 0 && !r.out.empty() ? std::atof(r.out.c_str()) : -1;
}

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

TEST(ViewerStreaming, ARecordingPlaysAsLongAsItWasRecordedWhenFramesWereDropped) {
  ASSERT_TRUE(qz::testing::HaveTool("ffprobe"));
  Viewer viewer;
  const std::string records = Home().Path() + "/duration";
  fs::remove_all(records);
  GetConfig()->SetRecordFolder(records);
  CQZCameraAppVideoView* view = viewer.Open("VIEW1.dev");
  ASSERT_NE(view, nullptr);
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(viewer.Run(view, kCmdStartRecord));
  ASSERT_TRUE(Pump([&] { return view->GetStats().recordedFrames >= 1; }));
  const auto firstSeen = std::chrono::steady_clock::now();
  // Nothing painted for a second and a half: the five buffers fill up and the
  // grab thread waits for one, so the camera's frames meanwhile are not
  // recorded, as when a slow machine cannot keep up with the camera.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const uint64_t recorded = view->GetStats().recordedFrames;
  ASSERT_TRUE(Pump([&] { return view->GetStats().recordedFrames >= recorded + 2; }));
  const auto stopAsked = std::chrono::steady_clock::now();
  ASSERT_TRUE(viewer.Run(view, kCmdStopRecord));
  view->StopGrabThread();
  const auto stopped = std::chrono::steady_clock::now();
  const std::string path = view->GetStats().lastRecording;
  const int64_t frames = MainJob::AviFrameCount(path);
  ASSERT_GT(frames, 0);
  // The file was open from before the first frame was seen until after the stop
  // was asked for, and within the whole run.
  const double duration = ProbeDuration(path);
  EXPECT_GE(duration, Seconds(firstSeen, stopAsked) - 0.01) << frames << " frames";
  EXPECT_LE(duration, Seconds(asked, stopped) + 0.01) << frames << " frames";
}

// Writes past the size limit fail, as on a full disk; put back when it goes.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  bool Set(uint64_t bytes) {
    rlimit lim = saved_;
    lim.rlim_cur = static_cast<rlim_t>(bytes);
    return setrlimit(RLIMIT_FSIZE, &lim) == 0;
  }
  void Lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(ViewerRecording, AFullDiskKeepsTheFramesWrittenSaysSoOnceAndRetriesOnlyOnceASecond) {
  ASSERT_TRUE(qz::testing::HaveTool("ffprobe"));
  qz::ui::FakeClock clock;
  clock.tick = 1000000;
  qz::ui::ScopedServices services(nullptr, nullptr, &clock);
  Viewer viewer;
  const std::string records = Home().Path() + "/full";
  fs::remove_all(records);
  fs::create_directories(records);
  GetConfig()->SetRecordFolder(records);
  CQZCameraAppVideoView* view = viewer.Open("VIEW1.dev");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump([&] { return view->GetStats().framesProcessed >= 2; }));
  // Messages stay for the whole test: an empty pane means nothing new was said.
  viewer.Frame()->SetMessageTimeoutMs(3600 * 1000);
  const auto message = [&] { return viewer.Frame()->Panes().PaneText(kPaneMessage); };
  // The grab thread sees the clock's tick on its next turns: waiting for a few
  // frames makes sure it did.
  const auto frames = [&](uint64_t more) {
    const uint64_t from = view->GetStats().framesProcessed;
    return Pump([&] { return view->GetStats().framesProcessed >= from + more; });
  };
  const uint64_t frameChunk = 8 + 752 * 3 * 480;
  FileSizeLimit limit;

  // 1. Less room than a header: the start fails; one try per second, said once.
  ASSERT_TRUE(limit.Set(qz::avi::kHeaderBytes / 2));
  const int startsBefore = gStartRecordCalls.load();
  ASSERT_TRUE(viewer.Run(view, kCmdStartRecord));
  clock.tick += 1000;  // the first rate report
  ASSERT_TRUE(Pump([&] { return gStartRecordCalls.load() == startsBefore + 1; }));
  ASSERT_TRUE(frames(10));
  EXPECT_EQ(gStartRecordCalls.load(), startsBefore + 1);
  EXPECT_TRUE(Files(records).empty());
  ASSERT_TRUE(Pump([&] { return !message().isEmpty(); }));
  EXPECT_EQ(message(), QString::fromStdString("Recording could not start; trying again (" + records + ")"));
  viewer.Frame()->SetMessage("");
  clock.tick += 1000;
  ASSERT_TRUE(Pump([&] { return gStartRecordCalls.load() == startsBefore + 2; }));
  ASSERT_TRUE(frames(10));
  EXPECT_EQ(gStartRecordCalls.load(), startsBefore + 2);
  EXPECT_TRUE(message().isEmpty());  // the same failure again: nothing new to say

  // 2. Room for three frames: the file keeps them and plays; the next file
  // takes no frame at all and is removed; then nothing until a second passed.
  ASSERT_TRUE(limit.Set(qz::avi::kHeaderBytes + 3 * frameChunk + frameChunk / 2));
  gDiskFull = false;
  clock.tick += 1000;
  ASSERT_TRUE(Pump([&] { return gStartRecordCalls.load() == startsBefore + 4; }));
  ASSERT_TRUE(frames(10));
  EXPECT_EQ(gStartRecordCalls.load(), startsBefore + 4);
  EXPECT_TRUE(gDiskFull.load());
  clock.tick += 1000;
  ASSERT_TRUE(Pump([&] { return gStartRecordCalls.load() == startsBefore + 5; }));
  ASSERT_TRUE(frames(10));
  EXPECT_EQ(gStartRecordCalls.load(), startsBefore + 5);
  std::vector<std::string> kept = Files(records);
  ASSERT_EQ(kept.size(), 1u);
  {
    // What is kept is what the view names: the removed empty file is no recording.
    const auto stats = view->GetStats();
    EXPECT_EQ(stats.lastRecording, kept[0]);
    EXPECT_EQ(stats.recordedFrames, 3u);
    ASSERT_EQ(stats.recordings.size(), 1u);
    EXPECT_EQ(stats.recordings[0].path, kept[0]);
    EXPECT_EQ(stats.recordings[0].frames, 3u);
  }
  limit.Lift();  // ffprobe writes nothing, but the test's own files may
  auto kv = Probe(kept[0]);
  EXPECT_EQ(kv.at("exit"), "0");
  EXPECT_EQ(kv["nb_read_frames"], "3");
  EXPECT_EQ(MainJob::AviFrameCount(kept[0]), 3);
  EXPECT_GT(ProbeDuration(kept[0]), 0.0);
  EXPECT_TRUE(message().isEmpty());  // said once per recording

  // Switched off and on again, a failure is told again.
  ASSERT_TRUE(viewer.Run(view, kCmdStopRecord));
  ASSERT_TRUE(frames(3));
  ASSERT_TRUE(limit.Set(qz::avi::kHeaderBytes + 3 * frameChunk + frameChunk / 2));
  ASSERT_TRUE(viewer.Run(view, kCmdStartRecord));
  ASSERT_TRUE(Pump([&] { return gStartRecordCalls.load() == startsBefore + 6; }));
  ASSERT_TRUE(frames(10));
  EXPECT_EQ(gStartRecordCalls.load(), startsBefore + 6);
  EXPECT_EQ(Files(records).size(), 1u);
  ASSERT_TRUE(Pump([&] { return !message().isEmpty(); }));
  EXPECT_EQ(message(), QString::fromStdString(
                           "Recording could not write; the frames recorded before are kept; trying again (" +
                           records + ")"));
  ASSERT_TRUE(viewer.Run(view, kCmdStopRecord));
  view->StopGrabThread();
  limit.Lift();
  gDiskFull = false;
  EXPECT_EQ(Files(records).size(), 1u);
}

// The run's closing report names every recording file kept, with its frames as
// the file itself says, and the total; a file that is gone is not named.
TEST(ViewerRecording, TheReportNamesEachRecordingKeptAndCountsThemAll) {
  const std::string folder = Home().Path() + "/report";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto record = [&](const std::string& name, int frames) {
    qz::avi::AviWriter writer;
    const std::vector<uint8_t> picture(4 * 3 * 3, 0x40);
    EXPECT_EQ(writer.Open(folder + "/" + name, 4, 3, 10.0), 0);
    for (int i = 0; i < frames; ++i) EXPECT_EQ(writer.AddFrame(picture.data(), 4 * 3), 0);
    EXPECT_EQ(writer.Close(), 0);
    return folder + "/" + name;
  };
  const std::string first = record("a.avi", 5);
  const std::string second = record("b.avi", 2);
  const std::string gone = folder + "/gone.avi";
  struct Case {
    std::vector<std::string> files;
    std::string says;
    int64_t frames;
  } cases[] = {
      {{}, "recording none (0 frames)", 0},
      {{gone}, "recording none (0 frames)", 0},
      {{first}, "recording " + first + " (5 frames)", 5},
      {{first, gone}, "recording " + first + " (5 frames)", 5},
      {{first, second}, "recordings " + first + " (5 frames), " + second + " (2 frames): 7 frames", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    int64_t frames = -1;
    EXPECT_EQ(MainJob::RecordingReport(c.files, &frames), c.says);
    EXPECT_EQ(frames, c.frames);
  }
}

TEST(ViewerRecording, AWriteSlowerThanTheCameraCostsRecordedFramesNotConvertedOrShownOnes) {
  Viewer viewer;
  const std::string records = Home().Path() + "/slow-disk";
  fs::remove_all(records);
  GetConfig()->SetRecordFolder(records);
  CQZCameraAppVideoView* view = viewer.Open("VIEW1.dev");
  ASSERT_NE(view, nullptr);
  // Writes are let go however the test ends (before the viewer joins its threads).
  struct LetWritesGo {
    static void Now() {
      {
        std::lock_guard<std::mutex> lock(gHoldLock);
        gHoldWrites = false;
      }
      gHoldChanged.notify_all();
    }
    ~LetWritesGo() { Now(); }
  } letGo;
  {
    std::lock_guard<std::mutex> lock(gHoldLock);
    gHoldWrites = true;
    gWriteHeld = false;
  }
  gHeldPixelsChanged = false;
  ASSERT_TRUE(viewer.Run(view, kCmdStartRecord));
  ASSERT_TRUE(Pump([&] {
    std::lock_guard<std::mutex> lock(gHoldLock);
    return gWriteHeld;
  }));
  // One write is held: frames go on being converted and shown, more than the five
  // buffers hold, and are left out of the recording.
  const auto held = view->GetStats();
  ASSERT_TRUE(Pump([&] {
    const auto s = view->GetStats();
    return s.framesProcessed >= held.framesProcessed + 12 && s.framesDisplayed >= held.framesDisplayed + 12;
  }));
  EXPECT_GE(view->GetStats().framesNotRecorded, held.framesNotRecorded + 12);
  EXPECT_EQ(view->GetStats().recordedFrames, held.recordedFrames);
  LetWritesGo::Now();
  ASSERT_TRUE(Pump([&] { return view->GetStats().recordedFrames >= held.recordedFrames + 3; }));
  ASSERT_TRUE(viewer.Run(view, kCmdStopRecord));
  view->StopGrabThread();
  EXPECT_FALSE(gHeldPixelsChanged);
  EXPECT_EQ(view->FreeWraps() + view->QueuedWraps(), kWrapCount);
  const auto stats = view->GetStats();
  EXPECT_EQ(MainJob::AviFrameCount(stats.lastRecording), static_cast<int64_t>(stats.recordedFrames));
}

TEST(ViewerRecording, ACameraSlowerThanAFrameASecondStillRecords) {
  qz::ui::FakeClock clock;
  clock.tick = 1000000;
  qz::ui::ScopedServices services(nullptr, nullptr, &clock);
  Viewer viewer;
  const std::string records = Home().Path() + "/slow";
  fs::remove_all(records);
  GetConfig()->SetRecordFolder(records);
  CQZCameraAppVideoView* view = viewer.Open("VIEW1.dev");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump([&] { return view->GetStats().framesProcessed >= 2; }));
  ASSERT_TRUE(viewer.Run(view, kCmdStartRecord));
  // The first rate report covers a long time for the frames captured in it:
  // well below one frame a second.
  clock.tick += 1000000;
  ASSERT_TRUE(Pump([&] { return view->CaptureRate() > 0.0f; }));
  EXPECT_LT(view->CaptureRate(), 1.0f);
  ASSERT_TRUE(Pump([&] { return view->GetStats().recordedFrames >= 2; }));
  ASSERT_TRUE(viewer.Run(view, kCmdStopRecord));
  view->StopGrabThread();
  EXPECT_GE(MainJob::AviFrameCount(view->GetStats().lastRecording), 2);
}

TEST(ViewerSnapshot, TheFormatIsTakenWhateverItsCaseAndTheNameNeverLeavesTheFolder) {
  Viewer viewer;
  const std::string snaps = Home().Path() + "/formats";
  fs::remove_all(Home().Path() + "/up");
  {
    std::lock_guard<std::mutex> lock(gNameLock);
    gInfoName = "../up/Cam\\1";
  }
  CQZCameraAppVideoView* view = viewer.Open("VIEW1.dev");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump([&] { return view->GetStats().framesDisplayed >= 1; }));
  struct Case {
    const char* format;
    const char* extension;
    const char* kind;  // as Pillow names it
  };
  const Case cases[] = {{"JPG", ".jpg", "JPEG"}, {"Png", ".png", "PNG"}, {"jpg", ".jpg", "JPEG"},
                        {"BMP", ".bmp", "BMP"},  {"tiff", ".bmp", "BMP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    fs::remove_all(snaps);
    GetConfig()->SetSnapshotFolder(snaps);
    GetConfig()->SetSnapshotFormat(c.format);
    viewer.Frame()->SetMessage("");
    ASSERT_TRUE(viewer.Run(view, kCmdSnapshot));
    ASSERT_TRUE(Pump([&] { return !viewer.Frame()->Panes().PaneText(kPaneMessage).isEmpty(); }));
    ASSERT_EQ(viewer.Frame()->Panes().PaneText(kPaneMessage), "Save the picture successfully");
    const std::vector<std::string> files = Files(snaps);
    ASSERT_EQ(files.size(), 1u);
    const fs::path file(files[0]);
    EXPECT_EQ(file.extension().string(), c.extension);
    // Separators and a leading dot of the camera's name become underscores.
    EXPECT_EQ(file.filename().string().rfind("___up_Cam_1_", 0), 0u) << file;
    const auto pil = qz::testing::RunTool("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" +
                                          files[0] + "'); print(im.format)\"");
    EXPECT_EQ(pil.out, std::string(c.kind) + "\n");
  }
  EXPECT_FALSE(fs::exists(Home().Path() + "/up"));
  {
    std::lock_guard<std::mutex> lock(gNameLock);
    gInfoName.clear();
  }
  GetConfig()->SetSnapshotFormat("bmp");
  view->StopGrabThread();
}

TEST(ViewerStreaming, TwoViewsStreamOnTheirOwnAndEveryLentFrameIsReleasedOnce) {
  Viewer viewer;
  CQZCameraAppVideoView* first = viewer.Open("VIEW1.dev");
  CQZCameraAppVideoView* second = viewer.Open("VIEW2.dev");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->Handle(), second->Handle());
  ASSERT_TRUE(Pump([&] {
    return first->GetStats().framesDisplayed >= 3 && second->GetStats().framesDisplayed >= 3;
  }));
  // One frozen, the other goes on.
  ASSERT_TRUE(viewer.Run(first, kCmdFreeze));
  ASSERT_TRUE(Pump([&] { return first->QueuedWraps() == 0; }));
  QApplication::processEvents();
  const uint64_t firstShown = first->GetStats().framesDisplayed;
  const uint64_t secondShown = second->GetStats().framesDisplayed;
  ASSERT_TRUE(Pump([&] { return second->GetStats().framesDisplayed >= secondShown + 5; }));
  EXPECT_EQ(first->GetStats().framesDisplayed, firstShown);

  // The active view's rate reaches the title of its own document only.
  viewer.Frame()->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
  ASSERT_TRUE(Pump([&] { return second->GetDocument()->Title().find("FPS") != std::string::npos; }));

  for (CQZCameraAppVideoView* view : {first, second}) {
    const int handle = view->Handle();
    view->StopGrabThread();
    const auto stats = view->GetStats();
    EXPECT_GT(stats.framesLent, 0u);
    EXPECT_EQ(stats.framesLent, stats.framesReleased);
    EXPECT_EQ(view->FreeWraps() + view->QueuedWraps(), kWrapCount);
    std::shared_ptr<CFrameBucket> pool = QzCameraSdk::Instance().ControlOf(handle)->FramePool();
    for (size_t i = 0; i < pool->SlotCount(); ++i) EXPECT_EQ(pool->Slot(i)->mReaderCount.load(), 0) << i;
  }
  // Closing the documents closes the cameras: they open again.
  viewer.app.Docs().CloseAllDocuments();
  int handle = -1;
  EXPECT_EQ(Api().CameraDevInitBySn(&handle, "VIEW1"), 0);
  EXPECT_EQ(Api().CameraDevUnInit(handle), 0);
}

}  // namespace
