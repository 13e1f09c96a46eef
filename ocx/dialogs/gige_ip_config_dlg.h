#pragma once
// "Network address": the question whether a GigE camera on another IP subnet than
// its adapter may have its address changed, with the adapter's and the camera's
// addresses side by side. "Yes" (the default button) ends it with IDOK, "No" with
// IDCANCEL, the close box with 0; only IDOK repairs.
//
// The device layer asks through its address-repair prompt (camera/address_repair_prompt.h);
// this module installs DialogAddressRepairPrompt at load (InstallAddressRepairPrompt),
// which runs the dialog on the dialog host's thread while the asking task waits.
#include <memory>

#include "camera/address_repair_prompt.h"
#include "camera/gige/gige_net_info.h"
#include "ocx/dialogs/base_dialog.h"

class CWQDevice;

class CGigeIpConfigDlg : public CBaseDialog {
 public:
  static constexpr uint16_t kResourceId = 137;

  // Keeps a reference to the device for as long as the dialog exists.
  explicit CGigeIpConfigDlg(std::shared_ptr<CWQDevice> device);
  ~CGigeIpConfigDlg() override;

  int OnInitDialog(Hwnd window) override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // --- fields added, in order ---
  std::shared_ptr<CWQDevice> m_device;
  GigeNetInfo m_netInfo{};
};

// Runs the dialog on the current dialog host: kYes for IDOK, kNo otherwise (also
// without a host: a headless host keeps the address).
class DialogAddressRepairPrompt : public AddressRepairPrompt {
 public:
  int ConfirmAddressRepair(const std::shared_ptr<CWQDevice>& device) override;
  bool AsksOnCallingThread() const override;
  void RunAddressSearch(const std::function<void()>& search) override;
};

void InstallAddressRepairPrompt();
