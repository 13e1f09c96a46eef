// Wire forms of the USB camera driver's inputs and replies.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "camera/usb/usb_transport_records.h"

using namespace qz::usb;

namespace {

// Header bytes as expected below: direction (1 OUT, 0 IN), bRequest, then wValue, wIndex, IN
// length and OUT length as little-endian 16-bit fields, 10 bytes in all, with OUT data after it.
TEST(UsbTransportRecords, VendorRequestHeader) {
  uint8_t buffer[32];
  std::memset(buffer, 0xEE, sizeof(buffer));
  const uint8_t data[3] = {7, 8, 9};
  // OUT: direction 1, OUT length and the data right behind the header.
  ASSERT_EQ(EncodeVendorRequest(buffer, sizeof(buffer), 0xD4, 0x1234, 0xABCD, 0, 3, data), 13u);
  const uint8_t out[] = {1, 0xD4, 0x34, 0x12, 0xCD, 0xAB, 0, 0, 3, 0, 7, 8, 9};
  EXPECT_EQ(std::memcmp(buffer, out, sizeof(out)), 0);
  // Byte 13 still holds the 0xEE fill, so nothing past the returned length was written.
  EXPECT_EQ(buffer[13], 0xEE);
  // IN with OUT data as well: the OUT data is not sent.
  std::memset(buffer, 0xEE, sizeof(buffer));
  // IN length 3 makes this an IN request: direction 0, the OUT length field written as 0, the data
  // dropped and 10 bytes returned.
  ASSERT_EQ(EncodeVendorRequest(buffer, sizeof(buffer), 0xD7, 0, 19, 3, 3, data), 10u);
  const uint8_t in[] = {0, 0xD7, 0, 0, 19, 0, 3, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buffer, in, sizeof(in)), 0);
  EXPECT_EQ(buffer[10], 0xEE);
  // The input is 10 bytes for an IN request, else 10 plus the OUT length: 10 + 3 = 13.
  EXPECT_EQ(VendorRequestInputBytes(3, 3), 10u);
  EXPECT_EQ(VendorRequestInputBytes(0, 3), 13u);
  // Refusals: buffer too small, OUT data missing.
  EXPECT_EQ(EncodeVendorRequest(buffer, 12, 0xD4, 0, 0, 0, 3, data), 0u);
  EXPECT_EQ(EncodeVendorRequest(buffer, sizeof(buffer), 0xD4, 0, 0, 0, 3, nullptr), 0u);
  // With OUT length 0 a null data pointer is accepted and only the header is written.
  EXPECT_EQ(EncodeVendorRequest(buffer, sizeof(buffer), 0xD4, 0, 0, 0, 0, nullptr), 10u);
}

// In these cases models 100 and 8 add a 16-byte header, alignment is 4096 only when the frame size
// is a multiple of 512 (1228816 is not), and a negative image size gives 0 frame bytes.
TEST(UsbTransportRecords, StreamSetupWords) {
  struct Case {
    DeviceModelCode model;
    int32_t imageBytes;
    uint32_t frameBytes;
    uint32_t alignment;
  };
  const Case cases[] = {
      {0, 1280 * 960, 1228800, 4096},    // no header: a multiple of 512
      {109, 1280 * 960, 1228800, 4096},
      {100, 1280 * 960, 1228816, 0},     // 16-byte header
      {8, 496, 512, 4096},               // header makes it a multiple
      {0, 0, 0, 4096},
      {100, -1, 0, 4096},
  };
  for (const Case& c : cases) {
    const StreamSetupWords w = MakeStreamSetup(UsbStreamFrameBytes(c.model, c.imageBytes));
    EXPECT_EQ(w.frameBytes, c.frameBytes) << c.model;
    EXPECT_EQ(w.transferBytes, 0x7FC00u);
    EXPECT_EQ(w.alignment, c.alignment) << c.model;
  }
  uint8_t bytes[12];
  EncodeStreamSetup(MakeStreamSetup(1228816), bytes);
  // Little-endian words: 1228816 = 0x0012C010, then 0x7FC00, then alignment 0.
  const uint8_t expected[12] = {0x10, 0xC0, 0x12, 0, 0x00, 0xFC, 0x07, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);
}

// Bytes 0-7 are a little-endian stamp and bytes 8-11 a little-endian number; bytes 12-15 reach
// neither output.
TEST(UsbTransportRecords, FrameHeader) {
  const uint8_t header[16] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,
                              0x0A, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
  uint64_t stamp = 0;
  uint32_t number = 0;
  ASSERT_TRUE(ParseUsbFrameHeader(header, 16, &stamp, &number));
  EXPECT_EQ(stamp, 0x5566778811223344ull);
  EXPECT_EQ(number, 0x8000000Au);
  EXPECT_FALSE(ParseUsbFrameHeader(header, 15, &stamp, &number));
  EXPECT_FALSE(ParseUsbFrameHeader(nullptr, 16, &stamp, &number));
}

// Builds a 73-byte reply: two words in bytes 0-7, the opened flag at byte 8 and up to 32 UTF-16LE
// characters from byte 9 (9 + 64 = 73).
std::vector<uint8_t> DriverReply(const std::u16string& name, uint8_t opened) {
  std::vector<uint8_t> r(73, 0);
  const uint8_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(r.data(), words, 8);
  r[8] = opened;
  for (size_t i = 0; i < name.size() && i < 32; ++i) {
    r[9 + 2 * i] = static_cast<uint8_t>(name[i]);
    r[10 + 2 * i] = static_cast<uint8_t>(name[i] >> 8);
  }
  return r;
}

TEST(UsbTransportRecords, DriverInfoReply) {
  DriverInfo info;
  std::vector<uint8_t> r = DriverReply(u"QZ USB Camera", 3);
  ASSERT_TRUE(DecodeDriverInfo(r.data(), r.size(), &info));
  EXPECT_EQ(info.mWord1, 0x04030201u);
  EXPECT_EQ(info.mWord2, 0x08070605u);
  EXPECT_EQ(info.mOpened, 1);
  EXPECT_STREQ(info.mName, "QZ USB Camera");
  // A name of 32 characters fills the field only up to its terminator.
  r = DriverReply(std::u16string(32, u'A'), 0);
  ASSERT_TRUE(DecodeDriverInfo(r.data(), r.size(), &info));
  EXPECT_EQ(info.mOpened, 0);
  EXPECT_EQ(std::strlen(info.mName), 31u);
  // Non-ASCII text becomes UTF-8 and is cut on a character boundary.
  r = DriverReply(u"\u76f8\u673a\u76f8\u673a\u76f8\u673a\u76f8\u673a\u76f8\u673a\u76f8", 0);
  ASSERT_TRUE(DecodeDriverInfo(r.data(), r.size(), &info));
  EXPECT_EQ(std::strlen(info.mName), 30u);  // ten 3-byte characters
  EXPECT_EQ(std::string(info.mName).substr(0, 3), "\xe7\x9b\xb8");
  // Lone surrogates do not leak into the text.
  r = DriverReply(u"A\xD800", 0);
  ASSERT_TRUE(DecodeDriverInfo(r.data(), r.size(), &info));
  // The unpaired surrogate becomes U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_STREQ(info.mName, "A\xef\xbf\xbd");
  // Only exactly 73 bytes decode: 72 and 74 are both refused.
  EXPECT_FALSE(DecodeDriverInfo(r.data(), 72, &info));
  r.push_back(0);
  EXPECT_FALSE(DecodeDriverInfo(r.data(), r.size(), &info));
}

TEST(UsbTransportRecords, InterfaceTextFromDescriptor) {
  // Device descriptor: length 18, type 1 and bcdUSB little-endian in bytes 2-3; only the major
  // byte d[3] picks the text, and a 17-byte descriptor yields nullptr.
  uint8_t d[18] = {18, 1, 0x00, 0x02};
  EXPECT_STREQ(InterfaceTextFromDescriptor(d, 18), "USB2.0");
  d[2] = 0xFF;
  d[3] = 0x02;
  EXPECT_STREQ(InterfaceTextFromDescriptor(d, 18), "USB2.0");
  d[2] = 0x00;
  d[3] = 0x03;
  EXPECT_STREQ(InterfaceTextFromDescriptor(d, 18), "USB3.0");
  d[3] = 0x03;
  d[2] = 0x20;
  EXPECT_STREQ(InterfaceTextFromDescriptor(d, 18), "USB3.0");
  EXPECT_EQ(InterfaceTextFromDescriptor(d, 17), nullptr);
}

}  // namespace
