/*
 * Resolves a ProgID or braced class id to a class id through the registry hive, reads the class's
 * InprocServer32 path, loads that module and asks its DllGetClassObject for a factory. Loaded
 * modules live in a process-wide map keyed by path under one mutex, so a path in the map is not
 * loaded again. CoFreeUnusedLibraries drops the entries whose DllCanUnloadNow answers S_OK, and a
 * later activation loads that path afresh. Every lookup rereads the registry, so registry changes
 * take effect at the next call.
 */
#include "platform/com/activation.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/com/guids.h"
#include "platform/com/registration.h"
#include "platform/file/regular_file.h"
#include "platform/registry/registry_store.h"

namespace qz::com {

namespace {

// canUnloadNow is null when the module does not export it; such a module stays in the map for
// good.
struct LoadedModule {
  void* handle;
  DllGetClassObjectFn getClassObject;
  DllCanUnloadNowFn canUnloadNow;
};

// Function-local statics are built on first use, whatever order other static objects are
// initialized in.
std::mutex& ModulesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, LoadedModule>& Modules() {
  static std::map<std::string, LoadedModule> modules;
  return modules;
}

// The lock is held across the whole load, so two threads asking for the same path end up with one
// shared entry.
HRESULT LoadModule(const std::string& path, LoadedModule* out) {
  std::lock_guard<std::mutex> lock(ModulesMutex());
  auto& modules = Modules();
  if (const auto it = modules.find(path); it != modules.end()) {
    *out = it->second;
    return S_OK;
  }
  // The registry names the module: only a regular file is handed to the loader,
  // which would wait on a named pipe for a writer.
  const int probe = qz::file::OpenRegularFile(path);
  // The probe descriptor only tests the file and is closed at once; dlopen opens the path itself.
  if (probe < 0) return CO_E_DLLNOTFOUND;
  ::close(probe);
  // Never unmapped: objects, type tables and threads of the module may outlive
  // every reference a host counts.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return CO_E_DLLNOTFOUND;
  LoadedModule module{handle, reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject")),
                      reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"))};
  // A module without DllGetClassObject is not recorded, so every later activation of it tries the
  // load again and fails the same way.
  if (module.getClassObject == nullptr) {
    dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  modules.emplace(path, module);
  *out = module;
  return S_OK;
}

}  // namespace

HRESULT CLSIDFromProgID(const std::string& progId, CLSID* out) {
  if (out == nullptr) return E_POINTER;
  // A backslash would reach into deeper registry keys than the ProgID's own.
  if (progId.empty() || progId.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
  qz::registry::Hive hive;
  if (qz::registry::ReadRegistry(&hive) != qz::registry::ERROR_SUCCESS) return E_FAIL;
  std::string text;
  // The empty value name reads the key's default value.
  if (!hive.GetString(std::string(kClassesRoot) + "\\" + progId + "\\CLSID", "", &text)) return CO_E_CLASSSTRING;
  const auto clsid = ParseGuid(text);
  if (!clsid) return CO_E_CLASSSTRING;
  *out = *clsid;
  return S_OK;
}

HRESULT CLSIDFromString(const std::string& text, CLSID* out) {
  if (out == nullptr) return E_POINTER;
  // Text that starts with a brace is taken only as a class id, never as a ProgID.
  if (!text.empty() && text.front() == '{') {
    const auto clsid = ParseGuid(text);
    if (!clsid || text.size() != 38) return CO_E_CLASSSTRING;
    *out = *clsid;
    return S_OK;
  }
  return CLSIDFromProgID(text, out);
}

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  qz::registry::Hive hive;
  if (qz::registry::ReadRegistry(&hive) != qz::registry::ERROR_SUCCESS) return E_FAIL;
  std::string path;
  const std::string key = std::string(kClassesRoot) + "\\CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
  if (!hive.GetString(key, "", &path)) return REGDB_E_CLASSNOTREG;
  // Only an absolute path: a bare name would be looked up along the library search
  // path, and a relative one from wherever the host happens to run.
  if (path.empty() || path.front() != '/') return CO_E_DLLNOTFOUND;
  LoadedModule module{};
  if (const HRESULT hr = LoadModule(path, &module); Failed(hr)) return hr;
  // The module's own result is returned unchanged; *out was cleared first, so a module that fails
  // without writing it leaves null.
  return module.getClassObject(clsid, iid, out);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  IClassFactory* factory = nullptr;
  // The factory is always asked for as IClassFactory; the caller's iid goes to CreateInstance.
  const HRESULT got = CoGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (Failed(got)) return got;
  const HRESULT hr = factory->CreateInstance(outer, iid, out);
  // Released whether or not CreateInstance succeeded; a made object holds its own references.
  factory->Release();
  return hr;
}

HRESULT CreateInstanceByName(const std::string& progIdOrClsid, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  CLSID clsid{};
  if (const HRESULT hr = CLSIDFromString(progIdOrClsid, &clsid); Failed(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, iid, out);
}

int CoFreeUnusedLibraries() {
  std::lock_guard<std::mutex> lock(ModulesMutex());
  int freed = 0;
  auto& modules = Modules();
  for (auto it = modules.begin(); it != modules.end();) {
    // Only S_OK frees; S_FALSE or any failure keeps the module.
    if (it->second.canUnloadNow != nullptr && it->second.canUnloadNow() == S_OK) {
      dlclose(it->second.handle);
      // erase returns the next entry, so the loop does not advance twice.
      it = modules.erase(it);
      ++freed;
    } else {
      ++it;
    }
  }
  return freed;
}

int LoadedModuleCount() {
  std::lock_guard<std::mutex> lock(ModulesMutex());
  return static_cast<int>(Modules().size());
}

}  // namespace qz::com
