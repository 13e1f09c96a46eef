#pragma once
// Drivers of the IMX206 (16 MP), IMX183 (20 MP) and IMX226 (12 MP). The three
// sensors run as timing slaves of the camera's FPGA, which generates line and frame
// sync from the lengths given to imginf::SetSyncTiming; the sensor registers choose
// the readout mode, the shutter, the gain and (IMX206) the window. The frame speed
// comes from the pixel clock (IMX206) or from stretching the frame length (IMX183,
// IMX226). Sensor bus: address 0x81, mode 0x12 (16-bit addresses, 8-bit values).
#include <cstdint>

#include "sensors/sensor_driver_base.h"
#include "sensors/tables/imx206_family_regs.h"

// What the three drivers have in common: gain code, standby through the FPGA,
// trigger set-up, window offset and the indexed window request.
class CImx206Family : public SensorDriverBase {
 public:
  // One body for the three: gain code = (1 - 1000 / g) x 2048, reported gain the
  // quantised one (2048000 / (2048 - code)).
  int SetAnalogGain(int gain) override;
  int SetBlackLevel(int level) override;  // stores only
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SetRoi(const ResolutionEntry* roi) override;  // keeps the preset index
  // Moves the window members only; the hardware follows at the next InitSensor.
  int SetRoiOffset(int x, int y) override;

 protected:
  CImx206Family(SensorTypeCode code, CWQDevice* device, const ModelSet& models);

  bool OnOwnModel() const { return ModelIn(mModels); }
  // Window application (offsets made even).
  virtual void ApplyRoi() { ApplyWindowRequest(); }
  // imginf::SetSensorClock with the row's arguments; mPixelClock := the row's rate.
  int ApplyClock(const SensorClockSetting& clock, uint32_t hz);
  // The output-select list: model 205 has its own (IMX183, IMX226).
  int WriteOutputSelect();
  // The last steps every InitSensor shares: frame ring, then the initial gain and
  // exposure (results not checked).
  int FinishInit(int startX, int startY, int ringMode);
  // Readout list {0x04..0x07 = mode, 0x08 = 0, 0x1A = 0}.
  int WriteReadoutRegisters(const imx206_family::ReadoutMode& mode);
  // Exposure over whole frames plus a shutter within the frame (IMX206, IMX183): the
  // shutter s is kept at least `margin` lines before the frame's end.
  int SetExposureLinesInFrames(uint32_t lines, uint32_t margin, const wchar_t* trace);

  // The rest of a frame-speed change on a sensor that runs (IMX183, IMX226): the FPGA's
  // sync to the new lengths, then the exposure again, whose shutter counts from the
  // frame's end. 0 or the first failing result.
  int ReprogramFrameTiming();

  const ModelSet mModels;
  uint16_t mShutterFrames = 0;  // whole frames last written to 0x0D/0x0E
  // Frame and line length of the readout mode InitSensor chose (0 before it ran): the
  // frame speed scales these, never the lengths of an earlier speed.
  uint32_t mReadoutFrameLength = 0;
  uint32_t mReadoutLineLength = 0;
};

class CIMX206 : public CImx206Family {
 public:
  CIMX206(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetFrameSpeed(int speed) override;
  void GetDefaults(SensorDefaults* defaults) override;

 private:
  void WriteReadoutMode();
  // Sensor window for a custom window (result not checked by InitSensor).
  int WriteWindow(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
};

class CIMX183 : public CImx206Family {
 public:
  CIMX183(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetFrameSpeed(int speed) override;
  void GetDefaults(SensorDefaults* defaults) override;

 private:
  void WriteReadoutMode();
  // The lengths, periods and exposure limit of `speed` from the readout mode's lengths,
  // without touching the hardware; -4 for another model, -6 for another speed.
  int SelectSpeedLengths(int speed);
};

class CIMX226 : public CImx206Family {
 public:
  CIMX226(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetFrameSpeed(int speed) override;
  int SetBlackLevel(int level) override;  // register 0x0045
  void GetDefaults(SensorDefaults* defaults) override;

 protected:
  // Also derives the FPGA start column and row from the even offsets.
  void ApplyRoi() override;

 private:
  void WriteReadoutMode();
  // As CIMX183::SelectSpeedLengths.
  int SelectSpeedLengths(int speed);

  uint16_t mReadoutColumn = 0;  // mWindowX + 133
  uint16_t mReadoutRow = 0;     // mWindowY + 58
};
