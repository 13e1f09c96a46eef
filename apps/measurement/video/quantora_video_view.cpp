/*
 * Drives an SDK camera's live view. OnInitialUpdate takes the open handle from the document, sizes
 * the picture and asks the library for BGR8 output. It then starts the capture thread on
 * RunSdkGrabLoop with setup_ and the view's shared state. ExecuteCommand maps the settings
 * commands onto configuration pages of the library and handles auto exposure, one-shot white
 * balance and the software trigger; QueryCommand reports their states. A before-close callback
 * links view and document, so the capture thread is stopped before the camera handle is closed,
 * whichever of the two goes first.
 */
#include "apps/measurement/video/quantora_video_view.h"

#include "apps/measurement/shell/app_services.h"
#include "apps/shared/camera_info_dialogs.h"
#include "apps/measurement/shell/child_frame.h"
#include "apps/measurement/config.h"
#include "apps/shared/device_texts.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/video/quantora_video_doc.h"
#include "apps/shared/shared_settings.h"
#include "platform/strings/string_table.h"

namespace quantora {

namespace {
constexpr uint32_t kGigeCameraType = 0x2001;
constexpr int kAllPages = 0xFFFFFF;
constexpr int kStandardPacket = 1500;
}  // namespace

CQuantoraVideoView::CQuantoraVideoView(CMainFrame* frame, QWidget* parent) : CCameraViewCommon(frame, parent) {}

CQuantoraVideoView::~CQuantoraVideoView() {
  *beforeClose_ = nullptr;
  StopCapture();
  RefreshDevicePaneLater();
}

// Blocks until the grab loop has returned, which completes any open recording and pauses the
// camera.
void CQuantoraVideoView::StopCapture() { thread_.StopAndJoin(); }

void CQuantoraVideoView::OnInitialUpdate() {
  CQuantoraView::OnInitialUpdate();
  // Another document type casts to null, and the view then stays empty.
  auto* doc = dynamic_cast<CQuantoraVideoDoc*>(document_);
  api_ = CameraApi();
  // A new document (New) has no camera: the window stays empty.
  if (doc == nullptr || api_ == nullptr || doc->Handle() < 0) return;
  *beforeClose_ = [this] { StopCapture(); };
  doc->SetBeforeClose(beforeClose_);
  handle_ = doc->Handle();
  // The device pane shows the camera open, however it was opened (the command
  // line, the Open camera dialog), once the opener is done with the pane.
  RefreshDevicePaneLater();
  // gige_ enables the GigE settings page and allows the jumbo frame tip below.
  gige_ = doc->Record().mCameraType == kGigeCameraType;
  nickname_ = qz::app::FieldText(doc->Record().mFriendlyName);
  if (auto* child = dynamic_cast<CChildFrame*>(parentWidget())) child->UpdateTitle(QString::fromStdString(nickname_));
  api_->CameraGetAeState(handle_, &autoExposure_);
  int w = 0;
  int h = 0;
  // Returning here also skips setup_ and the thread, so CaptureRunning stays false.
  if (api_->CameraGetImageSize(handle_, &w, &h) != 0) return;  // a view without frames
  SetImageSize(w, h);
  if (Frame() != nullptr) Frame()->SetImageSize(w, h);
  LayoutPicture();
  // Set before the thread starts so the first frames come as BGR8; the loop sets it again whenever
  // another format arrives.
  api_->CameraSetIspOutFormat(handle_, CAMERA_MEDIA_TYPE_BGR8);
  // setup_ is a member because the thread holds it by reference for its whole run.
  setup_.api = api_;
  setup_.handle = handle_;
  setup_.nickname = nickname_;
  // Read each time a file is opened, so a changed record folder applies to the next file.
  setup_.recordFolder = [] { return GetConfig()->RecordFolder(); };
  setup_.shared = &shared_;
  setup_.poster = this;
  // Start stops and joins any earlier thread before this one begins.
  thread_.Start([this](std::stop_token stop) { RunSdkGrabLoop(setup_, stop); });
  if (timedSnapshot_) StartSnapshotTimer();
  int packet = 0;
  // The tip appears only for a GigE camera whose packet size reads as kStandardPacket, and only
  // while mNoJumboTip is zero.
  if (gige_ && api_->CameraGetPacketSize(handle_, &packet) == 0 && packet == kStandardPacket &&
      GetConfig()->mNoJumboTip == 0) {
    qz::app::CJumboFrameTipDlg tip(qz::app::MeasurementSharedSettings(), this);
    Services().runDialog(tip);
  }
}

bool CQuantoraVideoView::ShowSettingsPage(int page) {
  if (api_ == nullptr) return false;
  // The three calls run in order and stop at the first nonzero status; the result is true only
  // when all three return 0.
  return api_->CameraSetConfigPages(handle_, kAllPages, page) == 0 && api_->CameraCreateConfigDialog(handle_) == 0 &&
         api_->CameraShowConfigDialog(handle_, 1) == 0;
}

bool CQuantoraVideoView::ExecuteCommand(int id) {
  // Several commands share page 0; any command not in the table falls through to the switch below.
  static const struct {
    int id;
    int page;
  } kPages[] = {{ID_CAM_DEVICE_INFORMATION, 0}, {ID_CAM_CAMERA_SETTINGS, 0},   {ID_CAM_VIDEO_PARAMETER, 1},
                {ID_CAM_EXPOSURE_SETTINGS, 2},  {ID_CAM_WHITE_BALANCE_SETTINGS, 3}, {ID_CAM_CROSSHAIR_SETTINGS, 4},
                {ID_CAM_OUTPUT_SETTINGS, 5},    {ID_CAM_SETTINGS_PAGE6, 6},   {ID_CAM_GAMMA_SETTINGS, 7},
                {ID_CAM_GIGE_SETTINGS, 8}};
  for (const auto& p : kPages) {
    if (p.id != id) continue;
    // The GigE command is consumed even on a non-GigE camera, where it opens nothing.
    if (id != ID_CAM_GIGE_SETTINGS || gige_) ShowSettingsPage(p.page);
    return true;
  }
  // Without a camera library the remaining commands go to the base class, so the switch never
  // calls through a null api_.
  if (api_ == nullptr) return CCameraViewCommon::ExecuteCommand(id);
  switch (id) {
    case ID_CAM_AUTO_EXPOSURE:
      // Toggled from the cached state and then written to the camera; QueryCommand reads the
      // camera's state back.
      autoExposure_ = autoExposure_ != 0 ? 0 : 1;
      api_->CameraSetAeState(handle_, autoExposure_);
      return true;
    case ID_CAM_WHITE_BALANCE_ONCE:
      api_->CameraOneShotWb(handle_);
      return true;
    case ID_CAM_SOFT_TRIGGER: {
      int mode = 0;
      // If the trigger mode cannot be read, the command is still consumed.
      if (api_->CameraGetTriggerMode(handle_, &mode) != 0) return true;
      // Mode 1 fires the trigger at once; any other mode asks whether to open page 5 instead.
      if (mode == 1) {
        api_->CameraSoftTrigger(handle_);
      } else if (MessageBox(this, qz::strings::LoadString(IDS_SOFT_TRIGGER_MODE), "", MessageIcon::Question,
                            MessageButtons::YesNo) == kIdYes) {
        ShowSettingsPage(5);
      }
      return true;
    }
    default:
      return CCameraViewCommon::ExecuteCommand(id);
  }
}

CommandState CQuantoraVideoView::QueryCommand(int id) const {
  switch (id) {
    case ID_CAM_AUTO_EXPOSURE: {
      int on = autoExposure_;
      // When the library is bound, the camera's state replaces the cached autoExposure_; otherwise
      // the cached value is shown.
      if (api_ != nullptr) api_->CameraGetAeState(handle_, &on);
      return {true, true, on != 0};
    }
    case ID_CAM_GIGE_SETTINGS:
      // Enabled only for a GigE camera and never checked.
      return {true, gige_, false};
    case ID_CAM_WHITE_BALANCE_ONCE:
    case ID_CAM_SOFT_TRIGGER:
    case ID_CAM_DEVICE_INFORMATION:
    case ID_CAM_CAMERA_SETTINGS:
    case ID_CAM_VIDEO_PARAMETER:
    case ID_CAM_EXPOSURE_SETTINGS:
    case ID_CAM_WHITE_BALANCE_SETTINGS:
    case ID_CAM_CROSSHAIR_SETTINGS:
    case ID_CAM_OUTPUT_SETTINGS:
    case ID_CAM_SETTINGS_PAGE6:
    case ID_CAM_GAMMA_SETTINGS:
      return {true, true, false};
    default:
      return CCameraViewCommon::QueryCommand(id);
  }
}

}  // namespace quantora
