#pragma once
// Driver of the PYTHON1300 (1280 x 1024, codes 28 colour and 29 mono). The sensor is
// brought up through three lists around one long configuration list, starts and
// stops its output through the operation-control register 0xC0, and counts exposure
// and frame time in units of a timer multiplier (register 0xC7) set so that one unit
// lasts one microsecond: the driver's "line" is that unit.
#include <cstdint>

#include "camera/status_codes.h"
#include "sensors/sensor_driver_base.h"

class CPYTHON1300 final : public SensorDriverBase {
 public:
  CPYTHON1300(SensorTypeCode code, CWQDevice* device);

  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  // Without a line period in force (no frame speed yet) a time cannot become lines.
  int SetExposureTime(double microseconds) override {
    return mLinePeriodNs > 0.0 ? SetExposureTimeMin1(microseconds) : CAMERA_STATUS_NOT_INITIALIZED;
  }
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int level) override { return StoreBlackLevel(level); }
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  void GetDefaults(SensorDefaults* defaults) override;

  // Register 0x100: the window's first and last 8-column unit for a start column and
  // width (the start rounded down to a multiple of 16 columns).
  static uint16_t ColumnWindowRegister(uint16_t xStart, uint16_t width);

 private:
  bool Driven() const;
  uint16_t FormatBits() const { return static_cast<uint16_t>(mFormatFlag | mFormatWord2); }
  uint16_t TimerMultiplierForClock() const { return static_cast<uint16_t>(mPixelClock / 1000000); }

  uint16_t mTimerMultiplier = 1;  // register 0xC7
  uint16_t mFormatFlag = 0;       // 1 after InitSensor
  uint16_t mFormatWord2 = 0;
  // mFrameLength holds register 0xC8 (frame time in units), mExposureLines register
  // 0xC9 (exposure in units); the window offsets in force are the x and y starts.
};
