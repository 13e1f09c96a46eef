/*
 * Performs the table-driven checks of the dispatch interface for objects that describe their
 * members in a TypeInfo. TableGetIDsOfNames maps a member name and its parameter names to a DISPID
 * and parameter positions. TableCheckInvoke checks a call's DISPID, flags, argument count and
 * argument types, and hands back the member for the object to run.
 */
#include "platform/com/dispatch.h"

#include <string_view>

namespace qz::com {

HRESULT TableGetIDsOfNames(const TypeInfo& type, const char16_t* const* names, uint32_t count, DISPID* ids) {
  if (names == nullptr || ids == nullptr) return E_POINTER;
  if (count == 0) return E_INVALIDARG;
  for (uint32_t i = 0; i < count; ++i) {
    // Every name is checked before any id is written.
    if (names[i] == nullptr) return E_POINTER;
  }
  HRESULT hr = S_OK;
  const FuncDesc* func = FindFuncByName(type, names[0]);
  ids[0] = func != nullptr ? func->id : DISPID_UNKNOWN;
  if (func == nullptr) hr = DISP_E_UNKNOWNNAME;
  for (uint32_t i = 1; i < count; ++i) {
    // With an unknown member every parameter gets -1; otherwise known parameters keep their
    // positions even when another name is unknown.
    const int index = func != nullptr ? FindParamByName(*func, names[i]) : -1;
    ids[i] = index;
    if (index < 0) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT TableCheckInvoke(const TypeInfo& type, DISPID id, uint16_t flags, const DispParams* params,
                         const FuncDesc** func, uint32_t* argErr) {
  if (func == nullptr) return E_POINTER;
  *func = nullptr;
  const FuncDesc* f = FindFunc(type, id);
  // The flags must include DISPATCH_METHOD; a property get alone is not found.
  if (f == nullptr || (flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  if (params == nullptr) return E_POINTER;
  if (params->namedCount != 0) return DISP_E_NONAMEDARGS;
  if (params->count != f->params.size()) return DISP_E_BADPARAMCOUNT;
  if (params->count != 0 && params->args == nullptr) return E_POINTER;
  // i runs in declaration order; Arg maps it to args index count - 1 - i.
  for (uint32_t i = 0; i < params->count; ++i) {
    // Types must match exactly: nothing is narrowed or widened, so an address can
    // never arrive through a 32-bit integer.
    if (Arg(*params, i).Type() != f->params[i].vt) {
      // Reported as an args index: with count 3, a mismatch at parameter 0 gives 2.
      if (argErr != nullptr) *argErr = params->count - 1 - i;
      return DISP_E_TYPEMISMATCH;
    }
  }
  *func = f;
  return S_OK;
}

}  // namespace qz::com
