#pragma once
// Control codes and records of the USB camera kernel driver: what crosses between
// the camera stack and the driver, byte for byte. Both the camera side and the
// devices behind the driver (the simulated bus) use these definitions.
#include <cstddef>
#include <cstdint>

#include "platform/iocp/overlapped.h"

namespace qz::usbdrv {

// Control codes (device type 0xFFDC, buffered). "device" codes go to the control
// handle, "stream" codes to the stream pipe handle.
inline constexpr uint32_t IOCTL_USBCAM_RESET_DEVICE = 0xFFDCA004;          // device; no data
inline constexpr uint32_t IOCTL_USBCAM_RESET_PIPE = 0xFFDCA008;            // stream; no data
inline constexpr uint32_t IOCTL_USBCAM_STREAM_SETUP = 0xFFDCA024;          // stream; in UsbStreamSetup
inline constexpr uint32_t IOCTL_USBCAM_GET_DRIVER_INFO = 0xFFDC6028;       // device; out 73 bytes
inline constexpr uint32_t IOCTL_USBCAM_GET_DEVICE_DESCRIPTOR = 0xFFDC6030; // device; out 18 bytes
inline constexpr uint32_t IOCTL_USBCAM_VENDOR_REQUEST = 0xFFDC200C;        // device; in header + OUT data, out IN data

// Name of the stream pipe, appended to the device interface path.
inline constexpr const char* kStreamPipeSuffix = "\\PIPE0";

#pragma pack(push, 1)
// Input of IOCTL_USBCAM_VENDOR_REQUEST; the OUT data follows directly.
struct UsbVendorRequestHeader {
  uint8_t direction;   // 0 device to host (IN), 1 host to device (OUT)
  uint8_t bRequest;
  uint16_t wValue;
  uint16_t wIndex;
  uint16_t inLength;   // bytes the device returns; 0 for OUT requests
  uint16_t outLength;  // bytes that follow; 0 for IN requests
};
// Input of IOCTL_USBCAM_STREAM_SETUP.
struct UsbStreamSetup {
  uint32_t frameBytes;     // frame header (16 or 0) plus image bytes
  uint32_t transferBytes;  // 0x7FC00
  uint32_t alignment;      // 4096 when frameBytes is a multiple of 512, else 0
};
// At the start of every frame of the models that send one.
struct UsbFrameHeader {
  uint32_t timestampLow;
  uint32_t timestampHigh;
  uint32_t frameNumber;
  uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(UsbVendorRequestHeader) == 10);
static_assert(offsetof(UsbVendorRequestHeader, wValue) == 2);
static_assert(offsetof(UsbVendorRequestHeader, inLength) == 6);
static_assert(offsetof(UsbVendorRequestHeader, outLength) == 8);
static_assert(sizeof(UsbStreamSetup) == 12);
static_assert(sizeof(UsbFrameHeader) == 16);
static_assert(offsetof(UsbFrameHeader, frameNumber) == 8);

inline constexpr uint8_t kVendorDirectionIn = 0;
inline constexpr uint8_t kVendorDirectionOut = 1;
inline constexpr uint32_t kStreamTransferBytes = 0x7FC00;

// IOCTL_USBCAM_GET_DRIVER_INFO reply: word at 0, word at 4, opened byte at 8, UTF-16LE
// name of 32 characters at 9. On Linux the opened byte is non-zero while another client
// -- another process -- holds the device; the handle asking never counts (within a
// process the driver admits one opener per handle kind and refuses a second).
inline constexpr uint32_t kDriverInfoReplyBytes = 73;
inline constexpr uint32_t kDriverInfoOpenedOffset = 8;
inline constexpr uint32_t kDriverInfoNameOffset = 9;
inline constexpr uint32_t kDriverInfoNameChars = 32;

// IOCTL_USBCAM_GET_DEVICE_DESCRIPTOR reply: the standard 18-byte device descriptor;
// bcdUSB is the little-endian word at offset 2.
inline constexpr uint32_t kDeviceDescriptorBytes = 18;
inline constexpr uint32_t kDescriptorBcdUsbOffset = 2;

// System error numbers the driver stand-in reports (LastError).
inline constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;
using qz::iocp::ERROR_GEN_FAILURE;
using qz::iocp::ERROR_INVALID_HANDLE;
using qz::iocp::ERROR_IO_PENDING;
using qz::iocp::ERROR_SUCCESS;
using qz::iocp::STATUS_CANCELLED;
using qz::iocp::STATUS_SUCCESS;

// Completion status of the reads that were pending when the camera went away.
inline constexpr uintptr_t STATUS_DEVICE_NOT_CONNECTED = 0xC000009D;

}  // namespace qz::usbdrv
