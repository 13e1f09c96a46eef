#pragma once
// Activation of in-process servers for hosts: a class is found by its ProgID or
// class id in the registry stand-in, its module (the absolute path of its
// InprocServer32 entry) is loaded once per process and never unmapped (a host may
// still hold a pointer into it), and the module's class factory makes the object.
#include <string>

#include "platform/com/unknown.h"

namespace qz::com {

// The class id a ProgID names: S_OK, CO_E_CLASSSTRING (no such ProgID, or its
// entry holds no class id), or the registry's failure as E_FAIL.
HRESULT CLSIDFromProgID(const std::string& progId, CLSID* out);
// A ProgID, or a class id in braces.
HRESULT CLSIDFromString(const std::string& text, CLSID* out);

// The class factory of a registered class, as iid: REGDB_E_CLASSNOTREG (no
// InprocServer32 entry), CO_E_DLLNOTFOUND (not an absolute path, or the module
// does not load), CO_E_ERRORINDLL (no DllGetClassObject), or the module's result.
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out);
// A new object of the class, as iid.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out);
// CLSIDFromString, then CoCreateInstance.
HRESULT CreateInstanceByName(const std::string& progIdOrClsid, const IID& iid, void** out);

// Asks every module loaded here whether it can be unloaded (DllCanUnloadNow) and
// forgets those that answer S_OK; their code stays mapped. The number forgotten.
int CoFreeUnusedLibraries();
// Modules loaded here and not forgotten.
int LoadedModuleCount();

}  // namespace qz::com
