#pragma once
// Driver of the SC130GS (1280 x 1024, codes 53 colour and 54 mono). The sensor counts
// exposure in eighths of a line in free-running mode; in the trigger modes the camera
// times the exposure in microseconds instead. Its window is programmed into the
// sensor, and its line and frame lengths run on a fixed 201.47904 MHz clock.
#include <cstdint>

#include "sensors/aptina_family_base.h"  // the shared line and frame period reports
#include "sensors/sensor_driver_base.h"

class CSC130GS final : public SensorDriverBase {
 public:
  CSC130GS(SensorTypeCode code, CWQDevice* device);

  int PowerUp() override;
  int InitSensor(const SensorInitParams* params) override;
  int GetLinePeriod(int* ns) override { return ReportLinePeriodNs(mLinePeriodNs, ns); }
  int GetFramePeriod(double* us) override { return ReportFramePeriodUs(mFramePeriodNs, us); }
  int SetExposureLines(uint32_t lines) override;
  int SetExposureTime(double microseconds) override;
  int GetLineTime(double* microseconds) override { return GetLineTimeTriggerAware(microseconds); }
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int) override { return 0; }
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  void GetDefaults(SensorDefaults* defaults) override;

 private:
  bool Driven() const;
  // The window in force from the last request; no register write.
  void ComputeWindow();
  // The exposure register pair, in eighths of a line.
  int WriteExposureEighths(uint32_t eighths);

  uint16_t mXStart = 0;  // sensor column of the window's first pixel
  uint16_t mYStart = 0;  // sensor row of the window's first line
  // mTriggerActive (base) is set while trigger mode 1 or 2 is in force: exposure
  // values are then microseconds timed by the camera.
};
