// CameraControl: the parameter files (the stored set a camera starts with, the four
// parameter groups, files of the host's choice, the factory defaults) and the generic
// parameters by identifier.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/debug_trace.h"
#include "platform/debugout/user_notice.h"
#include "platform/strings/string_table.h"

namespace {

// The image processing's three lookup tables, held apart from the camera until a
// file was read completely.
struct TableSet {
  std::vector<uint16_t> mData = std::vector<uint16_t>(3 * kParameterTableEntries);
  uint16_t* Table(int i) { return mData.data() + static_cast<size_t>(i) * kParameterTableEntries; }
};


constexpr uint32_t IDS_NOTICE_PARAMETER_FILE_REFUSED = 61710;
constexpr uint32_t IDS_NOTICE_FOREIGN_CAMERA_TYPE = 61711;
constexpr uint32_t IDS_NOTICE_REGION_CLEARED = 61712;
constexpr uint32_t IDS_NOTICE_RESIZE_CLEARED = 61713;

// %1 the file, %2 why; %1 and %2 the types; %1x%2 the size, %3 the file.
constexpr qz::strings::StringEntry kNoticeStrings[] = {
    {IDS_NOTICE_PARAMETER_FILE_REFUSED, "The camera parameter file %1 was refused (%2); its settings are not used.",
     "相机参数文件 %1 未被采用（%2）；其中的设置不会生效。"},
    {IDS_NOTICE_FOREIGN_CAMERA_TYPE, "it was written by a camera of type 0x%1, this one is of type 0x%2",
     "它由类型为 0x%1 的相机写入，本相机的类型为 0x%2"},
    {IDS_NOTICE_REGION_CLEARED, "The custom region %1x%2 does not fit this camera's sensor; it was cleared (stored in %3).",
     "自定义区域 %1x%2 超出本相机传感器的范围，已被清除（保存在 %3 中）。"},
    {IDS_NOTICE_RESIZE_CLEARED, "The resize to %1x%2 does not fit this camera; it was cleared (stored in %3).",
     "缩放尺寸 %1x%2 不适用于本相机，已被清除（保存在 %3 中）。"},
};
QZ_REGISTER_STRINGS(kNoticeStrings);

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

}  // namespace

void CameraControl::TraceForeignFile(int32_t keyMode, int32_t group, uint32_t cameraType) const {
  DebugTraceA("parameter file %s refused: written by a camera of type 0x%x, this one is of type 0x%x\n",
              mParameterBuilder.MakeParameterFileName(mConfigFolder, keyMode, group, mDeviceInfo).c_str(), cameraType,
              mDeviceInfo.mCameraType);
  TellRefusedFile(keyMode, group,
                  qz::strings::FormatString(qz::strings::LoadString(IDS_NOTICE_FOREIGN_CAMERA_TYPE),
                                            {Hex(cameraType), Hex(static_cast<uint32_t>(mDeviceInfo.mCameraType))}));
}

void CameraControl::TellRefusedFile(int32_t keyMode, int32_t group, const std::string& why) const {
  // A stored file that exists and is not used is told once: otherwise the camera
  // silently starts with other settings than the user kept.
  if (why.empty()) return;
  qz::notice::TellUser(qz::strings::FormatString(
      qz::strings::LoadString(IDS_NOTICE_PARAMETER_FILE_REFUSED),
      {mParameterBuilder.MakeParameterFileName(mConfigFolder, keyMode, group, mDeviceInfo), why}));
}

void CameraControl::TellClearedRegion(const ResolutionEntry& stored, const ResolutionEntry& checked) const {
  // What the stored set asked for and the sensor cannot give is cleared; the user
  // learns it once instead of wondering why the camera streams another size.
  const std::string file = mParameterBuilder.MakeParameterFileName(mConfigFolder, 0, kSaveParameterGroup, mDeviceInfo);
  uint32_t id = 0;
  int width = 0, height = 0;
  if (stored.mWidth != 0 && checked.mWidth == 0) {
    id = IDS_NOTICE_REGION_CLEARED;
    width = static_cast<int>(stored.mWidth);
    height = static_cast<int>(stored.mHeight);
  } else if ((stored.mResizeWidth != 0 || stored.mResizeHeight != 0) && checked.mResizeWidth == 0 &&
             checked.mResizeHeight == 0) {
    id = IDS_NOTICE_RESIZE_CLEARED;
    width = static_cast<int>(stored.mResizeWidth);
    height = static_cast<int>(stored.mResizeHeight);
  } else {
    return;
  }
  qz::notice::TellUser(qz::strings::FormatString(qz::strings::LoadString(id),
                                                 {std::to_string(width), std::to_string(height), file}));
}

bool CameraControl::LoadStoredParameters() {
  // The tables start as the image processing holds them, so a table a file lacks
  // keeps its curve.
  TableSet saved;
  mIsp.ExportTables(saved.Table(0), saved.Table(1), saved.Table(2));
  CameraParameterBlock block = mParams;
  std::string why;
  int status = mParameterBuilder.LoadParameterGroup(0, kSaveParameterGroup, mDeviceInfo, mConfigFolder, &block,
                                                    saved.Table(0), saved.Table(1), saved.Table(2), &why);
  TellRefusedFile(0, kSaveParameterGroup, why);
  // A file another type of camera wrote does not fit this one.
  if (status == CAMERA_STATUS_SUCCESS && block.mCameraType != mDeviceInfo.mCameraType) {
    TraceForeignFile(0, kSaveParameterGroup, block.mCameraType);
    status = CAMERA_STATUS_FAILED;
  }
  if (status != CAMERA_STATUS_SUCCESS) {
    // First start: the device's defaults.
    SetParameterDefaults(&mParams);
    for (int i = 0; i < 3; ++i) mParams.mImage.mWbGain[i] = mVersionInfo.mDefaultGain[i];
    // The version record's last word is the camera's default frame speed.
    mParams.mImage.mFrameSpeed = mVersionInfo.mInterfaceKind;
    mParams.mImage.mKeyMode = 0;
    mParams.mImage.mGroup = 0;
    return false;
  }
  const int32_t keyMode = block.mImage.mKeyMode;
  const int32_t group = block.mImage.mGroup;
  // The group the user chose last, over the stored set; a damaged or missing group
  // file leaves the stored set as it was.
  CameraParameterBlock groupBlock = block;
  TableSet groupTables = saved;
  status = mParameterBuilder.LoadParameterGroup(keyMode, group, mDeviceInfo, mConfigFolder, &groupBlock,
                                                groupTables.Table(0), groupTables.Table(1), groupTables.Table(2), &why);
  TellRefusedFile(keyMode, group, why);
  if (status == CAMERA_STATUS_SUCCESS && groupBlock.mCameraType != mDeviceInfo.mCameraType) {
    TraceForeignFile(keyMode, group, groupBlock.mCameraType);
    status = CAMERA_STATUS_FAILED;
  }
  if (status == CAMERA_STATUS_SUCCESS) {
    block = groupBlock;
    saved = std::move(groupTables);
    block.mImage.mKeyMode = keyMode;
    block.mImage.mGroup = group;
  } else {
    block.mImage.mKeyMode = std::max(keyMode, 0);
    block.mImage.mGroup = std::max(group, 0);
  }
  CheckLoadedParameters(&block);
  mParams = block;
  mIsp.ImportTables(saved.Table(0), saved.Table(1), saved.Table(2));
  return true;
}

int CameraControl::CommitParameters(const CameraParameterBlock& block, bool keepGroup,
                                    const uint16_t* const tables[3]) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  CloseStreamAndSave();
  const int32_t keyMode = mParams.mImage.mKeyMode;
  const int32_t group = mParams.mImage.mGroup;
  mParams = block;
  if (keepGroup) {
    mParams.mImage.mKeyMode = keyMode;
    mParams.mImage.mGroup = group;
  }
  if (tables != nullptr) mIsp.ImportTables(tables[0], tables[1], tables[2]);
  InitComponents();
  return ReopenStream(true);
}

int CameraControl::CameraSaveParameter(int32_t group) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  // The group is kept as given (the loader brings a group outside 0..3 back to 0);
  // groups 1 to 3 name their own files and every other value the first group's.
  mParams.mImage.mGroup = group;
  const int32_t fileGroup = (group >= 1 && group <= 3) ? group : 0;
  TableSet tables;
  mIsp.ExportTables(tables.Table(0), tables.Table(1), tables.Table(2));
  const int groupStatus =
      mParameterBuilder.SaveParameterGroup(mConfigFolder, &mParams, mParams.mImage.mKeyMode, fileGroup, mDeviceInfo,
                                           tables.Table(0), tables.Table(1), tables.Table(2));
  const int saveStatus = mParameterBuilder.SaveParameterGroup(mConfigFolder, &mParams, 0, kSaveParameterGroup,
                                                              mDeviceInfo, tables.Table(0), tables.Table(1),
                                                              tables.Table(2));
  return (groupStatus != CAMERA_STATUS_SUCCESS || saveStatus != CAMERA_STATUS_SUCCESS) ? CAMERA_STATUS_FAILED
                                                                                       : CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraLoadParameter(const char* path) {
  if (path == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(mStateLock);
  // Everything is read and checked apart from the camera; only a file that passes
  // every check changes it.
  TableSet tables;
  mIsp.ExportTables(tables.Table(0), tables.Table(1), tables.Table(2));
  CameraParameterBlock block = mParams;
  const int status =
      mParameterBuilder.ReadParameterFile(path, &block, tables.Table(0), tables.Table(1), tables.Table(2));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (block.mCameraType != mDeviceInfo.mCameraType) {
    DebugTraceA("CameraLoadParameter Fail!!!\n");
    return CAMERA_STATUS_PARAMETER_FILE_MISMATCH;
  }
  CheckLoadedParameters(&block);
  const uint16_t* const loaded[3] = {tables.Table(0), tables.Table(1), tables.Table(2)};
  return CommitParameters(block, /*keepGroup=*/true, loaded);
}

int CameraControl::CameraSetParameterGroup(int32_t group) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (group == kSaveParameterGroup) {
    // Factory defaults: the device's stored image settings and defaults.
    const int32_t keyMode = mParams.mImage.mKeyMode;
    const int32_t current = mParams.mImage.mGroup;
    mParameterBuilder.SetDefaultParameters(&mParams);
    int status = CameraGetCameraDevParam();
    if (status != CAMERA_STATUS_SUCCESS && status != CAMERA_STATUS_EEPROM_NOT_WRITTEN &&
        status != CAMERA_STATUS_DEVICE_PARAMS_MISSING) {
      DebugTraceA("CameraGetCameraDevParam err:%d\n", status);
      return CAMERA_STATUS_FAILED;
    }
    status = CameraGetCameraSensorParam();
    if (status != CAMERA_STATUS_SUCCESS) {
      DebugTraceA("CameraGetCameraSensorParam err:%d\n", status);
      return CAMERA_STATUS_FAILED;
    }
    mParams.mAeWindowShown = 0;
    mParams.mWbWindowShown = 0;
    mParams.mAeMeteringMode = 1;
    mParams.mWbSwitch = 1;
    if (!mCapability.mRawMediaTypes.empty()) mParams.mRawMediaType = mCapability.mRawMediaTypes.front().mMediaType;
    for (int i = 0; i < 3; ++i) mParams.mImage.mWbGain[i] = mVersionInfo.mDefaultGain[i];
    mParams.mImage.mFrameSpeed = mVersionInfo.mInterfaceKind;
    mParams.mFrameRingMode = 0;
    mParams.mImage.mDeadPixel = 1;
    mParams.mImage.mKeyMode = keyMode;
    mParams.mImage.mGroup = current;
    // A copy: closing the stream reads the device's exposure and gain back into the
    // parameters, and the defaults must win over them.
    const CameraParameterBlock defaults = mParams;
    return CommitParameters(defaults, /*keepGroup=*/false, nullptr);
  }
  TableSet tables;
  mIsp.ExportTables(tables.Table(0), tables.Table(1), tables.Table(2));
  CameraParameterBlock block = mParams;
  const int status = mParameterBuilder.LoadParameterGroup(mParams.mImage.mKeyMode, group, mDeviceInfo,
                                                                 mConfigFolder, &block, tables.Table(0),
                                                                 tables.Table(1), tables.Table(2));
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("load param failed.\n");
    return status;
  }
  block.mImage.mKeyMode = mParams.mImage.mKeyMode;
  block.mImage.mGroup = group;
  CheckLoadedParameters(&block);
  const uint16_t* const loaded[3] = {tables.Table(0), tables.Table(1), tables.Table(2)};
  return CommitParameters(block, /*keepGroup=*/false, loaded);
}

int CameraControl::CameraSetParameter(int32_t id, int32_t value) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  int status = CAMERA_STATUS_SUCCESS;
  switch (id) {
    case CAMERA_PARAM_CHANNEL_MASK:
      if (value == 0) return CAMERA_STATUS_BAD_ARGUMENT;
      return ReopenWith([&] { mParams.mChannelMask = value; });
    case CAMERA_PARAM_LENS_FOCUS:
    case CAMERA_PARAM_LENS_VALUE:
      status = SetExtParam(id, value);
      if (status == CAMERA_STATUS_SUCCESS) (id == CAMERA_PARAM_LENS_FOCUS ? mLensFocus : mLensValue) = value;
      return status;
    case CAMERA_PARAM_WDR:
      status = SetWdr(value);
      if (status == CAMERA_STATUS_SUCCESS) mParams.mImage.mWdr = static_cast<uint8_t>(value != 0 ? 1 : 0);
      return status;
    case CAMERA_PARAM_COOLER_ON:
      // The regulation starts from no power.
      if (value != 0) SetExtParam(CAMERA_PARAM_COOLER_LEVEL, 0);
      status = SetExtParam(CAMERA_PARAM_COOLER_ON, value);
      if (status == CAMERA_STATUS_SUCCESS) mParams.mCoolerOn = value != 0 ? 1 : 0;
      return status;
    case CAMERA_PARAM_COOLER_TARGET:
      mParams.mCoolerTarget = value;
      return SetExtParam(CAMERA_PARAM_COOLER_TARGET, value);
    default:
      return SetExtParam(id, value);
  }
}

int CameraControl::CameraGetParameter(int32_t id, int32_t* value) {
  if (value == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(mStateLock);
  switch (id) {
    case CAMERA_PARAM_CHANNEL_MASK: *value = mParams.mChannelMask; return CAMERA_STATUS_SUCCESS;
    case CAMERA_PARAM_LENS_FOCUS: *value = mLensFocus; return CAMERA_STATUS_SUCCESS;
    case CAMERA_PARAM_WDR: *value = mParams.mImage.mWdr; return CAMERA_STATUS_SUCCESS;
    case CAMERA_PARAM_LENS_VALUE: *value = mLensValue; return CAMERA_STATUS_SUCCESS;
    case CAMERA_PARAM_COOLER_TARGET: {
      int device = 0;
      const int status = GetExtParam(id, &device);
      // A device that cannot say reports the stored target, with its failure.
      *value = status == CAMERA_STATUS_SUCCESS ? device : mParams.mCoolerTarget;
      return status;
    }
    default: {
      int device = 0;
      const int status = GetExtParam(id, &device);
      if (status == CAMERA_STATUS_SUCCESS) *value = device;
      return status;
    }
  }
}
