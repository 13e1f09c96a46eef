// Wire records of GVCP, built and parsed without a socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "camera/gige/big_endian.h"
#include "camera/gige/discovery_ack.h"
#include "camera/gige/gige_model.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_forceip.h"
#include "camera/gige/gvcp_header.h"
#include "camera/gige/gvcp_packet_resend.h"
#include "camera/gige/gvcp_register_access.h"
#include "camera/gige/gvcp_vendor_commands.h"

using namespace gige;

namespace {

// Builds a byte vector from int literals, each cut to its low 8 bits, so the expected wire layouts
// below can be written as plain lists.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> v;
  for (int x : values) v.push_back(static_cast<uint8_t>(x));
  return v;
}

// The 8-byte command header is key 0x42, flags, a big-endian command code, payload length and
// request id. For example, 56 is written as 0x00 0x38 and 0xBEEF as 0xBE 0xEF.
TEST(GvcpHeader, CommandAndAckRoundTrip) {
  uint8_t b[8];
  WriteCommandHeader(b, {0x11, GVCP_FORCEIP_CMD, 56, 0xBEEF});
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), Bytes({0x42, 0x11, 0x00, 0x04, 0x00, 0x38, 0xBE, 0xEF}));
  GvcpCommandHeader c;
  ASSERT_TRUE(ReadCommandHeader(b, 8, &c));
  EXPECT_EQ(c.command, GVCP_FORCEIP_CMD);
  // One byte short of a full header is rejected.
  EXPECT_FALSE(ReadCommandHeader(b, 7, &c));
  // The first byte must be the 0x42 key; any other value makes the read fail.
  b[0] = 0x43;
  EXPECT_FALSE(ReadCommandHeader(b, 8, &c));

  // The ack header starts with the status, not a key. 65535, the highest request id, comes back
  // unchanged.
  WriteAckHeader(b, {0x8006, GVCP_READREG_ACK, 4, 65535});
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), Bytes({0x80, 0x06, 0x00, 0x81, 0x00, 0x04, 0xFF, 0xFF}));
  GvcpAckHeader a;
  ASSERT_TRUE(ReadAckHeader(b, 8, &a));
  EXPECT_EQ(a.status, 0x8006);
  EXPECT_EQ(a.ackId, 65535);
  EXPECT_FALSE(ReadAckHeader(b, 3, &a));
}

TEST(GvcpHeader, PortSetting) {
  struct Case {
    const char* value;
    uint16_t port;
  };
  // Only whole decimal numbers from 1 to 65535 are taken. Null, empty, 0, 65536 and "12x"
  // (trailing text) all fall back to 13956.
  const Case cases[] = {{nullptr, 13956}, {"", 13956}, {"3956", 3956}, {"0", 13956},
                        {"65536", 13956}, {"12x", 13956}, {"65535", 65535}};
  for (const Case& c : cases) EXPECT_EQ(GvcpPortFromSetting(c.value), c.port) << (c.value ? c.value : "null");
  // The environment variable is read at call time, not cached, since unsetting it brings the
  // default back.
  setenv(kGvcpPortSetting, "4000", 1);
  EXPECT_EQ(GvcpPort(), 4000);
  unsetenv(kGvcpPortSetting);
  EXPECT_EQ(GvcpPort(), 13956);
}

// The accessors store fields big-endian at fixed offsets: spec version at 0, MAC at 10, current IP
// config at 23, current IP at 36, and the sensor type, camera type and version words together from
// 188. inet_addr already gives network order, so the IP bytes appear as written.
TEST(DiscoveryAck, BigEndianFieldsThroughAccessors) {
  DiscoveryAck a = {};
  a.SetSpecVersion(1, 2);
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  a.SetMac(mac);
  a.SetIpConfigCurrent(1);
  a.SetCurrentIp(inet_addr("192.0.2.9"));
  a.SetSensorType(14);
  a.SetCameraType(0x2001);
  a.SetVersionWords(0x0102, 0x0304);
  const auto* b = reinterpret_cast<const uint8_t*>(&a);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), Bytes({0, 1, 0, 2}));
  EXPECT_EQ(std::vector<uint8_t>(b + 10, b + 16), Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(b[23], 1);
  EXPECT_EQ(std::vector<uint8_t>(b + 36, b + 40), Bytes({192, 0, 2, 9}));
  // The sensor type takes four bytes (0 0 0 14), the camera type two (0x20 0x01), then come both
  // version words.
  EXPECT_EQ(std::vector<uint8_t>(b + 188, b + 198), Bytes({0, 0, 0, 14, 0x20, 0x01, 0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(a.SensorType(), 14);
  EXPECT_EQ(a.VersionB(), 0x0304);
  uint8_t back[6];
  a.Mac(back);
  EXPECT_EQ(std::memcmp(back, mac, 6), 0);
}

TEST(DiscoveryAck, FixedWidthTextsStayInsideTheirField) {
  DiscoveryAck a;
  // Filling with 'Z' leaves no terminator, so a reader that ran past its field would show it.
  std::memset(&a, 'Z', sizeof(a));  // no zero byte anywhere
  // The 20-character text is cut to the 16-byte field and does not spill into the next one.
  SetFieldText(a.mSerialNumber, sizeof(a.mSerialNumber), "0123456789ABCDEFGHIJ");
  EXPECT_EQ(FieldText(a.mSerialNumber, sizeof(a.mSerialNumber)), "0123456789ABCDEF");
  // A field with no terminator reads as exactly its width, here 16 bytes.
  EXPECT_EQ(FieldText(a.mSeriesName, sizeof(a.mSeriesName)), std::string(16, 'Z'));
  DiscoveryAck b = a;
  b.mUserName[0] = 'Y';  // right behind the serial number
  // The comparison looks at only 16 bytes, so the changed user-name byte just past them is not
  // seen.
  EXPECT_TRUE(FieldTextEquals(a.mSerialNumber, b.mSerialNumber, 16));
  SetFieldText(a.mModelName, 32, "cam");
  EXPECT_EQ(FieldText(a.mModelName, 32), "cam");
}

TEST(DiscoveryAck, LinkTexts) {
  const std::pair<int, const char*> cases[] = {{1, "GigE 10M Full"},   {2, "GigE 10M Half"},
                                               {3, "GigE 100M Full"},  {4, "GigE 100M Half"},
                                               {5, "GigE 1000M Full"}, {6, "GigE 1000M Half"},
                                               {0, "unlink"},          {7, "unlink"}};
  // Codes 1 to 6 name speed and duplex; any other code, including 0 and 7, reads as "unlink".
  for (const auto& [code, text] : cases) EXPECT_STREQ(LinkCodeText(static_cast<uint8_t>(code)), text);
}

TEST(GvcpRecords, RegisterAccessPayloads) {
  // Register payloads are big-endian 32-bit words. A read holds the address; a write alternates
  // address and value, so 5000 appears as 0x13 0x88.
  EXPECT_EQ(BuildReadRegPayload(0x0A00), Bytes({0, 0, 0x0A, 0}));
  EXPECT_EQ(BuildWriteRegPayload({0x0A00, 2, 0x0938, 5000}),
            Bytes({0, 0, 0x0A, 0, 0, 0, 0, 2, 0, 0, 0x09, 0x38, 0, 0, 0x13, 0x88}));
  // A memory read gives the address, then the byte count.
  EXPECT_EQ(BuildReadMemPayload(0x30024, 32), Bytes({0, 3, 0, 0x24, 0, 0, 0, 32}));
  std::vector<uint32_t> words;
  const auto p = BuildWriteRegPayload({1, 2, 3, 4});
  ASSERT_TRUE(ParseWriteRegPayload(p.data(), p.size(), &words));
  EXPECT_EQ(words, (std::vector<uint32_t>{1, 2, 3, 4}));
  // A write payload must hold whole address/value pairs: 12 bytes is one and a half pairs and is
  // refused, as is an empty payload.
  EXPECT_FALSE(ParseWriteRegPayload(p.data(), 12, &words));
  EXPECT_FALSE(ParseWriteRegPayload(p.data(), 0, &words));
}

// The force-IP packet is 64 bytes: an 8-byte header with length 56 and request id 1, then the two
// high MAC bytes at payload offset 2, the four low ones at 4, IP at 20, mask at 36 and gateway at
// 52. Everything else is zero.
TEST(GvcpRecords, ForceIpAndPacketResendLayouts) {
  ForceIpRequest r = {{0xA0, 0xA1, 0xB0, 0xB1, 0xB2, 0xB3}, inet_addr("192.0.2.50"), inet_addr("255.255.255.0"),
                      inet_addr("192.0.2.1")};
  uint8_t f[kForceIpPacketBytes];
  BuildForceIpPacket(f, r, 1);
  std::vector<uint8_t> expected(64, 0);
  const auto head = Bytes({0x42, 0x11, 0x00, 0x04, 0x00, 56, 0x00, 0x01});
  std::copy(head.begin(), head.end(), expected.begin());
  const auto fill = [&](size_t at, std::vector<uint8_t> v) { std::copy(v.begin(), v.end(), expected.begin() + at); };
  fill(8 + 2, Bytes({0xA0, 0xA1}));
  fill(8 + 4, Bytes({0xB0, 0xB1, 0xB2, 0xB3}));
  fill(8 + 20, Bytes({192, 0, 2, 50}));
  fill(8 + 36, Bytes({255, 255, 255, 0}));
  fill(8 + 52, Bytes({192, 0, 2, 1}));
  EXPECT_EQ(std::vector<uint8_t>(f, f + 64), expected);
  ForceIpRequest back;
  ASSERT_TRUE(ParseForceIpPayload(f + 8, 56, &back));
  EXPECT_EQ(back.ip, r.ip);
  // The payload must be the full 56 bytes.
  EXPECT_FALSE(ParseForceIpPayload(f + 8, 55, &back));

  uint8_t p[kPacketResendPacketBytes];
  // 20 bytes: a header with flags 0, command 0x0040, length 12 and id 0, then three big-endian
  // words.
  BuildPacketResendPacket(p, {0, 0x1234, 5, 0x01020304});
  EXPECT_EQ(std::vector<uint8_t>(p, p + 20), Bytes({0x42, 0x00, 0x00, 0x40, 0x00, 12, 0x00, 0x00, 0, 0, 0x12, 0x34,
                                                    0, 0, 0, 5, 1, 2, 3, 4}));
}

TEST(VendorCommands, TableOfTimeoutsAndTries) {
  struct Case {
    uint16_t code;
    uint32_t timeout;
    int tries;
  };
  // Every listed command has its own timeout and try count. The link-test commands get a single
  // try.
  const Case cases[] = {{VENDOR_CMD_RESET, 100, 3},          {VENDOR_CMD_FLASH_ERASE, 1000, 3},
                        {VENDOR_CMD_FLASH_WRITE, 1000, 3},   {VENDOR_CMD_FLASH_READ, 500, 3},
                        {VENDOR_CMD_FPGA_READ, 100, 3},      {VENDOR_CMD_LINK_TEST_START, 100, 1},
                        {VENDOR_CMD_LINK_TEST_DATA, 100, 1}, {VENDOR_CMD_LINK_TEST_RESULT, 100, 1}};
  for (const Case& c : cases) {
    const VendorCommandRow* row = FindVendorCommand(c.code);
    ASSERT_NE(row, nullptr) << c.code;
    EXPECT_EQ(row->timeoutMs, c.timeout) << row->name;
    EXPECT_EQ(row->tries, c.tries) << row->name;
  }
  size_t count = 0;
  VendorCommandTable(&count);
  // The table holds 23 rows, and an unknown code gives null.
  EXPECT_EQ(count, 23u);
  EXPECT_EQ(FindVendorCommand(0x8004), nullptr);
}

TEST(VendorCommands, SensorListsAreCutAt134Writes) {
  struct Case {
    size_t entries;
    std::vector<size_t> packetWrites;
  };
  // Each packet carries at most 134 four-byte writes after a 2-byte leading zero: 2 + 4*134 = 538,
  // within 540. So 135 entries split 134 + 1, and 269 split 134, 134, 1.
  const Case cases[] = {{1, {1}}, {134, {134}}, {135, {134, 1}}, {268, {134, 134}}, {269, {134, 134, 1}}};
  for (const Case& c : cases) {
    std::vector<RegisterEntry> entries(c.entries);
    for (size_t i = 0; i < c.entries; ++i) entries[i] = {static_cast<uint16_t>(0x3000 + i), static_cast<uint16_t>(i)};
    entries[0] = {kRegisterPause, 7};  // a pause in the first packet only
    const RegisterList list{entries.data(), entries.data() + entries.size()};
    const auto packets = BuildSensorListPackets(list);
    ASSERT_EQ(packets.size(), c.packetWrites.size()) << c.entries;
    // Every packet's timeout is 600 plus 10 ms per entry of the whole list. The first packet also
    // gets the pause of 7, because the pause entry lies in it. For 135 entries that is 1950 ms,
    // and 1957 for the first packet.
    const uint32_t base = static_cast<uint32_t>(10 * c.entries + 600);
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(packets[i].payload.size(), 2 + 4 * c.packetWrites[i]);
      EXPECT_LE(packets[i].payload.size(), 540u);
      EXPECT_EQ(packets[i].timeoutMs, base + (i == 0 ? 7u : 0u));
      EXPECT_EQ(GetBe16(packets[i].payload.data()), 0);
    }
    // The pause entry's register field goes out as 0xFFFF.
    EXPECT_EQ(GetBe16(packets[0].payload.data() + 2), 0xFFFF);
  }
  EXPECT_TRUE(BuildSensorListPackets(RegisterList{nullptr, nullptr}).empty());
}

TEST(VendorCommands, FpgaListsBeyondOnePacketAreSplit) {
  // FPGA entries take 8 bytes, at most 127 to a packet, so 128 entries make 2 packets and 300 make
  // 3. Each packet waits 100 + 5 ms per entry of the whole list. The last one adds the pause of
  // 20, since the pause entry is placed last.
  for (size_t n : {1u, 127u, 128u, 300u}) {
    std::vector<FpgaRegisterEntry> entries(n, FpgaRegisterEntry{6, 640});
    entries.back() = {kFpgaPauseRegister, 20};
    const FpgaRegisterList list{entries.data(), entries.data() + n};
    const auto packets = BuildFpgaListPackets(list);
    ASSERT_EQ(packets.size(), (n + 126) / 127) << n;
    size_t total = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_LE(packets[i].payload.size(), kGvcpMaxPayload);
      total += packets[i].payload.size() / 8;
      const bool last = i + 1 == packets.size();
      EXPECT_EQ(packets[i].timeoutMs, 100 + 5 * n + (last ? 20u : 0u));
    }
    EXPECT_EQ(total, n);
    EXPECT_EQ(GetBe32(packets.back().payload.data() + packets.back().payload.size() - 8), kFpgaPauseRegister);
  }
}

TEST(GigeModel, BoardIdentifiers) {
  // Several board ids can map to one model; unlisted ids and 0 give 0.
  const std::pair<uint32_t, DeviceModelCode> cases[] = {
      {0xAA310001, 200}, {0xAA310002, 200}, {0xAA310003, 201}, {0xAA310004, 202}, {0xAA310005, 203},
      {0xAA310006, 204}, {0xAA310007, 204}, {0xAA320001, 205}, {0xAA310008, 0},   {0, 0}};
  for (const auto& [board, model] : cases) EXPECT_EQ(GigeModelFromBoardId(board), model) << std::hex << board;
}

TEST(IoControlWord, ComposeAndDecompose) {
  // Outputs sit from bit 6 up, a one-bit flag at bit 4, the source in bits 1 to 3 and enable at
  // bit 0. A flag of 7 keeps only its low bit.
  EXPECT_EQ(io::Compose(0, 1, 0, 1), 0x3u);
  EXPECT_EQ(io::Compose(0x21, 6, 7, 0), (0x21u << 6 | 1u << 4 | 6u << 1));
  // 0x7FF << 6 is 0x1FFC0, cut to 0xFFC0. Adding flag 0x10, source 0xE and enable 0x1 gives
  // 0xFFDF.
  EXPECT_EQ(io::Compose(0x7FF, 7, 1, 1), 0xFFDFu);  // cut to 16 bits; bit 5 is no field
  // 0x8CB5: the low six bits 110101 give enable 1, source 2 and flag 1.
  const io::ControlWord w = io::Decompose(0x8CB5);
  EXPECT_EQ(w.outputs, 0x8CB5u >> 6);
  EXPECT_EQ(w.source, 2u);
  EXPECT_EQ(w.flag, 1u);
  EXPECT_EQ(w.enable, 1u);
}

}  // namespace
