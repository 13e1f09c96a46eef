#pragma once
// Drivers of two OmniVision sensors that keep the MT9 driver state and getters:
// - COV5640 (code 15) never touches the hardware: it keeps its own bookkeeping of a
//   1280 x 720 output, exposure, gain (quantised like the MT9 gain code) and frame
//   timing from a fixed 20 ns clock, and everything else succeeds without effect.
// - COV7725 (code 18, 640 x 480) programs its window, clock, exposure and gain through
//   8-bit registers; its frame head reports twice the window width (two bytes a pixel).
#include <cstdint>

#include "camera/status_codes.h"
#include "sensors/aptina_family_base.h"

// What the two drivers share beyond the MT9 bodies: a black level that is only kept.
class OvFamilyDriver : public AptinaFamilyBase {
 public:
  int SetBlackLevel(int level) override { return StoreBlackLevel(level); }

 protected:
  using AptinaFamilyBase::AptinaFamilyBase;
};

class COV5640 final : public OvFamilyDriver {
 public:
  COV5640(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override { return 0; }
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetExposureTime(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int Img_Enable() override { return 0; }
  int Img_Disable() override { return 0; }
  int SetTriggerMode(int) override { return 0; }
  int GetRoi(ResolutionEntry* roi) override;
  void GetDefaults(SensorDefaults* defaults) override;

 protected:
  void ComputeWindow() override;
};

class COV7725 final : public OvFamilyDriver {
 public:
  COV7725(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  // Without a line period in force (no frame speed yet) a time cannot become lines.
  int SetExposureTime(double microseconds) override {
    return mLinePeriodNs > 0.0 ? SetExposureTimeMin1(microseconds) : CAMERA_STATUS_NOT_INITIALIZED;
  }
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int) override { return 0; }
  int GetFrameInfo(FrameHead* head) override;
  int SetRoiOffset(int x, int y) override;
  void GetDefaults(SensorDefaults* defaults) override;

 protected:
  void ComputeWindow() override;
};
