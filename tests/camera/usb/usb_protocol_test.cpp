// The USB camera protocol layer, checked as transcripts of vendor requests.
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "camera/status_codes.h"
#include "camera/usb/usb_models.h"
#include "camera/usb/usb_vendor_requests.h"
#include "platform/clock/clock.h"
#include "tests/camera/usb/recording_usb_camera.h"

using qzt::RecordingUsbCamera;
using testing::ElementsAre;
using testing::IsEmpty;
using Log = std::vector<std::string>;

namespace {

// Board ids not in the table map to model 0, including ones that share a known upper half, such as
// 0xAA000002 and 0xAA22000C. Under 0xAA22 the low half alone tells models 103, 102 and 111 apart.
TEST(UsbModels, BoardIdTable) {
  struct Case {
    uint32_t boardId;
    DeviceModelCode model;
  };
  const Case cases[] = {
      {0xAA000001, 1},   {0xAA030001, 6},   {0xAA030002, 5},   {0xAA040002, 305},
      {0xAA0B0001, 8},   {0xAA0C0001, 9},   {0xAA210001, 100}, {0xAA220001, 103},
      {0xAA220002, 102}, {0xAA22000B, 111}, {0xAA0A0001, 306}, {0xAA080001, 304},
      {0x00000000, 0},   {0xAA000002, 0},   {0xAA22000C, 0},   {0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qz::usb::UsbModelFromBoardId(c.boardId), c.model) << std::hex << c.boardId;
  }
}

// Model 109 gets no header, although its neighbours 108 and 110 get 16 bytes. Unknown codes such
// as 42 and 200 get none.
TEST(UsbModels, FrameHeaderByModel) {
  for (DeviceModelCode m : {1, 7, 8, 9, 100, 108, 110, 111, 300, 303, 306}) {
    EXPECT_EQ(qz::usb::UsbFrameHeaderSize(m), 16u) << m;
  }
  for (DeviceModelCode m : {0, 109, 200, 42}) EXPECT_EQ(qz::usb::UsbFrameHeaderSize(m), 0u) << m;
}

// ---- transcripts per model ----

struct Transcript {
  DeviceModelCode model;
  const char* what;
  // Runs against a camera made for this case alone; its return is compared with result.
  std::function<int(RecordingUsbCamera&)> op;
  int result;
  // Every request the operation sent, in order, in the recording camera's text form; an empty log
  // means nothing went out.
  Log log;
  std::map<uint16_t, uint16_t> preset = {};  // FPGA registers before the call
};

// Each case gets a fresh camera holding only its preset registers, so no request or register value
// carries over between cases. Comparing the whole log catches extra, missing or reordered requests
// as well as wrong values.
void RunTranscripts(const std::vector<Transcript>& cases) {
  for (const Transcript& c : cases) {
    RecordingUsbCamera cam(c.model);
    cam.fpga = c.preset;
    EXPECT_EQ(c.op(cam), c.result) << "model " << c.model << ": " << c.what;
    EXPECT_EQ(cam.Log(), c.log) << "model " << c.model << ": " << c.what;
  }
}

// Taking the arguments in the order ReadTriggerControl returns them (outputs 5, source 6, flag 1,
// enable 0), the word is 5 << 6 = 0x140, plus flag 0x10, plus 6 << 1 = 0xC, giving 0x15C. Only the
// register number changes with the model.
TEST(UsbProtocol, TriggerControlWordRegisterByModel) {
  auto write = [](RecordingUsbCamera& c) { return c.WriteTriggerControl(5, 6, 1, 0); };
  RunTranscripts({
      {100, "word", write, 0, {"W16=0x15c"}},
      {1, "word", write, 0, {"W16=0x15c"}},
      {109, "word", write, 0, {"W16=0x15c"}},
      {303, "word", write, 0, {"W16=0x15c"}},
      {8, "word", write, 0, {"W10=0x15c"}},
      {9, "word", write, 0, {"W10=0x15c"}},
      {300, "word", write, 0, {"W10=0x15c"}},
      {305, "word", write, 0, {"W10=0x15c"}},
      {304, "word", write, 0, {"W6=0x15c"}},
      {306, "word", write, 0, {"W6=0x15c"}},
  });
}

// The word splits as enable in bit 0, source in bits 1-3, flag in bit 4 and outputs from bit 6 up.
// 0x815D is 0x205 << 6 = 0x8140, plus 0x10, plus 6 << 1 = 0xC, plus 1.
TEST(UsbProtocol, ReadTriggerControlSplitsTheWord) {
  RecordingUsbCamera cam(100);
  cam.fpga[16] = 0x815D;  // outputs 0x205, flag, source 6, enable
  uint16_t outputs = 0, source = 0, flag = 0, enable = 0;
  ASSERT_EQ(cam.ReadTriggerControl(&outputs, &source, &flag, &enable), 0);
  EXPECT_EQ(outputs, 0x205);
  EXPECT_EQ(source, 6);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(enable, 1);
  // Null pointers are accepted for every field and the read still succeeds.
  EXPECT_EQ(cam.ReadTriggerControl(nullptr, nullptr, nullptr, nullptr), 0);
}

// Each setter reads the control word, changes its own field and writes the word back. Output 0's
// mode field is bits 6-8, so strobe mode 1 on 0x01C1 clears bits 7-8 and keeps bit 6, giving 0x41.
// The I/O mode and level setters write into the same fields: 4 (0x100) for PWM on output 0, and 3
// << 11 = 0x1800 for a low level on output 1.
TEST(UsbProtocol, OutputFieldsAreReadModifyWrite) {
  // Polarity is bit 10 for output 0 and bit 15 for output 1, and any nonzero value sets it (7
  // gives 0x8000). Trigger input mode n puts n + 1 in the source bits: mode 2 on 0x0001 gives 3 <<
  // 1 | 1 = 0x7, and mode 4 gives 5 << 1 = 0xA.
  RunTranscripts({
      // Output 1's mode lives in word bits 11-13; everything else survives (bit 5
      // belongs to no field and reads back as 0).
      {100, "strobe mode output 1", [](auto& c) { return c.SetStrobeMode(1, 1); }, 0,
       {"R16", "W16=0xcfdf"}, {{16, 0xC7DF}}},
      {100, "strobe mode output 0", [](auto& c) { return c.SetStrobeMode(0, 1); }, 0,
       {"R16", "W16=0x41"}, {{16, 0x01C1}}},
      {8, "strobe mode on register 10", [](auto& c) { return c.SetStrobeMode(0, 1); }, 0,
       {"R10", "W10=0x40"}},
      {100, "polarity output 1", [](auto& c) { return c.SetStrobePolarity(1, 7); }, 0,
       {"R16", "W16=0x8000"}},
      {100, "polarity output 0 off", [](auto& c) { return c.SetStrobePolarity(0, 0); }, 0,
       {"R16", "W16=0x1"}, {{16, 0x0401}}},
      {100, "io mode PWM", [](auto& c) { return c.SetOutputIoMode(0, 2); }, 0,
       {"R16", "W16=0x100"}},
      {306, "io mode 255", [](auto& c) { return c.SetOutputIoMode(1, 255); }, 0,
       {"R6", "W6=0x3000"}},
      {100, "io level low on output 1", [](auto& c) { return c.SetOutputIoLevel(1, 0); }, 0,
       {"R16", "W16=0x1800"}},
      {100, "io level high on output 0", [](auto& c) { return c.SetOutputIoLevel(0, 1); }, 0,
       {"R16", "W16=0x80"}},
      {100, "enable bit cleared by flag", [](auto& c) { return c.SetTriggerEnableBit(0, 1); }, 0,
       {"R16", "W16=0x6"}, {{16, 0x0007}}},
      {100, "trigger input mode", [](auto& c) { return c.SetTriggerInputMode(0, 2); }, 0,
       {"R16", "W16=0x7"}, {{16, 0x0001}}},
      {305, "trigger input mode", [](auto& c) { return c.SetTriggerInputMode(0, 4); }, 0,
       {"R10", "W10=0xa"}},
  });
}

// -4 marks an output, input or operation the model lacks, -6 a value out of range, and -7 a time
// above 24 bits on models 8, 9 and 300 (model 100 takes 0x1000000 below). A bad mode wins over a
// bad output: mode 2 on output 5 gives -6. I/O mode 1 returns 0 with no request.
TEST(UsbProtocol, RejectsBeforeAnyRequest) {
  RunTranscripts({
      {100, "strobe mode output 2", [](auto& c) { return c.SetStrobeMode(2, 0); }, -4, {}},
      {100, "strobe mode 2", [](auto& c) { return c.SetStrobeMode(0, 2); }, -6, {}},
      {100, "strobe mode 2 on a bad output", [](auto& c) { return c.SetStrobeMode(5, 2); }, -6, {}},
      {100, "polarity output -1", [](auto& c) { return c.SetStrobePolarity(-1, 1); }, -4, {}},
      {100, "io mode 3", [](auto& c) { return c.SetOutputIoMode(0, 3); }, -6, {}},
      {100, "io mode 1 changes nothing", [](auto& c) { return c.SetOutputIoMode(0, 1); }, 0, {}},
      {100, "trigger input mode 5", [](auto& c) { return c.SetTriggerInputMode(0, 5); }, -6, {}},
      {8, "trigger input mode", [](auto& c) { return c.SetTriggerInputMode(0, 1); }, -4, {}},
      {304, "trigger input mode", [](auto& c) { return c.SetTriggerInputMode(0, 1); }, -4, {}},
      {109, "trigger input mode", [](auto& c) { return c.SetTriggerInputMode(0, 1); }, -4, {}},
      {9, "delay above 24 bits", [](auto& c) { return c.SetTriggerDelay(0x1000000); }, -7, {}},
      {300, "delay above 24 bits", [](auto& c) { return c.SetTriggerDelay(0x1000000); }, -7, {}},
      {8, "strobe delay above 24 bits", [](auto& c) { return c.SetStrobeDelay(0, 0x1000000); }, -7, {}},
      {9, "pulse width above 24 bits", [](auto& c) { return c.SetStrobePulseWidth(0, 0x1000000); }, -7, {}},
      {9, "PWM cycle above 24 bits", [](auto& c) { return c.SetOutputIoPwm(0, 0x1000000, 1); }, -7, {}},
      {8, "strobe delay output 1", [](auto& c) { return c.SetStrobeDelay(1, 5); }, -4, {}},
      {300, "PWM output 1", [](auto& c) { return c.SetOutputIoPwm(1, 5, 1); }, -4, {}},
      {100, "strobe delay output 2", [](auto& c) { return c.SetStrobeDelay(2, 5); }, -4, {}},
      {304, "strobe delay", [](auto& c) { return c.SetStrobeDelay(0, 5); }, -4, {}},
      {306, "pulse width", [](auto& c) { return c.SetStrobePulseWidth(0, 5); }, -4, {}},
      {304, "PWM", [](auto& c) { return c.SetOutputIoPwm(0, 5, 1); }, -4, {}},
      {8, "frame count", [](auto& c) { return c.SetTriggerFrameCount(3); }, -4, {}},
      {304, "frame count", [](auto& c) { return c.SetTriggerFrameCount(3); }, -4, {}},
      {8, "debounce", [](auto& c) { return c.SetTriggerDebounce(0, 3); }, -4, {}},
      {306, "delay", [](auto& c) { return c.SetTriggerDelay(3); }, -4, {}},
      {109, "timing", [](auto& c) { return c.SetTriggerTiming(1, 2); }, -4, {}},
      {0, "timing", [](auto& c) { return c.SetTriggerTiming(1, 2); }, -4, {}},
      {0, "trigger command 2", [](auto& c) { return c.SendTriggerCommand2(); }, -4, {}},
      {100, "input level of input 1", [](auto& c) { int v; return c.GetInputLevel(1, &v); }, -4, {}},
      {100, "null input level", [](auto& c) { return c.GetInputLevel(0, nullptr); }, -6, {}},
      {100, "vendor command 16", [](auto& c) { return c.VendorCommand16(); }, -4, {}},
      {100, "packet size", [](auto& c) { int v; return c.GetPacketSize(&v); }, -4, {}},
  });
}

// On model 100 the frame count and debounce go high word then low word (0x12345 as 1 and 0x2345),
// and a count of 0 is sent as 1. Model 9 sends only the debounce's low 16 bits. Model 306 puts the
// count in the high byte of register 6 next to the kept low byte, so 3 with 0x12AB gives 0x3AB.
// Models 9 and 305 send the delay's low word first, then the byte above it.
TEST(UsbProtocol, TimingRegistersByModel) {
  // Timing uses registers 17 and 18 on model 100. Model 9 sends the second value 0x34 as 0x4
  // before the first; models 8 and 301 send only the first; model 304 returns 0 with no request.
  RunTranscripts({
      {100, "timing", [](auto& c) { return c.SetTriggerTiming(0x12, 0x34); }, 0, {"W17=0x12", "W18=0x34"}},
      {9, "timing", [](auto& c) { return c.SetTriggerTiming(0x12, 0x34); }, 0, {"W18=0x4", "W11=0x12"}},
      {8, "timing", [](auto& c) { return c.SetTriggerTiming(0x12, 0x34); }, 0, {"W11=0x12"}},
      {301, "timing", [](auto& c) { return c.SetTriggerTiming(0x12, 0x34); }, 0, {"W11=0x12"}},
      {304, "timing", [](auto& c) { return c.SetTriggerTiming(0x12, 0x34); }, 0, {}},
      {100, "frame count", [](auto& c) { return c.SetTriggerFrameCount(0x12345); }, 0, {"W10=0x1", "W11=0x2345"}},
      {100, "frame count 0 is 1", [](auto& c) { return c.SetTriggerFrameCount(0); }, 0, {"W10=0x0", "W11=0x1"}},
      {9, "frame count", [](auto& c) { return c.SetTriggerFrameCount(7); }, 0, {"W3=0x7"}},
      {302, "frame count", [](auto& c) { return c.SetTriggerFrameCount(7); }, 0, {"W3=0x7"}},
      {306, "frame count keeps the low byte", [](auto& c) { return c.SetTriggerFrameCount(3); }, 0,
       {"R6", "W6=0x3ab"}, {{6, 0x12AB}}},
      {100, "debounce", [](auto& c) { return c.SetTriggerDebounce(0, 0x10005); }, 0, {"W12=0x1", "W13=0x5"}},
      {9, "debounce", [](auto& c) { return c.SetTriggerDebounce(0, 0x12345); }, 0, {"W4=0x2345"}},
      {100, "delay beyond 24 bits", [](auto& c) { return c.SetTriggerDelay(0x1000000); }, 0,
       {"W14=0x100", "W15=0x0"}},
      {9, "delay", [](auto& c) { return c.SetTriggerDelay(0x123456); }, 0, {"W6=0x3456", "W5=0x12"}},
      {305, "delay", [](auto& c) { return c.SetTriggerDelay(0x123456); }, 0, {"W6=0x3456", "W5=0x12"}},
  });
}

// Model 100 keeps delay and width as high/low word pairs per output: 22/23 and 20/21 for output 0,
// 31/32 and 29/30 for output 1. PWM on output 1 reuses the delay pair for the cycle and the width
// pair for the clamped high time.
TEST(UsbProtocol, StrobeAndPwmRegistersByModel) {
  // On the byte-packed models, register 7 holds the top bytes. Model 8 puts the delay's top byte
  // in its high byte and model 9 the width's top byte in its low byte, each reading first to keep
  // the other byte. Model 305's PWM fills both bytes (0x12 and 0x02), so it sends no read.
  RunTranscripts({
      {100, "delay output 1", [](auto& c) { return c.SetStrobeDelay(1, 0x20003); }, 0, {"W31=0x2", "W32=0x3"}},
      {100, "delay output 0", [](auto& c) { return c.SetStrobeDelay(0, 0x20003); }, 0, {"W22=0x2", "W23=0x3"}},
      {100, "width output 0", [](auto& c) { return c.SetStrobePulseWidth(0, 0x10); }, 0, {"W20=0x0", "W21=0x10"}},
      {100, "width output 1", [](auto& c) { return c.SetStrobePulseWidth(1, 0x10); }, 0, {"W29=0x0", "W30=0x10"}},
      // High time is clamped to the cycle.
      {100, "PWM output 1", [](auto& c) { return c.SetOutputIoPwm(1, 0x10000, 0x20000); }, 0,
       {"W31=0x1", "W32=0x0", "W29=0x1", "W30=0x0"}},
      {8, "delay shares register 7", [](auto& c) { return c.SetStrobeDelay(0, 0x123456); }, 0,
       {"R7", "W7=0x12ab", "W9=0x3456"}, {{7, 0x00AB}}},
      {9, "width shares register 7", [](auto& c) { return c.SetStrobePulseWidth(0, 0x123456); }, 0,
       {"R7", "W7=0xab12", "W8=0x3456"}, {{7, 0xAB00}}},
      {305, "PWM", [](auto& c) { return c.SetOutputIoPwm(0, 0x123456, 0x020001); }, 0,
       {"W9=0x3456", "W8=0x1", "W7=0x1202"}},
      {300, "PWM high clamped", [](auto& c) { return c.SetOutputIoPwm(0, 0x10, 0x20); }, 0,
       {"W9=0x10", "W8=0x10", "W7=0x0"}},
  });
}

// Arguments (16, 8, 1280, 960, 3, 4, 8): model 100 writes 8 then 16, then 3 and 4, then the frame
// size as 0x12 and 0xC000. Models 8 and 9 pack 16 << 8 | 8 = 0x1008 and send 16 + 3 = 0x13 and 8 +
// 4 = 0xC. Model 304 sends the sizes 1280 and 960; model 306 adds the start to them, 1280 + 16 =
// 0x510 and 960 + 8 = 0x3C8.
TEST(UsbProtocol, GeometryByModel) {
  // 1280 x 960 at 8 bits: 1,228,800 = 0x12C000 bytes.
  auto geometry = [](auto& c) { return c.SetImageGeometry(16, 8, 1280, 960, 3, 4, 8); };
  // The frame buffer layout splits each of the first three values into high and low words. It puts
  // the fourth value in the top two bits of the third's high word: 3 << 14 | 1 = 0xC001. Sync
  // timing sends 100 as 99 (0x63). Several models accept an operation and send nothing.
  RunTranscripts({
      {100, "window", geometry, 0, {"W25=0x8", "W26=0x10", "W27=0x3", "W28=0x4", "W33=0x12", "W34=0xc000"}},
      {303, "window", geometry, 0, {"W25=0x8", "W26=0x10", "W27=0x3", "W28=0x4", "W33=0x12", "W34=0xc000"}},
      {8, "start and ends", geometry, 0, {"W1=0x12", "W2=0xc000", "W12=0x1008", "W13=0x13", "W14=0xc"}},
      {9, "start and ends", geometry, 0, {"W1=0x12", "W2=0xc000", "W12=0x1008", "W13=0x13", "W14=0xc"}},
      {300, "frame bytes only", geometry, 0, {"W1=0x12", "W2=0xc000"}},
      {304, "start and size", geometry, 0, {"W1=0x12", "W2=0xc000", "W3=0x1008", "W4=0x500", "W5=0x3c0"}},
      {306, "start and ends", geometry, 0, {"W1=0x12", "W2=0xc000", "W3=0x1008", "W4=0x510", "W5=0x3c8"}},
      {100, "sync timing", [](auto& c) { return c.SetSyncTiming(100, 50, 0x108); }, 0,
       {"W35=0x63", "W36=0x29", "W37=0x7"}},
      {8, "sync timing", [](auto& c) { return c.SetSyncTiming(100, 50, 8); }, 0, {}},
      {100, "frame buffer layout", [](auto& c) { return c.SetFrameBufferLayout(0x10000, 0x30000, 0x12345, 3); }, 0,
       {"W0=0x1", "W1=0x0", "W2=0x3", "W3=0x0", "W4=0xc001", "W5=0x2345"}},
      {304, "frame buffer layout", [](auto& c) { return c.SetFrameBufferLayout(1, 2, 3, 0); }, 0, {}},
      {100, "format flag 0", [](auto& c) { return c.SetFormatFlag(0x100); }, 0, {"W7=0x1"}},
      {1, "format flag set", [](auto& c) { return c.SetFormatFlag(1); }, 0, {"W7=0x0"}},
      {108, "format flag", [](auto& c) { return c.SetFormatFlag(0); }, 0, {}},
      {303, "format flag", [](auto& c) { return c.SetFormatFlag(0); }, 0, {}},
      {100, "data format", [](auto& c) { return c.SetDataFormat(0x55); }, 0, {"W19=0x55"}},
      {8, "data format", [](auto& c) { return c.SetDataFormat(0x55); }, 0, {"W0=0x55"}},
      {303, "data format", [](auto& c) { return c.SetDataFormat(0x55); }, 0, {"W0=0x55"}},
      {100, "pixel format", [](auto& c) { return c.SetPixelFormat(0x01080000); }, 0, {}},
      {100, "soft trigger", [](auto& c) { return c.FireSoftTrigger(); }, 0, {"W128=0x1"}},
      {100, "trigger command 2", [](auto& c) { return c.SendTriggerCommand2(); }, 0, {"W128=0x2"}},
  });
}

// Model 100 keeps writing all six registers after a failed one and then reports -13. Model 8
// returns 0 even though one of its writes failed.
TEST(UsbProtocol, GeometryReportsFailuresOnlyOnTheFullMap) {
  RecordingUsbCamera full(100);
  full.FailNext(qz::usb::kReqFpgaWrite);
  EXPECT_EQ(full.SetImageGeometry(0, 0, 64, 48, 0, 0, 8), -13);
  EXPECT_EQ(full.RequestCount(), 6u);  // every register is still written
  RecordingUsbCamera compact(8);
  compact.FailNext(qz::usb::kReqFpgaWrite);
  EXPECT_EQ(compact.SetImageGeometry(0, 0, 64, 48, 0, 0, 8), 0);
}

// ---- status-byte rules ----

TEST(UsbProtocol, FpgaReadValueAndStatus) {
  RecordingUsbCamera cam(100);
  cam.fpga[19] = 0x1234;
  uint32_t value = 0;
  ASSERT_EQ(cam.ReadFpgaReg(19, &value), 0);
  EXPECT_EQ(value, 0x1234u);
  // A wrong status byte fails the read with -13 and leaves the caller's value untouched; a null
  // output is refused with -6.
  cam.WrongStatusNext(qz::usb::kReqFpgaRead, 7);
  value = 0xDEAD;
  EXPECT_EQ(cam.ReadFpgaReg(19, &value), -13);
  EXPECT_EQ(value, 0xDEADu);
  EXPECT_EQ(cam.ReadFpgaReg(19, nullptr), -6);
}

// For each operation the table gives its request code and one status byte the operation refuses.
// The operation runs on three fresh cameras: with that status, with a failed transfer, and
// untouched, expecting -13, -13 and 0.
TEST(UsbProtocol, WrongStatusByteOrFailedTransferIsMinus13) {
  struct Case {
    const char* what;
    uint8_t code;
    uint8_t wrong;  // a status byte the rule refuses
    std::function<int(RecordingUsbCamera&)> op;
  };
  // The version getter and the strobe-mode setter fail through their FPGA read, which is the first
  // request each of them sends.
  const Case cases[] = {
      {"sensor write", qz::usb::kReqSensorWrite, 0, [](auto& c) { return c.WriteSensorReg(1, 2); }},
      {"sensor read", qz::usb::kReqSensorRead, 0, [](auto& c) { uint16_t v; return c.ReadSensorReg(1, &v); }},
      {"sensor bus", qz::usb::kReqSensorBus, 8, [](auto& c) { return c.SetSensorBus(0x34, 0x12); }},
      {"fpga write", qz::usb::kReqFpgaWrite, 0, [](auto& c) { return c.WriteFpgaReg(1, 2); }},
      {"fpga read", qz::usb::kReqFpgaRead, 9, [](auto& c) { uint32_t v; return c.ReadFpgaReg(1, &v); }},
      {"D8", qz::usb::kReqWriteD8, 8, [](auto& c) { return c.VendorWriteD8(1, 2); }},
      {"B0", qz::usb::kReqReadB0, 1, [](auto& c) { return c.VendorReadB0(); }},
      {"gpio level", qz::usb::kReqGpioLevel, 8, [](auto& c) { return c.SetGpioLevel(3, 1); }},
      {"gpio direction", qz::usb::kReqGpioDirection, 8, [](auto& c) { return c.SetGpioDirection(3, 1); }},
      {"i2c read", qz::usb::kReqI2c, 0, [](auto& c) { uint8_t b[2]; return c.I2cRead(0x41, b, 2); }},
      {"i2c transfer status", qz::usb::kReqI2cStatus, 0,
       [](auto& c) { uint8_t b[2]; return c.I2cTransfer(2, b, 2); }},
      {"fpga version", qz::usb::kReqFpgaRead, 0, [](auto& c) { uint16_t v; return c.GetFpgaVersion(&v); }},
      {"control word", qz::usb::kReqFpgaRead, 0, [](auto& c) { return c.SetStrobeMode(0, 1); }},
  };
  for (const Case& c : cases) {
    RecordingUsbCamera wrong(100);
    wrong.WrongStatusNext(c.code, c.wrong);
    EXPECT_EQ(c.op(wrong), -13) << c.what << " with a wrong status";
    RecordingUsbCamera failed(100);
    failed.FailNext(c.code);
    EXPECT_EQ(c.op(failed), -13) << c.what << " with a failed transfer";
    RecordingUsbCamera good(100);
    EXPECT_EQ(c.op(good), 0) << c.what;
  }
  // Requests without a status byte fail only when the transfer fails.
  RecordingUsbCamera cam(100);
  // GetDeviceType has no status byte, so only a failed transfer fails it; the recording camera
  // answers 0x1301.
  uint16_t type = 0;
  ASSERT_EQ(cam.GetDeviceType(&type), 0);
  EXPECT_EQ(type, 0x1301);
  // IsAlive follows the device-type request: it is true while that request succeeds and false once
  // every device-type transfer fails.
  EXPECT_TRUE(cam.IsAlive());
  cam.FailAlways(qz::usb::kReqDeviceType);
  EXPECT_EQ(cam.GetDeviceType(&type), -13);
  EXPECT_FALSE(cam.IsAlive());
}

// When the read fails, the write after it is never sent, so the register keeps its old contents.
TEST(UsbProtocol, ReadModifyWriteStopsAtAFailedRead) {
  RecordingUsbCamera cam(100);
  cam.FailNext(qz::usb::kReqFpgaRead);
  EXPECT_EQ(cam.SetStrobePolarity(0, 1), -13);
  EXPECT_THAT(cam.Log(), ElementsAre("R16"));
}

// ---- requests of the other operations ----

TEST(UsbProtocol, RequestEncodings) {
  // Two-byte arguments put the second in the high byte: 0x34, 0x12 becomes 0x1234, and GPIO pin 5
  // with level 1 becomes 0x105. The flash erase address goes little-endian (0x12345678 as 120, 86,
  // 52, 18), and command 4 with address 0 sends no bytes. Flash read splits 0x123456 into value
  // 0x12 and index 0x3456. I2C transfer kind 2 reads its bytes and kind 3 sends them, each
  // followed by a one-byte C2 status request; kind 1 sends D5 alone.
  RunTranscripts({
      {100, "sensor bus", [](auto& c) { return c.SetSensorBus(0x34, 0x12); }, 0,
       {"D3 v=0x1234 i=0x0 in=1 out=[]"}},
      {100, "sensor write", [](auto& c) { return c.WriteSensorReg(0x3000, 0x1); }, 0, {"S0x3000=0x1"}},
      {100, "D8", [](auto& c) { return c.VendorWriteD8(0x12, 0x34); }, 0, {"D8 v=0x3412 i=0x0 in=1 out=[]"}},
      {100, "gpio level", [](auto& c) { return c.SetGpioLevel(5, 1); }, 0, {"E0 v=0x105 i=0x0 in=1 out=[]"}},
      {100, "gpio direction", [](auto& c) { return c.SetGpioDirection(5, 1); }, 0, {"E2 v=0x105 i=0x0 in=1 out=[]"}},
      {100, "gpio read", [](auto& c) { uint8_t v; return c.GetGpioLevel(7, &v); }, 0, {"E1 v=0x7 i=0x0 in=1 out=[]"}},
      {100, "i2c write", [](auto& c) { const uint8_t d[] = {1, 2, 3}; return c.I2cWrite(0x41, d, 3); }, 0,
       {"D4 v=0x41 i=0x0 in=0 out=[1,2,3]"}},
      {100, "i2c read", [](auto& c) { uint8_t b[2]; return c.I2cRead(0x41, b, 2); }, 0, {"D4 v=0x41 i=0x0 in=3 out=[]"}},
      {100, "i2c transfer kind 2", [](auto& c) { uint8_t b[4]; return c.I2cTransfer(2, b, 4); }, 0,
       {"D5 v=0x2 i=0x0 in=4 out=[]", "C2 v=0x2 i=0x0 in=1 out=[]"}},
      {100, "i2c transfer kind 3", [](auto& c) { uint8_t b[2] = {9, 8}; return c.I2cTransfer(3, b, 2); }, 0,
       {"D5 v=0x3 i=0x0 in=0 out=[9,8]", "C2 v=0x3 i=0x0 in=1 out=[]"}},
      {100, "i2c transfer kind 1", [](auto& c) { return c.I2cTransfer(1, nullptr, 0); }, 0,
       {"D5 v=0x1 i=0x0 in=0 out=[]"}},
      {100, "eeprom write", [](auto& c) { const uint8_t d[] = {7, 8}; return c.WriteEeprom(0x3800, d, 2); }, 0,
       {"A9 v=0x3800 i=0x0 in=0 out=[7,8]"}},
      {100, "eeprom read", [](auto& c) { uint8_t b[4]; return c.ReadEeprom(0x3810, b, 4); }, 0,
       {"A9 v=0x3810 i=0x0 in=4 out=[]"}},
      {100, "flash erase", [](auto& c) { return c.EraseFlashSector(0x12345678, 1); }, 0,
       {"BC v=0x0 i=0x1 in=0 out=[120,86,52,18]"}},
      {100, "flash bare command", [](auto& c) { return c.EraseFlashSector(0, 4); }, 0, {"BC v=0x0 i=0x4 in=0 out=[]"}},
      {100, "flash read", [](auto& c) { uint8_t b[16]; return c.ReadFlash(0x123456, 16, b); }, 0,
       {"BD v=0x12 i=0x3456 in=16 out=[]"}},
      {100, "flash write", [](auto& c) { const uint8_t d[] = {1}; return c.WriteFlash(0x10000, 1, d); }, 0,
       {"BE v=0x1 i=0x0 in=0 out=[1]"}},
      {100, "fpga list", [](auto& c) {
         // Both the address 0x10011 and the value 0x12345 are cut to 16 bits, so this entry
         // arrives as register 17 = 0x2345.
         static const FpgaRegisterEntry e[] = {{0x10011, 0x12345}, {3, 4}};
         FpgaRegisterList l{e, e + 2};
         // An empty list returns -1 with no request. EEPROM reads of 0x10000 bytes, or from an
         // address beyond 16 bits, give -6 with nothing sent.
         return c.WriteFpgaRegList(&l);
       }, 0, {"W17=0x2345", "W3=0x4"}},
      {100, "empty fpga list", [](auto& c) { FpgaRegisterList l{nullptr, nullptr}; return c.WriteFpgaRegList(&l); },
       -1, {}},
      {100, "eeprom read too long", [](auto& c) { static uint8_t b[0x10000]; return c.ReadEeprom(0, b, 0x10000); },
       -6, {}},
      {100, "eeprom address beyond 16 bits", [](auto& c) { uint8_t b[1]; return c.ReadEeprom(0x10000, b, 1); },
       -6, {}},
  });
}

TEST(UsbProtocol, I2cReadCopiesTheBytesAfterTheStatus) {
  RecordingUsbCamera cam(100);
  // The bytes the recording camera returns after the status byte are copied into the caller's
  // buffer in order.
  cam.i2cReply = {0xAB, 0xCD};
  uint8_t buffer[2] = {};
  ASSERT_EQ(cam.I2cRead(0x41, buffer, 2), 0);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(buffer[1], 0xCD);
  EXPECT_EQ(cam.I2cRead(0x41, nullptr, 2), 0);  // a status check only
}

TEST(UsbProtocol, ResetDeviceSendsOneThenZeroTenMillisecondsApart) {
  // Installing a manual clock for this scope lets the 10 ms sleep be checked without really
  // waiting.
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  RecordingUsbCamera cam(100);
  EXPECT_EQ(cam.ResetDevice(), 0);
  EXPECT_THAT(cam.Log(), ElementsAre("A0 v=0xe600 i=0x0 in=0 out=[1]", "A0 v=0xe600 i=0x0 in=0 out=[0]"));
  EXPECT_THAT(clock.SleepsMs(), ElementsAre(10u));

  RecordingUsbCamera failing(100);
  failing.FailNext(qz::usb::kReqResetDevice);
  // Only one request goes out: after the first write fails, the second is never sent.
  EXPECT_EQ(failing.ResetDevice(), -13);
  EXPECT_EQ(failing.RequestCount(), 1u);
}

// A kRegisterPause entry sends nothing and sleeps its value in milliseconds (5 here). Every other
// entry becomes one sensor write, in list order.
TEST(UsbProtocol, SensorRegisterListPausesAndStops) {
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  static const RegisterEntry entries[] = {{0x3000, 1}, {kRegisterPause, 5}, {0x3002, 2}, {0x3004, 3}};
  RegisterList list = MakeRegisterList(entries);
  RecordingUsbCamera cam(100);
  EXPECT_EQ(cam.WriteSensorRegList(&list), 0);
  EXPECT_THAT(cam.Log(), ElementsAre("S0x3000=0x1", "S0x3002=0x2", "S0x3004=0x3"));
  EXPECT_THAT(clock.SleepsMs(), ElementsAre(5u));

  RecordingUsbCamera failing(100);
  failing.WrongStatusNext(qz::usb::kReqSensorWrite, 0);
  failing.WrongStatusNext(qz::usb::kReqSensorWrite, 8);  // (not reached)
  // The first wrong status ends the list with -13, so only one request goes out.
  EXPECT_EQ(failing.WriteSensorRegList(&list), -13);
  EXPECT_EQ(failing.RequestCount(), 1u);

  static const RegisterEntry pauses[] = {{kRegisterPause, 1}};
  RegisterList onlyPauses = MakeRegisterList(pauses);
  // A list with no register to write, whether it holds only pauses or nothing at all, returns -1.
  EXPECT_EQ(cam.WriteSensorRegList(&onlyPauses), -1);
  RegisterList empty{nullptr, nullptr};
  EXPECT_EQ(cam.WriteSensorRegList(&empty), -1);
}

// Models 0 and 100 both serve the info from what SetDeviceInfo stored, with no request. The fill
// bytes 0x77 and 0x55 show which fields get written.
TEST(UsbProtocol, DeviceInfoVersionText) {
  for (DeviceModelCode model : {0, 100}) {
    RecordingUsbCamera cam(model);
    DeviceInfo stored = {};
    stored.mFirmwareVersion = 0x1A2F;
    std::strcpy(stored.mSerialNumber, "SN42");
    cam.SetDeviceInfo(stored);
    DeviceInfo info;
    std::memset(&info, 0x77, sizeof(info));
    DeviceVersionInfo version;
    std::memset(&version, 0x55, sizeof(version));
    ASSERT_EQ(cam.GetDeviceInfo(&info, &version), 0);
    EXPECT_STREQ(info.mSerialNumber, "SN42");
    EXPECT_EQ(info.mOpened, 0x77);  // only the device's 596 bytes are written
    // The firmware word is printed one nibble per part: 0x1A2F gives 1, 10, 2, 15.
    EXPECT_STREQ(version.mFirmwareVersion, "v1.10.2.15");
    EXPECT_EQ(version.mOtherVersion[0], 0);
    EXPECT_EQ(version.mDefaultGain[0], 0);
    EXPECT_EQ(version.mInterfaceKind, model ? 2 : 1);
    EXPECT_EQ(cam.RequestCount(), 0u);
  }
}

// ---- extended parameters ----

TEST(UsbProtocol, ExtendedParametersOfTheLensModel) {
  // On model 9, register 15 keeps 0x32 in its high byte and takes the focus, clamped to 0..50, in
  // its low byte: 70 becomes 0x32 and -5 becomes 0. The lens value goes to I2C address 0xC as two
  // bytes.
  RunTranscripts({
      {9, "lens focus clamped", [](auto& c) { return c.SetExtParam(1, 70); }, 0, {"W15=0x3232"}},
      {9, "lens focus below 0", [](auto& c) { return c.SetExtParam(1, -5); }, 0, {"W15=0x3200"}},
      {9, "lens value", [](auto& c) { return c.SetExtParam(3, 10); }, 0, {"D4 v=0xc i=0x0 in=0 out=[8,32]"}},
      {100, "lens focus elsewhere", [](auto& c) { return c.SetExtParam(1, 10); }, -4, {}},
      {100, "lens value elsewhere", [](auto& c) { return c.SetExtParam(3, 10); }, -4, {}},
      {100, "unknown id", [](auto& c) { return c.SetExtParam(77, 1); }, -4, {}},
  });
  struct Get {
    int id;
    bool lensAnswers;
    int result;
    int value;
  };
  // Every get reads the lens once over I2C. With a wrong status, ids 4-6 fail with -4 and leave
  // the value at -1, while id 7 returns 0 and reports 0. Model 100 refuses all of them with no
  // request.
  const Get gets[] = {
      {4, true, 0, 0},    {5, true, 0, 720},  {6, true, 0, 0},   {7, true, 0, 1},
      {4, false, -4, -1}, {5, false, -4, -1}, {6, false, -4, -1}, {7, false, 0, 0},
  };
  for (const Get& g : gets) {
    RecordingUsbCamera cam(9);
    if (!g.lensAnswers) cam.WrongStatusNext(qz::usb::kReqI2c, 0);
    int value = -1;
    EXPECT_EQ(cam.GetExtParam(g.id, &value), g.result) << g.id;
    EXPECT_EQ(value, g.value) << g.id;
    EXPECT_THAT(cam.Log(), ElementsAre("D4 v=0xc i=0x0 in=3 out=[]"));
    RecordingUsbCamera other(100);
    EXPECT_EQ(other.GetExtParam(g.id, &value), -4);
    EXPECT_THAT(other.Log(), IsEmpty());
  }
}

TEST(UsbProtocol, ExtendedParametersCommonToAllModels) {
  struct Count {
    DeviceModelCode model;
    int channels;
  };
  // Id 8 reports a per-model count: 2 for model 7, 4 for model 106, and 1 for models 100 and 0.
  for (const Count& c : {Count{7, 2}, Count{106, 4}, Count{100, 1}, Count{0, 1}}) {
    RecordingUsbCamera cam(c.model);
    int value = 0;
    EXPECT_EQ(cam.GetExtParam(8, &value), 0);
    EXPECT_EQ(value, c.channels) << c.model;
  }
  RecordingUsbCamera cam(100);
  EXPECT_EQ(cam.GetExtParam(8, nullptr), -6);
  // Id 9 takes 4 and reads it back. 11 is out of range (-6), and an id with no meaning, such as
  // 99, gives -4.
  EXPECT_EQ(cam.SetExtParam(9, 4), 0);
  int value = 0;
  EXPECT_EQ(cam.GetExtParam(9, &value), 0);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(cam.SetExtParam(9, 11), -6);
  EXPECT_EQ(cam.GetExtParam(99, &value), -4);
}

// Id 12 reads the source field, bits 1-3 of control word 16: 1 for source 3, 0 for source 6.
// Setting 0 or 1 rewrites only that field, to source 1 or 3, so 0x0047 and 0x0043 differ only in
// bit 2.
TEST(UsbProtocol, ExtendedParameter12SwitchesTheTriggerSourceAndBack) {
  RecordingUsbCamera cam(100);
  cam.fpga[16] = 0x0047;  // outputs 1, source 3, enable
  int value = 0;
  EXPECT_EQ(cam.GetExtParam(12, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(cam.SetExtParam(12, 0), 0);
  EXPECT_EQ(cam.fpga[16], 0x0043);  // source 1
  EXPECT_EQ(cam.SetExtParam(12, 1), 0);
  EXPECT_EQ(cam.fpga[16], 0x0047);  // source 3 again
  cam.fpga[16] = 0x000C;            // source 6: software
  EXPECT_EQ(cam.GetExtParam(12, &value), 0);
  EXPECT_EQ(value, 0);
  // A failed read of the control word gives -13.
  cam.FailNext(qz::usb::kReqFpgaRead);
  EXPECT_EQ(cam.GetExtParam(12, &value), -13);
}

}  // namespace
