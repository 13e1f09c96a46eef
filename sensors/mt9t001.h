#pragma once
// Driver of the MT9T001, a 3-megapixel (2048 x 1536) colour CMOS sensor (type code 1).
// Its pixel clock comes from a 48 MHz base divided by 2n (register 0x0A), which the
// driver also uses to stretch frames for long exposures.
#include <cstdint>

#include "sensors/aptina_family_base.h"

class CMT9T001 : public AptinaFamilyBase {
 public:
  CMT9T001(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int Uninit() override;
  int SetLongExposure(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  int GetLongExposureRange(int* min, int* max) override;
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int level) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SoftTrigger() override;
  void GetDefaults(SensorDefaults* defaults) override;

  // Register 0x0A := n & 0x7F (result ignored), 10 ms settle, pixel clock updated; 0.
  int SetClockDivider(uint32_t n);

  // Long-exposure limits in microseconds.
  static constexpr double kLongExposureMinUs = 83333.0;
  static constexpr double kLongExposureMaxUs = 2000000000.0;

 protected:
  // Window as requested, without even rounding; row start +20, column start +32.
  void ComputeWindow() override;

 private:
  // Pixel clock for a divider: 48 MHz / 2n, undivided for 0.
  static uint32_t ClockForDivider(uint32_t divider);
  // Horizontal blanking that brings the frame of `frameLines` lines close to `ns`
  // at the current clock, clamped to the sensor's limits; line length and period follow.
  void FitHorizontalBlanking(double ns, uint32_t frameLines);
};
