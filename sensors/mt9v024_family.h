#pragma once
// Drivers of the MT9V024 (752 x 480, codes 5 colour and 6 mono) and the MT9M001
// (1280 x 1024, codes 7 mono and 12 colour). Their frame rate is fixed by the clock
// set up in InitSensor and the window; SetFrameSpeed only recomputes the timing.
#include <cstdint>

#include "sensors/aptina_family_base.h"

// Read-out address modes (skipping) shared by both drivers.
class Mt9AddressModeDriver : public AptinaFamilyBase {
 public:
  int SetBlackLevel(int level) override { return Mt9SetBlackLevel4B(level); }

 protected:
  using AptinaFamilyBase::AptinaFamilyBase;
  // The window as requested (even offsets); both address modes follow the decimation.
  void ApplyWindow(uint16_t rowOffset, uint16_t columnOffset);
  int RunListedTriggerPart(int mode, uint32_t triggeredFlag);
  // Data-format words of the streaming switch on the listed models.
  void WriteStandbyFormat();

  uint16_t mRowAddressMode = 0;
  uint16_t mColumnAddressMode = 0;
};

class CMT9V024 : public Mt9AddressModeDriver {
 public:
  CMT9V024(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int Uninit() override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SoftTrigger() override;
  void GetDefaults(SensorDefaults* defaults) override;
};

class CMT9M001 : public Mt9AddressModeDriver {
 public:
  CMT9M001(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int Uninit() override { return Mt9UninitOutputOff(); }
  int SetExposureTime(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override { return Mt9SetAnalogGain(gain); }
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SoftTrigger() override;
  void GetDefaults(SensorDefaults* defaults) override;
};
