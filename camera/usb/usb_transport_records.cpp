/*
 * Encodes and decodes the byte layouts exchanged with the USB driver, all little-endian through
 * the Put and Get helpers. These layouts are the vendor-request input, the stream set-up words,
 * the frame header, the driver-information name (converted from UTF-16 to UTF-8) and the
 * descriptor version. The request encoder and the parsers report a null pointer or a bad length by
 * returning 0, false or null, without writing partial output.
 */
#include "camera/usb/usb_transport_records.h"

#include <cstring>

#include "camera/usb/usb_models.h"

namespace qz::usb {
namespace {

constexpr uint32_t kTransferBytes = 0x7FC00;
constexpr uint32_t kAlignedFrameMultiple = 512;
constexpr uint32_t kAlignment = 4096;
// The 73 bytes hold two 32-bit words at offsets 0 and 4, the opened flag at 8, and 32 UTF-16 units
// at 9 through 72.
constexpr size_t kDriverInfoBytes = 73;
constexpr size_t kDriverInfoNameOffset = 9;
constexpr size_t kDriverInfoNameChars = 32;
constexpr size_t kDescriptorBytes = 18;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Appends one code point as UTF-8 if it fits in the remaining room.
bool AppendUtf8(char* out, size_t& used, size_t room, uint32_t cp) {
  uint8_t bytes[4];
  size_t n = 0;
  if (cp < 0x80) {
    bytes[n++] = static_cast<uint8_t>(cp);
  } else if (cp < 0x800) {
    bytes[n++] = static_cast<uint8_t>(0xC0 | cp >> 6);
    bytes[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    bytes[n++] = static_cast<uint8_t>(0xE0 | cp >> 12);
    bytes[n++] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
    bytes[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  } else {
    bytes[n++] = static_cast<uint8_t>(0xF0 | cp >> 18);
    bytes[n++] = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
    bytes[n++] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
    bytes[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  }
  // The whole sequence is checked for room before any byte is written, so a character that does
  // not fit is left out entirely and the name ends on a character boundary. Example: U+00E9 takes
  // the two-byte branch, giving 0xC3 0xA9, and needs two bytes of room.
  if (used + n > room) return false;
  std::memcpy(out + used, bytes, n);
  used += n;
  return true;
}

}  // namespace

size_t EncodeVendorRequest(uint8_t* buffer, size_t capacity, uint8_t bRequest, uint16_t wValue,
                           uint16_t wIndex, uint16_t inLength, uint16_t outLength,
                           const void* outData) {
  // Example: inLength 3 with outLength 5 is an IN request, so outLength is ignored and 10 bytes
  // are written. inLength 0 with outLength 4 is an OUT request and writes 14 bytes. Byte 0 is 0
  // for IN and 1 for OUT.
  const bool in = inLength != 0;
  const uint16_t sent = in ? 0 : outLength;
  const size_t total = kVendorHeaderBytes + sent;
  if (buffer == nullptr || capacity < total) return 0;
  // A null outData is accepted when nothing is sent.
  if (sent != 0 && outData == nullptr) return 0;
  buffer[0] = in ? 0 : 1;
  buffer[1] = bRequest;
  Put16(buffer + 2, wValue);
  Put16(buffer + 4, wIndex);
  Put16(buffer + 6, in ? inLength : 0);
  Put16(buffer + 8, sent);
  if (sent != 0) std::memcpy(buffer + kVendorHeaderBytes, outData, sent);
  return total;
}

StreamSetupWords MakeStreamSetup(uint32_t frameBytes) {
  // Example: 1024x768 bytes (786432) is a multiple of 512 and gets alignment 4096. With a 16-byte
  // header (786448) the remainder is 16, so the alignment is 0.
  return {frameBytes, kTransferBytes, frameBytes % kAlignedFrameMultiple == 0 ? kAlignment : 0};
}

void EncodeStreamSetup(const StreamSetupWords& words, uint8_t out[12]) {
  Put32(out, words.frameBytes);
  Put32(out + 4, words.transferBytes);
  Put32(out + 8, words.alignment);
}

uint32_t UsbStreamFrameBytes(DeviceModelCode model, int32_t imageBytes) {
  if (imageBytes < 0) return 0;
  // Example: 786432 image bytes give 786448 for a model with a frame header, and 786432 for model
  // 109.
  return UsbFrameHeaderSize(model) + static_cast<uint32_t>(imageBytes);
}

bool ParseUsbFrameHeader(const uint8_t* data, size_t length, uint64_t* timestamp,
                         uint32_t* frameNumber) {
  if (data == nullptr || length < 16) return false;
  // Bytes 0-7 are the time stamp, low word first, and bytes 8-11 the frame number; bytes 12-15 are
  // not read. Null output pointers are skipped.
  if (timestamp) *timestamp = uint64_t{Get32(data)} | uint64_t{Get32(data + 4)} << 32;
  if (frameNumber) *frameNumber = Get32(data + 8);
  return true;
}

bool DecodeDriverInfo(const uint8_t* reply, size_t length, DriverInfo* out) {
  if (reply == nullptr || out == nullptr || length != kDriverInfoBytes) return false;
  // Zeroing first keeps the name null-terminated, because room leaves the last byte of mName
  // unused.
  std::memset(out, 0, sizeof(*out));
  out->mWord1 = Get32(reply);
  out->mWord2 = Get32(reply + 4);
  out->mOpened = reply[8] != 0 ? 1 : 0;
  size_t used = 0;
  const size_t room = sizeof(out->mName) - 1;
  for (size_t i = 0; i < kDriverInfoNameChars; ++i) {
    uint32_t cp = Get16(reply + kDriverInfoNameOffset + 2 * i);
    if (cp == 0) break;
    // A high surrogate followed by a low one combines into one code point and consumes two units;
    // e.g. 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate with any
    // other follower becomes U+FFFD, and the follower is read on its own in the next pass. A high
    // surrogate in the last unit falls to the lone-surrogate branch.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < kDriverInfoNameChars) {
      const uint32_t low = Get16(reply + kDriverInfoNameOffset + 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate
    }
    // Stops at the first character that does not fit; the function still returns true.
    if (!AppendUtf8(out->mName, used, room, cp)) break;
  }
  return true;
}

const char* InterfaceTextFromDescriptor(const uint8_t* reply, size_t length) {
  if (reply == nullptr || length < kDescriptorBytes) return nullptr;
  // Bytes 2-3 of a standard device descriptor hold bcdUSB; e.g. 0x0210 gives USB2.0 and 0x0320
  // gives USB3.0.
  return Get16(reply + 2) < 0x300 ? "USB2.0" : "USB3.0";
}

}  // namespace qz::usb
