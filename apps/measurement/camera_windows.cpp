/*
 * Connects the measurement program to the camera library. LoadProgramCameraApi finds and loads the
 * library once. InstallCameraWindows stores the API and UI host globally and registers factories
 * in the shell's slot table for the two camera document/view templates, the device dock pane and
 * the camera search dialog. QuantoraUiHost gives the camera code access to the MDI area: it lists
 * child windows with their document paths, closes one, and opens documents through its callbacks.
 * A createDockPane set before InstallCameraWindows keeps handling the other pane ids, while one
 * set afterwards replaces the device pane as well.
 */
#include "apps/measurement/camera_windows.h"

#include <QMdiSubWindow>

#include <cstdio>
#include <filesystem>

#include "apps/measurement/camera_search_dlg.h"
#include "apps/measurement/camera_view_common.h"
#include "apps/measurement/device_view.h"
#include "apps/measurement/quantora_dsvideo_view.h"
#include "apps/measurement/quantora_video_doc.h"
#include "apps/measurement/quantora_strings.h"
#include "apps/measurement/quantora_video_view.h"
#include "apps/measurement/shared_resources.h"
#include "apps/measurement/view_slots.h"

namespace quantora {

namespace {
constexpr int kSdkCameraTemplate = 101;
constexpr int kDirectShowTemplate = 107;
constexpr int kDevicePaneId = 134;
}  // namespace

// False when no open callback was given.
bool QuantoraUiHost::OpenDocument(const std::string& path) { return mOpen && mOpen(path); }

std::vector<qz::app::ChildDocument> QuantoraUiHost::ChildrenFromActive() {
  std::vector<qz::app::ChildDocument> children;
  // No MDI callback, or no area, gives an empty list.
  QMdiArea* mdi = mMdi ? mMdi() : nullptr;
  if (mdi == nullptr) return children;
  QList<QMdiSubWindow*> list = mdi->subWindowList(QMdiArea::CreationOrder);
  const qsizetype active = list.indexOf(mdi->activeSubWindow());
  // The list rotates to start at the active window: with four windows and the third active, the
  // order is 2, 3, 0, 1; with none active it starts at 0.
  const qsizetype start = active < 0 ? 0 : active;
  for (qsizetype i = 0; i < list.size(); ++i) {
    QMdiSubWindow* child = list[(start + i) % list.size()];
    // Windows that hold no CQuantoraView are still listed, with an empty document path.
    auto* view = dynamic_cast<CQuantoraView*>(child->widget());
    qz::app::ChildDocument entry;
    entry.window = child;
    if (view != nullptr && view->Document() != nullptr) entry.documentPath = view->Document()->PathName();
    children.push_back(entry);
  }
  return children;
}

void QuantoraUiHost::CloseChild(void* window) {
  QMdiArea* mdi = mMdi ? mMdi() : nullptr;
  if (mdi == nullptr) return;
  for (QMdiSubWindow* child : mdi->subWindowList()) {
    // Matched by pointer; a window that is not a sub window of the area is left alone.
    if (child == window) child->close();
  }
}

const qz::app::QzCameraApi* LoadProgramCameraApi() {
  static qz::app::QzCameraApi api;
  // The lambda runs once, so a failed load is remembered: later calls return null without retrying
  // or printing again.
  static const bool loaded = [] {
    std::string message;
    // Beside the program first, as on the system it comes from; then the usual
    // search path.
    std::error_code ec;
    // Needs /proc/self/exe; when it cannot be read, only the default search path is tried.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      const std::filesystem::path beside = self.parent_path() / qz::app::kQzCameraDllName;
      if (std::filesystem::exists(beside, ec) && qz::app::LoadQzCameraApi(&api, &message, beside.string().c_str())) {
        return true;
      }
    }
    if (qz::app::LoadQzCameraApi(&api, &message)) return true;
    // Prints the message left by the last attempt.
    std::fprintf(stderr, "%s\n", message.c_str());
    return false;
  }();
  return loaded ? &api : nullptr;
}

void InstallCameraWindows(const qz::app::QzCameraApi* api, qz::app::SharedUiHost* host) {
  // host is dereferenced by the pane and dialog factories below, so it must not be null.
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
  shell.createDockPane = [previous, api, host](int id, QWidget* frame) -> QDockWidget* {
    // Any other pane id goes to the factory that was installed before this one, or yields null.
    if (id != kDevicePaneId) return previous ? previous(id, frame) : nullptr;
    // An empty API lets the device pane be built even when the library failed to load.
    static const qz::app::QzCameraApi kNoLibrary{};
    auto* pane = new CDeviceView(api != nullptr ? *api : kNoLibrary, *host, frame);
    pane->setWindowTitle(QString::fromStdString(Text(IDS_DEVICE_LIST)));
    // The QPointer becomes null when the pane is deleted, so the refresher then does nothing; each
    // new pane replaces the refresher.
    QPointer<CDeviceView> weak(pane);
    SetDevicePaneRefresher([weak] {
      if (weak != nullptr) weak->Refresh();
    });
    return pane;
  };
  // An open-camera handler that is already installed is kept.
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
