#pragma once
// Every setting of one open camera in one 1216-byte block: the block is what the
// parameter files keep, what a stream open pushes to the device and what the
// setters change. Its 240-byte image settings have the same layout as the default
// image settings stored in the camera's configuration block, so the camera's
// defaults are copied over them byte for byte.
//
// The byte layout is fixed (the files hold it as it stands), so every field is a
// fixed-width type at its offset; numbers are little-endian on every target we build.
#include <cstddef>
#include <cstdint>

#include "camera/device_records.h"

// A metering window in displayed-image pixels; a width or height of -1 = none.
struct WindowRect {
  int32_t mLeft;
  int32_t mTop;
  int32_t mWidth;
  int32_t mHeight;
};
static_assert(sizeof(WindowRect) == 16);

// The image settings (240 bytes).
struct ImageSettingBlock {
  int32_t mAeOn;               // +0, automatic exposure 1 on
  int32_t mCarried4;           // +4
  double mExposureTime;        // +8, microseconds (manual value; read back at stream close)
  int32_t mAnalogGain;         // +16, 1/1000 (read back at stream close)
  int32_t mAeTarget;           // +20, brightness target
  int32_t mExposureRangeFlag;  // +24, 1: the AE range is [one line, frame period]
  int32_t mCarried28;          // +28
  double mAeExposureMin;       // +32, microseconds; -1 = the sensor's limit
  double mAeExposureMax;       // +40
  int32_t mAeGainMin;          // +48, below 0 = the sensor's limit
  int32_t mAeGainMax;          // +52
  int32_t mAntiFlicker;        // +56, 1 on
  int32_t mMainsFrequency;     // +60, 1 = 50 Hz, 2 = 60 Hz
  WindowRect mAeWindow;        // +64
  int32_t mWbMode;             // +80, 1 automatic, 0 manual
  int32_t mWbGain[3];          // +84, R, G, B in percent (100 = 1.0)
  WindowRect mWbWindow;        // +96
  int32_t mColorMatrix[9];     // +112, row by row, 256 = 1.0
  int32_t mTriggerMode;        // +148, 0 continuous, 1 software, 2 hardware
  int32_t mResolutionIndex;    // +152, preset index or 255 for the custom region
  uint32_t mOutputFormat;      // +156, output media type of the image processing
  int32_t mFrameSpeed;         // +160, 0 low, 1 medium, 2 high
  int32_t mSharpness;          // +164
  int32_t mSaturation;         // +168
  int32_t mContrast;           // +172
  int32_t mLutMode;            // +176, 0 dynamic, 1 preset, 2 custom
  int32_t mGamma;              // +180, x100
  int32_t mLutContrast;        // +184, x100
  int32_t mLutPreset;          // +188
  int32_t mCarried192[5];      // +192
  int32_t mKeyMode;            // +212, names the group files
  int32_t mGroup;              // +216, parameter group 0..3
  int32_t mMirror;             // +220, horizontal mirror 1 on
  int32_t mFlip;               // +224, vertical flip 1 on
  int32_t mMonochrome;         // +228
  int32_t mBlackLevel;         // +232, sent to the sensor at every stream open
  uint8_t mDeadPixel;          // +236, 0 or 1
  uint8_t mWdr;                // +237, 0 or 1
  uint8_t mReserved238[2];     // +238
};
static_assert(sizeof(ImageSettingBlock) == kImageSettingBlockSize);
static_assert(offsetof(ImageSettingBlock, mExposureTime) == 8);
static_assert(offsetof(ImageSettingBlock, mAnalogGain) == 16);
static_assert(offsetof(ImageSettingBlock, mAeExposureMin) == 32);
static_assert(offsetof(ImageSettingBlock, mAeGainMin) == 48);
static_assert(offsetof(ImageSettingBlock, mMainsFrequency) == 60);
static_assert(offsetof(ImageSettingBlock, mAeWindow) == 64);
static_assert(offsetof(ImageSettingBlock, mWbMode) == 80);
static_assert(offsetof(ImageSettingBlock, mWbGain) == 84);
static_assert(offsetof(ImageSettingBlock, mWbWindow) == 96);
static_assert(offsetof(ImageSettingBlock, mColorMatrix) == 112);
static_assert(offsetof(ImageSettingBlock, mTriggerMode) == 148);
static_assert(offsetof(ImageSettingBlock, mResolutionIndex) == 152);
static_assert(offsetof(ImageSettingBlock, mOutputFormat) == 156);
static_assert(offsetof(ImageSettingBlock, mLutMode) == 176);
static_assert(offsetof(ImageSettingBlock, mLutPreset) == 188);
static_assert(offsetof(ImageSettingBlock, mKeyMode) == 212);
static_assert(offsetof(ImageSettingBlock, mMirror) == 220);
static_assert(offsetof(ImageSettingBlock, mBlackLevel) == 232);
static_assert(offsetof(ImageSettingBlock, mDeadPixel) == 236);
static_assert(offsetof(ImageSettingBlock, mWdr) == 237);
// The camera's stored defaults land on the same fields.
static_assert(offsetof(DevicePropertyConfig, mDefaultAeTarget) - kImageSettingBlockOffset ==
              offsetof(ImageSettingBlock, mAeTarget));
static_assert(offsetof(DevicePropertyConfig, mMainsFrequency) - kImageSettingBlockOffset ==
              offsetof(ImageSettingBlock, mMainsFrequency));
static_assert(offsetof(DevicePropertyConfig, mColorMatrix) - kImageSettingBlockOffset ==
              offsetof(ImageSettingBlock, mColorMatrix));
static_assert(offsetof(DevicePropertyConfig, mDefaultResolution) - kImageSettingBlockOffset ==
              offsetof(ImageSettingBlock, mResolutionIndex));
static_assert(offsetof(DevicePropertyConfig, mDefaultBlackLevel) - kImageSettingBlockOffset ==
              offsetof(ImageSettingBlock, mBlackLevel));

// One trigger input (12 bytes).
struct TriggerInputSetting {
  uint8_t mIoMode;          // +0, 0 = trigger input
  uint8_t mReserved1[3];
  int32_t mSignalMode;      // +4, 0 rising, 1 falling, 2 high, 3 low, 4 double edge
  int32_t mDebounce;        // +8, microseconds
};
static_assert(sizeof(TriggerInputSetting) == 12);

// Output IO modes.
enum OutputIoMode : uint8_t {
  OUTPUT_IO_STROBE = 0,
  OUTPUT_IO_LEVEL = 1,
  OUTPUT_IO_PWM = 2,
};

// One output line (28 bytes).
struct OutputLineSetting {
  uint8_t mIoMode;          // +0, OutputIoMode
  uint8_t mLevel;           // +1
  uint8_t mReserved2[2];
  int32_t mStrobeMode;      // +4
  int32_t mStrobeDelay;     // +8, microseconds
  int32_t mStrobePolarity;  // +12
  int32_t mStrobePulseWidth;  // +16, microseconds
  int32_t mPwmHigh;         // +20, microseconds
  int32_t mPwmCycle;        // +24, microseconds
};
static_assert(sizeof(OutputLineSetting) == 28);
static_assert(offsetof(OutputLineSetting, mStrobeMode) == 4);
static_assert(offsetof(OutputLineSetting, mPwmCycle) == 24);

// One cross line over the display (16 bytes).
struct CrossLineSetting {
  int32_t mX;
  int32_t mY;
  uint32_t mColour;  // 0x00BBGGRR
  int32_t mShown;
};
static_assert(sizeof(CrossLineSetting) == 16);

constexpr uint32_t kParameterBlockMagic = 0xAB673EF1u;
constexpr int kTriggerInputCount = 2;
constexpr int kOutputLineCount = 4;
constexpr int kCrossLineCount = 9;

// Every setting of one camera (1216 bytes).
struct CameraParameterBlock {
  uint32_t mMagic;                        // +0
  int32_t mVersion;                       // +4
  uint32_t mCameraType;                   // +8, of the camera that wrote it
  int32_t mAeMeteringMode;                // +12, 1 by default
  int32_t mWbSwitch;                      // +16, 1 by default
  int32_t mIspCarried;                    // +20, from the configuration block
  int32_t mCarried24;                     // +24
  ResolutionEntry mCustomResolution;      // +28, the custom region (index 255)
  ResolutionEntry mSnapshotResolution;    // +120, output width 0 = none
  uint8_t mAeWindowShown;                 // +212
  uint8_t mReserved213[3];
  ResolutionEntry mAeReference;           // +216, in force when the AE window was set
  int32_t mAeReferenceMirror;             // +308
  int32_t mAeReferenceFlip;               // +312
  uint8_t mReserved316[3];
  uint8_t mWbWindowShown;                 // +319
  ResolutionEntry mWbReference;           // +320
  int32_t mWbReferenceMirror;             // +412
  int32_t mWbReferenceFlip;               // +416
  CrossLineSetting mCrossLines[kCrossLineCount];  // +420
  int32_t mReserved564;
  ImageSettingBlock mImage;               // +568
  int32_t mTriggerFrameCount;             // +808, frames per trigger
  int32_t mTriggerDelay;                  // +812, microseconds
  TriggerInputSetting mInputs[kTriggerInputCount];  // +816
  OutputLineSetting mOutputs[kOutputLineCount];     // +840
  uint32_t mRawMediaType;                 // +952
  uint32_t mPacketSize;                   // +956, bytes, 1500..9000
  int32_t mFrameRingMode;                 // +960
  uint32_t mPacketDelay;                  // +964, at most 1000
  int32_t mChannelMask;                   // +968, -1 = all channels
  int32_t mCoolerTarget;                  // +972, tenths of a degree
  int32_t mCoolerOn;                      // +976
  uint8_t mReserved980[236];
};
static_assert(sizeof(CameraParameterBlock) == 1216);
static_assert(offsetof(CameraParameterBlock, mCustomResolution) == 28);
static_assert(offsetof(CameraParameterBlock, mSnapshotResolution) == 120);
static_assert(offsetof(CameraParameterBlock, mAeWindowShown) == 212);
static_assert(offsetof(CameraParameterBlock, mAeReference) == 216);
static_assert(offsetof(CameraParameterBlock, mAeReferenceMirror) == 308);
static_assert(offsetof(CameraParameterBlock, mWbWindowShown) == 319);
static_assert(offsetof(CameraParameterBlock, mWbReference) == 320);
static_assert(offsetof(CameraParameterBlock, mWbReferenceFlip) == 416);
static_assert(offsetof(CameraParameterBlock, mCrossLines) == 420);
static_assert(offsetof(CameraParameterBlock, mImage) == 568);
static_assert(offsetof(CameraParameterBlock, mTriggerFrameCount) == 808);
static_assert(offsetof(CameraParameterBlock, mInputs) == 816);
static_assert(offsetof(CameraParameterBlock, mOutputs) == 840);
static_assert(offsetof(CameraParameterBlock, mRawMediaType) == 952);
static_assert(offsetof(CameraParameterBlock, mPacketSize) == 956);
static_assert(offsetof(CameraParameterBlock, mChannelMask) == 968);
static_assert(offsetof(CameraParameterBlock, mCoolerOn) == 976);
static_assert(offsetof(CameraParameterBlock, mReserved980) == 980);

// The defaults of every field the camera's stored image settings do not give:
// trigger inputs and outputs, GigE stream values, channel mask, cooler. The image
// settings keep what they hold, except a mains frequency other than 1 or 2 (-> 1)
// and the dead-pixel correction (-> on).
void SetParameterDefaults(CameraParameterBlock* block);
