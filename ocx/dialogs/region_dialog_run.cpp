/*
 * Finds the configuration dialog that owns a page through the parent of the page's window, and
 * runs a region dialog modally either through that dialog or directly on the host.
 */
#include "ocx/dialogs/region_dialog_run.h"

#include "ocx/dialogs/camera_config_dialog.h"

using namespace qz::dialog;

namespace qzocx {

namespace {

CCameraConfigDialog* ConfigDialogOf(const CBasePage& page) {
  DialogHost* host = page.Host();
  if (host == nullptr || page.m_hwnd == nullptr) return nullptr;
  Hwnd parent = host->GetParent(page.m_hwnd);
  if (parent == nullptr) return nullptr;
  // Every window of these dialogs carries its dialog object.
  auto* owner = reinterpret_cast<CBaseDialog*>(host->GetDialogUserData(parent));
  // dynamic_cast gives null when the parent's object is another kind of dialog, which sends the
  // run down the direct host path.
  return dynamic_cast<CCameraConfigDialog*>(owner);
}

}  // namespace

intptr_t RunRegionDialog(CBasePage& page, CBaseDialog& dialog, int resourceId) {
  DialogHost* host = page.Host();
  if (host == nullptr || page.m_hwnd == nullptr) return 0;
  intptr_t result = 0;
  if (CCameraConfigDialog* config = ConfigDialogOf(page)) {
    result = config->RunModal(dialog, resourceId, page.m_hwnd);
  } else {
    // Without a configuration dialog the dialog is marked modal and owned by the page, and
    // DialogBoxParam passes its address as the init parameter.
    dialog.m_modeless = 0;
    dialog.m_parent = page.m_hwnd;
    result = host->DialogBoxParam(resourceId, page.m_hwnd, BaseDialogProc, reinterpret_cast<LPARAM>(&dialog));
  }
  // The page may be destroyed while the modal loop runs, so focus goes back only to a window that
  // still exists.
  if (host->IsWindow(page.m_hwnd)) host->SetFocus(page.m_hwnd);
  return result;
}

}  // namespace qzocx
