#pragma once
// Drivers of the IMX264 (2448 x 2048) and IMX265 (2048 x 1536), colour and monochrome,
// on models 100, 110, 201, 203 and 205. One design: the start-up sequences differ in a
// single register, the full-size test and the line lengths. In trigger modes the
// exposure is timed by the FPGA's trigger timer in microseconds. The IMX265 reports its
// exposure 14 us longer than the lines give (its fixed overhead). Sensor bus: address
// 0, mode 0x12.
#include <cstdint>

#include "sensors/sensor_driver_base.h"
#include "sensors/tables/imx264_family_regs.h"

class CImx264Family : public SensorDriverBase {
 public:
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureTime(double microseconds) override;
  int GetLineTime(double* microseconds) override;  // trigger-aware
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;  // 0.1 dB steps in 0x0404/0x0405
  int SetBlackLevel(int level) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  void GetDefaults(SensorDefaults* defaults) override;

 protected:
  CImx264Family(SensorTypeCode code, CWQDevice* device, const imx264_family::SensorFacts& facts, bool mono);

 private:
  bool OnOwnModel() const;
  bool RunsOnModel(DeviceModelCode model) const override;
  void ApplyRoi();
  int WriteStartUpList();

  const imx264_family::SensorFacts& mFacts;
  const bool mMono;
  uint16_t mReadoutRow = 0;     // mWindowY
  uint16_t mReadoutColumn = 0;  // mWindowX + 1
};

class CIMX264 : public CImx264Family {
 public:
  CIMX264(SensorTypeCode code, CWQDevice* device);
};

class CIMX265 : public CImx264Family {
 public:
  CIMX265(SensorTypeCode code, CWQDevice* device);
};
