// The simulated USB camera as the camera stack reaches it: through the USB driver
// stand-in, its control codes, the vendor requests with their status bytes and the
// stream pipe completing into a completion port.
#include "sim/usb_camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/iocp/completion_port.h"
#include "platform/usbdrv/usb_driver.h"
#include "sim/usb_bus.h"

namespace {

using namespace qz::usbdrv;
using qz::iocp::CompletionPort;
using qz::iocp::Overlapped;

// Outcome of one vendor request: whether the control call succeeded, LastError read straight after
// it (also on success), and the reply bytes trimmed to what the driver returned.
struct Reply {
  bool ok = false;
  uint32_t error = 0;
  std::vector<uint8_t> bytes;
};

// One camera on a private bus with its control handle open.
struct Link {
  // The members are built in declaration order, so the bus and the ScopedBackend exist before this
  // body runs, and OpenFile goes to this private bus. The control handle is opened without the
  // overlapped flag.
  explicit Link(DeviceModelCode model = 110, SensorTypeCode sensor = 17) {
    qzsim::SimUsbCameraConfig config;
    config.model = model;
    config.sensorType = sensor;
    camera = bus.Attach(config);
    control = OpenFile(camera->InterfacePath().c_str(), false);
  }
  // An IN request carries its expected reply length in the header and gets an output buffer of
  // exactly that size; the header's last field, the OUT data length, stays 0.
  Reply In(uint8_t request, uint16_t value, uint16_t index, uint16_t length) {
    UsbVendorRequestHeader h{kVendorDirectionIn, request, value, index, length, 0};
    Reply r;
    r.bytes.resize(length);
    uint32_t got = 0;
    r.ok = control->Control(IOCTL_USBCAM_VENDOR_REQUEST, &h, sizeof(h), r.bytes.data(), length, &got);
    r.error = LastError();
    // A shorter reply shrinks the vector to the bytes actually written; a failed call leaves it
    // empty, so a test can compare the bytes without checking ok first.
    r.bytes.resize(r.ok ? got : 0);
    return r;
  }
  // An OUT request is a single input buffer: the header followed by the payload, with the payload
  // size in the header's last field and the IN length 0. Payload sizes above 65535 would be
  // truncated by the cast.
  Reply Out(uint8_t request, uint16_t value, uint16_t index, std::vector<uint8_t> data) {
    std::vector<uint8_t> message(sizeof(UsbVendorRequestHeader) + data.size());
    UsbVendorRequestHeader h{kVendorDirectionOut, request, value, index, 0, static_cast<uint16_t>(data.size())};
    std::memcpy(message.data(), &h, sizeof(h));
    // The empty case is skipped because data() of an empty vector may be null, and memcpy needs a
    // valid source pointer.
    if (!data.empty()) std::memcpy(message.data() + sizeof(h), data.data(), data.size());
    Reply r;
    uint32_t got = 0;
    r.ok = control->Control(IOCTL_USBCAM_VENDOR_REQUEST, message.data(), static_cast<uint32_t>(message.size()),
                            nullptr, 0, &got);
    r.error = LastError();
    return r;
  }
  // Declaration order is also teardown order in reverse: the control handle closes first, then the
  // camera reference, then the backend scope, and the bus last.
  qzsim::SimUsbBus bus;
  ScopedBackend scope{bus};
  std::shared_ptr<qzsim::SimUsbCamera> camera;
  std::unique_ptr<UsbFile> control;
};

// The stream pipe of a link, associated with a port, with a number of read slots.
struct Stream {
  // Opens the stream pipe overlapped and ties it to a new port with key 0x77. Every slot's buffer
  // is capacity bytes, or frameBytes + 4096 when capacity is 0; for example, 528 gives 4624. The
  // third setup field is 4096 only when frameBytes is a multiple of 512, such as 1024.
  explicit Stream(Link& link, uint32_t frameBytes, size_t reads = 2, uint32_t capacity = 0) : link(link) {
    port = CompletionPort::Create();
    pipe = OpenFile((link.camera->InterfacePath() + kStreamPipeSuffix).c_str(), true);
    EXPECT_NE(pipe, nullptr);
    EXPECT_TRUE(port->Associate(*pipe, 0x77));
    // None of the frame sizes used below (528, 1016, 1000, 4112) is a multiple of 512, so every
    // setup here passes 0 in the third field.
    UsbStreamSetup setup{frameBytes, kStreamTransferBytes, frameBytes % 512 == 0 ? 4096u : 0u};
    EXPECT_TRUE(pipe->Control(IOCTL_USBCAM_STREAM_SETUP, &setup, sizeof(setup), nullptr, 0, nullptr));
    requests.resize(reads);
    for (auto& r : requests) r.buffer.resize(capacity ? capacity : frameBytes + 4096);
  }
  // A read counts as posted only when Read reports not-done with ERROR_IO_PENDING. A read that
  // finishes at once also returns false here, so each test's ASSERT on Post also proves the read
  // went pending.
  bool Post(size_t i) {
    const bool queued = pipe->Read(requests[i].buffer.data(), static_cast<uint32_t>(requests[i].buffer.size()),
                                   &requests[i].ov);
    return !queued && LastError() == ERROR_IO_PENDING;
  }
  // Takes one completion that is already queued.
  bool Take(uint32_t* bytes, Overlapped** ov, uint32_t* error) {
    uintptr_t key = 0;
    // A timeout of 0 means nothing is waited for; the completion key is read and discarded because
    // every request on this port uses 0x77.
    return port->Get(bytes, &key, ov, 0, error);
  }
  // Each slot owns its Overlapped and its buffer, and completions are matched to slots by the
  // Overlapped address. The requests vector therefore must not be resized while reads are pending.
  struct Request {
    Overlapped ov;
    std::vector<uint8_t> buffer;
  };
  Link& link;
  std::shared_ptr<CompletionPort> port;
  std::unique_ptr<UsbFile> pipe;
  std::vector<Request> requests;
};

// ---------------------------------------------------------------- vendor requests

TEST(SimUsbCamera, AnswersVendorRequestsWithTheirStatusBytes) {
  // Each case is one IN request whose reply ends in the status byte the firmware sends for that
  // request (8 for FPGA, sensor and I2C requests, 0 for the others). Writes come before the reads
  // of the same index, so the reads return the written value little-endian: 0x1234 comes back as
  // 0x34, 0x12.
  Link link(110, 17);
  struct Case {
    const char* what;
    uint8_t request;
    uint16_t value, index, inLength;
    std::vector<uint8_t> expect;
  };
  const Case cases[] = {
      {"device type", 0xB9, 0, 0, 2, {0x01, 0x13}},
      {"firmware", 0xB6, 0, 0, 2, {0x00, 0x10}},
      {"fpga write", 0xD6, 0x1234, 19, 1, {8}},
      {"fpga read", 0xD7, 0, 19, 3, {0x34, 0x12, 8}},
      {"sensor write", 0xD0, 0xBEEF, 0x3000, 1, {8}},
      {"sensor read", 0xD1, 0, 0x3000, 3, {0xEF, 0xBE, 8}},
      {"sensor bus", 0xD3, 0x1234, 0, 1, {0}},
      {"start", 0xB7, 0, 0, 1, {0}},
      {"stop", 0xB8, 0, 0, 1, {0}},
      {"read b0", 0xB0, 0, 0, 1, {0}},
      {"write d8", 0xD8, 0x2182, 0, 1, {0}},
      {"gpio direction", 0xE2, 0x0005, 0, 1, {0}},
      {"gpio level", 0xE0, 0x0105, 0, 1, {0}},
      {"gpio read", 0xE1, 0x0005, 0, 1, {1}},
      {"i2c status", 0xC2, 2, 0, 1, {8}},
      {"lens read", 0xD4, 0x0C, 0, 3, {8, 0, 0}},
      {"absent i2c device", 0xD4, 0x22, 0, 2, {0x20, 0}},
      {"fpga config begin", 0xE3, 0, 0xA0, 1, {0}},
  };
  // The cases run in table order on one camera, so reordering them would break the write-then-read
  // pairs and the sensor bus check below.
  for (const Case& k : cases) {
    const Reply r = link.In(k.request, k.value, k.index, k.inLength);
    ASSERT_TRUE(r.ok) << k.what;
    EXPECT_EQ(r.bytes, k.expect) << k.what;
  }
  // The 0xD3 case with value 0x1234 is what sets these two values: the low byte 0x34 becomes the
  // address and the high byte 0x12 the mode.
  EXPECT_EQ(link.camera->Hardware().SensorBusAddress(), 0x34);
  EXPECT_EQ(link.camera->Hardware().SensorBusMode(), 0x12);
}

// Every refusal of a well-formed header fails the call with ERROR_GEN_FAILURE: an unknown code, a
// reply length other than the request's own, a request the model lacks, the wrong direction, or an
// unknown port index.
TEST(SimUsbCamera, RefusesWhatTheFirmwareDoesNotKnow) {
  Link link(110);
  struct Case {
    const char* what;
    uint8_t request;
    uint16_t index, inLength;
  };
  const Case cases[] = {
      {"unknown request", 0xB5, 0, 1},
      {"fpga read with a short reply", 0xD7, 19, 2},
      {"sensor write with a long reply", 0xD0, 0, 3},
      {"model-107 temperature on model 110", 0xDB, 0, 3},
      {"flash write as an IN request", 0xBE, 0, 4},
      {"unknown configuration port", 0xE3, 0xA7, 1},
  };
  for (const Case& k : cases) {
    const Reply r = link.In(k.request, 0, k.index, k.inLength);
    EXPECT_FALSE(r.ok) << k.what;
    EXPECT_EQ(r.error, ERROR_GEN_FAILURE) << k.what;
  }
  EXPECT_FALSE(link.Out(0xD6, 1, 19, {1}).ok);            // a status request sent OUT
  EXPECT_FALSE(link.Out(0xBC, 0, 7, {}).ok);              // unknown flash command
  EXPECT_FALSE(link.Out(0xE4, 0, 0, std::vector<uint8_t>(1025)).ok);  // over-long chunk
  // A header that disagrees with its own lengths is a bad parameter.
  UsbVendorRequestHeader h{kVendorDirectionIn, 0xB9, 0, 0, 2, 4};
  uint8_t out[2];
  EXPECT_FALSE(link.control->Control(IOCTL_USBCAM_VENDOR_REQUEST, &h, sizeof(h), out, 2, nullptr));
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  // Fewer output bytes than the request returns.
  UsbVendorRequestHeader h2{kVendorDirectionIn, 0xB9, 0, 0, 2, 0};
  // The header asks for a 2-byte reply but the output buffer holds only 1, which is a buffer error
  // rather than a firmware refusal.
  EXPECT_FALSE(link.control->Control(IOCTL_USBCAM_VENDOR_REQUEST, &h2, sizeof(h2), out, 1, nullptr));
  EXPECT_EQ(LastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Cooler requests depend on the model: 0xDB (temperature) works on 107, 0xDA (cooler drive) on 111
// and is refused on 110. Each Link has its own bus, so three cameras can live at once.
TEST(SimUsbCamera, ModelSpecificCoolerRequests) {
  Link cooled(107, 38);
  cooled.camera->Hardware().SetTemperature(22.0);
  cooled.camera->Hardware().SetAmbientTemperature(22.0);
  const Reply t = cooled.In(0xDB, 0, 0, 3);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.bytes, (std::vector<uint8_t>{0x00, 0x19, 8}));  // 0x1900: 25.0 - 3.0 = 22.0
  EXPECT_TRUE(cooled.In(0xDC, 0x2190, 0, 1).ok);
  Link drive(111, 57);
  const Reply d = drive.In(0xDA, 13, 13, 1);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.bytes, std::vector<uint8_t>{8});
  EXPECT_EQ(drive.camera->Hardware().CoolerDrive(), 13);
  EXPECT_FALSE(Link(110).In(0xDA, 13, 13, 1).ok);
}

// FailNextRequests(2, 0xD6) counts only 0xD6 requests, so the 0xD7 read between them does not use
// up a failure, and the third 0xD6 succeeds. WrongStatusNext corrupts only the status byte and
// leaves the call itself successful.
TEST(SimUsbCamera, ScriptedFailuresAndWrongStatusBytes) {
  Link link;
  link.camera->FailNextRequests(2, 0xD6);
  EXPECT_TRUE(link.In(0xD7, 0, 1, 3).ok);  // other requests go through
  EXPECT_FALSE(link.In(0xD6, 1, 1, 1).ok);
  EXPECT_FALSE(link.In(0xD6, 1, 1, 1).ok);
  EXPECT_TRUE(link.In(0xD6, 1, 1, 1).ok);
  link.camera->WrongStatusNext(1);
  const Reply wrong = link.In(0xD7, 0, 1, 3);
  ASSERT_TRUE(wrong.ok);
  EXPECT_NE(wrong.bytes[2], 8);
  EXPECT_EQ(link.In(0xD7, 0, 1, 3).bytes[2], 8);
  // Restricted to 0xB7, the corrupted status skips the 0xB8 request and lands on the next 0xB7.
  link.camera->WrongStatusNext(1, 0xB7);
  EXPECT_EQ(link.In(0xB8, 0, 0, 1).bytes[0], 0);
  EXPECT_NE(link.In(0xB7, 0, 0, 1).bytes[0], 0);
}

// ClearTranscript drops the entries from attach and open. VendorTranscript lists only vendor
// requests, failed ones included, while Transcript also holds the driver info control code as its
// fourth entry.
TEST(SimUsbCamera, TranscriptKeepsEveryRequest) {
  Link link;
  link.camera->ClearTranscript();
  link.In(0xD7, 0, 0x13, 3);
  link.Out(0xBC, 0, 0, {0x00, 0x50, 0x01, 0x00});
  link.In(0xB5, 0, 0, 1);
  uint8_t info[73];
  link.control->Control(IOCTL_USBCAM_GET_DRIVER_INFO, nullptr, 0, info, sizeof(info), nullptr);
  EXPECT_EQ(link.camera->VendorTranscript(),
            (std::vector<std::string>{"VR IN 0xD7 wValue=0x0000 wIndex=0x0013 in=3 ok",
                                      "VR OUT 0xBC wValue=0x0000 wIndex=0x0000 out=4 [00 50 01 00] ok",
                                      "VR IN 0xB5 wValue=0x0000 wIndex=0x0000 in=1 failed"}));
  const auto all = link.camera->Transcript();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].ToString(), "IOCTL 0xFFDC6028 ok");
}

// The load sequence: done pin 27 reads low, program pin 25 is made an output and driven low, then
// high (bit 0x100 of the value selects high). Configuration opens on port 0xA0, takes eight
// 1024-byte chunks, and closes on 0xA1. Done then reads 1, and FPGA register 129 answers 0x2300.
TEST(SimUsbCamera, FpgaImageLoadsThroughGpioAndConfigurationPort) {
  Link link(110, 17);
  EXPECT_EQ(link.In(0xE1, 27, 0, 1).bytes, std::vector<uint8_t>{0});  // done low
  ASSERT_TRUE(link.In(0xE2, 25, 0, 1).ok);                             // program line output
  ASSERT_TRUE(link.In(0xE0, 25, 0, 1).ok);                             // low
  ASSERT_TRUE(link.In(0xE0, 0x100 | 25, 0, 1).ok);                     // high
  ASSERT_EQ(link.In(0xE3, 0, 0xA0, 1).bytes, std::vector<uint8_t>{0});
  std::vector<uint8_t> chunk(1024, 0x3C);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(link.Out(0xE4, 0, 0, chunk).ok);
  EXPECT_EQ(link.In(0xE1, 27, 0, 1).bytes, std::vector<uint8_t>{1});
  ASSERT_EQ(link.In(0xE3, 0, 0xA1, 1).bytes, std::vector<uint8_t>{0});
  EXPECT_EQ(link.In(0xD7, 0, 129, 3).bytes, (std::vector<uint8_t>{0x00, 0x23, 8}));
}

// ---------------------------------------------------------------- driver codes and handles

TEST(SimUsbCamera, DriverInfoAndDescriptor) {
  // Driver info is 73 bytes. Byte 8 is the held-elsewhere flag, which SetHeldByOtherProcess
  // raises; this test's own open handle leaves it at 0. The descriptor's bytes 2–3 give USB 3.0
  // for model 110 and USB 2.0 for model 1.
  Link usb3(110);
  uint8_t info[80] = {};
  uint32_t got = 0;
  ASSERT_TRUE(usb3.control->Control(IOCTL_USBCAM_GET_DRIVER_INFO, nullptr, 0, info, sizeof(info), &got));
  EXPECT_EQ(got, 73u);
  EXPECT_EQ(info[8], 0);  // opened: another process holds the camera; this handle does not count
  EXPECT_EQ(info[9], 'Q');
  usb3.camera->SetHeldByOtherProcess(true);
  ASSERT_TRUE(usb3.control->Control(IOCTL_USBCAM_GET_DRIVER_INFO, nullptr, 0, info, sizeof(info), &got));
  EXPECT_EQ(info[8], 1);
  EXPECT_EQ(info[10], 0);  // UTF-16LE
  uint8_t descriptor[18] = {};
  ASSERT_TRUE(usb3.control->Control(IOCTL_USBCAM_GET_DEVICE_DESCRIPTOR, nullptr, 0, descriptor, 18, &got));
  EXPECT_EQ(got, 18u);
  EXPECT_EQ(descriptor[2] | (descriptor[3] << 8), 0x300);
  Link usb2(1, 3);
  ASSERT_TRUE(usb2.control->Control(IOCTL_USBCAM_GET_DEVICE_DESCRIPTOR, nullptr, 0, descriptor, 18, &got));
  EXPECT_EQ(descriptor[2] | (descriptor[3] << 8), 0x200);
  // One byte short of the 73 fails with ERROR_INSUFFICIENT_BUFFER; a stream code on the control
  // handle and an unknown code under the same prefix are both rejected.
  EXPECT_FALSE(usb2.control->Control(IOCTL_USBCAM_GET_DRIVER_INFO, nullptr, 0, info, 72, &got));
  EXPECT_EQ(LastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(usb2.control->Control(IOCTL_USBCAM_STREAM_SETUP, info, 12, nullptr, 0, &got));
  EXPECT_EQ(LastError(), ERROR_INVALID_FUNCTION);  // a pipe code on the control handle
  EXPECT_TRUE(usb2.control->Control(IOCTL_USBCAM_RESET_DEVICE, nullptr, 0, nullptr, 0, &got));
  EXPECT_FALSE(usb2.control->Control(0xFFDC0000, nullptr, 0, nullptr, 0, &got));
}

// Only one control handle and one pipe handle may be open per camera. The pipe suffix matches
// regardless of case, so PIPE0 is denied as a second open, while PIPE1 does not exist. Once both
// handles are closed, the control path can be opened again.
TEST(SimUsbCamera, HandlesAreExclusive) {
  Link link;
  const std::string path = link.camera->InterfacePath();
  EXPECT_EQ(OpenFile(path.c_str(), false), nullptr);
  EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
  auto pipe = OpenFile((path + "\\pipe0").c_str(), true);  // the pipe name in any case
  ASSERT_NE(pipe, nullptr);
  EXPECT_TRUE(link.camera->PipeOpen());
  EXPECT_EQ(OpenFile((path + "\\PIPE0").c_str(), true), nullptr);
  EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenFile((path + "\\PIPE1").c_str(), true), nullptr);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenFile("\\\\?\\usb#nothing", false), nullptr);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenFile(nullptr, false), nullptr);
  link.control.reset();
  pipe.reset();
  EXPECT_FALSE(link.camera->ControlOpen());
  EXPECT_NE(OpenFile(path.c_str(), false), nullptr);
  // Reads need an overlapped pipe handle.
  auto plain = OpenFile((path + kStreamPipeSuffix).c_str(), false);
  ASSERT_NE(plain, nullptr);
  Overlapped ov;
  uint8_t buffer[16];
  // A pipe opened without the overlapped flag refuses reads outright rather than blocking.
  EXPECT_FALSE(plain->Read(buffer, sizeof(buffer), &ov));
  EXPECT_EQ(LastError(), ERROR_INVALID_FUNCTION);
}

// The bus enumerates cameras in attach order and refuses a second camera with a taken serial.
// Unplug hides a camera until Replug; Detach removes it for good and fails a second time. A
// failing enumeration also empties the list. The listener records every arrival and removal in
// order.
TEST(SimUsbBus, EnumeratesPresentCamerasInOrder) {
  qzsim::SimUsbBus bus;
  ScopedBackend scope(bus);
  std::vector<std::pair<std::string, bool>> events;
  bus.SetPlugListener([&](const std::string& path, bool arrived) { events.emplace_back(path, arrived); });
  qzsim::SimUsbCameraConfig a;
  a.serial = "A1";
  qzsim::SimUsbCameraConfig b;
  b.serial = "B2";
  b.model = 1;
  b.sensorType = 3;
  b.hasDescription = false;
  b.hasDriverVersion = false;
  auto ca = bus.Attach(a);
  auto cb = bus.Attach(b);
  EXPECT_EQ(bus.Attach(a), nullptr);  // serial taken
  std::vector<DeviceInterface> list;
  ASSERT_TRUE(EnumerateInterfaces(&list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path, ca->InterfacePath());
  EXPECT_NE(list[0].path.find("#A1#"), std::string::npos);
  EXPECT_EQ(list[0].description, "QZ USB3.0 Camera");
  EXPECT_TRUE(list[0].hasDriverVersion);
  EXPECT_EQ(list[0].driverVersion[0], 1);
  EXPECT_FALSE(list[1].hasDescription);
  EXPECT_FALSE(list[1].hasDriverVersion);
  ASSERT_TRUE(bus.Unplug("A1"));
  ASSERT_TRUE(EnumerateInterfaces(&list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].path, cb->InterfacePath());
  ASSERT_TRUE(bus.Replug("A1"));
  ASSERT_TRUE(bus.Detach("B2"));
  EXPECT_FALSE(bus.Detach("B2"));
  ASSERT_TRUE(EnumerateInterfaces(&list));
  ASSERT_EQ(list.size(), 1u);
  bus.SetEnumerationFails(true);
  EXPECT_FALSE(EnumerateInterfaces(&list));
  EXPECT_TRUE(list.empty());
  const std::vector<std::pair<std::string, bool>> expected = {
      {ca->InterfacePath(), true}, {cb->InterfacePath(), true}, {ca->InterfacePath(), false},
      {ca->InterfacePath(), true}, {cb->InterfacePath(), false}};
  EXPECT_EQ(events, expected);
}

// ---------------------------------------------------------------- stream pipe

TEST(SimUsbStream, FramesCarryHeaderAndSceneIntoPendingReads) {
  // A frame is a 16-byte header plus 64 x 8 one-byte pixels, 528 bytes in all. Frames are only
  // emitted after the 0xB7 start. Each frame fills the oldest pending read, and a frame with no
  // read waiting is dropped and counted.
  Link link(110, 17);
  const uint32_t frameBytes = 16 + 64 * 8;
  Stream stream(link, frameBytes);
  link.camera->Hardware().SetFrameLayoutHint({64, 8, 1});
  EXPECT_EQ(link.camera->EmitFrame(), qzsim::FrameResult::kNotStreaming);
  ASSERT_TRUE(link.In(0xB7, 0, 0, 1).ok);
  ASSERT_TRUE(stream.Post(0));
  ASSERT_TRUE(stream.Post(1));
  EXPECT_EQ(link.camera->PendingReads(), 2u);
  ASSERT_EQ(link.camera->EmitFrame(), qzsim::FrameResult::kDelivered);
  ASSERT_EQ(link.camera->EmitFrame(), qzsim::FrameResult::kDelivered);
  EXPECT_EQ(link.camera->EmitFrame(), qzsim::FrameResult::kDropped);  // no read pending
  EXPECT_EQ(link.camera->DroppedFrames(), 1u);
  EXPECT_EQ(link.camera->DeliveredFrames(), 2u);

  uint64_t lastStamp = 0;
  // Frame numbers start at 0 and follow the emit order, and timestamps strictly rise. The pixels
  // after the header must match RenderScene for the same layout, frame number and colour.
  for (uint32_t n = 0; n < 2; ++n) {
    uint32_t bytes = 0, error = 0;
    Overlapped* ov = nullptr;
    ASSERT_TRUE(stream.Take(&bytes, &ov, &error));
    EXPECT_EQ(ov, &stream.requests[n].ov);  // oldest read first
    EXPECT_EQ(bytes, frameBytes);
    const uint8_t* data = stream.requests[n].buffer.data();
    UsbFrameHeader header;
    std::memcpy(&header, data, sizeof(header));
    EXPECT_EQ(header.frameNumber, n);
    const uint64_t stamp = (uint64_t{header.timestampHigh} << 32) | header.timestampLow;
    EXPECT_GT(stamp, lastStamp);
    lastStamp = stamp;
    std::vector<uint8_t> scene(64 * 8);
    qzsim::RenderScene(scene.data(), scene.size(), {64, 8, 1}, n, 1.0, link.camera->Hardware().Colour());
    EXPECT_EQ(std::vector<uint8_t>(data + 16, data + frameBytes), scene);
  }
}

TEST(SimUsbStream, FrameSizeComesFromTheFpgaWhenSetAndModelsWithoutHeaderSendNone) {
  Link link(110);
  // Until FPGA registers 33 and 34 hold a size, the frame size is the one given at stream setup.
  // Writing high 0 and low 2000 gives 2000 + 16 header bytes = 2016.
  Stream stream(link, 16 + 1000, 1, 8192);
  ASSERT_TRUE(link.In(0xB7, 0, 0, 1).ok);
  EXPECT_EQ(link.camera->FrameBytes(), 1016u);
  ASSERT_TRUE(link.In(0xD6, 0, 33, 1).ok);     // frame bytes high half
  ASSERT_TRUE(link.In(0xD6, 2000, 34, 1).ok);  // low half
  EXPECT_EQ(link.camera->FrameBytes(), 2016u);

  // Model 109 sends no header, so the 1000-byte frame is all pixels and byte 0 is the scene's
  // first value.
  Link bare(109, 17);
  Stream plain(bare, 1000, 1);
  ASSERT_TRUE(bare.In(0xB7, 0, 0, 1).ok);
  ASSERT_TRUE(plain.Post(0));
  ASSERT_EQ(bare.camera->EmitFrame(), qzsim::FrameResult::kDelivered);
  uint32_t bytes = 0, error = 0;
  Overlapped* ov = nullptr;
  ASSERT_TRUE(plain.Take(&bytes, &ov, &error));
  EXPECT_EQ(bytes, 1000u);
  EXPECT_EQ(plain.requests[0].buffer[0], qzsim::SceneValue(0, 0, 0));  // pixels from byte 0
}

TEST(SimUsbStream, ShortAndLongFrames) {
  Link link(110);
  const uint32_t frameBytes = 16 + 4096;
  Stream stream(link, frameBytes, 1, frameBytes + 64);
  ASSERT_TRUE(link.In(0xB7, 0, 0, 1).ok);
  struct Case {
    int32_t delta;
    uint32_t bytes;
  };
  // The buffer is frameBytes + 64 = 4176 bytes. A delta of -100 gives 4012 and +40 gives 4152,
  // which fits; +1000 would need 5112 and is cut to the 4176 the buffer holds. A delta of 0
  // returns to 4112, showing each delta applies to one frame only.
  const Case cases[] = {{-100, frameBytes - 100}, {+40, frameBytes + 40}, {+1000, frameBytes + 64}, {0, frameBytes}};
  for (const Case& k : cases) {
    link.camera->SetNextFrameLengthDelta(k.delta);
    // Slot 0 can be reposted each round because the previous completion was taken before the next
    // Post.
    ASSERT_TRUE(stream.Post(0));
    ASSERT_EQ(link.camera->EmitFrame(), qzsim::FrameResult::kDelivered);
    uint32_t bytes = 0, error = 0;
    Overlapped* ov = nullptr;
    ASSERT_TRUE(stream.Take(&bytes, &ov, &error));
    EXPECT_EQ(bytes, k.bytes) << k.delta;
  }
}

TEST(SimUsbStream, CancelAndCloseCompleteReadsAsCancelled) {
  Link link;
  Stream stream(link, 16 + 512, 2);
  ASSERT_TRUE(stream.Post(0));
  ASSERT_TRUE(stream.Post(1));
  // CancelIo returns how many reads it cancelled. Each cancelled read still completes through the
  // port, as a failure with 0 bytes and the cancelled status in Internal.
  EXPECT_EQ(stream.pipe->CancelIo(), 2u);
  for (int i = 0; i < 2; ++i) {
    uint32_t bytes = 1, error = 0;
    Overlapped* ov = nullptr;
    EXPECT_FALSE(stream.Take(&bytes, &ov, &error));
    EXPECT_EQ(error, qz::iocp::ERROR_OPERATION_ABORTED);
    EXPECT_EQ(bytes, 0u);
    ASSERT_NE(ov, nullptr);
    EXPECT_EQ(ov->Internal, STATUS_CANCELLED);
  }
  ASSERT_TRUE(stream.Post(0));
  stream.pipe.reset();  // closing cancels too
  uint32_t bytes = 0, error = 0;
  Overlapped* ov = nullptr;
  EXPECT_FALSE(stream.Take(&bytes, &ov, &error));
  EXPECT_EQ(ov, &stream.requests[0].ov);
  EXPECT_EQ(ov->Internal, STATUS_CANCELLED);
  EXPECT_FALSE(link.camera->PipeOpen());
}

// Unplugging fails the pending reads with a device-not-connected status, and every later call on
// the old handles fails too. After Replug only new handles work, and closing the old dead pipe
// must leave the new control handle's claim in place.
TEST(SimUsbStream, UnplugFailsControlCallsAndPendingReadsUntilReopenedAfterReplug) {
  Link link;
  Stream stream(link, 16 + 512, 2);
  ASSERT_TRUE(link.In(0xB7, 0, 0, 1).ok);
  ASSERT_TRUE(stream.Post(0));
  ASSERT_TRUE(stream.Post(1));
  link.camera->Unplug();
  for (int i = 0; i < 2; ++i) {
    uint32_t bytes = 1, error = 0;
    Overlapped* ov = nullptr;
    EXPECT_FALSE(stream.Take(&bytes, &ov, &error));
    EXPECT_EQ(error, ERROR_GEN_FAILURE);
    ASSERT_NE(ov, nullptr);
    EXPECT_EQ(ov->Internal, STATUS_DEVICE_NOT_CONNECTED);
  }
  const Reply r = link.In(0xB9, 0, 0, 2);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(stream.Post(0));
  EXPECT_EQ(LastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(OpenFile(link.camera->InterfacePath().c_str(), false), nullptr);

  link.camera->Replug();
  EXPECT_FALSE(link.In(0xB9, 0, 0, 2).ok);  // the old handle stays dead
  auto fresh = OpenFile(link.camera->InterfacePath().c_str(), false);
  ASSERT_NE(fresh, nullptr);
  link.control = std::move(fresh);
  EXPECT_TRUE(link.In(0xB9, 0, 0, 2).ok);
  stream.pipe.reset();  // closing the dead pipe must not release the new claims
  EXPECT_TRUE(link.camera->ControlOpen());
}

}  // namespace
