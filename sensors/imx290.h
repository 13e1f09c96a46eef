#pragma once
// Driver of the IMX290 (2 MP, 1920 x 1080) for codes 13, 14 (colour) and 36, 37
// (monochrome) on thirteen camera models. Codes 13 and 36 (the KRV variants) have the
// long-exposure path (slow input clock and line stretching, up to 1800 s) and a black
// level in the sensor; codes 14 and 37 have the dedicated 1280 x 720 readout and the
// 640 x 360 binned readout. On models 106 and 204 the sensor feeds up to four output
// channels side by side. Sensor bus: address 0x34, mode 0x12. The pixel clock is four
// times the sensor's input clock; the shutter register counts the lines from the
// exposure start to the end of the frame.
#include <cstdint>

#include "sensors/sensor_driver_base.h"

class CIMX290 : public SensorDriverBase {
 public:
  CIMX290(SensorTypeCode code, CWQDevice* device);

  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetExposureTime(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  // Gain in 0.3 dB steps; above 30 dB the sensor's high-gain mode adds 6 dB.
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int level) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SoftTrigger() override;
  int GetFrameInfo(FrameHead* head) override;
  int SetRoiOffset(int x, int y) override;
  void GetDefaults(SensorDefaults* defaults) override;

  // The window application, shared with the IMX290 WDR camera.
  void ApplyRoi() { ApplyWindowRequest(); }

 private:
  bool OnOwnModel() const;
  bool RunsOnModel(DeviceModelCode model) const override;
  bool MultiChannel() const;
  bool FirstOutputGroup() const;
  bool HasLongExposure() const { return mSensorType == 13 || mSensorType == 36; }
  bool HasSmallReadouts() const { return mSensorType == 14 || mSensorType == 37; }
  bool TwelveBitMedia() const { return mDataFormat == 0x20; }
  bool TwelveBitAdc() const { return mBitDepthMode == 0; }
  // w8 and h8 of the window formulas: the size plus 8, rounded down to a multiple of 4.
  uint16_t PaddedWidth() const { return static_cast<uint16_t>((mImageWidth + 8) & ~3); }
  uint16_t PaddedHeight() const { return static_cast<uint16_t>((mImageHeight + 8) & ~3); }

  int SetClock(const SensorClockSetting& clock, uint32_t inputHz);
  int SetupClock(const SensorInitParams& params);
  // The model's normal input clock again after a slow-clock exposure.
  int RestoreClock();
  int GeneralSetup(const SensorInitParams& params);
  int MultiChannelSetup(const SensorInitParams& params);
  // {0x3005 = AD depth, 0x3046 = output format, 0x305D = 0}.
  int WriteOutputFormat(uint16_t format);
  int WriteLengths(uint32_t frame, uint32_t line);
  int WriteLineLength();
  int WriteWindow(uint16_t column, uint16_t row, uint16_t width, uint16_t height);
  void RecomputeLongExposureLimit();
  int SetExposureTimeSlowClock(double microseconds);

  uint32_t mInputClock = 36706000;  // Hz
  uint16_t mBinningBit = 0;
  uint8_t mSlowClock = 0;
  uint32_t mSavedLineLength = 0;
  uint8_t mFrameRateSelect = 0;
  int mClockSpeed = 0;
  uint8_t mChannelCount = 1;
};
