#pragma once
// Driver of the IMX487 (2848 x 2848 monochrome) on the camera models 100, 110 (USB)
// and 201, 205 (GigE). A second decimation field of the requested window selects 2 x 2
// binning; windows are kept in whole 16-pixel steps; the sensor's timing mode follows
// the model and the bit depth.
#include <cstdint>

#include "sensors/imx990_family.h"

class CIMX487 : public CImxHeldRegisterFamily {
 public:
  CIMX487(SensorTypeCode code, CWQDevice* device);

  int InitSensor(const SensorInitParams* params) override;
  int SetFrameSpeed(int speed) override;
  int Img_Enable() override;
  int Img_Disable() override;
  // The window request in 16-pixel steps, with both further decimation fields.
  int SetRoi(const ResolutionEntry* roi) override;
  int GetRoi(ResolutionEntry* roi) override;
  // Moves the window start (in 16-pixel steps) without storing it.
  int SetRoiOffset(int x, int y) override;
  void GetDefaults(SensorDefaults* defaults) override;

  // Writes the crop window; the device status.
  int WriteWindow(uint16_t x, uint16_t y, uint16_t width, uint16_t height);

 protected:
  int WriteTriggerRegisters(bool triggered) override;

 private:
  bool Decimated() const { return mRoiDecimation != 0 || mRoiDecimation2 != 0 || mRoiDecimation3 != 0; }
  bool Gige() const;

  uint8_t mSpeedMode = 0;
  int32_t mRoiDecimation2 = 0;
  int32_t mRoiDecimation3 = 0;
};
