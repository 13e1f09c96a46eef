/*
 * Sends simulated GVSP image blocks from the camera's stream source port to the destination the
 * host programmed. A thread of its own renders each frame through the hardware model from the FPGA
 * geometry registers and keeps it in a ring of recent blocks. Each frame goes out as leader,
 * payload packets and trailer in sendmmsg batches. Resend answers from that ring. One mutex covers
 * settings, destination, counters, faults and the batch buffer, and sending releases it between
 * batches and while pacing. Scripted loss, duplicates, reordering and one-off drops touch only
 * fresh packets.
 */
#include "sim/gige/sim_gvsp_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "camera/gige/gige_registers.h"
#include "camera/gige/gvsp_packet.h"
#include "sim/sensor_geometry.h"

using namespace gige;

namespace qzsim {
namespace {

constexpr size_t kBatch = 64;
constexpr uint32_t kMaxPacketSize = 9000;
// Trigger source of the software trigger in the trigger control word.
constexpr uint32_t kSoftTriggerSource = 6;
constexpr uint32_t kTriggerPollUs = 1000;
constexpr DeviceModelCode kNanosecondStampModel = 205;
// Resend requests kept for inspection; the older half goes when it is full.
constexpr size_t kResendLogEntries = 4096;
// Largest block the camera makes of what the host programmed.
constexpr uint64_t kMaxBlockBytes = 256u << 20;

uint32_t BitsPerPixel(uint32_t pixelFormat) {
  const uint32_t bits = (pixelFormat >> 16) & 0xFF;
  return bits != 0 ? bits : 8;
}

}  // namespace

// Each message points at its own header copy and, for payload packets, straight into the block's
// bytes, so the block must stay alive until Flush; all messages share the destination in `to`.
struct SimGvspStream::Outgoing {
  mmsghdr msgs[kBatch];
  iovec iov[kBatch][2];
  uint8_t headers[kBatch][kGvspLeaderBytes];
  sockaddr_in to;
  size_t count = 0;
};

namespace {

// Bytes a batch takes on an Ethernet link: each datagram with its IP and UDP headers,
// the Ethernet header and check sum, the preamble and the gap between frames.
constexpr uint64_t kEthernetOverheadBytes = 14 + 4 + 8 + 12;

}  // namespace

uint64_t SimGvspStream::WireBytes(const Outgoing& o) {
  uint64_t bytes = 0;
  for (size_t i = 0; i < o.count; ++i) {
    const msghdr& m = o.msgs[i].msg_hdr;
    for (size_t k = 0; k < m.msg_iovlen; ++k) bytes += m.msg_iov[k].iov_len;
    bytes += kIpUdpHeaderBytes + kEthernetOverheadBytes;
  }
  return bytes;
}

// Deterministic bytes a host can recompute; e.g. block 1, offset 2 gives 2*7 + 0 + 0 + 13 = 27.
uint8_t SimGvspStream::PatternByte(uint16_t blockId, size_t offset) {
  return static_cast<uint8_t>(offset * 7 + (offset >> 8) * 3 + (offset >> 16) + blockId * 13u);
}

SimGvspStream::SimGvspStream(std::shared_ptr<HardwareModel> model, uint16_t sourcePort)
    : mModel(std::move(model)), mSourcePort(sourcePort), mOut(std::make_unique<Outgoing>()) {
  mHistory.resize(mSettings.historyBlocks);
  // No socket exists yet: nothing is sent until SetSourceIp binds one.
  mThread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

SimGvspStream::~SimGvspStream() {
  mThread.request_stop();
  if (mThread.joinable()) mThread.join();
  if (mSocket >= 0) ::close(mSocket);
}

void SimGvspStream::SetSettings(const SimGvspSettings& settings) {
  std::lock_guard<std::mutex> lock(mMutex);
  mSettings = settings;
  // New settings empty the history, so earlier blocks can no longer be resent; at least one slot
  // is kept so the ring index modulo never divides by zero.
  mHistory.assign(std::max<uint32_t>(settings.historyBlocks, 1), nullptr);
  mHistoryNext = 0;
}

SimGvspSettings SimGvspStream::Settings() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mSettings;
}

void SimGvspStream::ScriptFaults(SimGvspFaults faults) {
  std::lock_guard<std::mutex> lock(mMutex);
  mFaults = std::move(faults);
  mDropOnce = mFaults.dropOnce;
  // A zero seed becomes 1, since xorshift started from zero stays zero.
  mRandom = mFaults.seed != 0 ? mFaults.seed : 1;
}

SimGvspCounters SimGvspStream::Counters() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mCounters;
}

std::vector<SimGvspStream::ResendRequest> SimGvspStream::ResendRequests() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mResends;
}

bool SimGvspStream::SetSourceIp(uint32_t ip) {
  // The new socket is bound before the old one is replaced, so a failed call leaves the old socket
  // in use. IP_FREEBIND lets the bind succeed for an address not yet on an interface, and
  // IP_PMTUDISC_DO keeps datagrams unfragmented.
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  setsockopt(s, IPPROTO_IP, IP_FREEBIND, &one, sizeof(one));
  int df = IP_PMTUDISC_DO;
  setsockopt(s, IPPROTO_IP, IP_MTU_DISCOVER, &df, sizeof(df));
  int sendBuffer = 4 << 20;
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(mSourcePort);
  a.sin_addr.s_addr = ip;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(s);
    return false;
  }
  std::lock_guard<std::mutex> lock(mMutex);
  if (mSocket >= 0) ::close(mSocket);
  mSocket = s;
  return true;
}

void SimGvspStream::SetDestination(uint32_t ip, uint16_t port) {
  std::lock_guard<std::mutex> lock(mMutex);
  mDestIp = ip;
  mDestPort = port;
}

void SimGvspStream::SetPacketSize(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Out-of-range sizes are clamped rather than refused, e.g. 100 becomes 576.
  mPacketSize = std::clamp<uint32_t>(bytes, 576, kMaxPacketSize + 228);
}

void SimGvspStream::SetAcquisition(bool on) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Only a change from stopped to started resets the frame count and block id; a firstBlockId of 0
  // starts at 1, because block id 0 is never used.
  if (on && !mAcquiring) {
    mFramesThisRun = 0;
    mNextBlock = mSettings.firstBlockId != 0 ? mSettings.firstBlockId : 1;
  }
  mAcquiring = on;
}

void SimGvspStream::SetFrameLimit(uint32_t frames) {
  std::lock_guard<std::mutex> lock(mMutex);
  mFrameLimit = frames;
}

bool SimGvspStream::Streaming() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mAcquiring && mDestPort != 0 && mDestIp != 0;
}

bool SimGvspStream::FireTestPacket(uint32_t packetSize) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (mSocket < 0 || mDestPort == 0 || mDestIp == 0 || packetSize <= kIpUdpHeaderBytes) return false;
  // packetSize counts the IP and UDP headers, which the kernel adds, so only the rest is sent as
  // zeros; a size above the simulated MTU is counted as dropped and never sent.
  if (packetSize > mSettings.mtu) {
    ++mCounters.testPacketsDropped;
    return false;
  }
  static const std::vector<uint8_t> zeros(kMaxPacketSize + 1024, 0);
  const size_t bytes = std::min<size_t>(packetSize - kIpUdpHeaderBytes, zeros.size());
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(mDestPort);
  to.sin_addr.s_addr = mDestIp;
  const bool sent = ::sendto(mSocket, zeros.data(), bytes, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                             sizeof(to)) == static_cast<ssize_t>(bytes);
  if (sent) ++mCounters.testPacketsSent;
  return sent;
}

bool SimGvspStream::Chance(double rate) {
  // A rate of zero or less draws nothing, so it does not shift the sequence for the other faults.
  if (rate <= 0) return false;
  // xorshift64*: the same script gives the same faults.
  mRandom ^= mRandom >> 12;
  mRandom ^= mRandom << 25;
  mRandom ^= mRandom >> 27;
  const uint64_t r = mRandom * 0x2545F4914F6CDD1Dull;
  // The top 53 bits give a uniform value in [0,1).
  return static_cast<double>(r >> 11) / static_cast<double>(1ull << 53) < rate;
}

void SimGvspStream::Queue(const uint8_t* header, size_t headerLength, const uint8_t* data, size_t dataLength) {
  Outgoing& o = *mOut;
  // A full batch is flushed first; the header is copied, while the data is only referenced.
  if (o.count == kBatch) Flush();
  const size_t i = o.count++;
  std::memcpy(o.headers[i], header, headerLength);
  o.iov[i][0] = {o.headers[i], headerLength};
  o.iov[i][1] = {const_cast<uint8_t*>(data), dataLength};
  msghdr& m = o.msgs[i].msg_hdr;
  m = {};
  m.msg_name = &o.to;
  m.msg_namelen = sizeof(o.to);
  m.msg_iov = o.iov[i];
  m.msg_iovlen = dataLength > 0 ? 2 : 1;
}

// Keeps a virtual time at which the link is free again and sleeps until then with the lock
// released; e.g. 576000 wire bytes at 1 Gbit/s take 4.608 ms.
void SimGvspStream::PaceLink(std::unique_lock<std::mutex>& lock, uint64_t wireBytes) {
  const uint64_t rate = mSettings.linkBitsPerSecond;
  if (rate == 0 || wireBytes == 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (mLinkFreeAt < now) mLinkFreeAt = now;  // an idle link does not save up time
  mLinkFreeAt += std::chrono::nanoseconds(wireBytes * 8 * 1000000000ull / rate);
  const auto until = mLinkFreeAt;
  lock.unlock();
  std::this_thread::sleep_until(until);
  lock.lock();
}

void SimGvspStream::Flush() {
  Outgoing& o = *mOut;
  size_t done = 0;
  // Resubmits what sendmmsg did not take; on an error the unsent rest is discarded and counted as
  // neither sent nor lost.
  while (done < o.count && mSocket >= 0) {
    const int n = ::sendmmsg(mSocket, o.msgs + done, static_cast<unsigned>(o.count - done), 0);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  mCounters.packetsSent += done;
  o.count = 0;
}

void SimGvspStream::SendPackets(std::unique_lock<std::mutex>& lock, const std::shared_ptr<const Block>& block,
                               uint32_t first, uint32_t last, uint16_t status, bool fresh) {
  const Block& b = *block;
  if (b.payload == 0) return;
  const uint32_t payloadPackets = static_cast<uint32_t>((b.bytes.size() + b.payload - 1) / b.payload);
  const uint32_t trailer = payloadPackets + 1;
  last = std::min(last, trailer);
  Outgoing& o = *mOut;
  bool swapNext = false;
  for (uint32_t id = first; id <= last; ++id) {
    if (o.count == 0) {
      // A new batch: between batches the lock was free, and the destination and
      // packet size may have changed meanwhile.
      o.to = {};
      o.to.sin_family = AF_INET;
      o.to.sin_port = htons(mDestPort);
      o.to.sin_addr.s_addr = mDestIp;
    }
    if (mDestPort == 0 || mDestIp == 0) break;  // the host closed the channel meanwhile
    // When the packet size exceeds the simulated MTU, every packet is counted lost instead of
    // sent.
    if (mPacketSize > mSettings.mtu) {
      ++mCounters.packetsLost;
      continue;
    }
    if (fresh) {
      // Each scripted (block, packet) drop fires once and is then removed.
      auto it = std::find(mDropOnce.begin(), mDropOnce.end(), std::make_pair(b.id, id));
      if (it != mDropOnce.end()) {
        mDropOnce.erase(it);
        ++mCounters.packetsLost;
        continue;
      }
      if (Chance(mFaults.lossRate)) {
        ++mCounters.packetsLost;
        continue;
      }
    }
    const int copies = fresh && Chance(mFaults.duplicateRate) ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      // Room for two messages is kept so a pending swap stays within the batch; a new batch clears
      // swapNext, so a held-back packet at a batch boundary goes out in order.
      if (o.count + 2 > kBatch) {
        const uint64_t wire = WireBytes(o);
        Flush();
        // Others may use the stream between batches; the block itself is not changed.
        if (mSettings.linkBitsPerSecond != 0) {
          PaceLink(lock, wire);
        } else {
          lock.unlock();
          lock.lock();
        }
        o.to = {};
        o.to.sin_family = AF_INET;
        o.to.sin_port = htons(mDestPort);
        o.to.sin_addr.s_addr = mDestIp;
        swapNext = false;
      }
      uint8_t header[kGvspLeaderBytes];
      if (id == 0) {
        GvspLeader l;
        l.timeStamp = b.timeStamp;
        l.pixelFormat = b.pixelFormat;
        l.sizeX = b.width;
        l.sizeY = b.height;
        BuildGvspLeader(header, status, b.id, 0, l);
        Queue(header, kGvspLeaderBytes, nullptr, 0);
      } else if (id == trailer) {
        BuildGvspTrailer(header, status, b.id, id, b.height);
        Queue(header, kGvspTrailerBytes, nullptr, 0);
      } else {
        WriteGvspHeader(header, {status, b.id, GVSP_FORMAT_PAYLOAD, id});
        const size_t offset = static_cast<size_t>(id - 1) * b.payload;
        // The last payload packet carries only the remainder, e.g. 20000 - 2*8000 = 4000 bytes for
        // id 3.
        const size_t n = std::min<size_t>(b.payload, b.bytes.size() - offset);
        Queue(header, kGvspHeaderBytes, b.bytes.data() + offset, n);
      }
      if (swapNext && o.count >= 2) {
        // The packet held back goes out behind this one.
        std::swap(o.msgs[o.count - 1], o.msgs[o.count - 2]);
        swapNext = false;
      }
    }
    // Marks this packet to be overtaken: the next packet queued is swapped in front of it.
    if (fresh && !swapNext && Chance(mFaults.reorderRate)) swapNext = true;
  }
  const uint64_t wire = WireBytes(o);
  Flush();
  PaceLink(lock, wire);
}

void SimGvspStream::SendError(uint16_t blockId, uint32_t first, uint32_t) {
  // A request that cannot be served gets one packet-unavailable header naming its first id.
  if (mSocket < 0 || mDestPort == 0) return;
  uint8_t header[kGvspHeaderBytes];
  WriteGvspHeader(header, {GVSP_STATUS_PACKET_UNAVAILABLE, blockId, GVSP_FORMAT_PAYLOAD, first});
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(mDestPort);
  to.sin_addr.s_addr = mDestIp;
  ::sendto(mSocket, header, sizeof(header), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

void SimGvspStream::Resend(uint16_t blockId, uint32_t first, uint32_t last) {
  std::unique_lock<std::mutex> lock(mMutex);
  ++mCounters.resendRequests;
  if (mResends.size() >= kResendLogEntries) mResends.erase(mResends.begin(), mResends.begin() + kResendLogEntries / 2);
  mResends.push_back({blockId, first, last});
  // A reversed range is still logged and counted but sends nothing.
  if (first > last) return;
  std::shared_ptr<const Block> found;
  for (const auto& b : mHistory) {
    // When a block id repeats after the 16-bit counter wraps, the match in the later slot wins.
    if (b && b->id == blockId && b->id != 0) found = b;
  }
  if (!found || mFaults.resendUnavailable) {
    SendError(blockId, first, last);
    return;
  }
  const uint64_t before = mCounters.packetsSent;
  SendPackets(lock, found, first, last, GVSP_STATUS_RESENT, false);
  // Only packets actually handed to the socket count as resent.
  mCounters.packetsResent += mCounters.packetsSent - before;
}

// Runs under the lock. Frame bytes come from the FPGA frame-size register, or from
// width*height*bits/8 when that register is zero. E.g. 640x480 at 12 bits gives 460800 bytes.
// Refused sizes do not use up a block id.
bool SimGvspStream::PlanBlock(BlockPlan* plan, uint64_t* bytesOut) {
  // Geometry as the host programmed it into the FPGA.
  const uint32_t width = mModel->FpgaRegister(FPGA_REG_WIDTH);
  const uint32_t height = mModel->FpgaRegister(FPGA_REG_HEIGHT);
  const uint32_t format = mModel->FpgaRegister(FPGA_REG_PIXEL_FORMAT);
  uint64_t bytes = mModel->FpgaRegister(FPGA_REG_FRAME_BYTES);
  if (bytes == 0) bytes = static_cast<uint64_t>(width) * height * BitsPerPixel(format) / 8;
  if (bytes == 0 || bytes > kMaxBlockBytes || mPacketSize <= kGvspPacketOverhead) return false;
  plan->id = mNextBlock;
  mNextBlock = static_cast<uint16_t>(mNextBlock + 1);
  if (mNextBlock == 0) mNextBlock = 1;  // block id 0 is never used
  plan->payload = mPacketSize - kGvspPacketOverhead;
  plan->pattern = mSettings.pattern;
  // Old pixel data is reused only when neither the pattern nor rendering every frame is asked for.
  plan->reuse = !mSettings.renderEveryFrame && !mSettings.pattern;
  *bytesOut = bytes;
  return true;
}

// Runs without the stream lock. Metadata is refreshed for every block, and the pixels are kept
// only when reuse was planned and the size still matches.
void SimGvspStream::RenderBlock(const BlockPlan& plan, uint64_t bytes, Block* b) {
  const bool reuse = plan.reuse && b->bytes.size() == bytes;
  b->id = plan.id;
  // The camera's clock ticks in microseconds; model 205's in nanoseconds.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  b->timeStamp = static_cast<uint64_t>(
      mModel->Identity().model == kNanosecondStampModel
          ? std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()
          : std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  b->pixelFormat = mModel->FpgaRegister(FPGA_REG_PIXEL_FORMAT);
  b->width = mModel->FpgaRegister(FPGA_REG_WIDTH);
  b->height = mModel->FpgaRegister(FPGA_REG_HEIGHT);
  b->payload = plan.payload;
  if (reuse) return;
  b->bytes.resize(bytes);
  if (plan.pattern) {
    for (size_t i = 0; i < b->bytes.size(); ++i) b->bytes[i] = PatternByte(b->id, i);
  } else {
    // The geometry the host programmed tells the scene its rows, for sensors whose
    // registers do not.
    const FrameLayout programmed{b->width, b->height, SampleBytes(b->pixelFormat)};
    mModel->RenderFrame(b->bytes.data(), b->bytes.size(), b->id, &programmed);
  }
}

void SimGvspStream::Run(std::stop_token stop) {
  // These exist only so pauses end at once on a stop request; the predicate is never true, so a
  // pause lasts until time-out or stop.
  std::mutex waitMutex;
  std::condition_variable_any wake;
  auto pause = [&](uint32_t us) {
    std::unique_lock<std::mutex> lock(waitMutex);
    wake.wait_for(lock, stop, std::chrono::microseconds(us), [] { return false; });
  };
  // Frames leave one interval apart, measured from the start of the last one, so
  // rendering and sending do not lengthen the period; a stream that fell more than an
  // interval behind (or was idle) starts afresh.
  auto due = std::chrono::steady_clock::now();
  while (!stop.stop_requested()) {
    uint32_t interval;
    BlockPlan plan;
    uint64_t bytes = 0;
    std::shared_ptr<Block> block;
    {
      std::unique_lock<std::mutex> lock(mMutex);
      // Either non-zero limit ends the run until acquisition is switched off and on again.
      const bool limitReached = (mSettings.maxFrames != 0 && mFramesThisRun >= mSettings.maxFrames) ||
                                (mFrameLimit != 0 && mFramesThisRun >= mFrameLimit);
      if (!mAcquiring || mDestPort == 0 || mDestIp == 0 || mSocket < 0 || limitReached) {
        lock.unlock();
        pause(2000);
        continue;
      }
      // A triggered camera sends one frame per software trigger; no trigger input
      // edges reach a simulated GigE camera, so other sources send nothing.
      uint32_t source = 0;
      // The software trigger is consumed only here; with any other source, the loop keeps polling
      // without sending.
      if (mModel->TriggerEnabled(&source) && !(source == kSoftTriggerSource && mModel->TakeSoftTrigger())) {
        lock.unlock();
        pause(kTriggerPollUs);
        continue;
      }
      interval = mSettings.noPacing ? 0
                 : mSettings.frameIntervalUs != 0 ? mSettings.frameIntervalUs
                                                  : mModel->FramePeriodUs();
      if (!PlanBlock(&plan, &bytes)) {
        lock.unlock();
        pause(2000);
        continue;
      }
      // Takes the block freed from history last time, if any, to render into.
      block = std::move(mSpare);
    }
    const auto started = std::chrono::steady_clock::now();
    // E.g. with a 10000 us interval, a due time more than 10 ms past restarts the schedule from
    // now instead of sending a burst.
    if (due + std::chrono::microseconds(interval) < started) due = started;
    if (!block) block = std::make_shared<Block>();
    RenderBlock(plan, bytes, block.get());
    {
      std::unique_lock<std::mutex> lock(mMutex);
      // The block leaving history becomes the next one to fill, unless a resend still
      // sends from it.
      std::shared_ptr<const Block> old = std::move(mHistory[mHistoryNext]);
      std::shared_ptr<const Block> sent = block;
      mHistory[mHistoryNext] = sent;
      mHistoryNext = (mHistoryNext + 1) % mHistory.size();
      ++mFramesThisRun;
      ++mCounters.framesSent;
      block.reset();
      SendPackets(lock, sent, 0, UINT32_MAX, GVSP_STATUS_SUCCESS, true);
      // Only a block that no resend holds becomes the spare; otherwise the last holder frees it.
      if (old && old.use_count() == 1) mSpare = std::const_pointer_cast<Block>(std::move(old));
    }
    if (interval > 0) {
      // Due advances from the previous due time, not from now, so the period does not drift.
      due += std::chrono::microseconds(interval);
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(due - std::chrono::steady_clock::now());
      if (left.count() > 0) pause(static_cast<uint32_t>(left.count()));
    }
  }
}

}  // namespace qzsim
