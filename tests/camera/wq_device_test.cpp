#include "camera/wq_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "tests/fixtures/recording_device.h"
#include "tests/fixtures/stub_sensor.h"

namespace {

using qzt::RecordingDevice;
using qzt::ScopedStubSensorClass;
using qzt::StubScript;

// Sets the global trace flag for its scope so traced messages reach the CapturingSink; on exit it
// sets the flag to 0, not back to any earlier value.
struct TraceOn {
  TraceOn() { DebugTraceEnabled = 1; }
  ~TraceOn() { DebugTraceEnabled = 0; }
};

// No InitSensor call has been made, so no driver exists: each of the 30 forwarders must return
// CAMERA_STATUS_NO_SENSOR, and a HardwareCallCount of 0 shows none of them reached the hardware
// first.
TEST(DeviceForwarders, WithoutDriverReturnNoSensorAndTouchNothing) {
  RecordingDevice device(110, 17);
  double d = 0;
  int i = 0;
  SensorInfo info;
  FrameHead head;
  ResolutionEntry roi = {};
  const int results[] = {
      device.SetSensorOption(1),    device.GetLinePeriod(&i),        device.SetExposureLines(10),
      device.SetExposureTime(100),  device.GetExposureTime(&d),      device.GetLineTime(&d),
      device.SetLongExposure(1e6),  device.GetFramePeriod(&d),       device.SetFrameSpeed(1),
      device.GetFrameSpeed(&i),     device.GetLongExposureRange(&i, &i), device.ReservedSensorOp(1, 2),
      device.GetAnalogGainRange(&i, &i), device.SetAnalogGain(2000), device.GetAnalogGain(&i),
      device.SetBlackLevel(3),      device.GetBlackLevel(&i),        device.SetWdr(1),
      device.GetWdr(&i),            device.Img_Enable(),             device.Img_Disable(),
      device.SetTriggerMode(1),     device.SoftTrigger(),            device.GetSensorInfo(&info),
      device.GetFrameInfo(&head),   device.SetRoi(&roi),             device.GetRoi(&roi),
      device.SetRoiOffset(2, 2),    device.SetWdrParam(5),           device.UninitSensor(),
  };
  for (int r : results) EXPECT_EQ(r, CAMERA_STATUS_NO_SENSOR);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

// With model code 0 the driver is still created but no FPGA image load is tried; with model code
// 110 the image is loaded once.
TEST(DeviceInitSensor, LoadsFpgaImageOnlyWithModelCode) {
  ScopedStubSensorClass stub("CIMX178");
  {
    RecordingDevice device(0, 17);
    EXPECT_EQ(device.InitSensor(nullptr), 0);
    EXPECT_EQ(device.CountOf("LoadFpgaImage"), 0u);
    EXPECT_NE(device.Sensor(), nullptr);
  }
  {
    RecordingDevice device(110, 17);
    EXPECT_EQ(device.InitSensor(nullptr), 0);
    EXPECT_EQ(device.CountOf("LoadFpgaImage"), 1u);
  }
}

TEST(DeviceInitSensor, FpgaResultsDecideAsTheyShould) {
  ScopedStubSensorClass stub("CIMX178");
  qz::debugout::CapturingSink sink;
  TraceOn on;
  {
    RecordingDevice device(110, 17);
    // Only CAMERA_STATUS_NO_FPGA_IMAGE stops InitSensor: it returns NO_SENSOR, creates no driver
    // and traces the failure.
    device.SetLoadFpgaImageResult(CAMERA_STATUS_NO_FPGA_IMAGE);
    EXPECT_EQ(device.InitSensor(nullptr), CAMERA_STATUS_NO_SENSOR);
    EXPECT_EQ(device.Sensor(), nullptr);
    EXPECT_TRUE(sink.Contains("sensor manual set failed\r\n"));
  }
  {
    // Any other FPGA failure is not acted on: the driver is still created.
    RecordingDevice device(110, 17);
    device.SetLoadFpgaImageResult(CAMERA_STATUS_FAILED);
    EXPECT_EQ(device.InitSensor(nullptr), 0);
    EXPECT_NE(device.Sensor(), nullptr);
  }
}

// The sensor type read comes before the FPGA load: its -13 is returned as it stands and no load is
// tried.
TEST(DeviceInitSensor, SensorTypeReadFailureIsReturned) {
  ScopedStubSensorClass stub("CIMX178");
  qz::debugout::CapturingSink sink;
  TraceOn on;
  RecordingDevice device(110, 17);
  device.Storage().sensorTypeStatus = -13;
  EXPECT_EQ(device.InitSensor(nullptr), -13);
  EXPECT_TRUE(sink.Contains("get sensor type failed\r\n"));
  EXPECT_EQ(device.CountOf("LoadFpgaImage"), 0u);
}

// Type code 44 has no driver class registered here, so InitSensor has nothing to create.
TEST(DeviceInitSensor, UnknownCodeGivesNoSensor) {
  RecordingDevice device(110, 44);
  EXPECT_EQ(device.InitSensor(nullptr), CAMERA_STATUS_NO_SENSOR);
}

// A failed driver init keeps the driver, and the next InitSensor calls init again on the same
// object: one construction, two init calls and still one FPGA load.
TEST(DeviceInitSensor, FailedInitKeepsTheDriverAndRetriesOnlyItsInit) {
  ScopedStubSensorClass stub("CIMX178");
  qz::debugout::CapturingSink sink;
  TraceOn on;
  RecordingDevice device(110, 17);
  StubScript().initResult = -13;
  EXPECT_EQ(device.InitSensor(nullptr), -13);
  EXPECT_TRUE(sink.Contains("InitSensor failed\r\n"));
  SensorInf* kept = device.Sensor();
  ASSERT_NE(kept, nullptr);
  StubScript().initResult = 0;
  EXPECT_EQ(device.InitSensor(nullptr), 0);
  EXPECT_EQ(device.Sensor(), kept);
  EXPECT_EQ(StubScript().constructed, 1);
  EXPECT_EQ(StubScript().initCalls, 2);
  EXPECT_EQ(device.CountOf("LoadFpgaImage"), 1u);
}

// UninitSensor deletes the driver only when its uninit returns 0; once it is deleted, a further
// UninitSensor finds no driver and answers NO_SENSOR.
TEST(DeviceUninitSensor, FailureKeepsDriverSuccessDeletesIt) {
  ScopedStubSensorClass stub("CIMX178");
  RecordingDevice device(110, 17);
  ASSERT_EQ(device.InitSensor(nullptr), 0);
  StubScript().uninitResult = -1;
  EXPECT_EQ(device.UninitSensor(), -1);
  ASSERT_NE(device.Sensor(), nullptr);
  EXPECT_EQ(device.InitSensor(nullptr), 0);  // reuses the kept driver
  EXPECT_EQ(StubScript().constructed, 1);
  StubScript().uninitResult = 0;
  EXPECT_EQ(device.UninitSensor(), 0);
  EXPECT_EQ(device.Sensor(), nullptr);
  EXPECT_EQ(StubScript().destroyed, 1);
  EXPECT_EQ(device.UninitSensor(), CAMERA_STATUS_NO_SENSOR);
}

TEST(DeviceForwarders, PassArgumentsAndResultsThrough) {
  ScopedStubSensorClass stub("CIMX178");
  RecordingDevice device(110, 17);
  ASSERT_EQ(device.InitSensor(nullptr), 0);
  EXPECT_EQ(device.SetAnalogGain(4321), 0);
  int gain = 0;
  EXPECT_EQ(device.GetAnalogGain(&gain), 0);
  // The stub keeps the gain it was given, so this round trip shows the value passed through
  // unchanged.
  EXPECT_EQ(gain, 4321);
  EXPECT_EQ(device.GetAnalogGain(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  // Clearing the log makes CountOf see only the calls made by SoftTrigger.
  device.ClearLog();
  EXPECT_EQ(device.SoftTrigger(), 0);
  EXPECT_EQ(device.CountOf("FireSoftTrigger"), 1u);
}

// Texts are copied into 32-byte buffers as 31 characters plus a terminator. Path and serial
// comparisons are exact, so a change of case, a trailing space or a prefix all fail.
TEST(DeviceTexts, NamesAreCutAndComparisonsAreExact) {
  const std::string longName(40, 'N');
  RecordingDevice device(0, 17, "\\\\?\\usb#vid_1234", longName.c_str(), "V1.2.3.4");
  char name[32];
  // The 'x' fill shows that the terminator is written at index 31.
  std::memset(name, 'x', sizeof(name));
  EXPECT_EQ(device.GetDeviceName(name), 0);
  EXPECT_EQ(std::string(name), std::string(31, 'N'));
  // A null name buffer still returns 0, unlike GetSerialNumber below.
  EXPECT_EQ(device.GetDeviceName(nullptr), 0);
  char version[32];
  EXPECT_EQ(device.GetDriverVersion(version), 0);
  EXPECT_STREQ(version, "V1.2.3.4");
  EXPECT_EQ(device.MatchDevicePath("\\\\?\\usb#vid_1234"), 1);
  EXPECT_EQ(device.MatchDevicePath("\\\\?\\USB#vid_1234"), 0);
  EXPECT_EQ(device.MatchDevicePath(nullptr), 0);
  RecordingDevice same(0, 17, "\\\\?\\usb#vid_1234");
  RecordingDevice other(0, 17, "\\\\?\\usb#vid_1234 ");
  EXPECT_EQ(device.IsSameDevice(&same), 1);
  EXPECT_EQ(device.IsSameDevice(&other), 0);
  device.SetSerialNumber("SN0001");
  EXPECT_EQ(device.MatchSerialNumber("SN0001"), 1);
  EXPECT_EQ(device.MatchSerialNumber("SN000"), 0);
  EXPECT_EQ(device.MatchSerialNumber("sn0001"), 0);
  EXPECT_EQ(device.GetSerialNumber(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.ReservedDeviceOp(), CAMERA_STATUS_UNSUPPORTED);
}

TEST(DeviceTraces, ConstructionAndDestructionAreTraced) {
  qz::debugout::CapturingSink sink;
  TraceOn on;
  { RecordingDevice device; }
  EXPECT_TRUE(sink.Contains("new device 0x"));
  EXPECT_TRUE(sink.Contains("delete device 0x"));
}

// A USB camera as it opens: the golden record built from its storage and driver.
TEST(FillDeviceInfo, GoldenRecord) {
  ScopedStubSensorClass stub("CIMX178");
  RecordingDevice device(110, 17, "/sim/usb/0", "QZ USB3 Camera", "V2.1.0.3");
  auto& s = device.Storage();
  std::strcpy(s.idRecords[0], "SIM0001");
  std::strcpy(s.friendlyName, "Line camera");
  std::strcpy(s.seriesName, "QZ-U3");
  std::strcpy(s.modelName, "QZ-U3-600C");
  std::strcpy(s.interfaceText, "USB3.0");
  s.typeWord = 0x13010011;
  device.SetDeviceType(0x1301);
  device.SetFirmwareVersion(0x2013);
  DriverInfo driver = {7, 0xCAFE, 0, "qzusb"};
  device.SetDriverInfo(driver);
  ASSERT_EQ(device.Open(), 0);

  DeviceInfo info;
  // The 0xEE fill and a whole-struct memcmp against a zeroed record pass only if GetDeviceInfo
  // writes every byte, padding included.
  std::memset(&info, 0xEE, sizeof(info));
  ASSERT_EQ(device.GetDeviceInfo(&info, nullptr), 0);

  DeviceInfo expected = {};
  std::strcpy(expected.mSeriesName, "QZ-U3");
  std::strcpy(expected.mModelName, "QZ-U3-600C");
  std::strcpy(expected.mFriendlyName, "Line camera");
  // Description, driver version and device path come from the constructor texts, the driver word
  // from the second DriverInfo word, and the sensor description from the stub driver.
  std::strcpy(expected.mDescription, "QZ USB3 Camera");
  std::strcpy(expected.mDriverVersion, "V2.1.0.3");
  std::strcpy(expected.mSensorDescription, "CMOS_STUB");
  std::strcpy(expected.mInterfaceText, "USB3.0");
  expected.mDriverWord = 0xCAFE;
  std::strcpy(expected.mSerialNumber, "SIM0001");
  expected.mRecordMark = 0x1216;
  expected.mDeviceType = 0x1301;
  expected.mFirmwareVersion = 0x2013;
  expected.mCameraType = 0x1301;
  std::strcpy(expected.mDevicePath, "/sim/usb/0");
  expected.mSensorTypeCode = 17;
  EXPECT_EQ(std::memcmp(&info, &expected, sizeof(info)), 0);
  // The temporary driver used for the description is gone again.
  EXPECT_EQ(device.Sensor(), nullptr);
  // The stub was built once and destroyed once, so no driver outlives the fill.
  EXPECT_EQ(StubScript().constructed, 1);
  EXPECT_EQ(StubScript().destroyed, 1);
}

// Type code 44 gives the fallback description and type code 0; 32-byte names without a terminator
// come out as 31 characters.
TEST(FillDeviceInfo, UnknownSensorAndUnterminatedNames) {
  RecordingDevice device(110, 44);
  auto& s = device.Storage();
  std::memset(s.friendlyName, 'F', 32);  // no terminator in the camera
  std::memset(s.modelName, 'M', 32);
  std::memset(s.idRecords[0], 'S', 32);
  ASSERT_EQ(device.Open(), 0);
  DeviceInfo info;
  ASSERT_EQ(device.GetDeviceInfo(&info, nullptr), 0);
  EXPECT_STREQ(info.mSensorDescription, "Sensor Unknow");
  EXPECT_EQ(info.mSensorTypeCode, 0);
  EXPECT_EQ(std::string(info.mFriendlyName), std::string(31, 'F'));
  EXPECT_EQ(std::string(info.mModelName), std::string(31, 'M'));
  EXPECT_EQ(std::string(info.mSerialNumber), std::string(31, 'S'));
}

TEST(FillDeviceInfo, FirstFailingReadIsReturned) {
  RecordingDevice device(110, 17);
  // Open stops at the failing read and returns its status, -13.
  device.FailOn("GetFirmwareVersion", -1, -13);
  EXPECT_EQ(device.Open(), -13);
}

TEST(ReadPropertyConfig, FailureIsReturnedAndCorrectionsApplied) {
  {
    // A failing property-config read fails Open with that same status.
    RecordingDevice device(110, 17);
    device.Storage().configStatus = -13;
    EXPECT_EQ(device.Open(), -13);
  }
  {
    RecordingDevice device(110, 17);
    // The copy handed out is corrected, with mains frequency 3 reading as 1 and the first
    // colour-matrix entry as 336, while storage keeps 3.
    device.Storage().config.mMainsFrequency = 3;
    device.Storage().config.mVersionWord = 0x1008;
    ASSERT_EQ(device.Open(), 0);
    DevicePropertyConfig c;
    EXPECT_EQ(device.GetPropertyConfig(&c), 0);
    EXPECT_EQ(c.mMainsFrequency, 1);
    EXPECT_EQ(c.mColorMatrix[0], 336);
    EXPECT_EQ(device.Storage().config.mMainsFrequency, 3);  // nothing written back
  }
}

}  // namespace
