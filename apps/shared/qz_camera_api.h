#pragma once
// QzCameraApi: the camera SDK library's functions as both programs call them,
// bound once at start by ordinal. A library that lacks an ordinal fails the
// start with a message naming it, instead of a crash at the first call.
#include <string>

#include "apps/qzcameradll/qz_camera_dll.h"

namespace qz::app {

constexpr const char* kQzCameraDllName = "libQZCameraDLL.so";

struct QzCameraApi {
  CameraEnumerateDeviceFn CameraEnumerateDevice = nullptr;
  CameraDevInitFn CameraDevInit = nullptr;
  CameraDevInitBySnFn CameraDevInitBySn = nullptr;
  CameraDevUnInitFn CameraDevUnInit = nullptr;
  CameraGetDeviceInfoFn CameraGetDeviceInfo = nullptr;
  CameraDrawOverlayFn CameraDrawOverlay = nullptr;
  CameraGetRawFrameFn CameraGetRawFrame = nullptr;
  CameraGetFrameDataFn CameraGetFrameData = nullptr;
  CameraReleaseRawFrameFn CameraReleaseRawFrame = nullptr;
  CameraProcessFrameFn CameraProcessFrame = nullptr;
  CameraPauseFn CameraPause = nullptr;
  CameraPlayFn CameraPlay = nullptr;
  CameraSetAeStateFn CameraSetAeState = nullptr;
  CameraGetAeStateFn CameraGetAeState = nullptr;
  CameraOneShotWbFn CameraOneShotWb = nullptr;
  CameraGetFrameSpeedFn CameraGetFrameSpeed = nullptr;
  CameraGetImageSizeFn CameraGetImageSize = nullptr;
  CameraSetIspOutFormatFn CameraSetIspOutFormat = nullptr;
  CameraGetFrameStatisticFn CameraGetFrameStatistic = nullptr;
  CameraSaveImageFn CameraSaveImage = nullptr;
  CameraGetTriggerModeFn CameraGetTriggerMode = nullptr;
  CameraSoftTriggerFn CameraSoftTrigger = nullptr;
  CameraGetFriendlyNameFn CameraGetFriendlyName = nullptr;
  CameraGetSdkVersionFn CameraGetSdkVersion = nullptr;
  CameraGetCameraInfoFn CameraGetCameraInfo = nullptr;
  CameraShowConfigDialogFn CameraShowConfigDialog = nullptr;
  CameraSetConfigPagesFn CameraSetConfigPages = nullptr;
  CameraCreateConfigDialogFn CameraCreateConfigDialog = nullptr;
  CameraGetGigeNetConfigFn CameraGetGigeNetConfig = nullptr;
  CameraSetGigeNetConfigFn CameraSetGigeNetConfig = nullptr;
  CameraGetPacketSizeFn CameraGetPacketSize = nullptr;
  CameraStartRecordFn CameraStartRecord = nullptr;
  CameraRecordFrameFn CameraRecordFrame = nullptr;
  CameraStopRecordFn CameraStopRecord = nullptr;
  CameraGetParameterFn CameraGetParameter = nullptr;
  CameraSetParameterFn CameraSetParameter = nullptr;
};

// Fills every member through getProc. False when an ordinal is missing: *api is
// then left as it was and *message says which, e.g. "The camera library has no
// function 169 (CameraStartRecord)".
bool BindQzCameraApi(QZCameraGetProcFn getProc, QzCameraApi* api, std::string* message);

// Loads the library (by name, from the program's search path) and binds it. The
// library stays loaded for the life of the process.
bool LoadQzCameraApi(QzCameraApi* api, std::string* message, const char* library = kQzCameraDllName);

}  // namespace qz::app
