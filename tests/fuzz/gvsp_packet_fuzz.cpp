// Fuzzes the GVSP packet handling: the input is a run of datagrams (2-byte length,
// then the bytes) fed to a stream assembler, with the clock moved and resend checks
// run between them. Every resend request must stay inside the block's packets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "camera/frame_bucket.h"
#include "camera/gige/gvsp_block.h"
#include "camera/gige/gvsp_packet.h"
#include "camera/gige/gvsp_stream_assembler.h"
#include "platform/clock/clock.h"

namespace {

class Host : public GvspStreamHost {
 public:
  int GetFrameInfo(FrameHead* head) override {
    *head = {};
    head->mDataBytes = static_cast<int32_t>(frameBytes);
    return 0;
  }
  DeviceModelCode StreamModelCode() override { return 201; }
  bool IsResendSupported() override { return true; }
  int SendPacketResend(uint16_t, uint32_t first, uint32_t last) override {
    // A request never runs backwards or past what a frame of this size can hold
    // (nor past the 1024 entries made before a leader).
    const uint32_t limit = std::max<uint32_t>(gige::GvspPacketsForFrame(maxFrameBytes, payload), 1024);
    if (first > last || last >= limit) std::abort();
    return 0;
  }
  uint32_t frameBytes = 0;
  uint32_t maxFrameBytes = 0;
  uint32_t payload = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  Host host;
  host.payload = 1 + (data[0] % 64) * 16;            // 1 .. 1009 bytes per packet
  host.frameBytes = (static_cast<uint32_t>(data[1]) << 8 | data[2]) * 4;  // 0 .. 262 140
  host.maxFrameBytes = host.frameBytes;
  const int blocks = 1 + data[3] % 10;
  data += 4;
  size -= 4;
  auto bucket = std::make_shared<CFrameBucket>(12);
  GvspStreamAssembler assembler(&host, blocks);
  if (assembler.Prepare(host.payload) != 0) return 0;
  assembler.Attach(bucket->GetWriter());
  assembler.SetResendParams({1, 0, 30, 3});
  CGVSPPacket packet;
  while (size >= 2) {
    const size_t length = static_cast<size_t>(data[0]) << 8 | data[1];
    data += 2;
    size -= 2;
    const size_t n = length < size ? length : size;
    packet.Assign(data, n);
    assembler.HandlePacket(packet);
    data += n;
    size -= n;
    if (n > 0 && (packet.Data()[n - 1] & 0x0F) == 0x0F) {
      clock.Advance(std::chrono::milliseconds(packet.Data()[n - 1]));
      assembler.CheckResendAll();
    }
  }
  assembler.DropActive();
  return 0;
}
