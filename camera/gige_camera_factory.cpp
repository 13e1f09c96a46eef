/*
 * Runs background discovery of GigE cameras. Each pass opens one broadcast UDP socket per Ethernet
 * or wireless adapter that has an IPv4 address, sends a discovery command with a fresh request id,
 * collects matching acknowledges for kPassMs, and publishes the cameras heard as the new device
 * list. Cameras already known are reused with their acknowledge updated, so callers keep the same
 * objects across passes. mLock guards mDevices and mPasses, and mFirstScan lets EnumCameras and
 * WaitForPasses block until a pass is published. A socket exception ends the pass, pauses and
 * closes the sockets before the next pass.
 */
#include "camera/gige_camera_factory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "camera/gige/big_endian.h"
#include "camera/gige/gige_camera_by_socket.h"
#include "camera/gige/socket_set.h"
#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"
#include "platform/net/adapter_allow_list.h"

using namespace gige;
using YQComponent::SocketAddress;
using YQComponent::SocketException;
using YQComponent::SocketSet;
using YQComponent::UDP;

namespace {

constexpr uint32_t kPassMs = 1000;           // acknowledges are collected this long
constexpr uint32_t kNoAdapterPauseMs = 3000; // no adapter socket could be opened
constexpr uint32_t kSocketErrorPauseMs = 1000;
constexpr uint32_t kFirstScanWaitMs = 1500;
constexpr uint32_t kPauseSliceMs = 100;
constexpr const char* kBroadcastAddress = "255.255.255.255";

}  // namespace

namespace gige {

// Ids run 1..0xFFFF and skip 0 on wrap: 0xFFFE gives 0xFFFF, and 0xFFFF gives 1.
uint16_t NextDiscoveryRequestId(uint16_t previous) {
  return previous == 0xFFFF ? 1 : static_cast<uint16_t>(previous + 1);
}

void BuildDiscoveryCommand(uint8_t out[kGvcpHeaderBytes], uint16_t requestId) {
  WriteCommandHeader(out, {static_cast<uint8_t>(kGvcpFlagAckRequired | kGvcpFlagBroadcastAck), GVCP_DISCOVERY_CMD,
                           0, requestId});
}

bool ParseDiscoveryAckDatagram(const uint8_t* data, size_t length, uint16_t requestId, uint32_t sourceIp,
                               DiscoveryAck* out) {
  // Accepted only for the current request id, success status and an exact DiscoveryAck length, and
  // only when the camera's current IP equals the datagram's source address; answers to an earlier
  // request id are ignored.
  if (data == nullptr || out == nullptr || length < kDiscoveryAckDatagramBytes) return false;
  GvcpAckHeader h;
  if (!ReadAckHeader(data, length, &h)) return false;
  if (h.answer != GVCP_DISCOVERY_ACK || h.ackId != requestId || h.status != GVCP_STATUS_SUCCESS ||
      h.length != sizeof(DiscoveryAck)) {
    return false;
  }
  DiscoveryAck ack;
  std::memcpy(&ack, data + kGvcpHeaderBytes, sizeof(ack));
  if (ack.CurrentIp() != sourceIp) return false;
  *out = ack;
  return true;
}

DiscoveredNames NamesFromAck(const DiscoveryAck& ack) {
  DiscoveredNames n;
  n.path = FieldText(ack.mSerialNumber, sizeof(ack.mSerialNumber));
  // The model name is cut to 31 characters; spec major 2 and minor 1 give the version text v2.1.
  n.name = FieldText(ack.mModelName, sizeof(ack.mModelName)).substr(0, 31);
  char version[32];
  std::snprintf(version, sizeof(version), "v%d.%d", int{ack.SpecMajor()}, int{ack.SpecMinor()});
  n.driverVersion = version;
  return n;
}

// Each device is keyed by its serial number, read up to the first NUL or the end of the field;
// stable sorting keeps equal serials in their previous order.
void SortBySerial(DeviceArray* devices) {
  if (devices == nullptr) return;
  std::vector<std::pair<std::string, std::shared_ptr<CWQDevice>>> keyed;
  keyed.reserve(devices->size());
  for (auto& d : *devices) {
    DeviceInfo info = {};
    d->GetDeviceInfo(&info, nullptr);
    keyed.emplace_back(std::string(info.mSerialNumber, strnlen(info.mSerialNumber, sizeof(info.mSerialNumber))),
                       std::move(d));
  }
  // std::string compares its characters as unsigned char values.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  devices->clear();
  for (auto& k : keyed) devices->push_back(std::move(k.second));
}

// Only devices that report themselves alive are merged. One that matches an entry by IsSameDevice
// replaces that entry, any other is appended, and entries missing from devices are kept.
void MergeAnswering(const DeviceArray& devices, DeviceArray* keepAliveList) {
  if (keepAliveList == nullptr) return;
  for (const auto& device : devices) {
    if (!device->IsAlive()) continue;
    auto same = std::find_if(keepAliveList->begin(), keepAliveList->end(),
                             [&](const std::shared_ptr<CWQDevice>& e) { return e && e->IsSameDevice(device.get()); });
    if (same != keepAliveList->end()) {
      *same = device;
    } else {
      keepAliveList->push_back(device);
    }
  }
}

}  // namespace gige

CGigeCameraFactory::CGigeCameraFactory() {
  mThread = std::jthread([this](std::stop_token stop) { GigeDiscoveryThread(stop); });
}

CGigeCameraFactory::~CGigeCameraFactory() {
  mThread.request_stop();
  if (mThread.joinable()) mThread.join();
  std::lock_guard<std::mutex> lock(mLock);
  mDevices.clear();
}

int CGigeCameraFactory::EnumCameras(DeviceArray* out) {
  std::unique_lock<std::mutex> lock(mLock);
  // Only until the first pass is published does the caller wait, for at most kFirstScanWaitMs;
  // after a timeout it gets whatever mDevices holds, which may be nothing.
  if (mFirstScanPending.load()) {
    DebugTraceA("wait a first scan\n");
    mFirstScan.wait_for(lock, std::chrono::milliseconds(kFirstScanWaitMs), [this] { return !mFirstScanPending.load(); });
    DebugTraceA("wait a first scan finish\n");
  }
  if (out != nullptr) out->insert(out->end(), mDevices.begin(), mDevices.end());
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCameraFactory::RefreshCameras(DeviceArray* keepAliveList) {
  std::lock_guard<std::mutex> lock(mLock);
  MergeAnswering(mDevices, keepAliveList);
  return CAMERA_STATUS_SUCCESS;
}

uint64_t CGigeCameraFactory::CompletedPasses() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(mLock));
  return mPasses;
}

// Publish notifies after every pass, not only the first, so this returns true once mPasses reaches
// passes within timeoutMs.
bool CGigeCameraFactory::WaitForPasses(uint64_t passes, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mLock);
  return mFirstScan.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mPasses >= passes; });
}

// Sleeps in kPauseSliceMs slices so that a stop request is seen within one slice; 250 ms sleeps
// 100, 100, then 50.
void CGigeCameraFactory::PauseMs(std::stop_token stop, uint32_t ms) {
  for (uint32_t slept = 0; slept < ms && !stop.stop_requested(); slept += kPauseSliceMs) {
    qz::SleepMs(std::min(kPauseSliceMs, ms - slept));
  }
}

void CGigeCameraFactory::GigeDiscoveryThread(std::stop_token stop) {
  while (!stop.stop_requested()) {
    try {
      RunPass(stop);
    } catch (const SocketException& e) {
      DebugTraceA("%s\r\n", e.what());
      PauseMs(stop, kSocketErrorPauseMs);
      CloseAdapterSockets();
    }
  }
  CloseAdapterSockets();
  DebugTraceA("gige discovery thread exit!!!\r\n");
}

void CGigeCameraFactory::RunPass(std::stop_token stop) {
  // With no adapter socket, the pass pauses, sends nothing, sleeps through kPassMs and then
  // publishes an empty list, so every known device is dropped.
  if (OpenAdapterSockets() != 0) PauseMs(stop, kNoAdapterPauseMs);
  if (stop.stop_requested()) return;
  SendDiscovery();

  SocketSet set;
  for (const AdapterSocket& a : mAdapterSockets) set.add(a.socket);
  DeviceArray newList;
  // The pass runs for kPassMs after the send, and each receive waits up to one 100 ms slice, so a
  // pass can overrun its end by up to one slice.
  const uint64_t end = qz::NowMs() + kPassMs;
  while (qz::NowMs() < end && !stop.stop_requested()) {
    if (set.size() == 0) {
      qz::SleepMs(kPauseSliceMs);  // nothing to listen on: the pass only keeps its rhythm
      continue;
    }
    SocketAddress from;
    int size = sizeof(mReceiveBuffer);
    int handle = -1;
    const int got = set.receive_timeout(0, from, mReceiveBuffer, &size, &handle);
    if (got <= 0) continue;
    DiscoveryAck ack;
    if (!ParseDiscoveryAckDatagram(mReceiveBuffer, static_cast<size_t>(got), mRequestId.load(), from.ip(), &ack)) {
      continue;
    }
    Accept(ack, handle, &newList);
  }
  if (set.oversize_drops() != 0) {
    DebugTraceA("discovery dropped %llu over-long datagrams\r\n", static_cast<unsigned long long>(set.oversize_drops()));
    mOversizeDrops.fetch_add(set.oversize_drops());
  }
  set.clear();
  CloseAdapterSockets();
  if (stop.stop_requested()) return;  // an interrupted pass publishes nothing
  Publish(std::move(newList));
}

void CGigeCameraFactory::Accept(const DiscoveryAck& ack, int receivingHandle, DeviceArray* newList) {
  std::string adapter;
  for (const AdapterSocket& a : mAdapterSockets) {
    if (a.socket.handle() == receivingHandle) {
      adapter = a.description;
      break;
    }
  }
  // A camera heard twice in one pass (two adapters on its network) is made once.
  for (const auto& d : *newList) {
    if (static_cast<CGigeCamera*>(d.get())->IsSameCamera(ack)) return;
  }
  {
    // mLock is held only for this lookup; a camera that is already known gets its acknowledge
    // refreshed and is carried into the new list instead of being made again.
    std::lock_guard<std::mutex> lock(mLock);
    for (const auto& d : mDevices) {
      auto* camera = static_cast<CGigeCamera*>(d.get());
      if (camera->IsSameCamera(ack)) {
        camera->UpdateDiscoveryAck(ack);
        newList->push_back(d);
        return;
      }
    }
  }
  const DiscoveredNames n = NamesFromAck(ack);
  newList->push_back(std::make_shared<CGigeCameraBySocket>(n.path.c_str(), n.name.c_str(), n.driverVersion.c_str(),
                                                           adapter.c_str(), ack));
}

// Sorting happens before mLock is taken. Every publish increments mPasses and wakes all waiters,
// and only the first one clears mFirstScanPending.
void CGigeCameraFactory::Publish(DeviceArray newList) {
  SortBySerial(&newList);
  DeviceArray old;
  {
    std::lock_guard<std::mutex> lock(mLock);
    old.swap(mDevices);
    mDevices = std::move(newList);
    ++mPasses;
    if (mFirstScanPending.load()) {
      DebugTraceA("finish first scan\n");
      mFirstScanPending.store(false);
    }
  }
  mFirstScan.notify_all();
  // Devices that were not heard again are released here, outside the lock.
}

// Closes earlier sockets, then opens one socket per qualifying adapter using its first nonzero
// IPv4 address. A socket exception closes every socket opened so far and is rethrown; the result
// is -1 when no adapter qualified.
int CGigeCameraFactory::OpenAdapterSockets() {
  CloseAdapterSockets();
  for (const qz::net::NetAdapter& adapter : qz::net::GigeAdapters()) {
    if (adapter.type != qz::net::ADAPTER_TYPE_ETHERNET && adapter.type != qz::net::ADAPTER_TYPE_WIRELESS) continue;
    uint32_t address = 0;
    for (const qz::net::Ipv4Entry& e : adapter.addresses) {
      if (e.address != 0) {
        address = e.address;
        break;
      }
    }
    if (address == 0) continue;
    AdapterSocket entry{adapter.name, UDP()};
    try {
      entry.socket.open();
      entry.socket.set_reuseaddr();
      // Linux hands broadcast replies only to a socket bound to 0.0.0.0, so the
      // socket is tied to its adapter instead. Without the right to do so, it is
      // bound to the adapter's address: a limited broadcast from a socket bound to
      // an address leaves only through that address's adapter, never another one.
      const bool tied = entry.socket.set_bind_to_device(adapter.name.c_str()) == 0;
      if (entry.socket.bind(tied ? static_cast<uint32_t>(0) : address, 0) != 0) {
        throw SocketException("[bind] Cannot bind the discovery socket of " + adapter.name);
      }
      entry.socket.set_broadcast();
      entry.socket.set_dontfragment();
      // The broadcast names its adapter and address: from a socket on 0.0.0.0 the
      // kernel would take the source from the default route's adapter (eth0 even for
      // a broadcast on lo), and the camera's unicast answer would go there.
      entry.socket.set_send_source(adapter.index, address);
      // Unconnected UDP sockets on Linux report no ICMP port-unreachable errors,
      // so nothing is needed to keep a stray one from failing a receive.
    } catch (const SocketException&) {
      entry.socket.close();
      CloseAdapterSockets();
      throw;
    }
    mAdapterSockets.push_back(std::move(entry));
  }
  return mAdapterSockets.empty() ? -1 : 0;
}

void CGigeCameraFactory::CloseAdapterSockets() {
  for (AdapterSocket& a : mAdapterSockets) a.socket.close();
  mAdapterSockets.clear();
}

// The id advances before sending, so acknowledges to the previous request no longer pass
// ParseDiscoveryAckDatagram. A failed send on one adapter is logged and the remaining adapters are
// still tried.
void CGigeCameraFactory::SendDiscovery() {
  const uint16_t id = NextDiscoveryRequestId(mRequestId.load());
  mRequestId.store(id);
  BuildDiscoveryCommand(mDiscoveryCommand, id);
  const uint16_t port = GvcpPort();
  for (AdapterSocket& a : mAdapterSockets) {
    try {
      a.socket.send(port, mDiscoveryCommand, sizeof(mDiscoveryCommand), kBroadcastAddress);
    } catch (const SocketException&) {
      DebugTraceA("Send GigE discovery message failed, socket id %d.\r\n", a.socket.handle());
    }
  }
}
