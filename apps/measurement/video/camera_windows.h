#pragma once
// The measurement program's camera windows plugged into its shell: the camera
// library bound at start, the documents and views of templates 101 (".dev") and
// 107 (".dsv"), the device pane (134) and the Open camera dialog, and the host
// that opens and closes documents for them.
#include <QMdiArea>

#include <functional>
#include <string>

#include "apps/shared/qz_camera_api.h"
#include "apps/shared/shared_ui_host.h"

namespace quantora {

// Opens documents through the application (activating the window of one already
// open) and lists its MDI children, and the cameras their documents hold open
// (which a new enumeration may not see).
class QuantoraUiHost : public qz::app::QtSharedUiHost {
 public:
  QuantoraUiHost(std::function<bool(const std::string&)> openDocument, std::function<QMdiArea*()> mdiArea)
      : mOpen(std::move(openDocument)), mMdi(std::move(mdiArea)) {}
  bool OpenDocument(const std::string& path) override;
  std::vector<qz::app::ChildDocument> ChildrenFromActive() override;
  void CloseChild(void* window) override;
  std::vector<qz::app::OpenCamera> OpenCameras() override;

 private:
  std::function<bool(const std::string&)> mOpen;
  std::function<QMdiArea*()> mMdi;
};

// Fills the shell's camera slots. api may be null (no camera library: camera
// documents fail to open, the lists hold video devices only). The host lives as
// long as the program.
void InstallCameraWindows(const qz::app::QzCameraApi* api, qz::app::SharedUiHost* host);

// Loads the camera library by ordinal once for the program; null (with the
// reason traced) when it cannot be loaded.
const qz::app::QzCameraApi* LoadProgramCameraApi();

}  // namespace quantora
