#pragma once
// Drivers of the IMX392 (1920 x 1200) and of the IMX290 WDR camera.
//
// CIMX392 runs on models 100, 106, 9 and 201; on model 106 the sensor can feed up to
// four output channels side by side. In trigger modes the exposure is timed by the
// FPGA's trigger timer in microseconds. Models 100, 201 and 9 have no line and frame
// lengths of their own, so there the line-based exposure and the frame speed are
// refused (-4) instead of being computed from a zero line period; the trigger-timed
// exposure works on every model.
//
// CIMX290_WDR drives an IMX290 colour camera of model 201 whose exposure, gain and
// wide dynamic range are run by a processing stage behind the sensor bus: the driver
// chooses the stage's shutter step, switches WDR and passes the AE target to it.
#include <cstdint>

#include "sensors/sensor_driver_base.h"

class CIMX392 : public SensorDriverBase {
 public:
  CIMX392(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetExposureTime(double microseconds) override;  // trigger-aware
  int GetLineTime(double* microseconds) override;     // trigger-aware
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;  // 0.1 dB steps in 0x3204/0x3205
  int SetBlackLevel(int level) override;  // no effect
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int GetFrameInfo(FrameHead* head) override;
  int SetRoiOffset(int x, int y) override;
  void GetDefaults(SensorDefaults* defaults) override;

 private:
  bool OnOwnModel() const;
  bool RunsOnModel(DeviceModelCode model) const override;
  // True once InitSensor has given the model a line and a frame length.
  bool HasLineTiming() const { return mLineLength != 0 && mFrameLength != 0; }
  void ApplyRoi();
  int WriteWindow(uint16_t column, uint16_t row, uint16_t width, uint16_t height);
  int SetupChannels(const SensorInitParams& params);

  uint16_t mReadoutRow = 0;
  uint16_t mReadoutColumn = 0;
  uint8_t mChannelCount = 1;
};

class CIMX290_WDR : public SensorDriverBase {
 public:
  CIMX290_WDR(SensorTypeCode code, CWQDevice* device);

  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetExposureTime(double microseconds) override;  // at least one line
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;  // stored for the frame description only
  int SetBlackLevel(int level) override;
  int SetWdr(int mode) override;
  int GetWdr(int* mode) override;
  int SetWdrParam(int value) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int GetFrameInfo(FrameHead* head) override;
  void GetDefaults(SensorDefaults* defaults) override;

 private:
  bool OnOwnModel() const;
  bool RunsOnModel(DeviceModelCode model) const override;

  uint8_t mWdrMode = 0;
  int32_t mWdrParam = 48;
};
