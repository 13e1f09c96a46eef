#pragma once
// What the two camera views share: the five frame buffers and their display on
// the user-interface thread, snapshots (single and timed), the recording and
// freezing switches, the settings dialogs of snapshots and recordings, and the
// rebuild of the device pane when the view ends.
#include <QElapsedTimer>
#include <QTimer>

#include <string>

#include "apps/measurement/shell/quantora_view.h"
#include "apps/shared/shared_ui_host.h"
#include "apps/measurement/video/video_grab.h"

namespace quantora {

// Commands of the camera views.
enum CameraViewCommand : int {
  ID_CAM_SETTINGS_PAGE6 = 326,
  ID_CAM_GIGE_SETTINGS = 32812,
  ID_CAM_EXPOSURE_SETTINGS = 32871,
  ID_CAM_VIDEO_PARAMETER = 32875,
  ID_CAM_DEVICE_INFORMATION = 32876,
  ID_CAM_AUTO_EXPOSURE = 32877,
  ID_CAM_WHITE_BALANCE_ONCE = 32878,
  ID_CAM_FREEZE = 32880,
  ID_CAM_CAPTURE_AND_MEASURE = 32881,
  ID_CAM_TIMED_PHOTO = 32882,
  ID_CAM_SNAPSHOT = 32884,
  ID_CAM_RECORD_SETTINGS = 32885,
  ID_CAM_START_RECORDING = 32886,
  ID_CAM_STOP_RECORDING = 32887,
  ID_CAM_SNAPSHOT_SETTINGS = 32888,
  ID_CAM_SOFT_TRIGGER = 32889,
  ID_CAM_WHITE_BALANCE_SETTINGS = 32930,
  ID_CAM_CROSSHAIR_SETTINGS = 32931,
  ID_CAM_OUTPUT_SETTINGS = 32932,
  ID_CAM_CAMERA_SETTINGS = 32938,
  ID_CAM_GAMMA_SETTINGS = 32939,
};

constexpr uint32_t IDS_REMOVE_MEASUREMENTS = 25;
constexpr uint32_t IDS_SOFT_TRIGGER_MODE = 26;
// The recording's state in the status bar (texts of the camera views' own).
constexpr uint32_t IDS_RECORDING_TO = 0xE8A0;
constexpr uint32_t IDS_RECORDING_RETRY = 0xE8A1;
// Closing a live window with measurements: keep them with the frame, discard, or stay.
constexpr uint32_t IDS_KEEP_LIVE_MEASUREMENTS = 0xE8A2;
constexpr int kFeedIntervalMs = 500;

// The host the camera windows use for documents and dialogs (set at start).
qz::app::SharedUiHost* CameraUiHost();
void SetCameraUiHost(qz::app::SharedUiHost* host);
// Rebuilds the device pane's tree on a later turn of the event loop, once the
// document of a closed view has closed its camera (no pane: nothing).
void RefreshDevicePaneLater();
void SetDevicePaneRefresher(std::function<void()> refresh);

class CCameraViewCommon : public CQuantoraView, public CViewPoster {
 public:
  explicit CCameraViewCommon(CMainFrame* frame, QWidget* parent = nullptr);
  ~CCameraViewCommon() override;

  // CViewPoster: from the capture thread, queued to this window.
  void PostNewFrame() override;
  void PostUpdateFps(float captureFps, float displayFps) override;

  // WM_NEW_FRAME: the front of the display queue into the picture.
  virtual void OnNewFrame();
  virtual void OnUpdateFps(float captureFps, float displayFps);

  // The last displayed frame, saved into folder as <name>_<time>.<extension>
  // (time only without a name): the path, or empty.
  std::string SaveSnapshot(const std::string& folder, const std::string& extension);

  bool ExecuteCommand(int id) override;
  CommandState QueryCommand(int id) const override;
  // A live picture has no file: with measurements on it, closing asks whether
  // to keep them with the frame shown (Yes: a snapshot opened as a picture with
  // the pens, as Capture and measure takes it), discard them (No), or stay open.
  bool ConfirmClose() override;
  // The last displayed frame opened as a picture carrying this view's unit and
  // pens: false when it could not be saved or opened (the message was shown).
  bool CaptureWithMeasurements();
  void DrawImageLayer() override {}

  CViewShared& Shared() { return shared_; }
  bool Frozen() const { return shared_.frozen.load(); }
  bool Recording() const { return shared_.recording.load(); }
  bool TimedSnapshot() const { return timedSnapshot_; }
  // The rate shown for this view (capture rate or display rate).
  float ShownRate() const { return rate_; }
  uint64_t FramesShown() const { return framesShown_; }
  // Size changes asked about so far (the question runs queued).
  int SizeQuestions() const { return sizeQuestions_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void OnActivateView(bool active) override;
  // The camera's name in file names and the title.
  virtual std::string Nickname() const = 0;
  // Stops the capture thread or the stream and joins it.
  virtual void StopCapture() = 0;
  // What the capture side last published about the recording.
  virtual RecordStatus CurrentRecordStatus() const { return shared_.GetRecordStatus(); }
  // Shows a recording's new state (a file begun, a failure being retried) in
  // the status bar once, while this view is the active one.
  void ShowRecordStatus();
  void StartSnapshotTimer();
  void SetTitleRate(float rate);

  // The document's hook to stop this view's capture before it closes the device;
  // cleared when the view goes.
  std::shared_ptr<std::function<void()>> beforeClose_ = std::make_shared<std::function<void()>>();

  CViewShared shared_;
  float rate_ = 0;
  bool timedSnapshot_ = false;

 private:
  void AskRemoveMeasurements();
  void FeedPanes();

  QTimer snapshotTimer_;
  QElapsedTimer lastFeed_;
  uint64_t framesShown_ = 0;
  int sizeQuestions_ = 0;
  RecordStatus shownStatus_;
};

}  // namespace quantora
