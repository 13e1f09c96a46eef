#pragma once
// Drivers of the AR0234 (1920 x 1200 global shutter, codes 19 mono and 20 colour) and
// the AR0135 (1280 x 960, codes 71 colour and 72 mono). Both run on few camera
// models; the AR0234 also merges up to four sensors side by side on model 106.
#include <cstdint>

#include "sensors/aptina_family_base.h"

class CAR0234 : public AptinaFamilyBase {
 public:
  CAR0234(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  bool RunsOnModel(DeviceModelCode model) const override;
  int InitSensor(const SensorInitParams* params) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int) override { return 0; }
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int GetFrameInfo(FrameHead* head) override;
  int SetRoi(const ResolutionEntry* roi) override;
  int GetRoi(ResolutionEntry* roi) override;
  int SetRoiOffset(int x, int y) override;
  void GetDefaults(SensorDefaults* defaults) override;

 protected:
  // Even offsets, window start eight rows and columns in, no decimation.
  void ComputeWindow() override;

 private:
  int32_t mRoiDecimation2 = 0;  // requested ResolutionEntry +36
  int32_t mRoiDecimation3 = 0;  // requested ResolutionEntry +40
  uint16_t mFormatBits = 0;     // ORed into the data-format word
  uint16_t mFormatExtra = 0;    // ORed into the data-format word on the serial models
  uint8_t mChannelCount = 1;    // sensors merged side by side (model 106)
};

class CAR0135 : public AptinaFamilyBase {
 public:
  CAR0135(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int) override { return 0; }
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SetRoiOffset(int x, int y) override { return ArSetRoiOffset(x, y); }
  void GetDefaults(SensorDefaults* defaults) override;

 protected:
  // Even offsets; line and frame length are fixed by SetFrameSpeed.
  void ComputeWindow() override;

 private:
  uint16_t mFormatBits = 0;  // ORed into the data-format word
};
