#pragma once
// The type library QZCamOCXLib 1.0 as a static table: the control's dispatch
// interface _DQZCamOCX with its 19 methods and their DISPIDs, the empty event
// interface _DQZCamOCXEvents, and the control class that carries them.
#include "platform/com/type_info.h"

namespace qzocx {

// DISPIDs of _DQZCamOCX.
enum QZCamDispId : qz::com::DISPID {
  kDispAboutBox = qz::com::DISPID_ABOUTBOX,  // -552
  kDispCameraPlay = 1,
  kDispCameraInit = 2,
  kDispCameraPause = 3,
  kDispCameraUnInit = 4,
  kDispCameraSetImageFormat = 5,
  kDispCameraShowConfigPage = 6,
  kDispCameraHideConfigPage = 7,
  kDispCameraInitEx2 = 8,
  kDispCameraSetTriggerMode = 9,
  kDispCameraGetTriggerMode = 10,
  kDispCameraGetImageSize = 11,
  kDispCameraSaveBmp = 12,
  kDispCameraSaveJpg = 13,
  kDispCameraGetImage = 14,
  kDispCameraDisplayImage = 15,
  kDispCameraGetImageFormat = 16,
  kDispCameraSoftTrigger = 17,
  kDispCameraInitEx = 18,
};

extern const qz::com::TypeInfo kDQZCamOCX;
extern const qz::com::TypeInfo kDQZCamOCXEvents;
extern const qz::com::TypeLibInfo kQZCamOCXLib;

}  // namespace qzocx
