#pragma once
// Driver of the IMX335 (2592 x 1944) on the camera models 110, 106, 306, 9 (USB) and
// 201, 205 (GigE). With the codes 40 and 41 the sensor times its own frames (it is
// started as timing master); with 68 and 69 the FPGA generates line and frame sync,
// frame-length changes go to the FPGA and every shutter update is bracketed by the
// register hold 0x3001. Model 106 can put up to four output channels side by side in
// one frame; model 9 offers a faster skip-readout preset.
#include <cstdint>

#include "sensors/sensor_driver_base.h"

class CIMX335 : public SensorDriverBase {
 public:
  CIMX335(SensorTypeCode code, CWQDevice* device);

  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int level) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int GetFrameInfo(FrameHead* head) override;  // channels side by side
  int SetRoi(const ResolutionEntry* roi) override;  // keeps the preset index
  void GetDefaults(SensorDefaults* defaults) override;

  // Writes the readout window (column a, row b, width c, height d); the device status.
  int WriteWindow(uint16_t column, uint16_t row, uint16_t width, uint16_t height);
  // The FPGA's frame and line timing (registers 18 to 20 on model 9, the sync-timing
  // call elsewhere), and the frame-reset pulse on register 22 (model 9 only): the
  // first failing write's status, or 0.
  int ApplySyncTiming(uint32_t frameLength, uint32_t lineLength);
  int PulseFrameReset();

 private:
  bool FpgaTimed() const { return mSensorType == 68 || mSensorType == 69; }
  bool OnStreamingModel() const;
  void ApplyRoi();
  int SetExposureLinesSensorTimed(uint32_t lines);
  int SetExposureLinesFpgaTimed(uint32_t lines);

  uint16_t mReadoutRow = 0;
  uint16_t mReadoutColumn = 0;
  uint16_t mSkipModeBit = 0;  // 0x1000 while the skip preset runs on model 9
  uint8_t mChannelCount = 1;
};
