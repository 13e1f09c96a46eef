#pragma once
// Driver of the MT9J003, a 10-megapixel (3664 x 2748) sensor for codes 8 (colour) and
// 9 (mono), programmed through SMIA-style PLL, frame and output registers. On model 7
// the camera takes its output on one or two channels side by side.
#include <cstdint>

#include "sensors/aptina_family_base.h"

class CMT9J003 : public AptinaFamilyBase {
 public:
  CMT9J003(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int GetLinePeriod(int* ns) override { return ReportLinePeriodNs(mLinePeriodNs, ns); }
  int GetFramePeriod(double* us) override { return ReportFramePeriodUs(mFramePeriodNs, us); }
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int) override { return 0; }
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int GetFrameInfo(FrameHead* head) override;
  void GetDefaults(SensorDefaults* defaults) override;

  // Analog gain x1000 that a value of the global gain register stands for; `current`
  // when the value has no known gain stage.
  static int32_t GainReadBack(uint16_t value, int32_t current);

 private:
  bool Driven() const;

  // Sensor window registers.
  uint16_t mXStart = 0;      // 0x3004
  uint16_t mYStart = 0;      // 0x3002
  uint16_t mXEnd = 0;        // 0x3008
  uint16_t mYEnd = 0;        // 0x3006
  uint16_t mXIncrement = 1;  // 0x0382
  uint16_t mYIncrement = 1;  // 0x0386
  uint8_t mChannelCount = 1;
};
