#pragma once
// A type library as a static table: the dispatch interfaces with their members
// (DISPID, name, result type, parameters with their names and types) and the
// classes that implement them. GetIDsOfNames and the argument checks of Invoke walk
// these tables, and hosts read them to know how to call a member.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/com/com_status.h"
#include "platform/com/guid.h"

namespace qz::com {

struct ParamDesc {
  const char* name;
  uint16_t vt;  // a VarType; VT_BYREF marks an argument the callee writes (or reads in place)
};

struct FuncDesc {
  DISPID id;
  const char* name;
  uint16_t resultVt;  // VT_EMPTY for none
  std::span<const ParamDesc> params;
};

struct TypeInfo {
  IID iid;
  const char* name;
  std::span<const FuncDesc> funcs;
  bool source;  // an event interface the class calls out through
};

struct CoClassDesc {
  CLSID clsid;
  const char* name;
  const TypeInfo* defaultInterface;
  const TypeInfo* eventInterface;
};

struct TypeLibInfo {
  GUID libid;
  const char* name;
  const char* helpString;
  uint16_t majorVersion;
  uint16_t minorVersion;
  std::span<const TypeInfo* const> interfaces;
  std::span<const CoClassDesc> classes;
};

// The member with this DISPID, or null.
const FuncDesc* FindFunc(const TypeInfo& type, DISPID id);
// The member with this name (ASCII case ignored, as automation names are), or null.
const FuncDesc* FindFuncByName(const TypeInfo& type, std::u16string_view name);
// Index of the parameter with this name, or -1.
int FindParamByName(const FuncDesc& func, std::u16string_view name);

}  // namespace qz::com
