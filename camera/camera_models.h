#pragma once
// What is known per camera model beyond its register map: how its stream stamps
// time, how its heartbeat keeps the control privilege, how its FPGA gets its design,
// which GigE features and firmware flash it has. A model without a row behaves as the
// defaults below say. (The USB register map of each model is in camera/usb/usb_models.h,
// the FPGA images and versions per model and sensor in camera/usb/fpga_image_table.h.)
#include <cstdint>

#include "camera/device_records.h"

namespace qz {

// How a model's FPGA gets its design.
enum class FpgaLoadPath : uint8_t {
  kConfigPort,   // inflated image through the configuration port
  kCompareOnly,  // non-volatile design (8, 9, 300-306): the version is compared, nothing sent
  kFirstStage,   // model 108: first stage through the command port
};

// The firmware flash a GigE camera is upgraded into.
enum class GigeUpgradeKind : uint8_t {
  kStandard,  // the original flash layout
  kFlash4M,   // 4 MB flash (203, 204)
  kFlash4MEF, // 4 MB flash of the 205 board
};

// No GPIO line.
inline constexpr uint8_t kNoFpgaLine = 0xFF;

// The bridge GPIO lines of a USB model's FPGA configuration port.
struct FpgaConfigLines {
  uint8_t program = 64;  // pulsed low to clear the FPGA
  uint8_t ready = 67;    // high once the FPGA takes data (kNoFpgaLine: none)
  uint8_t done = 65;     // high once a design runs
};

struct CameraModelInfo {
  DeviceModelCode model = 0;
  uint8_t channelCount = 1;            // image channels of a frame (extended parameter 8)
  bool nanosecondStamps = false;       // GVSP time stamps count ns; otherwise microseconds, scaled by 1000
  bool writesHeartbeat = false;        // heartbeat renews the control privilege by writing it, not reading it back
  bool gigeTriggerInputMode = false;   // the GigE trigger input mode may be chosen
  bool gigeInputState = false;         // the GigE input line level can be read
  GigeUpgradeKind gigeUpgrade = GigeUpgradeKind::kStandard;  // GigE firmware flash layout
  FpgaLoadPath fpgaLoad = FpgaLoadPath::kConfigPort;          // how the USB FPGA gets its design
  FpgaConfigLines fpgaLines{};         // GPIO lines of the configuration port
  uint8_t fpgaCheckDoneLine = 65;      // done line read before deciding to load a design
  uint8_t fpgaStartByte = 0x82;        // low byte of request 0xD8 after the reset pulse (compare-only / first-stage)
  bool efinixFpga = false;             // Efinix Trion: slower program pulse, 200 clock bytes after the image
  bool fpgaReadyLineToOutput = false;  // ready line turned to an output once a design runs
  bool fpgaBootsFromFlash = false;     // second design written to the configuration flash, boot-mode line 16
};

// The row of a model; any model without a row (0, unknown codes) gets the defaults.
const CameraModelInfo& CameraModelInfoFor(DeviceModelCode model);

}  // namespace qz
