#pragma once
// Drivers of two 5-megapixel sensors: the MT9P031 (2592 x 1944, codes 3 colour and
// 4 mono), which runs on every camera model, and the AR0521/AR0522 (codes 64, 65, 66),
// which streams on models 201 and 9 only.
#include <cstdint>

#include "sensors/aptina_family_base.h"

class CMT9P031 : public AptinaFamilyBase {
 public:
  CMT9P031(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetExposureTime(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override { return Mt9SetAnalogGain(gain); }
  int SetBlackLevel(int level) override { return Mt9SetBlackLevel4B(level); }
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SoftTrigger() override;
  int SetRoiOffset(int x, int y) override;
  void GetDefaults(SensorDefaults* defaults) override;

  // Pixel clocks the shutter needs beyond whole lines: 2 x (delay + 213).
  static constexpr uint32_t kShutterOverheadBase = 213;

 protected:
  // Even offsets; first row 52 and first column 12 into the array; decimation to both
  // address-mode registers.
  void ComputeWindow() override;

 private:
  uint16_t mShutterDelay = 0;  // value of register 0x0C
};

class CAR052x : public AptinaFamilyBase {
 public:
  CAR052x(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int Uninit() override { return ArUninitStandby(); }
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int) override { return 0; }
  int SetBlackLevel(int) override { return 0; }
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SetRoiOffset(int x, int y) override { return ArSetRoiOffset(x, y); }
  void GetDefaults(SensorDefaults* defaults) override;

  // Sequencer program, analog set-up and interface timing; results ignored; 0.
  int LoadSequencer();

 protected:
  // Even offsets, window four rows and columns in; line and frame length untouched.
  void ComputeWindow() override;

 private:
  bool StreamingModel() const;
  uint16_t mFormatBits = 0;   // ORed into the data-format word
  uint16_t mFormatExtra = 0;  // ORed into the data-format word
};
