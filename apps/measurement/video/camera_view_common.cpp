/*
 * Implements the camera views' shared behaviour on the user-interface thread. The capture thread
 * posts frames and rates, which arrive here queued. OnNewFrame takes the front of the display
 * queue and resizes the picture when the frame's size changes. It converts the BGR bytes into the
 * image and always returns the buffer to the free pool. Snapshots, timed snapshots, recording and
 * freezing switches, and the close question all work on the last displayed image. Module-level
 * hooks hold the UI host and the device pane's refresher, which other code installs.
 */
#include "apps/measurement/video/camera_view_common.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <cstdio>
#include <filesystem>

#include "apps/measurement/shell/app_services.h"
#include "apps/shared/capture_config_dialogs.h"
#include "apps/measurement/video/capture_file_names.h"
#include "apps/measurement/shell/child_frame.h"
#include "apps/measurement/config.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "apps/shared/shared_resources.h"
#include "apps/shared/shared_settings.h"
#include "measure/drawgraph.h"
#include "platform/strings/string_table.h"

namespace quantora {

namespace {

const qz::strings::StringEntry kCameraViewStrings[] = {
    {IDS_REMOVE_MEASUREMENTS, "The image size has changed. Remove all measurements?",
     "图像尺寸已改变，是否删除所有测量？"},
    {IDS_SOFT_TRIGGER_MODE, "The camera is not in software trigger mode. Open the trigger settings?",
     "相机不在软触发模式，是否打开触发设置？"},
    {IDS_RECORDING_TO, "Recording to %s", "正在录像：%s"},
    {IDS_RECORDING_RETRY, "Recording cannot start (%s); trying again", "无法开始录像（%s），将重试"},
    // %s: the window's title.
    {IDS_KEEP_LIVE_MEASUREMENTS,
     "The measurements on the live picture of %s are saved nowhere. Keep them with the frame shown now?\n\n"
     "Yes: the frame opens as a picture with the measurements.\nNo: the measurements are discarded.\n"
     "Cancel: the window stays open.",
     "%s 实时画面上的测量尚未保存。是否将其与当前画面一起保留？\n\n"
     "是：当前画面连同测量作为图片打开。\n否：丢弃这些测量。\n取消：不关闭窗口。"},
};
QZ_REGISTER_STRINGS(kCameraViewStrings);

qz::app::SharedUiHost* g_host = nullptr;
// A function-local static, so the refresher exists before any caller reads or sets it, whatever
// the order of static initialisation.
std::function<void()>& Refresher() {
  static std::function<void()> refresh;
  return refresh;
}

}  // namespace

qz::app::SharedUiHost* CameraUiHost() { return g_host; }
void SetCameraUiHost(qz::app::SharedUiHost* host) { g_host = host; }
void SetDevicePaneRefresher(std::function<void()> refresh) { Refresher() = std::move(refresh); }

// With no refresher installed, nothing is queued at all.
void RefreshDevicePaneLater() {
  if (!Refresher()) return;
  // The document closes its camera after its window went; the tree is read
  // again on a later turn, when the camera shows as idle.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { if (Refresher()) Refresher()(); }, Qt::QueuedConnection);
}

// Command handlers are bound to `this` and stay with the view's lifetime.
CCameraViewCommon::CCameraViewCommon(CMainFrame* frame, QWidget* parent) : CQuantoraView(frame, parent) {
  // The camera commands, for the frame's router (the Camera buttons): each runs
  // ExecuteCommand and takes its state from QueryCommand.
  static const int kCameraCommands[] = {
      ID_CAM_FREEZE,         ID_CAM_AUTO_EXPOSURE,     ID_CAM_WHITE_BALANCE_ONCE,     ID_CAM_SOFT_TRIGGER,
      ID_CAM_SNAPSHOT,       ID_CAM_TIMED_PHOTO,       ID_CAM_CAPTURE_AND_MEASURE,    ID_CAM_START_RECORDING,
      ID_CAM_STOP_RECORDING, ID_CAM_SNAPSHOT_SETTINGS, ID_CAM_RECORD_SETTINGS,        ID_CAM_CAMERA_SETTINGS,
      ID_CAM_DEVICE_INFORMATION, ID_CAM_VIDEO_PARAMETER, ID_CAM_EXPOSURE_SETTINGS,    ID_CAM_WHITE_BALANCE_SETTINGS,
      ID_CAM_CROSSHAIR_SETTINGS, ID_CAM_OUTPUT_SETTINGS, ID_CAM_SETTINGS_PAGE6,       ID_CAM_GAMMA_SETTINGS,
      ID_CAM_GIGE_SETTINGS};
  for (int id : kCameraCommands) {
    OnCommand(static_cast<uint32_t>(id), [this, id] { ExecuteCommand(id); });
    OnUpdate(static_cast<uint32_t>(id), [this](qz::ui::CmdUI& ui) {
      // A command this view answers neither here nor in the base class comes back unhandled, and
      // so ends up disabled.
      const CommandState state = QueryCommand(static_cast<int>(ui.id));
      // A command this kind of view does not know is greyed.
      ui.Enable(state.handled && state.enabled);
      ui.SetCheck(state.checked);
    });
  }
  // Only the flag is read from the configuration here; the timer itself starts through
  // StartSnapshotTimer.
  timedSnapshot_ = GetConfig()->mTimedSnapshot != 0;
  snapshotTimer_.setParent(this);
  // Each tick saves the current picture with the configured folder and format, as the Snapshot
  // command does.
  connect(&snapshotTimer_, &QTimer::timeout, this, [this] {
    SaveSnapshot(GetConfig()->SnapshotFolder(), GetConfig()->SnapshotFormat());
  });
}

CCameraViewCommon::~CCameraViewCommon() {
  // Stopped first so that no tick saves a snapshot during teardown; the hook is then emptied for
  // whoever still holds its shared pointer.
  snapshotTimer_.stop();
  *beforeClose_ = nullptr;
}

void CCameraViewCommon::PostNewFrame() {
  // Queued onto this object's thread, so OnNewFrame always runs on the user-interface thread,
  // whatever thread posts.
  QMetaObject::invokeMethod(this, [this] { OnNewFrame(); }, Qt::QueuedConnection);
}

void CCameraViewCommon::PostUpdateFps(float captureFps, float displayFps) {
  QMetaObject::invokeMethod(
      this, [this, captureFps, displayFps] { OnUpdateFps(captureFps, displayFps); }, Qt::QueuedConnection);
}

void CCameraViewCommon::StartSnapshotTimer() {
  // The configured interval is raised to the program's minimum, so a zero or tiny setting cannot
  // fire continuously.
  snapshotTimer_.start(std::max(GetConfig()->mSnapshotInterval, qz::app::kMinSnapshotInterval));
}

void CCameraViewCommon::OnNewFrame() {
  BufferRef buffer = shared_.queues.TakeDisplay();
  if (!buffer) return;
  const FrameHead& head = buffer->mHead;
  const int w = head.mWidth;
  const int h = head.mHeight;
  // Source rows are packed at three bytes per pixel; for 640 x 480 a row is 1920 bytes, and the
  // buffer must hold at least 921600.
  const size_t row = static_cast<size_t>(w) * 3;
  // A frame with no size, another media type, or too little storage is not drawn, but its buffer
  // still goes back to the pool below.
  const bool sound = w > 0 && h > 0 && head.mMediaType == CAMERA_MEDIA_TYPE_BGR8 &&
                     buffer->Capacity() >= row * static_cast<size_t>(h);
  bool resized = false;
  if (sound && (w != ImageWidth() || h != ImageHeight() || Layers().image.isNull())) {
    SetImageSize(w, h);
    if (Frame() != nullptr) Frame()->SetImageSize(w, h);
    // Without a composed picture yet, the full layout builds the layers; otherwise only the image
    // is replaced with a black one of the new size, and the other layers are rebuilt.
    if (!Ready() || Layers().composed.isNull()) {
      LayoutPicture();
    } else {
      Layers().image = BlackSurface(w, h);
      RebuildLayers(true);
    }
    resized = true;
  }
  if (sound && !Layers().image.isNull()) {
    // Rows of width x 3 bytes, stated explicitly: no width is assumed padded.
    QImage& picture = Layers().image;
    const uint8_t* src = buffer->Data();
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src + row * static_cast<size_t>(y);
      auto* d = reinterpret_cast<uint32_t*>(picture.scanLine(y));
      // Each pixel goes from B,G,R bytes to opaque 0xFFRRGGBB: s[2] is red, s[1] green, s[0] blue.
      for (int x = 0; x < w; ++x, s += 3) d[x] = 0xFF000000u | uint32_t{s[2]} << 16 | uint32_t{s[1]} << 8 | s[0];
    }
    ++framesShown_;
    // The side panes are refreshed at most once per kFeedIntervalMs; the timer is invalid before
    // the first frame, so the first frame always feeds them.
    if (!lastFeed_.isValid() || lastFeed_.elapsed() > kFeedIntervalMs) {
      FeedPanes();
      lastFeed_.restart();
    }
    ComposeLayers();
    viewport()->update();
  }
  // Every buffer taken from the display queue comes back here, drawn or not, so the pool is not
  // drained by bad frames.
  shared_.queues.ReturnFree(std::move(buffer));
  // Asked only now, with the buffer back in the pool, and on a later turn so the
  // capture thread never waits on the question.
  if (resized) {
    ++sizeQuestions_;
    QMetaObject::invokeMethod(this, [this] { AskRemoveMeasurements(); }, Qt::QueuedConnection);
  }
}

void CCameraViewCommon::FeedPanes() {
  if (ResultPane() == nullptr) return;
  ResultPane()->SetNavigationImage(Layers().image, ImageWidth(), ImageHeight());
  ResultPane()->UpdateHistogramImage(Layers().image);
}

void CCameraViewCommon::AskRemoveMeasurements() {
  // Any answer other than Yes keeps the measurements.
  if (MessageBox(this, qz::strings::LoadString(IDS_REMOVE_MEASUREMENTS), "", MessageIcon::Warning,
                 MessageButtons::YesNo) != kIdYes) {
    return;
  }
  if (Context() == nullptr) return;
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  if (DrawGraphGetAllPensMeasureMessage(Context(), &records, &count) == 0 && records != nullptr) {
    // Cancelling changes the library's list: the pens are taken first.
    std::vector<MeasurePen*> pens;
    for (int32_t i = 0; i < count; ++i) pens.push_back(records[i].Pen);
    // Cancelling with the pointers from the library's list could change that list, so the pens are
    // copied out first and then cancelled.
    for (MeasurePen* pen : pens) DrawGraphCanclePen(pen);
  }
  // Redraws the measurement layer and recomposes even when nothing was removed, so the screen
  // matches the library's state.
  DrawMeasureLayer(true);
  ComposeLayers();
  viewport()->update();
}

void CCameraViewCommon::SetTitleRate(float rate) {
  char title[160];
  // The title buffer is fixed at 160 bytes; snprintf truncates a long name rather than
  // overrunning.
  std::snprintf(title, sizeof title, "%s    %.1fFPS", Nickname().c_str(), static_cast<double>(rate));
  if (auto* child = dynamic_cast<CChildFrame*>(parentWidget())) child->UpdateTitle(QString::fromUtf8(title));
}

void CCameraViewCommon::ShowRecordStatus() {
  const RecordStatus status = CurrentRecordStatus();
  // An unchanged state is not shown again, so the status bar is written only when the recording's
  // state, path or error changes.
  if (status.state == shownStatus_.state && status.path == shownStatus_.path && status.error == shownStatus_.error) {
    return;
  }
  // The shown state is recorded only for the active view; an inactive view therefore shows the
  // change once it is active and the next rate update arrives.
  if (Frame() == nullptr || Frame()->ActiveView() != this) return;
  shownStatus_ = status;
  // Only the first %s of the string is replaced; a string without one is shown as loaded.
  auto fill = [](uint32_t id, const std::string& value) {
    std::string text = qz::strings::LoadString(id);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
  };
  if (status.state == RecordStatus::Recording) {
    Frame()->ShowStatusText(fill(IDS_RECORDING_TO, status.path));
  } else if (status.state == RecordStatus::Retrying) {
    Frame()->ShowStatusText(fill(IDS_RECORDING_RETRY, status.error));
  } else {
    Frame()->ShowStatusText("");
  }
}

// Every rate update also polls the recording's state, so the status bar follows the capture side
// at the rate the updates come.
void CCameraViewCommon::OnUpdateFps(float captureFps, float /*displayFps*/) {
  ShowRecordStatus();
  rate_ = captureFps;
  if (Frame() != nullptr && Frame()->ActiveView() == this) {
    // A frozen view shows zero frames per second in the frame, while the title keeps the capture
    // rate.
    Frame()->SetFps(Frozen() ? 0.0f : rate_);
    SetTitleRate(rate_);
  }
}

// Without a displayed frame there is nothing to save, and the result is empty.
std::string CCameraViewCommon::SaveSnapshot(const std::string& folder, const std::string& extension) {
  if (Layers().image.isNull()) return {};
  const QDateTime now = QDateTime::currentDateTime();
  std::string error;
  const std::string path = ReserveSnapshotFile(folder, Nickname(), extension, now.toSecsSinceEpoch(),
                                               now.time().msec(), &error);
  if (path.empty()) return {};
  if (!Layers().image.save(QString::fromStdString(path))) {
    // When the image cannot be written, the path is removed so that no partial file is left under
    // that name.
    std::remove(path.c_str());
    return {};
  }
  return path;
}

void CCameraViewCommon::focusInEvent(QFocusEvent* event) {
  CQuantoraView::focusInEvent(event);
  if (Frame() == nullptr) return;
  Frame()->SetImageSize(ImageWidth(), ImageHeight());
  // The camera's picture size and rate are pushed to the frame each time the view gains focus, so
  // the frame shows the focused view's values.
  Frame()->SetImageSource(1);
  Frame()->SetFps(Frozen() ? 0.0f : rate_);
}

void CCameraViewCommon::OnActivateView(bool active) {
  if (active && Frame() != nullptr) Frame()->SetCameraCategoryVisible(true);
  CQuantoraView::OnActivateView(active);
}

bool CCameraViewCommon::ExecuteCommand(int id) {
  CConfig* config = GetConfig();
  switch (id) {
    case ID_CAM_FREEZE:
      // Only flips the shared flag; the capture side decides what freezing means for its frames.
      shared_.frozen = !shared_.frozen.load();
      return true;
    case ID_CAM_SNAPSHOT:
      SaveSnapshot(config->SnapshotFolder(), config->SnapshotFormat());
      return true;
    case ID_CAM_TIMED_PHOTO:
      timedSnapshot_ = !timedSnapshot_;
      // The timed-snapshot choice is saved in the configuration, and the constructor restores it
      // as the flag.
      config->mTimedSnapshot = timedSnapshot_ ? 1 : 0;
      SaveConfig(config);
      if (timedSnapshot_) {
        StartSnapshotTimer();
      } else {
        snapshotTimer_.stop();
      }
      return true;
    case ID_CAM_CAPTURE_AND_MEASURE: {
      // Always saved as bmp in the snapshot folder, whatever snapshot format is configured, then
      // opened as a document.
      const std::string path = SaveSnapshot(config->SnapshotFolder(), "bmp");
      if (path.empty()) return true;
      qz::app::SharedUiHost* host = CameraUiHost();
      if (host == nullptr || !host->OpenDocument(path)) ShowError(this, Text(IDS_OPEN_FILE_FAILED));
      return true;
    }
    case ID_CAM_SNAPSHOT_SETTINGS:
    case ID_CAM_RECORD_SETTINGS: {
      qz::app::SharedUiHost* host = CameraUiHost();
      // Without a host the dialogs cannot be built; the command still counts as handled.
      if (host == nullptr) return true;
      if (id == ID_CAM_SNAPSHOT_SETTINGS) {
        qz::app::CShapshotConfigDlg dialog(qz::app::kMeasurementResources, qz::app::MeasurementSharedSettings(), *host,
                                           this);
        Services().runDialog(dialog);
      } else {
        qz::app::CRecordConfigDlg dialog(qz::app::kMeasurementResources, qz::app::MeasurementSharedSettings(), *host,
                                         this);
        Services().runDialog(dialog);
      }
      return true;
    }
    case ID_CAM_START_RECORDING:
      // Only sets the shared flag, which the capture side reads; the file's state comes back
      // through CurrentRecordStatus.
      shared_.recording = true;
      return true;
    case ID_CAM_STOP_RECORDING:
      shared_.recording = false;
      return true;
    default:
      return CQuantoraView::ExecuteCommand(id);
  }
}

bool CCameraViewCommon::ConfirmClose() {
  if (Context() == nullptr) return true;
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  // If the measurement list cannot be read, or it is empty, the window closes without asking.
  if (DrawGraphGetAllPensMeasureMessage(Context(), &records, &count) != 0 || count <= 0) return true;
  const int answer = MessageBox(this, FillIn(Text(IDS_KEEP_LIVE_MEASUREMENTS), {Nickname()}), Text(IDS_APP_FRAME_TITLE),
                                MessageIcon::Question, MessageButtons::YesNoCancel);
  if (answer == kIdNo) return true;
  // Yes closes only if the frame could be saved and opened; otherwise the window stays open.
  if (answer == kIdYes) return CaptureWithMeasurements();
  return false;
}

bool CCameraViewCommon::CaptureWithMeasurements() {
  const std::string path = SaveSnapshot(GetConfig()->SnapshotFolder(), "bmp");
  qz::app::SharedUiHost* host = CameraUiHost();
  if (path.empty() || host == nullptr || !host->OpenDocument(path)) {
    ShowError(this, Text(IDS_OPEN_FILE_FAILED));
    return false;
  }
  // The picture's window, found by its file.
  std::error_code error;
  // Both paths are made canonical so that the opened picture's window is found even if its
  // document keeps the path in another form.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
  // The picture is open by this point; without an MDI area to search, the measurements simply are
  // not carried over.
  if (Frame() == nullptr || Frame()->MdiArea() == nullptr) return true;
  for (QMdiSubWindow* window : Frame()->MdiArea()->subWindowList()) {
    auto* view = dynamic_cast<CQuantoraView*>(window->widget());
    if (view == nullptr || view == this || view->Document() == nullptr) continue;
    if (std::filesystem::weakly_canonical(view->Document()->PathName(), error) != wanted) continue;
    // Only the first matching window receives the measurements.
    view->TakeMeasurements(*this);
    break;
  }
  return true;
}

CommandState CCameraViewCommon::QueryCommand(int id) const {
  switch (id) {
    case ID_CAM_FREEZE:
      return {true, true, Frozen()};
    case ID_CAM_TIMED_PHOTO:
      return {true, true, timedSnapshot_};
    case ID_CAM_START_RECORDING:
      return {true, true, Recording()};
    case ID_CAM_STOP_RECORDING:
      // Start and Stop recording report opposite values of Recording(), so exactly one of the two
      // shows as set.
      return {true, true, !Recording()};
    case ID_CAM_SNAPSHOT:
    case ID_CAM_CAPTURE_AND_MEASURE:
    case ID_CAM_SNAPSHOT_SETTINGS:
    case ID_CAM_RECORD_SETTINGS:
      return {true, true, false};
    default:
      return CQuantoraView::QueryCommand(id);
  }
}

}  // namespace quantora
