// The cooler of the cooled USB models: its stream steps, its regulation thread
// running beside the camera's other users, and its extended parameters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "camera/usb/usb_vendor_requests.h"
#include "tests/camera/usb/recording_usb_camera.h"
#include "tests/fixtures/stub_sensor.h"
#include "tests/fixtures/wait_until.h"

using qzt::RecordingUsbCamera;
using qzt::WaitUntil;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Waits (without a time assertion) until the condition holds; false after a
// generous deadline, so a broken thread fails the test instead of hanging it.
class HotSensor : public qzt::StubSensor {
 public:
  HotSensor(CWQDevice* device) : StubSensor(73, device) {}
  int GetTemperature(float* degrees) override {
    *degrees = 25.0f;
    return 0;
  }
};

TEST(UsbCoolerStream, StreamStepsOfTheCooledModels) {
  RecordingUsbCamera m107(107);
  // The set-up's status bytes are not examined.
  m107.WrongStatusNext(qz::usb::kReqCoolerSetup, 5);
  m107.WrongStatusNext(qz::usb::kReqCoolerDrive, 5);
  EXPECT_EQ(m107.OpenStream(nullptr, nullptr), 0);
  EXPECT_THAT(m107.Log(), ElementsAre("DC v=0x2190 i=0x0 in=1 out=[]", "DA v=0x6000 i=0x1 in=1 out=[]",
                                      "DA v=0xc900 i=0x2 in=1 out=[]", "DA v=0x7ff0 i=0x3 in=1 out=[]"));
  m107.Clear();
  EXPECT_EQ(m107.CloseStream(), 0);
  EXPECT_THAT(m107.Log(), ElementsAre("DA v=0x1 i=0x1 in=1 out=[]"));
  m107.Clear();
  EXPECT_EQ(m107.CloseStream(), 0);  // not open: nothing
  EXPECT_THAT(m107.Log(), IsEmpty());

  RecordingUsbCamera m111(111);
  EXPECT_EQ(m111.OpenStream(nullptr, nullptr), 0);
  EXPECT_THAT(m111.Log(), ElementsAre("DC v=0x115e i=0x0 in=1 out=[]"));

  RecordingUsbCamera m9(9);
  EXPECT_EQ(m9.OpenStream(nullptr, nullptr), 0);
  EXPECT_THAT(m9.Log(), IsEmpty());
  EXPECT_EQ(m9.CloseStream(), 0);
  EXPECT_THAT(m9.Log(), ElementsAre("W15=0x3200"));
}

TEST(UsbCoolerStream, CoolerOperationsByModel) {
  RecordingUsbCamera plain(100), m107(107), m111(111);
  EXPECT_EQ(plain.SetCoolerEnable(true), -4);
  EXPECT_EQ(plain.SetCoolerParam(10.0f), -4);
  EXPECT_EQ(plain.SetCoolerTarget(10), -4);
  EXPECT_EQ(m107.SetCoolerTarget(10), -4);  // the level is set only on model 111
  EXPECT_EQ(m111.SetCoolerTarget(101), -6);
  EXPECT_EQ(m111.SetCoolerTarget(-1), -6);
  EXPECT_EQ(m111.SetExtParam(14, 150), -6);
  EXPECT_EQ(m111.CoolerLevel(), 0);
  EXPECT_EQ(m111.SetExtParam(14, 40), 0);
  EXPECT_EQ(m111.SetExtParam(15, -215), 0);
  int value = 0;
  EXPECT_EQ(m111.GetExtParam(14, &value), 0);
  EXPECT_EQ(value, 40);
  EXPECT_EQ(m111.GetExtParam(15, &value), 0);
  EXPECT_EQ(value, -215);
  EXPECT_EQ(m111.GetExtParam(13, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(m107.GetExtParam(13, &value), -4);
  EXPECT_EQ(m107.GetExtParam(14, &value), -4);
  EXPECT_THAT(m111.Log(), IsEmpty());
  EXPECT_EQ(plain.SendCoolerDrive(50), -4);
  EXPECT_EQ(m111.SendCoolerDrive(50), 0);
  EXPECT_THAT(m111.Log(), ElementsAre("DA v=0xd i=0xd in=1 out=[]"));
  m111.WrongStatusNext(qz::usb::kReqCoolerDrive, 0);
  EXPECT_EQ(m111.SendCoolerDrive(50), -13);
}

TEST(UsbCoolerStream, TemperatureParameter) {
  RecordingUsbCamera m107(107);
  int value = 12345;
  EXPECT_EQ(m107.GetExtParam(16, &value), 0);
  EXPECT_EQ(value, 220);
  m107.temperatureRaw107 = 0xFF00;
  EXPECT_EQ(m107.GetExtParam(16, &value), 0);
  EXPECT_EQ(value, -40);
  // A failed reading leaves the caller's value alone.
  value = 12345;
  m107.WrongStatusNext(qz::usb::kReqTemperature107, 0);
  EXPECT_EQ(m107.GetExtParam(16, &value), -1);
  EXPECT_EQ(value, 12345);
  m107.FailNext(qz::usb::kReqTemperature107);
  EXPECT_EQ(m107.GetExtParam(16, &value), -1);
  EXPECT_EQ(value, 12345);

  RecordingUsbCamera m111(111);
  EXPECT_EQ(m111.GetExtParam(16, &value), -57);  // no sensor driver yet
  EXPECT_EQ(value, 12345);
  m111.AdoptSensor(std::make_unique<HotSensor>(&m111));
  EXPECT_EQ(m111.GetExtParam(16, &value), 0);
  EXPECT_EQ(value, 250);

  RecordingUsbCamera plain(100);
  EXPECT_EQ(plain.GetExtParam(16, &value), -4);
}

TEST(UsbCoolerStream, RegulationThreadRunsAndStopsOnModel107) {
  RecordingUsbCamera cam(107);
  cam.fpga[38] = 0x0003;
  cam.temperatureRaw107 = 0x1900;  // 22.0 C
  ASSERT_EQ(cam.SetCoolerParam(20.0f), 0);
  ASSERT_EQ(cam.SetExtParam(13, 1), 0);
  EXPECT_TRUE(cam.CoolerRunning());
  EXPECT_EQ(cam.SetCoolerEnable(true), 0);  // a second start keeps the one thread
  // First round: 2 degrees above the target raises the level by 2 and switches the
  // drive bit on.
  ASSERT_TRUE(WaitUntil([&] { return cam.CoolerLevel() == 2; }));
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<std::string> log = cam.Log();
    return log.size() >= 6;
  }));
  EXPECT_THAT(cam.Log(), ElementsAre("R38", "W38=0x23", "DB v=0x0 i=0x0 in=3 out=[]",
                                     "DB v=0x0 i=0x0 in=3 out=[]", "R38", "W38=0x33"));
  // Off: the thread is woken from its 4-second wait and both bits are cleared.
  cam.Clear();
  EXPECT_EQ(cam.SetExtParam(13, 0), 0);
  EXPECT_FALSE(cam.CoolerRunning());
  EXPECT_THAT(cam.Log(), ElementsAre("R38", "W38=0x23", "R38", "W38=0x3"));
  EXPECT_EQ(cam.CoolerLevel(), 0);
}

TEST(UsbCoolerStream, StreamCloseStopsTheThreadAndKeepsTheLevel) {
  RecordingUsbCamera cam(111);
  cam.AdoptSensor(std::make_unique<HotSensor>(&cam));
  ASSERT_EQ(cam.OpenStream(nullptr, nullptr), 0);
  ASSERT_EQ(cam.SetCoolerTarget(50), 0);
  ASSERT_EQ(cam.SetCoolerParam(0.0f), 0);
  ASSERT_EQ(cam.SetCoolerEnable(true), 0);
  int running = 0;
  EXPECT_EQ(cam.GetExtParam(13, &running), 0);
  EXPECT_EQ(running, 1);
  // 25 C against a target of 0 C: +3 on the first round.
  ASSERT_TRUE(WaitUntil([&] { return cam.CoolerLevel() == 53; }));
  EXPECT_THAT(cam.Log(), Contains("DA v=0xd i=0xd in=1 out=[]"));  // the start level, 50 %
  // Meanwhile the camera's other users keep sending requests.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(cam.WriteSensorReg(0x3000, static_cast<uint16_t>(i)), 0);
  EXPECT_EQ(cam.CloseStream(), 0);
  // The thread was joined before CloseStream returned, so nothing more can be sent;
  // no waiting could show more than that (a regulation round comes only every few
  // seconds).
  EXPECT_FALSE(cam.CoolerRunning());
  EXPECT_EQ(cam.CoolerLevel(), 53);
}

TEST(UsbCoolerStream, DestroyingTheCameraStopsARunningCooler) {
  auto cam = std::make_unique<RecordingUsbCamera>(107);
  ASSERT_EQ(cam->SetCoolerEnable(true), 0);
  ASSERT_TRUE(WaitUntil([&] { return cam->RequestCount() >= 3; }));
  cam.reset();  // joins the thread; sanitizers catch any use after free
}

}  // namespace
