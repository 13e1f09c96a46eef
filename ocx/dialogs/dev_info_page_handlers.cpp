// Behaviour of the "Device information" page.
#include "ocx/dialogs/dev_info_page.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "ocx/dialogs/page_controls.h"
#include "ocx/dialogs/utf8_cut.h"

using namespace qz::dialog;
using namespace qzocx;

namespace {

// Shown as given in the SDK version field; it is not read from the camera.
constexpr char kSdkVersionText[] = "V1.30.3.0";
// With this limit, a name of ten 3-byte UTF-8 characters (30 bytes) fits, while an eleventh
// character (33 bytes) is cut off.
constexpr size_t kNameBytes = 31;  // the camera keeps the name in 32 bytes with its terminator

}  // namespace

int CDevInfoPage::OnInitDialog(Hwnd window) {
  CBasePage::OnInitDialog(window);
  RefreshFromCamera();
  return 0;
}

const MessageMap* CDevInfoPage::GetMessageMap() const { return GetThisMessageMap(); }

// The map links to CBasePage's map and adds a single entry, the Set button's click.
const MessageMap* CDevInfoPage::GetThisMessageMap() {
  using E = MessageMapEntry;
  using P = CDevInfoPage;
  static const MessageMapEntry kEntries[] = {
      E::Command<P, &P::OnSet>(kSet, BN_CLICKED),
      E::End(),
  };
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

// Identity fields are written only when CameraGetCameraInfo returns 0; otherwise they keep their
// previous text. The firmware, note, Update, SDK and interface fields are written on every call,
// and firmware becomes empty when there is no camera.
void CDevInfoPage::RefreshFromCamera() {
  CameraInfo info{};
  if (m_camera != nullptr && m_camera->CameraGetCameraInfo(&info) == 0) {
    DeviceInfo device{};
    // Copies sizeof(info.mDevice) raw bytes into a DeviceInfo, so its fields can be read by name.
    std::memcpy(&device, info.mDevice, sizeof(info.mDevice));
    const std::string name = FieldText(device.mFriendlyName, sizeof(device.mFriendlyName));
    SetItemText(kNickname, name);
    // The Set nickname edit is primed with the current name, so pressing Set unchanged sends the
    // same name back.
    SetItemText(kNewName, name);
    SetItemText(kDriver, FieldText(device.mDriverVersion, sizeof(device.mDriverVersion)));
    char type[16];
    // The camera type is shown in upper-case hex; for example, type 26 appears as "1A".
    std::snprintf(type, sizeof(type), "%X", static_cast<unsigned>(device.mCameraType));
    SetItemText(kType, type);
    SetItemText(kCommunication, FieldText(device.mInterfaceText, sizeof(device.mInterfaceText)));
    SetItemText(kSerial, FieldText(device.mSerialNumber, sizeof(device.mSerialNumber)));
  }
  std::string firmware;
  if (m_camera != nullptr) {
    const DeviceVersionInfo version = CameraSettingsAccess::Settings(*m_camera).mVersion;
    firmware = FieldText(version.mFirmwareVersion, sizeof(version.mFirmwareVersion));
  }
  SetItemText(kFirmware, firmware);
  SetItemText(kFirmwareNote, "");
  DisableItem(kUpdate);
  SetItemText(kSdkVersion, kSdkVersionText);
  // The buffer is zeroed, so FieldText reads an empty text if nothing is written into it.
  char text[32] = {};
  CameraControl::CameraGetFirmwareVersion(m_camera, text);
  SetItemText(kInterface, FieldText(text, sizeof(text)));
  RepaintPage(*this);
}

void CDevInfoPage::OnSet() {
  // The camera keeps the name in a fixed field: cut on a whole character.
  const std::string name = CutUtf8(GetItemText(kNewName), kNameBytes);
  // The name is cut before the camera check; with no camera nothing is sent, and the nickname
  // label keeps its old text.
  if (m_camera == nullptr) return;
  CameraSettingsAccess::ApplyFriendlyName(*m_camera, name);
  // The label shows the cut name, which can be shorter than what was typed.
  SetItemText(kNickname, name);
}
