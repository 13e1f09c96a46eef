// Texts and controls of the "Device information" page.
#include <iterator>

#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/dev_info_page.h"
#include "ocx/dialogs/dialog_strings.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// Captions of this page are numbered from template id 331: DialogText(331, 1) = 65536 + 33100 + 1
// = 98637.
constexpr int kPage = CDevInfoPage::kResourceId;
using P = CDevInfoPage;

// There are thirteen consecutive caption ids, kTextDevice through kTextSdkVersion, and each one
// has a single entry in kTexts.
enum : uint32_t {
  kTextDevice = DialogText(kPage, 1),
  kTextNickname,
  kTextSerial,
  kTextFirmware,
  kTextUpdate,
  kTextType,
  kTextDriver,
  kTextInterface,
  kTextCommunication,
  kTextSetNickname,
  kTextSet,
  kTextSdk,
  kTextSdkVersion,
};
// Each entry pairs a caption id with its English and Chinese text; the value fields carry no text
// here because the handlers fill them at run time.
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextDevice, "Device Information", "设备信息"},
    {kTextNickname, "Device nickname:", "设备昵称："},
    {kTextSerial, "Device serial number:", "设备序列号："},
    {kTextFirmware, "Device firmware:", "设备固件："},
    {kTextUpdate, "Update", "升级"},
    {kTextType, "Device type:", "设备类型："},
    {kTextDriver, "Device driver:", "设备驱动："},
    {kTextInterface, "Device interface:", "设备接口："},
    {kTextCommunication, "Communication type:", "通信类型："},
    {kTextSetNickname, "Set nickname:", "设置昵称："},
    {kTextSet, "Set", "设置"},
    {kTextSdk, "SDK information", "SDK信息"},
    {kTextSdkVersion, "SDK version:", "SDK版本："},
};
// Registers the captions in the process-wide string registry, so the textId fields below resolve.
QZ_REGISTER_STRINGS(kTexts);
// Rows are spaced 30 pixels apart: Row(0) = 30 and Row(7) = 240. The Set button in row 7 ends at
// 265, which is inside the device group box ending at 274.
constexpr int Row(int k) { return 30 + 30 * k; }
// Each device row has a caption from x 20 to 180 and an id-bearing static from 185 to 480, which
// RefreshFromCamera fills. The firmware row splits its space between the version, a note and the
// Update button, which starts disabled and is disabled again on every refresh. Row 7 holds the
// editable new name and its Set button. A second group box from y 282 to 332 shows the SDK
// version.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::GroupBox, .rect = {10, 5, 490, 274}, .textId = kTextDevice},
    {.kind = ControlKind::Static, .rect = {20, Row(0), 180, Row(0) + 20}, .textId = kTextNickname},
    {.id = P::kNickname, .kind = ControlKind::Static, .rect = {185, Row(0), 480, Row(0) + 20}},
    {.kind = ControlKind::Static, .rect = {20, Row(1), 180, Row(1) + 20}, .textId = kTextSerial},
    {.id = P::kSerial, .kind = ControlKind::Static, .rect = {185, Row(1), 480, Row(1) + 20}},
    {.kind = ControlKind::Static, .rect = {20, Row(2), 180, Row(2) + 20}, .textId = kTextFirmware},
    {.id = P::kFirmware, .kind = ControlKind::Static, .rect = {185, Row(2), 330, Row(2) + 20}},
    {.id = P::kFirmwareNote, .kind = ControlKind::Static, .rect = {335, Row(2), 395, Row(2) + 20}},
    {.id = P::kUpdate, .kind = ControlKind::PushButton, .rect = {400, Row(2) - 3, 480, Row(2) + 23}, .textId = kTextUpdate, .disabled = true},
    {.kind = ControlKind::Static, .rect = {20, Row(3), 180, Row(3) + 20}, .textId = kTextType},
    {.id = P::kType, .kind = ControlKind::Static, .rect = {185, Row(3), 480, Row(3) + 20}},
    {.kind = ControlKind::Static, .rect = {20, Row(4), 180, Row(4) + 20}, .textId = kTextDriver},
    {.id = P::kDriver, .kind = ControlKind::Static, .rect = {185, Row(4), 480, Row(4) + 20}},
    {.kind = ControlKind::Static, .rect = {20, Row(5), 180, Row(5) + 20}, .textId = kTextInterface},
    {.id = P::kInterface, .kind = ControlKind::Static, .rect = {185, Row(5), 480, Row(5) + 20}},
    {.kind = ControlKind::Static, .rect = {20, Row(6), 180, Row(6) + 20}, .textId = kTextCommunication},
    {.id = P::kCommunication, .kind = ControlKind::Static, .rect = {185, Row(6), 480, Row(6) + 20}},
    {.kind = ControlKind::Static, .rect = {20, Row(7) + 3, 180, Row(7) + 23}, .textId = kTextSetNickname},
    {.id = P::kNewName, .kind = ControlKind::Edit, .rect = {185, Row(7), 380, Row(7) + 24}},
    {.id = P::kSet, .kind = ControlKind::PushButton, .rect = {390, Row(7) - 1, 480, Row(7) + 25}, .textId = kTextSet},
    {.kind = ControlKind::GroupBox, .rect = {10, 282, 490, 332}, .textId = kTextSdk},
    {.kind = ControlKind::Static, .rect = {20, 304, 180, 324}, .textId = kTextSdkVersion},
    {.id = P::kSdkVersion, .kind = ControlKind::Static, .rect = {185, 304, 480, 324}},
};
// The page template has the shared page size and points at the controls listed above.
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
// Registers the template under id 331, which is CDevInfoPage's default resource id.
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
