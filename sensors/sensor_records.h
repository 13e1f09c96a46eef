#pragma once
// Records the sensor drivers exchange with the device layer and the camera control.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/device_records.h"

// Sensor type code stored in the camera, 1..74 (44, 45, 60-63 unused).
using SensorTypeCode = int32_t;

// Identity of a sensor (68 bytes).
struct SensorInfo {
  int32_t mTypeCode;       // +0
  char mName[32];          // +4, chip name
  char mDescription[32];   // +36, resolution class such as "CMOS_6M"
};
static_assert(sizeof(SensorInfo) == 68);
static_assert(offsetof(SensorInfo, mName) == 4);
static_assert(offsetof(SensorInfo, mDescription) == 36);

// Limits of a sensor (148 bytes).
struct SensorCapability {
  int32_t mAeTargetMin;          // +0
  int32_t mAeTargetMax;          // +4
  int32_t mGainMin;              // +8, 1/1000 units
  int32_t mGainMax;              // +12
  uint32_t mExposureLinesMin;    // +16
  uint32_t mExposureLinesMax;    // +20
  int32_t mMaxHeight;            // +24
  int32_t mMinHeight;            // +28
  int32_t mMaxWidth;             // +32
  int32_t mMinWidth;             // +36
  uint32_t mDecimationModes;     // +40, value n allowed when bit n-1 is set
  uint32_t mDecimationModes2;    // +44
  uint32_t mDecimationModes3;    // +48
  uint32_t mReserved52;          // +52
  ResolutionEntry mCurrentResolution;  // +56
};
static_assert(sizeof(SensorCapability) == 148);
static_assert(offsetof(SensorCapability, mMaxHeight) == 24);
static_assert(offsetof(SensorCapability, mCurrentResolution) == 56);

// Defaults a driver reports; callers create it with these initial values.
struct SensorDefaults {
  uint8_t mMono = 0;
  int32_t mDefaultResolution = 0;
  uint64_t mResolutionMask = 0;
  int32_t mRedGain = 100;
  int32_t mGreenGain = 100;
  int32_t mBlueGain = 100;
  std::vector<uint32_t> mMediaTypes;  // raw media types, the default first
  uint8_t mWdrFlag = 0;
  uint8_t mAeInSensor = 0;
  int32_t mImageDefault20 = 100;
  int32_t mImageDefault232 = 0;
};

// Handed by the camera control to CWQDevice::OpenStream and on to the driver.
struct SensorInitParams {
  ResolutionEntry mResolution;   // +0
  int32_t mFrameSpeedParam;      // +92, 0..2
  uint32_t mMediaTypeParam;      // +96, requested raw media type
  int32_t mRingMode;             // +100
  int32_t mPacketSize;           // +104, GigE packet size in bytes
  int32_t mChannelMask;          // +108
  int32_t mReadRequestCount;     // +112, 0 means the default
  int32_t mHeartbeatTimeoutMs;   // +116, 0 means the default
};
static_assert(sizeof(SensorInitParams) == 120);
static_assert(offsetof(SensorInitParams, mChannelMask) == 108);

// Description of a frame (40 bytes).
struct FrameHead {
  int32_t mWidth;           // +0
  int32_t mHeight;          // +4
  int32_t mDataBytes;       // +8
  uint32_t mMediaType;      // +12
  double mExposureTimeUs;   // +16
  double mLineTimeUs;       // +24
  int32_t mAnalogGain;      // +32, x1000
  uint8_t mReserved36[4];   // +36
};
static_assert(sizeof(FrameHead) == 40);
static_assert(offsetof(FrameHead, mExposureTimeUs) == 16);
static_assert(offsetof(FrameHead, mAnalogGain) == 32);

// Sensor register write; address 0xFFFF is a pause of value milliseconds.
struct RegisterEntry {
  uint16_t mAddress;
  uint16_t mValue;
};
static_assert(sizeof(RegisterEntry) == 4);
constexpr uint16_t kRegisterPause = 0xFFFF;

struct RegisterList {
  const RegisterEntry* mBegin;
  const RegisterEntry* mEnd;
  size_t size() const { return mBegin && mEnd > mBegin ? static_cast<size_t>(mEnd - mBegin) : 0; }
};

// A register list over a constant array.
template <size_t N>
constexpr RegisterList MakeRegisterList(const RegisterEntry (&entries)[N]) {
  return RegisterList{entries, entries + N};
}

// The clock a camera's FPGA gives its sensor, as imginf::SetSensorClock takes it.
// Most USB cameras build it with the FPGA's own PLL: reference / inputDivider *
// multiplier, then six output dividers (out1 lags the others by half a period).
// Other cameras use a part of it: a PLL register pair takes the multiplier, the
// input divider and out0Divider; a clock chip takes out0..out2Divider (models 300,
// 301, 302 and 305 out2Divider alone) as its registers 0xC6..0xC8. GigE cameras get
// the low byte of each value in this order. What each output drives is the camera's.
struct SensorClockSetting {
  int multiplier = 0;    // PLL feedback multiplier, 1..64 on the PLL-programmed models
  int inputDivider = 0;  // divides the reference before the PLL
  int out0Divider = 0;
  int out1Divider = 0;   // output shifted by 180 degrees
  int out2Divider = 0;
  int out3Divider = 0;
  int out4Divider = 0;
  int out5Divider = 0;
};
