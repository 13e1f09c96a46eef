#pragma once
// The file chooser of the configuration dialog's export and import.
//
//   OpenFileDialog chooser(0 /* save */, "Cam1_Cfg_B.bin", {{"Camera config files (*.*)", "*.bin"}});
//   if (chooser.Show(dialogHwnd)) use(chooser.m_fileName);
// The path is kept whole (it is never cut to a fixed buffer).
#include <string>
#include <vector>

#include "platform/dialog/dialog_host.h"

class OpenFileDialog {
 public:
  static constexpr int kOpen = 1;
  static constexpr int kSave = 0;

  OpenFileDialog(int mode, const char* initialName, std::vector<qz::dialog::FileFilter> filters);
  // Open mode: an existing file; save mode: any name. True when the user confirmed.
  bool Show(qz::dialog::Hwnd owner);

  std::string m_fileName;   // the initial name, then the chosen path (UTF-8)
  std::string m_fileTitle;  // the chosen file's name without its folder
  int m_mode = kOpen;
  std::vector<qz::dialog::FileFilter> m_filters;
};
