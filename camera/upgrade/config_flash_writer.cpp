// Writing the FPGA's configuration flash through the FPGA configuration port
// (request 0xE3): erase the flash, program it in 256-byte pages whose first word
// on page 0 is the image marker, then reload the FPGA from it and wait for the
// configuration-done bit.
#include <algorithm>
#include <cstring>

#include "camera/status_codes.h"
#include "camera/upgrade/upgrade_u2_camera.h"
#include "camera/usb/usb_camera.h"
#include "camera/usb/usb_vendor_requests.h"
#include "platform/clock/clock.h"

namespace {

// wIndex of request 0xE3.
constexpr uint16_t kPortBegin = 0xA0;
constexpr uint16_t kPortEnd = 0xA1;
constexpr uint16_t kPortCommand = 0xA2;
constexpr uint16_t kPortData = 0xA3;
constexpr uint16_t kPortEraseStatus = 0xA4;

// wValue of the data transfers on 0xA3.
constexpr uint16_t kReadStatus32 = 0x400;
constexpr uint16_t kWritePageAddress = 0xC800;
constexpr uint16_t kWritePageData = 0x1A00;

// Commands (wValue of 0xA2); the high byte is passed to the camera as given.
constexpr uint16_t kCmdEnableConfig = 0x515;
constexpr uint16_t kCmdEraseSram = 0x505;
constexpr uint16_t kCmdNoOperation = 0x502;
constexpr uint16_t kCmdTransferDone = 0x509;
constexpr uint16_t kCmdDisableConfig = 0x53A;
constexpr uint16_t kCmdReload = 0x53C;
constexpr uint16_t kCmdEraseFlash = 0x575;
constexpr uint16_t kCmdWriteEnable = 0x815;
constexpr uint16_t kCmdProgramPage = 0xC871;

constexpr uint32_t kDoneBit = 0x2000;
constexpr uint32_t kPageWords = 64;
constexpr uint32_t kReloadPolls = 20;
constexpr uint32_t kReloadPollMs = 100;

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void CUpgradeU2Camera::PortCommand(uint16_t command) {
  uint8_t status = 0;
  mUsb->VendorRequest(qz::usb::kReqFpgaConfigPort, command, kPortCommand, 1, &status, 0, nullptr);
}

uint32_t CUpgradeU2Camera::PortStatus() {
  // A status that cannot be read reads as nothing set.
  uint8_t bytes[4] = {};
  if (mUsb->VendorRequest(qz::usb::kReqFpgaConfigPort, kReadStatus32, kPortData, 4, bytes, 0, nullptr) !=
      CAMERA_STATUS_SUCCESS) {
    return 0;
  }
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

void CUpgradeU2Camera::PortBegin() {
  uint8_t status = 0;
  mUsb->VendorRequest(qz::usb::kReqFpgaConfigPort, 0, kPortBegin, 1, &status, 0, nullptr);
}

void CUpgradeU2Camera::PortEnd() {
  uint8_t status = 0;
  mUsb->VendorRequest(qz::usb::kReqFpgaConfigPort, 0, kPortEnd, 1, &status, 0, nullptr);
}

int CUpgradeU2Camera::EraseConfigFlash() {
  if (PortStatus() & kDoneBit) {
    // A design runs: stop it before its flash goes.
    for (uint16_t c : {kCmdEnableConfig, kCmdEraseSram, kCmdNoOperation}) PortCommand(c);
    qz::SleepMs(10);
    for (uint16_t c : {kCmdTransferDone, kCmdNoOperation, kCmdDisableConfig, kCmdNoOperation}) PortCommand(c);
  }
  PortCommand(kCmdEnableConfig);
  PortCommand(kCmdEraseFlash);
  uint8_t erased = 0xFF;
  if (mUsb->VendorRequest(qz::usb::kReqFpgaConfigPort, 0, kPortEraseStatus, 1, &erased, 0, nullptr) !=
          CAMERA_STATUS_SUCCESS ||
      erased != 0) {
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  for (uint16_t c : {kCmdDisableConfig, kCmdNoOperation, kCmdReload, kCmdNoOperation}) PortCommand(c);
  qz::SleepMs(500);
  // With its flash erased the FPGA must come up empty.
  if (PortStatus() & kDoneBit) return CAMERA_STATUS_FILE_CREATE_FAILED;
  return CAMERA_STATUS_SUCCESS;
}

int CUpgradeU2Camera::WriteConfigFlash(const uint8_t* data, uint32_t length, const PercentStep& step) {
  PortBegin();
  if (EraseConfigFlash() != CAMERA_STATUS_SUCCESS) {
    PortEnd();
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  PortCommand(kCmdEnableConfig);
  const uint32_t words = data != nullptr ? length / 4 : 0;
  uint32_t sent = 0;
  for (uint32_t address = 0; sent < words; address += kPageWords) {
    qz::SleepMs(1);
    PortCommand(kCmdWriteEnable);
    PortCommand(kCmdProgramPage);
    uint8_t addressBytes[4];
    PutLe32(addressBytes, address);
    mUsb->VendorRequest(qz::usb::kReqFpgaConfigPort, kWritePageAddress, kPortData, 0, nullptr, 4, addressBytes);
    uint8_t page[kPageWords * 4];
    uint32_t w = 0;
    if (address == 0) PutLe32(page + 4 * w++, kConfigFlashMagic);
    for (; w < kPageWords && sent < words; ++w, ++sent) {
      // Image words travel big-endian.
      const uint8_t* p = data + 4 * sent;
      PutLe32(page + 4 * w, uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
    }
    for (; w < kPageWords; ++w) PutLe32(page + 4 * w, 0xFFFFFFFF);
    mUsb->VendorRequest(qz::usb::kReqFpgaConfigPort, kWritePageData, kPortData, 0, nullptr, sizeof(page), page);
    if (step) step(static_cast<int>(uint64_t{sent} * 100 / words));
  }
  for (uint16_t c : {kCmdDisableConfig, kCmdNoOperation}) PortCommand(c);
  qz::SleepMs(100);
  for (uint16_t c : {kCmdReload, kCmdNoOperation}) PortCommand(c);
  for (uint32_t poll = 0; poll < kReloadPolls; ++poll) {
    qz::SleepMs(kReloadPollMs);
    if (PortStatus() & kDoneBit) {
      PortEnd();
      return CAMERA_STATUS_SUCCESS;
    }
  }
  PortEnd();
  return CAMERA_STATUS_FILE_CREATE_FAILED;
}
