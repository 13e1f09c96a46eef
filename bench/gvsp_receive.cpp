// GVSP receive over loopback: the simulated camera sends 5 MP Mono8 frames as fast as
// it can with 1500- and 8192-byte packets; the socket receiver assembles them (with
// resends), and a plain recvmmsg loop receives the same stream in the same run as the
// kernel's limit. Runs in a private network namespace of its own.
//
// Reported per run: MB/s, frames/s, receive-thread CPU per frame, lost and resent
// packets, and heap allocations per packet while streaming (expected: 0).
//
// How the comparison is kept fair: both sides receive the same stream from the same
// simulated camera, timed from their first frame (ours) or packet (the reference)
// after their buffers were allocated and written; the sender is not paced, so both
// face the same bursts and the kernel's drops show in the counters beside the times;
// every case runs 10 repetitions whose median is reported.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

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

constexpr uint32_t kWidth = 2592, kHeight = 1944, kFrameBytes = kWidth * kHeight;
constexpr uint32_t kFrames = 60;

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
    sim = std::make_unique<qzsim::SimGigeCamera>(c, hardware, &network);
    qzsim::SimGvspSettings s;
    s.noPacing = true;
    s.renderEveryFrame = false;
    s.maxFrames = kFrames;
    sim->Stream().SetSettings(s);
    camera = std::make_shared<CGigeCameraBySocket>("BENCH1", "bench", "v1", "lo", sim->CurrentAck());
  }
  bool Open() { return network.Running() && sim->Running() && camera->OpenDevice(nullptr) == 0; }
  void Start(uint16_t port, uint32_t packetSize) {
    camera->GvcpWriteRegs(
        {gige::REG_SCPS0, packetSize, gige::REG_SCP0, port, gige::REG_SCDA0, camera->StreamHostAddress()});
    camera->GvcpWriteReg(gige::REG_ACQUISITION_START, 1);
  }
  void Stop() { camera->GvcpWriteReg(gige::REG_ACQUISITION_STOP, 1); }
  ~Rig() {
    camera->CloseDevice();
    camera.reset();
  }
};

void BM_SocketReceiver(benchmark::State& state) {
  const uint32_t packetSize = static_cast<uint32_t>(state.range(0));
  Rig rig;
  if (!rig.Open()) {
    state.SkipWithError("simulated camera not reachable");
    return;
  }
  Host host(rig.camera.get());
  auto bucket = std::make_shared<CFrameBucket>(6);
  for (auto _ : state) {
    CGVSPReceiverBySocket receiver(rig.camera.get(), YQComponent::SocketAddress(inet_addr("127.0.0.2"), 20202), 6,
                                   &host);
    receiver.Prepare(static_cast<int>(packetSize - gige::kGvspPacketOverhead));
    receiver.Open(bucket->GetWriter());
    receiver.Start();
    // A first frame fills the frame buffers; allocations are counted from then on.
    const auto sentBefore = rig.sim->Stream().Counters();
    rig.Start(receiver.LocalPort(), packetSize);
    while (receiver.Assembler().CommittedCount() + bucket->LostCount() < 1) std::this_thread::yield();
    const uint64_t allocationsBefore = g_allocations.load();
    const uint64_t packetsBefore = receiver.PacketsReceived();
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(30);
    while (rig.sim->Stream().Counters().framesSent - sentBefore.framesSent < kFrames &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Let the last resends come in.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t packets = receiver.PacketsReceived() - packetsBefore;
    const uint64_t allocations = g_allocations.load() - allocationsBefore;
    receiver.Stop();
    rig.Stop();
    const auto c = rig.sim->Stream().Counters();
    const double frames = receiver.Assembler().CommittedCount();
    state.SetIterationTime(seconds);
    state.counters["MB_per_s"] = frames * kFrameBytes / 1e6 / seconds;
    state.counters["frames_per_s"] = frames / seconds;
    state.counters["frames"] = frames;
    state.counters["cpu_ms_per_frame"] = receiver.ThreadCpuNs() / 1e6 / (frames > 0 ? frames : 1);
    state.counters["lost_frames"] = bucket->LostCount();
    state.counters["packets_lost_by_kernel_or_script"] = static_cast<double>(c.packetsLost);
    state.counters["resend_requests"] = static_cast<double>(c.resendRequests - sentBefore.resendRequests);
    state.counters["packets_resent"] = static_cast<double>(c.packetsResent - sentBefore.packetsResent);
    state.counters["allocs_per_packet"] = packets ? static_cast<double>(allocations) / packets : 0;
    receiver.Close();
    receiver.Release();
  }
}

// The kernel's limit: the same stream into a socket read with recvmmsg and nothing else.
void BM_RecvmmsgReference(benchmark::State& state) {
  const uint32_t packetSize = static_cast<uint32_t>(state.range(0));
  Rig rig;
  if (!rig.Open()) {
    state.SkipWithError("simulated camera not reachable");
    return;
  }
  for (auto _ : state) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    int bytes = 10 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes));
    timeval tv = {0, 100000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    constexpr int kBatch = 64;
    std::vector<uint8_t> buffers(kBatch * 9200);
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    for (int i = 0; i < kBatch; ++i) {
      iov[i] = {buffers.data() + i * 9200, 9200};
      msgs[i] = {};
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    const uint64_t expected = static_cast<uint64_t>(kFrames) * gige::GvspPacketsForFrame(kFrameBytes, packetSize - 36);
    uint64_t packets = 0, payload = 0;
    bool started = false;
    std::chrono::steady_clock::time_point start;
    uint64_t cpuStart = 0;
    rig.Start(ntohs(a.sin_port), packetSize);
    while (packets < expected) {
      const int n = recvmmsg(fd, msgs, kBatch, 0, nullptr);
      if (n <= 0) break;  // 100 ms of silence: the stream is over
      if (!started) {
        started = true;
        start = std::chrono::steady_clock::now();
        cpuStart = ThreadCpuNs();
      }
      packets += static_cast<uint64_t>(n);
      for (int i = 0; i < n; ++i) payload += msgs[i].msg_len > 8 ? msgs[i].msg_len - 8 : 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = (ThreadCpuNs() - cpuStart) / 1e6;
    rig.Stop();
    close(fd);
    state.SetIterationTime(seconds > 0 ? seconds : 1e-9);
    state.counters["MB_per_s"] = payload / 1e6 / seconds;
    state.counters["frames_per_s"] = static_cast<double>(payload) / kFrameBytes / seconds;
    state.counters["cpu_ms_per_frame"] = cpuMs / (static_cast<double>(payload) / kFrameBytes);
    state.counters["packets_missing"] = static_cast<double>(expected - std::min(expected, packets));
  }
}

BENCHMARK(BM_SocketReceiver)
    ->Arg(1500)
    ->Arg(8192)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RecvmmsgReference)
    ->Arg(1500)
    ->Arg(8192)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

// Counting replacements of the global allocation functions; GCC cannot tell that
// these deletes pair with the news beside them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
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
