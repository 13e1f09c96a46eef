#pragma once
// CQuantoraDSVideoView: the live view of a video input device. The device's
// streaming thread hands each frame to the view's frame path (a pooled buffer,
// the AVI recording, the display queue); the view paints as the SDK camera view
// does, measures its display rate once a second and opens the device's
// property pages (the stream page rebuilds the capture graph).
#include <QTimer>

#include <memory>

#include "apps/measurement/video/camera_view_common.h"
#include "apps/measurement/video/ds_capture.h"

namespace quantora {

class CQuantoraDSVideoView : public CCameraViewCommon {
 public:
  explicit CQuantoraDSVideoView(CMainFrame* frame, QWidget* parent = nullptr);
  // The graph is torn down (the streaming thread joined) first; an open AVI
  // file is completed.
  ~CQuantoraDSVideoView() override;

  void OnInitialUpdate() override;
  void OnNewFrame() override;
  bool ExecuteCommand(int id) override;
  CommandState QueryCommand(int id) const override;

  // Timer 3: the display rate of the last second.
  void OnRateTimer();
  // Command 326: the stream stops, the stream page is shown, the graph is built
  // again. showDialog false applies no change (tests drive the dialog).
  void ChangeResolution(bool showDialog = true);

  CDSCaptureGraph* Graph() const { return graph_.get(); }
  CDSFramePath* Path() const { return path_.get(); }
  const std::vector<std::string>& GraphMessages() const { return messages_; }

 protected:
  std::string Nickname() const override { return friendlyName_; }
  void StopCapture() override;
  RecordStatus CurrentRecordStatus() const override { return path_ ? path_->Status() : RecordStatus{}; }

 private:
  bool BuildGraph();

  qz::capture::CaptureDevice* filter_ = nullptr;
  std::string friendlyName_;
  std::unique_ptr<CDSFramePath> path_;
  std::unique_ptr<CDSCaptureGraph> graph_;
  std::vector<std::string> messages_;
  QTimer rateTimer_;
  bool rateStarted_ = false;
  QElapsedTimer ratePeriod_;
  uint64_t periodFrames_ = 0;
};

}  // namespace quantora
