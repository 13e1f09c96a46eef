// The driver stand-in's default backend: the cameras the QZCAM_SIM setting lists.
#include "platform/usbdrv/usb_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sim/usb_bus.h"
#include "tests/fixtures/scoped_env.h"

namespace {

using namespace qz::usbdrv;

TEST(UsbDriverDefaultBackend, ShowsTheCamerasOfTheSimSetting) {
  // The process bus reads the setting once, at its first use in this process.
  qzt::ScopedEnv sim("QZCAM_SIM", "usb:imx178:110:SIM0001;gige:imx290:201:G1");
  std::vector<DeviceInterface> list;
  ASSERT_TRUE(EnumerateInterfaces(&list));
  ASSERT_EQ(list.size(), 1u);  // GigE entries are not on the USB bus
  EXPECT_NE(list[0].path.find("#SIM0001#"), std::string::npos);
  EXPECT_EQ(list[0].description, "QZ USB3.0 Camera");

  auto device = OpenFile(list[0].path.c_str(), false);
  ASSERT_NE(device, nullptr);
  UsbVendorRequestHeader h{kVendorDirectionIn, 0xB9, 0, 0, 2, 0};
  uint8_t type[2] = {};
  ASSERT_TRUE(device->Control(IOCTL_USBCAM_VENDOR_REQUEST, &h, sizeof(h), type, 2, nullptr));
  EXPECT_EQ(type[0] | (type[1] << 8), 0x1301);
  // Its flash holds the identity the setting gave.
  auto camera = qzsim::ProcessUsbBus().Find("SIM0001");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->Config().sensorType, 17);
  const auto block = camera->Hardware().PeekFlash(0x10000 + 8, 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), "SIM0001");
}

// Without the setting nothing stands behind the driver: no devices, and no path opens.
TEST(UsbDriverDefaultBackend, WithoutTheSimSettingThereAreNoDevices) {
  unsetenv("QZCAM_SIM");
  std::vector<DeviceInterface> list(1);
  ASSERT_TRUE(EnumerateInterfaces(&list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(OpenFile("\\\\?\\usb#vid_1234#SIM0001#{guid}", false), nullptr);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

TEST(UsbDriver, NullArgumentsAreRefused) {
  EXPECT_FALSE(EnumerateInterfaces(nullptr));
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  qzsim::SimUsbBus bus;
  ScopedBackend scope(bus);
  auto camera = bus.Attach({});
  auto device = OpenFile(camera->InterfacePath().c_str(), false);
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->Control(IOCTL_USBCAM_VENDOR_REQUEST, nullptr, 10, nullptr, 0, nullptr));
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  auto pipe = OpenFile((camera->InterfacePath() + kStreamPipeSuffix).c_str(), true);
  ASSERT_NE(pipe, nullptr);
  qz::iocp::Overlapped ov;
  EXPECT_FALSE(pipe->Read(nullptr, 10, &ov));
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  uint8_t buffer[16];
  EXPECT_FALSE(pipe->Read(buffer, sizeof(buffer), &ov));
  EXPECT_EQ(LastError(), ERROR_IO_PENDING);
  EXPECT_FALSE(pipe->Read(buffer, sizeof(buffer), &ov));  // still pending
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  pipe->CancelIo();
}

}  // namespace
