/*
 * Implements the video-device camera view: it takes its device from the document, builds the
 * capture graph that feeds a CDSFramePath, and measures its own display rate. OnInitialUpdate
 * wires everything in order: a before-close hook, the device, the frame path and then the graph. A
 * one-second timer counts the frames shown per period and passes the rate to the frame path for
 * recording. Resolution changes stop the stream, optionally show the stream dialog and rebuild the
 * graph. Destruction stops the stream before completing the recording.
 */
#include "apps/measurement/video/quantora_dsvideo_view.h"

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/shell/child_frame.h"
#include "apps/measurement/config.h"
#include "apps/measurement/video/frame_rate.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/video/quantora_video_doc.h"
#include "platform/capture/qt/capture_property_dialog.h"

namespace quantora {

CQuantoraDSVideoView::CQuantoraDSVideoView(CMainFrame* frame, QWidget* parent) : CCameraViewCommon(frame, parent) {
  rateTimer_.setParent(this);
  connect(&rateTimer_, &QTimer::timeout, this, [this] { OnRateTimer(); });
}

CQuantoraDSVideoView::~CQuantoraDSVideoView() {
  *beforeClose_ = nullptr;
  rateTimer_.stop();
  // The stream is stopped before Finish, so the recorder is not written by the streaming thread
  // while the file is being completed.
  StopCapture();
  if (path_) path_->Finish();
}

void CQuantoraDSVideoView::StopCapture() {
  if (graph_) graph_->TearDown();
}

bool CQuantoraDSVideoView::BuildGraph() {
  // Each build replaces the previous graph. A failure message is both kept in messages_ and shown
  // to the user.
  graph_ = std::make_unique<CDSCaptureGraph>(filter_, [this](const std::string& text) {
    messages_.push_back(text);
    MessageBox(this, text, "", MessageIcon::Error);
  });
  // The callback is set before Build, which passes it to the grabber.
  graph_->SetCallback(&CDSFramePath::Callback, path_.get());
  if (!graph_->Build()) return false;
  path_->SetRates(rate_, graph_->NominalFps());
  return true;
}

void CQuantoraDSVideoView::OnInitialUpdate() {
  CQuantoraView::OnInitialUpdate();
  auto* doc = dynamic_cast<CQuantoraDSVideoDoc*>(document_);
  // A new document (New) has no device: the window stays empty.
  if (doc == nullptr || doc->Filter() == nullptr) return;
  // The document goes with its device: the stream stops and the view lets go
  // of the device first.
  *beforeClose_ = [this] {
    // The stream stops and the graph is dropped before the device is released, so no capture keeps
    // using the document's device.
    StopCapture();
    graph_.reset();
    filter_ = nullptr;
  };
  doc->SetBeforeClose(beforeClose_);
  filter_ = doc->Filter();
  friendlyName_ = doc->FriendlyName();
  if (auto* child = dynamic_cast<CChildFrame*>(parentWidget())) {
    child->UpdateTitle(QString::fromStdString(friendlyName_));
  }
  // path_ must exist before BuildGraph, whose callback user value is path_.get().
  path_ = std::make_unique<CDSFramePath>(&shared_, this, friendlyName_, [] { return GetConfig()->RecordFolder(); });
  if (!BuildGraph()) return;
  SetImageSize(graph_->Width(), graph_->Height());
  if (Frame() != nullptr) Frame()->SetImageSize(graph_->Width(), graph_->Height());
  LayoutPicture();
  rateTimer_.start(1000);
  // The snapshot timer starts only after the graph has been built.
  if (timedSnapshot_) StartSnapshotTimer();
}

void CQuantoraDSVideoView::OnNewFrame() {
  if (Frozen()) {
    // A frozen view shows nothing new; the buffer goes straight back.
    if (BufferRef b = shared_.queues.TakeDisplay()) shared_.queues.ReturnFree(std::move(b));
  } else {
    CCameraViewCommon::OnNewFrame();
  }
  // Frames are counted even while frozen, so the rate reflects what the device delivers.
  ++periodFrames_;
}

void CQuantoraDSVideoView::OnRateTimer() {
  ShowRecordStatus();
  // The first tick only starts the period, which also discards frames counted before it.
  if (!rateStarted_) {
    rateStarted_ = true;
    ratePeriod_.start();
    periodFrames_ = 0;
    return;
  }
  const qint64 elapsed = ratePeriod_.elapsed();
  // A tick that comes a little early leaves the period running rather than measuring a shorter
  // one.
  if (elapsed < 1000) return;
  rate_ = RateOf(periodFrames_, static_cast<uint64_t>(elapsed));
  periodFrames_ = 0;
  if (path_ && graph_) path_->SetRates(rate_, graph_->NominalFps());
  if (Frame() != nullptr && Frame()->ActiveView() == this) {
    // A frozen view shows 0 in the frame's rate field, although the measured rate still goes to
    // the recorder.
    Frame()->SetFps(Frozen() ? 0.0f : rate_);
    SetTitleRate(rate_);
  }
  ratePeriod_.restart();
}

void CQuantoraDSVideoView::ChangeResolution(bool showDialog) {
  if (filter_ == nullptr) return;
  // The stream is stopped before the dialog so the format can be changed while nothing is
  // streaming.
  StopCapture();
  if (showDialog) {
    qz::capture::CapturePropertyDialog dialog(filter_, qz::capture::CapturePropertyDialog::StreamPage, this);
    Services().runDialog(dialog);
  }
  BuildGraph();
}

bool CQuantoraDSVideoView::ExecuteCommand(int id) {
  switch (id) {
    case ID_CAM_SETTINGS_PAGE6:
      ChangeResolution();
      return true;
    case ID_CAM_CAMERA_SETTINGS:
    case ID_CAM_VIDEO_PARAMETER:
      if (filter_ != nullptr) {
        qz::capture::CapturePropertyDialog dialog(filter_, qz::capture::CapturePropertyDialog::ControlsPage, this);
        Services().runDialog(dialog);
      }
      return true;
    default:
      return CCameraViewCommon::ExecuteCommand(id);
  }
}

CommandState CQuantoraDSVideoView::QueryCommand(int id) const {
  switch (id) {
    case ID_CAM_SETTINGS_PAGE6:
    case ID_CAM_CAMERA_SETTINGS:
    case ID_CAM_VIDEO_PARAMETER:
      return {true, filter_ != nullptr, false};
    default:
      return CCameraViewCommon::QueryCommand(id);
  }
}

}  // namespace quantora
