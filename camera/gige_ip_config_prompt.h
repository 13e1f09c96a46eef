#pragma once
// Asks the user whether a GigE camera that sits on another IP subnet may have its
// address changed. The device layer only sees this interface; a window-system
// front end installs its dialog, a headless host keeps the default, which answers No.
#include <memory>

class CWQDevice;

class CGigeIpConfigDlg {
 public:
  static constexpr int kYes = 1;
  static constexpr int kNo = 2;
  virtual ~CGigeIpConfigDlg() = default;
  // Shows the question for the device modally and returns kYes or kNo.
  virtual int DoModal(const std::shared_ptr<CWQDevice>& device) = 0;
};

using GigeIpConfigDlgFactory = std::unique_ptr<CGigeIpConfigDlg> (*)();

// Creates the prompt in force (the headless default unless a front end installed one).
std::unique_ptr<CGigeIpConfigDlg> CreateGigeIpConfigDlg();
// Installs a factory; nullptr restores the headless default. Returns the previous one.
GigeIpConfigDlgFactory SetGigeIpConfigDlgFactory(GigeIpConfigDlgFactory factory);
