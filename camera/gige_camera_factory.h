#pragma once
// GigE discovery over UDP: a thread of the factory broadcasts a GVCP DISCOVERY
// from one socket per admitted network adapter, collects the acknowledges for one
// second, and publishes the cameras it heard, sorted by serial number. A camera
// that keeps answering keeps its device object (with the newest acknowledge), so
// open cameras are never replaced; one that stops answering drops out after one
// pass. The first EnumCameras after construction waits (at most 1500 ms) for the
// first pass.
//
// Lock order: the factory lock, then a device's own locks (the acknowledge lock).
// The thread holds the factory lock only to look up known devices and to publish.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/camera_factory.h"
#include "camera/gige/common_socket.h"
#include "camera/gige/discovery_ack.h"
#include "camera/gige/gvcp_header.h"

namespace gige {

// Bytes of one discovery acknowledge datagram: header and the whole record.
constexpr size_t kDiscoveryAckDatagramBytes = kGvcpHeaderBytes + sizeof(DiscoveryAck);
// Request id a factory starts from; its first broadcast uses the next one.
constexpr uint16_t kDiscoveryRequestIdAtStart = 10000;

// The id after `previous`: previous + 1, and 1 after 0xFFFF (0 is never used).
uint16_t NextDiscoveryRequestId(uint16_t previous);
// The 8-byte DISCOVERY command: acknowledge required, acknowledge may be broadcast.
void BuildDiscoveryCommand(uint8_t out[kGvcpHeaderBytes], uint16_t requestId);
// Accepts a datagram as the acknowledge of request `requestId` only when it holds a
// whole record (at least 8 + 248 bytes, length field 248), reports success, answers
// DISCOVERY with that id, and came from the address the record itself gives (a stale
// or forged record cannot point a device somewhere else). Copies the record to *out.
bool ParseDiscoveryAckDatagram(const uint8_t* data, size_t length, uint16_t requestId, uint32_t sourceIp,
                               DiscoveryAck* out);

// What a device made from an acknowledge is called: path = serial number (at most
// 16 characters), name = model name (at most 31), driver version "v<major>.<minor>".
struct DiscoveredNames {
  std::string path;
  std::string name;
  std::string driverVersion;
};
DiscoveredNames NamesFromAck(const DiscoveryAck& ack);

// Sorts devices by the serial number of their records, bytes as unsigned values.
void SortBySerial(DeviceArray* devices);

// The merge of both GigE factories' refresh: every device of `devices` that answers
// replaces the keep-alive entry describing the same camera, or is appended; devices
// that do not answer are left out.
void MergeAnswering(const DeviceArray& devices, DeviceArray* keepAliveList);

}  // namespace gige

class CGigeCameraFactory : public CCameraFactory {
 public:
  // Starts the discovery thread.
  CGigeCameraFactory();
  // Stops the thread, waits for it, and empties the device list.
  ~CGigeCameraFactory() override;
  CGigeCameraFactory(const CGigeCameraFactory&) = delete;
  CGigeCameraFactory& operator=(const CGigeCameraFactory&) = delete;

  int EnumCameras(DeviceArray* out) override;
  // Merges the answering devices of the list into the keep-alive list.
  int RefreshCameras(DeviceArray* keepAliveList) override;

  // The id of the latest broadcast (10000 before the first).
  uint16_t RequestId() const { return mRequestId.load(); }
  // Passes that ran to their end and published their list.
  uint64_t CompletedPasses() const;
  // Waits (real time) until at least `passes` passes have completed; false on time-out.
  bool WaitForPasses(uint64_t passes, uint32_t timeoutMs);
  // Datagrams longer than the receive buffer, dropped while collecting acknowledges.
  uint64_t OversizeDrops() const { return mOversizeDrops.load(); }

 private:
  struct AdapterSocket {
    std::string description;
    YQComponent::UDP socket;
  };

  void GigeDiscoveryThread(std::stop_token stop);
  // One pass; throws the socket component's exception.
  void RunPass(std::stop_token stop);
  int OpenAdapterSockets();
  void CloseAdapterSockets();
  void SendDiscovery();
  void Accept(const gige::DiscoveryAck& ack, int receivingHandle, DeviceArray* newList);
  void Publish(DeviceArray newList);
  // Sleeps in short slices so a stop is seen quickly.
  static void PauseMs(std::stop_token stop, uint32_t ms);

  uint8_t mReceiveBuffer[gige::kGvcpBufferBytes] = {};
  uint8_t mDiscoveryCommand[gige::kGvcpHeaderBytes] = {};
  std::vector<AdapterSocket> mAdapterSockets;  // the thread's own
  std::atomic<uint16_t> mRequestId{gige::kDiscoveryRequestIdAtStart};
  std::mutex mLock;  // factory lock: the device list, the pass count, the first-scan flag
  DeviceArray mDevices;
  std::condition_variable mFirstScan;  // also tells WaitForPasses about every pass
  std::atomic<bool> mFirstScanPending{true};
  uint64_t mPasses = 0;
  std::atomic<uint64_t> mOversizeDrops{0};
  std::jthread mThread;  // last: starts after everything above exists
};
