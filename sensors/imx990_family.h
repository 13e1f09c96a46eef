#pragma once
// Drivers of the short-wave infrared IMX990 (1280 x 1024), IMX991 (640 x 512) and
// IMX992 (2560 x 2048), and the shared part of the Sony sensors whose shutter, gain
// and window updates are bracketed by the register hold 0x3034 (these three and the
// IMX487): decibel gain on 0x3514, shutter SHS on 0x3240, frame length VMAX on 0x30D4,
// crop window on 0x3120, trigger exposure timed by the FPGA in microseconds.
#include <cstdint>
#include <span>

#include "sensors/sensor_driver_base.h"

class CImxHeldRegisterFamily : public SensorDriverBase {
 public:
  int SetExposureTime(double microseconds) override;  // trigger-aware
  int GetLineTime(double* microseconds) override;     // 1 us per step in trigger modes
  // 0.1 dB steps on 0x3514/0x3515 inside a hold; gains outside the range are clamped.
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int level) override;  // stores only
  int SetTriggerMode(int mode) override;

 protected:
  CImxHeldRegisterFamily(SensorTypeCode code, CWQDevice* device, const ModelSet& drives);

  bool Drives() const { return ModelIn(mDrives); }
  bool TwelveBit() const { return mDataFormat == 0x20; }
  // The sensor's part of SetTriggerMode.
  virtual int WriteTriggerRegisters(bool triggered) = 0;
  // {hold, SHS as three bytes}.
  int WriteHeldShutter(uint32_t shutter);
  // {VMAX as three bytes} with the hold released after it when `release` is set.
  int WriteFrameLength(uint32_t frameLength, bool release);
  // The window start inside a hold (SetRoiOffset); the device status.
  int WriteWindowStart(uint32_t x, uint32_t y);
  // The crop rows {0x3104 = 3, start column, width, start row, height} after `prefix`.
  int WriteCropRows(std::span<const RegisterEntry> prefix, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
  void FillCapability(uint32_t linesMax, int32_t height, int32_t minHeight, int32_t width, uint32_t decimation2);

  const ModelSet mDrives;
};

// What the three SWIR classes differ in.
struct SwirTraits {
  SensorTypeCode ownCode;   // the code the class lists media types for
  const char* name;
  const char* description;
  int32_t resolution;       // full-size preset
  uint16_t fullWidth;
  uint16_t fullHeight;
  uint32_t linesMax;
  uint32_t fullFrameLength;
  uint32_t margin;          // shutter margin of SetExposureLines
  uint16_t eightBitMode;    // mBitDepthMode of an 8-bit media type
  uint32_t constructorType; // media type asked for at construction
};

class CImx990Family : public CImxHeldRegisterFamily {
 public:
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetRoiOffset(int x, int y) override;  // written as given, not stored
  // Die temperature in degrees Celsius: the 12-bit two's-complement reading / 8. The
  // sensor's temperature unit is switched on for the read and off again. Touches no
  // driver member, so the cooler thread may call it while the camera streams.
  int GetTemperature(float* degrees) override;
  void GetDefaults(SensorDefaults* defaults) override;

 protected:
  CImx990Family(SensorTypeCode code, CWQDevice* device, const SwirTraits& traits, const ModelSet& drives);

  bool IsImx992() const { return mSensorType == 73; }
  // FPGA line and frame sync on model 111 (registers 35 to 37, not checked); 0.
  int SetFpgaSyncTiming(uint32_t frameLength, uint32_t lineLength);
  int WriteCropWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
  // The class's clock step of InitSensor (-4 on a model it has none for).
  virtual int SetUpClock() = 0;
  virtual int WriteStartLists() = 0;

  const SwirTraits mTraits;
  uint8_t mRegisterSet = 0;  // IMX990/IMX991: values of 0x3226/0x30DC by model group
};

class CIMX990 : public CImx990Family {
 public:
  CIMX990(SensorTypeCode code, CWQDevice* device);
  int SetFrameSpeed(int speed) override;
  int Img_Enable() override;
  int Img_Disable() override;

 protected:
  CIMX990(SensorTypeCode code, CWQDevice* device, const SwirTraits& traits);
  int SetUpClock() override;
  int WriteStartLists() override;
  int WriteTriggerRegisters(bool triggered) override;
  // Line lengths (8-bit, 12-bit) by model group: 100/110, 111, 201/205/9.
  virtual uint32_t LineLength(DeviceModelCode model, bool twelveBit) const;
};

class CIMX991 : public CIMX990 {
 public:
  CIMX991(SensorTypeCode code, CWQDevice* device);

 protected:
  int WriteStartLists() override;
  uint32_t LineLength(DeviceModelCode model, bool twelveBit) const override;
};

class CIMX992 : public CImx990Family {
 public:
  CIMX992(SensorTypeCode code, CWQDevice* device);
  int SetFrameSpeed(int speed) override;
  int Img_Enable() override;
  int Img_Disable() override;

 protected:
  int SetUpClock() override;
  int WriteStartLists() override;
  int WriteTriggerRegisters(bool triggered) override;
};
