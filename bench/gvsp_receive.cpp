// GVSP receive at line rate: a simulated camera sends 2 MP Mono8 frames paced at a
// fixed link rate; the socket receiver assembles them into a frame pool (with
// resends), and a plain recvmmsg loop receives the same stream as the reference.
// Runs in a private network namespace of its own.
//
// How the comparison is kept fair:
// - Both receive the same stream from the same camera: the same frames (rendered
//   once, then sent again), packet size, link rate and seeded loss script. They take
//   turns (receiver, reference, receiver, ...) so that whatever else the machine does
//   falls on both alike.
// - The sender is paced at the link rate, so the kernel drops nothing a real link
//   would not; the socket buffers are the same size.
// - Each run starts with frames that are not counted (warm-up: buffers allocated and
//   touched, caches and the path warm); then 300 frames are counted.
// - CPU is the receiving thread's own CPU time over the counted frames, its idle
//   waits included, for both; every configuration runs 10 times and the median run is
//   reported, with the ratio of the two medians.
//
// - Both copy each payload once into a frame's memory, at the place its packet
//   number gives (the reference into six frame buffers of its own, allocated and
//   touched before the run), so the reference is not spared the copy ours makes.
// - The link rate asked for is not always reached on a loaded machine: the rate
//   the paced sender reached in each side's counted frames is printed beside it.
//
// Reported per configuration: lost frames (frames not delivered complete), resend
// requests and packets resent, CPU ms per frame of both, their ratio, the link
// rate reached (medians, with the lowest and highest run), and heap allocations
// per packet in the receiver while streaming (expected: 0).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/gige/gige_camera_by_socket.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvsp_packet.h"
#include "camera/gige/gvsp_receiver_by_socket.h"
#include "platform/net/adapter_allow_list.h"
#include "sim/gige/sim_gige_camera.h"
#include "sim/gige/sim_gige_network.h"
#include "sim/storage_builder.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

constexpr uint32_t kWidth = 1920, kHeight = 1080, kFrameBytes = kWidth * kHeight;
constexpr uint32_t kWarmupFrames = 20;
constexpr uint32_t kCountedFrames = 300;
constexpr int kRuns = 10;
constexpr uint16_t kSourcePort = 20202;

bool EnterPrivateNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq req = {};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &req) == 0;
  req.ifr_flags |= IFF_UP | IFF_RUNNING;
  ok = ok && ioctl(fd, SIOCSIFFLAGS, &req) == 0;
  if (fd >= 0) close(fd);
  return ok;
}

uint64_t ThreadCpuNs() {
  timespec t = {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class Host : public GvspStreamHost {
 public:
  explicit Host(CGigeCamera* camera) : camera_(camera) {}
  int GetFrameInfo(FrameHead* head) override {
    *head = {};
    head->mWidth = kWidth;
    head->mHeight = kHeight;
    head->mDataBytes = kFrameBytes;
    return 0;
  }
  DeviceModelCode StreamModelCode() override { return 201; }
  bool IsResendSupported() override { return true; }
  int SendPacketResend(uint16_t b, uint32_t f, uint32_t l) override { return camera_->SendPacketResend(b, f, l); }

 private:
  CGigeCamera* camera_;
};

struct Config {
  uint32_t packetSize;
  uint64_t linkBits;
  double loss;
};

// One simulated camera with its storage, opened by a socket camera object.
struct Rig {
  qzsim::SimGigeNetwork network;
  std::shared_ptr<qzsim::HardwareModel> hardware;
  std::unique_ptr<qzsim::SimGigeCamera> sim;
  std::shared_ptr<CGigeCameraBySocket> camera;
  Rig() {
    setenv(qz::net::kGigeAdaptersSetting, "lo", 1);
    qzsim::HardwareIdentity id;
    id.deviceType = DEVICE_TYPE_GIGE;
    id.model = 201;
    id.sensorType = 17;
    id.boardId = 0xAA310003;
    hardware = std::make_shared<qzsim::HardwareModel>(id);
    qzsim::StorageContents contents;
    contents.serial = "BENCH1";
    contents.typeWord = static_cast<uint32_t>(DEVICE_TYPE_GIGE) << 16 | 17;
    contents.sensorType = 17;
    contents.config.mBoardId = id.boardId;
    contents.config.mWrittenFlag = 1;
    qzsim::WriteFlashBlocks(*hardware, qzsim::FlashLayoutFor(DEVICE_TYPE_GIGE, "v4.0"), contents);
    hardware->SetFpgaRegister(gige::FPGA_REG_WIDTH, kWidth);
    hardware->SetFpgaRegister(gige::FPGA_REG_HEIGHT, kHeight);
    hardware->SetFpgaRegister(gige::FPGA_REG_PIXEL_FORMAT, 0x01080000);
    hardware->SetFpgaRegister(gige::FPGA_REG_FRAME_BYTES, kFrameBytes);
    qzsim::SimGigeCameraConfig c;
    c.ip = inet_addr("127.0.0.2");
    c.mask = inet_addr("255.0.0.0");
    c.serialNumber = "BENCH1";
    c.streamSourcePort = kSourcePort;
    sim = std::make_unique<qzsim::SimGigeCamera>(c, hardware, &network);
    camera = std::make_shared<CGigeCameraBySocket>("BENCH1", "bench", "v1", "lo", sim->CurrentAck());
  }
  bool Open() { return network.Running() && sim->Running() && camera->OpenDevice(nullptr) == 0; }
  // Sends `frames` frames of the configuration to the port, then stops.
  void Start(uint16_t port, const Config& c, uint32_t frames) {
    qzsim::SimGvspSettings s;
    s.noPacing = true;  // frames follow each other as fast as the link carries them
    s.renderEveryFrame = false;
    s.maxFrames = frames;
    s.linkBitsPerSecond = c.linkBits;
    s.historyBlocks = 16;
    sim->Stream().SetSettings(s);
    qzsim::SimGvspFaults f;
    f.lossRate = c.loss;
    f.seed = 7;
    sim->Stream().ScriptFaults(f);
    camera->GvcpWriteRegs(
        {gige::REG_SCPS0, c.packetSize, gige::REG_SCP0, port, gige::REG_SCDA0, camera->StreamHostAddress()});
    camera->GvcpWriteReg(gige::REG_ACQUISITION_START, 1);
  }
  void Stop() {
    camera->GvcpWriteReg(gige::REG_ACQUISITION_STOP, 1);
    camera->GvcpWriteRegs({gige::REG_SCP0, 0, gige::REG_SCDA0, 0});
  }
  uint64_t FramesSent() { return sim->Stream().Counters().framesSent; }
  ~Rig() {
    camera->CloseDevice();
    camera.reset();
  }
};

struct RunResult {
  double framesPerSecond = 0;  // as the camera sent them over the counted frames
  double cpuMsPerFrame = 0;
  double lostFrames = 0;
  double resendRequests = 0;
  double packetsResent = 0;
  double allocsPerPacket = 0;
};

// Waits until the camera has sent `frames` frames since `before`, then a little for
// the last resends.
void AwaitSent(Rig& rig, uint64_t before, uint64_t frames) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (rig.FramesSent() - before < frames && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

RunResult RunReceiver(Rig& rig, Host& host, const Config& c) {
  auto bucket = std::make_shared<CFrameBucket>(6);
  CGVSPReceiverBySocket receiver(rig.camera.get(), YQComponent::SocketAddress(inet_addr("127.0.0.2"), kSourcePort),
                                 6, &host);
  receiver.Prepare(static_cast<int>(c.packetSize - gige::kGvspPacketOverhead));
  receiver.Open(bucket->GetWriter());
  receiver.SetResendParam(1, 0, 30, 3);
  // A reader takes every frame, as the camera control does.
  FrameReader* reader = bucket->AddReader();
  std::atomic<bool> stop{false};
  std::thread take([&] {
    while (!stop) {
      std::shared_ptr<CFrameBuffer> frame;
      if (reader->GetFrame(&frame, 100) == 0) reader->ReturnFrame(std::move(frame));
    }
  });
  receiver.Start();
  const uint64_t sentBefore = rig.FramesSent();
  const auto countersBefore = rig.sim->Stream().Counters();
  rig.Start(receiver.LocalPort(), c, kWarmupFrames + kCountedFrames);
  // Warm-up frames: every frame buffer allocated and written once.
  while (rig.FramesSent() - sentBefore < kWarmupFrames) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const uint64_t committedBefore = receiver.Assembler().CommittedCount();
  const uint64_t allocationsBefore = g_allocations.load();
  const uint64_t packetsBefore = receiver.PacketsReceived();
  const uint64_t cpuBefore = receiver.ThreadCpuNowNs();
  const auto start = std::chrono::steady_clock::now();
  AwaitSent(rig, sentBefore, kWarmupFrames + kCountedFrames);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - 0.2;
  const uint64_t cpu = receiver.ThreadCpuNowNs() - cpuBefore;
  const uint64_t packets = receiver.PacketsReceived() - packetsBefore;
  const uint64_t allocations = g_allocations.load() - allocationsBefore;
  receiver.Stop();
  rig.Stop();
  stop = true;
  take.join();
  const auto counters = rig.sim->Stream().Counters();
  const uint64_t committed = receiver.Assembler().CommittedCount() - committedBefore;
  RunResult r;
  r.framesPerSecond = seconds > 0 ? kCountedFrames / seconds : 0;
  r.cpuMsPerFrame = cpu / 1e6 / kCountedFrames;
  r.lostFrames = static_cast<double>(kCountedFrames) - static_cast<double>(std::min<uint64_t>(committed, kCountedFrames));
  r.resendRequests = static_cast<double>(counters.resendRequests - countersBefore.resendRequests);
  r.packetsResent = static_cast<double>(counters.packetsResent - countersBefore.packetsResent);
  r.allocsPerPacket = packets ? static_cast<double>(allocations) / static_cast<double>(packets) : 0;
  bucket->RemoveReader(reader);
  receiver.Close();
  receiver.Release();
  return r;
}

// The kernel's limit: the same stream into a socket read with recvmmsg; a frame
// counts as delivered when every one of its packets came.
RunResult RunReference(Rig& rig, const Config& c) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  int bytes = YQComponent::kStreamReceiveBuffer;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes));
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  constexpr int kBatch = 64;
  std::vector<uint8_t> buffers(kBatch * gige::kGvspPacketBufferBytes, 0);
  mmsghdr msgs[kBatch];
  iovec iov[kBatch];
  const uint32_t payload = c.packetSize - gige::kGvspPacketOverhead;
  const uint32_t perFrame = gige::GvspPacketsForFrame(kFrameBytes, payload);
  std::vector<uint32_t> seen(65536, 0);
  // Frame memory the payloads are copied into, as the receiver copies into its
  // pool's frames; touched before the run.
  constexpr size_t kFrames = 6;
  std::vector<uint8_t> frames(kFrames * kFrameBytes, 1);
  std::atomic<uint64_t> complete{0};
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> cpuNow{0};
  std::thread receive([&] {
    while (!stop) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 30) <= 0) {
        cpuNow = ThreadCpuNs();
        continue;
      }
      for (;;) {
        for (int i = 0; i < kBatch; ++i) {
          iov[i] = {buffers.data() + i * gige::kGvspPacketBufferBytes, gige::kGvspPacketBufferBytes};
          msgs[i] = {};
          msgs[i].msg_hdr.msg_iov = &iov[i];
          msgs[i].msg_hdr.msg_iovlen = 1;
        }
        const int n = recvmmsg(fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
          const uint8_t* d = static_cast<const uint8_t*>(iov[i].iov_base);
          if (msgs[i].msg_len < gige::kGvspHeaderBytes) continue;
          const uint16_t block = static_cast<uint16_t>(d[2] << 8 | d[3]);
          const uint8_t format = d[4] & 0x0F;
          const uint32_t packetId = static_cast<uint32_t>(d[5]) << 16 | static_cast<uint32_t>(d[6]) << 8 | d[7];
          if (format == gige::GVSP_FORMAT_PAYLOAD && packetId >= 1) {
            const uint64_t offset = static_cast<uint64_t>(packetId - 1) * payload;
            const size_t bytes = msgs[i].msg_len - gige::kGvspHeaderBytes;
            if (offset + bytes <= kFrameBytes) {
              std::memcpy(frames.data() + (block % kFrames) * kFrameBytes + offset, d + gige::kGvspHeaderBytes, bytes);
            }
          }
          if (++seen[block] == perFrame) ++complete;
        }
      }
      cpuNow = ThreadCpuNs();
    }
  });
  const uint64_t sentBefore = rig.FramesSent();
  rig.Start(ntohs(a.sin_port), c, kWarmupFrames + kCountedFrames);
  while (rig.FramesSent() - sentBefore < kWarmupFrames) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const uint64_t cpuBefore = cpuNow.load();
  const uint64_t completeBefore = complete.load();
  const auto start = std::chrono::steady_clock::now();
  AwaitSent(rig, sentBefore, kWarmupFrames + kCountedFrames);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - 0.2;
  const uint64_t cpu = cpuNow.load() - cpuBefore;
  rig.Stop();
  stop = true;
  receive.join();
  close(fd);
  RunResult r;
  r.framesPerSecond = seconds > 0 ? kCountedFrames / seconds : 0;
  r.cpuMsPerFrame = cpu / 1e6 / kCountedFrames;
  const uint64_t counted = complete.load() - completeBefore;
  r.lostFrames = static_cast<double>(kCountedFrames) - static_cast<double>(std::min<uint64_t>(counted, kCountedFrames));
  return r;
}

void BM_GvspReceive(benchmark::State& state) {
  const Config c{static_cast<uint32_t>(state.range(0)), static_cast<uint64_t>(state.range(1)) * 1000000ull,
                 static_cast<double>(state.range(2)) / 1000.0};
  Rig rig;
  if (!rig.Open()) {
    state.SkipWithError("simulated camera not reachable");
    return;
  }
  Host host(rig.camera.get());
  for (auto _ : state) {
    std::vector<double> rxCpu, refCpu, rxLost, refLost, resends, resent, allocs, rate, refRate;
    for (int run = 0; run < kRuns; ++run) {
      const RunResult rx = RunReceiver(rig, host, c);
      const RunResult ref = RunReference(rig, c);
      rxCpu.push_back(rx.cpuMsPerFrame);
      rate.push_back(rx.framesPerSecond);
      refCpu.push_back(ref.cpuMsPerFrame);
      refRate.push_back(ref.framesPerSecond);
      rxLost.push_back(rx.lostFrames);
      refLost.push_back(ref.lostFrames);
      resends.push_back(rx.resendRequests);
      resent.push_back(rx.packetsResent);
      allocs.push_back(rx.allocsPerPacket);
    }
    // The rate on the link: every packet of a frame, IP and UDP headers included
    // (the packet size counts them).
    const double bitsPerFrame = static_cast<double>(gige::GvspPacketsForFrame(
                                    kFrameBytes, c.packetSize - gige::kGvspPacketOverhead)) *
                                c.packetSize * 8.0;
    const auto mbps = [&](double framesPerSecond) { return framesPerSecond * bitsPerFrame / 1e6; };
    state.counters["frames_per_run"] = kCountedFrames;
    state.counters["sent_frames_per_s"] = Median(rate);
    state.counters["link_Mbps_asked"] = static_cast<double>(c.linkBits) / 1e6;
    state.counters["rx_link_Mbps_reached"] = mbps(Median(rate));
    state.counters["rx_link_Mbps_low"] = mbps(*std::min_element(rate.begin(), rate.end()));
    state.counters["rx_link_Mbps_high"] = mbps(*std::max_element(rate.begin(), rate.end()));
    state.counters["ref_link_Mbps_reached"] = mbps(Median(refRate));
    state.counters["rx_cpu_ms_low"] = *std::min_element(rxCpu.begin(), rxCpu.end());
    state.counters["rx_cpu_ms_high"] = *std::max_element(rxCpu.begin(), rxCpu.end());
    state.counters["ref_cpu_ms_low"] = *std::min_element(refCpu.begin(), refCpu.end());
    state.counters["ref_cpu_ms_high"] = *std::max_element(refCpu.begin(), refCpu.end());
    state.counters["rx_cpu_ms_per_frame"] = Median(rxCpu);
    state.counters["ref_cpu_ms_per_frame"] = Median(refCpu);
    state.counters["cpu_ratio"] = Median(refCpu) > 0 ? Median(rxCpu) / Median(refCpu) : 0;
    state.counters["rx_lost_frames_max"] = *std::max_element(rxLost.begin(), rxLost.end());
    state.counters["ref_incomplete_frames_median"] = Median(refLost);
    state.counters["resend_requests_median"] = Median(resends);
    state.counters["packets_resent_median"] = Median(resent);
    state.counters["allocs_per_packet_max"] = *std::max_element(allocs.begin(), allocs.end());
  }
}

// packet size, link rate in Mbit/s, injected loss in thousandths
BENCHMARK(BM_GvspReceive)
    ->ArgNames({"packet", "Mbps", "loss_permille"})
    ->Args({1500, 1000, 0})
    ->Args({8192, 5000, 0})
    ->Args({1500, 1000, 10})
    ->Args({8192, 5000, 10})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

// Counting replacements of the global allocation functions. They pair malloc with
// free by design, which the compiler cannot see through once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
  if (!EnterPrivateNetwork()) {
    std::fprintf(stderr, "bench_gvsp_receive: needs a private network namespace (run as root)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
