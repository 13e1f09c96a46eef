// The GigE address question: the dialog's fields from the device's network record,
// its answers ("Yes" or Enter repairs, "No", Escape or the close box keep the
// address), a headless host that keeps it, and the device layer's repair of a
// simulated camera asked through the dialog.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <thread>

#include "camera/address_repair_prompt.h"
#include "ocx/dialogs/gige_ip_config_dlg.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/net/fake_net.h"
#include "platform/strings/string_table.h"
#include "tests/camera/gige/gige_open_rig.h"
#include "tests/control/scripted_camera_device.h"

using namespace qz::dialog;

namespace {

// A device that reports a network record (or fails to).
class NetworkDevice : public qzt::ScriptedCameraDevice {
 public:
  bool fail = false;
  int GetNetworkConfig(GigeNetInfo* info) override {
    if (fail) return -1;
    std::memset(info, 0, sizeof(*info));
    std::snprintf(info->mAdapterDescription, sizeof(info->mAdapterDescription), "eth1");
    std::snprintf(info->mAdapterIp, sizeof(info->mAdapterIp), "192.168.1.10");
    std::snprintf(info->mAdapterMask, sizeof(info->mAdapterMask), "255.255.255.0");
    std::snprintf(info->mAdapterGateway, sizeof(info->mAdapterGateway), "192.168.1.1");
    std::snprintf(info->mCameraIp, sizeof(info->mCameraIp), "10.0.0.5");
    std::snprintf(info->mCameraMask, sizeof(info->mCameraMask), "255.0.0.0");
    std::snprintf(info->mCameraGateway, sizeof(info->mCameraGateway), "10.0.0.1");
    return 0;
  }
};

TEST(GigeIpConfigDlg, ShowsBothAddressesReadOnly) {
  InMemoryDialogHost host;
  qz::strings::SetLanguage(qz::strings::Language::English);
  auto device = std::make_shared<NetworkDevice>();
  const long before = device.use_count();
  struct Field {
    int id;
    const char* text;
  } fields[] = {{1145, "192.168.1.10"}, {1147, "255.255.255.0"}, {1146, "192.168.1.1"},
                {1148, "10.0.0.5"},     {1150, "255.0.0.0"},     {1149, "10.0.0.1"}};
  {
    CGigeIpConfigDlg dialog(device);
    EXPECT_EQ(device.use_count(), before + 1);  // the dialog keeps the device
    host.QueueModalScript([&](InMemoryDialogHost& h, Hwnd d) {
      EXPECT_EQ(h.GetWindowText(d), "Network address");
      EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1152)), "eth1");
      for (const Field& f : fields) {
        EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, f.id)), f.text) << f.id;
        EXPECT_FALSE(h.IsWindowEnabled(h.GetDlgItem(d, f.id))) << f.id;
      }
      EXPECT_EQ(h.GetIpAddress(h.GetDlgItem(d, 1148)), 0x0A000005u);
      h.PressEnter(d);
    });
    EXPECT_EQ(host.DialogBoxParam(137, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&dialog)), IDOK);
  }
  EXPECT_EQ(device.use_count(), before);  // and lets go of it with the dialog

  // A device without a network record: empty fields, the answer still counts.
  device->fail = true;
  CGigeIpConfigDlg empty(device);
  host.QueueModalScript([](InMemoryDialogHost& h, Hwnd d) {
    EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1148)), "");
    h.Click(h.GetDlgItem(d, IDCANCEL));
  });
  EXPECT_EQ(host.DialogBoxParam(137, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&empty)), IDCANCEL);
  qz::strings::ResetLanguage();
}

TEST(AddressRepairQuestion, AnswersByButtonKeyAndCloseBox) {
  InMemoryDialogHost host;
  auto device = std::make_shared<NetworkDevice>();
  struct Case {
    const char* what;
    std::function<void(InMemoryDialogHost&, Hwnd)> user;
    int answer;
  } cases[] = {
      {"Yes", [](InMemoryDialogHost& h, Hwnd d) { h.Click(h.GetDlgItem(d, IDOK)); }, AddressRepairPrompt::kYes},
      {"Enter", [](InMemoryDialogHost& h, Hwnd d) { h.PressEnter(d); }, AddressRepairPrompt::kYes},
      {"No", [](InMemoryDialogHost& h, Hwnd d) { h.Click(h.GetDlgItem(d, IDCANCEL)); }, AddressRepairPrompt::kNo},
      {"Escape", [](InMemoryDialogHost& h, Hwnd d) { h.PressEscape(d); }, AddressRepairPrompt::kNo},
      {"close box", [](InMemoryDialogHost& h, Hwnd d) { h.CloseBox(d); }, AddressRepairPrompt::kNo},
  };
  // The module installed its dialog as the device layer's prompt when it loaded.
  std::unique_ptr<AddressRepairPrompt> prompt = CreateAddressRepairPrompt();
  ASSERT_NE(dynamic_cast<DialogAddressRepairPrompt*>(prompt.get()), nullptr);
  for (const Case& c : cases) {
    host.QueueModalScript(c.user);
    EXPECT_EQ(prompt->ConfirmAddressRepair(device), c.answer) << c.what;
  }
  EXPECT_TRUE(prompt->AsksOnCallingThread());
  int fromOtherThread = 0;
  std::thread([&] { fromOtherThread = prompt->AsksOnCallingThread() ? 1 : 2; }).join();
  EXPECT_EQ(fromOtherThread, 2);
}

TEST(AddressRepairQuestion, HeadlessKeepsTheAddress) {
  ASSERT_EQ(CurrentDialogHost(), nullptr);  // no host, no window system
  std::unique_ptr<AddressRepairPrompt> prompt = CreateAddressRepairPrompt();
  EXPECT_EQ(prompt->ConfirmAddressRepair(std::make_shared<NetworkDevice>()), AddressRepairPrompt::kNo);
  EXPECT_FALSE(prompt->AsksOnCallingThread());
}

// The device layer's repair asks through the dialog: the camera sits at an address
// that does not answer, and only "Yes" moves it into the adapter's subnet.
class RepairThroughTheDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    qz::net::NetAdapter lo;
    lo.index = 1;
    lo.name = "lo";
    lo.type = qz::net::ADAPTER_TYPE_ETHERNET;
    lo.addresses = {{inet_addr("127.0.0.1"), inet_addr("255.255.255.0")}};
    net_.SetAdapters({lo});
    net_.SetArpTable({}, qz::net::ARP_NO_ANSWER);
  }
  qz::net::FakeNet net_;
  qz::net::ScopedNetProvider scoped_{net_};
  InMemoryDialogHost host;
};

TEST_F(RepairThroughTheDialog, YesMovesTheCameraNoKeepsIt) {
  struct Case {
    const char* what;
    std::function<void(InMemoryDialogHost&, Hwnd)> user;
    const char* after;
  } cases[] = {
      {"No", [](InMemoryDialogHost& h, Hwnd d) { h.Click(h.GetDlgItem(d, IDCANCEL)); }, "127.5.0.2"},
      {"close box", [](InMemoryDialogHost& h, Hwnd d) { h.CloseBox(d); }, "127.5.0.2"},
      {"Yes", [](InMemoryDialogHost& h, Hwnd d) { h.Click(h.GetDlgItem(d, IDOK)); }, "127.0.0.128"},
  };
  for (const Case& c : cases) {
    int asked = 0;
    host.QueueModalScript([&](InMemoryDialogHost& h, Hwnd d) {
      ++asked;
      EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1148)), "127.5.0.2");
      c.user(h, d);
    });
    qzt::OpenRigOptions o;
    o.ip = "127.5.0.2";
    qzt::OpenRig rig(o);
    ASSERT_TRUE(rig.Ready());
    rig.sim->ScriptFaults({{1, qzsim::GigeFault::kSilence, 9}});  // unanswered reachability checks
    ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0) << c.what;
    EXPECT_EQ(asked, 1) << c.what;
    EXPECT_EQ(rig.sim->CurrentIp(), inet_addr(c.after)) << c.what;
    rig.camera->CloseDevice();
  }
}

}  // namespace
