#pragma once
// Drivers of the IMX178 (6 MP, 3072 x 2048; code 17 colour, 21 monochrome) on models
// 104, 110, 201, 203 and 205, and of the IMX225 (1.2 MP, 1280 x 960; code 51) on
// models 8, 100 and 201. Both sensors take 16-bit register addresses with 8-bit values
// on bus address 0x34, mode 0x12. Timing is counted in lines of mLineLength pixel
// clocks (HMAX) and frames of mFrameLength lines (VMAX); the shutter register (SHS1)
// holds the number of lines from the exposure start to the end of the frame, so an
// exposure longer than the frame stretches the frame. Gain is in 0.1 dB steps.
//
// The IMX225 on model 8 reaches exposures beyond 20 s by running the sensor from a
// 1 MHz clock and stretching the line.
#include <cstdint>

#include "sensors/sensor_driver_base.h"

class CIMX178 : public SensorDriverBase {
 public:
  CIMX178(SensorTypeCode code, CWQDevice* device);

  int InitSensor(const SensorInitParams* params) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int level) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  void GetDefaults(SensorDefaults* defaults) override;

  // The window request of the last SetRoi put in force.
  void ApplyRoi() { ApplyWindowRequest(); }
  // The sensor's crop window: x, width, y, height (each 12 bits), then the enables.
  int WriteWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height);

 private:
  bool OnOwnModel() const;
  bool RunsOnModel(DeviceModelCode model) const override;
  bool TwelveBit() const { return mDataFormat == 0x20; }
};

class CIMX225 : public SensorDriverBase {
 public:
  CIMX225(SensorTypeCode code, CWQDevice* device);

  int InitSensor(const SensorInitParams* params) override;
  int SetExposureTime(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int level) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SetRoi(const ResolutionEntry* roi) override;  // keeps the preset index
  void GetDefaults(SensorDefaults* defaults) override;

  // The window request put in force; the readout starts 8 rows and 24 columns in.
  void ApplyRoi();
  // The sensor's readout window (at least 304 rows and 372 columns are read).
  int WriteWindow(uint16_t column, uint16_t row, uint16_t width, uint16_t height);
  // Exposure on model 8: over 20 s the sensor runs from the 1 MHz clock, and an
  // exposure longer than the shutter can count stretches the line.
  int SetExposureTimeSlowClock(double microseconds);

 private:
  bool OnOwnModel() const;
  bool RunsOnModel(DeviceModelCode model) const override;
  bool TwelveBit() const { return mDataFormat == 0x20; }
  int WriteDataFormat(uint16_t statePart) { return WriteDataFormatWord(statePart, mSlowClockBit); }
  int WriteLineLength();
  // Timing members and, on model 8, the exposure limit of 2000 s in lines.
  void RecomputeTimingAndLimit();
  // On the slow-clock model: the exposure limit that follows from the line time.
  void LimitSlowClockExposure();
  int StopSensor();
  int RestartSensor();
  // The model-8 clock list (0x305C..0x305F) of the normal clock; halves the clock for
  // 12-bit media types.
  int WriteNormalClock();

  uint16_t mReadoutRow = 0;      // mWindowY + 8
  uint16_t mReadoutColumn = 0;   // mWindowX + 24
  uint8_t mFrameRateSelect = 0;  // 0x3009: frame-rate select; bit 4 high gain
  uint16_t mSlowClockBit = 0;    // 0x1000 in the data-format word while on the 1 MHz clock
  uint32_t mSavedLineLength = 0; // line length before a stretch; 0 when none is saved
};
