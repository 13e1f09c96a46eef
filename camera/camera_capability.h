#pragma once
// What an open camera offers: ranges, flags and the lists the configuration dialogs
// show (trigger modes, preset resolutions, raw and output media types, frame speeds,
// lookup-table presets, Bayer algorithms), built from the camera's configuration
// block and its sensor driver's defaults.
//
// The scalar fields keep their byte offsets (the dialogs address them so). The lists
// cannot sit at their offsets on a 64-bit system, so the record owns them as vectors;
// the count at each list's offset says how many entries the list has, and the 4-byte
// slot before it stays 0.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/device_records.h"
#include "sensors/sensor_records.h"

// One named mode of a list (36 bytes).
struct ModeEntry {
  int32_t mIndex;  // position in its list, from 0
  char mName[32];
};
static_assert(sizeof(ModeEntry) == 36);
static_assert(offsetof(ModeEntry, mName) == 4);

// One named media type of a list (40 bytes).
struct MediaTypeEntry {
  int32_t mIndex;  // position in its list, from 0
  char mName[32];
  uint32_t mMediaType;
};
static_assert(sizeof(MediaTypeEntry) == 40);
static_assert(offsetof(MediaTypeEntry, mName) == 4);
static_assert(offsetof(MediaTypeEntry, mMediaType) == 36);

// The fixed 232-byte part of the capability record.
struct CameraCapabilityFields {
  int32_t mWbRedMin, mWbRedMax;            // +0 / +4
  int32_t mWbGreenMin, mWbGreenMax;        // +8 / +12
  int32_t mWbBlueMin, mWbBlueMax;          // +16 / +20
  int32_t mSaturationMin, mSaturationMax;  // +24 / +28
  int32_t mGammaMin, mGammaMax;            // +32 / +36
  int32_t mLutContrastMin, mLutContrastMax;  // +40 / +44
  int32_t mContrastMin, mContrastMax;      // +48 / +52
  int32_t mSharpnessMin, mSharpnessMax;    // +56 / +60
  int32_t mMono;                           // +64, 1 for a monochrome sensor
  int32_t mWbSupported;                    // +68
  int32_t mCarried72[6];                   // +72..+95, from the block's +64..+87
  int32_t mAeInSensor;                     // +96, AE target goes to SetWdrParam
  int32_t mCarried100;                     // +100, from the block's +92
  int32_t mWdrSupported;                   // +104
  int32_t mCarried108;                     // +108, from the block's +100
  uint8_t mCarried112[8];                  // +112, from the block's +104
  uint32_t mTriggerModeSlot;               // +120, list held in mTriggerModes
  int32_t mTriggerModeCount;               // +124
  uint32_t mResolutionSlot;                // +128, list held in mResolutions
  int32_t mResolutionCount;                // +132
  uint8_t mUnwritten136[8];                // +136
  uint32_t mRawMediaTypeSlot;              // +144, list held in mRawMediaTypes
  int32_t mRawMediaTypeCount;              // +148
  uint32_t mOutputMediaTypeSlot;           // +152, list held in mOutputMediaTypes
  int32_t mOutputMediaTypeCount;           // +156
  uint32_t mFrameSpeedSlot;                // +160, list held in mFrameSpeeds
  int32_t mFrameSpeedCount;                // +164
  uint8_t mUnwritten168[8];                // +168
  int32_t mOutputLineCount;                // +176, strobe or output IO lines
  int32_t mTriggerInputCount;              // +180
  uint32_t mLutPresetSlot;                 // +184, list held in mLutPresets
  int32_t mLutPresetCount;                 // +188
  int32_t mCarried192;                     // +192, from the block's +184
  int32_t mCarried196;                     // +196, from the block's +188
  uint8_t mUnwritten200[16];               // +200
  uint32_t mBayerAlgorithmSlot;            // +216, list held in mBayerAlgorithms
  int32_t mBayerAlgorithmCount;            // +220
  uint8_t mUnwritten224[8];                // +224
};
static_assert(sizeof(CameraCapabilityFields) == 232);
static_assert(offsetof(CameraCapabilityFields, mLutContrastMin) == 40);
static_assert(offsetof(CameraCapabilityFields, mMono) == 64);
static_assert(offsetof(CameraCapabilityFields, mCarried72) == 72);
static_assert(offsetof(CameraCapabilityFields, mAeInSensor) == 96);
static_assert(offsetof(CameraCapabilityFields, mWdrSupported) == 104);
static_assert(offsetof(CameraCapabilityFields, mCarried112) == 112);
static_assert(offsetof(CameraCapabilityFields, mTriggerModeCount) == 124);
static_assert(offsetof(CameraCapabilityFields, mResolutionCount) == 132);
static_assert(offsetof(CameraCapabilityFields, mRawMediaTypeCount) == 148);
static_assert(offsetof(CameraCapabilityFields, mOutputMediaTypeCount) == 156);
static_assert(offsetof(CameraCapabilityFields, mFrameSpeedCount) == 164);
static_assert(offsetof(CameraCapabilityFields, mOutputLineCount) == 176);
static_assert(offsetof(CameraCapabilityFields, mTriggerInputCount) == 180);
static_assert(offsetof(CameraCapabilityFields, mLutPresetCount) == 188);
static_assert(offsetof(CameraCapabilityFields, mCarried192) == 192);
static_assert(offsetof(CameraCapabilityFields, mBayerAlgorithmCount) == 220);

// The capability record with its lists. Build it with BuildCapability; a record
// whose lists are empty gets them allocated, a list that already has entries is reused.
struct CameraCapability : CameraCapabilityFields {
  CameraCapability() : CameraCapabilityFields{} {}
  std::vector<ModeEntry> mTriggerModes;
  std::vector<ResolutionEntry> mResolutions;
  std::vector<MediaTypeEntry> mRawMediaTypes;     // the default first
  std::vector<MediaTypeEntry> mOutputMediaTypes;
  std::vector<ModeEntry> mFrameSpeeds;
  std::vector<ModeEntry> mLutPresets;
  std::vector<ModeEntry> mBayerAlgorithms;
};

// Largest number of entries any list is given. Counts come from the camera's own
// configuration block; a negative count gives an empty list and a larger one is cut
// here rather than allocated.
constexpr int32_t kMaxCapabilityListEntries = 64;

// String resources of the list names.
constexpr uint32_t IDS_LUT_STRAIGHT_LINE = 320;
constexpr uint32_t IDS_LUT_CURVE = 321;
constexpr uint32_t IDS_SPEED_HIGH = 327;
constexpr uint32_t IDS_SPEED_MEDIUM = 328;
constexpr uint32_t IDS_SPEED_LOW = 329;
constexpr uint32_t IDS_TRIGGER_CONTINUE = 330;
constexpr uint32_t IDS_TRIGGER_SOFTWARE = 331;
constexpr uint32_t IDS_TRIGGER_HARDWARE = 332;

// 0; -6 when cap or config is null; -58 when the block was not written by the maker
// (config +468 not 1), cap then untouched.
int BuildCapability(CameraCapability* cap, const DevicePropertyConfig* config,
                    SensorTypeCode code, const SensorDefaults* defaults);
