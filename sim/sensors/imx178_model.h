#pragma once
// The IMX178 as simulated cameras (USB and GigE alike) carry it: its registers decide
// the readout window, the bit depth, the frame period, the exposure and the gain, and
// the scene's brightness follows exposure x gain, so automatic exposure can be tested
// in a closed loop. Until the driver has programmed the frame and line lengths the
// sensor behaves like plain registers (nominal scene, default layout and period).
#include <cstdint>

#include "sim/hardware_model.h"

namespace qzsim {

class Imx178SensorModel : public SensorModel {
 public:
  // An exposure of this many microseconds at x1 gain gives the nominal scene.
  static constexpr double kNominalExposureUs = 10000.0;

  // What the registers encode.
  struct State {
    bool programmed = false;   // frame and line lengths are set
    bool standby = false;      // 0x3000 or 0x3008 holds the sensor in standby
    bool twelveBit = false;    // 12-bit readout (0x300D = 5)
    uint32_t frameLength = 0;  // VMAX, lines
    uint32_t lineLength = 0;   // HMAX, pixel clocks
    uint32_t shutter = 0;      // SHS1, lines from the exposure start to the frame end
    uint32_t gainCode = 0;     // 0.1 dB steps
    double pixelClockHz = 0.0;
    double lineTimeUs = 0.0;
    double exposureUs = 0.0;
    double gain = 1.0;         // linear
  };

  explicit Imx178SensorModel(DeviceModelCode model) : model_(model) {}

  State Decode(const SensorRegisters& regs) const;

  double Brightness(const SensorRegisters& regs) const override;
  bool Layout(const SensorRegisters& regs, FrameLayout* layout) const override;
  uint32_t FramePeriodUs(const SensorRegisters& regs) const override;
  bool SetExposure(SensorRegisters& regs, double exposureUs, double gainDb) const override;
  bool Exposure(const SensorRegisters& regs, double* exposureUs, double* gainDb) const override;

 private:
  DeviceModelCode model_;
};

}  // namespace qzsim
