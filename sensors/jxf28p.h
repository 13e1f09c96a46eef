#pragma once
// Driver of the JX-F28P (1920 x 1080, code 67), a monochrome sensor on the USB model
// 110 only. The sensor always reads out its full frame: the window exists only in the
// camera's frame buffer. A long exposure stretches the frame to the exposure.
#include <cstdint>

#include "camera/status_codes.h"
#include "sensors/sensor_driver_base.h"

class CJXF28P final : public SensorDriverBase {
 public:
  CJXF28P(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  bool RunsOnModel(DeviceModelCode model) const override;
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
  int SetRoi(const ResolutionEntry* roi) override { return SetRoiWithIndex(roi); }
  void GetDefaults(SensorDefaults* defaults) override;

 private:
  bool OnItsCamera() const;
  uint16_t FormatWords() const { return static_cast<uint16_t>(mFormatWord1 | mFormatWord2); }

  uint16_t mFormatWord1 = 0;  // 1 after InitSensor
  uint16_t mFormatWord2 = 0;  // 8 after InitSensor on the sensor's camera
};
