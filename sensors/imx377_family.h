#pragma once
// Drivers of the IMX377 and IMX577 (4000 x 3000 colour) on the camera models 110 (USB)
// and 205 (GigE). The IMX377 counts long exposures in whole frames plus a shutter
// start; the IMX577 stretches the frame inside a grouped-parameter hold. On the GigE
// model both stretch the frame in continuous mode so that the stream stays within 90 %
// of one gigabit per second.
#include <cstdint>

#include "sensors/sensor_driver_base.h"

class CImx377Family : public SensorDriverBase {
 public:
  int SetBlackLevel(int level) override;  // stores only
  int SetTriggerMode(int mode) override;  // also re-applies the frame speed
  int SetRoi(const ResolutionEntry* roi) override;  // keeps the preset index
  // Moves the crop window over the full sensor area; the write's result is not reported.
  int SetRoiOffset(int x, int y) override;
  void GetDefaults(SensorDefaults* defaults) override;
  // The crop window as the chip takes it. The device status.
  virtual int WriteWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height) = 0;

 protected:
  CImx377Family(SensorTypeCode code, CWQDevice* device, SensorTypeCode ownCode, uint32_t pixelClock,
                uint16_t readoutColumnOffset, uint16_t readoutRowOffset);

  bool OnOwnModel() const;
  bool TwelveBit() const { return mDataFormat == 0x20; }
  // The steps both InitSensor bodies start with: power-up, format, data-format word,
  // clock period and the window in force.
  int StartInit(const SensorInitParams* params);
  // On model 205 in continuous mode: the frame length that keeps one frame of the
  // output window (one byte per pixel) within 90 % of a gigabit per second.
  void ApplyBandwidthFloor();

  const SensorTypeCode mOwnCode;
  const uint32_t mModelPixelClock;
  const uint16_t mReadoutColumnOffset;
  const uint16_t mReadoutRowOffset;
  uint16_t mReadoutRow = 0;
  uint16_t mReadoutColumn = 0;
  int32_t mTriggerMode = 0;
};

class CIMX377 : public CImx377Family {
 public:
  CIMX377(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int Img_Enable() override;
  int Img_Disable() override;
  // The column end is kept on a 12-column grid.
  int WriteWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height) override;

 private:
  int WriteBitDepthList();
};

class CIMX577 : public CImx377Family {
 public:
  CIMX577(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetExposureTime(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int Img_Enable() override;
  int Img_Disable() override;
  // The standard-style window: start and end addresses, crop and output size.
  int WriteWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height) override;

 private:
  int WriteModeList();
};
