/*
 * Holds the control's type library as constant tables: parameter lists, one FuncDesc row per
 * dispatch method, the dispatch and event interfaces, and the one class that carries them. The
 * dispatch code resolves names and checks calls against kDQZCamOCX. The factory's registration
 * reads the library's identifier and version from kQZCamOCXLib.
 */
#include "ocx/qzcam_ocx_typelib.h"

#include "platform/com/guids.h"
#include "platform/com/variant.h"

namespace qzocx {

namespace {

using namespace qz::com;

// Out parameters are 32-bit integers passed by reference, so the control can write values back.
constexpr uint16_t kRefI4 = VT_I4 | VT_BYREF;

// Each parameter list gives names and types in call order. The handlers read arguments by the same
// positions.
constexpr ParamDesc kDeviceIndex[] = {{"iDeviceIndex", VT_I4}};
constexpr ParamDesc kFormat[] = {{"iFormat", VT_I4}};
// The friendly name arrives by reference, as the control has always taken it.
constexpr ParamDesc kFriendlyName[] = {{"pFriendlyName", VT_BSTR | VT_BYREF}};
constexpr ParamDesc kMode[] = {{"iMode", VT_I4}};
// Width and height are both out parameters, filled in by the control.
constexpr ParamDesc kSize[] = {{"pWidth", kRefI4}, {"pHeight", kRefI4}};
constexpr ParamDesc kFileName[] = {{"sFileName", VT_BSTR}};
constexpr ParamDesc kGetImage[] = {{"pWidth", kRefI4}, {"pHeight", kRefI4}, {"bpp", VT_I4}};
// Image addresses are 64-bit integers: a 32-bit one cannot hold a pointer here.
constexpr ParamDesc kDisplayImage[] = {
    {"BufferAddr", VT_I8}, {"ImageWdith", VT_I4}, {"ImageHeight", VT_I4}, {"bpp", VT_I4}};

// The DISPIDs here must match the handler rows in qzcam_ctrl_dispatch.cpp. The return types must
// match what each handler packs: VT_EMPTY for methods that return nothing, VT_I8 for the image
// address.
constexpr FuncDesc kMethods[] = {
    {kDispAboutBox, "AboutBox", VT_EMPTY, {}},
    {kDispCameraPlay, "CameraPlay", VT_EMPTY, {}},
    {kDispCameraInit, "CameraInit", VT_BOOL, kDeviceIndex},
    {kDispCameraPause, "CameraPause", VT_EMPTY, {}},
    {kDispCameraUnInit, "CameraUnInit", VT_EMPTY, {}},
    {kDispCameraSetImageFormat, "CameraSetImageFormat", VT_I4, kFormat},
    {kDispCameraShowConfigPage, "CameraShowConfigPage", VT_EMPTY, {}},
    {kDispCameraHideConfigPage, "CameraHideConfigPage", VT_EMPTY, {}},
    {kDispCameraInitEx2, "CameraInitEx2", VT_BOOL, kFriendlyName},
    {kDispCameraSetTriggerMode, "CameraSetTriggerMode", VT_I4, kMode},
    {kDispCameraGetTriggerMode, "CameraGetTriggerMode", VT_I4, {}},
    {kDispCameraGetImageSize, "CameraGetImageSize", VT_I4, kSize},
    {kDispCameraSaveBmp, "CameraSaveBmp", VT_EMPTY, kFileName},
    {kDispCameraSaveJpg, "CameraSaveJpg", VT_EMPTY, kFileName},
    {kDispCameraGetImage, "CameraGetImage", VT_I8, kGetImage},
    {kDispCameraDisplayImage, "CameraDisplayImage", VT_I4, kDisplayImage},
    {kDispCameraGetImageFormat, "CameraGetImageFormat", VT_I4, {}},
    {kDispCameraSoftTrigger, "CameraSoftTrigger", VT_I4, {}},
    {kDispCameraInitEx, "CameraInitEx", VT_BOOL, kDeviceIndex},
};
static_assert(std::size(kMethods) == 19);

// The library lists both interfaces, including the event interface, which has no methods.
constexpr const TypeInfo* kInterfaces[] = {&kDQZCamOCX, &kDQZCamOCXEvents};
// The one class ties CLSID_QZCamCtrl to its dispatch interface and its event interface.
constexpr CoClassDesc kClasses[] = {{CLSID_QZCamCtrl, "QZCamOCX", &kDQZCamOCX, &kDQZCamOCXEvents}};

}  // namespace

// The methods table here is the same one the dispatch code checks calls against.
const TypeInfo kDQZCamOCX{DIID__DQZCamOCX, "_DQZCamOCX", kMethods, false};
const TypeInfo kDQZCamOCXEvents{DIID__DQZCamOCXEvents, "_DQZCamOCXEvents", {}, true};
// Version 1.0 here is the version the control class's registry entries record.
const TypeLibInfo kQZCamOCXLib{LIBID_QZCamOCXLib, "QZCamOCXLib", "QZCamOCX ActiveX Control module", 1, 0,
                                   kInterfaces, kClasses};

}  // namespace qzocx
