#pragma once
// Drivers of the IMX297 (720 x 540), IMX296 (1440 x 1080) and IMX287 (720 x 540). The
// three share one register map; the IMX297 and IMX287 see it 0x2E00 lower than the
// IMX296 (0x0200 where the IMX296 has 0x3000), so every register below is the block
// base of the class plus an offset. In trigger modes the FPGA's trigger timer holds
// the exposure in microseconds.
#include <cstdint>
#include <span>

#include "sensors/sensor_driver_base.h"

class CImx297Family : public SensorDriverBase {
 public:
  int SetFrameSpeed(int speed) override;
  int SetBlackLevel(int level) override;
  int Img_Enable() override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int GetLineTime(double* microseconds) override;  // 1 us per step in trigger modes
  void GetDefaults(SensorDefaults* defaults) override;

  // What a class of the family is made of.
  struct Traits {
    uint16_t base;              // 0x0200 or 0x3000: standby register, start of the map
    ModelSet drives;            // models whose FPGA the class programs
    ModelSet twelveBitModels;   // models that offer 12-bit media types
    uint32_t mediaMs;           // Img_Enable's settling wait
    uint16_t colourCode;
    int32_t redGain, blueGain;  // colour white balance (green 100)
    int32_t resolution;         // full-size preset
  };

 protected:
  CImx297Family(SensorTypeCode code, CWQDevice* device, const Traits& traits, const char* name,
                uint16_t width, uint16_t height, uint32_t linesMax);

  uint16_t Reg(uint16_t offset) const { return static_cast<uint16_t>(mTraits.base + offset); }
  bool Drives() const { return ModelIn(mTraits.drives); }
  bool TwelveBit() const { return mDataFormat == 0x20; }
  bool FullFrame() const { return mImageWidth == mFullWidth && mImageHeight == mFullHeight; }
  // Clock rows of InitSensor: the imginf::SetSensorClock setting (none when its
  // multiplier is 0; `checked` false when the result is ignored), the pixel clock
  // and the wait.
  struct ClockRow {
    ModelSet models;
    SensorClockSetting args;
    bool checked;
    uint32_t hz;
    uint32_t waitMs;
  };
  // The clocks the USB camera (model 100) and the first GigE camera (model 201) feed
  // the family's sensors; each class's rows start from the ones it shares.
  static constexpr ClockRow kUsbClock = {
      .models = Models(100), .args = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                      .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 6},
      .checked = true, .hz = 74250000, .waitMs = 20};
  static constexpr ClockRow kGigeClock = {
      .models = Models(201), .args = {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                      .out2Divider = 24, .out3Divider = 12, .out4Divider = 6, .out5Divider = 27},
      .checked = true, .hz = 37125000, .waitMs = 20};
  // PowerUp, pixel format and the clock of the model's row (-4 without one), then the
  // initialisation data-format word and (writeTrigger) the trigger control at rest.
  int StartInit(const SensorInitParams* params, std::span<const ClockRow> clocks, bool writeTrigger);
  // The frame-speed steps that follow the line length: speed factor, the class's own
  // frame adjustment, the lists, the timing members.
  int FinishFrameSpeed(int speed);
  virtual void AdjustFrameLength() {}
  // mBitDepthMode for the chosen media type (ORed into the data-format word).
  virtual uint16_t BitDepthModeForFormat() const { return 1; }
  // Model-specific steps between the format choice and the clock.
  virtual int BeforeClock(const SensorInitParams*) { return 0; }
  virtual int BeforeTimingList() { return 0; }

  const Traits mTraits;
  const uint16_t mFullWidth;
  const uint16_t mFullHeight;
};

class CIMX297 : public CImx297Family {
 public:
  CIMX297(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureTime(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
};

class CIMX296 : public CImx297Family {
 public:
  CIMX296(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureTime(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetTriggerMode(int mode) override;
  int GetFrameInfo(FrameHead* head) override;  // channels side by side on model 204

 protected:
  void AdjustFrameLength() override;
  int BeforeClock(const SensorInitParams* params) override;
  // The FPGA's trigger timer follows the shutter.
  void BeforeExposureWrite(uint32_t shutter, uint32_t frameLength, bool stretched) override;

 private:
  uint8_t mChannelCount = 1;
};

class CIMX287 : public CImx297Family {
 public:
  CIMX287(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureTime(double microseconds) override;
  int SetFrameSpeed(int speed) override;
  int SetAnalogGain(int gain) override;
  int SetRoiOffset(int x, int y) override;

 protected:
  int BeforeTimingList() override;
  uint16_t BitDepthModeForFormat() const override { return TwelveBit() ? 0 : 2; }
};
