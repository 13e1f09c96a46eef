#pragma once
// A simulated GigE Vision camera on the shared hardware model. It speaks GVCP over
// real UDP: a control socket bound to the camera's own address and GVCP port (served
// by a thread of its own), and, through a SimGigeNetwork, the broadcasts shared by all
// cameras (DISCOVERY, FORCEIP). It only sees what crosses the wire.
//
// Control privilege: the host (address and port) that writes the control register
// holds it; other hosts may read but get "access denied" for writes and vendor
// commands; it lapses when the holder is silent longer than the heartbeat time-out.
// A repeated request id from the same host is answered again without re-executing.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/gige/discovery_ack.h"
#include "camera/gige/gvcp_header.h"
#include "sim/gige/sim_gige_faults.h"
#include "sim/gige/sim_gvsp_stream.h"
#include "sim/hardware_model.h"
#include "sim/sensor_geometry.h"

namespace qzsim {

class SimGigeNetwork;

struct SimGigeCameraConfig {
  uint32_t ip = 0;       // network order
  uint32_t mask = 0;     // network order
  uint32_t gateway = 0;  // network order
  uint8_t mac[6] = {0x02, 0x51, 0x5A, 0x00, 0x00, 0x01};
  bool persistentIp = true;
  uint16_t gvcpPort = 0;  // 0: the GVCP port setting
  // Discovery acknowledge contents.
  std::string manufacturer = gige::kOwnManufacturer;
  std::string modelName = "QZ-GE200";
  std::string deviceVersion = "v1.2.0.3";
  std::string serialNumber = "GE0001";
  std::string userName = "cam";
  std::string seriesName = "QG";
  uint8_t linkCode = 5;  // 1000M full duplex
  uint8_t appRunning = 1;
  uint16_t cameraType = 0x2001;
  uint16_t versionA = 0x0102;
  uint16_t versionB = 0x0304;
  uint16_t specMajor = 1;
  uint16_t specMinor = 2;
  // Vendor memory: the hardware version text at 0x30024 (selects the flash layout).
  std::string hardwareVersion = "v4.0";
  uint32_t gvcpCapability = 0x4;       // PACKETRESEND supported
  uint32_t streamCapability = 0x00300000;
  uint16_t streamSourcePort = 20202;   // what SCSP0 reads
  uint32_t streamMtu = 9000;           // path MTU the stream and its test packets meet
  // The interface of the camera's own link, when it lives in a network namespace of
  // its own: FORCEIP moves the camera's address on it. Empty: addresses are only bound.
  std::string linkInterface;
};

// One received command.
struct SimGvcpRequest {
  uint32_t number;  // control channel: 1-based since the fault script was last set; 0 broadcast
  uint8_t flags;
  uint16_t command;
  uint16_t requestId;
  std::vector<uint8_t> payload;
  uint32_t fromIp;  // network order
  uint16_t fromPort;
};

class SimGigeCamera {
 public:
  // The camera answers broadcasts through `network` (may be null) and its own
  // control socket; `model` is shared with whatever else inspects the hardware.
  SimGigeCamera(SimGigeCameraConfig config, std::shared_ptr<HardwareModel> model, SimGigeNetwork* network);
  ~SimGigeCamera();
  SimGigeCamera(const SimGigeCamera&) = delete;
  SimGigeCamera& operator=(const SimGigeCamera&) = delete;

  // False when the control socket could not be bound.
  bool Running() const { return mSocket.load() >= 0; }
  HardwareModel& Model() { return *mModel; }
  uint16_t GvcpPort() const { return mPort; }
  uint32_t CurrentIp() const;
  gige::DiscoveryAck CurrentAck() const;

  // Requests kept in the log: the oldest go first beyond this.
  static constexpr size_t kRequestLogEntries = 4096;
  // Hosts (address and port) whose last answer is kept for a repeated request.
  static constexpr size_t kLastAnswerHosts = 256;

  // Replaces the script; request numbers start again from 1.
  void ScriptFaults(std::vector<GigeFault> faults);
  // The latest requests received (at most kRequestLogEntries), oldest first.
  std::vector<SimGvcpRequest> Requests() const;
  void ClearRequests();
  // Bootstrap register state (as written over the wire).
  uint32_t Register(uint32_t address) const;
  void SetRegister(uint32_t address, uint32_t value);
  // Last values of the vendor commands that only leave a trace.
  std::vector<uint8_t> SensorClock() const;
  uint32_t Vendor1B() const;
  uint32_t VendorCount(uint16_t command) const;
  uint32_t LinkTestCount() const;
  // The stream channel (GVSP), for scripting faults and reading its counters.
  SimGvspStream& Stream() { return *mStream; }

  // Handles one datagram that arrived by broadcast (DISCOVERY, FORCEIP).
  void HandleBroadcast(const uint8_t* data, size_t length, uint32_t fromIp, uint16_t fromPort);

 private:
  struct Reply {
    uint16_t status = 0;
    uint16_t answer = 0;
    std::vector<uint8_t> data;
    bool send = true;
    // A register list stopped at a pause: wait this long, then go on at this offset.
    uint32_t pauseMs = 0;
    size_t resumeAt = 0;
  };
  void Serve(std::stop_token stop);
  bool BindControlSocket(uint32_t ip);
  void HandleControl(const uint8_t* data, size_t length, uint32_t fromIp, uint16_t fromPort);
  Reply Execute(uint16_t command, const uint8_t* payload, size_t length, uint32_t fromIp, uint16_t fromPort);
  Reply ExecuteVendor(uint16_t command, const uint8_t* payload, size_t length);
  // Writes the entries of a sensor or FPGA register list from byte `from` up to the
  // next pause entry (which it leaves in r). Under mMutex.
  void RunRegisterList(uint16_t command, const uint8_t* payload, size_t length, size_t from, Reply* r);
  // Waits in real time; false when the camera is being shut down meanwhile.
  bool PauseMs(uint32_t ms);
  Reply ReadRegisters(const uint8_t* payload, size_t length);
  Reply WriteRegisters(const uint8_t* payload, size_t length, uint32_t fromIp, uint16_t fromPort);
  Reply ReadMemory(const uint8_t* payload, size_t length);
  Reply WriteMemory(const uint8_t* payload, size_t length, uint32_t fromIp, uint16_t fromPort);
  // One register as READREG reads it, and one write as WRITEREG makes it (a GVCP
  // status). Under mMutex.
  uint32_t RegisterValueLocked(uint32_t address);
  uint16_t WriteRegisterLocked(uint32_t address, uint32_t value, uint32_t fromIp, uint16_t fromPort);
  // Writes of the standard features' registers. Under mMutex.
  uint16_t WriteGenicamLocked(uint32_t address, uint32_t value);
  // Gives the FPGA the sensor's full image in its default format, when nobody
  // programmed a geometry yet.
  void PresetGeometry();
  bool ApplyForceIp(const uint8_t* payload, size_t length);
  std::vector<uint8_t> DiscoveryReplyLocked() const;
  void LogRequestLocked(SimGvcpRequest request);
  bool HeldByOtherLocked(uint32_t ip, uint16_t port);
  void ExpirePrivilegeLocked();
  uint32_t ReadGigeFpga(uint32_t reg);
  // Bytes of one frame as the FPGA is programmed.
  uint32_t PayloadSizeLocked();
  void WriteGigeFpga(uint32_t reg, uint32_t value);
  // Stream channel registers and PACKETRESEND reach the stream. Under mMutex.
  void OnStreamRegisterLocked(uint32_t address, uint32_t value);
  void UpdateStreamDestinationLocked();
  void SendFrom(int socket, const std::vector<uint8_t>& datagram, uint32_t ip, uint16_t port);
  std::vector<uint8_t> Encode(uint16_t status, uint16_t answer, uint16_t ackId, const std::vector<uint8_t>& data,
                              uint16_t claimedExtra = 0) const;

  SimGigeCameraConfig mConfig;
  std::shared_ptr<HardwareModel> mModel;
  SimGigeNetwork* mNetwork;
  const uint16_t mPort;
  uint32_t mAutomaticIp;  // where FORCEIP with zero addresses sends the camera back
  std::atomic<bool> mStopping{false};
  std::atomic<int> mSocket{-1};
  std::atomic<int> mNextSocket{-1};  // a socket on a new address, swapped in by the serving thread
  mutable std::mutex mMutex;  // everything below
  std::map<uint32_t, uint32_t> mRegisters;
  std::map<uint32_t, uint32_t> mLocalFpga;  // FPGA registers the model gives another meaning
  uint32_t mControllerIp = 0;
  uint16_t mControllerPort = 0;
  uint64_t mControllerSeenMs = 0;
  // The last answer per host, to repeat it for a repeated request id.
  struct LastAnswer {
    uint16_t requestId;
    std::vector<uint8_t> datagram;
  };
  std::map<uint64_t, LastAnswer> mLastAnswers;
  std::vector<GigeFault> mFaults;
  uint32_t mSilentUntil = 0;  // request numbers up to this stay unanswered; UINT32_MAX: all
  std::deque<SimGvcpRequest> mRequests;  // the latest kRequestLogEntries
  uint32_t mRequestCount = 0;
  std::vector<uint8_t> mSensorClock;
  uint32_t mVendor1B = 0;
  std::map<uint16_t, uint32_t> mVendorCounts;
  uint32_t mLinkTestCount = 0;
  uint8_t mI2cDevice = 0;  // device addressed by the last raw I2C write
  SensorGeometry mSensor;   // the simulated sensor's size and formats
  std::map<uint32_t, uint32_t> mGenicamRegs;  // acquisition mode, parameter lock
  std::string mGenicamXml;  // the description served from memory
  std::string mGenicamUrl;  // the first URL register's text
  std::unique_ptr<SimGvspStream> mStream;
  std::jthread mThread;
};

}  // namespace qzsim
