#pragma once
// Drivers of the EV76C560 (1280 x 1024, codes 24 colour and 25 mono) and the EV76C570
// (1600 x 1200, codes 26 and 27). The two are twins: one body serves both, and the
// constant data of ev76c5x0::Variant holds what tells them apart (register lists,
// frame rates, line length, gain thresholds, trigger timing, camera models).
//
// The frame rate is chosen per speed index at full size and scaled to the window; an
// exposure beyond 65535 lines stretches the sensor's exposure unit so the exposure
// register keeps 16 bits. Register 0x8B holds the sensor's mode: standby after
// InitSensor and Img_Disable, continuous or triggered after SetTriggerMode.
#include <cstdint>

#include "camera/status_codes.h"
#include "sensors/sensor_driver_base.h"
#include "sensors/tables/ev76c5x0_family_tables.h"

class Ev76c5x0Driver : public SensorDriverBase {
 public:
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
  int SoftTrigger() override;
  void GetDefaults(SensorDefaults* defaults) override;

 protected:
  Ev76c5x0Driver(SensorTypeCode code, CWQDevice* device, const ev76c5x0::Variant& variant);

 private:
  const ev76c5x0::ModelRow* CurrentModelRow() const;
  bool Driven() const { return CurrentModelRow() != nullptr; }
  bool Mono() const { return mSensorType == mVariant.monoCode; }

  const ev76c5x0::Variant& mVariant;
  uint16_t mRowStartValue = 0;     // register 0x92
  uint16_t mColumnStartValue = 0;  // register 0x94
  uint16_t mLineLengthBase = 0;    // mLineLength / 8, behind register 0x84
  uint16_t mFormatFlag = 0;        // ORed into the data-format words after InitSensor
};

class CEV76C560 final : public Ev76c5x0Driver {
 public:
  CEV76C560(SensorTypeCode code, CWQDevice* device);
};

class CEV76C570 final : public Ev76c5x0Driver {
 public:
  CEV76C570(SensorTypeCode code, CWQDevice* device);
};
