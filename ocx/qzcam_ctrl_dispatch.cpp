// CQZCamCtrl's dispatch interface: names and argument checks from the type table,
// then one handler per DISPID that unpacks the arguments and packs the result.
#include <string>

#include "ocx/qzcam_ctrl.h"
#include "ocx/qzcam_ocx_typelib.h"
#include "platform/com/bstr_text.h"

using namespace qz::com;
using namespace qzocx;

namespace {

using Handler = void (*)(CQZCamCtrl& c, const DispParams& p, Variant* r);

// Pairs a DISPID with its handler. Invoke scans kMethods in order and runs the first row whose id
// matches.
struct MethodRow {
  DISPID id;
  Handler call;
};

// The host may pass no result slot. The method still runs, and its return value is then dropped.
void SetResult(Variant* r, Variant value) {
  if (r != nullptr) *r = std::move(value);
}

// The friendly name travels by reference; a name that is not text opens nothing.
bool OpenByNameArg(CQZCamCtrl& c, const Variant& arg) {
  // CameraInitEx2 takes a narrow C string, so the UTF-16 name is first converted to UTF-8. If the
  // argument is missing or the conversion fails, the result is false and the camera is never
  // touched.
  const std::u16string* name = arg.GetRefStr();
  std::string narrow;
  if (name == nullptr || !Utf16ToUtf8(*name, &narrow)) return false;
  return c.CameraInitEx2(narrow.c_str());
}

// Handlers read arguments by position through Arg(p, i). They use the getter that matches each
// parameter's type in the type table, and they run only after TableCheckInvoke has accepted the
// call. Methods with no return value leave the result slot as Invoke cleared it.
constexpr MethodRow kMethods[] = {
    {kDispAboutBox, [](CQZCamCtrl& c, const DispParams&, Variant*) { c.AboutBox(); }},
    {kDispCameraPlay, [](CQZCamCtrl& c, const DispParams&, Variant*) { c.CameraPlay(); }},
    {kDispCameraInit,
     [](CQZCamCtrl& c, const DispParams& p, Variant* r) { SetResult(r, Variant::Bool(c.CameraInit(Arg(p, 0).GetI4()))); }},
    {kDispCameraPause, [](CQZCamCtrl& c, const DispParams&, Variant*) { c.CameraPause(); }},
    {kDispCameraUnInit, [](CQZCamCtrl& c, const DispParams&, Variant*) { c.CameraUnInit(); }},
    {kDispCameraSetImageFormat,
     [](CQZCamCtrl& c, const DispParams& p, Variant* r) {
       // The control's status code comes back as a 32-bit integer in the result.
       SetResult(r, Variant::I4(c.CameraSetImageFormat(Arg(p, 0).GetI4())));
     }},
    {kDispCameraShowConfigPage, [](CQZCamCtrl& c, const DispParams&, Variant*) { c.CameraShowConfigPage(); }},
    {kDispCameraHideConfigPage, [](CQZCamCtrl& c, const DispParams&, Variant*) { c.CameraHideConfigPage(); }},
    {kDispCameraInitEx2,
     [](CQZCamCtrl& c, const DispParams& p, Variant* r) { SetResult(r, Variant::Bool(OpenByNameArg(c, Arg(p, 0)))); }},
    {kDispCameraSetTriggerMode,
     [](CQZCamCtrl& c, const DispParams& p, Variant* r) {
       SetResult(r, Variant::I4(c.CameraSetTriggerMode(Arg(p, 0).GetI4())));
     }},
    {kDispCameraGetTriggerMode,
     [](CQZCamCtrl& c, const DispParams&, Variant* r) { SetResult(r, Variant::I4(c.CameraGetTriggerMode())); }},
    {kDispCameraGetImageSize,
     [](CQZCamCtrl& c, const DispParams& p, Variant* r) {
       // Width and height arrive by reference, so the control writes the size straight into the
       // caller's variables. The status code is the result.
       SetResult(r, Variant::I4(c.CameraGetImageSize(Arg(p, 0).GetRefI4(), Arg(p, 1).GetRefI4())));
     }},
    {kDispCameraSaveBmp, [](CQZCamCtrl& c, const DispParams& p, Variant*) { c.CameraSaveBmp(Arg(p, 0).GetStr()); }},
    {kDispCameraSaveJpg, [](CQZCamCtrl& c, const DispParams& p, Variant*) { c.CameraSaveJpg(Arg(p, 0).GetStr()); }},
    {kDispCameraGetImage,
     [](CQZCamCtrl& c, const DispParams& p, Variant* r) {
       // The image address is returned as a 64-bit integer, so a pointer fits whole. Width and
       // height go out through the two reference arguments, and bpp is the requested depth.
       SetResult(r, Variant::I8(c.CameraGetImage(Arg(p, 0).GetRefI4(), Arg(p, 1).GetRefI4(), Arg(p, 2).GetI4())));
     }},
    {kDispCameraDisplayImage,
     [](CQZCamCtrl& c, const DispParams& p, Variant* r) {
       // The arguments are the buffer address (64-bit), then width, height and bpp, in the type
       // table's order.
       SetResult(r, Variant::I4(c.CameraDisplayImage(Arg(p, 0).GetI8(), Arg(p, 1).GetI4(), Arg(p, 2).GetI4(),
                                                     Arg(p, 3).GetI4())));
     }},
    {kDispCameraGetImageFormat,
     [](CQZCamCtrl& c, const DispParams&, Variant* r) { SetResult(r, Variant::I4(c.CameraGetImageFormat())); }},
    {kDispCameraSoftTrigger,
     [](CQZCamCtrl& c, const DispParams&, Variant* r) { SetResult(r, Variant::I4(c.CameraSoftTrigger())); }},
    {kDispCameraInitEx,
     [](CQZCamCtrl& c, const DispParams& p, Variant* r) { SetResult(r, Variant::Bool(c.CameraInitEx(Arg(p, 0).GetI4()))); }},
};
// The type table in qzcam_ocx_typelib.cpp also asserts 19 methods. A method added to one table
// needs a matching row in the other, or its DISPID passes the checks but finds no handler.
static_assert(std::size(kMethods) == 19);

}  // namespace

// The control exposes exactly one type info, its dispatch interface.
HRESULT CQZCamCtrl::GetTypeInfoCount(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

// *out is set to null before the index check, so a failed call never leaves a stale pointer. Index
// 0 is the only valid index.
HRESULT CQZCamCtrl::GetTypeInfo(uint32_t index, const TypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
  *out = &kDQZCamOCX;
  return S_OK;
}

// Names are resolved against the same static table that Invoke checks calls against.
HRESULT CQZCamCtrl::GetIDsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids) {
  return TableGetIDsOfNames(kDQZCamOCX, names, count, ids);
}

// The call is first checked against the type table, then the result is cleared, then the matching
// handler runs. A DISPID that passes the check but has no row in kMethods returns
// DISP_E_MEMBERNOTFOUND.
HRESULT CQZCamCtrl::Invoke(DISPID id, uint16_t flags, DispParams* params, Variant* result, uint32_t* argErr) {
  const FuncDesc* func = nullptr;
  if (const HRESULT hr = TableCheckInvoke(kDQZCamOCX, id, flags, params, &func, argErr); Failed(hr)) return hr;
  // Clearing first means a method without a return value hands back an empty variant, not whatever
  // the caller left in the slot.
  if (result != nullptr) result->Clear();
  for (const MethodRow& row : kMethods) {
    if (row.id == id) {
      row.call(*this, *params, result);
      return S_OK;
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}
