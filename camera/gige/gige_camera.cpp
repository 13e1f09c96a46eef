/*
 * Drives one GigE camera over GVCP. Every command goes through GvcpTransact, which takes
 * mCommandLock, gives the request a new nonzero id, and repeats GvcpSend and GvcpReceiveAck up to
 * the try count. Register, memory, sensor, FPGA, GPIO, I2C and flash calls only build big-endian
 * payloads and go through Vendor or GvcpTransact, so they share the control socket, its tie to the
 * camera and the one buffer mGvcpBuffer. mAck, the discovery record, is guarded by mAckLock; its
 * maker-specific bytes are read only for own cameras. IsAlive, when the control socket is closed,
 * and ForceIp use short-lived sockets of their own.
 */
#include "camera/gige/gige_camera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "camera/camera_models.h"
#include "camera/gige/big_endian.h"
#include "camera/gige/gige_ext_params.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_ack.h"
#include "camera/gige/gvcp_forceip.h"
#include "camera/gige/gvcp_packet_resend.h"
#include "camera/gige/gvcp_register_access.h"
#include "camera/gige/gvcp_vendor_commands.h"
#include "camera/status_codes.h"
#include "camera/upgrade/upgrade_for_device.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"
#include "sensors/sensor_factory.h"

using namespace gige;
using YQComponent::SocketAddress;
using YQComponent::SocketException;
using YQComponent::UDP;

namespace {

// Stale acknowledges are skipped for at most this long in one wait.
constexpr uint64_t kStaleAckWindowMs = 1000;
// Wait per try and number of tries for register commands and for vendor commands that have no
// table row.
constexpr uint32_t kRegisterTimeoutMs = 100;
constexpr int kRegisterTries = 3;
// Temporary-socket probes wait 300 ms per send, three sends at most: about 900 ms in all.
constexpr uint32_t kTemporarySocketWaitMs = 300;
constexpr int kTemporarySocketTries = 3;
constexpr size_t kReadMemReplyCapacity = 544;
// Link text of a camera whose link code (a maker-specific byte) is not ours to read.
constexpr const char* kForeignLinkText = "GigE";

}  // namespace

// ---------------------------------------------------------------- construction

CGigeCamera::CGigeCamera(const char* path, const char* name, const char* driverVersion,
                         const char* adapterDescription, const DiscoveryAck& ack)
    : CWQDevice(path, name, driverVersion),
      mAdapterDescription(adapterDescription ? adapterDescription : ""),
      mAck(ack),
      mControlPort(GvcpPort()) {
  // mControlIp is atomic, so command paths read it without mAckLock. UpdateDiscoveryAck replaces
  // it through SetControlAddress.
  mControlIp.store(ack.CurrentIp());
  // The serial number is cut to its 16-byte field first, so an unterminated field still gives a
  // bounded string.
  const std::string serial = FieldText(ack.mSerialNumber, sizeof(ack.mSerialNumber));
  CopyTextField(mSerialNumber, sizeof(mSerialNumber), serial.c_str());
}

// The camera is released and the receiver dropped before the control socket closes under
// mCommandLock, so no transaction is using the handle when it closes. mConnectedIp returns to 0
// with it.
CGigeCamera::~CGigeCamera() {
  ReleaseCamera();
  mReceiver.reset();
  std::lock_guard<std::mutex> lock(mCommandLock);
  mControlSocket.close();
  mConnectedIp = 0;
}

// ---------------------------------------------------------------- GVCP machinery

int CGigeCamera::GvcpTransact(uint16_t command, const void* payload, uint16_t length, uint16_t answer, void* reply,
                              uint32_t* replySize, uint32_t timeoutMs, int tries) {
  std::lock_guard<std::mutex> lock(mCommandLock);
  // An id of 0 is skipped on wrap-around. All tries share one id, so a late acknowledge to the
  // first send still completes the request.
  if (++mRequestId == 0) mRequestId = 1;
  int result = CAMERA_STATUS_SUCCESS;
  for (int attempt = 0; attempt < tries; ++attempt) {
    result = GvcpSend(command, payload, length);
    // A failed send uses up a try; whatever the last try produced is returned.
    if (result != CAMERA_STATUS_SUCCESS) continue;
    result = GvcpReceiveAck(answer, reply, replySize, timeoutMs);
    if (result == CAMERA_STATUS_SUCCESS) break;
  }
  return result;
}

// Runs with mCommandLock held by the caller. Does nothing while the socket is closed or already
// tied to the current address.
void CGigeCamera::TieControlSocketLocked() {
  const uint32_t ip = mControlIp.load();
  if (!mControlSocket.is_open() || ip == mConnectedIp) return;
  // A tie to another address is undone first, so the new one takes its own source
  // address (the camera may now lie behind another adapter).
  if (mConnectedIp != 0) mControlSocket.connect(0, 0);
  // Where the system refuses the tie (no route yet), the socket stays open to every
  // sender and the acknowledge check alone sorts the answers.
  mConnectedIp = mControlSocket.connect(ip, mControlPort) == 0 ? ip : 0;
}

// Runs under mCommandLock. The header and payload are built in mGvcpBuffer, which GvcpReceiveAck
// then reuses for the answer.
int CGigeCamera::GvcpSend(uint16_t command, const void* payload, uint16_t length) {
  if (length > kGvcpMaxPayload || (length > 0 && payload == nullptr)) return CAMERA_STATUS_BAD_ARGUMENT;
  TieControlSocketLocked();
  WriteCommandHeader(mGvcpBuffer, {kGvcpFlagAckRequired, command, length, mRequestId});
  if (length > 0) std::memcpy(mGvcpBuffer + kGvcpHeaderBytes, payload, length);
  const size_t total = kGvcpHeaderBytes + length;
  try {
    const std::string address = YQComponent::FormatIpv4(mControlIp.load());
    const int sent = mControlSocket.send(mControlPort, mGvcpBuffer, total, address.c_str());
    // A short send counts as failure; a thrown socket error counts as a bad reply.
    return sent == static_cast<int>(total) ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_FAILED;
  } catch (const SocketException&) {
    return CAMERA_STATUS_BAD_REPLY;
  }
}

// Loops until an acknowledge to this request arrives, a receive times out, or kStaleAckWindowMs
// has passed. Each receive may still wait the full timeoutMs: with 100 ms, a stale answer at 950
// ms allows one more wait, up to about 1050 ms in all.
int CGigeCamera::GvcpReceiveAck(uint16_t answer, void* reply, uint32_t* replySize, uint32_t timeoutMs) {
  const uint64_t start = qz::NowMs();
  try {
    for (;;) {
      SocketAddress from;
      // Reset each round, because receive_timeout overwrites size with the length received.
      int size = static_cast<int>(sizeof(mGvcpBuffer));
      const int got = mControlSocket.receive_timeout(static_cast<int>(timeoutMs), from, mGvcpBuffer, &size);
      if (got == 0) {
        DebugTraceA("gige camera receive timeout\r\n");
        DebugTraceA("GigeCamera receive ack timeout\r\n");
        return CAMERA_STATUS_TIMEOUT;
      }
      // Only the camera's control address and port may answer; anything else, and
      // acknowledges of other requests, are skipped.
      const bool fromCamera = from.ip() == mControlIp.load() && from.port() == mControlPort;
      int status = CAMERA_STATUS_SUCCESS;
      if (fromCamera && ReadGvcpAck(mGvcpBuffer, static_cast<size_t>(got), mRequestId, answer, reply, replySize,
                                    &status) == GvcpAckMatch::kAnswered) {
        return status;
      }
      // Checked after each skipped datagram, so a steady sender of wrong answers cannot hold the
      // wait open.
      if (qz::NowMs() - start >= kStaleAckWindowMs) {
        DebugTraceA("GigeCamera receive ack timeout\r\n");
        return CAMERA_STATUS_TIMEOUT;
      }
    }
  } catch (const SocketException&) {
    DebugTraceA("GigeCamera receive ack error\r\n");
    return CAMERA_STATUS_BAD_REPLY;
  }
}

// The acknowledge must have exactly kReadRegReplyBytes; the value is read big-endian from its
// start. A null value pointer still performs the read.
int CGigeCamera::GvcpReadReg(uint32_t address, uint32_t* value, uint32_t timeoutMs, int tries) {
  const auto payload = BuildReadRegPayload(address);
  uint8_t reply[kReadRegReplyBytes];
  uint32_t size = sizeof(reply);
  int status = GvcpTransact(GVCP_READREG_CMD, payload.data(), static_cast<uint16_t>(payload.size()),
                            GVCP_READREG_ACK, reply, &size, timeoutMs, tries);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (size != kReadRegReplyBytes) return CAMERA_STATUS_BAD_REPLY;
  if (value != nullptr) *value = GetBe32(reply);
  return CAMERA_STATUS_SUCCESS;
}

// One address-value pair, in the list form.
int CGigeCamera::GvcpWriteReg(uint32_t address, uint32_t value) { return GvcpWriteRegs({address, value}); }

// words alternate address and value, so {a1,v1,a2,v2} is two pairs. An empty list, an odd count,
// or more than kMaxWriteRegPairs pairs is rejected before anything is sent.
int CGigeCamera::GvcpWriteRegs(const std::vector<uint32_t>& words) {
  if (words.empty() || words.size() % 2 != 0 || words.size() / 2 > kMaxWriteRegPairs) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  const auto payload = BuildWriteRegPayload(words);
  uint8_t reply[kWriteRegAckBytes];
  uint32_t size = sizeof(reply);
  const int status = GvcpTransact(GVCP_WRITEREG_CMD, payload.data(), static_cast<uint16_t>(payload.size()),
                                  GVCP_WRITEREG_ACK, reply, &size, kRegisterTimeoutMs, kRegisterTries);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (size != kWriteRegAckBytes) return CAMERA_STATUS_BAD_REPLY;
  // The acknowledge counts the pairs the camera wrote: fewer than were sent is a
  // partial write, and the registers after it still hold their old values.
  const uint16_t written = GetBe16(reply + 2);
  const size_t pairs = words.size() / 2;
  if (written != pairs) {
    DebugTraceA("GigeCamera wrote %u of %u registers\r\n", static_cast<unsigned>(written),
                static_cast<unsigned>(pairs));
    return CAMERA_STATUS_FAILED;
  }
  return CAMERA_STATUS_SUCCESS;
}

// Reads kHardwareVersionBytes from kHardwareVersionAddress through READMEM and skips the
// kReadMemEchoBytes echo at the start of the reply. The bytes are copied as they come, with no
// terminator added.
int CGigeCamera::ReadHardwareVersion(char text[32]) {
  if (text == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const auto payload = BuildReadMemPayload(kHardwareVersionAddress, kHardwareVersionBytes);
  uint8_t reply[kReadMemReplyCapacity];
  uint32_t size = sizeof(reply);
  int status = GvcpTransact(GVCP_READMEM_CMD, payload.data(), static_cast<uint16_t>(payload.size()),
                            GVCP_READMEM_ACK, reply, &size, kRegisterTimeoutMs, kRegisterTries);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (size < kReadMemEchoBytes + kHardwareVersionBytes) return CAMERA_STATUS_BAD_REPLY;
  std::memcpy(text, reply + kReadMemEchoBytes, kHardwareVersionBytes);
  return CAMERA_STATUS_SUCCESS;
}

// A vendor command is acknowledged with its own code. The table row, when present, gives that
// command's wait and tries; otherwise the register defaults apply.
int CGigeCamera::Vendor(uint16_t command, const void* payload, uint16_t length, void* reply, uint32_t* replySize) {
  const VendorCommandRow* row = FindVendorCommand(command);
  const uint32_t timeout = row ? row->timeoutMs : kRegisterTimeoutMs;
  const int tries = row ? row->tries : kRegisterTries;
  return GvcpTransact(command, payload, length, command, reply, replySize, timeout, tries);
}

// ---------------------------------------------------------------- discovery record

int CGigeCamera::UpdateDiscoveryAck(const DiscoveryAck& ack) {
  // The record and the control address change together, so later commands go to the camera's
  // current address.
  std::lock_guard<std::mutex> lock(mAckLock);
  mAck = ack;
  SetControlAddress(ack.CurrentIp());
  return CAMERA_STATUS_SUCCESS;
}

// The same camera means the same serial number and manufacturer within their field widths; the
// address may differ.
bool CGigeCamera::IsSameCamera(const DiscoveryAck& ack) {
  std::lock_guard<std::mutex> lock(mAckLock);
  return FieldTextEquals(mAck.mSerialNumber, ack.mSerialNumber, sizeof(ack.mSerialNumber)) &&
         FieldTextEquals(mAck.mManufacturer, ack.mManufacturer, sizeof(ack.mManufacturer));
}

DiscoveryAck CGigeCamera::DiscoveryAckCopy() {
  std::lock_guard<std::mutex> lock(mAckLock);
  return mAck;
}

SocketAddress CGigeCamera::ControlEndpoint() { return SocketAddress(mControlIp.load(), mControlPort); }

// ---------------------------------------------------------------- reachability

bool CGigeCamera::IsAlive() {
  bool open;
  {
    std::lock_guard<std::mutex> lock(mCommandLock);
    open = mControlSocket.is_open();
  }
  if (open) {
    const auto payload = BuildReadRegPayload(REG_CCP);
    uint8_t reply[kReadRegReplyBytes];
    uint32_t size = sizeof(reply);
    return GvcpTransact(GVCP_READREG_CMD, payload.data(), 4, GVCP_READREG_ACK, reply, &size, kRegisterTimeoutMs,
                        kRegisterTries) == CAMERA_STATUS_SUCCESS;
  }
  // Not open here: a one-off READREG from a temporary socket, request id 1.
  uint8_t request[12];
  // An 8-byte header, then the register address at offset 8: 12 bytes in all.
  WriteCommandHeader(request, {kGvcpFlagAckRequired, GVCP_READREG_CMD, 4, 1});
  PutBe32(request + 8, REG_CCP);
  const SocketAddress camera = ControlEndpoint();
  const std::string address = camera.to_string();
  UDP socket;
  try {
    socket.open();
    // Port 0 lets the system choose a free local port.
    socket.bind(static_cast<uint16_t>(0));
    socket.set_dontfragment();
    bool alive = false;
    for (int attempt = 0; attempt < kTemporarySocketTries; ++attempt) {
      socket.send(camera.port(), request, sizeof(request), address.c_str());
      uint8_t answer[12];
      int size = sizeof(answer);
      SocketAddress from;
      const int got = socket.receive_timeout(static_cast<int>(kTemporarySocketWaitMs), from, answer, &size);
      // Only a time-out tries again; the first answer of any kind ends the loop with its verdict.
      if (got == 0) continue;
      GvcpAckHeader h;
      // Alive only for a 12-byte READREG acknowledge with status 0 and id 1 from the camera's own
      // address and port.
      alive = from == camera && got == 12 && ReadAckHeader(answer, 12, &h) && h.status == 0 && h.ackId == 1 &&
              h.answer == GVCP_READREG_ACK;
      break;
    }
    // Closed on both paths, because the destructor leaves the handle open.
    socket.close();
    return alive;
  } catch (const SocketException&) {
    socket.close();
    return false;
  }
}

// ---------------------------------------------------------------- imginf

int CGigeCamera::GetDeviceType(uint16_t* type) {
  if (type == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *type = DEVICE_TYPE_GIGE;
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::GetFirmwareVersion(uint16_t* version) {
  if (version == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mAckLock);
    text = FieldText(mAck.mDeviceVersion, sizeof(mAck.mDeviceVersion));
  }
  unsigned a = 1, b = 0, c = 0, d = 0;
  std::sscanf(text.c_str(), "v%u.%u.%u.%u", &a, &b, &c, &d);
  *version = static_cast<uint16_t>((a & 0xF) << 12 | (b & 0xF) << 8 | (c & 0xF) << 4 | (d & 0xF));
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::SetSensorBus(uint8_t address, uint8_t mode) {
  // Byte 0 is zero, followed by the bus address and the mode.
  const uint8_t payload[3] = {0, address, mode};
  return Vendor(VENDOR_CMD_SENSOR_BUS, payload, sizeof(payload));
}

int CGigeCamera::WriteSensorReg(uint16_t address, uint16_t value) {
  // Two zero bytes, then the register address and the value, each big-endian.
  uint8_t payload[6] = {0, 0};
  PutBe16(payload + 2, address);
  PutBe16(payload + 4, value);
  return Vendor(VENDOR_CMD_BUS_WRITE, payload, sizeof(payload));
}

// BuildSensorListPackets splits the list into packets, each with its own timeout. The first
// failure stops the loop, so earlier packets stay written and later ones are never sent.
int CGigeCamera::WriteSensorRegList(const RegisterList* list) {
  if (list == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  for (const ListPacket& p : BuildSensorListPackets(*list)) {
    int status = GvcpTransact(VENDOR_CMD_BUS_WRITE, p.payload.data(), static_cast<uint16_t>(p.payload.size()),
                              VENDOR_CMD_BUS_WRITE, nullptr, nullptr, p.timeoutMs, kRegisterTries);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return CAMERA_STATUS_SUCCESS;
}

// The reply must be exactly two bytes: the big-endian register value.
int CGigeCamera::ReadSensorReg(uint16_t address, uint16_t* value) {
  uint8_t payload[4] = {0, 0};
  PutBe16(payload + 2, address);
  uint8_t reply[2];
  uint32_t size = sizeof(reply);
  int status = Vendor(VENDOR_CMD_SENSOR_READ, payload, sizeof(payload), reply, &size);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (size != sizeof(reply)) return CAMERA_STATUS_BAD_REPLY;
  if (value != nullptr) *value = GetBe16(reply);
  return CAMERA_STATUS_SUCCESS;
}

// The register number is widened to 32 bits, then the value follows, both big-endian.
int CGigeCamera::WriteFpgaReg(uint16_t reg, uint32_t value) {
  uint8_t payload[8];
  PutBe32(payload, reg);
  PutBe32(payload + 4, value);
  return Vendor(VENDOR_CMD_FPGA_WRITE, payload, sizeof(payload));
}

int CGigeCamera::WriteFpgaRegList(const FpgaRegisterList* list) {
  if (list == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  for (const ListPacket& p : BuildFpgaListPackets(*list)) {
    int status = GvcpTransact(VENDOR_CMD_FPGA_WRITE, p.payload.data(), static_cast<uint16_t>(p.payload.size()),
                              VENDOR_CMD_FPGA_WRITE, nullptr, nullptr, p.timeoutMs, kRegisterTries);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::ReadFpgaReg(uint16_t reg, uint32_t* value) {
  uint8_t payload[4];
  PutBe32(payload, reg);
  uint8_t reply[4];
  uint32_t size = sizeof(reply);
  int status = Vendor(VENDOR_CMD_FPGA_READ, payload, sizeof(payload), reply, &size);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (size != sizeof(reply)) return CAMERA_STATUS_BAD_REPLY;
  if (value != nullptr) *value = GetBe32(reply);
  return CAMERA_STATUS_SUCCESS;
}

// The payload is the device, the length, then up to 255 data bytes; because length is a uint8_t,
// it always fits the array.
int CGigeCamera::I2cWrite(uint8_t device, const uint8_t* data, uint8_t length) {
  if (length > 0 && data == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t payload[2 + 255] = {device, length};
  if (length > 0) std::memcpy(payload + 2, data, length);
  return Vendor(VENDOR_CMD_BUS_WRITE, payload, static_cast<uint16_t>(2 + length));
}

int CGigeCamera::I2cRead(uint8_t device, uint8_t* buffer, uint8_t length) {
  if (length > 0 && buffer == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const uint8_t payload[2] = {device, length};
  // size starts as the room in buffer and is passed to the acknowledge reader as the reply limit.
  uint32_t size = length;
  return Vendor(VENDOR_CMD_I2C, payload, sizeof(payload), buffer, &size);
}

// Kinds 0 and 1 send only the kind byte. Kind 2 reads length bytes into data, kind 3 writes length
// bytes from data, and any other kind is rejected.
int CGigeCamera::I2cTransfer(uint8_t kind, uint8_t* data, uint8_t length) {
  switch (kind) {
    case 0:
    case 1:
      return Vendor(VENDOR_CMD_I2C, &kind, 1);
    case 2: {
      if (length > 0 && data == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
      const uint8_t payload[2] = {2, length};
      uint32_t size = length;
      return Vendor(VENDOR_CMD_I2C, payload, sizeof(payload), data, &size);
    }
    case 3: {
      if (length > 0 && data == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
      uint8_t payload[2 + 255] = {3, length};
      if (length > 0) std::memcpy(payload + 2, data, length);
      return Vendor(VENDOR_CMD_I2C, payload, static_cast<uint16_t>(2 + length));
    }
    default:
      return CAMERA_STATUS_BAD_ARGUMENT;
  }
}

int CGigeCamera::SetGpioDirection(uint8_t line, uint8_t input) {
  const uint8_t payload[2] = {line, input};
  return Vendor(VENDOR_CMD_GPIO_DIRECTION, payload, sizeof(payload));
}

int CGigeCamera::SetGpioLevel(uint8_t line, uint8_t level) {
  const uint8_t payload[2] = {line, level};
  return Vendor(VENDOR_CMD_GPIO_SET, payload, sizeof(payload));
}

// The line number is the whole payload, and the reply must be exactly one byte.
int CGigeCamera::GetGpioLevel(uint8_t line, uint8_t* level) {
  uint8_t reply = 0;
  uint32_t size = 1;
  int status = Vendor(VENDOR_CMD_GPIO_GET, &line, 1, &reply, &size);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (size != 1) return CAMERA_STATUS_BAD_REPLY;
  if (level != nullptr) *level = reply;
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::GetFpgaVersion(uint16_t* version) {
  uint32_t value = 0;
  // The version is the low 16 bits of the FPGA version register.
  int status = ReadFpgaReg(FPGA_REG_VERSION, &value);
  if (status == CAMERA_STATUS_SUCCESS && version != nullptr) *version = static_cast<uint16_t>(value);
  return status;
}

// Only sets the flag; nothing is sent to the camera here.
int CGigeCamera::StartDeviceStream() {
  mDeviceStream.store(true);
  DebugTraceA("Start gige camera stream successfully\r\n");
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::StopDeviceStream() {
  // exchange makes the trace appear only on a real change from running to stopped.
  if (mDeviceStream.exchange(false)) DebugTraceA("Stop gige camera stream\r\n");
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::SetSensorClock(const SensorClockSetting& clock) {
  // The low byte of each value, in field order; the camera owns their meaning.
  const uint8_t payload[8] = {
      static_cast<uint8_t>(clock.multiplier),  static_cast<uint8_t>(clock.inputDivider),
      static_cast<uint8_t>(clock.out0Divider), static_cast<uint8_t>(clock.out1Divider),
      static_cast<uint8_t>(clock.out2Divider), static_cast<uint8_t>(clock.out3Divider),
      static_cast<uint8_t>(clock.out4Divider), static_cast<uint8_t>(clock.out5Divider)};
  return Vendor(VENDOR_CMD_SENSOR_CLOCK, payload, sizeof(payload));
}

// Masked write: only the bits in kDataFormatMask change in the FPGA register.
int CGigeCamera::SetDataFormat(uint16_t flags) {
  return WriteFpgaRegMasked(FPGA_REG_DATA_FORMAT, kDataFormatMask, flags);
}

namespace {
// Builds an FpgaRegisterList from the entries, so several registers go out through one
// WriteFpgaRegList call.
int WriteList(CGigeCamera& camera, std::initializer_list<FpgaRegisterEntry> entries) {
  const FpgaRegisterList list{entries.begin(), entries.end()};
  return camera.WriteFpgaRegList(&list);
}
}  // namespace

int CGigeCamera::SetImageGeometry(uint32_t a, uint32_t b, uint32_t width, uint32_t height, uint32_t e, uint32_t f,
                                  uint32_t bits) {
  // Each input is cut to 16 bits, and bits to 8, before packing. a=0x10 and b=0x20 give the start
  // word 0x00200010.
  a &= 0xFFFF, b &= 0xFFFF, width &= 0xFFFF, height &= 0xFFFF, e &= 0xFFFF, f &= 0xFFFF, bits &= 0xFF;
  // The product needs more than 32 bits before the division for large windows.
  const uint32_t frameBytes = static_cast<uint32_t>(static_cast<uint64_t>(width) * height * bits / 8);
  return WriteList(*this, {{FPGA_REG_WINDOW_START, b << 16 | a},
                           {FPGA_REG_WIDTH, width},
                           {FPGA_REG_HEIGHT, height},
                           {FPGA_REG_WINDOW_EXTENT, f << 16 | e},
                           {FPGA_REG_FRAME_BYTES, frameBytes}});
}

int CGigeCamera::SetSyncTiming(uint32_t a, uint32_t b, uint32_t c) {
  a &= 0xFFFF, b &= 0xFFFF, c &= 0xFF;
  // a-1 goes in the high half and b-c-1 in the low half. a=100, b=50, c=4 give 0x0063002D, and 3
  // for the second register.
  return WriteList(*this, {{FPGA_REG_SYNC_TIMING_A, (a - 1) << 16 | (b - c - 1)}, {FPGA_REG_SYNC_TIMING_B, c - 1}});
}

int CGigeCamera::SetFrameBufferLayout(uint32_t ringStart, uint32_t ringEnd, uint32_t stride, uint32_t mode) {
  // stride fills the low bits and mode starts at bit 30, sharing one register.
  return WriteList(*this, {{FPGA_REG_RING_START, ringStart},
                           {FPGA_REG_RING_END, ringEnd},
                           {FPGA_REG_RING_STRIDE_MODE, stride | mode << 30}});
}

int CGigeCamera::SetPixelFormat(uint32_t mediaType) { return WriteFpgaReg(FPGA_REG_PIXEL_FORMAT, mediaType); }

int CGigeCamera::SetTriggerTiming(uint16_t a, uint16_t b) {
  // b goes to the high half and a to the low half.
  return WriteFpgaReg(FPGA_REG_TRIGGER_TIMING, static_cast<uint32_t>(b) << 16 | a);
}

int CGigeCamera::SetTriggerFrameCount(uint32_t count) { return WriteFpgaReg(FPGA_REG_TRIGGER_FRAMES, count); }

int CGigeCamera::SetTriggerDebounce(int, uint32_t microseconds) {
  return WriteFpgaReg(FPGA_REG_TRIGGER_DEBOUNCE, microseconds);
}

int CGigeCamera::SetTriggerDelay(uint32_t microseconds) { return WriteFpgaReg(FPGA_REG_TRIGGER_DELAY, microseconds); }

int CGigeCamera::WriteTriggerControl(uint32_t outputs, uint32_t source, uint32_t flag, uint32_t enable) {
  return WriteFpgaReg(FPGA_REG_IO_CONTROL, io::Compose(outputs, source, flag, enable));
}

int CGigeCamera::ReadTriggerControl(uint16_t* outputs, uint16_t* source, uint16_t* flag, uint16_t* enable) {
  uint32_t value = 0;
  int status = ReadFpgaReg(FPGA_REG_IO_CONTROL, &value);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const io::ControlWord w = io::Decompose(value);
  if (outputs) *outputs = static_cast<uint16_t>(w.outputs);
  if (source) *source = static_cast<uint16_t>(w.source);
  if (flag) *flag = static_cast<uint16_t>(w.flag);
  if (enable) *enable = static_cast<uint16_t>(w.enable);
  return CAMERA_STATUS_SUCCESS;
}

// The camera does the read-modify-write: value is cut to fieldMask, and both are moved to the
// field's position. Shift 4, mask 3 and value 1 write mask 0x30 and value 0x10.
int CGigeCamera::MaskedIoControl(unsigned shift, uint32_t fieldMask, uint32_t value) {
  return WriteFpgaRegMasked(FPGA_REG_IO_CONTROL, fieldMask << shift, (value & fieldMask) << shift);
}

namespace {
// Any output other than 0 maps to output 1's shift; the callers check IsOutput first.
unsigned OutputModeShift(int output) { return output == 0 ? io::kOutput0ModeShift : io::kOutput1ModeShift; }
bool IsOutput(int output) { return output == 0 || output == 1; }
}  // namespace

int CGigeCamera::SetStrobeMode(int output, int mode) {
  // The mode is checked before the output, so a bad mode reports a bad argument even for an
  // unsupported output.
  if (mode != 0 && mode != 1) return CAMERA_STATUS_BAD_ARGUMENT;
  if (!IsOutput(output)) return CAMERA_STATUS_UNSUPPORTED;
  return MaskedIoControl(OutputModeShift(output), io::kModeMask, static_cast<uint32_t>(mode));
}

int CGigeCamera::SetStrobeDelay(int output, uint32_t microseconds) {
  // Any output other than 0 writes output 1's register here.
  return WriteFpgaReg(output == 0 ? FPGA_REG_OUT0_DELAY : FPGA_REG_OUT1_DELAY, microseconds);
}

int CGigeCamera::SetStrobePolarity(int output, int polarity) {
  if (!IsOutput(output)) return CAMERA_STATUS_UNSUPPORTED;
  // Any nonzero polarity sets the one-bit field.
  return MaskedIoControl(output == 0 ? io::kOutput0PolarityShift : io::kOutput1PolarityShift, 1,
                         polarity != 0 ? 1 : 0);
}

int CGigeCamera::SetStrobePulseWidth(int output, uint32_t microseconds) {
  return WriteFpgaReg(output == 0 ? FPGA_REG_OUT0_WIDTH : FPGA_REG_OUT1_WIDTH, microseconds);
}

int CGigeCamera::FireSoftTrigger() { return Vendor(VENDOR_CMD_SOFT_TRIGGER); }
int CGigeCamera::SendTriggerCommand2() { return Vendor(VENDOR_CMD_TRIGGER_2); }

// ---------------------------------------------------------------- CWQDevice

int CGigeCamera::SetReadRequestCount(int count) {
  // Without a receiver, both read-request calls fail.
  if (!mReceiver) return CAMERA_STATUS_FAILED;
  return mReceiver->SetReadRequestCount(count);
}

int CGigeCamera::GetReadRequestCount(int* count) {
  if (!mReceiver) return CAMERA_STATUS_FAILED;
  return mReceiver->GetReadRequestCount(count);
}

int CGigeCamera::GetDriverInfo(DriverInfo* info) {
  if (info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::memset(info, 0, sizeof(*info));
  // mOpenCount fills the first word, and the opened flag comes from IsOpened, which reads the
  // discovery record.
  info->mWord1 = static_cast<uint32_t>(mOpenCount.load());
  info->mWord2 = 0;
  info->mOpened = IsOpened() ? 1 : 0;
  CopyTextField(info->mName, sizeof(info->mName), "QZ GiGEVison camera");
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::ResetDevice() { return Vendor(VENDOR_CMD_RESET); }
int CGigeCamera::WriteEeprom(uint32_t, const void*, uint32_t) { return CAMERA_STATUS_UNSUPPORTED; }
int CGigeCamera::ReadEeprom(uint32_t, void*, uint32_t) { return CAMERA_STATUS_UNSUPPORTED; }

// The address and the kind, each 4 bytes big-endian; kind is widened to 32 bits.
int CGigeCamera::EraseFlashSector(uint32_t address, uint8_t kind) {
  uint8_t payload[8];
  PutBe32(payload, address);
  PutBe32(payload + 4, kind);
  return Vendor(VENDOR_CMD_FLASH_ERASE, payload, sizeof(payload));
}

// Reads in chunks of at most kFlashReadChunk. The next request starts after the bytes the camera
// actually returned, so a short reply is followed by a request for the rest.
int CGigeCamera::ReadFlash(uint32_t address, uint32_t length, void* buffer) {
  if (length == 0) return CAMERA_STATUS_SUCCESS;
  if (buffer == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t offset = 0;
  int status = CAMERA_STATUS_SUCCESS;
  while (offset < length && status == CAMERA_STATUS_SUCCESS) {
    const uint32_t count = std::min(length - offset, kFlashReadChunk);
    uint8_t payload[8];
    PutBe32(payload, address + offset);
    PutBe32(payload + 4, count);
    // The room for this chunk; the reply reader replaces it with the bytes received.
    uint32_t size = count;
    status = Vendor(VENDOR_CMD_FLASH_READ, payload, sizeof(payload), out + offset, &size);
    // A reply that brings no data would never finish the read.
    if (status == CAMERA_STATUS_SUCCESS && size == 0) status = CAMERA_STATUS_BAD_REPLY;
    offset += size;
  }
  return status;
}

// Writes in chunks of at most kFlashWriteChunk, each preceded by an 8-byte big-endian address and
// length. The first failed chunk stops the write, and earlier chunks stay written.
int CGigeCamera::WriteFlash(uint32_t address, uint32_t length, const void* data) {
  if (length == 0) return CAMERA_STATUS_SUCCESS;
  if (data == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const auto* in = static_cast<const uint8_t*>(data);
  uint8_t payload[8 + kFlashWriteChunk];
  for (uint32_t offset = 0; offset < length;) {
    const uint32_t count = std::min(length - offset, kFlashWriteChunk);
    PutBe32(payload, address + offset);
    PutBe32(payload + 4, count);
    std::memcpy(payload + 8, in + offset, count);
    int status = Vendor(VENDOR_CMD_FLASH_WRITE, payload, static_cast<uint16_t>(8 + count));
    if (status != CAMERA_STATUS_SUCCESS) return status;
    offset += count;
  }
  return CAMERA_STATUS_SUCCESS;
}

// Bits 0-1 of the status byte count only for own cameras; any other camera reads as not opened.
bool CGigeCamera::IsOpened() {
  std::lock_guard<std::mutex> lock(mAckLock);
  // Another maker's status byte means what its maker says; it is not read.
  return IsOwnCamera(mAck) && (mAck.mStatus & 3) != 0;
}

bool CGigeCamera::IsSupportedCamera() {
  std::lock_guard<std::mutex> lock(mAckLock);
  return IsOwnCamera(mAck);
}

// Modes 0-4 become trigger sources 1-5, and the new source is remembered in mSavedTriggerSource.
// The other control fields are read first and written back unchanged.
int CGigeCamera::SetTriggerInputMode(int, int mode) {
  if (!qz::CameraModelInfoFor(mModelCode).gigeTriggerInputMode) return CAMERA_STATUS_UNSUPPORTED;
  if (mode < 0 || mode > 4) return CAMERA_STATUS_BAD_ARGUMENT;
  uint16_t outputs = 0, source = 0, flag = 0, enable = 0;
  int status = ReadTriggerControl(&outputs, &source, &flag, &enable);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const uint16_t newSource = static_cast<uint16_t>(mode + 1);
  mSavedTriggerSource = newSource;
  return WriteTriggerControl(outputs, newSource, flag, enable);
}

// Only modes 2 and 255 write anything; modes 0 and 1 report success without touching the camera.
int CGigeCamera::SetOutputIoMode(int output, int mode) {
  if (!IsOutput(output)) return CAMERA_STATUS_UNSUPPORTED;
  uint32_t field;
  switch (mode) {
    case 0:
    case 1:
      return CAMERA_STATUS_SUCCESS;  // strobe modes are set through SetStrobeMode
    case 2:
      field = io::kModePwm;
      break;
    case 255:
      field = io::kModeCode255;
      break;
    default:
      return CAMERA_STATUS_BAD_ARGUMENT;
  }
  return MaskedIoControl(OutputModeShift(output), io::kModeMask, field);
}

int CGigeCamera::SetTriggerEnableBit(int, int flag) {
  // Under kEnableBit, the value written is 1 for flag 0 and 0 for any other flag.
  return WriteFpgaRegMasked(FPGA_REG_IO_CONTROL, io::kEnableBit, flag == 0 ? 1 : 0);
}

int CGigeCamera::SetOutputIoLevel(int output, int level) {
  if (!IsOutput(output)) return CAMERA_STATUS_UNSUPPORTED;
  return MaskedIoControl(OutputModeShift(output), io::kModeMask, level != 0 ? io::kModeLevelHigh : io::kModeLevelLow);
}

int CGigeCamera::SetOutputIoPwm(int output, uint32_t cycle, uint32_t high) {
  if (!IsOutput(output)) return CAMERA_STATUS_UNSUPPORTED;
  // The high time is capped at the cycle: high 500 with cycle 300 writes 300.
  high = std::min(high, cycle);
  // The cycle goes to the output's delay register and the high time to its width register.
  if (output == 0) return WriteList(*this, {{FPGA_REG_OUT0_DELAY, cycle}, {FPGA_REG_OUT0_WIDTH, high}});
  return WriteList(*this, {{FPGA_REG_OUT1_DELAY, cycle}, {FPGA_REG_OUT1_WIDTH, high}});
}

int CGigeCamera::GetInputLevel(int input, int* level) {
  if (input != 0) return CAMERA_STATUS_UNSUPPORTED;
  uint32_t value = 0;
  int status = ReadFpgaReg(FPGA_REG_INPUT_LEVEL, &value);
  // Only bit 0 of the input register is the level.
  if (status == CAMERA_STATUS_SUCCESS && level != nullptr) *level = static_cast<int>(value & 1);
  return status;
}

int CGigeCamera::VendorCommand16() { return Vendor(VENDOR_CMD_16); }
int CGigeCamera::VendorCommand16Byte(uint8_t value) { return Vendor(VENDOR_CMD_16, &value, 1); }
int CGigeCamera::SetPacketDelay(uint32_t delay) { return GvcpWriteReg(REG_SCPD0, delay); }

// Zeroes the first kDeviceInfoFilledBytes of info and fills it from mAck under mAckLock. Own
// cameras add series, sensor, version words and link text; other cameras get DEVICE_TYPE_GIGE and
// kForeignLinkText. The device path joins address, mask and gateway in dotted form.
int CGigeCamera::GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) {
  if (info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::mutex> lock(mAckLock);
  const DiscoveryAck& a = mAck;
  // Another maker's camera: the standard fields only. It was found by the GigE
  // discovery, so it is a GigE camera whatever its maker-specific bytes hold.
  const bool own = IsOwnCamera(a);
  std::memset(info, 0, kDeviceInfoFilledBytes);
  // Texts from the camera are taken within their field's width only.
  if (own) {
    CopyTextField(info->mSeriesName, sizeof(info->mSeriesName),
                  FieldText(a.mSeriesName, sizeof(a.mSeriesName)).c_str());
    SensorInfo sensor = {};
    if (GetSensorTypeInfo(a.SensorType(), &sensor) == CAMERA_STATUS_SUCCESS) {
      CopyTextField(info->mSensorDescription, sizeof(info->mSensorDescription),
                    FieldText(sensor.mDescription, sizeof(sensor.mDescription)).c_str());
    }
    info->mDeviceType = a.VersionA();
    info->mFirmwareVersion = a.VersionB();
    info->mCameraType = a.CameraType();
    CopyTextField(info->mInterfaceText, sizeof(info->mInterfaceText), LinkCodeText(a.mLinkCode));
  } else {
    info->mCameraType = DEVICE_TYPE_GIGE;
    CopyTextField(info->mInterfaceText, sizeof(info->mInterfaceText), kForeignLinkText);
  }
  CopyTextField(info->mModelName, sizeof(info->mModelName), FieldText(a.mModelName, sizeof(a.mModelName)).c_str());
  std::string friendly = FieldText(a.mUserName, sizeof(a.mUserName));
  // An own camera with mAppRunning 0 runs its boot program, and "(boot)" is added to the shown
  // name.
  if (own && a.mAppRunning == 0) friendly += "(boot)";
  CopyTextField(info->mFriendlyName, sizeof(info->mFriendlyName), friendly.c_str());
  uint8_t ip[4], mask[4], gw[4];
  const uint32_t ipValue = a.CurrentIp(), maskValue = a.SubnetMask(), gwValue = a.Gateway();
  // The values are in network order, so their memory bytes are already in dotted order: the first
  // byte is the first number.
  std::memcpy(ip, &ipValue, 4);
  std::memcpy(mask, &maskValue, 4);
  std::memcpy(gw, &gwValue, 4);
  std::snprintf(info->mDevicePath, sizeof(info->mDevicePath), "%u.%u.%u.%u:%u.%u.%u.%u:%u.%u.%u.%u", ip[0], ip[1],
                ip[2], ip[3], mask[0], mask[1], mask[2], mask[3], gw[0], gw[1], gw[2], gw[3]);
  CopyTextField(info->mDescription, sizeof(info->mDescription), "GigE Vision");
  std::snprintf(info->mDriverVersion, sizeof(info->mDriverVersion), "v%hu.%hu", a.SpecMajor(), a.SpecMinor());
  uint16_t reserved;
  // Copied in host order as stored, unlike Reserved8(), which converts from big-endian.
  std::memcpy(&reserved, a.mReserved8, sizeof(reserved));  // as stored
  info->mDriverWord = reserved;
  CopyTextField(info->mSerialNumber, sizeof(info->mSerialNumber),
                FieldText(a.mSerialNumber, sizeof(a.mSerialNumber)).c_str());
  if (version != nullptr) {
    // Each version word gives two bytes: VersionA 0x0102 and VersionB 0x0304 give v1.2.3.4. Other
    // cameras show v0.0.0.0.
    const uint16_t va = own ? a.VersionA() : 0, vb = own ? a.VersionB() : 0;
    char text[32];
    std::snprintf(text, sizeof(text), "v%hu.%hu.%hu.%hu", static_cast<unsigned short>(va >> 8),
                  static_cast<unsigned short>(va & 0xFF), static_cast<unsigned short>(vb >> 8),
                  static_cast<unsigned short>(vb & 0xFF));
    CopyTextField(version->mFirmwareVersion, sizeof(version->mFirmwareVersion), text);
    version->mInterfaceKind = 2;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::UpgradeFirmware(const char* file, UpgradeProgressCallback progress, int user) {
  return UpgradeGigeCamera(this, mModelCode, file, progress, user);
}

int CGigeCamera::SetExtParam(int id, int value) {
  switch (id) {
    case GIGE_PARAM_READ_REQUEST_COUNT:
      return SetReadRequestCount(value);
    case GIGE_PARAM_VENDOR_1B:
      return VendorCommand1B(static_cast<uint32_t>(value));
    // Value 0 saves the current source and switches to rising edge; any other value writes the
    // saved source back.
    case GIGE_PARAM_TRIGGER_SWITCH: {
      uint16_t outputs = 0, source = 0, flag = 0, enable = 0;
      int status = ReadTriggerControl(&outputs, &source, &flag, &enable);
      if (status != CAMERA_STATUS_SUCCESS) return status;
      if (value == 0) {
        mSavedTriggerSource = source;
        return WriteTriggerControl(outputs, io::kSourceRisingEdge, flag, enable);
      }
      return WriteTriggerControl(outputs, mSavedTriggerSource, flag, enable);
    }
    case GIGE_PARAM_LINK_TEST:
      return RunLinkTest(static_cast<uint32_t>(value));
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
}

int CGigeCamera::GetExtParam(int id, int* value) {
  if (value == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  switch (id) {
    case CAMERA_PARAM_CHANNEL_COUNT:
      *value = qz::CameraModelInfoFor(mModelCode).channelCount;
      return CAMERA_STATUS_SUCCESS;
    case GIGE_PARAM_READ_REQUEST_COUNT:
      return GetReadRequestCount(value);
    case GIGE_PARAM_INPUT_STATE: {
      if (!qz::CameraModelInfoFor(mModelCode).gigeInputState) return CAMERA_STATUS_UNSUPPORTED;
      uint32_t level = 0;
      int status = ReadFpgaReg(FPGA_REG_INPUT_LEVEL, &level);
      // The bit is inverted here, so raw 1 reads as 0, unlike GetInputLevel.
      if (status == CAMERA_STATUS_SUCCESS) *value = static_cast<int>((level & 1) ^ 1);
      return status;
    }
    case GIGE_PARAM_TRIGGER_SWITCH: {
      uint16_t source = 0;
      int status = ReadTriggerControl(nullptr, &source, nullptr, nullptr);
      // Reports 1 when the source number is at most io::kSourceLowLevel, otherwise 0.
      if (status == CAMERA_STATUS_SUCCESS) *value = source <= io::kSourceLowLevel ? 1 : 0;
      return status;
    }
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
}

// ---------------------------------------------------------------- GigE slots

int CGigeCamera::WriteFpgaRegMasked(uint16_t reg, uint32_t mask, uint32_t value) {
  // Register, mask and value, each 4 bytes big-endian.
  uint8_t payload[12];
  PutBe32(payload, reg);
  PutBe32(payload + 4, mask);
  PutBe32(payload + 8, value);
  return Vendor(VENDOR_CMD_FPGA_WRITE_MASKED, payload, sizeof(payload));
}

int CGigeCamera::VendorCommand1B(uint32_t value) {
  uint8_t payload[4];
  PutBe32(payload, value);
  return Vendor(VENDOR_CMD_1B, payload, sizeof(payload));
}

int CGigeCamera::VendorCommand1C() { return Vendor(VENDOR_CMD_1C); }

// Sent once under mCommandLock, after tying the socket. No acknowledge is awaited and no try is
// repeated.
int CGigeCamera::SendPacketResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) {
  std::lock_guard<std::mutex> lock(mCommandLock);
  uint8_t packet[kPacketResendPacketBytes];
  BuildPacketResendPacket(packet, {0, blockId, firstPacket, lastPacket});
  TieControlSocketLocked();
  try {
    const std::string address = YQComponent::FormatIpv4(mControlIp.load());
    const int sent = mControlSocket.send(mControlPort, packet, sizeof(packet), address.c_str());
    return sent == static_cast<int>(sizeof(packet)) ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_FAILED;
  } catch (const SocketException&) {
    return CAMERA_STATUS_BAD_REPLY;
  }
}

// Tests only the resend bit of mGvcpCapability as stored.
bool CGigeCamera::IsResendSupported() { return (mGvcpCapability & kGvcpCapResend) != 0; }

// Starts the test, sends count data packets filled with kLinkTestFill, then asks the camera for
// its count. Success requires exactly count; any failed step gives CAMERA_STATUS_BAD_REPLY.
int CGigeCamera::RunLinkTest(uint32_t count) {
  if (Vendor(VENDOR_CMD_LINK_TEST_START) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_BAD_REPLY;
  uint8_t data[kLinkTestDataBytes];
  std::memset(data, kLinkTestFill, sizeof(data));
  for (uint32_t i = 0; i < count; ++i) {
    if (Vendor(VENDOR_CMD_LINK_TEST_DATA, data, sizeof(data)) != CAMERA_STATUS_SUCCESS) {
      return CAMERA_STATUS_BAD_REPLY;
    }
  }
  uint8_t reply[4];
  uint32_t size = sizeof(reply);
  if (Vendor(VENDOR_CMD_LINK_TEST_RESULT, nullptr, 0, reply, &size) != CAMERA_STATUS_SUCCESS ||
      size != sizeof(reply)) {
    return CAMERA_STATUS_BAD_REPLY;
  }
  return GetBe32(reply) == count ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_BAD_REPLY;
}

// Broadcasts a FORCEIP from the camera's adapter address, aimed at the MAC in mAck. persistent
// passes the new address, mask and gateway; otherwise all three go out as zero.
int CGigeCamera::ForceIp(bool persistent, uint32_t ip, uint32_t mask, uint32_t gateway) {
  uint32_t localIp = 0, localMask = 0, localGateway = 0;
  // With camera address and mask 0, the adapter's first address is taken.
  FindAdapterAddress(0, 0, mAdapterDescription.c_str(), &localIp, &localMask, &localGateway);
  const uint16_t port = GvcpPort();
  UDP socket;
  try {
    socket.open();
    socket.bind(localIp, 0);
    socket.set_broadcast();
    socket.set_dontfragment();
    // mAckLock is held until the end, so reading the MAC and updating the record see one state.
    std::lock_guard<std::mutex> lock(mAckLock);
    ForceIpRequest request = {};
    mAck.Mac(request.mac);
    if (persistent) {
      request.ip = ip;
      request.mask = mask;
      request.gateway = gateway;
    }
    uint8_t packet[kForceIpPacketBytes];
    BuildForceIpPacket(packet, request, 1);
    int got = 0;
    uint8_t answer[kForceIpPacketBytes];
    // Up to three tries of 300 ms each. An answer from another port counts as none, and the
    // request is sent again.
    for (int attempt = 0; attempt < kTemporarySocketTries && got == 0; ++attempt) {
      socket.send(port, packet, sizeof(packet), "255.255.255.255");
      int size = sizeof(answer);
      SocketAddress from;
      got = socket.receive_timeout(static_cast<int>(kTemporarySocketWaitMs), from, answer, &size);
      // The camera answers from its GVCP port (from the old or the new address).
      if (got > 0 && from.port() != port) got = 0;
    }
    socket.close();
    GvcpAckHeader h;
    // Accepted only as a header-sized acknowledge with status 0, id 1 and the FORCEIP answer code.
    if (got != static_cast<int>(kGvcpHeaderBytes) || !ReadAckHeader(answer, kGvcpHeaderBytes, &h) ||
        h.status != 0 || h.ackId != 1 || h.answer != GVCP_FORCEIP_ACK) {
      return CAMERA_STATUS_FAILED;
    }
    // Bit 0 marks a persistent address and is set or cleared to match. A non-persistent request
    // records address, mask and gateway as 0.
    uint32_t config = mAck.IpConfigCurrent();
    mAck.SetIpConfigCurrent(persistent ? (config | 1u) : (config & ~1u));
    mAck.SetCurrentIp(persistent ? ip : 0);
    mAck.SetSubnetMask(persistent ? mask : 0);
    mAck.SetGateway(persistent ? gateway : 0);
    return CAMERA_STATUS_SUCCESS;
  } catch (const SocketException&) {
    socket.close();
    return CAMERA_STATUS_BAD_REPLY;
  }
}
