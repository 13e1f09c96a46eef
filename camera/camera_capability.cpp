#include "camera/camera_capability.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "camera/media_type_list.h"
#include "camera/resolution_table.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/strings/string_table.h"

namespace {

constexpr qz::strings::StringEntry kCapabilityStrings[] = {
    {IDS_LUT_STRAIGHT_LINE, "Straight line", "直线"},
    {IDS_LUT_CURVE, "Curve", "曲线"},
    {IDS_SPEED_HIGH, "High speed", "高速"},
    {IDS_SPEED_MEDIUM, "Medium speed", "中速"},
    {IDS_SPEED_LOW, "Low speed", "低速"},
    {IDS_TRIGGER_CONTINUE, "continue", "连续"},
    {IDS_TRIGGER_SOFTWARE, "software trigger", "软件触发"},
    {IDS_TRIGGER_HARDWARE, "hardware trigger", "硬件触发"},
};
QZ_REGISTER_STRINGS(kCapabilityStrings);

// Output media types offered by the image processing, by bit of the block's mask.
struct OutputTypeRow {
  const char* name;
  uint32_t mediaType;
};
constexpr OutputTypeRow kOutputTypes[] = {
    {"CAMERA_MEDIA_TYPE_MONO", 0x01000000},  {"CAMERA_MEDIA_TYPE_RGB8", 0x02180014},
    {"CAMERA_MEDIA_TYPE_BGR8", 0x02180015},  {"CAMERA_MEDIA_TYPE_RGBA8", 0x02200014},
    {"CAMERA_MEDIA_TYPE_BGRA8", 0x02200015},
};

// Trigger modes by bit 0, 1, 2; frame speeds by bit 0 (low), 1, 2 (high).
constexpr uint32_t kTriggerNameIds[] = {IDS_TRIGGER_CONTINUE, IDS_TRIGGER_SOFTWARE, IDS_TRIGGER_HARDWARE};
constexpr uint32_t kSpeedNameIds[] = {IDS_SPEED_LOW, IDS_SPEED_MEDIUM, IDS_SPEED_HIGH};

// The list's size from a count read from the camera's block: a negative count gives
// none, an outsized one is cut. A list that already has entries keeps them.
template <typename Entry>
int32_t PrepareList(std::vector<Entry>& list, int32_t count) {
  const int32_t size = std::clamp<int32_t>(count, 0, kMaxCapabilityListEntries);
  if (size > 0 && list.size() != static_cast<size_t>(size)) list.resize(static_cast<size_t>(size));
  if (size == 0) list.clear();
  return size;
}

// Appends a named mode at `written` when the list has room; returns the new count.
size_t PutMode(std::vector<ModeEntry>& list, size_t written, const std::string& name) {
  if (written >= list.size()) return written;
  ModeEntry& e = list[written];
  std::memset(&e, 0, sizeof(e));
  e.mIndex = static_cast<int32_t>(written);
  CopyTextField(e.mName, sizeof(e.mName), name.c_str());
  return written + 1;
}

}  // namespace

int BuildCapability(CameraCapability* cap, const DevicePropertyConfig* config, SensorTypeCode code,
                    const SensorDefaults* defaults) {
  if (cap == nullptr || config == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  if (config->mWrittenFlag != 1) return CAMERA_STATUS_EEPROM_NOT_WRITTEN;
  const DevicePropertyConfig& c = *config;

  // Ranges and flags.
  cap->mWbRedMin = c.mWbRedMin;
  cap->mWbRedMax = c.mWbRedMax;
  cap->mWbGreenMin = c.mWbGreenMin;
  cap->mWbGreenMax = c.mWbGreenMax;
  cap->mWbBlueMin = c.mWbBlueMin;
  cap->mWbBlueMax = c.mWbBlueMax;
  cap->mSaturationMin = c.mSaturationMin;
  cap->mSaturationMax = c.mSaturationMax;
  cap->mGammaMin = c.mGammaMin;
  cap->mGammaMax = c.mGammaMax;
  cap->mLutContrastMin = c.mLutContrastMin;
  cap->mLutContrastMax = c.mLutContrastMax;
  cap->mContrastMin = c.mContrastMin;
  cap->mContrastMax = c.mContrastMax;
  cap->mSharpnessMin = c.mSharpnessMin;
  cap->mSharpnessMax = c.mSharpnessMax;
  cap->mMono = c.mMono;
  cap->mWbSupported = c.mWbSupported;
  std::memcpy(cap->mCarried72, c.mCarried64, sizeof(cap->mCarried72));
  cap->mAeInSensor = c.mAeInSensor;
  cap->mCarried100 = c.mCarried92;
  cap->mWdrSupported = c.mWdrFlag;
  cap->mCarried108 = c.mCarried100;
  std::memcpy(cap->mCarried112, c.mCarried104, sizeof(cap->mCarried112));

  // Trigger modes: one entry per set bit, indexed by position.
  cap->mTriggerModeSlot = 0;
  cap->mTriggerModeCount = PrepareList(cap->mTriggerModes, c.mTriggerModeCount);
  size_t written = 0;
  for (uint32_t bit = 0; bit < 3; ++bit) {
    if ((c.mTriggerModeMask >> bit) & 1u) {
      written = PutMode(cap->mTriggerModes, written, qz::strings::LoadString(kTriggerNameIds[bit]));
    }
  }

  // Preset resolutions.
  cap->mResolutionSlot = 0;
  cap->mResolutionCount = PrepareList(cap->mResolutions, c.mResolutionCount);
  if (cap->mResolutionCount > 0) BuildResolutionTable(cap, config, code);

  // Raw media types of the sensor.
  BuildMediaTypeList(cap, defaults);

  // Bayer algorithms: only the averaging one exists.
  cap->mBayerAlgorithmSlot = 0;
  cap->mBayerAlgorithmCount = PrepareList(cap->mBayerAlgorithms, c.mBayerAlgorithmCount);
  if (c.mBayerAlgorithmMask & 1u) PutMode(cap->mBayerAlgorithms, 0, "Bayer_AVG");

  // Output media types of the image processing.
  cap->mOutputMediaTypeSlot = 0;
  cap->mOutputMediaTypeCount = PrepareList(cap->mOutputMediaTypes, c.mOutputTypeCount);
  written = 0;
  for (uint32_t bit = 0; bit < std::size(kOutputTypes); ++bit) {
    if (!((c.mOutputTypeMask >> bit) & 1u) || written >= cap->mOutputMediaTypes.size()) continue;
    MediaTypeEntry& e = cap->mOutputMediaTypes[written];
    std::memset(&e, 0, sizeof(e));
    e.mIndex = static_cast<int32_t>(written);
    CopyTextField(e.mName, sizeof(e.mName), kOutputTypes[bit].name);
    e.mMediaType = kOutputTypes[bit].mediaType;
    ++written;
  }

  // Frame speeds.
  cap->mFrameSpeedSlot = 0;
  cap->mFrameSpeedCount = PrepareList(cap->mFrameSpeeds, c.mFrameSpeedCount);
  written = 0;
  for (uint32_t bit = 0; bit < 3; ++bit) {
    if ((c.mFrameSpeedMask >> bit) & 1u) {
      written = PutMode(cap->mFrameSpeeds, written, qz::strings::LoadString(kSpeedNameIds[bit]));
    }
  }

  cap->mOutputLineCount = c.mOutputLineCount;
  cap->mTriggerInputCount = c.mTriggerInputCount;

  // Lookup-table presets: a straight line, then numbered curves.
  cap->mLutPresetSlot = 0;
  cap->mLutPresetCount = PrepareList(cap->mLutPresets, c.mLutPresetCount);
  written = 0;
  for (uint32_t bit = 0; bit < 4; ++bit) {
    if (!((c.mLutPresetMask >> bit) & 1u)) continue;
    const std::string name = bit == 0 ? qz::strings::LoadString(IDS_LUT_STRAIGHT_LINE)
                                      : qz::strings::LoadString(IDS_LUT_CURVE) + std::to_string(bit);
    written = PutMode(cap->mLutPresets, written, name);
  }

  cap->mCarried192 = c.mCarried184;
  cap->mCarried196 = c.mCarried188;
  return CAMERA_STATUS_SUCCESS;
}
