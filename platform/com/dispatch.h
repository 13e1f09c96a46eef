#pragma once
// The dispatch interface: members called by DISPID with their arguments in
// variants, so a host that knows only the type information (or only the member
// names) can call them.
#include <cstdint>

#include "platform/com/type_info.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace qz::com {

// Arguments of one call. As in automation, args holds them last first: args[0] is
// the member's last parameter.
struct DispParams {
  Variant* args = nullptr;
  uint32_t count = 0;
  const DISPID* namedArgs = nullptr;  // named arguments are not taken
  uint32_t namedCount = 0;
};

class IDispatch : public IUnknown {
 public:
  // How many type descriptions the object offers (0 or 1).
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  // The object's dispatch interface: S_OK, TYPE_E_ELEMENTNOTFOUND, E_POINTER. The
  // table is static data of the object's module: valid while the module is loaded.
  virtual HRESULT GetTypeInfo(uint32_t index, const TypeInfo** out) = 0;
  // names[0] is a member, names[1..] its parameters; ids receives the member's
  // DISPID and the parameters' positions. DISP_E_UNKNOWNNAME (unknown entries
  // DISPID_UNKNOWN), E_POINTER for null arrays, E_INVALIDARG for no names.
  virtual HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids) = 0;
  // Calls the member. DISP_E_MEMBERNOTFOUND (unknown DISPID or not called as a
  // method), DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH (*argErr: the args index of
  // the first argument of the wrong type), DISP_E_NONAMEDARGS, E_POINTER (no
  // params, or no args with a count). result may be null when unwanted.
  virtual HRESULT Invoke(DISPID id, uint16_t flags, DispParams* params, Variant* result, uint32_t* argErr) = 0;

 protected:
  ~IDispatch() = default;
};

// The parts of GetIDsOfNames and Invoke that only need the type table, for
// objects to build theirs on.
HRESULT TableGetIDsOfNames(const TypeInfo& type, const char16_t* const* names, uint32_t count, DISPID* ids);
// The member to call after every check on the call: S_OK with *func set, or the
// failure Invoke returns.
HRESULT TableCheckInvoke(const TypeInfo& type, DISPID id, uint16_t flags, const DispParams* params,
                         const FuncDesc** func, uint32_t* argErr);
// The argument for parameter index i (in declaration order) of a checked call.
inline Variant& Arg(const DispParams& params, uint32_t i) { return params.args[params.count - 1 - i]; }

}  // namespace qz::com
