#pragma once
// QZCameraDLL: the camera SDK library both desktop programs stream through. The
// programs bind it by ordinal: QZCameraGetProc(ordinal) returns the function of
// that ordinal (null for an ordinal the library does not have) and a program
// casts it to the type below. Results are camera status codes (0 success).
//
// A camera is an integer handle, 1 or above while open; -1 means none, and 0 is
// never handed out (the programs close only handles outside {-1, 0}). Callers
// zero each record before a call: DeviceInfo (600 bytes), CameraInfo (840),
// FrameHead (40), GigeNetInfo (170), CameraFrameStatistic (12).
#include <cstddef>
#include <cstdint>

#include "camera/device_records.h"
#include "camera/gige/gige_net_info.h"
#include "camera/media_types.h"
#include "control/camera_info.h"
#include "control/snapshot_pixels.h"  // CameraFileType: 1 JPEG, 2 BMP, 4 raw, 8 PNG
#include "sensors/sensor_records.h"

// Frame counts of an open camera: frames handed to the program, frames the
// camera delivered into its frame pool, frames lost on the way.
struct CameraFrameStatistic {
  uint32_t mHandedOut;  // +0
  uint32_t mCaptured;   // +4
  uint32_t mLost;       // +8
};
static_assert(sizeof(CameraFrameStatistic) == 12);
static_assert(offsetof(CameraFrameStatistic, mCaptured) == 4);

constexpr int kNoCameraHandle = -1;
// Texts of 114 and 116, terminator included.
constexpr size_t kFriendlyNameTextBytes = 64;
constexpr size_t kSdkVersionTextBytes = 32;
// The largest AVI file a recording writes before 170 asks for a new one.
constexpr uint64_t kRecordFileLimit = 2ull << 30;

// The ordinals and the function type of each.
enum QzCameraOrdinal : int {
  kOrdCameraEnumerateDevice = 1,
  kOrdCameraDevInit = 2,
  kOrdCameraDevInitBySn = 5,
  kOrdCameraDevUnInit = 6,
  kOrdCameraGetDeviceInfo = 7,
  kOrdCameraDrawOverlay = 16,
  kOrdCameraGetRawFrame = 20,
  kOrdCameraGetFrameData = 21,
  kOrdCameraReleaseRawFrame = 22,
  kOrdCameraProcessFrame = 23,
  kOrdCameraPause = 27,
  kOrdCameraPlay = 28,
  kOrdCameraSetAeState = 32,
  kOrdCameraGetAeState = 33,
  kOrdCameraOneShotWb = 59,
  kOrdCameraGetFrameSpeed = 80,
  kOrdCameraGetImageSize = 86,
  kOrdCameraSetIspOutFormat = 90,
  kOrdCameraGetFrameStatistic = 92,
  kOrdCameraSaveImage = 93,
  kOrdCameraGetTriggerMode = 101,
  kOrdCameraSoftTrigger = 102,
  kOrdCameraGetFriendlyName = 114,
  kOrdCameraGetSdkVersion = 116,
  kOrdCameraGetCameraInfo = 121,
  kOrdCameraShowConfigDialog = 122,
  kOrdCameraSetConfigPages = 123,
  kOrdCameraCreateConfigDialog = 124,
  kOrdCameraGetGigeNetConfig = 160,
  kOrdCameraSetGigeNetConfig = 161,
  kOrdCameraGetPacketSize = 162,
  kOrdCameraStartRecord = 169,
  kOrdCameraRecordFrame = 170,
  kOrdCameraStopRecord = 171,
  kOrdCameraGetParameter = 175,
  kOrdCameraSetParameter = 176,
};

extern "C" {
using CameraEnumerateDeviceFn = int (*)(int* count);
using CameraDevInitFn = int (*)(int* handle, int index);
using CameraDevInitBySnFn = int (*)(int* handle, const char* serialNumber);
using CameraDevUnInitFn = int (*)(int handle);
using CameraGetDeviceInfoFn = int (*)(int index, DeviceInfo* info);
using CameraDrawOverlayFn = int (*)(int handle, uint8_t* image, FrameHead* head);
using CameraGetRawFrameFn = int (*)(int handle, void** frame, int waitMs);
using CameraGetFrameDataFn = uint8_t* (*)(int handle, void* frame, FrameHead* head);
using CameraReleaseRawFrameFn = int (*)(int handle, void* frame);
// out holds at least width x height x 4 bytes of the head passed in.
using CameraProcessFrameFn = int (*)(int handle, FrameHead* head, uint8_t* pixels, uint8_t* out);
using CameraPauseFn = int (*)(int handle);
using CameraPlayFn = int (*)(int handle);
using CameraSetAeStateFn = int (*)(int handle, int on);
using CameraGetAeStateFn = int (*)(int handle, int* on);
using CameraOneShotWbFn = int (*)(int handle);
using CameraGetFrameSpeedFn = int (*)(int handle, int* speed);
using CameraGetImageSizeFn = int (*)(int handle, int* width, int* height);
using CameraSetIspOutFormatFn = int (*)(int handle, uint32_t mediaType);
using CameraGetFrameStatisticFn = int (*)(int handle, CameraFrameStatistic* statistic);
using CameraSaveImageFn = int (*)(int handle, const char* pathWithoutExtension, uint8_t* image, FrameHead* head,
                                  int fileType, int quality);
using CameraGetTriggerModeFn = int (*)(int handle, int* mode);
using CameraSoftTriggerFn = int (*)(int handle);
// Writes at most kFriendlyNameTextBytes bytes, terminator included.
using CameraGetFriendlyNameFn = int (*)(int handle, char* text);
// Writes at most kSdkVersionTextBytes bytes, terminator included.
using CameraGetSdkVersionFn = int (*)(char* text);
using CameraGetCameraInfoFn = int (*)(int handle, CameraInfo* info);
using CameraShowConfigDialogFn = int (*)(int handle, int show);
using CameraSetConfigPagesFn = int (*)(int handle, int pageMask, int firstPage);
using CameraCreateConfigDialogFn = int (*)(int handle);
using CameraGetGigeNetConfigFn = int (*)(const char* serialNumber, GigeNetInfo* info);
using CameraSetGigeNetConfigFn = int (*)(const char* serialNumber, GigeNetInfo* info);
using CameraGetPacketSizeFn = int (*)(int handle, int* bytes);
using CameraStartRecordFn = int (*)(int handle, const char* aviPath, int format, int quality, int fps);
using CameraRecordFrameFn = int (*)(int handle, uint8_t* image, FrameHead* head);
using CameraStopRecordFn = int (*)(int handle);
using CameraGetParameterFn = int (*)(int handle, int id, int* value);
using CameraSetParameterFn = int (*)(int handle, int id, int value);

// The library's one export.
void* QZCameraGetProc(int ordinal);
using QZCameraGetProcFn = void* (*)(int ordinal);
}
