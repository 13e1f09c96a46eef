#pragma once
// The protocol half of a USB camera: every hardware access as vendor control
// requests through one primitive, VendorRequest, which the transport implements
// (CWinUsbCamera). On top of it: sensor and FPGA registers, I2C, GPIO, EEPROM and
// flash, the model-dependent trigger / strobe / IO registers, the extended
// parameters, the cooler of the cooled models and the link poll.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

#include "camera/timer_mng.h"
#include "camera/usb/usb_models.h"
#include "camera/wq_device.h"

class CUsbCamera : public CWQDevice {
 public:
  CUsbCamera(const char* path, const char* name, const char* driverVersion);
  ~CUsbCamera() override;

  // ---- imginf ----
  bool IsAlive() override;
  int GetDeviceType(uint16_t* type) override;
  int GetFirmwareVersion(uint16_t* version) override;
  int SetSensorBus(uint8_t address, uint8_t mode) override;
  int WriteSensorReg(uint16_t address, uint16_t value) override;
  int WriteSensorRegList(const RegisterList* list) override;
  int ReadSensorReg(uint16_t address, uint16_t* value) override;
  int WriteFpgaReg(uint16_t reg, uint32_t value) override;
  int WriteFpgaRegList(const FpgaRegisterList* list) override;
  int ReadFpgaReg(uint16_t reg, uint32_t* value) override;
  int I2cWrite(uint8_t device, const uint8_t* data, uint8_t length) override;
  int I2cRead(uint8_t device, uint8_t* buffer, uint8_t length) override;
  int I2cTransfer(uint8_t kind, uint8_t* data, uint8_t length) override;
  int SetGpioDirection(uint8_t line, uint8_t input) override;
  int SetGpioLevel(uint8_t line, uint8_t level) override;
  int GetGpioLevel(uint8_t line, uint8_t* level) override;
  // FPGA configuration and image loading (fpga_loader.cpp); SetSensorClock is in
  // sensor_clock.cpp.
  int BeginFpgaConfig() override;
  int EndFpgaConfig() override;
  int WriteFpgaConfigData(const uint8_t* data, uint32_t length) override;
  int LoadFpgaImage() override;
  DeviceModelCode GetModelCode() override;
  int GetFpgaVersion(uint16_t* version) override;
  int StartDeviceStream() override;
  int StopDeviceStream() override;
  int SetSensorClock(const SensorClockSetting& clock) override;
  int SetFormatFlag(int flag) override;
  int SetDataFormat(uint16_t flags) override;
  int SetImageGeometry(uint32_t x0, uint32_t y0, uint32_t width, uint32_t height, uint32_t e,
                       uint32_t f, uint32_t bits) override;
  int SetSyncTiming(uint32_t a, uint32_t b, uint32_t c) override;
  int SetFrameBufferLayout(uint32_t ringStart, uint32_t ringEnd, uint32_t stride,
                           uint32_t mode) override;
  int SetPixelFormat(uint32_t mediaType) override;
  int SetTriggerTiming(uint16_t a, uint16_t b) override;
  int SetTriggerFrameCount(uint32_t count) override;
  int SetTriggerDebounce(int input, uint32_t microseconds) override;
  int SetTriggerDelay(uint32_t microseconds) override;
  int WriteTriggerControl(uint32_t outputs, uint32_t source, uint32_t flag,
                          uint32_t enable) override;
  int ReadTriggerControl(uint16_t* outputs, uint16_t* source, uint16_t* flag,
                         uint16_t* enable) override;
  int SetStrobeMode(int output, int mode) override;
  int SetStrobeDelay(int output, uint32_t microseconds) override;
  int SetStrobePolarity(int output, int polarity) override;
  int SetStrobePulseWidth(int output, uint32_t microseconds) override;
  int FireSoftTrigger() override;
  int SendTriggerCommand2() override;

  // ---- CWQDevice ----
  // The protocol steps of a stream open and close; the transport calls them at the
  // end (open) and start (close) of its own.
  int OpenStream(FrameWriter* writer, SensorInitParams* params) override;
  int CloseStream() override;
  // Also arms (non-null callback) or removes (null) the 500 ms link poll.
  int SetDisconnectCallback(DisconnectCallback callback, void* user) override;
  int ResetDevice() override;
  int WriteEeprom(uint32_t address, const void* data, uint32_t length) override;
  int ReadEeprom(uint32_t address, void* buffer, uint32_t length) override;
  int EraseFlashSector(uint32_t address, uint8_t kind) override;
  int ReadFlash(uint32_t address, uint32_t length, void* buffer) override;
  int WriteFlash(uint32_t address, uint32_t length, const void* data) override;
  int SetTriggerInputMode(int input, int mode) override;
  int SetOutputIoMode(int output, int mode) override;
  int SetTriggerEnableBit(int input, int flag) override;
  int SetOutputIoLevel(int output, int level) override;
  int SetOutputIoPwm(int output, uint32_t cycle, uint32_t high) override;
  int GetInputLevel(int input, int* level) override;
  int VendorCommand16() override;
  int VendorCommand16Byte(uint8_t value) override;
  int GetNetworkConfig(GigeNetInfo* info) override;
  int SetNetworkConfig(const GigeNetInfo* info) override;
  int SetPacketDelay(uint32_t delay) override;
  int SetResendParam(int enable, int a, int b, int c) override;
  int GetPacketSize(int* size) override;
  int GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) override;
  int UpgradeFirmware(const char* file, UpgradeProgressCallback progress, int user) override;
  int SetExtParam(int id, int value) override;
  int GetExtParam(int id, int* value) override;

  // ---- own operations ----
  // One vendor control request. With inLength non-zero it is an IN request whose
  // reply lands in inBuffer (the OUT arguments are ignored); otherwise an OUT
  // request carrying outLength bytes of outData. 0, or -13 when the transfer fails
  // or returns fewer bytes than asked.
  virtual int VendorRequest(uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                            uint16_t inLength, void* inBuffer, uint16_t outLength,
                            const void* outData) = 0;
  virtual int VendorWriteD8(uint8_t a, uint8_t b);
  virtual int VendorReadB0();
  // Cooling power in percent (model 111): -6 outside 0..100.
  virtual int SetCoolerTarget(int level);
  virtual int SetCoolerEnable(bool on);
  // Target temperature in degrees Celsius (models 107, 111).
  virtual int SetCoolerParam(float degrees);
  virtual int GetTemperature(float* degrees);

  // Model traits of this camera.
  const qz::usb::UsbModelTraits& Traits() { return qz::usb::UsbTraitsFor(GetModelCode()); }
  // Sends the drive code of a cooling level (model 111; -4 elsewhere).
  int SendCoolerDrive(int32_t levelPercent);
  bool CoolerRunning() const;
  int32_t CoolerLevel() const { return mCoolerLevel.load(); }
  float CoolerTargetTemperature() const { return mCoolerTarget.load(); }
  std::recursive_mutex& TransportLock() { return mTransportLock; }

  // One pass of the link poll: when the camera does not answer, the disconnect
  // callback is called. The 500 ms timer runs it; tests may call it directly.
  void PollLink();
  bool LinkPollArmed();

 protected:
  // Subclasses that implement VendorRequest call this first in their destructor:
  // it ends the link poll and the cooler thread, both of which send requests.
  void StopBackgroundWork();
  void StopCoolerThread();
  bool StreamOpenFlag() const { return mStreamOpen.load(); }

  // One IN request whose reply is checked against the request's status rule.
  int In(uint8_t code, uint16_t wValue, uint16_t wIndex, uint8_t* reply, uint16_t length);
  int InStatus(uint8_t code, uint16_t wValue, uint16_t wIndex);
  int Out(uint8_t code, uint16_t wValue, uint16_t wIndex, const void* data, uint32_t length);

 private:
  // Read-modify-write of one output's field of the trigger control word.
  int UpdateOutputField(int output, uint16_t mask, uint16_t value);
  int UpdateFpgaBits(uint16_t reg, uint32_t clear, uint32_t set);
  int WriteSplit(uint16_t highReg, uint16_t lowReg, uint32_t value);
  int LensRead(uint8_t reply[2]);
  void CoolerControlThread(std::stop_token stop);
  void StopLinkPoll();
  static int LinkPollTimerProc(TimerRecord* timer, void* user);

  std::recursive_mutex mTransportLock;
  std::mutex mLinkPollMutex;                 // guards the link-poll timer handle
  TimerRecord* mLinkPollTimer = nullptr;
  std::atomic<uint16_t> mSavedTriggerSource{0};
  std::atomic<bool> mStreamOpen{false};
  std::atomic<int32_t> mCoolerLevel{0};
  std::atomic<float> mCoolerTarget{0.0f};
  mutable std::mutex mCoolerThreadMutex;     // guards starting and stopping the thread
  std::thread mCoolerThread;
  std::stop_source mCoolerStop;
  std::mutex mCoolerLock;
  std::condition_variable_any mCoolerWake;
};
