// A scripted GVCP session captured on loopback and decoded by tshark, an independent
// reading of the protocol: every packet must decode as GVCP, none malformed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_header.h"
#include "platform/net/adapter_allow_list.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/sim/gige/gige_rig.h"

namespace {

// `command -v` exits with status zero only when tshark is on the PATH, so a missing tool skips the
// test rather than failing it.
bool HaveTshark() { return std::system("command -v tshark >/dev/null 2>&1") == 0; }

// Runs the command through the shell and returns everything it printed to stdout; if popen cannot
// start it, the result is an empty string.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), p) != nullptr) out += buffer;
  pclose(p);
  return out;
}

// Frames seen on loopback (each once: outgoing copies are skipped), written as pcap.
class LoopbackCapture {
 public:
  // Needs a raw AF_PACKET socket bound to lo. The thread starts only if both socket and bind
  // succeed, so Ok() is true exactly when frames are being collected.
  LoopbackCapture() {
    mSocket = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    sockaddr_ll link = {};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_ALL);
    link.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
    if (mSocket >= 0 && bind(mSocket, reinterpret_cast<sockaddr*>(&link), sizeof(link)) == 0) {
      mThread = std::thread([this] { Loop(); });
    }
  }
  ~LoopbackCapture() { Stop(); }
  bool Ok() const { return mThread.joinable(); }
  // Loop polls in 20 ms slices, so it sees mStop within about that time. The socket is closed only
  // after the join, so Loop never reads a closed descriptor. A second call does nothing.
  void Stop() {
    if (mThread.joinable()) {
      mStop = true;
      mThread.join();
    }
    if (mSocket >= 0) close(mSocket);
    mSocket = -1;
  }
  // Writes the pcap global header in host byte order, which readers detect from the magic. Snap
  // length is 65535. Each record gets a made-up timestamp of 1, 2, 3… seconds so tools keep the
  // capture order. Returns false if opening or any write failed.
  bool WritePcap(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const uint32_t header[6] = {0xA1B2C3D4, 0x00040002, 0, 0, 65535, 1};  // Ethernet link type
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    std::lock_guard<std::mutex> lock(mMutex);
    uint32_t second = 1;
    for (const auto& frame : mFrames) {
      const uint32_t record[4] = {second++, 0, static_cast<uint32_t>(frame.size()), static_cast<uint32_t>(frame.size())};
      out.write(reinterpret_cast<const char*>(record), sizeof(record));
      out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    return static_cast<bool>(out);
  }
  size_t Frames() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFrames.size();
  }

 private:
  void Loop() {
    std::vector<uint8_t> buffer(70000);
    while (!mStop) {
      pollfd p = {mSocket, POLLIN, 0};
      // The short timeout keeps the stop flag checked even when lo is silent.
      if (poll(&p, 1, 20) <= 0) continue;
      sockaddr_ll from = {};
      socklen_t length = sizeof(from);
      const ssize_t got = recvfrom(mSocket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      // On lo, each sent frame comes back once as PACKET_OUTGOING and once as received. Keeping
      // both would list every packet twice for tshark.
      if (got <= 0 || from.sll_pkttype == PACKET_OUTGOING) continue;
      std::lock_guard<std::mutex> lock(mMutex);
      mFrames.emplace_back(buffer.begin(), buffer.begin() + got);
    }
  }
  int mSocket = -1;
  std::atomic<bool> mStop{false};
  std::thread mThread;
  std::mutex mMutex;
  std::vector<std::vector<uint8_t>> mFrames;
};

TEST(GvcpTshark, ScriptedSessionDecodesWithoutMalformedPackets) {
  if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed";
  // Lets the rig's camera adapter use lo. It is set before the rig exists and cleared only after
  // the rig is destroyed.
  setenv(qz::net::kGigeAdaptersSetting, "lo", 1);
  LoopbackCapture capture;
  ASSERT_TRUE(capture.Ok());
  {
    qzt::GigeRig rig;
    ASSERT_TRUE(rig.Ready());
    auto& c = *rig.camera;
    // Discovery from the adapter's address, as the discovery sockets send it.
    YQComponent::UDP discovery;
    ASSERT_EQ(discovery.bind("127.0.0.1", 0), 0);
    discovery.set_broadcast();
    uint8_t command[8];
    // The header carries flags 0x11, the DISCOVERY command, a zero payload length and request id
    // 10001. The reply checked below is an 8-byte header plus a 248-byte discovery payload.
    gige::WriteCommandHeader(command, {0x11, gige::GVCP_DISCOVERY_CMD, 0, 10001});
    discovery.send(gige::GvcpPort(), command, sizeof(command), "255.255.255.255");
    YQComponent::SocketAddress from;
    uint8_t answer[512];
    int size = sizeof(answer);
    EXPECT_EQ(discovery.receive_timeout(1000, from, answer, &size), 8 + 248);
    discovery.close();
    uint32_t value = 0;
    // Register, value pairs written in one call.
    EXPECT_EQ(c.GvcpWriteRegs({gige::REG_CCP, 2, gige::REG_HEARTBEAT_TIMEOUT, 5000, gige::REG_GVCP_CONFIGURATION, 0}), 0);
    EXPECT_EQ(c.GvcpReadReg(gige::REG_GVCP_CAPABILITY, &value), 0);
    EXPECT_EQ(c.GvcpReadReg(gige::REG_SCC0, &value), 0);
    char text[32];
    EXPECT_EQ(c.ReadHardwareVersion(text), 0);
    EXPECT_EQ(c.WriteSensorReg(0x3000, 1), 0);
    const RegisterEntry list[] = {{0x3001, 2}, {0x3002, 3}};
    const RegisterList regs = MakeRegisterList(list);
    EXPECT_EQ(c.WriteSensorRegList(&regs), 0);
    EXPECT_EQ(c.SetImageGeometry(0, 0, 1920, 1080, 0, 0, 8), 0);
    EXPECT_EQ(c.ReadFpgaReg(0, &value), 0);
    uint8_t flash[600];
    EXPECT_EQ(c.ReadFlash(0x58000, sizeof(flash), flash), 0);
    EXPECT_EQ(c.SendPacketResend(1, 2, 3), 0);
    EXPECT_TRUE(c.IsAlive());
    c.CloseDevice();
    EXPECT_TRUE(c.IsAlive());  // temporary-socket form
    EXPECT_EQ(c.ForceIp(true, qzt::Ip("127.0.0.2"), qzt::Ip("255.0.0.0"), 0), 0);
  }
  unsetenv(qz::net::kGigeAdaptersSetting);
  // Capture stops only once the rig's scope has ended, so its teardown traffic is included.
  capture.Stop();
  // The script makes about fourteen exchanges, most of them a command and an acknowledge. The
  // threshold catches a capture that saw little or nothing.
  ASSERT_GT(capture.Frames(), 20u);
  qzt::ScopedTempDir dir("qzcam-gvcp");
  ASSERT_TRUE(dir.Ok());
  const std::string path = dir.File("control.pcap");
  ASSERT_TRUE(capture.WritePcap(path.c_str()));
  // `-d` makes tshark dissect the camera's configured UDP port as GVCP, whatever its own port
  // table says.
  const std::string decode = "tshark -r " + path + " -d udp.port==" + std::to_string(gige::kDefaultGvcpPort) + ",gvcp";
  // Any line printed here is a packet flagged malformed or carrying an error-level expert note;
  // the expectation shows them.
  const std::string malformed = Output(decode + " -Y '_ws.malformed || _ws.expert.severity >= \"error\"' 2>/dev/null");
  EXPECT_EQ(malformed, "");
  // Every command to the GVCP port decodes as GVCP; the acknowledges of the standard
  // commands are recognised (vendor acknowledges carry codes the dissector does not know).
  EXPECT_EQ(Output(decode + " -Y 'udp.dstport==13956 && !gvcp' 2>/dev/null"), "");
  // Prints one command code per GVCP packet. 0x8007 and 0x8010 are the sensor and FPGA
  // register-list commands; the other 0x0xxx codes are the standard ones the script sends.
  const std::string commands = Output(decode + " -Y gvcp -T fields -e gvcp.cmd.command 2>/dev/null");
  for (const char* code : {"0x0002", "0x0080", "0x0082", "0x0084", "0x0040", "0x0004", "0x8007", "0x8010", "0x8003"}) {
    EXPECT_NE(commands.find(code), std::string::npos) << code << "\n" << commands;
  }
  // The Info column names each decoded packet, so a recognised acknowledge appears by name.
  const std::string info = Output(decode + " -Y gvcp -T fields -e _ws.col.Info 2>/dev/null");
  for (const char* ack : {"DISCOVERY_ACK", "READREG_ACK", "WRITEREG_ACK", "READMEM_ACK", "FORCEIP_ACK"}) {
    EXPECT_NE(info.find(ack), std::string::npos) << ack << "\n" << info;
  }
}

}  // namespace
