#include "apps/viewer/video_view.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFocusEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "apps/shared/file_name_text.h"
#include "apps/shared/unique_file_name.h"
#include "apps/viewer/back_buffer_copy.h"
#include "apps/viewer/config.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/video_doc.h"
#include "apps/viewer/viewer_api.h"
#include "apps/viewer/viewer_commands.h"
#include "apps/viewer/viewer_strings.h"
#include "platform/ui/post.h"
#include "platform/ui/services.h"
#include "platform/ui/ui_text.h"

namespace qzcameraapp {

std::function<void(QWidget*)> CQZCameraAppVideoView::showSnapshotConfig;
std::function<void(QWidget*)> CQZCameraAppVideoView::showRecordConfig;
std::function<void(QWidget*)> CQZCameraAppVideoView::showJumboFrameTip;

namespace {

void Sleep5() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// What the camera library answers for a frame of a camera it has lost (until its
// keep-alive finds the camera again).
constexpr int kStatusDeviceLost = -38;

// CameraFileType and extension of a snapshot format. The settings dialog offers
// lower-case names, but a settings file edited by hand may say "JPG": the case
// does not matter, as it does not to a person reading the name.
struct SnapshotType {
  int type;
  const char* extension;
};
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}
SnapshotType TypeOf(const std::string& format) {
  const std::string name = LowerAscii(format);
  if (name == "jpg") return {1, ".jpg"};
  if (name == "png") return {8, ".png"};
  if (name == "raw") return {4, ".raw"};
  return {2, ".bmp"};
}

// After a failed start or a file that took no frame, the next try waits this
// long: on a full disk each try would otherwise make (and leave) a new file
// with every frame.
constexpr uint64_t kRecordRetryMs = 1000;

}  // namespace

CQZCameraAppVideoView::CQZCameraAppVideoView(QWidget* parent) : CQZCameraAppView(parent) {
  for (size_t i = 0; i < kWrapCount; ++i) free_.push_back(std::make_shared<ImageBufferWrap>());
  timedSnapshot_ = GetConfig()->mTimedSnapshot != 0 ? 1 : 0;

  struct Page {
    uint32_t id;
    int page;
  };
  const Page pages[] = {{kCmdDevInfo, 0},       {kCmdCameraSettings, 0}, {kCmdVideoParam, 1}, {kCmdExposure, 2},
                        {kCmdWhiteBalance, 3},  {kCmdCrossLine, 4},      {kCmdOutputTrigger, 5},
                        {kCmdResolution, 6},    {kCmdGamma, 7},          {kCmdGige, 8}};
  for (const Page& p : pages) {
    const int page = p.page;
    OnCommand(p.id, [this, page] { Settings(page); });
  }
  OnUpdate(kCmdGige, [this](qz::ui::CmdUI& ui) { ui.Enable(gige_ != 0); });
  OnCommand(kCmdAutoExposure, [this] {
    autoExposure_ = !autoExposure_;
    Api().CameraSetAeState(handle_, autoExposure_);
  });
  OnUpdate(kCmdAutoExposure, [this](qz::ui::CmdUI& ui) {
    Api().CameraGetAeState(handle_, &autoExposure_);
    ui.SetCheck(autoExposure_ != 0);
  });
  OnCommand(kCmdOneShotWb, [this] { Api().CameraOneShotWb(handle_); });
  OnCommand(kCmdSoftTrigger, [this] {
    int mode = 0;
    if (Api().CameraGetTriggerMode(handle_, &mode) != 0) return;
    if (mode == 1) {
      Api().CameraSoftTrigger(handle_);
      return;
    }
    const int answer = qz::ui::Ui().messageBox->Show(this, qz::strings::LoadString(kIdsSoftTriggerQuestion), "",
                                                     qz::ui::MB_YESNO | qz::ui::MB_ICONQUESTION);
    if (answer == qz::ui::IDYES) Settings(5);
  });
  OnCommand(kCmdFreeze, [this] { freeze_ = !freeze_; });
  OnUpdate(kCmdFreeze, [this](qz::ui::CmdUI& ui) { ui.SetCheck(freeze_); });
  OnCommand(kCmdTimedSnapshot, [this] {
    timedSnapshot_ = !timedSnapshot_;
    GetConfig()->mTimedSnapshot = timedSnapshot_;
    SaveConfig();
    if (timedSnapshot_ == 0) {
      timer1_.stop();
    } else {
      StartTimedSnapshots();
    }
  });
  OnUpdate(kCmdTimedSnapshot, [this](qz::ui::CmdUI& ui) { ui.SetCheck(timedSnapshot_ != 0); });
  OnCommand(kCmdSnapshotConfig, [this] {
    if (showSnapshotConfig) showSnapshotConfig(this);
  });
  OnUpdate(kCmdSnapshotConfig, [](qz::ui::CmdUI& ui) { ui.Enable(static_cast<bool>(showSnapshotConfig)); });
  OnCommand(kCmdSnapshot, [this] {
    if (CMainFrame* frame = MainFrame()) frame->SetMessage(QString());
    snapshotRequest_ = true;
  });
  OnCommand(kCmdRecordSettings, [this] {
    if (showRecordConfig) showRecordConfig(this);
  });
  OnUpdate(kCmdRecordSettings, [](qz::ui::CmdUI& ui) { ui.Enable(static_cast<bool>(showRecordConfig)); });
  OnCommand(kCmdStartRecord, [this] { recording_ = true; });
  OnUpdate(kCmdStartRecord, [this](qz::ui::CmdUI& ui) { ui.SetCheck(recording_); });
  OnCommand(kCmdStopRecord, [this] {
    if (recording_.exchange(false)) ++recordingsStopped_;
  });
  OnUpdate(kCmdStopRecord, [this](qz::ui::CmdUI& ui) { ui.SetCheck(!recording_); });
  OnCommandRange(kCmdChannel1, kCmdChannel4, [this](uint32_t id) {
    const int i = static_cast<int>(id - kCmdChannel1);
    channel_[i] = !channel_[i];
    int mask = 0;
    for (int c = 0; c < 4; ++c) {
      if (channel_[c] != 0) mask |= 1 << c;
    }
    Api().CameraSetParameter(handle_, 0, mask == 0 ? 1 : mask);
  });
  OnUpdateRange(kCmdChannel1, kCmdChannel4, [this](qz::ui::CmdUI& ui) {
    const int i = static_cast<int>(ui.id - kCmdChannel1);
    if (channelCount_ == 1) {
      ui.Enable(false);
      ui.SetCheck(true);
      return;
    }
    ui.Enable(i < channelCount_);
    ui.SetCheck(channel_[i] != 0);
  });

  connect(&timer1_, &QTimer::timeout, this, [this] { OnTimedSnapshotTick(); });
  connect(&timer2_, &QTimer::timeout, this, [this] { OnStatusPoll(); });
}

CQZCameraAppVideoView::~CQZCameraAppVideoView() {
  StopGrabThread();
  // The document (and its camera) goes only after the thread ended.
  DetachFromDocument();
}

void CQZCameraAppVideoView::StopGrabThread() {
  timer2_.stop();
  timer1_.stop();
  if (grab_.joinable()) {
    stop_ = true;
    grab_.join();
  }
}

void CQZCameraAppVideoView::OnInitialUpdate() {
  CQZCameraAppView::OnInitialUpdate();
  auto* doc = dynamic_cast<CQZCameraAppVideoDoc*>(GetDocument());
  handle_ = doc != nullptr ? doc->Handle() : -1;
  // A new document (File New) has no camera: nothing to ask, nothing to stream.
  if (handle_ < 0) return;
  const qz::app::QzCameraApi& api = Api();

  char name[kFriendlyNameTextBytes + 1] = {};
  if (api.CameraGetFriendlyName(handle_, name) == 0) {
    friendlyName_ = qz::app::DeviceFieldText(name, kFriendlyNameTextBytes);
    if (doc != nullptr) doc->SetTitle(friendlyName_);
  }
  CameraInfo info{};
  if (api.CameraGetCameraInfo(handle_, &info) == 0) {
    uint32_t type = 0;
    std::memcpy(&type, info.mDevice + 396, sizeof(type));
    gige_ = type == 0x2001 ? 1 : 0;
  }
  api.CameraGetAeState(handle_, &autoExposure_);
  int width = 0;
  int height = 0;
  if (api.CameraGetImageSize(handle_, &width, &height) != 0) return;

  SetImageSize(width, height);
  CreateBackBuffer();
  // A view opened from the device tree or the camera search does not take the
  // focus from them: the panes follow it here when it is the active one.
  if (IsActiveView()) {
    CMainFrame* frame = MainFrame();
    frame->SetImageSize(width, height);
    frame->SetImageSource();
  }
  api.CameraSetIspOutFormat(handle_, CAMERA_MEDIA_TYPE_BGR8);
  stop_ = false;
  grab_ = std::thread([this] { GrabThreadProc(); });
  if (timedSnapshot_ != 0) StartTimedSnapshots();
  if (gige_ != 0) {
    int size = 0;
    if (api.CameraGetPacketSize(handle_, &size) == 0 && size == 1500 && GetConfig()->mNoJumboTip == 0 &&
        showJumboFrameTip) {
      showJumboFrameTip(this);
    }
  }
  api.CameraGetParameter(handle_, 8, &channelCount_);
  int v = 1;
  api.CameraGetParameter(handle_, 0, &v);
  for (int i = 0; i < 4; ++i) channel_[i] = (v >> i) & 1;
  timer2_.start(1000);
  // The device tree shows the camera open, however it was opened (after the opener
  // is done with the tree).
  if (CMainFrame* frame = MainFrame()) {
    QMetaObject::invokeMethod(
        frame,
        [frame] {
          if (frame->refreshDeviceTree) frame->refreshDeviceTree();
        },
        Qt::QueuedConnection);
  }
}

void CQZCameraAppVideoView::StartTimedSnapshots() {
  CConfig* config = GetConfig();
  remaining_ = config->mStopAfterCount != 0 ? config->mSnapshotCount : -1;
  timer1_.start(config->mSnapshotInterval);
}

void CQZCameraAppVideoView::Settings(int firstPage) {
  const qz::app::QzCameraApi& api = Api();
  if (api.CameraSetConfigPages(handle_, 0xFFFFFF, firstPage) != 0) return;
  if (api.CameraCreateConfigDialog(handle_) != 0) return;
  api.CameraShowConfigDialog(handle_, 1);
}

std::shared_ptr<ImageBufferWrap> CQZCameraAppVideoView::TakeFree() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  // The first one the recording's writer is not reading.
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if ((*it)->beingRecorded) continue;
    std::shared_ptr<ImageBufferWrap> wrap = std::move(*it);
    free_.erase(it);
    return wrap;
  }
  return nullptr;
}

void CQZCameraAppVideoView::GiveBack(std::shared_ptr<ImageBufferWrap> wrap) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  free_.push_back(std::move(wrap));
}

size_t CQZCameraAppVideoView::FreeWraps() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return free_.size();
}

size_t CQZCameraAppVideoView::QueuedWraps() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return display_.size();
}

CQZCameraAppVideoView::Stats CQZCameraAppVideoView::GetStats() const {
  std::lock_guard<std::mutex> lock(statsMutex_);
  return stats_;
}

// The camera's pool keeps only the newest frame that nobody took: a frame that
// completes while the one before it is still being converted is lost unless it is
// taken at once. This thread only takes frames (the camera lends them) and queues
// a few for the grab thread, so a slow frame (a snapshot, a recording's write, a
// moment without the processor) costs no frame.
void CQZCameraAppVideoView::FetchThreadProc() {
  const qz::app::QzCameraApi& api = Api();
  const int handle = handle_;
  while (!stop_) {
    if (freeze_ && !recording_ && !snapshotRequest_) {
      Sleep5();
      continue;
    }
    {
      std::unique_lock<std::mutex> lock(rawMutex_);
      if (!rawRoom_.wait_for(lock, std::chrono::milliseconds(50),
                             [this] { return raw_.size() < kQueuedRawFrames || stop_; }) ||
          stop_) {
        continue;
      }
    }
    void* frame = nullptr;
    if (const int status = api.CameraGetRawFrame(handle, &frame, 1000); status != 0) {
      if (status == kStatusDeviceLost && !lost_.exchange(true)) {
        qz::ui::PostToUi(this, [this] { OnCameraLost(true); });
      }
      Sleep5();
      continue;
    }
    if (lost_.exchange(false)) qz::ui::PostToUi(this, [this] { OnCameraLost(false); });
    {
      std::lock_guard<std::mutex> lock(statsMutex_);
      ++stats_.framesLent;
    }
    {
      std::lock_guard<std::mutex> lock(rawMutex_);
      raw_.push_back(frame);
    }
    rawReady_.notify_one();
  }
}

void* CQZCameraAppVideoView::TakeRaw() {
  std::unique_lock<std::mutex> lock(rawMutex_);
  if (!rawReady_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !raw_.empty() || stop_; }) ||
      raw_.empty()) {
    return nullptr;
  }
  void* frame = raw_.front();
  raw_.pop_front();
  lock.unlock();
  rawRoom_.notify_one();
  return frame;
}

void CQZCameraAppVideoView::GrabThreadProc() {
  const qz::app::QzCameraApi& api = Api();
  const int handle = handle_;
  api.CameraPlay(handle);
  std::thread fetch([this] { FetchThreadProc(); });
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    recordStop_ = false;
  }
  std::thread recorder([this] { RecordThreadProc(); });
  bool firstTurn = true;
  uint64_t reportTick = 0;
  uint32_t baseCount = 0;
  uint32_t startCount = 0;
  uint32_t handed = 0;
  float rate = 0;
  while (!stop_) {
    CameraFrameStatistic statistic{};
    api.CameraGetFrameStatistic(handle, &statistic);
    const uint64_t now = qz::ui::Ui().clock->TickMs();
    if (firstTurn) {
      firstTurn = false;
      reportTick = now;
      baseCount = statistic.mCaptured;
      startCount = statistic.mCaptured;
    } else if (now - reportTick >= 1000) {
      const float elapsed = static_cast<float>(now - reportTick);
      const float captured = static_cast<float>(static_cast<int64_t>(statistic.mCaptured) - baseCount);
      const float capture = std::max(0.0f, captured * 1000.0f / elapsed);
      const float display = std::max(0.0f, static_cast<float>(handed) * 1000.0f / elapsed);
      qz::ui::PostToUi(this, [this, capture, display] { OnUpdateFps(capture, display); });
      handed = 0;
      reportTick = now;
      baseCount = statistic.mCaptured;
      rate = capture;
    }
    {
      std::lock_guard<std::mutex> lock(statsMutex_);
      stats_.framesCaptured = statistic.mCaptured - startCount;
    }
    void* frame = TakeRaw();
    if (frame == nullptr) continue;  // none within a short wait: rates and the stop flag again
    const auto release = [&] {
      api.CameraReleaseRawFrame(handle, frame);
      std::lock_guard<std::mutex> lock(statsMutex_);
      ++stats_.framesReleased;
    };
    std::shared_ptr<ImageBufferWrap> wrap;
    while (!(wrap = TakeFree())) {
      if (stop_) break;
      Sleep5();
    }
    if (!wrap) {
      release();
      break;
    }
    uint8_t* raw = api.CameraGetFrameData(handle, frame, &wrap->head);
    FrameHead rawHead = wrap->head;
    if (raw == nullptr || !wrap->Reserve(wrap->head.mWidth, wrap->head.mHeight) ||
        api.CameraProcessFrame(handle, &wrap->head, raw, wrap->buffer.get()) != 0) {
      GiveBack(std::move(wrap));
      release();
      continue;
    }
    if (wrap->head.mMediaType != CAMERA_MEDIA_TYPE_BGR8) {
      api.CameraSetIspOutFormat(handle, CAMERA_MEDIA_TYPE_BGR8);
      GiveBack(std::move(wrap));
      release();
      continue;
    }
    api.CameraDrawOverlay(handle, wrap->buffer.get(), &wrap->head);
    const bool notRecorded = recording_ && !OfferToRecorder(wrap, rate);
    if (snapshotRequest_) SnapshotStep(*wrap, raw, &rawHead);
    {
      std::lock_guard<std::mutex> lock(statsMutex_);
      ++stats_.framesProcessed;
      if (notRecorded) ++stats_.framesNotRecorded;
    }
    if (!freeze_) {
      {
        std::lock_guard<std::mutex> lock(queueMutex_);
        display_.push_back(std::move(wrap));
      }
      qz::ui::PostToUi(this, [this] { OnNewFrame(); });
      ++handed;
    } else {
      GiveBack(std::move(wrap));
    }
    release();
  }
  rawRoom_.notify_all();
  fetch.join();
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    recordStop_ = true;
  }
  recordWake_.notify_one();
  recorder.join();  // it closes a recording still open
  // Frames taken but not converted go back.
  for (void* frame : raw_) {
    api.CameraReleaseRawFrame(handle, frame);
    std::lock_guard<std::mutex> lock(statsMutex_);
    ++stats_.framesReleased;
  }
  raw_.clear();
  api.CameraPause(handle);
}

bool CQZCameraAppVideoView::OfferToRecorder(const std::shared_ptr<ImageBufferWrap>& wrap, float rate) {
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (recordBusy_) return false;  // from the offer until its write returned
    {
      std::lock_guard<std::mutex> queueLock(queueMutex_);
      wrap->beingRecorded = true;
    }
    recordFrame_ = wrap;
    recordRate_ = rate;
    recordBusy_ = true;
  }
  recordWake_.notify_one();
  return true;
}

void CQZCameraAppVideoView::RecordThreadProc() {
  // Where the processor is short, converting and showing frames come first: the
  // writer takes what they leave (a frame it cannot take is only missing from the
  // recording).
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  RecordState record;
  for (bool stop = false; !stop;) {
    std::shared_ptr<ImageBufferWrap> wrap;
    float rate = 0;
    {
      std::unique_lock<std::mutex> lock(recordMutex_);
      // Woken for a frame or the stop; the timeout closes a recording switched off
      // while no frame comes (a frozen or lost camera).
      recordWake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return recordFrame_ || recordStop_; });
      wrap = std::move(recordFrame_);
      rate = recordRate_;
      stop = recordStop_;
    }
    if (!stop) RecordStep(wrap.get(), rate, &record);
    if (wrap) {
      std::lock_guard<std::mutex> queueLock(queueMutex_);
      wrap->beingRecorded = false;
    }
    wrap.reset();
    std::lock_guard<std::mutex> lock(recordMutex_);
    recordBusy_ = false;
  }
  if (record.open) Api().CameraStopRecord(handle_);
}

void CQZCameraAppVideoView::ShowRecordFault(RecordState* record, uint32_t textId, const std::string& folder) {
  // Once per recording: retries that fail the same way say nothing new.
  if (record->faultShown) return;
  record->faultShown = true;
  const QString text = qz::ui::Format(qz::strings::LoadString(textId).c_str(), folder);
  qz::ui::PostToUi(this, [this, text] {
    if (CMainFrame* frame = MainFrame()) frame->SetMessage(text);
  });
}

void CQZCameraAppVideoView::RecordStep(ImageBufferWrap* wrap, float rate, RecordState* record) {
  const qz::app::QzCameraApi& api = Api();
  // A stop ends the recording even when the writer did not look while it was off (a
  // stop and a start in quick succession): the next start opens a new file.
  const uint64_t stops = recordingsStopped_.load();
  if (!recording_ || stops != record->stops) {
    record->stops = stops;
    if (record->open) {
      api.CameraStopRecord(handle_);
      record->open = false;
    }
    record->faultShown = false;
    record->nextTry = 0;
    if (!recording_) return;
  }
  if (wrap == nullptr) return;
  if (!record->open) {
    const uint64_t now = qz::ui::Ui().clock->TickMs();
    // Needs a measured rate; after a failure, one new try a second.
    if (rate <= 0.0f || now < record->nextTry) return;
    const std::string folder = GetConfig()->RecordFolder();  // a copy, taken under the settings' lock
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const qz::ui::LocalTime t = qz::ui::Ui().clock->Now();
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    const std::string path = qz::app::ReserveUniqueFileName(folder + "/" + stamp + ".avi");
    // A camera slower than one frame a second still records (the library
    // refuses a rate of 0); the file's own rate is settled when it closes.
    const int fps = std::max(1, static_cast<int>(rate));
    if (path.empty() || api.CameraStartRecord(handle_, path.c_str(), 0, 1000000, fps) != 0) {
      if (!path.empty()) ::unlink(path.c_str());
      record->nextTry = now + kRecordRetryMs;
      ShowRecordFault(record, kTextRecordFailed, folder);
      return;
    }
    record->open = true;
    record->path = path;
    record->folder = folder;
    record->framesInFile = 0;
    std::lock_guard<std::mutex> lock(statsMutex_);
    stats_.lastRecording = path;
    stats_.recordedFrames = 0;
    stats_.recordings.push_back({path, 0});
  }
  if (api.CameraRecordFrame(handle_, wrap->buffer.get(), &wrap->head) == 0) {
    ++record->framesInFile;
    std::lock_guard<std::mutex> lock(statsMutex_);
    ++stats_.recordedFrames;
    if (!stats_.recordings.empty()) ++stats_.recordings.back().frames;
    return;
  }
  // The file is completed with the frames it holds. A full file (or a frame of
  // another size) goes on in a new file from the next frame; a file that took
  // no frame at all is a write that fails (a full disk): it is removed, and the
  // next try waits, instead of leaving an empty file with every frame.
  api.CameraStopRecord(handle_);
  record->open = false;
  if (record->framesInFile == 0) {
    ::unlink(record->path.c_str());
    {
      // The removed file is no recording: what was kept before it is the last one.
      std::lock_guard<std::mutex> lock(statsMutex_);
      auto& kept = stats_.recordings;
      if (!kept.empty() && kept.back().path == record->path) kept.pop_back();
      stats_.lastRecording = kept.empty() ? std::string() : kept.back().path;
      stats_.recordedFrames = kept.empty() ? 0 : kept.back().frames;
    }
    record->nextTry = qz::ui::Ui().clock->TickMs() + kRecordRetryMs;
    ShowRecordFault(record, kTextRecordWriteFailed, record->folder);
  }
}

void CQZCameraAppVideoView::SnapshotStep(ImageBufferWrap& wrap, uint8_t* raw, FrameHead* rawHead) {
  CConfig* config = GetConfig();
  const std::string folder = config->SnapshotFolder();
  const std::string format = config->SnapshotFormat();
  const bool ok = TypeOf(format).type == 4 ? SaveSnapshot(folder, format, raw, rawHead)
                                  : SaveSnapshot(folder, format, wrap.buffer.get(), &wrap.head);
  if (ok) {
    int left = remaining_.load();
    while (left > 0 && !remaining_.compare_exchange_weak(left, left - 1)) {
    }
  }
  snapshotRequest_ = false;
  qz::ui::PostToUi(this, [this, ok] { OnSnapshotResult(ok); });
}

bool CQZCameraAppVideoView::SaveSnapshot(const std::string& folder, const std::string& format, uint8_t* data,
                                         FrameHead* head) {
  if (!BackBufferReady()) return false;
  ::mkdir(folder.c_str(), 0777);  // one level; a failure shows in the save
  const qz::ui::LocalTime t = qz::ui::Ui().clock->Now();
  char stamp[40];
  std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  CameraInfo info{};
  Api().CameraGetCameraInfo(handle_, &info);
  const std::string name = qz::app::SanitiseFileNameText(
      qz::app::DeviceFieldText(reinterpret_cast<const char*>(info.mDevice + 64), 64));
  const SnapshotType type = TypeOf(format);
  const std::string stem = folder + "/" + (name.empty() ? std::string(stamp) : name + "_" + stamp);
  const std::string reserved = qz::app::ReserveUniqueFileName(stem + type.extension);
  if (reserved.empty()) return false;
  const std::string base = qz::app::WithoutExtension(reserved);
  if (Api().CameraSaveImage(handle_, base.c_str(), data, head, type.type, 100) != 0) {
    ::unlink(reserved.c_str());
    std::lock_guard<std::mutex> lock(statsMutex_);
    ++stats_.snapshotsFailed;
    return false;
  }
  std::lock_guard<std::mutex> lock(statsMutex_);
  ++stats_.snapshotsSaved;
  stats_.lastSnapshot = reserved;
  return true;
}

bool CQZCameraAppVideoView::IsActiveView() const {
  CMainFrame* frame = MainFrame();
  return frame != nullptr && frame->ActiveUiView() == static_cast<const qz::ui::View*>(this);
}

void CQZCameraAppVideoView::OnNewFrame() {
  std::shared_ptr<ImageBufferWrap> wrap;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (display_.empty()) return;
    wrap = std::move(display_.front());
    display_.pop_front();
  }
  const int width = wrap->head.mWidth;
  const int height = wrap->head.mHeight;
  if (width != ImageWidth() || height != ImageHeight()) {
    SetImageSize(width, height);
    if (CMainFrame* frame = MainFrame()) frame->SetImageSize(width, height);
    RecreateBackBuffer();
    UpdateZoom(1);
  }
  QImage& back = MutableBackBuffer();
  if (!back.isNull()) {
    CopyBgrToXrgb(wrap->buffer.get(), width, height, back.bits(), static_cast<size_t>(back.bytesPerLine()));
  }
  const uint64_t now = qz::ui::Ui().clock->TickMs();
  if (now - lastSidePaneRefresh_ > 500 && IsActiveView()) {
    CMainFrame* frame = MainFrame();
    if (frame->navigationSetImage) frame->navigationSetImage(back, width, height);
    if (frame->histogramUpdateFrame) {
      frame->histogramUpdateFrame(wrap->buffer.get(), static_cast<size_t>(width) * height * 3, width, height);
    }
    lastSidePaneRefresh_ = now;
  }
  MarkImageShown();
  viewport()->update();
  GiveBack(std::move(wrap));
  std::lock_guard<std::mutex> lock(statsMutex_);
  ++stats_.framesDisplayed;
}

void CQZCameraAppVideoView::OnUpdateFps(float captureRate, float displayRate) {
  captureRate_ = captureRate;
  displayRate_ = displayRate;
  if (!IsActiveView()) return;
  CMainFrame* frame = MainFrame();
  const float shown = freeze_ ? 0.0f : captureRate_;
  frame->SetFps(shown);
  frame->SetImageSize(ImageWidth(), ImageHeight());
  if (lostShown_) {
    // The message stays while the camera is away (the pane's messages time out).
    frame->SetMessage(qz::ui::Format(qz::strings::LoadString(kTextCameraLost).c_str(), friendlyName_));
  }
  if (GetDocument() != nullptr) {
    GetDocument()->SetTitle(
        lostShown_ ? qz::ui::Format(qz::strings::LoadString(kTextLostTitle).c_str(), friendlyName_).toStdString()
                   : freeze_ ? qz::ui::Format("%s    %.1fFPS", friendlyName_, shown).toStdString()
                             // and the rate of the frames painted, beside the capture rate
                             : qz::ui::Format("%s    %.1fFPS (%s %.1f)", friendlyName_, shown,
                                              qz::ui::Text(kTextShownRate), displayRate_)
                                   .toStdString());
  }
}

void CQZCameraAppVideoView::OnCameraLost(bool lost) {
  if (lost == lostShown_) return;
  lostShown_ = lost;
  if (lost && lostNotice_ == nullptr) {
    lostNotice_ = new QLabel(viewport());
    lostNotice_->setObjectName("lostNotice");
    lostNotice_->setStyleSheet("QLabel { background: rgba(255, 255, 225, 230); color: black; "
                               "border: 1px solid #a0a0a0; padding: 4px; }");
    lostNotice_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  if (lostNotice_ != nullptr) {
    lostNotice_->setText(qz::ui::Format(qz::strings::LoadString(kTextCameraLost).c_str(), friendlyName_));
    lostNotice_->adjustSize();
    lostNotice_->move(8, 8);
    lostNotice_->setVisible(lost);
  }
  CMainFrame* frame = MainFrame();
  if (frame != nullptr) {
    frame->SetMessage(qz::ui::Format(qz::strings::LoadString(lost ? kTextCameraLost : kTextCameraBack).c_str(),
                                     friendlyName_));
    if (frame->refreshDeviceTree) frame->refreshDeviceTree();
  }
  if (GetDocument() != nullptr) {
    GetDocument()->SetTitle(
        lost ? qz::ui::Format(qz::strings::LoadString(kTextLostTitle).c_str(), friendlyName_).toStdString()
             : friendlyName_);
  }
}

void CQZCameraAppVideoView::OnSnapshotResult(bool ok) {
  if (CMainFrame* frame = MainFrame()) frame->SetMessage(qz::ui::Text(ok ? kIdsSaveOk : kIdsSaveFailed));
}

void CQZCameraAppVideoView::OnTimedSnapshotTick() {
  const int left = remaining_.load();
  if (left > 0 || left == -1) {
    snapshotRequest_ = true;
  } else {
    timer1_.stop();
    timedSnapshot_ = 0;
  }
}

void CQZCameraAppVideoView::OnStatusPoll() {
  if (!IsActiveView()) return;
  int mode = 0;
  Api().CameraGetTriggerMode(handle_, &mode);
  MainFrame()->SetTriggerMode(mode);
  int speed = 1;
  Api().CameraGetFrameSpeed(handle_, &speed);
  MainFrame()->SetFrameSpeed(speed);
}

void CQZCameraAppVideoView::focusInEvent(QFocusEvent* event) {
  CQZCameraAppView::focusInEvent(event);
  CMainFrame* frame = MainFrame();
  if (frame == nullptr) return;
  frame->SetImageSize(ImageWidth(), ImageHeight());
  frame->SetImageSource();
  frame->SetFps(freeze_ ? 0.0f : captureRate_);
  int mode = 0;
  Api().CameraGetTriggerMode(handle_, &mode);
  frame->SetTriggerMode(mode);
  int speed = 1;
  Api().CameraGetFrameSpeed(handle_, &speed);
  frame->SetFrameSpeed(speed);
}

}  // namespace qzcameraapp
