#pragma once
// The camera stack has no window system of its own: the configuration dialog of a
// camera is shown by a provider that the user-interface layer registers. Without
// one the stack answers as a headless host does: the dialog is not available.
#include <cstdint>

class CameraControl;

class ConfigDialogProvider {
 public:
  virtual ~ConfigDialogProvider() = default;
  // Shows (show true) or hides the camera's dialog with the camera's page mask and
  // first page, owned by parentWindow; 0, or -1 when the dialog window cannot be made.
  virtual int ShowConfigDialog(CameraControl& camera, bool show, int32_t pageMask, int32_t firstPage,
                               void* parentWindow) = 0;
  // The camera is closing (CameraUninit, before it takes any of its locks): its
  // dialog, and any modal dialog the dialog runs, let go of it.
  virtual void CameraClosing(CameraControl& camera) { (void)camera; }
};

// Installs the process-wide provider (null removes it) and returns the previous one.
// The caller keeps the provider alive while it is installed.
ConfigDialogProvider* SetConfigDialogProvider(ConfigDialogProvider* provider);
ConfigDialogProvider* GetConfigDialogProvider();
