/*
 * Reads and changes an open camera's settings for callers that never hold its state lock
 * themselves. Each reading call takes the state lock once and copies what it needs, mostly through
 * SnapshotLocked, so the copy is consistent. The typed Apply calls first hand the value to the
 * image processing or the device without the lock. Only on status 0 do they store it in the
 * parameter block, through StoreOnSuccess, which takes the lock for the store alone. Calls that
 * change several values together, such as ApplyStreamSettings and ExportParameterFile, do all
 * their steps under one hold.
 */
#include "control/camera_settings_access.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "control/camera_control.h"

// The caller must hold the state lock. Each field is assigned into the returned value, so the
// caller can read it after the lock is released. Without withCapability, mCapability stays
// default-constructed.
CameraSettingsSnapshot CameraSettingsAccess::SnapshotLocked(CameraControl& camera, bool withCapability) {
  CameraSettingsSnapshot out;
  out.mInitialised = camera.Initialised();
  out.mParameters = camera.Parameters();
  out.mCurrentResolution = camera.CurrentResolution();
  out.mSensor = camera.GetSensorCapabilityRecord();
  out.mDevice = camera.DeviceRecord();
  out.mVersion = camera.VersionInfo();
  out.mTriggerModeMask = camera.PropertyConfig().mTriggerModeMask;
  if (withCapability) out.mCapability = camera.Capability();
  return out;
}

template <typename Store>
int CameraSettingsAccess::StoreOnSuccess(CameraControl& camera, int status, Store&& store) {
  // A failed hand-over leaves the stored parameter as it was, so the block keeps the last value
  // the component accepted.
  if (status == 0) {
    // The lock is taken only after the hand-over has returned, so the component's call never runs
    // under the state lock.
    std::lock_guard<CameraStateLock> lock(camera.StateLock());
    store(camera.Parameters());
  }
  return status;
}

CameraSettingsSnapshot CameraSettingsAccess::Settings(CameraControl& camera) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  return SnapshotLocked(camera, false);
}

CameraSettingsSnapshot CameraSettingsAccess::SettingsWithCapability(CameraControl& camera) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  return SnapshotLocked(camera, true);
}

CameraSettingsSnapshot CameraSettingsAccess::RefreshSensorThenSettings(CameraControl& camera) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  // The refresh's status is dropped here. The snapshot follows in the same hold, so no other
  // thread can change the records between the read and the copy.
  camera.CameraGetCameraSensorParam();
  return SnapshotLocked(camera, false);
}

int CameraSettingsAccess::RefreshSensor(CameraControl& camera) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  return camera.CameraGetCameraSensorParam();
}

CameraFrameGeometry CameraSettingsAccess::FrameGeometry(CameraControl& camera) {
  CameraFrameGeometry out;
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  // Without initialisation no frame head is read: only mStatus is set, and the head, resolution
  // and resize flag keep their defaults.
  if (!camera.Initialised()) {
    out.mStatus = CAMERA_STATUS_NOT_INITIALIZED;
    return out;
  }
  // The resolution and the resize check are filled even when GetFrameInfo fails, so only mStatus
  // tells whether mHead is valid.
  out.mStatus = camera.GetFrameInfo(&out.mHead);
  out.mResolution = camera.CurrentResolution();
  out.mResizeFits = camera.ResizeFits(out.mResolution);
  return out;
}

bool CameraSettingsAccess::FramePoolCounts(CameraControl& camera, uint32_t* captured, uint32_t* lost) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  const auto& pool = camera.FramePool();
  // Without a pool, both outputs are left untouched. Either output pointer may be null to skip
  // that count.
  if (pool == nullptr) return false;
  if (captured != nullptr) *captured = static_cast<uint32_t>(pool->CompletedCount());
  if (lost != nullptr) *lost = static_cast<uint32_t>(pool->LostCount());
  return true;
}

int CameraSettingsAccess::ApplyLutMode(CameraControl& camera, int32_t mode) {
  return StoreOnSuccess(camera, camera.Isp().SetLutMode(mode),
                        [&](CameraParameterBlock& p) { p.mImage.mLutMode = mode; });
}

int CameraSettingsAccess::ApplyGamma(CameraControl& camera, int32_t gamma) {
  return StoreOnSuccess(camera, camera.Isp().SetGamma(gamma), [&](CameraParameterBlock& p) { p.mImage.mGamma = gamma; });
}

int CameraSettingsAccess::ApplyLutContrast(CameraControl& camera, int32_t contrast) {
  return StoreOnSuccess(camera, camera.Isp().SetLutContrast(contrast),
                        [&](CameraParameterBlock& p) { p.mImage.mLutContrast = contrast; });
}

int CameraSettingsAccess::ApplyLutPreset(CameraControl& camera, int32_t index) {
  return StoreOnSuccess(camera, camera.Isp().CameraSelectLutPreset(index),
                        [&](CameraParameterBlock& p) { p.mImage.mLutPreset = index; });
}

int CameraSettingsAccess::ApplyPacketDelay(CameraControl& camera, uint32_t delay) {
  return StoreOnSuccess(camera, camera.SetPacketDelay(delay), [&](CameraParameterBlock& p) { p.mPacketDelay = delay; });
}

int CameraSettingsAccess::ApplyTriggerFrameCount(CameraControl& camera, uint32_t frames) {
  // The device gets the unsigned count, and the parameter block stores it as int32_t.
  return StoreOnSuccess(camera, camera.SetTriggerFrameCount(frames),
                        [&](CameraParameterBlock& p) { p.mTriggerFrameCount = static_cast<int32_t>(frames); });
}

int CameraSettingsAccess::ApplyTriggerDelay(CameraControl& camera, uint32_t microseconds) {
  return StoreOnSuccess(camera, camera.SetTriggerDelay(microseconds),
                        [&](CameraParameterBlock& p) { p.mTriggerDelay = static_cast<int32_t>(microseconds); });
}

int CameraSettingsAccess::ApplyFriendlyName(CameraControl& camera, const std::string& name) {
  // The name goes to the device without the state lock, and the device record changes only if the
  // device accepted it.
  const int status = camera.SetFriendlyName(name.c_str());
  if (status == 0) {
    std::lock_guard<CameraStateLock> lock(camera.StateLock());
    DeviceInfo& device = camera.MutableDeviceRecord();
    // Zeroing first leaves every byte after the name zero. A longer name is cut to the field's
    // size; for example, a 40-byte name in a 32-byte field keeps its first 32 bytes.
    std::memset(device.mFriendlyName, 0, sizeof(device.mFriendlyName));
    std::memcpy(device.mFriendlyName, name.data(), std::min(name.size(), sizeof(device.mFriendlyName)));
  }
  return status;
}

void CameraSettingsAccess::SetAeWindowShown(CameraControl& camera, bool shown) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  // Stored as a 0 or 1 byte.
  camera.Parameters().mAeWindowShown = static_cast<uint8_t>(shown ? 1 : 0);
}

void CameraSettingsAccess::SetWbWindowShown(CameraControl& camera, bool shown) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  camera.Parameters().mWbWindowShown = static_cast<uint8_t>(shown ? 1 : 0);
}

int32_t CameraSettingsAccess::SetKeyModeAndReadGroup(CameraControl& camera, int32_t keyMode) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  camera.Parameters().mImage.mKeyMode = keyMode;
  // The group is read in the same hold as the write, so no other caller can change the block
  // between the two.
  return camera.Parameters().mImage.mGroup;
}

void CameraSettingsAccess::SetConfigDialog(CameraControl& camera, int32_t pageMask, int32_t firstPage, void* parent) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  camera.SetConfigPages(pageMask, firstPage);
  camera.SetConfigDialogParent(parent);
}

int CameraSettingsAccess::ExportParameterFile(CameraControl& camera, const std::string& path) {
  // One buffer holds the three tables back to back (red, green, blue), each kParameterTableEntries
  // long. It is allocated before the lock is taken.
  std::vector<uint16_t> tables(3 * kParameterTableEntries);
  uint16_t* red = tables.data();
  uint16_t* green = red + kParameterTableEntries;
  uint16_t* blue = green + kParameterTableEntries;
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  // The tables are exported and the file written under one hold, so the file's tables and
  // parameters come from the same moment.
  camera.Isp().ExportTables(red, green, blue);
  return camera.ParameterBuilder().WriteParameterFile(path, &camera.Parameters(), red, green, blue);
}

int CameraSettingsAccess::ApplyStreamSettings(CameraControl& camera, const CameraStreamSettings& settings) {
  std::lock_guard<CameraStateLock> lock(camera.StateLock());
  // The stream is closed before the parameters change. The exposure time and gain its close writes
  // back are then overwritten by the settings below.
  camera.CloseStreamAndSave();
  CameraParameterBlock& p = camera.Parameters();
  p.mRawMediaType = settings.mRawMediaType;
  p.mImage.mFrameSpeed = settings.mFrameSpeed;
  p.mImage.mExposureTime = settings.mExposureTime;
  p.mImage.mAnalogGain = settings.mAnalogGain;
  // Without mUseRegion, the stored custom region and resolution index stay as they were.
  if (settings.mUseRegion) {
    p.mCustomResolution = settings.mRegion;
    p.mImage.mResolutionIndex = kCustomResolutionIndex;
  }
  // The parameters stay changed whatever the reopen returns.
  return camera.ReopenStream(true);
}
