/*
 * Simulates a GigE Vision camera that answers GVCP on a UDP control socket. A serving thread polls
 * that socket, and each datagram goes through HandleControl, which logs it, applies the scripted
 * faults for its request number and dispatches through Execute to the register, memory,
 * packet-resend or vendor handlers. HandleBroadcast answers only DISCOVERY and FORCEIP and is not
 * called by the serving thread. Registers live in mRegisters, mGenicamRegs and mLocalFpga, while
 * geometry, exposure, flash, I2C and GPIO go to the shared HardwareModel and stream registers
 * steer the SimGvspStream. All of this state is guarded by mMutex, and waits and sends run after
 * the lock is released.
 */
#include "sim/gige/sim_gige_camera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "camera/gige/big_endian.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_forceip.h"
#include "camera/gige/gvcp_header.h"
#include "camera/gige/gvcp_packet_resend.h"
#include "camera/gige/gvcp_register_access.h"
#include "camera/gige/gvcp_vendor_commands.h"
#include "platform/clock/clock.h"
#include "sim/gige/sim_genicam.h"
#include "sim/gige/sim_gige_network.h"
#include "sim/gige/sim_link_address.h"

using namespace gige;

namespace qzsim {
namespace {

// Starting value of REG_HEARTBEAT_TIMEOUT; ExpirePrivilegeLocked drops a controller that has been
// silent for longer than this.
constexpr uint32_t kDefaultHeartbeatMs = 3000;
constexpr uint32_t kBootstrapVersion = 0x0000;
constexpr uint32_t kBootstrapMacHigh = 0x0008;
constexpr uint32_t kBootstrapMacLow = 0x000C;
constexpr uint32_t kBootstrapIpConfigOptions = 0x0010;
constexpr uint32_t kBootstrapIpConfigCurrent = 0x0014;
constexpr uint32_t kBootstrapCurrentIp = 0x0024;
constexpr uint32_t kBootstrapSubnetMask = 0x0034;
constexpr uint32_t kBootstrapGateway = 0x0044;
constexpr uint32_t kBootstrapNetworkInterfaces = 0x0600;
constexpr uint32_t kBootstrapMessageChannels = 0x0900;
constexpr uint32_t kBootstrapStreamChannels = 0x0904;
constexpr uint32_t kBootstrapTimestampTickHigh = 0x093C;
constexpr uint32_t kBootstrapTimestampTickLow = 0x0940;
// Upper bound on the byte count of a READMEM and on the data bytes of a WRITEMEM.
constexpr uint32_t kReadMemMaxBytes = 536;
// WRITEMEM: the standard clients write features through it as often as by WRITEREG.
constexpr uint16_t kWriteMemCommand = 0x0086;
constexpr uint16_t kWriteMemAck = 0x0087;
// Bit 31 of SCPS0; OnStreamRegisterLocked clears it after it fires a test packet.
constexpr uint32_t kScpsFireBit = 0x80000000;
// Spacing of the wrong-code acknowledges that HandleControl sends before the real answer.
constexpr uint32_t kWrongCodeIntervalMs = 20;

// Text fields of the bootstrap memory a READMEM may read.
struct MemoryText {
  // Byte address in the bootstrap memory where the text begins.
  uint32_t address;
  // Bytes the field takes in memory; ReadMemory pads text shorter than this with zeros.
  uint32_t width;
  // Member of the configuration whose characters ReadMemory returns for this range.
  std::string SimGigeCameraConfig::*field;
};
// ReadMemory looks these up only after the URL, XML and hardware-version ranges have failed to
// match.
const MemoryText kMemoryTexts[] = {
    {0x0048, 32, &SimGigeCameraConfig::manufacturer}, {0x0068, 32, &SimGigeCameraConfig::modelName},
    {0x0088, 32, &SimGigeCameraConfig::deviceVersion}, {0x00D8, 16, &SimGigeCameraConfig::serialNumber},
    {0x00E8, 16, &SimGigeCameraConfig::userName},
};

// Packs an address and a port into one key for mLastAnswers. The IP takes bits 16 to 47 and the
// port takes the low 16 bits, so no two pairs collide.
uint64_t HostKey(uint32_t ip, uint16_t port) { return static_cast<uint64_t>(ip) << 16 | port; }

// Vendor codes (0x8000 and up) are answered under their own code, and standard commands under the
// next code. For example, 0x0086 becomes 0x0087, which is kWriteMemAck.
uint16_t AnswerFor(uint16_t command) { return command >= 0x8000 ? command : static_cast<uint16_t>(command + 1); }

// Always sleeps in real time, even under a test clock. PauseMs is the wait that follows
// qz::CurrentClock.
void RealSleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// A zero gvcpPort selects the standard GVCP port. mAutomaticIp keeps the starting address so that
// a FORCEIP with zero addresses can return to it.
SimGigeCamera::SimGigeCamera(SimGigeCameraConfig config, std::shared_ptr<HardwareModel> model,
                             SimGigeNetwork* network)
    : mConfig(std::move(config)),
      mModel(std::move(model)),
      mNetwork(network),
      mPort(mConfig.gvcpPort != 0 ? mConfig.gvcpPort : gige::GvcpPort()),
      mAutomaticIp(mConfig.ip) {
  // These register values are seeded before the serving thread exists, so no lock is needed yet.
  mRegisters[REG_GVCP_CAPABILITY] = mConfig.gvcpCapability;
  mRegisters[REG_HEARTBEAT_TIMEOUT] = kDefaultHeartbeatMs;
  mRegisters[REG_SCC0] = mConfig.streamCapability;
  mRegisters[REG_SCSP0] = mConfig.streamSourcePort;
  mRegisters[REG_SCPS0] = 1500;
  // One network interface and one stream channel, no message channel.
  mRegisters[kBootstrapNetworkInterfaces] = 1;
  mRegisters[kBootstrapMessageChannels] = 0;
  mRegisters[kBootstrapStreamChannels] = 1;
  // The stream's time stamps tick in microseconds (model 205: nanoseconds).
  const uint64_t tick = mModel->Identity().model == 205 ? 1000000000ull : 1000000ull;
  mRegisters[kBootstrapTimestampTickHigh] = static_cast<uint32_t>(tick >> 32);
  mRegisters[kBootstrapTimestampTickLow] = static_cast<uint32_t>(tick);
  // The geometry must be preset before GenicamXml runs, and the stream must be built before the
  // thread starts, because HandleControl reaches mStream.
  mSensor = SensorGeometryFor(mModel->Identity().sensorType);
  PresetGeometry();
  mGenicamXml = GenicamXml(mConfig.manufacturer, mConfig.modelName, mSensor);
  mGenicamUrl = GenicamFirstUrl(mConfig.modelName, mGenicamXml.size());
  mStream = std::make_unique<SimGvspStream>(mModel, mConfig.streamSourcePort);
  SimGvspSettings streamSettings;
  streamSettings.mtu = mConfig.streamMtu;
  mStream->SetSettings(streamSettings);
  mStream->SetSourceIp(mConfig.ip);
  // If the bind fails, the camera is left inert: it is not registered with the network and no
  // thread serves it.
  if (!BindControlSocket(mConfig.ip)) return;
  if (mNetwork != nullptr) mNetwork->Register(this);
  // The thread starts last, once every member it touches has been set up.
  mThread = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

SimGigeCamera::~SimGigeCamera() {
  // Setting mStopping first makes a PauseMs in the serving thread return false, so a paused
  // register list ends quickly.
  mStopping.store(true);
  // Unregistering before the join keeps the network from handing in broadcasts during teardown.
  if (mNetwork != nullptr) mNetwork->Unregister(this);
  if (mThread.joinable()) {
    mThread.request_stop();
    mThread.join();
  }
  // The stream is released only after the join, because the serving thread uses it.
  mStream.reset();
  const int s = mSocket.exchange(-1);
  if (s >= 0) ::close(s);
  const int next = mNextSocket.exchange(-1);
  if (next >= 0) ::close(next);
}

// Gives the model a full-sensor image with the first pixel format, but only when the model reports
// no width and no height yet. A preset geometry is never overwritten.
void SimGigeCamera::PresetGeometry() {
  // An unknown sensor (zero maxWidth) or one without pixel formats leaves the model untouched.
  if (mSensor.maxWidth == 0 || mSensor.pixelFormats.empty()) return;
  if (mModel->FpgaRegister(FPGA_REG_WIDTH) != 0 || mModel->FpgaRegister(FPGA_REG_HEIGHT) != 0) return;
  mModel->SetFpgaRegister(FPGA_REG_WIDTH, mSensor.maxWidth);
  mModel->SetFpgaRegister(FPGA_REG_HEIGHT, mSensor.maxHeight);
  mModel->SetFpgaRegister(FPGA_REG_PIXEL_FORMAT, mSensor.pixelFormats.front());
}

// Binds a UDP socket to ip on mPort. The first socket goes straight into mSocket, and later ones
// wait in mNextSocket. Returns false if socket() or bind() fails.
bool SimGigeCamera::BindControlSocket(uint32_t ip) {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  int one = 1;
  // SO_BROADCAST lets SendFrom answer a host that has no address yet, by sending to the limited
  // broadcast address.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
  // The camera may be moved to an address no interface holds yet.
  setsockopt(s, IPPROTO_IP, IP_FREEBIND, &one, sizeof(one));
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(mPort);
  a.sin_addr.s_addr = ip;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(s);
    return false;
  }
  // With no socket yet (construction), there is no serving thread to race with.
  if (mSocket.load() < 0) {
    mSocket.store(s);
  } else {
    // The serving thread swaps it in; it alone closes the socket it polls.
    const int old = mNextSocket.exchange(s);
    // A socket that was never swapped in is replaced by the newer one and closed here.
    if (old >= 0) ::close(old);
  }
  return true;
}

// Runs until a stop is requested. The 20 ms poll timeout bounds how long a stop request or a
// privilege expiry can go unnoticed.
void SimGigeCamera::Serve(std::stop_token stop) {
  uint8_t buffer[2048];
  while (!stop.stop_requested()) {
    // A socket bound by a FORCEIP is swapped in here, and the old one is closed by this thread
    // alone, so it is never closed while it is being polled.
    const int next = mNextSocket.exchange(-1);
    if (next >= 0) ::close(mSocket.exchange(next));
    const int s = mSocket.load();
    pollfd p = {s, POLLIN, 0};
    const int ready = ::poll(&p, 1, 20);
    {
      std::lock_guard<std::mutex> lock(mMutex);
      // Runs on every pass, even when nothing arrived, so a controller that went silent loses its
      // privilege without needing traffic.
      ExpirePrivilegeLocked();
    }
    // A timeout (0) or an error (negative) just loops again.
    if (ready <= 0) continue;
    sockaddr_in from = {};
    socklen_t fromLength = sizeof(from);
    const ssize_t got =
        ::recvfrom(s, buffer, sizeof(buffer), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // MSG_DONTWAIT keeps a readiness report that turns out empty from blocking the loop.
    if (got <= 0) continue;
    HandleControl(buffer, static_cast<size_t>(got), from.sin_addr.s_addr, ntohs(from.sin_port));
  }
}

uint32_t SimGigeCamera::CurrentIp() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mConfig.ip;
}

// Builds the same bytes as a discovery acknowledge's payload and copies them into the struct under
// the lock.
DiscoveryAck SimGigeCamera::CurrentAck() const {
  std::lock_guard<std::mutex> lock(mMutex);
  DiscoveryAck ack;
  const auto bytes = DiscoveryReplyLocked();
  std::memcpy(&ack, bytes.data(), sizeof(ack));
  return ack;
}

// Replaces the fault script and restarts the request count, so the next control request is number
// 1 for the f.request matches in HandleControl. Any silence in effect ends.
void SimGigeCamera::ScriptFaults(std::vector<GigeFault> faults) {
  std::lock_guard<std::mutex> lock(mMutex);
  mFaults = std::move(faults);
  mSilentUntil = 0;
  mRequestCount = 0;
}

// Returns a copy, so callers can read it without holding the lock.
std::vector<SimGvcpRequest> SimGigeCamera::Requests() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return std::vector<SimGvcpRequest>(mRequests.begin(), mRequests.end());
}

// Bounded at kRequestLogEntries: once full, each new entry drops the oldest.
void SimGigeCamera::LogRequestLocked(SimGvcpRequest request) {
  // A camera that runs for days (the daemon) keeps only the latest requests.
  if (mRequests.size() >= kRequestLogEntries) mRequests.pop_front();
  mRequests.push_back(std::move(request));
}

void SimGigeCamera::ClearRequests() {
  std::lock_guard<std::mutex> lock(mMutex);
  mRequests.clear();
}

// Reads only the stored map. Values that RegisterValueLocked computes, such as the bootstrap IP
// words and the GenICam features, are not seen here and read 0 unless they were stored.
uint32_t SimGigeCamera::Register(uint32_t address) const {
  std::lock_guard<std::mutex> lock(mMutex);
  auto it = mRegisters.find(address);
  return it == mRegisters.end() ? 0 : it->second;
}

// Stores directly, with no privilege check and no stream side effects from OnStreamRegisterLocked.
void SimGigeCamera::SetRegister(uint32_t address, uint32_t value) {
  std::lock_guard<std::mutex> lock(mMutex);
  mRegisters[address] = value;
}

std::vector<uint8_t> SimGigeCamera::SensorClock() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mSensorClock;
}

// Last word received by VENDOR_CMD_1B, for tests to inspect.
uint32_t SimGigeCamera::Vendor1B() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mVendor1B;
}

// Counts executed vendor commands and PACKETRESEND requests. Commands refused for privilege are
// not counted.
uint32_t SimGigeCamera::VendorCount(uint16_t command) const {
  std::lock_guard<std::mutex> lock(mMutex);
  auto it = mVendorCounts.find(command);
  return it == mVendorCounts.end() ? 0 : it->second;
}

// Number of well-formed link-test data packets since the last VENDOR_CMD_LINK_TEST_START.
uint32_t SimGigeCamera::LinkTestCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mLinkTestCount;
}

// ---------------------------------------------------------------- wire

std::vector<uint8_t> SimGigeCamera::Encode(uint16_t status, uint16_t answer, uint16_t ackId,
                                           const std::vector<uint8_t>& data, uint16_t claimedExtra) const {
  // claimedExtra inflates the header's length field past the bytes actually sent. It is nonzero
  // only for the kLyingLength fault, so with 8 data bytes and a claim of 4, the header says 12.
  std::vector<uint8_t> d(kGvcpHeaderBytes + data.size());
  WriteAckHeader(d.data(), {status, answer, static_cast<uint16_t>(data.size() + claimedExtra), ackId});
  if (!data.empty()) std::memcpy(d.data() + kGvcpHeaderBytes, data.data(), data.size());
  return d;
}

// Errors from sendto are ignored. A lost answer looks like a lost datagram to the client.
void SimGigeCamera::SendFrom(int socket, const std::vector<uint8_t>& datagram, uint32_t ip, uint16_t port) {
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  // A host without an address of its own can only be answered by broadcast.
  to.sin_addr.s_addr = ip == 0 ? htonl(INADDR_BROADCAST) : ip;
  ::sendto(socket, datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

// Fills a DiscoveryAck from the configuration. The caller must hold mMutex.
std::vector<uint8_t> SimGigeCamera::DiscoveryReplyLocked() const {
  DiscoveryAck a = {};
  a.SetSpecVersion(mConfig.specMajor, mConfig.specMinor);
  a.SetMac(mConfig.mac);
  PutBe32(a.mIpConfigOptions, 0x7);
  // These values must match what RegisterValueLocked reports for the bootstrap IP configuration
  // words, so discovery and READREG agree.
  a.SetIpConfigCurrent(mConfig.persistentIp ? 0x1 : 0x4);
  a.SetCurrentIp(mConfig.ip);
  a.SetSubnetMask(mConfig.mask);
  a.SetGateway(mConfig.gateway);
  SetFieldText(a.mManufacturer, sizeof(a.mManufacturer), mConfig.manufacturer.c_str());
  SetFieldText(a.mModelName, sizeof(a.mModelName), mConfig.modelName.c_str());
  SetFieldText(a.mDeviceVersion, sizeof(a.mDeviceVersion), mConfig.deviceVersion.c_str());
  a.mLinkCode = mConfig.linkCode;
  auto ccp = mRegisters.find(REG_CCP);
  // The device status byte reports the low two bits of the control-channel privilege register, or
  // 0 if nothing ever wrote it.
  a.mStatus = static_cast<uint8_t>(ccp == mRegisters.end() ? 0 : ccp->second & 3);
  a.mAppRunning = mConfig.appRunning;
  SetFieldText(a.mSeriesName, sizeof(a.mSeriesName), mConfig.seriesName.c_str());
  a.SetSensorType(mModel->Identity().sensorType);
  a.SetCameraType(mConfig.cameraType);
  a.SetVersionWords(mConfig.versionA, mConfig.versionB);
  SetFieldText(a.mSerialNumber, sizeof(a.mSerialNumber), mConfig.serialNumber.c_str());
  SetFieldText(a.mUserName, sizeof(a.mUserName), mConfig.userName.c_str());
  std::vector<uint8_t> bytes(sizeof(a));
  std::memcpy(bytes.data(), &a, sizeof(a));
  return bytes;
}

// ---------------------------------------------------------------- broadcast

void SimGigeCamera::HandleBroadcast(const uint8_t* data, size_t length, uint32_t fromIp, uint16_t fromPort) {
  GvcpCommandHeader h;
  // A datagram too short for a header, or otherwise rejected by ReadCommandHeader, is ignored
  // without a log entry.
  if (!ReadCommandHeader(data, length, &h)) return;
  const uint8_t* payload = data + kGvcpHeaderBytes;
  // The payload length is the smaller of the claimed length and the bytes actually received, so a
  // lying header cannot read past the buffer.
  const size_t payloadLength = std::min<size_t>(h.length, length - kGvcpHeaderBytes);
  std::vector<uint8_t> reply;
  int socket;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Broadcasts are logged with request number 0 and do not advance mRequestCount, so scripted
    // faults never apply to them.
    LogRequestLocked({0, h.flags, h.command, h.requestId, std::vector<uint8_t>(payload, payload + payloadLength),
                      fromIp, fromPort});
    if (h.command == GVCP_DISCOVERY_CMD) {
      reply = Encode(GVCP_STATUS_SUCCESS, GVCP_DISCOVERY_ACK, h.requestId, DiscoveryReplyLocked());
    } else if (h.command == GVCP_FORCEIP_CMD) {
      // A FORCEIP whose MAC does not match, or that fails to take effect, gets no answer at all.
      if (!ApplyForceIp(payload, payloadLength)) return;
      reply = Encode(GVCP_STATUS_SUCCESS, GVCP_FORCEIP_ACK, h.requestId, {});
    } else {
      return;
    }
    // A pending socket is preferred, so the FORCEIP acknowledge leaves from the newly bound
    // address.
    const int next = mNextSocket.load();
    socket = next >= 0 ? next : mSocket.load();
  }
  // The datagram goes out after the lock is released, and only if the sender asked for an
  // acknowledge.
  if ((h.flags & kGvcpFlagAckRequired) != 0) SendFrom(socket, reply, fromIp, fromPort);
}

// Applies a FORCEIP to this camera only if the payload parses and its MAC matches. The caller must
// hold mMutex. Returns whether the new address took effect.
bool SimGigeCamera::ApplyForceIp(const uint8_t* payload, size_t length) {
  ForceIpRequest r;
  if (!ParseForceIpPayload(payload, length, &r) || std::memcmp(r.mac, mConfig.mac, 6) != 0) return false;
  // The whole configuration is kept so that a failed move of the host-interface address can be
  // rolled back.
  const SimGigeCameraConfig previous = mConfig;
  const uint32_t before = mConfig.ip;
  if (r.ip != 0) {
    mConfig.ip = r.ip;
    mConfig.mask = r.mask;
    mConfig.gateway = r.gateway;
    mConfig.persistentIp = true;
  } else {
    // Zero addresses: back to the address the camera configures by itself.
    mConfig.ip = mAutomaticIp;
    mConfig.persistentIp = false;
  }
  // Only when the address changes and a link interface is configured: the host interface's address
  // is moved first, and the camera stays put if that fails.
  if (mConfig.ip != before && !mConfig.linkInterface.empty() &&
      !MoveLinkAddress(mConfig.linkInterface, before, previous.mask, mConfig.ip, mConfig.mask)) {
    mConfig = previous;  // the camera stays where it was
    return false;
  }
  // Rebinding on the new address queues the socket for the serving thread. The stream's source
  // address follows only after that succeeds.
  if (mConfig.ip != before && !BindControlSocket(mConfig.ip)) return false;
  if (mConfig.ip != before && mStream) mStream->SetSourceIp(mConfig.ip);
  return true;
}

// ---------------------------------------------------------------- control channel

void SimGigeCamera::HandleControl(const uint8_t* data, size_t length, uint32_t fromIp, uint16_t fromPort) {
  GvcpCommandHeader h;
  if (!ReadCommandHeader(data, length, &h)) return;
  const uint8_t* payload = data + kGvcpHeaderBytes;
  const size_t available = length - kGvcpHeaderBytes;
  // A header that claims more payload than arrived is still logged with the bytes present, but it
  // is answered with INVALID_PARAMETER below.
  const bool lengthOk = h.length <= available;
  const size_t payloadLength = lengthOk ? h.length : available;

  // One datagram to send after the lock is released, with an optional delay and a flag to send it
  // from a different source socket.
  struct Outgoing {
    std::vector<uint8_t> datagram;
    uint32_t delayMs = 0;
    bool wrongSender = false;
  };
  std::vector<Outgoing> out;
  uint32_t wrongCodeMs = 0;
  std::vector<uint8_t> wrongCode;
  int socket;
  {
    std::unique_lock<std::mutex> lock(mMutex);
    // Every control datagram, including a silenced or dropped one, takes the next request number,
    // and that number selects the scripted faults.
    const uint32_t number = ++mRequestCount;
    LogRequestLocked({number, h.flags, h.command, h.requestId, std::vector<uint8_t>(payload, payload + payloadLength),
                      fromIp, fromPort});
    // Answers leave from the socket in use now, even if a rebind is pending.
    socket = mSocket.load();
    // Inside a silence window the request is logged but neither carried out nor answered.
    if (number <= mSilentUntil) return;
    std::vector<GigeFault> faults;
    for (const GigeFault& f : mFaults) {
      if (f.request == number) faults.push_back(f);
    }
    auto has = [&](GigeFault::Kind k, uint32_t* value = nullptr) {
      for (const GigeFault& f : faults) {
        if (f.kind != k) continue;
        if (value) *value = f.value;
        return true;
      }
      return false;
    };
    uint32_t value = 0;
    if (has(GigeFault::kSilence, &value)) {
      // A value of 0 silences for good. Otherwise the window covers value requests including this
      // one: a value of 3 at request 5 leaves requests 5, 6 and 7 unanswered.
      mSilentUntil = value == 0 ? UINT32_MAX : number + value - 1;
      return;
    }
    // Drop loses only this request. It is not executed, so a retry with the same id is carried out
    // fresh.
    if (has(GigeFault::kDrop)) return;

    // Expiry is checked before the sender is refreshed, so a controller that comes back after its
    // timeout finds its privilege gone.
    ExpirePrivilegeLocked();
    if (mControllerPort != 0 && fromIp == mControllerIp && fromPort == mControllerPort) {
      mControllerSeenMs = qz::NowMs();
    }
    const uint64_t host = HostKey(fromIp, fromPort);
    auto last = mLastAnswers.find(host);
    const bool wantsAck = (h.flags & kGvcpFlagAckRequired) != 0;
    // Only a retry from the same host and port with the same nonzero id that wants an acknowledge
    // gets the cached datagram. An id of 0 is always executed.
    if (wantsAck && h.requestId != 0 && last != mLastAnswers.end() && last->second.requestId == h.requestId) {
      // A retry of a request already carried out: answer again, do not repeat it.
      Outgoing o{last->second.datagram};
      has(GigeFault::kDelay, &o.delayMs);
      o.wrongSender = has(GigeFault::kWrongSender);
      out.push_back(o);
    } else {
      const uint16_t answer = AnswerFor(h.command);
      Reply r;
      // A scripted NAK replaces execution entirely. The command has no effect and is answered with
      // the given status.
      if (has(GigeFault::kNak, &value)) {
        r.status = static_cast<uint16_t>(value);
        r.answer = answer;
      } else if (!lengthOk) {
        r.status = GVCP_STATUS_INVALID_PARAMETER;
        r.answer = answer;
      } else if (h.command == GVCP_WRITEREG_CMD && has(GigeFault::kPartialWrite, &value)) {
        const size_t cut = std::min<size_t>(payloadLength, static_cast<size_t>(value) * 8);
        if (cut > 0) {
          r = Execute(h.command, payload, cut, fromIp, fromPort);
        } else {
          // A cut of zero answers as a successful WRITEREG that wrote nothing, without touching
          // any register.
          r.answer = GVCP_WRITEREG_ACK;
          r.data.assign(kWriteRegAckBytes, 0);
        }
      } else {
        r = Execute(h.command, payload, payloadLength, fromIp, fromPort);
      }
      // A register list with pauses: every pause is waited out without the lock, so
      // broadcasts and the other threads go on meanwhile.
      while (r.pauseMs > 0) {
        lock.unlock();
        const bool goOn = PauseMs(r.pauseMs);
        lock.lock();
        if (!goOn) return;
        RunRegisterList(h.command, payload, payloadLength, r.resumeAt, &r);
      }
      // The command has already taken effect here, so a request without the acknowledge flag, or
      // one whose handler chose silence (a failed FORCEIP, a PACKETRESEND), returns with nothing
      // to send and nothing cached.
      if (!wantsAck || !r.send) return;
      // A short reply removes value bytes from the end of the data, leaving nothing if value
      // exceeds the data. A long reply pads with 0xEE bytes.
      if (has(GigeFault::kShortReply, &value)) r.data.resize(r.data.size() > value ? r.data.size() - value : 0);
      if (has(GigeFault::kLongReply, &value)) r.data.resize(r.data.size() + value, 0xEE);
      uint32_t claimed = 0;
      // claimed stays 0 unless a kLyingLength fault supplies it.
      has(GigeFault::kLyingLength, &claimed);
      const std::vector<uint8_t> datagram =
          Encode(r.status, r.answer, h.requestId, r.data, static_cast<uint16_t>(claimed));
      // One answer per host and port; hosts come and go, so the table is bounded too.
      if (mLastAnswers.size() >= kLastAnswerHosts && mLastAnswers.count(host) == 0) {
        mLastAnswers.erase(mLastAnswers.begin());
      }
      mLastAnswers[host] = {h.requestId, datagram};
      if (has(GigeFault::kStaleAcks, &value)) {
        for (uint32_t i = 0; i < value; ++i) {
          // Stale acknowledges carry the previous request id, which wraps from 0 to 0xFFFF as a
          // 16-bit value. They are queued ahead of the real answer.
          out.push_back({Encode(GVCP_STATUS_SUCCESS, r.answer, static_cast<uint16_t>(h.requestId - 1), r.data)});
        }
      }
      if (has(GigeFault::kWrongCodeAcks, &value)) {
        // The right acknowledge follows the burst.
        wrongCodeMs = value;
        wrongCode = Encode(GVCP_STATUS_SUCCESS, static_cast<uint16_t>(r.answer ^ 0x0100), h.requestId, {});
      }
      Outgoing o{datagram};
      has(GigeFault::kDelay, &o.delayMs);
      o.wrongSender = has(GigeFault::kWrongSender);
      out.push_back(o);
    }
  }
  // Waits and sends happen outside the camera's lock so broadcasts are still served.
  for (uint32_t waited = 0; waited < wrongCodeMs; waited += kWrongCodeIntervalMs) {
    SendFrom(socket, wrongCode, fromIp, fromPort);
    RealSleepMs(kWrongCodeIntervalMs);
  }
  for (const Outgoing& o : out) {
    if (o.delayMs > 0) RealSleepMs(o.delayMs);
    if (!o.wrongSender) {
      SendFrom(socket, o.datagram, fromIp, fromPort);
      continue;
    }
    // A wrong sender answers from a fresh socket bound to the camera's address with port 0, so the
    // kernel picks another source port. If socket() or bind() fails, the answer is dropped.
    int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = CurrentIp();
    if (other >= 0 && ::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
      SendFrom(other, o.datagram, fromIp, fromPort);
    }
    if (other >= 0) ::close(other);
  }
}

// Dispatches one command with the lock held and returns the status, answer code and data to send.
SimGigeCamera::Reply SimGigeCamera::Execute(uint16_t command, const uint8_t* payload, size_t length, uint32_t fromIp,
                                            uint16_t fromPort) {
  Reply r;
  r.answer = AnswerFor(command);
  switch (command) {
    case GVCP_DISCOVERY_CMD:
      r.data = DiscoveryReplyLocked();
      return r;
    case GVCP_FORCEIP_CMD:
      // A FORCEIP over unicast follows the same rule as a broadcast one: when it fails, it is not
      // answered.
      if (!ApplyForceIp(payload, length)) r.send = false;
      return r;
    case GVCP_READREG_CMD:
      return ReadRegisters(payload, length);
    case GVCP_WRITEREG_CMD:
      return WriteRegisters(payload, length, fromIp, fromPort);
    case GVCP_READMEM_CMD:
      return ReadMemory(payload, length);
    case kWriteMemCommand:
      return WriteMemory(payload, length, fromIp, fromPort);
    case GVCP_PACKETRESEND_CMD: {
      // PACKETRESEND is never acknowledged. Its count is kept with the vendor commands so tests
      // can see how many resends arrived, parsed or not.
      ++mVendorCounts[command];
      r.send = false;
      PacketResendRequest resend;
      if (mStream && ParsePacketResendPayload(payload, length, &resend)) {
        mStream->Resend(resend.blockId, resend.firstPacket, resend.lastPacket);
      }
      return r;
    }
    default:
      break;
  }
  // Unknown standard commands, and vendor codes that FindVendorCommand does not list, are answered
  // NOT_IMPLEMENTED before any privilege check.
  if (command < 0x8000 || FindVendorCommand(command) == nullptr) {
    r.status = GVCP_STATUS_NOT_IMPLEMENTED;
    return r;
  }
  // A vendor command from anyone other than the privilege holder is refused while privilege is
  // held. Nothing is counted in that case.
  if (HeldByOtherLocked(fromIp, fromPort)) {
    r.status = GVCP_STATUS_ACCESS_DENIED;
    return r;
  }
  ++mVendorCounts[command];
  return ExecuteVendor(command, payload, length);
}

// ---------------------------------------------------------------- privilege

bool SimGigeCamera::HeldByOtherLocked(uint32_t ip, uint16_t port) {
  // A controller port of 0 means nobody holds privilege, so every host may act.
  return mControllerPort != 0 && (ip != mControllerIp || port != mControllerPort);
}

void SimGigeCamera::ExpirePrivilegeLocked() {
  if (mControllerPort == 0) return;
  // A heartbeat timeout of 0 disables expiry. Otherwise privilege ends once the time since the
  // controller was last seen exceeds the timeout, and REG_CCP is cleared with it.
  const uint32_t timeout = mRegisters[REG_HEARTBEAT_TIMEOUT];
  if (timeout == 0 || qz::NowMs() - mControllerSeenMs <= timeout) return;
  mControllerIp = 0;
  mControllerPort = 0;
  mRegisters[REG_CCP] = 0;
}

// ---------------------------------------------------------------- stream channel

void SimGigeCamera::UpdateStreamDestinationLocked() {
  // Only the low 16 bits of SCP0 hold the port. SCDA0 is stored host-ordered as the client wrote
  // it and is converted to network order for the stream.
  const uint32_t port = mRegisters[REG_SCP0] & 0xFFFF;
  const uint32_t da = mRegisters[REG_SCDA0];
  // The register holds the destination's address, as on any GigE Vision camera; all
  // ones is the limited broadcast. A simulated camera never floods a link: to a
  // broadcast destination it sends nothing.
  const uint32_t ip = da == 0 || da == 0xFFFFFFFF ? 0 : htonl(da);
  // An address of 0 here means the stream has nowhere to send.
  mStream->SetDestination(ip, static_cast<uint16_t>(port));
  // Without start and stop registers, acquisition runs exactly while both a port and a usable
  // address are set.
  if ((mConfig.streamCapability & kSccStartStopRegisters) == 0) mStream->SetAcquisition(port != 0 && ip != 0);
}

void SimGigeCamera::OnStreamRegisterLocked(uint32_t address, uint32_t value) {
  // Does nothing before the stream exists.
  if (!mStream) return;
  switch (address) {
    case REG_SCP0:
    case REG_SCDA0:
      UpdateStreamDestinationLocked();
      break;
    case REG_SCPS0:
      // Fires only when every bit of kScpsFireTestPacket is set. The packet size is taken from the
      // low 16 bits in both branches.
      if ((value & kScpsFireTestPacket) == kScpsFireTestPacket) {
        mStream->FireTestPacket(value & 0xFFFF);
        // The fire bit clears itself once the packet is out, so that the next
        // read-modify-write of the register does not fire again.
        mRegisters[REG_SCPS0] = value & ~kScpsFireBit;
      } else {
        mStream->SetPacketSize(value & 0xFFFF);
      }
      break;
    case REG_ACQUISITION_START:
      // Only bit 0 of the start or stop register acts. Writing 0 is stored but changes nothing.
      if ((value & 1) != 0) mStream->SetAcquisition(true);
      break;
    case REG_ACQUISITION_STOP:
      if ((value & 1) != 0) mStream->SetAcquisition(false);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- registers and memory

SimGigeCamera::Reply SimGigeCamera::ReadRegisters(const uint8_t* payload, size_t length) {
  Reply r;
  r.answer = GVCP_READREG_ACK;
  // The payload must be a nonempty run of whole 4-byte addresses. Each address gets one big-endian
  // value in the same order, and unknown addresses read 0.
  if (length == 0 || length % 4 != 0) {
    r.status = GVCP_STATUS_INVALID_PARAMETER;
    return r;
  }
  for (size_t i = 0; i < length; i += 4) {
    const uint32_t value = RegisterValueLocked(GetBe32(payload + i));
    r.data.resize(r.data.size() + 4);
    PutBe32(r.data.data() + r.data.size() - 4, value);
  }
  return r;
}

namespace {

// Narrows to single precision and returns its raw bits, the form GenICam float registers carry.
uint32_t FloatBits(double value) {
  const float f = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}

// Inverse of FloatBits: the bits are read as a float and widened to double.
double BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof(f));
  return f;
}

}  // namespace

// Computes the value a client sees at an address. Bootstrap words come from the configuration,
// GenICam features come from the FPGA map or the model, and any other address comes from
// mRegisters. The caller must hold mMutex.
uint32_t SimGigeCamera::RegisterValueLocked(uint32_t address) {
  switch (address) {
    case kBootstrapVersion: return static_cast<uint32_t>(mConfig.specMajor) << 16 | mConfig.specMinor;
    // The MAC splits as two bytes in the high word and four in the low word, both big-endian.
    case kBootstrapMacHigh: return GetBe16(mConfig.mac);
    case kBootstrapMacLow: return GetBe32(mConfig.mac + 2);
    case kBootstrapIpConfigOptions: return 0x7;
    case kBootstrapIpConfigCurrent: return mConfig.persistentIp ? 1 : 4;
    // The configuration keeps addresses in network order, and registers report them in host order.
    case kBootstrapCurrentIp: return ntohl(mConfig.ip);
    case kBootstrapSubnetMask: return ntohl(mConfig.mask);
    case kBootstrapGateway: return ntohl(mConfig.gateway);
    case GENICAM_REG_WIDTH: return ReadGigeFpga(FPGA_REG_WIDTH);
    case GENICAM_REG_HEIGHT: return ReadGigeFpga(FPGA_REG_HEIGHT);
    case GENICAM_REG_PIXEL_FORMAT: return ReadGigeFpga(FPGA_REG_PIXEL_FORMAT);
    case GENICAM_REG_PAYLOAD_SIZE: return PayloadSizeLocked();
    // The window start packs X in its low 16 bits and Y in its high 16 bits.
    case GENICAM_REG_OFFSET_X: return ReadGigeFpga(FPGA_REG_WINDOW_START) & 0xFFFF;
    case GENICAM_REG_OFFSET_Y: return ReadGigeFpga(FPGA_REG_WINDOW_START) >> 16;
    // A sensor with no known maximum reports 0xFFFF, so geometry checks have a bound to test
    // against.
    case GENICAM_REG_WIDTH_MAX: return mSensor.maxWidth != 0 ? mSensor.maxWidth : 0xFFFF;
    case GENICAM_REG_HEIGHT_MAX: return mSensor.maxHeight != 0 ? mSensor.maxHeight : 0xFFFF;
    case GENICAM_REG_EXPOSURE_TIME: {
      double us = 0;
      mModel->Exposure(&us, nullptr);
      return FloatBits(us);
    }
    case GENICAM_REG_GAIN: {
      double db = 0;
      mModel->Exposure(nullptr, &db);
      return FloatBits(db);
    }
    case GENICAM_REG_ACQUISITION_MODE:
    case GENICAM_REG_TL_PARAMS_LOCKED:
      // These two features exist only in mGenicamRegs, and an unwritten one reads 0.
      return mGenicamRegs[address];
    default: {
      auto it = mRegisters.find(address);
      return it == mRegisters.end() ? 0 : it->second;
    }
  }
}

uint16_t SimGigeCamera::WriteGenicamLocked(uint32_t address, uint32_t value) {
  // All current geometry is read before the switch, so each check sees the values as they were
  // before this write.
  const bool locked = mGenicamRegs[GENICAM_REG_TL_PARAMS_LOCKED] != 0;
  const uint32_t maxWidth = RegisterValueLocked(GENICAM_REG_WIDTH_MAX);
  const uint32_t maxHeight = RegisterValueLocked(GENICAM_REG_HEIGHT_MAX);
  const uint32_t start = ReadGigeFpga(FPGA_REG_WINDOW_START);
  const uint32_t x = start & 0xFFFF, y = start >> 16;
  const uint32_t width = ReadGigeFpga(FPGA_REG_WIDTH), height = ReadGigeFpga(FPGA_REG_HEIGHT);
  switch (address) {
    case GENICAM_REG_WIDTH:
    case GENICAM_REG_HEIGHT:
    case GENICAM_REG_OFFSET_X:
    case GENICAM_REG_OFFSET_Y:
    case GENICAM_REG_PIXEL_FORMAT: {
      // While a client streams with its parameters locked, the image stays as it is.
      if (locked) return GVCP_STATUS_ACCESS_DENIED;
      bool fits = false;
      // Sums are formed in 64 bits so a huge value cannot wrap past the bound. For example, with X
      // at 100 and a maximum width of 1280, a width of 1200 fails because 1300 exceeds 1280.
      if (address == GENICAM_REG_WIDTH) fits = value >= kGenicamMinSide && uint64_t{x} + value <= maxWidth;
      if (address == GENICAM_REG_HEIGHT) fits = value >= kGenicamMinSide && uint64_t{y} + value <= maxHeight;
      if (address == GENICAM_REG_OFFSET_X) fits = uint64_t{value} + width <= maxWidth;
      if (address == GENICAM_REG_OFFSET_Y) fits = uint64_t{value} + height <= maxHeight;
      if (address == GENICAM_REG_PIXEL_FORMAT) {
        fits = std::find(mSensor.pixelFormats.begin(), mSensor.pixelFormats.end(), value) != mSensor.pixelFormats.end();
      }
      // A rejected value leaves every FPGA register untouched.
      if (!fits) return GVCP_STATUS_INVALID_PARAMETER;
      if (address == GENICAM_REG_WIDTH) WriteGigeFpga(FPGA_REG_WIDTH, value);
      if (address == GENICAM_REG_HEIGHT) WriteGigeFpga(FPGA_REG_HEIGHT, value);
      if (address == GENICAM_REG_OFFSET_X) WriteGigeFpga(FPGA_REG_WINDOW_START, y << 16 | value);
      if (address == GENICAM_REG_OFFSET_Y) WriteGigeFpga(FPGA_REG_WINDOW_START, value << 16 | x);
      if (address == GENICAM_REG_PIXEL_FORMAT) WriteGigeFpga(FPGA_REG_PIXEL_FORMAT, value);
      // The frame's size follows from the new geometry.
      WriteGigeFpga(FPGA_REG_FRAME_BYTES, 0);
      return GVCP_STATUS_SUCCESS;
    }
    case GENICAM_REG_ACQUISITION_MODE:
      // The mode value is checked before the lock, so a bad mode reads INVALID_PARAMETER even
      // while locked. Single frame limits the stream to one frame, and continuous sets the limit
      // to 0.
      if (value != kAcquisitionContinuous && value != kAcquisitionSingleFrame) return GVCP_STATUS_INVALID_PARAMETER;
      if (locked) return GVCP_STATUS_ACCESS_DENIED;
      mGenicamRegs[address] = value;
      mStream->SetFrameLimit(value == kAcquisitionSingleFrame ? 1 : 0);
      return GVCP_STATUS_SUCCESS;
    case GENICAM_REG_TL_PARAMS_LOCKED:
      // Only 0 or 1 is accepted. The lock itself is never refused, so a client can always unlock.
      if (value > 1) return GVCP_STATUS_INVALID_PARAMETER;
      mGenicamRegs[address] = value;
      return GVCP_STATUS_SUCCESS;
    case GENICAM_REG_EXPOSURE_TIME:
    case GENICAM_REG_GAIN: {
      const double wanted = BitsFloat(value);
      double us = 0, db = 0;
      mModel->Exposure(&us, &db);
      if (address == GENICAM_REG_EXPOSURE_TIME) {
        // The test is written negated so that a NaN, which fails every comparison, is rejected
        // too.
        if (!(wanted >= kGenicamExposureMinUs && wanted <= kGenicamExposureMaxUs)) return GVCP_STATUS_INVALID_PARAMETER;
        us = wanted;
      } else {
        if (!(wanted >= 0.0 && wanted <= kGenicamGainMaxDb)) return GVCP_STATUS_INVALID_PARAMETER;
        db = wanted;
      }
      mModel->SetExposure(us, db);
      return GVCP_STATUS_SUCCESS;
    }
    case GENICAM_REG_PAYLOAD_SIZE:
    case GENICAM_REG_WIDTH_MAX:
    case GENICAM_REG_HEIGHT_MAX:
    case kBootstrapStreamChannels:
    case kBootstrapMessageChannels:
    case kBootstrapNetworkInterfaces:
    case kBootstrapTimestampTickHigh:
    case kBootstrapTimestampTickLow:
      // These read-only words are answered WRITE_PROTECT rather than stored.
      return GVCP_STATUS_WRITE_PROTECT;
    default:
      return GVCP_STATUS_INVALID_ADDRESS;  // not one of the standard features' registers
  }
}

uint16_t SimGigeCamera::WriteRegisterLocked(uint32_t address, uint32_t value, uint32_t fromIp, uint16_t fromPort) {
  // Every write from a host other than the privilege holder is refused while privilege is held,
  // including a write to REG_CCP.
  if (HeldByOtherLocked(fromIp, fromPort)) return GVCP_STATUS_ACCESS_DENIED;
  // The GenICam feature block and the read-only bootstrap words go to WriteGenicamLocked and never
  // reach mRegisters.
  if ((address >= GENICAM_REG_WIDTH && address <= GENICAM_REG_GAIN) || address == kBootstrapStreamChannels ||
      address == kBootstrapMessageChannels || address == kBootstrapNetworkInterfaces ||
      address == kBootstrapTimestampTickHigh || address == kBootstrapTimestampTickLow) {
    return WriteGenicamLocked(address, value);
  }
  if (address == REG_CCP) {
    // Nonzero low two bits claim privilege for the sender and start its heartbeat clock. Zero
    // releases it.
    if ((value & 3) != 0) {
      mControllerIp = fromIp;
      mControllerPort = fromPort;
      mControllerSeenMs = qz::NowMs();
    } else {
      mControllerIp = 0;
      mControllerPort = 0;
    }
  }
  // Any other address is stored as written, and then OnStreamRegisterLocked applies the stream
  // side effects.
  mRegisters[address] = value;
  OnStreamRegisterLocked(address, value);
  return GVCP_STATUS_SUCCESS;
}

SimGigeCamera::Reply SimGigeCamera::WriteRegisters(const uint8_t* payload, size_t length, uint32_t fromIp,
                                                   uint16_t fromPort) {
  Reply r;
  r.answer = GVCP_WRITEREG_ACK;
  std::vector<uint32_t> words;
  uint16_t written = 0;
  // The value at offset 2 of the acknowledge counts the pairs written before the first failure. A
  // bad payload answers INVALID_PARAMETER with a count of 0.
  if (!ParseWriteRegPayload(payload, length, &words)) {
    r.status = GVCP_STATUS_INVALID_PARAMETER;
  } else {
    for (size_t i = 0; i < words.size(); i += 2) {
      r.status = WriteRegisterLocked(words[i], words[i + 1], fromIp, fromPort);
      // Pairs after a failure are not attempted, so a partly applied list is visible only through
      // the count.
      if (r.status != GVCP_STATUS_SUCCESS) break;
      ++written;
    }
  }
  r.data.assign(kWriteRegAckBytes, 0);
  PutBe16(r.data.data() + 2, written);
  return r;
}

SimGigeCamera::Reply SimGigeCamera::ReadMemory(const uint8_t* payload, size_t length) {
  Reply r;
  r.answer = GVCP_READMEM_ACK;
  ReadMemRequest m;
  // A count of zero, or one above kReadMemMaxBytes, is refused before any data is built.
  if (!ParseReadMemPayload(payload, length, &m) || m.count == 0 || m.count > kReadMemMaxBytes) {
    r.status = GVCP_STATUS_INVALID_PARAMETER;
    return r;
  }
  // The answer begins by echoing the requested address, followed by count bytes.
  r.data.assign(kReadMemEchoBytes + m.count, 0);
  PutBe32(r.data.data(), m.address);
  for (uint32_t i = 0; i < m.count; ++i) {
    // Each byte is looked up separately, so a read may span several regions. The URL range comes
    // first, then the XML, the hardware version and the text fields, and last the registers.
    const uint32_t at = m.address + i;
    uint8_t byte = 0;
    if (at >= kGenicamFirstUrlAddress && at < kGenicamFirstUrlAddress + kGenicamUrlBytes) {
      const uint32_t k = at - kGenicamFirstUrlAddress;
      byte = k < mGenicamUrl.size() ? static_cast<uint8_t>(mGenicamUrl[k]) : 0;
    } else if (at >= kGenicamXmlAddress && at - kGenicamXmlAddress < mGenicamXml.size()) {
      byte = static_cast<uint8_t>(mGenicamXml[at - kGenicamXmlAddress]);
    } else if (at >= kHardwareVersionAddress && at < kHardwareVersionAddress + kHardwareVersionBytes) {
      const uint32_t k = at - kHardwareVersionAddress;
      byte = k < mConfig.hardwareVersion.size() ? static_cast<uint8_t>(mConfig.hardwareVersion[k]) : 0;
    } else {
      bool text = false;
      for (const MemoryText& t : kMemoryTexts) {
        if (at < t.address || at >= t.address + t.width) continue;
        // For a byte outside every text field, the register fallback picks its containing word.
        // For example, address 0x0025 reads word 0x0024 shifted right by 16, which gives the
        // second most significant byte.
        const std::string& field = mConfig.*(t.field);
        const uint32_t k = at - t.address;
        byte = k < field.size() ? static_cast<uint8_t>(field[k]) : 0;
        text = true;
      }
      // Everything else reads as the registers do, big-endian: clients read
      // features through memory as well as through READREG.
      if (!text) byte = static_cast<uint8_t>(RegisterValueLocked(at & ~3u) >> (8 * (3 - (at & 3))));
    }
    r.data[kReadMemEchoBytes + i] = byte;
  }
  return r;
}

SimGigeCamera::Reply SimGigeCamera::WriteMemory(const uint8_t* payload, size_t length, uint32_t fromIp,
                                                uint16_t fromPort) {
  // Address, then whole big-endian words, each written as WRITEREG writes it.
  Reply r;
  // The acknowledge's data is four bytes, with the number of bytes written at offset 2.
  r.answer = kWriteMemAck;
  r.data.assign(4, 0);
  // The payload must hold an address and at least one whole word, with at most kReadMemMaxBytes
  // data bytes. For example, 12 bytes carry two words.
  if (length < 8 || (length - 4) % 4 != 0 || length - 4 > kReadMemMaxBytes) {
    r.status = GVCP_STATUS_INVALID_PARAMETER;
    return r;
  }
  const uint32_t address = GetBe32(payload);
  // An address that is not a multiple of 4 is refused before anything is written.
  if (address % 4 != 0) {
    r.status = GVCP_STATUS_BAD_ALIGNMENT;
    return r;
  }
  uint16_t written = 0;
  for (size_t i = 4; i < length; i += 4) {
    r.status = WriteRegisterLocked(address + static_cast<uint32_t>(i - 4), GetBe32(payload + i), fromIp, fromPort);
    if (r.status != GVCP_STATUS_SUCCESS) break;
    // written counts bytes, 4 per word that succeeded, and stops at the first refused write.
    written = static_cast<uint16_t>(written + 4);
  }
  PutBe16(r.data.data() + 2, written);
  return r;
}

// ---------------------------------------------------------------- FPGA register map

uint32_t SimGigeCamera::PayloadSizeLocked() {
  // A nonzero frame-byte register overrides the computed size. WriteGenicamLocked zeroes it
  // whenever the geometry changes.
  const uint32_t bytes = ReadGigeFpga(FPGA_REG_FRAME_BYTES);
  if (bytes != 0) return bytes;
  const uint32_t format = ReadGigeFpga(FPGA_REG_PIXEL_FORMAT);
  // Bits per pixel come from bits 16 to 23 of the pixel format, with 0 treated as 8.
  const uint32_t bits = (format >> 16) & 0xFF;
  // The product is formed in 64 bits. For example, 640 by 480 at 12 bits gives 640*480*12/8 =
  // 460800 bytes.
  return static_cast<uint32_t>(static_cast<uint64_t>(ReadGigeFpga(FPGA_REG_WIDTH)) * ReadGigeFpga(FPGA_REG_HEIGHT) *
                               (bits != 0 ? bits : 8) / 8);
}

// Maps this camera's FPGA register numbers onto the model. Some numbers are redirected, and a few
// are kept in mLocalFpga instead.
uint32_t SimGigeCamera::ReadGigeFpga(uint32_t reg) {
  switch (reg) {
    // The version and input-level registers read the model's own registers. IO control reads
    // whichever register the model uses for trigger control.
    case FPGA_REG_VERSION: return mModel->ReadFpgaReg(kFpgaRegVersion);
    case FPGA_REG_IO_CONTROL: return mModel->FpgaRegister(mModel->TriggerControlRegister());
    case FPGA_REG_INPUT_LEVEL: return mModel->ReadFpgaReg(kFpgaRegInputLevel);
    default: break;
  }
  // Numbers the model gives a meaning of its own are plain registers on this camera.
  if (reg == mModel->TriggerControlRegister() || reg == kFpgaRegCooler || (reg >= 128 && reg <= 131)) {
    // Kept locally and read as 0 until written, so the model's own meanings of these numbers are
    // never touched.
    return mLocalFpga[reg];
  }
  return mModel->ReadFpgaReg(reg);
}

void SimGigeCamera::WriteGigeFpga(uint32_t reg, uint32_t value) {
  switch (reg) {
    case FPGA_REG_VERSION:
    case FPGA_REG_INPUT_LEVEL:
      // Writes to the version and input-level registers are ignored.
      return;  // read-only
    case FPGA_REG_IO_CONTROL:
      // Only the low 16 bits of an IO-control write reach the model's trigger-control register.
      mModel->WriteFpgaReg(mModel->TriggerControlRegister(), value & 0xFFFF);
      return;
    default:
      break;
  }
  if (reg == mModel->TriggerControlRegister() || reg == kFpgaRegCooler || (reg >= 128 && reg <= 131)) {
    // Mirrors the read side: these numbers are stored in mLocalFpga and never passed to the model.
    mLocalFpga[reg] = value;
    return;
  }
  mModel->WriteFpgaReg(reg, value);
}

// ---------------------------------------------------------------- vendor commands

void SimGigeCamera::RunRegisterList(uint16_t command, const uint8_t* p, size_t n, size_t from, Reply* r) {
  // Sensor lists: {16-bit register, 16-bit value} after a 2-byte prefix; FPGA lists:
  // {32-bit register, 32-bit value}. A pause entry ends this step: the serving thread
  // waits outside the camera's lock and then goes on from the next entry.
  r->pauseMs = 0;
  r->resumeAt = 0;
  // VENDOR_CMD_BUS_WRITE is the only sensor list. Every other caller passes an FPGA list.
  const bool sensor = command == VENDOR_CMD_BUS_WRITE;
  const size_t step = sensor ? 4 : 8;
  // A trailing partial entry is ignored, because the loop runs only while a whole step remains.
  for (size_t i = from; i + step <= n; i += step) {
    const uint32_t reg = sensor ? GetBe16(p + i) : GetBe32(p + i);
    const uint32_t value = sensor ? GetBe16(p + i + 2) : GetBe32(p + i + 4);
    if (reg == (sensor ? uint32_t{kRegisterPause} : kFpgaPauseRegister)) {
      // A pause of 0 is skipped, and the list goes on without returning.
      if (value == 0) continue;
      r->pauseMs = value;
      // For example, in an FPGA list of a write, a 50 ms pause and a write, the first call writes
      // entry 0 and stops with pauseMs 50 and resumeAt 16. The next call writes the last entry and
      // leaves pauseMs at 0.
      r->resumeAt = i + step;
      return;
    }
    if (sensor) {
      mModel->WriteSensorReg(static_cast<uint16_t>(reg), static_cast<uint16_t>(value));
    } else {
      WriteGigeFpga(reg, value);
    }
  }
}

// Returns false once the camera is stopping, and HandleControl then leaves without answering.
bool SimGigeCamera::PauseMs(uint32_t ms) {
  // Under a test's clock the pause is only recorded, as every wait of the stack is.
  if (&qz::CurrentClock() != &qz::SystemClock()) {
    // The test clock is asked to sleep, and only then is the stop flag read.
    qz::SleepMs(ms);
    return !mStopping.load();
  }
  // The camera really pauses before going on, and lets go when it is shut down.
  constexpr uint32_t kSliceMs = 10;
  // Sleeps in slices of at most 10 ms so shutdown is noticed promptly. For example, 25 ms is slept
  // as 10, 10 and 5.
  for (uint32_t waited = 0; waited < ms; waited += kSliceMs) {
    if (mStopping.load()) return false;
    RealSleepMs(std::min(kSliceMs, ms - waited));
  }
  return !mStopping.load();
}

// Runs one vendor command with the lock held. The answer carries the command's own code.
SimGigeCamera::Reply SimGigeCamera::ExecuteVendor(uint16_t command, const uint8_t* p, size_t n) {
  Reply r;
  r.answer = command;
  // Marks the reply INVALID_PARAMETER when the payload is shorter than bytes, and returns whether
  // it is long enough.
  auto need = [&](size_t bytes) {
    if (n >= bytes) return true;
    r.status = GVCP_STATUS_INVALID_PARAMETER;
    return false;
  };
  switch (command) {
    // These commands are accepted and acknowledged with no effect.
    case VENDOR_CMD_RESET:
    case VENDOR_CMD_1C:
    case VENDOR_CMD_16:
      break;
    case VENDOR_CMD_1B:
      if (need(4)) mVendor1B = GetBe32(p);
      break;
    case VENDOR_CMD_FLASH_ERASE:
      // Needs 8 bytes but uses only the first word, as the sector address. A refusal from the
      // model is reported as INVALID_ADDRESS.
      if (need(8) && !mModel->EraseFlashSector(GetBe32(p))) r.status = GVCP_STATUS_INVALID_ADDRESS;
      break;
    case VENDOR_CMD_FLASH_WRITE: {
      if (!need(8)) break;
      const uint32_t count = GetBe32(p + 4);
      // The count must fit kFlashWriteChunk, and the payload must actually hold that many bytes
      // after the 8-byte header.
      if (count > kFlashWriteChunk || n < 8 + count) {
        r.status = GVCP_STATUS_INVALID_PARAMETER;
      } else if (!mModel->WriteFlash(GetBe32(p), p + 8, count)) {
        r.status = GVCP_STATUS_INVALID_ADDRESS;
      }
      break;
    }
    case VENDOR_CMD_FLASH_READ: {
      if (!need(8)) break;
      const uint32_t count = GetBe32(p + 4);
      if (count > kFlashReadChunk) {
        r.status = GVCP_STATUS_INVALID_PARAMETER;
        break;
      }
      // The data is sized before the read and cleared again if the model refuses, so a failure
      // returns no bytes.
      r.data.resize(count);
      if (!mModel->ReadFlash(GetBe32(p), r.data.data(), count)) {
        r.data.clear();
        r.status = GVCP_STATUS_INVALID_ADDRESS;
      }
      break;
    }
    case VENDOR_CMD_SENSOR_BUS:
      // Needs 3 bytes. Byte 0 is not used.
      if (need(3)) mModel->SetSensorBus(p[1], p[2]);
      break;
    case VENDOR_CMD_BUS_WRITE: {
      if (!need(2)) break;
      // The sensor-register form is a zero prefix followed by whole 4-byte entries. Anything else
      // is a raw I2C write, with byte 0 as the device and byte 1 as the length.
      const bool sensorForm = p[0] == 0 && p[1] == 0 && (n - 2) % 4 == 0 && n > 2;
      if (sensorForm) {
        RunRegisterList(command, p, n, 2, &r);
      } else if (n < 2u + p[1] || !mModel->I2cWrite(p[0], p + 2, p[1], true)) {
        r.status = GVCP_STATUS_ERROR;
      }
      break;
    }
    case VENDOR_CMD_SENSOR_READ:
      if (need(4)) {
        r.data.resize(2);
        PutBe16(r.data.data(), mModel->ReadSensorReg(GetBe16(p + 2)));
      }
      break;
    case VENDOR_CMD_I2C: {
      if (!need(1)) break;
      if (n == 1 && (p[0] == 0 || p[0] == 1)) break;  // bus start / stop
      if (!need(2)) break;
      if (p[0] == 3) {
        // Raw write: the first data byte addresses the device (8-bit form).
        if (n < 2u + p[1] || p[1] == 0 || !mModel->I2cWrite(p[2] >> 1, p + 3, p[1] - 1u, false)) {
          // p[1] counts the address byte as well, so p[1] - 1 data bytes follow it. A count of 0
          // is refused.
          r.status = GVCP_STATUS_ERROR;
        } else {
          // The device is remembered only after a successful write, so a later read with p[0] == 2
          // addresses it.
          mI2cDevice = p[2] >> 1;
        }
        break;
      }
      // Any other first byte reads p[1] bytes, from the remembered device when it is 2 and from
      // device p[0] otherwise.
      const uint8_t device = p[0] == 2 ? mI2cDevice : p[0];
      r.data.resize(p[1]);
      if (!mModel->I2cRead(device, r.data.data(), p[1])) {
        r.data.clear();
        r.status = GVCP_STATUS_ERROR;
      }
      break;
    }
    case VENDOR_CMD_GPIO_DIRECTION:
      if (need(2)) mModel->SetGpioDirection(p[0], p[1] != 0);
      break;
    case VENDOR_CMD_GPIO_SET:
      if (need(2)) mModel->SetGpioLevel(p[0], p[1]);
      break;
    case VENDOR_CMD_GPIO_GET:
      // Returns one byte holding the pin's level.
      if (need(1)) r.data.assign(1, mModel->GetGpioLevel(p[0]));
      break;
    case VENDOR_CMD_FPGA_WRITE:
      // The list must be a nonempty run of whole 8-byte entries. A partial entry refuses the whole
      // list.
      if (n == 0 || n % 8 != 0) {
        r.status = GVCP_STATUS_INVALID_PARAMETER;
        break;
      }
      RunRegisterList(command, p, n, 0, &r);
      break;
    case VENDOR_CMD_FPGA_READ:
      if (need(4)) {
        r.data.resize(4);
        PutBe32(r.data.data(), ReadGigeFpga(GetBe32(p)));
      }
      break;
    case VENDOR_CMD_FPGA_WRITE_MASKED:
      if (need(12)) {
        // Only the masked bits change. For example, register 0xAABBCCDD with mask 0x0000FF00 and
        // value 0x00001200 becomes 0xAABB12DD.
        const uint32_t reg = GetBe32(p), mask = GetBe32(p + 4), value = GetBe32(p + 8);
        WriteGigeFpga(reg, (ReadGigeFpga(reg) & ~mask) | (value & mask));
      }
      break;
    case VENDOR_CMD_SOFT_TRIGGER:
      // Both trigger commands write directly to the model's trigger-command register, bypassing
      // the FPGA remapping.
      mModel->WriteFpgaReg(kFpgaRegTriggerCommand, 1);
      break;
    case VENDOR_CMD_TRIGGER_2:
      mModel->WriteFpgaReg(kFpgaRegTriggerCommand, 2);
      break;
    case VENDOR_CMD_SENSOR_CLOCK:
      if (need(8)) {
        // The eight bytes are kept for SensorClock and also handed to the model.
        mSensorClock.assign(p, p + 8);
        mModel->SetSensorClockCommand(p, 8);
      }
      break;
    case VENDOR_CMD_LINK_TEST_START:
      // Starting a link test resets the count that VENDOR_CMD_LINK_TEST_RESULT reports.
      mLinkTestCount = 0;
      break;
    case VENDOR_CMD_LINK_TEST_DATA:
      // A data packet counts only if it is exactly kLinkTestDataBytes long and every byte equals
      // kLinkTestFill.
      if (n == kLinkTestDataBytes && std::all_of(p, p + n, [](uint8_t b) { return b == kLinkTestFill; })) {
        ++mLinkTestCount;
      }
      break;
    case VENDOR_CMD_LINK_TEST_RESULT:
      // Answers the count as one big-endian word.
      r.data.resize(4);
      PutBe32(r.data.data(), mLinkTestCount);
      break;
    default:
      // A vendor code that FindVendorCommand accepted but that this switch does not handle is
      // still answered NOT_IMPLEMENTED.
      r.status = GVCP_STATUS_NOT_IMPLEMENTED;
  }
  return r;
}

}  // namespace qzsim
