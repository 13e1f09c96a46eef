#pragma once
// Drivers of three 1- to 1.2-megapixel AR-series sensors: the AR0130 (1280 x 960,
// colour, code 2), the AR0144 (1280 x 800, monochrome, code 52; four images side by
// side on its GigE camera) and the AR0134 (1280 x 960, codes 10 mono and 11 colour).
#include <cstdint>

#include "sensors/aptina_family_base.h"

// The AR bodies these drivers share: standby on release, exposure lines on register
// 0x3012, the window moved while streaming, no black-level control. Its window rule
// (the AR0130's and AR0134's) keeps even offsets, puts the first row two below the
// offset, never lets a line fall under 1430 clocks and adds 12 lines per frame.
class ArSensorDriver : public AptinaFamilyBase {
 public:
  int Uninit() override { return ArUninitStandby(); }
  int SetRoiOffset(int x, int y) override { return ArSetRoiOffset(x, y); }
  int SetBlackLevel(int) override { return 0; }

  static constexpr uint32_t kMinLineLength = 1430;

 protected:
  ArSensorDriver(SensorTypeCode code, CWQDevice* device) : AptinaFamilyBase(code, device) {
    mTiming = &kArExposureTiming;
  }
  void ComputeWindow() override;
  // Common part of ComputeWindow: sizes, even offsets, no decimation, line length.
  void ComputeArWindowCommon();
};

class CAR0130C : public ArSensorDriver {
 public:
  CAR0130C(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SoftTrigger() override;
  int GetFrameInfo(FrameHead* head) override;
  void GetDefaults(SensorDefaults* defaults) override;
};

class CAR0144 : public ArSensorDriver {
 public:
  CAR0144(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int GetFrameInfo(FrameHead* head) override;
  void GetDefaults(SensorDefaults* defaults) override;

 protected:
  // First row at the offset, first column four to the right, no extra lines.
  void ComputeWindow() override;

 private:
  uint16_t mFormatBits = 0;   // ORed into the data-format word
  uint16_t mFormatExtra = 0;  // ORed into the data-format word
  uint8_t mChannelCount = 1;  // images side by side in one delivered frame
};

class CAR0134 : public ArSensorDriver {
 public:
  CAR0134(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SoftTrigger() override;
  void GetDefaults(SensorDefaults* defaults) override;

 private:
  // Last value written to register 0x30B0: coarse gain in bits 4-5, 0x400 in trigger modes.
  uint16_t mGainControl = 0x0080;
};
