#pragma once
// A GigE Vision camera: the device operations over GVCP. Every command goes over one
// control socket to the camera's GVCP port; the vendor commands reach the sensor bus,
// I2C, GPIO, FPGA registers and flash. Opening, closing, the heartbeat and the stream
// set-up are added by the open/stream layer; concrete cameras choose the receiver.
//
// Locks: the ack lock guards the kept discovery acknowledge; the command lock is held
// for one whole GVCP transaction (and a PACKETRESEND). They are never nested, and the
// ack lock is never held while a transaction runs (ForceIp takes only the ack lock).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/gige/common_socket.h"
#include "camera/gige/discovery_ack.h"
#include "camera/gige/gvcp_header.h"
#include "camera/gige/gvsp_receiver.h"
#include "camera/wq_device.h"

class FrameWriter;

class CGigeCamera : public CWQDevice {
 public:
  CGigeCamera(const char* path, const char* name, const char* driverVersion, const char* adapterDescription,
              const gige::DiscoveryAck& ack);
  ~CGigeCamera() override;

  // ---- GVCP machinery (every status 0 on success) ----
  // One transaction under the command lock: a new request id (1..65535), then up to
  // `tries` sends of the command, each followed by a wait for its acknowledge.
  int GvcpTransact(uint16_t command, const void* payload, uint16_t length, uint16_t answer, void* reply,
                   uint32_t* replySize, uint32_t timeoutMs, int tries);
  // Sends the command with the current request id: 0, -1 short send, -14 socket failure.
  int GvcpSend(uint16_t command, const void* payload, uint16_t length);
  // Waits for the acknowledge of the current request id from the control endpoint:
  // 0; -1 the camera reported a failure; -12 nothing within the time-out (other
  // datagrams are skipped for at most 1 s); -14 socket failure or a malformed or
  // oversized reply.
  int GvcpReceiveAck(uint16_t answer, void* reply, uint32_t* replySize, uint32_t timeoutMs);
  int GvcpReadReg(uint32_t address, uint32_t* value, uint32_t timeoutMs = 100, int tries = 3);
  int GvcpWriteReg(uint32_t address, uint32_t value);
  // words: address, value, address, value, ... (at most 127 pairs; more gives -6).
  int GvcpWriteRegs(const std::vector<uint32_t>& words);
  // The 32-byte hardware version text from vendor memory.
  int ReadHardwareVersion(char text[32]);

  // Replaces the kept acknowledge and points the control endpoint at its address.
  int UpdateDiscoveryAck(const gige::DiscoveryAck& ack);
  // Same serial number and manufacturer name as the kept acknowledge.
  bool IsSameCamera(const gige::DiscoveryAck& ack);
  // One of our cameras (by the acknowledge's manufacturer name): only these can be
  // opened, and only their acknowledge's maker-specific fields are read.
  bool IsSupportedCamera();
  gige::DiscoveryAck DiscoveryAckCopy();
  YQComponent::SocketAddress ControlEndpoint();
  uint16_t RequestId() const { return mRequestId; }

  // ---- imginf ----
  bool IsAlive() override;
  int GetDeviceType(uint16_t* type) override;
  int GetFirmwareVersion(uint16_t* version) override;
  int SetSensorBus(uint8_t address, uint8_t mode) override;
  int WriteSensorReg(uint16_t address, uint16_t value) override;
  int WriteSensorRegList(const RegisterList* list) override;
  int ReadSensorReg(uint16_t address, uint16_t* value) override;
  int WriteFpgaReg(uint16_t reg, uint32_t value) override;
  int WriteFpgaRegList(const FpgaRegisterList* list) override;
  int ReadFpgaReg(uint16_t reg, uint32_t* value) override;
  int I2cWrite(uint8_t device, const uint8_t* data, uint8_t length) override;
  int I2cRead(uint8_t device, uint8_t* buffer, uint8_t length) override;
  int I2cTransfer(uint8_t kind, uint8_t* data, uint8_t length) override;
  int SetGpioDirection(uint8_t line, uint8_t input) override;
  int SetGpioLevel(uint8_t line, uint8_t level) override;
  int GetGpioLevel(uint8_t line, uint8_t* level) override;
  int BeginFpgaConfig() override { return 0; }
  int EndFpgaConfig() override { return 0; }
  int WriteFpgaConfigData(const uint8_t*, uint32_t) override { return 0; }
  int LoadFpgaImage() override { return 0; }
  DeviceModelCode GetModelCode() override { return mModelCode; }
  int GetFpgaVersion(uint16_t* version) override;
  int StartDeviceStream() override;
  int StopDeviceStream() override;
  int SetSensorClock(const SensorClockSetting& clock) override;
  int SetFormatFlag(int) override { return 0; }
  int SetDataFormat(uint16_t flags) override;
  int SetImageGeometry(uint32_t a, uint32_t b, uint32_t width, uint32_t height, uint32_t e, uint32_t f,
                       uint32_t bits) override;
  int SetSyncTiming(uint32_t a, uint32_t b, uint32_t c) override;
  int SetFrameBufferLayout(uint32_t ringStart, uint32_t ringEnd, uint32_t stride, uint32_t mode) override;
  int SetPixelFormat(uint32_t mediaType) override;
  int SetTriggerTiming(uint16_t a, uint16_t b) override;
  int SetTriggerFrameCount(uint32_t count) override;
  int SetTriggerDebounce(int input, uint32_t microseconds) override;
  int SetTriggerDelay(uint32_t microseconds) override;
  int WriteTriggerControl(uint32_t outputs, uint32_t source, uint32_t flag, uint32_t enable) override;
  int ReadTriggerControl(uint16_t* outputs, uint16_t* source, uint16_t* flag, uint16_t* enable) override;
  int SetStrobeMode(int output, int mode) override;
  int SetStrobeDelay(int output, uint32_t microseconds) override;
  int SetStrobePolarity(int output, int polarity) override;
  int SetStrobePulseWidth(int output, uint32_t microseconds) override;
  int FireSoftTrigger() override;
  int SendTriggerCommand2() override;

  // ---- CWQDevice ----
  // Open: control socket, control privilege, heartbeat, capabilities, storage and
  // stored parameters, heartbeat timer. A camera that does not answer may first have
  // its address repaired (RepairIpConflict). Every failure releases what was taken.
  int OpenDevice(void* unused) override;
  // The last close runs ReleaseCamera.
  int CloseDevice() override;
  int OpenStream(FrameWriter* writer, SensorInitParams* params) override;
  int CloseStream() override;
  int StartCapture() override;
  int StopCapture() override;
  int SetReadRequestCount(int count) override;
  int GetReadRequestCount(int* count) override;
  int GetNetworkConfig(GigeNetInfo* info) override;
  // Addresses are parsed strictly: -6 for text that is not a unicast IPv4 address
  // (camera), or not an IPv4 address at all (mask, gateway).
  int SetNetworkConfig(const GigeNetInfo* info) override;
  int SetResendParam(int enable, int a, int b, int c) override;
  int GetPacketSize(int* size) override;

  int GetDriverInfo(DriverInfo* info) override;
  int ResetDevice() override;
  int WriteEeprom(uint32_t, const void*, uint32_t) override;
  int ReadEeprom(uint32_t, void*, uint32_t) override;
  int EraseFlashSector(uint32_t address, uint8_t kind) override;
  int ReadFlash(uint32_t address, uint32_t length, void* buffer) override;
  int WriteFlash(uint32_t address, uint32_t length, const void* data) override;
  bool IsOpened() override;
  int SetTriggerInputMode(int input, int mode) override;
  int SetOutputIoMode(int output, int mode) override;
  int SetTriggerEnableBit(int input, int flag) override;
  int SetOutputIoLevel(int output, int level) override;
  int SetOutputIoPwm(int output, uint32_t cycle, uint32_t high) override;
  int GetInputLevel(int input, int* level) override;
  int VendorCommand16() override;
  int VendorCommand16Byte(uint8_t value) override;
  int SetPacketDelay(uint32_t delay) override;
  int GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) override;
  int UpgradeFirmware(const char* file, UpgradeProgressCallback progress, int user) override;
  int SetExtParam(int id, int value) override;
  int GetExtParam(int id, int* value) override;

  // ---- GigE slots ----
  virtual int WriteFpgaRegMasked(uint16_t reg, uint32_t mask, uint32_t value);
  virtual int VendorCommand1B(uint32_t value);
  virtual int VendorCommand1C();
  // Fire-and-forget request for stream packets first..last of a block.
  virtual int SendPacketResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket);
  virtual bool IsResendSupported();
  // Sends `count` test packets and checks the camera counted them all: 0 or -14.
  virtual int RunLinkTest(uint32_t count);
  // Gives the camera (found by its MAC) a persistent address, or returns it to
  // automatic configuration when `persistent` is false. Addresses in network order.
  virtual int ForceIp(bool persistent, uint32_t ip, uint32_t mask, uint32_t gateway);
  virtual CGVSPReceiver* CreateReceiver(const YQComponent::SocketAddress& streamEndpoint, int readRequestCount) = 0;

  // ---- open, heartbeat, stream channel ----
  // Last-close teardown: stream closed, storage and heartbeat timer gone, control
  // released, control socket closed. Also run by the destructor.
  int ReleaseCamera();
  // One heartbeat: a miss counts only when timeoutMs is positive; the third counted
  // miss with a stream open reports the device lost (bucket -38, disconnect
  // callback) and starts counting again. Returns 0.
  int CheckHeartbeat(int timeoutMs);
  // Moves a camera that sits outside the host adapter's subnet into its upper half,
  // after the user agreed. Returns 0 whatever came of it.
  int RepairIpConflict();
  // Finds the largest packet size (from the current one down to 1500, in steps of
  // 1000) whose test packet reaches the host unfragmented.
  int ProbePacketSize(const YQComponent::SocketAddress& streamEndpoint);
  // The address the stream channel sends to (host order): the host adapter's
  // address for the camera, else the source address of the route to it.
  uint32_t StreamHostAddress();

  int HeartbeatFailures() const { return mHeartbeatFailures.load(); }
  void* HeartbeatTimer() const { return mHeartbeatTimer; }
  CGVSPReceiver* Receiver() const { return mReceiver.get(); }
  bool StreamOpen() const { return mStreamOpen.load(); }
  uint32_t PacketSize() const { return mPacketSize; }
  uint32_t GvcpCapability() const { return mGvcpCapability; }

 protected:
  // A vendor command with the table's time-out and tries.
  int Vendor(uint16_t command, const void* payload = nullptr, uint16_t length = 0, void* reply = nullptr,
             uint32_t* replySize = nullptr);
  int MaskedIoControl(unsigned shift, uint32_t fieldMask, uint32_t value);
  void SetControlAddress(uint32_t ip) { mControlIp.store(ip); }
  // Under mCommandLock, before a send: ties the control socket to the control endpoint
  // as it now stands, so only the camera's datagrams reach it.
  void TieControlSocketLocked();

  std::atomic<int32_t> mOpenCount{0};
  std::string mAdapterDescription;
  std::mutex mAckLock;
  gige::DiscoveryAck mAck;
  std::mutex mCommandLock;
  YQComponent::UDP mControlSocket;
  // Control endpoint: the camera's address (network order; the discovery thread may
  // move it while a transaction runs) and its GVCP port.
  std::atomic<uint32_t> mControlIp{0};
  uint16_t mControlPort;
  // The peer the control socket is tied to (0: none), under mCommandLock.
  uint32_t mConnectedIp = 0;
  uint8_t mGvcpBuffer[gige::kGvcpBufferBytes] = {};
  uint16_t mRequestId = 1;
  std::atomic<bool> mStreamOpen{false};
  std::atomic<bool> mDeviceStream{false};
  uint32_t mPacketSize = 9000;
  std::atomic<FrameWriter*> mFrameWriter{nullptr};  // read by the heartbeat on the timer thread
  std::unique_ptr<CGVSPReceiver> mReceiver;
  void* mHeartbeatTimer = nullptr;
  uint8_t mStartStopRegisters = 0;
  uint8_t mProbeSupported = 0;
  uint32_t mGvcpCapability = 0;
  std::atomic<int> mHeartbeatFailures{0};
  uint16_t mSavedTriggerSource = 0;
  uint32_t mUserDataSize = 0;
};

// The host adapter through which a camera is reached, by description: its first IPv4
// address and mask (or a later one in the camera's subnet) and its gateway, all in
// network order, 0 when there is no such Ethernet or IEEE 802.11 adapter. Returns 0.
int FindAdapterAddress(uint32_t cameraIp, uint32_t cameraMask, const char* description, uint32_t* adapterIp,
                       uint32_t* adapterMask, uint32_t* adapterGateway);
