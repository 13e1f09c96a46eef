/*
 * Ties a camera to its device behind one recursive attachment lock. AttachDevice opens the device
 * and reads its serial number, and keeps the device only when both succeed. Every forwarder runs
 * through Forward under that lock and fails while nothing is attached. Keep-alive state is split
 * in two. An atomic flag is flipped by compare-and-exchange without locks. Registry membership is
 * then reconciled separately under mRegistryLock by SyncKeepAliveRegistration. Callers mark first
 * and sync afterwards, outside the camera's state lock.
 */
#include "control/cwq_cam_object.h"

#include <cstring>

#include "camera/camera_capability.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"

// A null manager turns every registry sync into a no-op.
CWQCamObject::CWQCamObject(CDevKeepAliveMgr* manager) : mManager(manager) {}

CWQCamObject::~CWQCamObject() {
  // Releases this object's share of the device under the attachment lock, so a forwarder still
  // running on another thread finishes first.
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mDevice.reset();
}

int CWQCamObject::AttachDevice(const std::shared_ptr<CWQDevice>& device) {
  // Rejected before the lock is taken; nothing already attached is touched.
  if (!device) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::recursive_mutex> lock(mLock);
  // The recursive lock lets DetachDevice take mLock again; the old device is closed before the new
  // one is opened.
  if (mDevice) DetachDevice();
  if (const int status = device->OpenDevice(nullptr); status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("open failed\n");
    // The device's own code says why (a camera of another maker is not supported,
    // a busy device is in use). The codes of a camera that opened without its stored
    // parameters mean a kept camera to its caller: a device that did not open says
    // only that, as does one without a code of its own.
    const bool ownCode = status < 0 && status != CAMERA_STATUS_EEPROM_NOT_WRITTEN &&
                         status != CAMERA_STATUS_DEVICE_PARAMS_MISSING;
    return ownCode ? status : CAMERA_STATUS_OPEN_FAILED;
  }
  // Zero-filled, so a device writing a shorter serial leaves it terminated.
  char serial[32] = {};
  const int status = device->GetSerialNumber(serial);
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("get device sn failed\n");
    // The device is not kept, so its open must not stay counted either.
    device->CloseDevice();
    return status;
  }
  // Forces termination even when the device filled all 32 bytes.
  serial[sizeof(serial) - 1] = '\0';
  // The kept serial changes only on a fully successful attach; a failed attach or a detach leaves
  // the previous one in place.
  std::memcpy(mSerialNumber, serial, sizeof(mSerialNumber));
  // Stored last, so Attached() being true means the open succeeded and was not undone.
  mDevice = device;
  DebugTraceA("attach successfully, device SN %s\n", mSerialNumber);
  return CAMERA_STATUS_SUCCESS;
}

void CWQCamObject::DetachDevice() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (!mDevice) return;
  // The close happens before the reference is dropped, while the attachment lock still excludes
  // forwarders.
  mDevice->CloseDevice();
  DebugTraceA("%p: detach device %p, SN %s\n", static_cast<void*>(this), static_cast<void*>(mDevice.get()),
              mSerialNumber);
  mDevice.reset();
}

bool CWQCamObject::Attached() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  // Only a snapshot: another thread may attach or detach as soon as the lock is released.
  return mDevice != nullptr;
}

void CWQCamObject::GetKeptSerialNumber(char serial[32]) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  // Copies all 32 bytes, so the caller's buffer must hold 32.
  std::memcpy(serial, mSerialNumber, sizeof(mSerialNumber));
}

std::shared_ptr<CWQDevice> CWQCamObject::AttachedDevice() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  // Hands out a shared reference, so the device outlives a later DetachDevice for as long as the
  // caller holds it.
  return mDevice;
}

// ---------------------------------------------------------------- keep-alive registration

bool CWQCamObject::MarkReconnectRegistered() {
  bool expected = false;
  // Only the thread that wins the false-to-true change counts: two threads reporting the same loss
  // raise the counter once.
  if (!mReconnectRegistered.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
  mRegistrationCount.fetch_add(1);
  return true;
}

bool CWQCamObject::ClearReconnectRegistered() {
  bool expected = true;
  // Clearing leaves the registration counter unchanged.
  return mReconnectRegistered.compare_exchange_strong(expected, false, std::memory_order_acq_rel);
}

void CWQCamObject::RegisterReconnect(CDevKeepAliveObj* object) {
  // Syncs only when this call made the change, and blocks for the registry lock.
  if (MarkReconnectRegistered()) SyncKeepAliveRegistration(object, true);
}

void CWQCamObject::SyncKeepAliveRegistration(CDevKeepAliveObj* object, bool wait) {
  // With no manager or object, mInRegistry stays false.
  if (mManager == nullptr || object == nullptr) return;
  // Deferred, so the non-waiting path can try the lock without blocking.
  std::unique_lock<std::mutex> lock(mRegistryLock, std::defer_lock);
  if (wait) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return;
  }
  // The flags are read under the registry lock, and the registry is called only when wanted and
  // actual membership differ. Repeated calls therefore register or unregister at most once.
  const bool wanted = ReconnectRegistered() && !RegistrationClosed();
  if (wanted && !mInRegistry) {
    mManager->KLive_RegisterDev(object);
    mInRegistry = true;
  } else if (!wanted && mInRegistry) {
    mManager->KLive_UnregisterDev(object);
    mInRegistry = false;
  }
}

void CWQCamObject::WaitForKeepAlivePass() {
  // Every pass holds the registry lock from start to end; taking it once means the
  // pass that may have been calling this camera is over.
  if (mManager != nullptr) mManager->RegisteredCount();
}

// ---------------------------------------------------------------- forwarders

template <typename Call>
int CWQCamObject::Forward(Call&& call) {
  // The device call runs under the attachment lock, so DetachDevice cannot close the device in the
  // middle of an operation.
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (!mDevice) return CAMERA_STATUS_FAILED;
  return call(*mDevice);
}

int CWQCamObject::SetExposureLines(uint32_t lines) {
  // Captures by reference; the lambda runs and finishes before Forward returns.
  return Forward([&](CWQDevice& d) { return d.SetExposureLines(lines); });
}
int CWQCamObject::SetExposureTime(double microseconds) {
  return Forward([&](CWQDevice& d) { return d.SetExposureTime(microseconds); });
}
int CWQCamObject::GetExposureTime(double* microseconds) {
  return Forward([&](CWQDevice& d) { return d.GetExposureTime(microseconds); });
}
int CWQCamObject::GetLineTime(double* microseconds) {
  return Forward([&](CWQDevice& d) { return d.GetLineTime(microseconds); });
}
int CWQCamObject::GetFramePeriod(double* microseconds) {
  return Forward([&](CWQDevice& d) { return d.GetFramePeriod(microseconds); });
}
int CWQCamObject::SetAnalogGain(int gain) {
  return Forward([&](CWQDevice& d) { return d.SetAnalogGain(gain); });
}
int CWQCamObject::GetAnalogGain(int* gain) {
  return Forward([&](CWQDevice& d) { return d.GetAnalogGain(gain); });
}
int CWQCamObject::SetWdr(int on) {
  return Forward([&](CWQDevice& d) { return d.SetWdr(on); });
}
int CWQCamObject::Img_Enable() {
  return Forward([](CWQDevice& d) { return d.Img_Enable(); });
}
int CWQCamObject::Img_Disable() {
  return Forward([](CWQDevice& d) { return d.Img_Disable(); });
}
int CWQCamObject::SetTriggerMode(int mode) {
  return Forward([&](CWQDevice& d) { return d.SetTriggerMode(mode); });
}
int CWQCamObject::SoftTrigger() {
  return Forward([](CWQDevice& d) { return d.SoftTrigger(); });
}
int CWQCamObject::GetSensorCapability(SensorCapability* capability) {
  return Forward([&](CWQDevice& d) { return d.GetSensorCapability(capability); });
}
int CWQCamObject::GetFrameInfo(FrameHead* head) {
  return Forward([&](CWQDevice& d) { return d.GetFrameInfo(head); });
}
int CWQCamObject::SetRoiOffset(int x, int y) {
  return Forward([&](CWQDevice& d) { return d.SetRoiOffset(x, y); });
}
int CWQCamObject::SetWdrParam(int value) {
  return Forward([&](CWQDevice& d) { return d.SetWdrParam(value); });
}
bool CWQCamObject::IsAlive() {
  // The device's answer becomes 1 or 0, so the no-device failure status compares unequal to 1 and
  // reads as false.
  return Forward([](CWQDevice& d) { return d.IsAlive() ? 1 : 0; }) == 1;
}
int CWQCamObject::GetDeviceParam(CameraCapability* capability, DeviceInfo* info, DevicePropertyConfig* config,
                                 DeviceVersionInfo* version) {
  return Forward([&](CWQDevice& d) { return d.GetDeviceParam(capability, info, config, version); });
}
int CWQCamObject::SetFriendlyName(const char* name) {
  return Forward([&](CWQDevice& d) { return d.SetFriendlyName(name); });
}
int CWQCamObject::SetTriggerFrameCount(uint32_t frames) {
  return Forward([&](CWQDevice& d) { return d.SetTriggerFrameCount(frames); });
}
int CWQCamObject::SetTriggerDebounce(int input, uint32_t microseconds) {
  return Forward([&](CWQDevice& d) { return d.SetTriggerDebounce(input, microseconds); });
}
int CWQCamObject::SetTriggerDelay(uint32_t microseconds) {
  return Forward([&](CWQDevice& d) { return d.SetTriggerDelay(microseconds); });
}
int CWQCamObject::SetTriggerInputMode(int input, int mode) {
  return Forward([&](CWQDevice& d) { return d.SetTriggerInputMode(input, mode); });
}
int CWQCamObject::SetStrobeMode(int output, int mode) {
  return Forward([&](CWQDevice& d) { return d.SetStrobeMode(output, mode); });
}
int CWQCamObject::SetStrobeDelay(int output, uint32_t microseconds) {
  return Forward([&](CWQDevice& d) { return d.SetStrobeDelay(output, microseconds); });
}
int CWQCamObject::SetStrobePolarity(int output, int polarity) {
  return Forward([&](CWQDevice& d) { return d.SetStrobePolarity(output, polarity); });
}
int CWQCamObject::SetStrobePulseWidth(int output, uint32_t microseconds) {
  return Forward([&](CWQDevice& d) { return d.SetStrobePulseWidth(output, microseconds); });
}
int CWQCamObject::SetOutputIoMode(int output, int mode) {
  return Forward([&](CWQDevice& d) { return d.SetOutputIoMode(output, mode); });
}
int CWQCamObject::SetOutputIoLevel(int output, int level) {
  return Forward([&](CWQDevice& d) { return d.SetOutputIoLevel(output, level); });
}
int CWQCamObject::SetOutputIoPwm(int output, uint32_t cycle, uint32_t high) {
  return Forward([&](CWQDevice& d) { return d.SetOutputIoPwm(output, cycle, high); });
}
int CWQCamObject::SetPacketDelay(uint32_t delay) {
  return Forward([&](CWQDevice& d) { return d.SetPacketDelay(delay); });
}
int CWQCamObject::SetResendParam(int enable, int a, int b, int c) {
  return Forward([&](CWQDevice& d) { return d.SetResendParam(enable, a, b, c); });
}
int CWQCamObject::SetExtParam(int id, int value) {
  return Forward([&](CWQDevice& d) { return d.SetExtParam(id, value); });
}
int CWQCamObject::GetExtParam(int id, int* value) {
  return Forward([&](CWQDevice& d) { return d.GetExtParam(id, value); });
}
int CWQCamObject::StartDeviceStream() {
  return Forward([](CWQDevice& d) { return d.StartDeviceStream(); });
}
int CWQCamObject::StopDeviceStream() {
  return Forward([](CWQDevice& d) { return d.StopDeviceStream(); });
}
int CWQCamObject::StartCapture() {
  return Forward([](CWQDevice& d) { return d.StartCapture(); });
}
int CWQCamObject::StopCapture() {
  return Forward([](CWQDevice& d) { return d.StopCapture(); });
}
int CWQCamObject::OpenStream(FrameWriter* writer, SensorInitParams* params) {
  // Both pointers are passed to the device unchanged.
  return Forward([&](CWQDevice& d) { return d.OpenStream(writer, params); });
}
int CWQCamObject::CloseStream() {
  return Forward([](CWQDevice& d) { return d.CloseStream(); });
}
