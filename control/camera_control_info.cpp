// CameraControl: what the camera reports about itself (the information record and
// the firmware version text), the cross lines drawn over its image, and its
// configuration dialog.
#include <cstdio>
#include <cstring>

#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/config_dialog_provider.h"

int CameraControl::CameraGetCameraInfo(CameraInfo* out) {
  if (out == nullptr) return CAMERA_STATUS_SUCCESS;
  std::lock_guard<CameraStateLock> lock(mStateLock);
  std::memset(out, 0, sizeof(*out));
  std::memcpy(out->mDevice, &mDeviceInfo, kCameraInfoDeviceBytes);
  out->mOpened = 1;
  out->mImage = mParams.mImage;
  ImageSettingBlock& image = out->mImage;
  CameraGetAeWindow(&image.mAeWindow.mLeft, &image.mAeWindow.mTop, &image.mAeWindow.mWidth,
                    &image.mAeWindow.mHeight);
  CameraGetWbWindow(&image.mWbWindow.mLeft, &image.mWbWindow.mTop, &image.mWbWindow.mWidth,
                    &image.mWbWindow.mHeight);
  CameraGetAeExposureRange(&image.mAeExposureMin, &image.mAeExposureMax);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetCrossLine(int32_t index, int32_t x, int32_t y, uint32_t colour, uint8_t shown) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (index < 0 || index >= kCrossLineCount) return CAMERA_STATUS_BAD_ARGUMENT;
  CrossLineSetting& line = mParams.mCrossLines[index];
  line.mShown = shown;
  if (shown != 0) {
    line.mX = x;
    line.mY = y;
    line.mColour = colour;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraGetCrossLine(CameraControl* handle, int32_t index, int32_t* x, int32_t* y, uint32_t* colour,
                                      uint8_t* shown) {
  if (handle == nullptr || index < 0 || index >= kCrossLineCount) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(handle->mStateLock);
  const CrossLineSetting& line = handle->mParams.mCrossLines[index];
  if (x != nullptr) *x = line.mX;
  if (y != nullptr) *y = line.mY;
  if (colour != nullptr) *colour = line.mColour;
  if (shown != nullptr) *shown = line.mShown != 0 ? 1 : 0;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraGetFirmwareVersion(CameraControl* handle, char text[32]) {
  if (handle == nullptr || text == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(handle->mStateLock);
  // Four 4-bit fields of the stored 16-bit version word.
  const unsigned v = static_cast<uint16_t>(handle->mPropertyConfig.mVersionWord);
  std::snprintf(text, 32, "V%u.%u.%u.%u", v >> 12, (v >> 8) & 15u, (v >> 4) & 15u, v & 15u);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraShowConfigDialog(uint8_t show) {
  ConfigDialogProvider* provider = GetConfigDialogProvider();
  if (provider == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  int32_t pageMask = 0, firstPage = 0;
  void* parent = nullptr;
  {
    std::lock_guard<CameraStateLock> lock(mStateLock);
    pageMask = mPageMask;
    firstPage = mFirstPage;
    parent = mDialogParent;
  }
  // The dialog's pages call back into this camera's API, which takes the state lock
  // on its own; the provider is called without it.
  return provider->ShowConfigDialog(*this, show != 0, pageMask, firstPage, parent);
}
