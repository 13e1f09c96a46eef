#pragma once
// The camera's link to its device: it opens and keeps the device, remembers the
// device's serial number so that the device can be found again after a loss, keeps
// the camera's keep-alive registration, and forwards every device operation the
// camera needs under one recursive lock, answering -1 while no device is attached.
//
// Lock order: the camera's state lock, then this attachment lock, then the device's
// own lock. The keep-alive registry lock comes before the state lock (the registry
// holds it while it offers devices to a lost camera), so the registry is never called
// while the state lock is held: a loss is marked under the state lock (one
// compare-and-exchange, which makes exactly one registration per loss however many
// threads see it) and the registry is brought in line after the lock is let go.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "camera/dev_keep_alive.h"
#include "camera/device_records.h"
#include "sensors/sensor_records.h"

class CWQDevice;
class FrameWriter;
struct CameraCapability;

class CWQCamObject {
 public:
  // manager: the keep-alive registry lost cameras register with (may be null: such a
  // camera is never offered its device again).
  explicit CWQCamObject(CDevKeepAliveMgr* manager);
  virtual ~CWQCamObject();
  CWQCamObject(const CWQCamObject&) = delete;
  CWQCamObject& operator=(const CWQCamObject&) = delete;

  // Opens the device (counted) and keeps it with its serial number: 0; -6 for null;
  // -52 when the device cannot be opened; the serial read's status (the open is then
  // undone). A device attached before is detached first.
  int AttachDevice(const std::shared_ptr<CWQDevice>& device);
  // Closes and drops the attached device; the serial number stays. Harmless when detached.
  void DetachDevice();
  bool Attached();
  // The kept serial number (zero-terminated, 32 bytes).
  void GetKeptSerialNumber(char serial[32]);

  // ---- keep-alive registration ----
  // Marks the camera lost: the reconnect-registered flag goes 0 -> 1 in one
  // compare-and-exchange; when it changed the registration counter rises. True when
  // this call made the change. Takes no lock; the registry is not called.
  bool MarkReconnectRegistered();
  // The flag goes 1 -> 0 in one exchange; true when this call made the change.
  bool ClearReconnectRegistered();
  bool ReconnectRegistered() const { return mReconnectRegistered.load(std::memory_order_acquire); }
  int32_t RegistrationCount() const { return mRegistrationCount.load(); }
  // Marks the loss and brings the registry in line at once: for callers that hold
  // no camera lock.
  void RegisterReconnect(CDevKeepAliveObj* object);
  // Brings the registry in line with the flag: registers `object` while the camera is
  // lost (and not closing), unregisters it otherwise. Must be called without the
  // camera's state lock. With wait false (on the keep-alive thread, which holds the
  // registry lock already) it gives up when another thread is bringing the registry
  // in line; the keep-alive pass after it then finds the difference again.
  void SyncKeepAliveRegistration(CDevKeepAliveObj* object, bool wait);
  // A closing camera is never registered again.
  void SetRegistrationClosed(bool closed) { mRegistrationClosed.store(closed); }
  bool RegistrationClosed() const { return mRegistrationClosed.load(); }
  // Waits until no keep-alive pass is running (the registry lock was free once).
  void WaitForKeepAlivePass();
  CDevKeepAliveMgr* KeepAliveManager() const { return mManager; }

  // The attachment lock and the attached device, for the few places that call the
  // device directly under this lock.
  std::recursive_mutex& AttachmentLock() { return mLock; }
  std::shared_ptr<CWQDevice> AttachedDevice();

  // ---- forwarders: the attached device's operation, -1 without a device ----
  int SetExposureLines(uint32_t lines);
  int SetExposureTime(double microseconds);
  int GetExposureTime(double* microseconds);
  int GetLineTime(double* microseconds);
  int GetFramePeriod(double* microseconds);
  int SetAnalogGain(int gain);
  int GetAnalogGain(int* gain);
  int SetWdr(int on);
  int Img_Enable();
  int Img_Disable();
  int SetTriggerMode(int mode);
  int SoftTrigger();
  int GetSensorCapability(SensorCapability* capability);
  int GetFrameInfo(FrameHead* head);
  int SetRoiOffset(int x, int y);
  int SetWdrParam(int value);
  bool IsAlive();  // false without a device
  int GetDeviceParam(CameraCapability* capability, DeviceInfo* info, DevicePropertyConfig* config,
                     DeviceVersionInfo* version);
  int SetFriendlyName(const char* name);
  int SetTriggerFrameCount(uint32_t frames);
  int SetTriggerDebounce(int input, uint32_t microseconds);
  int SetTriggerDelay(uint32_t microseconds);
  int SetTriggerInputMode(int input, int mode);
  int SetStrobeMode(int output, int mode);
  int SetStrobeDelay(int output, uint32_t microseconds);
  int SetStrobePolarity(int output, int polarity);
  int SetStrobePulseWidth(int output, uint32_t microseconds);
  int SetOutputIoMode(int output, int mode);
  int SetOutputIoLevel(int output, int level);
  int SetOutputIoPwm(int output, uint32_t cycle, uint32_t high);
  int SetPacketDelay(uint32_t delay);
  int SetResendParam(int enable, int a, int b, int c);
  int SetExtParam(int id, int value);
  int GetExtParam(int id, int* value);
  int StartDeviceStream();
  int StopDeviceStream();
  int StartCapture();
  int StopCapture();
  int OpenStream(FrameWriter* writer, SensorInitParams* params);
  int CloseStream();

 private:
  template <typename Call>
  int Forward(Call&& call);

  CDevKeepAliveMgr* const mManager;
  std::recursive_mutex mLock;  // the attachment lock
  std::shared_ptr<CWQDevice> mDevice;
  char mSerialNumber[32] = {};

  std::atomic<bool> mReconnectRegistered{false};
  std::atomic<int32_t> mRegistrationCount{0};
  // Registry bookkeeping: whether this camera is in the registry now. Only changed
  // with mRegistryLock held; that lock comes before the registry's own lock and is
  // never taken with the state lock held.
  std::mutex mRegistryLock;
  bool mInRegistry = false;
  std::atomic<bool> mRegistrationClosed{false};
};
