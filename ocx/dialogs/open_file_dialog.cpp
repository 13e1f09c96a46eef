/*
 * Asks the owner window's dialog host, or else the current host, for a file path; a confirmed,
 * non-empty path replaces m_fileName, and the text after its last slash becomes m_fileTitle.
 */
#include "ocx/dialogs/open_file_dialog.h"

#include "platform/dialog/in_memory_dialog_host.h"

OpenFileDialog::OpenFileDialog(int mode, const char* initialName, std::vector<qz::dialog::FileFilter> filters)
    : m_fileName(initialName != nullptr ? initialName : ""), m_mode(mode), m_filters(std::move(filters)) {}

bool OpenFileDialog::Show(qz::dialog::Hwnd owner) {
  qz::dialog::DialogHost* host = qz::dialog::HostOf(owner);
  if (host == nullptr) host = qz::dialog::CurrentDialogHost();
  if (host == nullptr) return false;
  std::string path = m_fileName;
  // A confirmed but empty path counts as cancelled, so m_fileName keeps the initial name.
  if (!host->GetFileName(owner, m_mode == kOpen, m_filters, &path) || path.empty()) return false;
  m_fileName = path;
  // Only '/' separates folders: "cfg/a.bin" gives the title "a.bin", and a path without '/' is its
  // own title.
  size_t slash = path.find_last_of('/');
  m_fileTitle = slash == std::string::npos ? path : path.substr(slash + 1);
  return true;
}
