#pragma once
// Drivers of the IMX533 (3008 x 3008) and IMX294 (4144 x 2822) colour sensors on the
// camera models 107 (USB) and 201 (GigE). Both expose for longer than one frame: the
// IMX533 first stretches the frame with the sensor's frame-length divider and, when
// that is not enough, both time the exposure on the host with a periodic timer whose
// procedure walks the sensor through exposure and readout.
//
// Threads: the timer procedure runs on the timer service's thread while that thread
// holds the service's lock; every other operation runs on the caller's thread. The
// state both threads touch (the timer phase, the phase time stamp and the exposure the
// procedure times) is atomic, and a start that resets the phase while the procedure
// runs wins over the procedure's own step (see ExposureTimerProc).
#include <atomic>
#include <cstdint>

#include "camera/timer_mng.h"
#include "sensors/sensor_driver_base.h"

// The timer service the drivers time long exposures with. The process-wide one
// forwards to CTimerMng; tests put a recording one in its place and fire the
// procedure by hand.
class ExposureTimerService {
 public:
  virtual ~ExposureTimerService() = default;
  // A periodic timer whose first call comes intervalMs from now; null on failure.
  virtual TimerHandle Add(TimerCallback callback, int32_t intervalMs, void* user) = 0;
  // The next call comes intervalMs from now (also from inside the timer's callback).
  virtual void SetInterval(TimerHandle timer, int32_t intervalMs) = 0;
  // Removes the timer, waiting for a running callback.
  virtual void Remove(TimerHandle timer) = 0;
};

// A service over one CTimerMng instance.
class TimerMngExposureService : public ExposureTimerService {
 public:
  explicit TimerMngExposureService(CTimerMng* manager) : mManager(manager) {}
  TimerHandle Add(TimerCallback callback, int32_t intervalMs, void* user) override;
  void SetInterval(TimerHandle timer, int32_t intervalMs) override;
  void Remove(TimerHandle timer) override;

 private:
  CTimerMng* mManager;
};

// The process-wide service; the timer manager is created on its first use only.
ExposureTimerService& ProcessExposureTimerService();

// What the two host-timed exposure procedures differ in.
struct LongExposureControl {
  uint16_t controlRegister;  // sensor register the procedure and the stop drive
  uint16_t stopValue;        // written by StopExposureTimer
  uint16_t acquireValue;     // written when the readout pause is over
  bool fpgaFirstAfterExposure;  // the reset after an exposure pulses the FPGA first
};

class CImx533Family : public SensorDriverBase {
 public:
  ~CImx533Family() override;

  int Uninit() override;  // removes the timer, writes nothing
  int SetFrameSpeed(int speed) override;
  int Img_Enable() override;
  int SetBlackLevel(int level) override;  // stores only
  int SetRoi(const ResolutionEntry* roi) override;  // keeps the preset index

  // The timer service used from now on (the process-wide one by default). Set it
  // before the first host-timed exposure; a running timer stays with its service.
  void SetExposureTimerService(ExposureTimerService* service);

  // The timer procedure (TimerCallback): `user` is the driver. Always returns 0, so
  // the timer is only ever removed by the driver.
  static int ExposureTimerProc(TimerHandle timer, void* user);

  // Introspection for callers that show the state of a long exposure.
  bool ExposureTimerRunning() const { return mExposureTimer != nullptr; }
  int TimerPhase() const { return mTimerPhase.load(); }

 protected:
  CImx533Family(SensorTypeCode code, CWQDevice* device, const LongExposureControl& control);

  bool OnOwnModel() const;
  // FPGA line and frame timing: registers 35 to 37 on model 107 (not checked, 0),
  // imginf::SetSyncTiming(F, H, 18) elsewhere.
  int ApplySyncTiming(uint32_t frameLength, uint32_t lineLength);
  // Starts the host-timed exposure at phase 0, or re-arms the running timer.
  void StartExposureTimer(int32_t intervalMs);
  // Removes the timer when one runs, then writes the stop value and (model 107) the
  // FPGA pulses on register 39. Results not checked.
  void StopExposureTimer();
  // mExposureLines and mExposureTimeUs, and the exposure the timer procedure times.
  void StoreExposure(uint32_t lines);
  // The FPGA trigger-control part of SetTriggerMode (modes 0..2, own models).
  int RunTriggerPart(int mode);
  int DisableWith(uint16_t standbyRegister, uint16_t standbyValue);
  void FillDefaults(SensorDefaults* d, int32_t resolution, uint64_t mask) const;

  uint16_t mReadoutRow = 0;
  uint16_t mReadoutColumn = 0;
  TimerHandle mExposureTimer = nullptr;  // caller's thread only

 private:
  void RunPhase(TimerHandle timer);
  void ResetStep(bool fpgaFirst);

  const LongExposureControl mControl;
  ExposureTimerService* mTimerService = nullptr;  // null: the process-wide one
  // The service holding mExposureTimer. Set before the timer is added and cleared
  // after it is removed, so the procedure always sees the one that runs it.
  ExposureTimerService* mTimerOwner = nullptr;
  std::atomic<int> mTimerPhase{1};
  std::atomic<uint32_t> mPhaseTick{0};
  // The exposure in whole milliseconds that the procedure times, published by the
  // caller's thread whenever the exposure changes.
  std::atomic<int32_t> mTimedExposureMs{0};
};

class CIMX533 : public CImx533Family {
 public:
  CIMX533(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetAnalogGain(int gain) override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SoftTrigger() override;
  int SetRoiOffset(int x, int y) override;
  void GetDefaults(SensorDefaults* defaults) override;

  // 0 normal, 1 frame stretched by the divider, 2 host-timed.
  int LongExposureMode() const { return mLongExposureMode; }

 private:
  void ApplyRoi();
  int WriteWindow(uint16_t column, uint16_t row, uint16_t width, uint16_t height);
  int WriteShutterList(uint16_t shutter, uint16_t dividerCode);

  int mLongExposureMode = 0;
};

class CIMX294 : public CImx533Family {
 public:
  CIMX294(SensorTypeCode code, CWQDevice* device);
  int InitSensor(const SensorInitParams* params) override;
  int SetExposureLines(uint32_t lines) override;
  int SetAnalogGain(int gain) override;
  int Img_Disable() override;
  int SetTriggerMode(int mode) override;
  int SoftTrigger() override;
  int SetRoiOffset(int x, int y) override;  // stores only; applies at the next InitSensor
  void GetDefaults(SensorDefaults* defaults) override;

 private:
  void ApplyRoi();
  int WriteBitDepthMode();
  void WriteWindow(uint16_t column, uint16_t row, uint16_t width, uint16_t height);

  int mFrameStartX = 0;  // frame-ring start values set by WriteBitDepthMode
  int mFrameStartY = 0;
};
