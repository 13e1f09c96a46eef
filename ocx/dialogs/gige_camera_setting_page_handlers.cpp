// Behaviour of the "GigE Camera" page.
#include "ocx/dialogs/gige_camera_setting_page.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "camera/gige/gige_net_info.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "ocx/dialogs/page_controls.h"
#include "ocx/dialogs/ip_address_text.h"
#include "ocx/dialogs/packet_delay.h"

using namespace qz::dialog;
using namespace qzocx;

int CGigeCameraSettingPage::OnInitDialog(Hwnd window) {
  // The template already creates these controls disabled. Disabling them again before the first
  // refresh keeps them read-only whatever flags the template carries.
  CBasePage::OnInitDialog(window);
  // The addresses are shown here, not edited.
  EnableItems(*this, {kAdapterIp, kAdapterMask, kAdapterGateway, kCameraIp, kCameraMask, kCameraGateway, kPersistent, kDhcp},
              false);
  RefreshFromCamera();
  return 0;
}

const MessageMap* CGigeCameraSettingPage::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMap* CGigeCameraSettingPage::GetThisMessageMap() {
  using E = MessageMapEntry;
  using P = CGigeCameraSettingPage;
  // The two radios go to an empty handler, so clicking them changes nothing on the camera.
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnRefresh>(kRefresh, BN_CLICKED),
      E::Command<P, &P::OnSetPacket>(kSetPacket, BN_CLICKED),
      E::Command<P, &P::OnSetAddresses>(kSetAddresses, BN_CLICKED),
      E::Command<P, &P::OnNothing>(kPersistent, BN_CLICKED),
      E::Command<P, &P::OnNothing>(kDhcp, BN_CLICKED),
      E::End(),
  };
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

// The camera manager the camera belongs to reads and writes its network record.
int CGigeCameraSettingPage::ReadNetConfig(const char* serial, GigeNetInfo* out) {
  // An injected m_netConfig takes priority. Otherwise the camera's keep-alive manager must be a
  // WQCameraMgr; any other manager, or no camera at all, yields CAMERA_STATUS_BAD_ARGUMENT.
  if (m_netConfig != nullptr) return m_netConfig->Read(serial, out);
  auto* manager = m_camera != nullptr ? dynamic_cast<WQCameraMgr*>(m_camera->KeepAliveManager()) : nullptr;
  return manager != nullptr ? manager->CameraGetGigeNetConfig(serial, out) : CAMERA_STATUS_BAD_ARGUMENT;
}

int CGigeCameraSettingPage::WriteNetConfig(const char* serial, const GigeNetInfo* in) {
  // Chooses the writer the same way ReadNetConfig chooses the reader.
  if (m_netConfig != nullptr) return m_netConfig->Write(serial, in);
  auto* manager = m_camera != nullptr ? dynamic_cast<WQCameraMgr*>(m_camera->KeepAliveManager()) : nullptr;
  return manager != nullptr ? manager->CameraSetGigeNetConfig(serial, in) : CAMERA_STATUS_BAD_ARGUMENT;
}

std::string CGigeCameraSettingPage::Serial() {
  // Reads at most 31 characters of the serial number. m_camera must not be null, and both callers
  // here check that first.
  const DeviceInfo device = CameraSettingsAccess::Settings(*m_camera).mDevice;
  return FieldText(device.mSerialNumber, 31);
}

void CGigeCameraSettingPage::ShowAddress(int id, const char* text) {
  Hwnd field = Item(id);
  if (field == nullptr) return;
  // Parses up to 16 characters of dotted text into the numeric form that the IP address control
  // takes.
  const std::optional<uint32_t> address = ParseIpv4Text(text, 16);
  if (address) {
    Host()->SetIpAddress(field, *address);
  } else {
    Host()->SetWindowText(field, "");  // an address the camera cannot have shows empty
  }
}

void CGigeCameraSettingPage::RefreshFromCamera() {
  CameraInfo info{};
  GigeNetInfo net{};
  // Both reads must succeed in order: the camera info, then the network record for the camera's
  // serial. If either fails, the fields keep what they showed before and only the repaint happens.
  if (m_camera != nullptr && m_camera->CameraGetCameraInfo(&info) == 0 && ReadNetConfig(Serial().c_str(), &net) == 0) {
    SetItemText(kNicName, FieldText(net.mAdapterDescription, sizeof(net.mAdapterDescription)));
    ShowAddress(kAdapterIp, net.mAdapterIp);
    ShowAddress(kAdapterMask, net.mAdapterMask);
    ShowAddress(kAdapterGateway, net.mAdapterGateway);
    ShowAddress(kCameraIp, net.mCameraIp);
    ShowAddress(kCameraMask, net.mCameraMask);
    ShowAddress(kCameraGateway, net.mCameraGateway);
    // One flag sets the two radios opposite to each other: nonzero checks Persistent, zero checks
    // DHCP.
    SetCheck(kPersistent, net.mPersistentIp != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kDhcp, net.mPersistentIp != 0 ? BST_UNCHECKED : BST_CHECKED);
    SetItemText(kMac, FormatMac(net.mCameraMac));
    // The packet size and delay come from the settings' parameter block, not from the network
    // record.
    const CameraParameterBlock params = CameraSettingsAccess::Settings(*m_camera).mParameters;
    const uint32_t size = params.mPacketSize;
    const uint32_t delay = params.mPacketDelay;
    SetIntText(kPacketSize, static_cast<int>(size));
    SetIntText(kPacketDelay, static_cast<int>(delay));
  }
  RepaintPage(*this);
}

void CGigeCameraSettingPage::OnRefresh() { RefreshFromCamera(); }

void CGigeCameraSettingPage::OnSetPacket() {
  if (m_camera == nullptr) return;
  // The requested size goes to the camera, then the size the settings hold is read back and shown,
  // so a value the camera changed or refused appears in the edit.
  m_camera->CameraSetPacketSize(GetIntText(kPacketSize));
  const CameraParameterBlock params = CameraSettingsAccess::Settings(*m_camera).mParameters;
  const uint32_t size = params.mPacketSize;
  uint32_t current = params.mPacketDelay;
  SetIntText(kPacketSize, static_cast<int>(size));
  // The delay is clamped and applied only when it differs from the current one. The edit then
  // shows the applied delay, or the old delay when it was unchanged or refused.
  const int32_t delay = ClampPacketDelay(GetIntText(kPacketDelay));
  if (static_cast<uint32_t>(delay) != current &&
      CameraSettingsAccess::ApplyPacketDelay(*m_camera, static_cast<uint32_t>(delay)) == 0) {
    current = static_cast<uint32_t>(delay);
  }
  SetIntText(kPacketDelay, static_cast<int>(current));
}

void CGigeCameraSettingPage::OnSetAddresses() { WriteAddresses(); }

int CGigeCameraSettingPage::WriteAddresses() {
  if (m_camera == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const std::string serial = Serial();
  GigeNetInfo net{};
  // The current record is read first, so fields that the page doesn't show are written back as
  // they were.
  const int status = ReadNetConfig(serial.c_str(), &net);
  if (status != 0) return status;
  net.mPersistentIp = IsChecked(kPersistent) != BST_UNCHECKED ? 1 : 0;  // a missing radio counts as checked
  // Reads each address from its IP control as dotted text and copies it into a zero-filled 16-byte
  // field, cut to 15 characters so the field stays terminated. A missing control leaves that field
  // as it was read.
  auto take = [&](int id, char (&field)[16]) {
    Hwnd item = Item(id);
    if (item == nullptr) return;
    const std::string text = FormatIpv4(Host()->GetIpAddress(item));
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text.data(), std::min(text.size(), sizeof(field) - 1));
  };
  take(kCameraIp, net.mCameraIp);
  take(kCameraMask, net.mCameraMask);
  take(kCameraGateway, net.mCameraGateway);
  // Returns the writer's status, which is 0 on success.
  return WriteNetConfig(serial.c_str(), &net);
}
