#pragma once
// Records of the device layer that cross to the camera control, the dialogs and host
// programs, or that are stored in camera memory. Their byte layouts are fixed.
#include <cstddef>
#include <cstdint>

// 16-bit camera type read from the camera.
enum DeviceTypeCode : uint16_t {
  DEVICE_TYPE_USB2 = 0x1201,  // EEPROM storage
  DEVICE_TYPE_USB3 = 0x1301,  // flash storage
  DEVICE_TYPE_GIGE = 0x2001,  // GigE flash storage
};

// Camera model code: 0 none; USB 1-9, 100-111, 300-306; GigE 200-205.
using DeviceModelCode = int32_t;

// Device record of an attached camera (600 bytes; the device fills 596, the camera
// manager adds the opened flag). Texts are zero-terminated UTF-8 within their field.
struct DeviceInfo {
  char mSeriesName[32];         // +0
  char mModelName[32];          // +32
  char mFriendlyName[64];       // +64
  char mDescription[128];       // +128
  char mDriverVersion[32];      // +256
  char mSensorDescription[32];  // +288, e.g. "CMOS_6M"
  char mInterfaceText[32];      // +320
  uint32_t mDriverWord;         // +352
  char mSerialNumber[32];       // +356
  uint16_t mRecordMark;         // +388, 0x1216 on USB
  uint16_t mDeviceType;         // +390
  uint16_t mFirmwareVersion;    // +392, four 4-bit fields a.b.c.d
  uint8_t mReserved394[2];      // +394
  uint32_t mCameraType;         // +396, 0x2001 for GigE Vision
  char mDevicePath[128];        // +400, USB path or "ip:mask:gateway"
  uint8_t mReserved528[64];     // +528
  int32_t mSensorTypeCode;      // +592
  uint8_t mOpened;              // +596, only in the camera manager's form
  uint8_t mReserved597[3];      // +597
};
static_assert(sizeof(DeviceInfo) == 600);
static_assert(offsetof(DeviceInfo, mDescription) == 128);
static_assert(offsetof(DeviceInfo, mSensorDescription) == 288);
static_assert(offsetof(DeviceInfo, mDriverWord) == 352);
static_assert(offsetof(DeviceInfo, mSerialNumber) == 356);
static_assert(offsetof(DeviceInfo, mRecordMark) == 388);
static_assert(offsetof(DeviceInfo, mCameraType) == 396);
static_assert(offsetof(DeviceInfo, mDevicePath) == 400);
static_assert(offsetof(DeviceInfo, mSensorTypeCode) == 592);
static_assert(offsetof(DeviceInfo, mOpened) == 596);
constexpr size_t kDeviceInfoFilledBytes = 596;

// Version record (48 bytes).
struct DeviceVersionInfo {
  char mFirmwareVersion[16];  // +0, "v%hu.%hu.%hu.%hu"
  char mOtherVersion[16];     // +16
  int32_t mDefaultGain[3];    // +32, red, green, blue in percent
  int32_t mInterfaceKind;     // +44, 2 for GigE and USB with a model code, else 1
};
static_assert(sizeof(DeviceVersionInfo) == 48);
static_assert(offsetof(DeviceVersionInfo, mDefaultGain) == 32);
static_assert(offsetof(DeviceVersionInfo, mInterfaceKind) == 44);

// Configuration block stored in each camera (712 bytes). Words this system does not
// interpret are carried unchanged. +224..+463 is the camera's default 240-byte image
// setting block; the fields the device layer touches are named at their places.
struct DevicePropertyConfig {
  int32_t mWbRedMin, mWbRedMax;            // +0 / +4
  int32_t mWbGreenMin, mWbGreenMax;        // +8 / +12
  int32_t mWbBlueMin, mWbBlueMax;          // +16 / +20
  int32_t mSaturationMin, mSaturationMax;  // +24 / +28
  int32_t mGammaMin, mGammaMax;            // +32 / +36
  int32_t mContrastMin, mContrastMax;      // +40 / +44
  int32_t mSharpnessMin, mSharpnessMax;    // +48 / +52
  int32_t mMono;                           // +56
  int32_t mWbSupported;                    // +60
  int32_t mCarried64[6];                   // +64..+87
  int32_t mAeInSensor;                     // +88
  int32_t mCarried92;                      // +92
  int32_t mWdrFlag;                        // +96
  int32_t mCarried100;                     // +100
  uint8_t mCarried104[8];                  // +104
  int32_t mTriggerModeCount;               // +112
  uint32_t mTriggerModeMask;               // +116
  int32_t mResolutionCount;                // +120
  uint32_t mResolutionMaskLow;             // +124
  int32_t mReserved128[2];                 // +128
  int32_t mWord136;                        // +136, 2 at every open
  uint32_t mBayerAlgorithmMask;            // +140, 0x101 at every open
  int32_t mOutputTypeCount;                // +144
  uint32_t mOutputTypeMask;                // +148
  int32_t mFrameSpeedCount;                // +152
  uint32_t mFrameSpeedMask;                // +156
  int32_t mReserved160[2];                 // +160
  int32_t mOutputLineCount;                // +168
  int32_t mTriggerInputCount;              // +172
  int32_t mLutPresetCount;                 // +176
  uint32_t mLutPresetMask;                 // +180
  int32_t mCarried184;                     // +184
  int32_t mCarried188;                     // +188
  int32_t mReserved192[4];                 // +192
  int32_t mBayerAlgorithmCount;            // +208
  int32_t mIspSetupValue;                  // +212
  int32_t mReserved216[2];                 // +216
  // Default image setting block, +224..+463.
  int32_t mImg0[5];             // block +0
  int32_t mDefaultAeTarget;     // +244 (block +20)
  int32_t mImg24[9];            // block +24
  int32_t mMainsFrequency;      // +284 (block +60): 1 = 50 Hz, 2 = 60 Hz
  int32_t mImg64[12];           // block +64
  int32_t mColorMatrix[9];      // +336 (block +112), 256 = 1.0
  int32_t mImg148;              // block +148
  int32_t mDefaultResolution;   // +376 (block +152)
  int32_t mImg156[5];           // block +156
  int32_t mIspValues[4];        // +400 (block +176)
  int32_t mImg192[10];          // block +192
  int32_t mDefaultBlackLevel;   // +456 (block +232)
  int32_t mImg236;              // block +236
  int32_t mVersionWord;         // +464
  int32_t mWrittenFlag;         // +468, 1 when the maker wrote the block
  int32_t mMaxHeight;           // +472
  int32_t mMinHeight;           // +476
  int32_t mMaxWidth;            // +480
  int32_t mMinWidth;            // +484
  uint32_t mDecimationModes;    // +488
  uint32_t mDecimationModes2;   // +492
  uint32_t mDecimationModes3;   // +496
  uint32_t mReserved500;        // +500
  int32_t mReserved504;         // +504
  int32_t mLutContrastMin;      // +508
  int32_t mLutContrastMax;      // +512
  uint32_t mBoardId;            // +516
  uint32_t mResolutionMaskHigh; // +520
  int32_t mReserved524[47];     // +524..+711
};
static_assert(sizeof(DevicePropertyConfig) == 712);
static_assert(offsetof(DevicePropertyConfig, mMono) == 56);
static_assert(offsetof(DevicePropertyConfig, mAeInSensor) == 88);
static_assert(offsetof(DevicePropertyConfig, mWdrFlag) == 96);
static_assert(offsetof(DevicePropertyConfig, mTriggerModeCount) == 112);
static_assert(offsetof(DevicePropertyConfig, mResolutionMaskLow) == 124);
static_assert(offsetof(DevicePropertyConfig, mWord136) == 136);
static_assert(offsetof(DevicePropertyConfig, mOutputTypeMask) == 148);
static_assert(offsetof(DevicePropertyConfig, mFrameSpeedMask) == 156);
static_assert(offsetof(DevicePropertyConfig, mOutputLineCount) == 168);
static_assert(offsetof(DevicePropertyConfig, mLutPresetMask) == 180);
static_assert(offsetof(DevicePropertyConfig, mBayerAlgorithmCount) == 208);
static_assert(offsetof(DevicePropertyConfig, mIspSetupValue) == 212);
static_assert(offsetof(DevicePropertyConfig, mImg0) == 224);
static_assert(offsetof(DevicePropertyConfig, mDefaultAeTarget) == 244);
static_assert(offsetof(DevicePropertyConfig, mMainsFrequency) == 284);
static_assert(offsetof(DevicePropertyConfig, mColorMatrix) == 336);
static_assert(offsetof(DevicePropertyConfig, mDefaultResolution) == 376);
static_assert(offsetof(DevicePropertyConfig, mIspValues) == 400);
static_assert(offsetof(DevicePropertyConfig, mDefaultBlackLevel) == 456);
static_assert(offsetof(DevicePropertyConfig, mVersionWord) == 464);
static_assert(offsetof(DevicePropertyConfig, mWrittenFlag) == 468);
static_assert(offsetof(DevicePropertyConfig, mMaxHeight) == 472);
static_assert(offsetof(DevicePropertyConfig, mDecimationModes) == 488);
static_assert(offsetof(DevicePropertyConfig, mLutContrastMin) == 508);
static_assert(offsetof(DevicePropertyConfig, mBoardId) == 516);
static_assert(offsetof(DevicePropertyConfig, mResolutionMaskHigh) == 520);
constexpr size_t kImageSettingBlockOffset = 224;
constexpr size_t kImageSettingBlockSize = 240;

// One preset or custom resolution (92 bytes).
struct ResolutionEntry {
  int32_t mIndex;            // +0, preset id 0..37 or 255 for a custom region
  char mName[32];            // +4
  int32_t mDecimation2;      // +36
  int32_t mDecimation3;      // +40
  int32_t mDecimation;       // +44, 0 none; n reads an n+1 times larger area
  int32_t mReserved48;       // +48
  int32_t mOffsetX;          // +52
  int32_t mOffsetY;          // +56
  int32_t mSensorWidth;      // +60
  int32_t mSensorHeight;     // +64
  int32_t mWidth;            // +68, output size
  int32_t mHeight;           // +72
  int32_t mHwScaleWidth;     // +76
  int32_t mHwScaleHeight;    // +80
  int32_t mResizeWidth;      // +84, software resize when both are nonzero
  int32_t mResizeHeight;     // +88
};
static_assert(sizeof(ResolutionEntry) == 92);
static_assert(offsetof(ResolutionEntry, mDecimation) == 44);
static_assert(offsetof(ResolutionEntry, mOffsetX) == 52);
static_assert(offsetof(ResolutionEntry, mWidth) == 68);
static_assert(offsetof(ResolutionEntry, mResizeWidth) == 84);
constexpr int32_t kCustomResolutionIndex = 255;

// Driver record (41 bytes, packed).
#pragma pack(push, 1)
struct DriverInfo {
  uint32_t mWord1;    // USB: driver's first word; GigE: the open count
  uint32_t mWord2;    // USB: goes to DeviceInfo +352; GigE: 0
  uint8_t mOpened;    // nonzero when the device is held open
  char mName[32];
};
#pragma pack(pop)
static_assert(sizeof(DriverInfo) == 41);
static_assert(offsetof(DriverInfo, mOpened) == 8);
static_assert(offsetof(DriverInfo, mName) == 9);

// FPGA register list: entries applied in order. On GigE a register of 0xFFFFFFFF is a
// pause of value milliseconds performed by the camera.
struct FpgaRegisterEntry {
  uint32_t mRegister;
  uint32_t mValue;
};
static_assert(sizeof(FpgaRegisterEntry) == 8);
struct FpgaRegisterList {
  const FpgaRegisterEntry* mBegin;
  const FpgaRegisterEntry* mEnd;
  size_t size() const { return mBegin && mEnd > mBegin ? static_cast<size_t>(mEnd - mBegin) : 0; }
};
constexpr uint32_t kFpgaPauseRegister = 0xFFFFFFFFu;

// Called with (0, 0, user) when a transport finds that the camera is gone.
using DisconnectCallback = void (*)(int, int, void* user);

// Progress of a firmware upgrade: 0, rising values below 100, then 100 on success.
using UpgradeProgressCallback = void (*)(int percent, int user);

// Keys of CWQDevice::SetExtParam / GetExtParam.
enum CameraParameterId : int32_t {
  CAMERA_PARAM_CHANNEL_MASK = 0,
  CAMERA_PARAM_LENS_FOCUS = 1,
  CAMERA_PARAM_WDR = 2,
  CAMERA_PARAM_LENS_VALUE = 3,
  CAMERA_PARAM_LENS_MIN = 4,
  CAMERA_PARAM_LENS_MAX = 5,
  CAMERA_PARAM_LENS_PRESENT = 7,
  CAMERA_PARAM_CHANNEL_COUNT = 8,
  CAMERA_PARAM_COOLER_ON = 13,
  CAMERA_PARAM_COOLER_LEVEL = 14,
  CAMERA_PARAM_COOLER_TARGET = 15,
  CAMERA_PARAM_TEMPERATURE = 16,
};
