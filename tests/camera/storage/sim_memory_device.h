/*
 * Implements a camera device's memory calls as USB vendor control requests on an interface opened
 * by path, so storage code reaches the simulated camera's EEPROM and flash through the USB driver.
 * Every other device call comes from the recording fake it derives from. Each public method packs
 * its address into the request's value and index fields, or into the payload, and passes the rest
 * to Vendor. Vendor frames one header, adds any outgoing bytes, and issues a single control call.
 * SimBusFixture installs a private simulated bus as the driver's backend for its lifetime.
 */
#pragma once
// A camera device for storage tests whose memory operations are the USB vendor
// requests of a real USB camera (EEPROM 0xA9, flash 0xBC/0xBD/0xBE, type 0xB9), sent
// through the USB driver stand-in to a simulated camera on a private bus. Everything
// else is the recording fake device.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "platform/usbdrv/usb_backend.h"
#include "platform/usbdrv/usb_driver.h"
#include "sim/usb_bus.h"
#include "tests/fixtures/recording_device.h"

namespace qzt {

class SimMemoryDevice : public RecordingDevice {
 public:
  // If OpenFile yields null, Opened reports false, and every request then returns
  // CAMERA_STATUS_FILE_CREATE_FAILED without touching the driver.
  explicit SimMemoryDevice(const std::string& path) : control_(qz::usbdrv::OpenFile(path.c_str(), false)) {}
  bool Opened() const { return control_ != nullptr; }

  int GetDeviceType(uint16_t* type) override {
    uint8_t reply[2] = {};
    const int r = Vendor(0, 0xB9, 0, 0, reply, 2, nullptr, 0);
    // The two reply bytes are read low byte first, so a reply of {0x11, 0x13} gives 0x1311. type
    // is written only when the request succeeds.
    if (r == 0 && type) *type = static_cast<uint16_t>(reply[0] | (reply[1] << 8));
    return r;
  }
  int ReadEeprom(uint32_t address, void* buffer, uint32_t length) override {
    // The EEPROM address goes in the 16-bit value field. Only the low 16 bits of the address and
    // the length are sent.
    return Vendor(0, 0xA9, static_cast<uint16_t>(address), 0, static_cast<uint8_t*>(buffer),
                  static_cast<uint16_t>(length), nullptr, 0);
  }
  int WriteEeprom(uint32_t address, const void* data, uint32_t length) override {
    return Vendor(1, 0xA9, static_cast<uint16_t>(address), 0, nullptr, 0, static_cast<const uint8_t*>(data),
                  static_cast<uint16_t>(length));
  }
  int EraseFlashSector(uint32_t address, uint8_t kind) override {
    // The erase address travels as four payload bytes in host byte order, and the erase kind goes
    // in the index field. EraseAddress in the storage tests reads it back the same way.
    uint8_t bytes[4];
    std::memcpy(bytes, &address, 4);
    return Vendor(1, 0xBC, 0, kind, nullptr, 0, bytes, 4);
  }
  int ReadFlash(uint32_t address, uint32_t length, void* buffer) override {
    // The 32-bit flash address is split across two fields: 0x15FFC goes out as value 0x0001 and
    // index 0x5FFC.
    return Vendor(0, 0xBD, static_cast<uint16_t>(address >> 16), static_cast<uint16_t>(address & 0xFFFF),
                  static_cast<uint8_t*>(buffer), static_cast<uint16_t>(length), nullptr, 0);
  }
  int WriteFlash(uint32_t address, uint32_t length, const void* data) override {
    return Vendor(1, 0xBE, static_cast<uint16_t>(address >> 16), static_cast<uint16_t>(address & 0xFFFF), nullptr,
                  0, static_cast<const uint8_t*>(data), static_cast<uint16_t>(length));
  }

 private:
  // Direction 1 sends out bytes and reads nothing back. Direction 0 sends only the header and
  // reads inLength bytes into in.
  int Vendor(uint8_t direction, uint8_t request, uint16_t value, uint16_t index, uint8_t* in, uint16_t inLength,
             const uint8_t* out, uint16_t outLength) {
    if (!control_) return CAMERA_STATUS_FILE_CREATE_FAILED;
    // For a write, the 10-byte header is followed by the payload. For a read, the message is the
    // header alone.
    std::vector<uint8_t> message(10 + (direction ? outLength : 0));
    // The header's two length fields hold the read length for reads and the write length for
    // writes. The other one is zero.
    qz::usbdrv::UsbVendorRequestHeader header{direction, request, value, index,
                                              static_cast<uint16_t>(direction ? 0 : inLength),
                                              static_cast<uint16_t>(direction ? outLength : 0)};
    std::memcpy(message.data(), &header, sizeof(header));
    if (direction && outLength) std::memcpy(message.data() + 10, out, outLength);
    uint32_t got = 0;
    const bool ok = control_->Control(qz::usbdrv::IOCTL_USBCAM_VENDOR_REQUEST, message.data(),
                                      static_cast<uint32_t>(message.size()), in, direction ? 0 : inLength, &got);
    // The driver reports only success or failure, so every failed control call becomes
    // CAMERA_STATUS_FILE_CREATE_FAILED. The storage tests expect this value to come back
    // unchanged.
    return ok ? 0 : CAMERA_STATUS_FILE_CREATE_FAILED;
  }

  std::unique_ptr<qz::usbdrv::UsbFile> control_;
};

// A private bus with one camera on it, installed as the driver's backend.
struct SimBusFixture {
  // Members are built in order, so the bus exists before ScopedBackend takes it. They are
  // destroyed in reverse, so the backend scope ends before the bus goes away.
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend scope{bus};
};

}  // namespace qzt
