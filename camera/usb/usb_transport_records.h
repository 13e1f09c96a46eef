#pragma once
// Builders and parsers for what crosses the USB camera driver: the vendor-request
// input, the stream set-up words, the frame header in front of each frame, and the
// driver-information and device-descriptor replies. Pure functions, so each can be
// checked without a driver.
#include <cstddef>
#include <cstdint>

#include "camera/device_records.h"

namespace qz::usb {

inline constexpr size_t kVendorHeaderBytes = 10;

// Writes the vendor-request input (header, then the OUT data of an OUT request)
// into buffer. With inLength non-zero it is an IN request and no OUT data is
// sent. Returns the input length (10, or 10 + outLength), or 0 when the buffer is
// too small or OUT data is missing.
size_t EncodeVendorRequest(uint8_t* buffer, size_t capacity, uint8_t bRequest, uint16_t wValue,
                           uint16_t wIndex, uint16_t inLength, uint16_t outLength,
                           const void* outData);

// Bytes a vendor request needs in the input buffer.
inline size_t VendorRequestInputBytes(uint16_t inLength, uint16_t outLength) {
  return kVendorHeaderBytes + (inLength != 0 ? 0 : outLength);
}

// The three words of the stream set-up for a frame of frameBytes (header included).
struct StreamSetupWords {
  uint32_t frameBytes;
  uint32_t transferBytes;  // always 0x7FC00
  uint32_t alignment;      // 4096 for frames that are a multiple of 512 bytes, else 0
};
StreamSetupWords MakeStreamSetup(uint32_t frameBytes);
// Encodes the words little-endian into the 12-byte control input.
void EncodeStreamSetup(const StreamSetupWords& words, uint8_t out[12]);

// Frame bytes on the pipe: the model's frame header plus the image bytes the
// sensor driver reports. 0 for a negative image size.
uint32_t UsbStreamFrameBytes(DeviceModelCode model, int32_t imageBytes);

// Camera time stamp and frame number from the 16-byte header at the start of a
// frame; false when fewer than 16 bytes are given.
bool ParseUsbFrameHeader(const uint8_t* data, size_t length, uint64_t* timestamp,
                         uint32_t* frameNumber);

// DriverInfo from the 73-byte driver-information reply: the two words, the opened
// flag and the UTF-16 name as UTF-8, cut at a character boundary to fit 31 bytes.
// False when the reply is not exactly 73 bytes.
bool DecodeDriverInfo(const uint8_t* reply, size_t length, DriverInfo* out);

// The interface text for a device descriptor reply ("USB2.0" below bcdUSB 0x300,
// else "USB3.0"); null when the reply is shorter than a descriptor.
const char* InterfaceTextFromDescriptor(const uint8_t* reply, size_t length);

}  // namespace qz::usb
