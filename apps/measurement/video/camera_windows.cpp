/*
 * Connects the camera windows to the shell. A host opens documents and activates one already open,
 * and lists MDI children starting from the active window. The camera library is found once for the
 * program. InstallCameraWindows fills the shell's slots: document and view factories by template,
 * the device pane, the Camera panel's buttons, and the Open camera dialog. The device pane
 * registers a refresher, which camera views call through RefreshDevicePaneLater.
 */
#include "apps/measurement/video/camera_windows.h"

#include <QMdiSubWindow>

#include <cstdio>
#include <filesystem>

#include "apps/shared/camera_search_dlg.h"
#include "apps/measurement/video/camera_view_common.h"
#include "apps/measurement/video/device_view.h"
#include "apps/measurement/video/quantora_dsvideo_view.h"
#include "apps/measurement/video/quantora_video_doc.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "apps/measurement/video/quantora_video_view.h"
#include "apps/shared/shared_resources.h"
#include "apps/measurement/shell/view_slots.h"
#include "platform/strings/string_table.h"
#include "platform/ui/ribbon.h"

namespace quantora {

namespace {

// The Camera panel's buttons: the camera views' commands, each captioned by the
// string of its own id.
struct CameraButton {
  // The command id, which also keys the button's caption in the string table.
  int id;
  // Whether the button shows a checked state.
  bool checkable;
};
constexpr CameraButton kCameraButtons[] = {
    {ID_CAM_FREEZE, true},           {ID_CAM_AUTO_EXPOSURE, true},       {ID_CAM_WHITE_BALANCE_ONCE, false},
    {ID_CAM_SOFT_TRIGGER, false},    {ID_CAM_SNAPSHOT, false},           {ID_CAM_TIMED_PHOTO, true},
    {ID_CAM_CAPTURE_AND_MEASURE, false}, {ID_CAM_START_RECORDING, true}, {ID_CAM_STOP_RECORDING, true},
    {ID_CAM_SNAPSHOT_SETTINGS, false}, {ID_CAM_RECORD_SETTINGS, false},  {ID_CAM_CAMERA_SETTINGS, false},
    {ID_CAM_DEVICE_INFORMATION, false}, {ID_CAM_VIDEO_PARAMETER, false}, {ID_CAM_EXPOSURE_SETTINGS, false},
    {ID_CAM_WHITE_BALANCE_SETTINGS, false}, {ID_CAM_CROSSHAIR_SETTINGS, false}, {ID_CAM_OUTPUT_SETTINGS, false},
    {ID_CAM_SETTINGS_PAGE6, false},  {ID_CAM_GAMMA_SETTINGS, false},     {ID_CAM_GIGE_SETTINGS, false},
};
const qz::strings::StringEntry kCameraButtonTexts[] = {
    {ID_CAM_FREEZE, "Freeze image", "冻结图像"},
    {ID_CAM_AUTO_EXPOSURE, "Auto exposure", "自动曝光"},
    {ID_CAM_WHITE_BALANCE_ONCE, "White blance once", "一键白平衡"},
    {ID_CAM_SOFT_TRIGGER, "Soft trigger", "软触发"},
    {ID_CAM_SNAPSHOT, "Snapshot", "拍照"},
    {ID_CAM_TIMED_PHOTO, "Timed photo", "定时拍照"},
    {ID_CAM_CAPTURE_AND_MEASURE, "Capture and measure", "拍照测量"},
    {ID_CAM_START_RECORDING, "Start recording", "开始录像"},
    {ID_CAM_STOP_RECORDING, "Stop recording", "停止录像"},
    {ID_CAM_SNAPSHOT_SETTINGS, "Snapshot settings", "拍照设置"},
    {ID_CAM_RECORD_SETTINGS, "Record settings", "录像设置"},
    {ID_CAM_CAMERA_SETTINGS, "Camera settings", "相机设置"},
    {ID_CAM_DEVICE_INFORMATION, "Device information settings", "设备信息"},
    {ID_CAM_VIDEO_PARAMETER, "Video parameter", "视频参数"},
    {ID_CAM_EXPOSURE_SETTINGS, "Exposure", "曝光"},
    {ID_CAM_WHITE_BALANCE_SETTINGS, "White balance", "白平衡"},
    {ID_CAM_CROSSHAIR_SETTINGS, "Crosshair", "十字线"},
    {ID_CAM_OUTPUT_SETTINGS, "Output", "输出"},
    {ID_CAM_SETTINGS_PAGE6, "Resolution", "分辨率"},
    {ID_CAM_GAMMA_SETTINGS, "Gamma", "伽马"},
    {ID_CAM_GIGE_SETTINGS, "GigE settings", "GigE设置"},
};
QZ_REGISTER_STRINGS(kCameraButtonTexts);

// Template of camera documents and views opened through the camera library.
constexpr int kSdkCameraTemplate = 101;
// Template of documents and views opened through the video-device path.
constexpr int kDirectShowTemplate = 107;
// Dock pane id served here; every other id goes to the previous factory.
constexpr int kDevicePaneId = 134;
}  // namespace

bool QuantoraUiHost::OpenDocument(const std::string& path) {
  // A document already open has its window activated instead: a camera cannot be
  // opened a second time, and the lists offer the cameras open here too.
  if (QMdiArea* mdi = mMdi ? mMdi() : nullptr) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    // If the path cannot be made absolute, it is compared as given; otherwise normalised, so that
    // "a/./b" and "a/b" match.
    const std::string wanted = error ? path : full.lexically_normal().string();
    for (QMdiSubWindow* child : mdi->subWindowList()) {
      auto* view = dynamic_cast<CQuantoraView*>(child->widget());
      if (view != nullptr && view->Document() != nullptr && view->Document()->PathName() == wanted) {
        mdi->setActiveSubWindow(child);
        return true;
      }
    }
  }
  // With no open callback installed, opening fails.
  return mOpen && mOpen(path);
}

std::vector<qz::app::ChildDocument> QuantoraUiHost::ChildrenFromActive() {
  std::vector<qz::app::ChildDocument> children;
  QMdiArea* mdi = mMdi ? mMdi() : nullptr;
  if (mdi == nullptr) return children;
  QList<QMdiSubWindow*> list = mdi->subWindowList(QMdiArea::CreationOrder);
  const qsizetype active = list.indexOf(mdi->activeSubWindow());
  // With no active window, indexOf returns -1, so the list starts at the first window created.
  const qsizetype start = active < 0 ? 0 : active;
  for (qsizetype i = 0; i < list.size(); ++i) {
    // Rotates the creation order to begin at the active window: with four windows and the third
    // one active, the order is 2, 3, 0, 1.
    QMdiSubWindow* child = list[(start + i) % list.size()];
    auto* view = dynamic_cast<CQuantoraView*>(child->widget());
    qz::app::ChildDocument entry;
    entry.window = child;
    // Windows without a document are still listed, with an empty path.
    if (view != nullptr && view->Document() != nullptr) entry.documentPath = view->Document()->PathName();
    children.push_back(entry);
  }
  return children;
}

void QuantoraUiHost::CloseChild(void* window) {
  QMdiArea* mdi = mMdi ? mMdi() : nullptr;
  if (mdi == nullptr) return;
  for (QMdiSubWindow* child : mdi->subWindowList()) {
    // Matched by pointer identity against the opaque handle the caller got from
    // ChildrenFromActive.
    if (child == window) child->close();
  }
}

std::vector<qz::app::OpenCamera> QuantoraUiHost::OpenCameras() {
  const qz::app::QzCameraApi* api = CameraApi();
  QMdiArea* mdi = mMdi ? mMdi() : nullptr;
  if (api == nullptr || mdi == nullptr) return {};
  std::vector<qz::app::OpenCameraHandle> handles;
  for (QMdiSubWindow* child : mdi->subWindowList(QMdiArea::CreationOrder)) {
    auto* view = dynamic_cast<CQuantoraView*>(child->widget());
    // Only documents of the library-backed camera type contribute handles; other windows are
    // skipped.
    if (auto* doc = view != nullptr ? dynamic_cast<CQuantoraVideoDoc*>(view->Document()) : nullptr) {
      handles.push_back({doc->Handle(), false});
    }
  }
  return qz::app::DescribeOpenCameras(*api, handles);
}

const qz::app::QzCameraApi* LoadProgramCameraApi() {
  static qz::app::QzCameraApi api;
  // Runs once for the program: function-local statics are initialised once, even with concurrent
  // first calls, and later calls return the same result.
  static const bool loaded = [] {
    std::string message;
    // Beside the program first, as on the system it comes from; then the library
    // folder of an installed program (bin/../lib); then the usual search path.
    std::error_code ec;
    // Uses the Linux /proc link to find the program's own file; if it cannot be read, only the
    // default search below is tried.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      // Tries the program's own folder first, then the lib folder next to its parent, such as
      // bin/../lib.
      for (const std::filesystem::path& folder : {self.parent_path(), self.parent_path().parent_path() / "lib"}) {
        const std::filesystem::path candidate = folder / qz::app::kQzCameraDllName;
        if (std::filesystem::exists(candidate, ec) &&
            qz::app::LoadQzCameraApi(&api, &message, candidate.string().c_str())) {
          return true;
        }
      }
    }
    if (qz::app::LoadQzCameraApi(&api, &message)) return true;
    // The reason from the last attempt is printed once; every later call returns null without
    // retrying.
    std::fprintf(stderr, "%s\n", message.c_str());
    return false;
  }();
  return loaded ? &api : nullptr;
}

void InstallCameraWindows(const qz::app::QzCameraApi* api, qz::app::SharedUiHost* host) {
  SetCameraApi(api);
  SetCameraUiHost(host);
  ShellSlots& shell = Slots();
  shell.createCameraDocument = [](int templateId) -> CQuantoraDoc* {
    if (templateId == kSdkCameraTemplate) return new CQuantoraVideoDoc;
    if (templateId == kDirectShowTemplate) return new CQuantoraDSVideoDoc;
    return nullptr;
  };
  shell.createCameraView = [](int templateId, CMainFrame* frame) -> CQuantoraView* {
    if (templateId == kSdkCameraTemplate) return new CQuantoraVideoView(frame);
    if (templateId == kDirectShowTemplate) return new CQuantoraDSVideoView(frame);
    return nullptr;
  };
  // The device pane; the other panes stay with whoever made them.
  auto previous = shell.createDockPane;
  // Chains the factory that was installed before, so the other panes keep their makers.
  shell.createDockPane = [previous, api, host](int id, QWidget* frame) -> QDockWidget* {
    if (id != kDevicePaneId) return previous ? previous(id, frame) : nullptr;
    // An empty library table stands in when none was loaded, so the pane can still list video
    // devices.
    static const qz::app::QzCameraApi kNoLibrary{};
    auto* pane = new CDeviceView(api != nullptr ? *api : kNoLibrary, *host, frame);
    pane->setWindowTitle(QString::fromStdString(Text(IDS_DEVICE_LIST)));
    QPointer<CDeviceView> weak(pane);
    // Held weakly, so a refresh queued after the pane has been deleted does nothing.
    SetDevicePaneRefresher([weak] {
      if (weak != nullptr) weak->Refresh();
    });
    return pane;
  };
  shell.fillCameraPanel = [](qz::ui::RibbonPanel* panel) {
    for (const CameraButton& b : kCameraButtons) {
      panel->AddButton(static_cast<uint32_t>(b.id), QString::fromStdString(qz::strings::LoadString(b.id)), b.checkable);
    }
  };
  // An Open camera dialog that is already installed is kept; this one is only a default.
  if (!shell.openCameraDialog) {
    shell.openCameraDialog = [api, host](QWidget* parent) {
      static const qz::app::QzCameraApi kNoLibrary{};
      qz::app::CCameraSearchDlg dialog(qz::app::kMeasurementResources, api != nullptr ? *api : kNoLibrary, *host,
                                       parent, &VideoDeviceNames);
      dialog.exec();
    };
  }
}

}  // namespace quantora
