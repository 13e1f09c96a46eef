#pragma once
// CQuantoraVideoView: the live view of an SDK camera. Its capture thread pulls
// frames through the camera library, converts them to BGR8 into the view's
// buffers and posts them; the view paints them under the measuring layers. It
// also switches automatic exposure, runs one-shot white balance and software
// triggers, and opens the library's settings dialog on a chosen page.
#include "apps/measurement/video/camera_view_common.h"

namespace quantora {

class CQuantoraVideoView : public CCameraViewCommon {
 public:
  explicit CQuantoraVideoView(CMainFrame* frame, QWidget* parent = nullptr);
  // The capture thread is stopped and joined first.
  ~CQuantoraVideoView() override;

  void OnInitialUpdate() override;
  bool ExecuteCommand(int id) override;
  CommandState QueryCommand(int id) const override;

  // Settings page n: 123, 124 and 122, each only after the previous one's 0.
  bool ShowSettingsPage(int page);

  int Handle() const { return handle_; }
  bool CaptureRunning() const { return thread_.Running(); }

 protected:
  std::string Nickname() const override { return nickname_; }
  void StopCapture() override;

 private:
  const qz::app::QzCameraApi* api_ = nullptr;
  int handle_ = -1;
  bool gige_ = false;
  std::string nickname_;
  int autoExposure_ = 0;
  SdkGrabSetup setup_;
  CGrabThread thread_;
};

}  // namespace quantora
