#pragma once
// CQZCameraAppVideoView: the streaming view of one camera document. Its grab
// thread plays the camera, takes each frame from a fetch thread of its own (which
// only takes frames from the camera, so none is lost while the one before is being
// converted), turns each frame into a BGR picture, records it, saves
// requested snapshots and hands it to the display through a pool of five buffers
// and a display queue under one lock; the user-interface thread paints it, shows
// the frame rates and runs the ribbon's camera commands.
//
// The grab thread touches no widget: it reads atomic flags that the
// user-interface thread sets, copies of the settings' texts, and reaches the view
// only through queued calls. The view stops and joins the thread before anything
// the thread uses goes away.
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include "apps/viewer/image_buffer_wrap.h"
#include "apps/viewer/qzcameraapp_view.h"

namespace qzcameraapp {

class CQZCameraAppVideoView : public CQZCameraAppView {
 public:
  explicit CQZCameraAppVideoView(QWidget* parent = nullptr);
  ~CQZCameraAppVideoView() override;

  void OnInitialUpdate() override;

  // What the view did so far (for the main job's report and tests).
  struct Stats {
    uint64_t framesCaptured = 0;   // captured by the camera while the grab thread ran
    uint64_t framesProcessed = 0;  // turned into pictures by the grab thread
    uint64_t framesDisplayed = 0;  // painted into the back buffer
    uint64_t framesLent = 0;       // frames the library lent
    uint64_t framesReleased = 0;   // and that were given back
    uint64_t recordedFrames = 0;   // written into the current (or last) recording
    uint64_t framesNotRecorded = 0;  // converted while recording but left out: the writer was busy
    int snapshotsSaved = 0;
    int snapshotsFailed = 0;
    std::string lastSnapshot;   // file written last
    std::string lastRecording;  // the last recording file kept (opened last and not removed)
    // Every recording file kept, oldest first, with the frames written into it: a
    // recording that went on in new files has several; a file that took no frame
    // (a full disk) was removed and is not among them.
    struct Recording {
      std::string path;
      uint64_t frames = 0;
    };
    std::vector<Recording> recordings;
  };
  Stats GetStats() const;

  int Handle() const { return handle_; }
  float CaptureRate() const { return captureRate_; }
  bool Frozen() const { return freeze_.load(); }
  bool Recording() const { return recording_.load(); }
  bool TimedSnapshotOn() const { return timedSnapshot_ != 0; }
  int RemainingSnapshots() const { return remaining_.load(); }
  bool GrabThreadRunning() const { return grab_.joinable(); }
  bool ChannelFlag(int i) const { return channel_[i] != 0; }
  int ChannelCount() const { return channelCount_; }
  bool IsGige() const { return gige_ != 0; }
  // The camera library reports the camera lost (its frames stopped); it is picked
  // up again by the library's keep-alive, and the view streams on by itself.
  bool CameraLost() const { return lostShown_; }
  // The notice over the picture while the camera is lost (null before the first loss).
  QLabel* LostNotice() const { return lostNotice_; }
  const std::string& FriendlyName() const { return friendlyName_; }
  // Wraps in the free pool and in the display queue (a lock each).
  size_t FreeWraps() const;
  size_t QueuedWraps() const;

  // The user-interface thread's ends of the window messages.
  void OnNewFrame();
  void OnUpdateFps(float captureRate, float displayRate);
  void OnSnapshotResult(bool ok);
  void OnTimedSnapshotTick();
  void OnStatusPoll();
  void OnCameraLost(bool lost);

  // The end of the view's streaming (also run when the view goes): timers stop,
  // the grab thread is told to stop and joined.
  void StopGrabThread();

  // Saves one picture: true when the file was written (grab thread).
  bool SaveSnapshot(const std::string& folder, const std::string& format, uint8_t* data, FrameHead* head);

  // Dialogs of the shared classes (snapshot and record settings, the jumbo-frame
  // tip); unset: the commands are disabled and no tip is shown.
  static std::function<void(QWidget* parent)> showSnapshotConfig;
  static std::function<void(QWidget* parent)> showRecordConfig;
  static std::function<void(QWidget* parent)> showJumboFrameTip;

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  void GrabThreadProc();
  void FetchThreadProc();
  // The next frame the fetch thread queued (lent by the camera), or null after a
  // short wait without one.
  void* TakeRaw();
  // The grab thread's recording.
  struct RecordState {
    bool open = false;          // an AVI file is open
    std::string path;           // and its name
    std::string folder;         // where it was made
    uint64_t framesInFile = 0;  // frames it took
    uint64_t nextTry = 0;       // tick before which no new file is started
    bool faultShown = false;    // a failure was told since recording was switched on
    uint64_t stops = 0;         // the view's count of stops this state has seen
  };
  // Writes a frame into the recording (opening a file first as needed), or with no
  // frame closes a recording that was switched off.
  void RecordStep(ImageBufferWrap* wrap, float rate, RecordState* record);
  // The recording's writer thread, which the grab thread runs beside itself: it takes
  // a converted frame when it is idle and writes it, so a write slower than the
  // camera costs frames of the recording, never converted or shown ones.
  void RecordThreadProc();
  // Offers a converted frame to the writer; false when it is busy.
  bool OfferToRecorder(const std::shared_ptr<ImageBufferWrap>& wrap, float rate);
  void ShowRecordFault(RecordState* record, uint32_t textId, const std::string& folder);
  void SnapshotStep(ImageBufferWrap& wrap, uint8_t* raw, FrameHead* rawHead);
  void Settings(int firstPage);
  void StartTimedSnapshots();
  bool IsActiveView() const;
  std::shared_ptr<ImageBufferWrap> TakeFree();
  void GiveBack(std::shared_ptr<ImageBufferWrap> wrap);

  int handle_ = -1;
  std::thread grab_;
  std::atomic<bool> stop_{false};

  // Frames taken from the camera for the grab thread (at most kQueuedRawFrames,
  // so the camera's pool keeps slots to write into), under their own lock.
  static constexpr size_t kQueuedRawFrames = 2;
  std::mutex rawMutex_;
  std::condition_variable rawReady_;
  std::condition_variable rawRoom_;
  std::deque<void*> raw_;

  // The frame handed to the recording's writer (and its rate), and whether the writer
  // is busy with one, under their own lock; the stop flag ends the writer.
  std::mutex recordMutex_;
  std::condition_variable recordWake_;
  std::shared_ptr<ImageBufferWrap> recordFrame_;
  float recordRate_ = 0;
  bool recordBusy_ = false;
  bool recordStop_ = false;

  mutable std::mutex queueMutex_;  // the free pool and the display queue
  std::deque<std::shared_ptr<ImageBufferWrap>> free_;
  std::deque<std::shared_ptr<ImageBufferWrap>> display_;

  float captureRate_ = 0;
  float displayRate_ = 0;
  std::atomic<bool> lost_{false};  // the grab thread's view of the camera
  bool lostShown_ = false;         // what the window shows
  // Over the picture's top left corner while the camera is lost: the status bar's
  // message pane may have no room for the message in a narrow window.
  QLabel* lostNotice_ = nullptr;
  std::atomic<bool> freeze_{false};
  int autoExposure_ = 0;
  std::atomic<bool> recording_{false};
  std::atomic<uint64_t> recordingsStopped_{0};  // the stop command ended a recording
  std::atomic<bool> snapshotRequest_{false};
  int timedSnapshot_ = 0;
  std::atomic<int> remaining_{0};
  uint64_t lastSidePaneRefresh_ = 0;
  std::string friendlyName_;
  int gige_ = 0;
  int channelCount_ = 0;
  int channel_[4] = {1, 0, 0, 0};
  QTimer timer1_;  // timed snapshots
  QTimer timer2_;  // status polling

  mutable std::mutex statsMutex_;
  Stats stats_;
};

}  // namespace qzcameraapp
