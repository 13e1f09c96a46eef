#pragma once
// Self-registration of a server module in the registry stand-in, with the keys laid
// out as Windows lays them out under the classes root:
//   CLSID\{class}              type name; InprocServer32 (the module's path,
//                              ThreadingModel), ProgID, and for controls Control,
//                              ToolboxBitmap32, MiscStatus\1, TypeLib, Version
//   <ProgID>                   type name; CLSID
//   TypeLib\{library}\<major.minor>   help string; 0\linux64 (the module's path),
//                              FLAGS, HELPDIR
//   Interface\{interface}      name; TypeLib with its Version
#include <cstdint>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/type_info.h"

namespace qz::com {

// Where per-user classes live in the registry stand-in.
constexpr const char* kClassesRoot = "HKEY_CURRENT_USER\\Software\\Classes";
// The platform key of a type library's module path (win32 / win64 on Windows).
constexpr const char* kTypeLibPlatform = "linux64";

struct ServerClass {
  CLSID clsid;
  const char* progId;       // may be null
  std::string typeName;
  std::string modulePath;   // absolute
  const char* threadingModel;  // "Apartment", ...
  // For controls only:
  bool control = false;
  int toolboxBitmap = 0;
  uint32_t miscStatus = 0;
  GUID libid{};
  uint16_t majorVersion = 0;
  uint16_t minorVersion = 0;
};

// Registry status codes (ERROR_SUCCESS when written).
int32_t RegisterServerClass(const ServerClass& cls);
// Removes the class and the ProgID that names it; a class not registered is no failure.
int32_t UnregisterServerClass(const CLSID& clsid, const char* progId);

// The library's keys and those of its interfaces.
int32_t RegisterTypeLib(const TypeLibInfo& lib, const std::string& modulePath);
// Removes the version's keys (the library's key too when no version is left) and
// the interfaces registered for it; a library not registered is no failure.
int32_t UnregisterTypeLib(const GUID& libid, uint16_t majorVersion, uint16_t minorVersion);

// The absolute path of the binary that holds address (a function or object of the
// caller's module), from the dynamic loader; empty when unknown.
std::string ModulePathOf(const void* address);

}  // namespace qz::com
