#pragma once
// What the windows (the configuration dialog and its pages, the selection dialogs,
// the ActiveX control), the camera SDK library and the tools may read and change of
// an open camera. They never take the camera's state lock or touch its parameter
// block themselves (both are private to the camera): every call here takes the
// lock inside, in the camera's documented order (state lock, then
// device-attachment lock, then device lock), and a change that must be seen whole
// is one call under one hold.
//
// A call with the lock held already (the lock is recursive) is allowed, but the
// windows have no reason to hold it.
#include <cstdint>
#include <string>

#include "camera/camera_capability.h"
#include "camera/device_records.h"
#include "control/camera_parameter_block.h"
#include "sensors/sensor_records.h"

class CameraControl;

// A copy of the camera's settings and records, taken in one hold of the state lock.
struct CameraSettingsSnapshot {
  bool mInitialised = false;
  CameraParameterBlock mParameters{};
  ResolutionEntry mCurrentResolution{};
  SensorCapability mSensor{};
  DeviceInfo mDevice{};
  DeviceVersionInfo mVersion{};
  uint32_t mTriggerModeMask = 0;  // of the property configuration; bit 2: inputs have a debounce time
  // The capability with its lists; filled only by the calls that say so.
  CameraCapability mCapability;
};

// The frame geometry the camera reports and the resolution it streams at, in one hold.
struct CameraFrameGeometry {
  int mStatus = 0;                // -5 not initialised, else the device's answer for the frame head
  FrameHead mHead{};              // valid when mStatus is 0
  ResolutionEntry mResolution{};  // the current resolution
  bool mResizeFits = false;       // its software resize fits the sensor's limits
};

// What a streaming tool sets at once before it plays.
struct CameraStreamSettings {
  uint32_t mRawMediaType = 0;
  int32_t mFrameSpeed = 0;     // 0 low, 1 medium, 2 high
  double mExposureTime = 0.0;  // microseconds
  int32_t mAnalogGain = 0;     // 1/1000
  // When set, mRegion becomes the custom region and the stream's resolution.
  bool mUseRegion = false;
  ResolutionEntry mRegion{};
};

class CameraSettingsAccess {
 public:
  // ---- snapshots ----
  // Settings and records without the capability's lists.
  static CameraSettingsSnapshot Settings(CameraControl& camera);
  // The same with the capability (its lists copied).
  static CameraSettingsSnapshot SettingsWithCapability(CameraControl& camera);
  // Reads the sensor's capability from the device again (the stored AE gain range is
  // brought within the sensor's limits) and takes the snapshot, in the same hold.
  static CameraSettingsSnapshot RefreshSensorThenSettings(CameraControl& camera);
  // Reads the sensor's capability from the device again (as above); its status.
  static int RefreshSensor(CameraControl& camera);
  static CameraFrameGeometry FrameGeometry(CameraControl& camera);
  // The frame pool's counts of completed and lost frames; false without a pool.
  static bool FramePoolCounts(CameraControl& camera, uint32_t* captured, uint32_t* lost);

  // ---- typed changes of stored values ----
  // Each hands the value to its component or device first (without the state lock,
  // as the component's and device's own locks guard them) and stores it in the
  // parameters only when that succeeded: the status of the hand-over.
  static int ApplyLutMode(CameraControl& camera, int32_t mode);
  static int ApplyGamma(CameraControl& camera, int32_t gamma);
  static int ApplyLutContrast(CameraControl& camera, int32_t contrast);
  static int ApplyLutPreset(CameraControl& camera, int32_t index);
  static int ApplyPacketDelay(CameraControl& camera, uint32_t delay);
  static int ApplyTriggerFrameCount(CameraControl& camera, uint32_t frames);
  static int ApplyTriggerDelay(CameraControl& camera, uint32_t microseconds);
  // The name the device took becomes the device record's friendly name (at most the
  // field's size; the rest of the field zeroed).
  static int ApplyFriendlyName(CameraControl& camera, const std::string& name);

  // Whether the display draws the metering windows (stored only; nothing else changes).
  static void SetAeWindowShown(CameraControl& camera, bool shown);
  static void SetWbWindowShown(CameraControl& camera, bool shown);
  // Stores the key mode the parameter files are named by and returns the group
  // stored with it, in one hold.
  static int32_t SetKeyModeAndReadGroup(CameraControl& camera, int32_t keyMode);
  // The pages the dialog creates, the page it opens on and its parent window, in one hold.
  static void SetConfigDialog(CameraControl& camera, int32_t pageMask, int32_t firstPage, void* parent);
  // Writes the parameters and the image processing's three tables to path in one
  // hold, so the file is one consistent set: the writer's status.
  static int ExportParameterFile(CameraControl& camera, const std::string& path);
  // Closes the stream (reading the exposure time and gain back, as every close
  // does), stores the settings over them and reopens the stream at the stored
  // geometry with the frame period updated, in one hold: the reopen's status.
  static int ApplyStreamSettings(CameraControl& camera, const CameraStreamSettings& settings);

 private:
  // The snapshot's fields, with the state lock held.
  static CameraSettingsSnapshot SnapshotLocked(CameraControl& camera, bool withCapability);
  // Stores a value in the parameters (store(block)) when the hand-over before it
  // succeeded (status 0); the status.
  template <typename Store>
  static int StoreOnSuccess(CameraControl& camera, int status, Store&& store);
};
