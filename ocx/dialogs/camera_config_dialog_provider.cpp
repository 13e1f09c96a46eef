#include "ocx/dialogs/camera_config_dialog_provider.h"

#include "ocx/dialogs/camera_config_dialog.h"
#include "platform/dialog/in_memory_dialog_host.h"

using namespace qz::dialog;

CameraConfigDialogProvider::CameraConfigDialogProvider() = default;

CameraConfigDialogProvider::~CameraConfigDialogProvider() {
  if (GetConfigDialogProvider() == this) SetConfigDialogProvider(nullptr);
}

CCameraConfigDialog* CameraConfigDialogProvider::DialogOf(const CameraControl& camera) {
  std::lock_guard lock(mutex_);
  auto it = dialogs_.find(&camera);
  return it == dialogs_.end() ? nullptr : it->second.get();
}

int CameraConfigDialogProvider::ShowConfigDialog(CameraControl& camera, bool show, int32_t pageMask,
                                                 int32_t firstPage, void* parentWindow) {
  DialogHost* host = CurrentDialogHost();
  if (host == nullptr) return -1;
  int result = -1;
  // The dialog lives on the host's thread, whichever thread asked.
  host->RunOnHostThread([&] {
    CCameraConfigDialog* dialog = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto& slot = dialogs_[&camera];
      if (!slot) slot = std::make_unique<CCameraConfigDialog>();
      dialog = slot.get();
    }
    // The parent a host program names is a window of its own toolkit, not one of the
    // dialog host's: the dialog is a window of its own, as when the control asks.
    (void)parentWindow;
    result = dialog->Show(camera, show, static_cast<uint32_t>(pageMask), firstPage, nullptr);
  });
  return result;
}

void CameraConfigDialogProvider::CameraClosing(CameraControl& camera) {
  std::unique_ptr<CCameraConfigDialog> dialog;
  {
    std::lock_guard lock(mutex_);
    auto it = dialogs_.find(&camera);
    if (it == dialogs_.end()) return;
    dialog = std::move(it->second);
    dialogs_.erase(it);
  }
  DialogHost* host = dialog->Host();
  if (host == nullptr) return;  // no window was ever made: the object just goes
  std::shared_ptr<CCameraConfigDialog> owned(std::move(dialog));
  CCameraConfigDialog* raw = owned.get();
  // The window and its pages go once no handler of theirs runs any more.
  // The posted release is the dialog's only owner, so the dialog ends on the host's thread.
  host->RunOnHostThread([&] { raw->CameraClosing([keep = std::move(owned)]() mutable { keep.reset(); }); });
}

CameraConfigDialogProvider& ModuleConfigDialogProvider() {
  static CameraConfigDialogProvider provider;
  return provider;
}

void InstallCameraConfigDialogs() {
  static std::once_flag once;
  std::call_once(once, [] { SetConfigDialogProvider(&ModuleConfigDialogProvider()); });
}
