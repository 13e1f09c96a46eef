// Texts and controls of the "GigE Camera" page. The address fields and the two
// radios only show; the hidden "Set" (4) is the address write-back.
#include <iterator>

#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/gige_camera_setting_page.h"
#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// kPage keys both this page's template and, through DialogText, the ids of its texts.
constexpr int kPage = CGigeCameraSettingPage::kResourceId;
using P = CGigeCameraSettingPage;

// The ids run on from DialogText(kPage, 1), and kTexts pairs each with English and Chinese text.
// kTextIp, kTextMask, kTextGateway and kTextSet are each used by more than one control.
enum : uint32_t {
  kTextNic = DialogText(kPage, 1),
  kTextLocal,
  kTextIp,
  kTextMask,
  kTextGateway,
  kTextCameraNic,
  kTextPersistent,
  kTextMac,
  kTextRefresh,
  kTextLink,
  kTextNote,
  kTextMtu,
  kTextInterval,
  kTextSet,
};
// The 1500-9000 range in the note is only text; the packet size field is a plain Edit with no
// limit of its own.
constexpr qz::strings::StringEntry kTexts[] = {
    {kTextNic, "NIC name:", "网卡名称："},
    {kTextLocal, "Local NIC", "本地网卡"},
    {kTextIp, "IP:", "IP："},
    {kTextMask, "Submask:", "子网掩码："},
    {kTextGateway, "Gateway:", "网关："},
    {kTextCameraNic, "GigE camera NIC", "GigE相机网卡"},
    {kTextPersistent, "Persistent IP", "固定IP"},
    {kTextMac, "MAC:", "MAC："},
    {kTextRefresh, "Refresh", "刷新"},
    {kTextLink, "Network link parameter setting", "网络链路参数设置"},
    {kTextNote,
     "In order to achieve the highest transmission efficiency, please set the maximum transmission packet size of "
     "the network card(1500-9000).",
     "为了达到最高的传输效率，请设置网卡的最大传输包大小（1500-9000）。"},
    {kTextMtu, "Maximum Transfer Size (MTU):", "最大传输包大小（MTU）："},
    {kTextInterval, "Network packet interval time (us):", "网络包间隔时间（微秒）："},
    {kTextSet, "Set", "设置"},
};
// Registers kTexts so that the controls' textId values resolve.
QZ_REGISTER_STRINGS(kTexts);
// The top row shows the adapter's name. The left group shows the adapter's addresses, and the
// right group shows the camera's persistent/DHCP radios (group 1), its addresses and its MAC, all
// created disabled. Refresh sits below the left group. The lower group holds the packet size and
// interval edits with their Set button. The second Set button, kSetAddresses, is created hidden,
// and the DHCP radio uses literal text rather than a textId.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::Static, .rect = {20, 12, 110, 32}, .textId = kTextNic},
    {.id = P::kNicName, .kind = ControlKind::Static, .rect = {115, 12, 480, 32}},
    {.kind = ControlKind::GroupBox, .rect = {10, 40, 240, 160}, .textId = kTextLocal},
    {.kind = ControlKind::Static, .rect = {20, 65, 95, 85}, .textId = kTextIp},
    {.id = P::kAdapterIp, .kind = ControlKind::IpAddress, .rect = {100, 62, 230, 86}, .disabled = true},
    {.kind = ControlKind::Static, .rect = {20, 95, 95, 115}, .textId = kTextMask},
    {.id = P::kAdapterMask, .kind = ControlKind::IpAddress, .rect = {100, 92, 230, 116}, .disabled = true},
    {.kind = ControlKind::Static, .rect = {20, 125, 95, 145}, .textId = kTextGateway},
    {.id = P::kAdapterGateway, .kind = ControlKind::IpAddress, .rect = {100, 122, 230, 146}, .disabled = true},
    {.kind = ControlKind::GroupBox, .rect = {250, 40, 490, 222}, .textId = kTextCameraNic},
    {.id = P::kPersistent, .kind = ControlKind::Radio, .rect = {260, 62, 370, 82}, .textId = kTextPersistent, .group = 1, .disabled = true},
    {.id = P::kDhcp, .kind = ControlKind::Radio, .rect = {380, 62, 480, 82}, .text = "DHCP", .group = 1, .disabled = true},
    {.kind = ControlKind::Static, .rect = {260, 95, 345, 115}, .textId = kTextIp},
    {.id = P::kCameraIp, .kind = ControlKind::IpAddress, .rect = {350, 92, 480, 116}, .disabled = true},
    {.kind = ControlKind::Static, .rect = {260, 125, 345, 145}, .textId = kTextMask},
    {.id = P::kCameraMask, .kind = ControlKind::IpAddress, .rect = {350, 122, 480, 146}, .disabled = true},
    {.kind = ControlKind::Static, .rect = {260, 155, 345, 175}, .textId = kTextGateway},
    {.id = P::kCameraGateway, .kind = ControlKind::IpAddress, .rect = {350, 152, 480, 176}, .disabled = true},
    {.kind = ControlKind::Static, .rect = {260, 188, 345, 208}, .textId = kTextMac},
    {.id = P::kMac, .kind = ControlKind::Edit, .rect = {350, 185, 480, 209}, .disabled = true},
    {.id = P::kRefresh, .kind = ControlKind::PushButton, .rect = {20, 180, 120, 206}, .textId = kTextRefresh},
    {.kind = ControlKind::GroupBox, .rect = {10, 230, 490, 360}, .textId = kTextLink},
    {.kind = ControlKind::Static, .rect = {20, 250, 480, 286}, .textId = kTextNote},
    {.kind = ControlKind::Static, .rect = {20, 296, 280, 316}, .textId = kTextMtu},
    {.id = P::kPacketSize, .kind = ControlKind::Edit, .rect = {285, 293, 365, 317}},
    {.kind = ControlKind::Static, .rect = {20, 328, 280, 348}, .textId = kTextInterval},
    {.id = P::kPacketDelay, .kind = ControlKind::Edit, .rect = {285, 325, 365, 349}},
    {.id = P::kSetPacket, .kind = ControlKind::PushButton, .rect = {380, 308, 470, 334}, .textId = kTextSet},
    {.id = P::kSetAddresses, .kind = ControlKind::PushButton, .rect = {380, 370, 470, 396}, .textId = kTextSet, .hidden = true},
};
// A child template of the shared page size. std::size keeps controlCount in step with kControls.
constexpr DialogTemplate kTemplate{.resourceId = kPage,
                                   .width = kPageWidth,
                                   .height = kPageHeight,
                                   .child = true,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
// Registers the template under this page's resource id (kResourceId).
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace
