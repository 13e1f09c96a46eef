#pragma once
// The configuration dialogs of the open cameras, as the camera stack's dialog
// provider: CameraShowConfigDialog shows or hides the camera's CCameraConfigDialog
// (one per camera, made on first use) on the current dialog host's thread, and a
// closing camera's dialog lets go of it and is closed.
//
// The control's module installs one provider at load (InstallCameraConfigDialogs).
#include <map>
#include <memory>
#include <mutex>

#include "control/config_dialog_provider.h"

class CCameraConfigDialog;

class CameraConfigDialogProvider : public ConfigDialogProvider {
 public:
  CameraConfigDialogProvider();
  ~CameraConfigDialogProvider() override;

  // -1 without a dialog host or when the window cannot be made.
  int ShowConfigDialog(CameraControl& camera, bool show, int32_t pageMask, int32_t firstPage,
                       void* parentWindow) override;
  void CameraClosing(CameraControl& camera) override;

  // The camera's dialog, or null before its first ShowConfigDialog (tests).
  CCameraConfigDialog* DialogOf(const CameraControl& camera);

 private:
  std::mutex mutex_;  // guards the map; dialogs themselves live on the host's thread
  std::map<const CameraControl*, std::unique_ptr<CCameraConfigDialog>> dialogs_;
};

// Registers the module's provider as the camera stack's dialog provider (once).
void InstallCameraConfigDialogs();
CameraConfigDialogProvider& ModuleConfigDialogProvider();
