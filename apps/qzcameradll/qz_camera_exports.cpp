// The library's entry points by ordinal. Each is a plain function over the
// process's QzCameraSdk; QZCameraGetProc walks the table below.
#include <cstddef>

#include "apps/qzcameradll/qz_camera_dll.h"
#include "apps/qzcameradll/qz_camera_sdk.h"

namespace {

// Every forwarder reaches the one process-wide QzCameraSdk through here; the first call from any
// of them builds it with the manager from WQCameraMgr::GetCameraMgr.
QzCameraSdk& Sdk() { return QzCameraSdk::Instance(); }

// Each forwarder passes its arguments through unchanged and returns the SDK's status, so argument
// checks, the -1 written on a failed open and the lookup of the handle all happen in QzCameraSdk,
// where a handle that is not open comes back as a bad-argument status.
int EnumerateDevice(int* count) { return Sdk().EnumerateDevice(count); }
int DevInit(int* handle, int index) { return Sdk().DevInit(handle, index); }
int DevInitBySn(int* handle, const char* serialNumber) { return Sdk().DevInitBySn(handle, serialNumber); }
int DevUnInit(int handle) { return Sdk().DevUnInit(handle); }
int GetDeviceInfo(int index, DeviceInfo* info) { return Sdk().GetDeviceInfo(index, info); }
int DrawOverlay(int handle, uint8_t* image, FrameHead* head) { return Sdk().DrawOverlay(handle, image, head); }
// The pointer written to frame is the address the SDK records as lent; ordinals 21 and 22 accept
// only a pointer still in that record, so a program passes it back unchanged and gives each frame
// back once.
int GetRawFrame(int handle, void** frame, int waitMs) { return Sdk().GetRawFrame(handle, frame, waitMs); }
uint8_t* GetFrameData(int handle, void* frame, FrameHead* head) { return Sdk().GetFrameData(handle, frame, head); }
int ReleaseRawFrame(int handle, void* frame) { return Sdk().ReleaseRawFrame(handle, frame); }
int ProcessFrame(int handle, FrameHead* head, uint8_t* pixels, uint8_t* out) {
  return Sdk().ProcessFrame(handle, head, pixels, out);
}
int Pause(int handle) { return Sdk().Pause(handle); }
int Play(int handle) { return Sdk().Play(handle); }
int SetAeState(int handle, int on) { return Sdk().SetAeState(handle, on); }
int GetAeState(int handle, int* on) { return Sdk().GetAeState(handle, on); }
int OneShotWb(int handle) { return Sdk().OneShotWb(handle); }
int GetFrameSpeed(int handle, int* speed) { return Sdk().GetFrameSpeed(handle, speed); }
int GetImageSize(int handle, int* width, int* height) { return Sdk().GetImageSize(handle, width, height); }
int SetIspOutFormat(int handle, uint32_t mediaType) { return Sdk().SetIspOutFormat(handle, mediaType); }
int GetFrameStatistic(int handle, CameraFrameStatistic* statistic) {
  return Sdk().GetFrameStatistic(handle, statistic);
}
int SaveImage(int handle, const char* path, uint8_t* image, FrameHead* head, int fileType, int quality) {
  return Sdk().SaveImage(handle, path, image, head, fileType, quality);
}
int GetTriggerMode(int handle, int* mode) { return Sdk().GetTriggerMode(handle, mode); }
int SoftTrigger(int handle) { return Sdk().SoftTrigger(handle); }
int GetFriendlyName(int handle, char* text) { return Sdk().GetFriendlyName(handle, text); }
// Calls the static member directly, so reading the version text needs no open camera and does not
// build the process-wide SDK object.
int GetSdkVersion(char* text) { return QzCameraSdk::GetSdkVersion(text); }
int GetCameraInfo(int handle, CameraInfo* info) { return Sdk().GetCameraInfo(handle, info); }
int ShowConfigDialog(int handle, int show) { return Sdk().ShowConfigDialog(handle, show); }
int SetConfigPages(int handle, int pageMask, int firstPage) {
  return Sdk().SetConfigPages(handle, pageMask, firstPage);
}
int CreateConfigDialog(int handle) { return Sdk().CreateConfigDialog(handle); }
int GetGigeNetConfig(const char* serialNumber, GigeNetInfo* info) { return Sdk().GetGigeNetConfig(serialNumber, info); }
int SetGigeNetConfig(const char* serialNumber, GigeNetInfo* info) { return Sdk().SetGigeNetConfig(serialNumber, info); }
int GetPacketSize(int handle, int* bytes) { return Sdk().GetPacketSize(handle, bytes); }
int StartRecord(int handle, const char* path, int format, int quality, int fps) {
  return Sdk().StartRecord(handle, path, format, quality, fps);
}
int RecordFrame(int handle, uint8_t* image, FrameHead* head) { return Sdk().RecordFrame(handle, image, head); }
int StopRecord(int handle) { return Sdk().StopRecord(handle); }
int GetParameter(int handle, int id, int* value) { return Sdk().GetParameter(handle, id, value); }
int SetParameter(int handle, int id, int value) { return Sdk().SetParameter(handle, id, value); }

// Checks at compile time that each function has the type its ordinal promises.
template <typename Fn>
void* Proc(Fn fn) {
  // The explicit Fn argument at each use converts the function to that pointer type before the
  // cast, so a forwarder whose parameters or result differ from its ordinal's type in
  // qz_camera_dll.h fails to compile instead of being handed out with the wrong type.
  return reinterpret_cast<void*>(fn);
}

// One row of the export table: an ordinal from QzCameraOrdinal and its forwarder, already erased
// to void* so that rows of different function types share one array.
struct Export {
  int ordinal;
  void* proc;
};

// The lookup returns the first row with a matching ordinal, and each ordinal appears in one row
// only. Adding an entry point takes a forwarder, an enum value, a function type in the header and
// a row here; without the row the program gets null for that ordinal.
const Export kExports[] = {
    {kOrdCameraEnumerateDevice, Proc<CameraEnumerateDeviceFn>(&EnumerateDevice)},
    {kOrdCameraDevInit, Proc<CameraDevInitFn>(&DevInit)},
    {kOrdCameraDevInitBySn, Proc<CameraDevInitBySnFn>(&DevInitBySn)},
    {kOrdCameraDevUnInit, Proc<CameraDevUnInitFn>(&DevUnInit)},
    {kOrdCameraGetDeviceInfo, Proc<CameraGetDeviceInfoFn>(&GetDeviceInfo)},
    {kOrdCameraDrawOverlay, Proc<CameraDrawOverlayFn>(&DrawOverlay)},
    {kOrdCameraGetRawFrame, Proc<CameraGetRawFrameFn>(&GetRawFrame)},
    {kOrdCameraGetFrameData, Proc<CameraGetFrameDataFn>(&GetFrameData)},
    {kOrdCameraReleaseRawFrame, Proc<CameraReleaseRawFrameFn>(&ReleaseRawFrame)},
    {kOrdCameraProcessFrame, Proc<CameraProcessFrameFn>(&ProcessFrame)},
    {kOrdCameraPause, Proc<CameraPauseFn>(&Pause)},
    {kOrdCameraPlay, Proc<CameraPlayFn>(&Play)},
    {kOrdCameraSetAeState, Proc<CameraSetAeStateFn>(&SetAeState)},
    {kOrdCameraGetAeState, Proc<CameraGetAeStateFn>(&GetAeState)},
    {kOrdCameraOneShotWb, Proc<CameraOneShotWbFn>(&OneShotWb)},
    {kOrdCameraGetFrameSpeed, Proc<CameraGetFrameSpeedFn>(&GetFrameSpeed)},
    {kOrdCameraGetImageSize, Proc<CameraGetImageSizeFn>(&GetImageSize)},
    {kOrdCameraSetIspOutFormat, Proc<CameraSetIspOutFormatFn>(&SetIspOutFormat)},
    {kOrdCameraGetFrameStatistic, Proc<CameraGetFrameStatisticFn>(&GetFrameStatistic)},
    {kOrdCameraSaveImage, Proc<CameraSaveImageFn>(&SaveImage)},
    {kOrdCameraGetTriggerMode, Proc<CameraGetTriggerModeFn>(&GetTriggerMode)},
    {kOrdCameraSoftTrigger, Proc<CameraSoftTriggerFn>(&SoftTrigger)},
    {kOrdCameraGetFriendlyName, Proc<CameraGetFriendlyNameFn>(&GetFriendlyName)},
    {kOrdCameraGetSdkVersion, Proc<CameraGetSdkVersionFn>(&GetSdkVersion)},
    {kOrdCameraGetCameraInfo, Proc<CameraGetCameraInfoFn>(&GetCameraInfo)},
    {kOrdCameraShowConfigDialog, Proc<CameraShowConfigDialogFn>(&ShowConfigDialog)},
    {kOrdCameraSetConfigPages, Proc<CameraSetConfigPagesFn>(&SetConfigPages)},
    {kOrdCameraCreateConfigDialog, Proc<CameraCreateConfigDialogFn>(&CreateConfigDialog)},
    {kOrdCameraGetGigeNetConfig, Proc<CameraGetGigeNetConfigFn>(&GetGigeNetConfig)},
    {kOrdCameraSetGigeNetConfig, Proc<CameraSetGigeNetConfigFn>(&SetGigeNetConfig)},
    {kOrdCameraGetPacketSize, Proc<CameraGetPacketSizeFn>(&GetPacketSize)},
    {kOrdCameraStartRecord, Proc<CameraStartRecordFn>(&StartRecord)},
    {kOrdCameraRecordFrame, Proc<CameraRecordFrameFn>(&RecordFrame)},
    {kOrdCameraStopRecord, Proc<CameraStopRecordFn>(&StopRecord)},
    {kOrdCameraGetParameter, Proc<CameraGetParameterFn>(&GetParameter)},
    {kOrdCameraSetParameter, Proc<CameraSetParameterFn>(&SetParameter)},
};

}  // namespace

// Walks the 36 rows in order; it takes no lock and touches no camera or SDK object, so a program
// may resolve all its ordinals before opening anything.
extern "C" __attribute__((visibility("default"))) void* QZCameraGetProc(int ordinal) {
  for (const Export& e : kExports) {
    if (e.ordinal == ordinal) return e.proc;
  }
  // An ordinal outside the table, such as 0, 3 or 4, comes back as null, and the program has to
  // check for that before casting and calling.
  return nullptr;
}
