#pragma once
// Upgrade of USB2 cameras. Element types:
//   1  the bridge's EEPROM image, written from EEPROM address 0 in 1024-byte pieces;
//      it must end below the camera's identity and configuration at 0x3800
//   3  a JEDEC fuse file for the MachXO2, programmed through its I2C configuration
//      port (device 0x40) and verified page by page (machxo2_program.cpp)
//   4  the FPGA configuration flash image, written through the FPGA configuration
//      port, request 0xE3 (config_flash_writer.cpp)
// Every other type is skipped. A fuse file that does not parse, holds no
// configuration rows or no feature row, and a configuration-flash image without a
// whole word are refused before anything is written.
#include <cstdint>
#include <functional>
#include <vector>

#include "camera/upgrade/machxo2_commands.h"
#include "camera/upgrade/upgrade.h"

class CUsbCamera;

constexpr uint32_t kU2EepromImageCapacity = 0x3800;
constexpr uint32_t kConfigFlashMagic = 0x4757314E;  // first word of the first page

class CUpgradeU2Camera : public CUpgrade {
 public:
  explicit CUpgradeU2Camera(CUsbCamera* device);

  // Progress step of one element: percent 0..100 of the element.
  using PercentStep = std::function<void(int percent)>;

  int WriteEepromImage(const uint8_t* data, uint32_t length);
  // 0 or -1; on failure the MachXO2 is taken out of configuration mode. A fuse file
  // that does not parse or has no feature row gives -1 before anything is sent.
  int ProgramMachXO2(uint32_t length, const uint8_t* payload, const PercentStep& step);
  // 0; -1 the fail bit, or still busy after 10000 polls; -13 a transfer failed or
  // the status byte was not 8.
  int WaitMachXO2Busy();
  // 0 or -13.
  int WriteConfigFlash(const uint8_t* data, uint32_t length, const PercentStep& step);

 protected:
  ElementDestination DestinationOf(uint32_t type) const override;
  int CheckPayload(uint32_t type, const std::vector<uint8_t>& payload) override;
  int WriteElement(uint32_t type, const uint8_t* data, uint32_t length) override;

 private:
  // MachXO2 transfers: a command (and its operand data) with stop; a command
  // without stop followed by a read of n bytes (zeroed when the read fails).
  int MachXO2Write(const machxo2::Command& command, const uint8_t* data = nullptr, uint32_t length = 0);
  int MachXO2Query(const machxo2::Command& command, uint8_t* out, uint32_t length);
  int MachXO2Read(uint8_t* out, uint32_t length);
  int ReadMachXO2Status(uint16_t* status);
  int MachXO2ErrorExit();

  // FPGA configuration port.
  void PortCommand(uint16_t command);
  uint32_t PortStatus();
  void PortBegin();
  void PortEnd();
  int EraseConfigFlash();

  CUsbCamera* mUsb;
};
