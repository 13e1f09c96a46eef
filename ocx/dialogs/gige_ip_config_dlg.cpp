/*
 * Shows, on the dialog host's thread, the question whether a GigE camera's address may be
 * repaired, with the adapter's and the camera's addresses side by side, and offers it to the
 * device layer as its address-repair prompt. The texts and the control template are built as
 * constant tables and registered here. OnInitDialog fills the six read-only address fields from
 * the device's network record. ConfirmAddressRepair builds the dialog on the host thread and runs
 * it modally there, mapping IDOK to kYes. InstallAddressRepairPrompt sets the prompt factory once,
 * however often it is called.
 */
#include "ocx/dialogs/gige_ip_config_dlg.h"

#include <arpa/inet.h>

#include <cstring>
#include <mutex>

#include "camera/wq_device.h"
#include "ocx/dialogs/dialog_strings.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// Ids of the controls that are addressed after creation; kControls places them and OnInitDialog's
// field table fills them, so a change here must reach both.
enum IpControl : int {
  IDC_ADAPTER_IP = 1145,
  IDC_ADAPTER_GATEWAY = 1146,
  IDC_ADAPTER_MASK = 1147,
  IDC_CAMERA_IP = 1148,
  IDC_CAMERA_GATEWAY = 1149,
  IDC_CAMERA_MASK = 1150,
  IDC_ADAPTER_NAME = 1152,
};

// T(n) is the string id of this dialog's nth text, derived from kResourceId through DialogText;
// being constexpr, it can appear in the constant tables below.
constexpr uint32_t T(uint32_t n) { return DialogText(CGigeIpConfigDlg::kResourceId, n); }

// Each entry holds a text id, the English text and the same text in the second language.
constexpr qz::strings::StringEntry kStrings[] = {
    {T(1), "Network address", "网络地址"},
    {T(2), "NIC:", "网卡:"},
    {T(3), "Local NIC", "本地网卡"},
    {T(4), "GigE Camera", "GigE相机"},
    {T(5), "IP:", "IP:"},
    {T(6), "Submask:", "子网掩码:"},
    {T(7), "Gateway:", "网关:"},
    {T(8),
     "The GigE camera is not on the same IP network segment as the local network card. It cannot communicate. Is "
     "the IP address of the GigE camera automatically modified?",
     "GigE相机与本地网卡不在同一IP网段，无法通信。是否自动修改GigE相机的IP地址？"},
    {T(9), "Yes", "是"},
    {T(10), "No", "否"},
};
QZ_REGISTER_STRINGS(kStrings);

// The adapter's fields sit in the left group box and the camera's in the right, all six address
// fields disabled. Labels with id 0 are never addressed again. The rects stay within the 480 x 254
// template. IDOK is the default push button, so Enter answers Yes.
constexpr ControlSpec kControls[] = {
    {.id = 0, .kind = ControlKind::Static, .rect = {10, 10, 60, 30}, .textId = T(2)},
    {.id = IDC_ADAPTER_NAME, .kind = ControlKind::Static, .rect = {65, 10, 470, 30}},
    {.id = 0, .kind = ControlKind::GroupBox, .rect = {10, 38, 235, 150}, .textId = T(3)},
    {.id = 0, .kind = ControlKind::Static, .rect = {20, 60, 95, 82}, .textId = T(5)},
    {.id = IDC_ADAPTER_IP, .kind = ControlKind::IpAddress, .rect = {100, 60, 225, 82}, .disabled = true},
    {.id = 0, .kind = ControlKind::Static, .rect = {20, 88, 95, 110}, .textId = T(6)},
    {.id = IDC_ADAPTER_MASK, .kind = ControlKind::IpAddress, .rect = {100, 88, 225, 110}, .disabled = true},
    {.id = 0, .kind = ControlKind::Static, .rect = {20, 116, 95, 138}, .textId = T(7)},
    {.id = IDC_ADAPTER_GATEWAY, .kind = ControlKind::IpAddress, .rect = {100, 116, 225, 138}, .disabled = true},
    {.id = 0, .kind = ControlKind::GroupBox, .rect = {245, 38, 470, 150}, .textId = T(4)},
    {.id = 0, .kind = ControlKind::Static, .rect = {255, 60, 330, 82}, .textId = T(5)},
    {.id = IDC_CAMERA_IP, .kind = ControlKind::IpAddress, .rect = {335, 60, 460, 82}, .disabled = true},
    {.id = 0, .kind = ControlKind::Static, .rect = {255, 88, 330, 110}, .textId = T(6)},
    {.id = IDC_CAMERA_MASK, .kind = ControlKind::IpAddress, .rect = {335, 88, 460, 110}, .disabled = true},
    {.id = 0, .kind = ControlKind::Static, .rect = {255, 116, 330, 138}, .textId = T(7)},
    {.id = IDC_CAMERA_GATEWAY, .kind = ControlKind::IpAddress, .rect = {335, 116, 460, 138}, .disabled = true},
    {.id = 0, .kind = ControlKind::Static, .rect = {10, 158, 470, 210}, .textId = T(8)},
    {.id = IDOK, .kind = ControlKind::DefPushButton, .rect = {270, 218, 365, 244}, .textId = T(9)},
    {.id = IDCANCEL, .kind = ControlKind::PushButton, .rect = {375, 218, 470, 244}, .textId = T(10)},
};
// Unlike the page templates, this one sets no child flag and has its own title, T(1).
constexpr DialogTemplate kTemplate{.resourceId = CGigeIpConfigDlg::kResourceId,
                                   .titleId = T(1),
                                   .width = 480,
                                   .height = 254,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

// A dotted address text in host byte order (0 for text that is no address).
uint32_t HostOrder(const char* field, size_t size) {
  // strnlen stops at the field's end, so a field that fills all its bytes without a terminating
  // zero is not read past.
  std::string text(field, strnlen(field, size));
  in_addr address{};
  // inet_pton returns 1 only for a complete dotted quad; any other text yields 0.
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return 0;
  return ntohl(address.s_addr);
}

}  // namespace

// The dialog has no parent window, and it keeps the device alive for as long as it exists.
CGigeIpConfigDlg::CGigeIpConfigDlg(std::shared_ptr<CWQDevice> device)
    : CBaseDialog(nullptr, kResourceId), m_device(std::move(device)) {}

CGigeIpConfigDlg::~CGigeIpConfigDlg() = default;

// Only IDCANCEL is routed here, to CBaseDialog::OnCancel. IDOK and every other message fall
// through to CBaseDialog's map through the parent pointer.
const MessageMap* CGigeIpConfigDlg::GetThisMessageMap() {
  static const MessageMapEntry kEntries[] = {
      MessageMapEntry::Command<CBaseDialog, &CBaseDialog::OnCancel>(IDCANCEL),
      MessageMapEntry::End(),
  };
  // Function-local statics, so the entries and the map are built once, on the first call, and are
  // shared by every instance.
  static const MessageMap kMap{&CBaseDialog::GetThisMessageMap, kEntries};
  return &kMap;
}

const MessageMap* CGigeIpConfigDlg::GetMessageMap() const { return GetThisMessageMap(); }

// Returns -1 when the base initialisation fails, 1 when there is no device or it gives no network
// record, and 0 once the fields are filled.
int CGigeIpConfigDlg::OnInitDialog(Hwnd window) {
  if (CBaseDialog::OnInitDialog(window) != 0) return -1;
  // On this early return m_netInfo stays zero-initialised and the address fields stay empty.
  if (m_device == nullptr || m_device->GetNetworkConfig(&m_netInfo) != 0) return 1;  // empty fields
  SetItemText(IDC_ADAPTER_NAME,
              std::string(m_netInfo.mAdapterDescription,
                          strnlen(m_netInfo.mAdapterDescription, sizeof(m_netInfo.mAdapterDescription))));
  // Pairs each address control with its text field and the field's size, so one loop fills all
  // six.
  struct Field {
    int id;
    const char* text;
    size_t size;
  } fields[] = {
      {IDC_ADAPTER_IP, m_netInfo.mAdapterIp, sizeof(m_netInfo.mAdapterIp)},
      {IDC_ADAPTER_MASK, m_netInfo.mAdapterMask, sizeof(m_netInfo.mAdapterMask)},
      {IDC_ADAPTER_GATEWAY, m_netInfo.mAdapterGateway, sizeof(m_netInfo.mAdapterGateway)},
      {IDC_CAMERA_IP, m_netInfo.mCameraIp, sizeof(m_netInfo.mCameraIp)},
      {IDC_CAMERA_MASK, m_netInfo.mCameraMask, sizeof(m_netInfo.mCameraMask)},
      {IDC_CAMERA_GATEWAY, m_netInfo.mCameraGateway, sizeof(m_netInfo.mCameraGateway)},
  };
  for (const Field& f : fields) {
    // A missing control (null item) is skipped, and text that is no address is shown as 0.
    if (Hwnd item = Item(f.id)) Host()->SetIpAddress(item, HostOrder(f.text, f.size));
    // Disables the field again even though the template already creates it disabled, so it stays
    // read-only.
    DisableItem(f.id);
  }
  return 0;
}

// With no dialog host, nothing is shown and the answer is kNo, so the address is kept.
int DialogAddressRepairPrompt::ConfirmAddressRepair(const std::shared_ptr<CWQDevice>& device) {
  DialogHost* host = CurrentDialogHost();
  if (host == nullptr) return kNo;
  // result and device are captured by reference, so RunOnHostThread must finish the lambda before
  // it returns.
  intptr_t result = 0;
  // The dialog lives on the host's thread; this task waits for the answer there.
  host->RunOnHostThread([&] {
    // The dialog is constructed on the host thread and lives on that stack frame for the whole
    // modal run.
    CGigeIpConfigDlg dialog(device);
    // Marks the dialog modal before DialogBoxParam runs it.
    dialog.m_modeless = 0;
    // The object's address travels as the LPARAM so that BaseDialogProc can reach the C++ dialog.
    // The result is IDOK, IDCANCEL, or 0 for the close box.
    result = host->DialogBoxParam(CGigeIpConfigDlg::kResourceId, nullptr, BaseDialogProc,
                                  reinterpret_cast<LPARAM>(&dialog));
  });
  // Only IDOK repairs; IDCANCEL and 0 both give kNo.
  return result == IDOK ? kYes : kNo;
}

// True only when a host exists and the caller is already on its thread.
bool DialogAddressRepairPrompt::AsksOnCallingThread() const {
  DialogHost* host = CurrentDialogHost();
  return host != nullptr && host->IsHostThread();
}

// On the host thread the search is handed to RunBesideHost. Without a host, or on any other
// thread, it runs directly on the caller's thread.
void DialogAddressRepairPrompt::RunAddressSearch(const std::function<void()>& search) {
  DialogHost* host = CurrentDialogHost();
  if (host != nullptr && host->IsHostThread()) {
    host->RunBesideHost(search);
    return;
  }
  search();
}

namespace {

// Each call creates a new, independent prompt.
std::unique_ptr<AddressRepairPrompt> MakeDialogPrompt() { return std::make_unique<DialogAddressRepairPrompt>(); }

}  // namespace

// std::call_once makes the factory installation happen exactly once, even when several threads
// call this at the same time.
void InstallAddressRepairPrompt() {
  static std::once_flag once;
  std::call_once(once, [] { SetAddressRepairPromptFactory(&MakeDialogPrompt); });
}
