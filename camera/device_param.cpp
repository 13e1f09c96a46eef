#include <bit>
#include <cstring>

#include "camera/camera_capability.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "sensors/sensor_factory.h"

// The device parameters for the camera control: the device record, the configuration
// block with the sensor's fields filled in, the version record with the sensor's
// default white-balance gains, and the capability record. The sensor's facts come from
// a temporary driver that never touches the hardware.
int CWQDevice::GetDeviceParam(CameraCapability* cap, DeviceInfo* info, DevicePropertyConfig* config,
                              DeviceVersionInfo* version) {
  if (info != nullptr && GetDeviceInfo(info, version) != CAMERA_STATUS_SUCCESS) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  if (config != nullptr && GetPropertyConfig(config) != CAMERA_STATUS_SUCCESS) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  if (cap == nullptr || config == nullptr || !mStorage) return CAMERA_STATUS_SUCCESS;

  int code = 0;
  int status = mStorage->GetSensorType(&code);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(code, this);
  if (!driver) return CAMERA_STATUS_NO_SENSOR;

  SensorCapability sensorCap{};
  driver->GetSensorCapability(&sensorCap);

  if (version != nullptr) {
    SensorDefaults gains;
    driver->GetDefaults(&gains);
    version->mDefaultGain[0] = gains.mRedGain;
    version->mDefaultGain[1] = gains.mGreenGain;
    version->mDefaultGain[2] = gains.mBlueGain;
  }

  // Sensor limits: height, width and decimation modes (capability +24..+55).
  static_assert(offsetof(SensorCapability, mReserved52) + 4 - offsetof(SensorCapability, mMaxHeight) ==
                offsetof(DevicePropertyConfig, mReserved504) - offsetof(DevicePropertyConfig, mMaxHeight));
  std::memcpy(&config->mMaxHeight, &sensorCap.mMaxHeight,
              offsetof(SensorCapability, mCurrentResolution) - offsetof(SensorCapability, mMaxHeight));

  SensorDefaults defaults;
  driver->GetDefaults(&defaults);
  config->mMono = defaults.mMono;
  config->mWdrFlag = defaults.mWdrFlag != 0 ? 1 : 0;
  config->mAeInSensor = defaults.mAeInSensor != 0 ? 1 : 0;
  config->mDefaultResolution = defaults.mDefaultResolution;
  config->mDefaultAeTarget = defaults.mImageDefault20;
  config->mDefaultBlackLevel = defaults.mImageDefault232;
  config->mResolutionMaskLow = static_cast<uint32_t>(defaults.mResolutionMask);
  config->mResolutionMaskHigh = static_cast<uint32_t>(defaults.mResolutionMask >> 32);
  config->mResolutionCount = std::popcount(defaults.mResolutionMask);
  driver.reset();

  return BuildCapability(cap, config, code, &defaults);
}
