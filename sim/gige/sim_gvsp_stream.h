#pragma once
// The stream channel of a simulated GigE camera: GVSP blocks (leader, payload,
// trailer) built from the FPGA registers the host programmed, sent over UDP from the
// camera's address and stream source port to the stream destination; test packets
// for the packet-size probe; PACKETRESEND answered from a history of recent blocks.
// Loss, reordering and duplication can be scripted, deterministically. With the
// trigger enabled in the FPGA's trigger control word, a frame leaves only for a
// software trigger.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "sim/hardware_model.h"

namespace qzsim {

struct SimGvspSettings {
  uint32_t mtu = 9000;             // larger packets (test packets too) never arrive
  uint32_t frameIntervalUs = 0;    // 0: the hardware model's frame period
  bool noPacing = false;           // send the next frame as soon as one is out
  uint32_t historyBlocks = 8;      // blocks kept for resends
  bool pattern = false;            // bytes from PatternByte instead of the scene
  bool renderEveryFrame = true;    // false: the first frame's bytes are sent again (patterns excepted)
  uint32_t maxFrames = 0;          // frames per acquisition start; 0 no limit
  uint16_t firstBlockId = 1;       // the next block id after an acquisition start
  // Bits per second on the wire (each packet counted with its IP and UDP headers and
  // the Ethernet framing); 0 sends each batch as fast as the socket takes it.
  uint64_t linkBitsPerSecond = 0;
};

struct SimGvspFaults {
  double lossRate = 0;       // share of first transmissions lost
  double reorderRate = 0;    // share held back behind the next packet
  double duplicateRate = 0;  // share sent twice
  uint32_t seed = 1;
  // (block id, packet id) lost at their first transmission.
  std::vector<std::pair<uint16_t, uint32_t>> dropOnce;
  // Resend requests are answered with "packet unavailable" instead of the data.
  bool resendUnavailable = false;
};

struct SimGvspCounters {
  uint64_t framesSent = 0;
  uint64_t packetsSent = 0;
  uint64_t packetsLost = 0;  // by script or MTU
  uint64_t resendRequests = 0;
  uint64_t packetsResent = 0;
  uint64_t testPacketsSent = 0;
  uint64_t testPacketsDropped = 0;
};

class SimGvspStream {
 public:
  SimGvspStream(std::shared_ptr<HardwareModel> model, uint16_t sourcePort);
  ~SimGvspStream();
  SimGvspStream(const SimGvspStream&) = delete;
  SimGvspStream& operator=(const SimGvspStream&) = delete;

  // The byte at `offset` of a patterned block.
  static uint8_t PatternByte(uint16_t blockId, size_t offset);

  void SetSettings(const SimGvspSettings& settings);
  SimGvspSettings Settings() const;
  void ScriptFaults(SimGvspFaults faults);
  SimGvspCounters Counters() const;
  // Resend requests received: (block id, first, last).
  struct ResendRequest {
    uint16_t blockId;
    uint32_t first;
    uint32_t last;
  };
  std::vector<ResendRequest> ResendRequests() const;

  // ---- what the camera's registers and commands set ----
  // Binds the stream socket to the camera's (new) address and the source port.
  bool SetSourceIp(uint32_t ip);
  void SetDestination(uint32_t ip, uint16_t port);  // port 0: channel closed
  void SetPacketSize(uint32_t bytes);
  void SetAcquisition(bool on);
  // Frames per acquisition start a client asked for (its acquisition mode); 0 no limit.
  void SetFrameLimit(uint32_t frames);
  // Sends one test packet of `packetSize` bytes (IP and UDP headers included) to the
  // destination; false when it cannot arrive (larger than the MTU, no destination).
  bool FireTestPacket(uint32_t packetSize);
  void Resend(uint16_t blockId, uint32_t first, uint32_t last);

  bool Streaming() const;

 private:
  // A block once sent is never changed again: resends read it while a new block is
  // rendered into another one.
  struct Block {
    uint16_t id = 0;
    uint64_t timeStamp = 0;
    uint32_t pixelFormat = 0, width = 0, height = 0;
    uint32_t payload = 0;
    std::vector<uint8_t> bytes;
  };
  // What a block is made from, taken under the lock.
  struct BlockPlan {
    uint16_t id = 0;
    uint32_t payload = 0;
    bool pattern = false;
    bool reuse = false;  // the bytes of the previous block of that size are sent again
  };
  struct Outgoing;
  void Run(std::stop_token stop);
  // The geometry the host programmed: false when no block can be made of it.
  bool PlanBlock(BlockPlan* plan, uint64_t* bytes);
  // Fills a block outside the lock (rendering a large frame takes a while).
  void RenderBlock(const BlockPlan& plan, uint64_t bytes, Block* block);
  // Sends packets first..last of a block; `fresh` applies the fault script. The lock
  // is let go between batches, so register writes and resend requests are served
  // while a large block goes out.
  void SendPackets(std::unique_lock<std::mutex>& lock, const std::shared_ptr<const Block>& block, uint32_t first,
                   uint32_t last, uint16_t status, bool fresh);
  void SendError(uint16_t blockId, uint32_t first, uint32_t last);
  bool Chance(double rate);
  void Flush();
  // Waits (without the lock) until the batch just sent has left a link of the set
  // rate, so the receiver sees the packets spaced as a real link spaces them.
  void PaceLink(std::unique_lock<std::mutex>& lock, uint64_t wireBytes);
  static uint64_t WireBytes(const Outgoing& o);
  void Queue(const uint8_t* header, size_t headerLength, const uint8_t* data, size_t dataLength);

  const std::shared_ptr<HardwareModel> mModel;
  const uint16_t mSourcePort;
  mutable std::mutex mMutex;  // settings, destination, socket, history, counters
  SimGvspSettings mSettings;
  SimGvspFaults mFaults;
  std::vector<std::pair<uint16_t, uint32_t>> mDropOnce;
  uint64_t mRandom = 1;
  int mSocket = -1;
  uint32_t mDestIp = 0;
  uint16_t mDestPort = 0;
  uint32_t mPacketSize = 1500;
  bool mAcquiring = false;
  uint32_t mFramesThisRun = 0;
  uint32_t mFrameLimit = 0;
  uint16_t mNextBlock = 1;
  std::vector<std::shared_ptr<const Block>> mHistory;
  size_t mHistoryNext = 0;
  std::shared_ptr<Block> mSpare;  // the stream thread's next block to fill
  SimGvspCounters mCounters;
  std::vector<ResendRequest> mResends;
  // Send batch (under mMutex).
  std::unique_ptr<Outgoing> mOut;
  // Link pacing: when the bytes sent since the link was last idle may leave.
  std::chrono::steady_clock::time_point mLinkFreeAt{};
  std::jthread mThread;
};

}  // namespace qzsim
