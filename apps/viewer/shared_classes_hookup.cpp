/*
 * Wires the classes shared with the measurement program into the viewer. InstallSharedClasses
 * builds a ViewerUiHost over the application's document manager and puts a CDeviceView into the
 * main frame's device dock. It then gives the frame, the application and the video view
 * std::function hooks that either reach the pane's navigation, histogram and dialog objects or
 * open a modal shared dialog. OpenCamerasOf collects each video document's handle and lost state
 * and lets the shared code describe them.
 */
#include "apps/viewer/shared_classes_hookup.h"

#include <QDockWidget>
#include <QPointer>

#include <climits>
#include <memory>

#include "apps/shared/camera_info_dialogs.h"
#include "apps/shared/camera_search_dlg.h"
#include "apps/shared/capture_config_dialogs.h"
#include "apps/shared/shared_resources.h"
#include "apps/shared/shared_settings.h"
#include "apps/shared/shared_strings.h"
#include "apps/shared/shared_ui_host.h"
#include "apps/shared/windows_manager_dialog.h"
#include "apps/viewer/device_view.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/qzcameraapp_view.h"
#include "apps/viewer/video_doc.h"
#include "apps/viewer/video_view.h"
#include "apps/viewer/viewer_api.h"

namespace qzcameraapp {

using qz::app::kViewerResources;

namespace {

// The document manager's host, and the cameras the viewer's documents hold open.
class ViewerUiHost : public qz::app::DocManagerUiHost {
 public:
  // Keeps its own reference to the manager as well as passing it on, because OpenCameras needs to
  // walk its documents.
  explicit ViewerUiHost(qz::ui::DocManager& docs) : DocManagerUiHost(docs), mDocs(docs) {}
  // Reads the documents open at the moment of the call, not at construction.
  std::vector<qz::app::OpenCamera> OpenCameras() override { return OpenCamerasOf(mDocs); }

 private:
  qz::ui::DocManager& mDocs;
};

}  // namespace

// Documents that are not video documents are skipped. When a document has several video views, the
// last one decides lost; with none, lost keeps the value OpenCameraHandle starts with.
std::vector<qz::app::OpenCamera> OpenCamerasOf(qz::ui::DocManager& docs) {
  std::vector<qz::app::OpenCameraHandle> handles;
  for (qz::ui::Document* doc : docs.Documents()) {
    const auto* video = dynamic_cast<CQZCameraAppVideoDoc*>(doc);
    if (video == nullptr) continue;
    qz::app::OpenCameraHandle open;
    open.handle = video->Handle();
    for (qz::ui::View* view : doc->Views()) {
      if (const auto* streaming = dynamic_cast<CQZCameraAppVideoView*>(view)) open.lost = streaming->CameraLost();
    }
    handles.push_back(open);
  }
  return qz::app::DescribeOpenCameras(Api(), handles);
}

CDeviceView* InstallSharedClasses(CQZCameraAppApp& app, bool interactive) {
  qz::app::RegisterViewerSharedStrings();
  // Static so the host outlives this call: the dialog hooks below capture ui by reference. A later
  // call replaces the host.
  static std::unique_ptr<qz::app::DocManagerUiHost> host;
  host = std::make_unique<ViewerUiHost>(app.Docs());
  qz::app::SharedUiHost& ui = *host;
  CMainFrame* frame = app.MainFrame();
  // Without a main frame, the host exists and the strings are registered, but no pane or hook is
  // installed and the caller gets nullptr.
  if (frame == nullptr) return nullptr;

  auto* pane = new CDeviceView(Api(), ui, frame->DevicePane());
  frame->DevicePane()->setWidget(pane);
  // QPointer turns null when the widget is deleted, so each hook checks it before use instead of
  // calling into a destroyed page.
  QPointer<qz::app::CImageNagWnd> nav = pane->Dialog()->Navigation()->Thumbnail();
  QPointer<qz::app::CHistWnd> hist = pane->Dialog()->Histogram()->HistWnd();
  QPointer<CDeviceViewDlg> dlg = pane->Dialog();
  // The pages are reached only while they exist.
  frame->navigationVisibleRect = [nav](int left, int top, int right, int bottom) {
    const qz::gdi::Rect percent{left, top, right, bottom};
    if (nav) nav->SetVisibleRect(&percent);
  };
  frame->navigationSetImage = [nav](const QImage& picture, int width, int height) {
    if (nav) nav->SetImage(picture, width, height);
  };
  frame->histogramUpdateFrame = [hist](const uint8_t* bgr, size_t bytes, int width, int height) {
    // UpdateFrame takes an int byte count, so larger buffers are dropped. For example, 1920×1080×3
    // = 6,220,800 bytes passes.
    if (hist && bytes <= static_cast<size_t>(INT_MAX)) hist->UpdateFrame(bgr, static_cast<int>(bytes), width, height);
  };
  frame->refreshDeviceTree = [dlg] {
    if (dlg) dlg->RefreshDeviceTree();
  };
  // The scroll goes to whichever view is active when the request comes, using the rectangle's left
  // and top as the percent point.
  nav->SetScrollTarget([](const qz::gdi::Rect& percent) {
    CMainFrame* f = TheMainFrame();
    if (CQZCameraAppView* view = f ? f->ActiveView() : nullptr) view->ScrollToPercent(QPoint(percent.left, percent.top));
  });

  frame->showWindowsManager = [](CMainFrame* f) {
    qz::app::CWindowsManagerDialog dialog(kViewerResources, f->MdiArea(), f);
    dialog.exec();
  };
  // Each dialog lives on the stack and exec() blocks until it closes.
  app.showCameraSearch = [&ui](CMainFrame* f) {
    qz::app::CCameraSearchDlg dialog(kViewerResources, Api(), ui, f);
    dialog.exec();
  };
  CQZCameraAppVideoView::showSnapshotConfig = [&ui](QWidget* view) {
    qz::app::CShapshotConfigDlg dialog(kViewerResources, qz::app::ViewerSharedSettings(), ui, view);
    dialog.exec();
  };
  CQZCameraAppVideoView::showRecordConfig = [&ui](QWidget* view) {
    qz::app::CRecordConfigDlg dialog(kViewerResources, qz::app::ViewerSharedSettings(), ui, view);
    dialog.exec();
  };
  if (interactive) {
    CQZCameraAppVideoView::showJumboFrameTip = [](QWidget*) {
      qz::app::CJumboFrameTipDlg dialog(qz::app::ViewerSharedSettings(), nullptr);
      dialog.exec();
    };
  }
  return pane;
}

}  // namespace qzcameraapp
