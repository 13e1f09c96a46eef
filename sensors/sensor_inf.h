/*
 * Declares the abstract driver interface in a fixed slot order, given by the numbers in the
 * trailing comments. Most operations are pure and every driver must implement them. A few have
 * default bodies in sensor_inf.cpp, so a driver overrides them only when its sensor supports them.
 * Construction is protected: only derived driver classes are instantiated, and the factory builds
 * them from a type code and a device. The non-virtual accessors return state kept in the protected
 * fields, which derived drivers update.
 */
#pragma once
// The image-sensor driver interface. A driver knows one sensor family; it reaches
// the hardware only through the imginf operations of its owning device, takes no
// lock and starts no thread. The device creates, owns and deletes it.
#include <cstdint>

#include "sensors/sensor_records.h"

class CWQDevice;

class SensorInf {
 public:
  // The factory hands drivers out as std::unique_ptr<SensorInf>, so they are deleted through this
  // base, which requires the virtual destructor.
  virtual ~SensorInf() = default;                                      // 0
  // The factory's chip probe calls this on a freshly constructed driver, before any InitSensor,
  // and then discards the driver.
  virtual int PowerUp() = 0;                                           // 1
  virtual int InitSensor(const SensorInitParams* params) = 0;          // 2
  virtual int Uninit() = 0;                                            // 3
  virtual int SetSensorOption(int option) = 0;                         // 4
  virtual int GetLinePeriod(int* ns) = 0;                              // 5
  virtual int SetExposureLines(uint32_t lines) = 0;                    // 6
  virtual int SetExposureTime(double microseconds) = 0;                // 7
  virtual int GetExposureTime(double* microseconds) = 0;               // 8
  virtual int GetLineTime(double* microseconds) = 0;                   // 9
  virtual int SetLongExposure(double microseconds) = 0;                // 10
  virtual int GetFramePeriod(double* microseconds) = 0;                // 11
  virtual int SetFrameSpeed(int speed) = 0;                            // 12
  virtual int GetFrameSpeed(int* speed) = 0;                           // 13
  virtual int GetLongExposureRange(int* min, int* max) = 0;            // 14
  virtual int ReservedSensorOp(int a, int b) = 0;                      // 15
  virtual int GetAnalogGainRange(int* min, int* max) = 0;              // 16
  virtual int SetAnalogGain(int gain) = 0;                             // 17
  virtual int GetAnalogGain(int* gain) = 0;                            // 18
  virtual int SetBlackLevel(int level) = 0;                            // 19
  virtual int GetBlackLevel(int* level) = 0;                           // 20
  virtual int SetWdr(int mode);                                        // 21: -4
  virtual int GetWdr(int* mode);                                       // 22: writes 0, -4
  virtual int Img_Enable() = 0;                                        // 23
  virtual int Img_Disable() = 0;                                       // 24
  virtual int SetTriggerMode(int mode) = 0;                            // 25
  virtual int SoftTrigger() = 0;                                       // 26
  virtual int GetSensorInfo(SensorInfo* info) = 0;                     // 27
  virtual int GetSensorCapability(SensorCapability* capability) = 0;   // 28
  virtual int GetFrameInfo(FrameHead* head) = 0;                       // 29
  virtual int SetRoi(const ResolutionEntry* roi) = 0;                  // 30
  virtual int GetRoi(ResolutionEntry* roi) = 0;                        // 31
  // Unlike the other defaults, this one reports success, so callers see no error from drivers
  // without an offset.
  virtual int SetRoiOffset(int x, int y);                              // 32: 0
  virtual int SetWdrParam(int value);                                  // 33: -4
  virtual int GetTemperature(float* degrees);                          // 34: -4
  // Returns nothing; fields the driver does not write keep the SensorDefaults initial values.
  virtual void GetDefaults(SensorDefaults* defaults) = 0;              // 35

  CWQDevice* Device() const { return mDevice; }
  SensorTypeCode SensorType() const { return mSensorType; }
  uint32_t PixelFormat() const { return mPixelFormat; }
  uint16_t DataFormat() const { return mDataFormat; }

 protected:
  // mPixelFormat and mDataFormat stay 0 until a derived driver sets them.
  SensorInf(SensorTypeCode code, CWQDevice* device) : mDevice(device), mSensorType(code) {}

  // SensorRunsOnModel constructs drivers with a null device, so a constructor cannot rely on this
  // being set.
  CWQDevice* mDevice;             // owning device; outlives the driver
  SensorTypeCode mSensorType;     // code the driver was created for
  uint32_t mPixelFormat = 0;      // current raw media type
  uint16_t mDataFormat = 0;       // data-format bits belonging to mPixelFormat
};
