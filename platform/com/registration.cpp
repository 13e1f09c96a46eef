/*
 * Writes and removes the registry keys through which a server module's classes and type library
 * are found. Every change runs inside one UpdateRegistry callback that edits the hive. Key paths
 * are built under kClassesRoot by joining parts with backslashes. Registering a class writes its
 * CLSID subtree and, when a ProgID is given, a ProgID key that points back at it. Unregistering
 * removes the CLSID tree, and removes the ProgID only while it still names that class.
 * ModulePathOf turns a code address into the absolute file it was loaded from.
 */
#include "platform/com/registration.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string_view>

#include "platform/registry/registry_store.h"

namespace qz::com {

namespace {

using qz::registry::ERROR_SUCCESS;
using qz::registry::Hive;

// Parts are appended as given, so a part that contains backslashes adds extra levels. For example,
// Key({"CLSID", "{x}"}) gives kClassesRoot + "\\CLSID\\{x}", and an empty list gives kClassesRoot
// alone.
std::string Key(std::initializer_list<std::string_view> parts) {
  std::string key = kClassesRoot;
  for (std::string_view part : parts) {
    key.push_back('\\');
    key.append(part);
  }
  return key;
}

// Decimal with no padding: (1, 0) gives "1.0". Version keys that are written and later deleted
// both go through this function, so their names match.
std::string VersionText(uint16_t major, uint16_t minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

// Directory part of a slash-separated path: "/opt/a/m.so" gives "/opt/a", "/m.so" gives "/" rather
// than empty, and a bare file name gives empty.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

int32_t RegisterServerClass(const ServerClass& cls) {
  const std::string clsid = GuidToString(cls.clsid);
  // Every write happens inside this callback, which always returns ERROR_SUCCESS; the function
  // returns whatever status UpdateRegistry reports.
  return qz::registry::UpdateRegistry([&](Hive& hive) {
    const std::string base = Key({"CLSID", clsid});
    // The empty value name sets the key's default value.
    hive.SetString(base, "", cls.typeName);
    hive.SetString(base + "\\InprocServer32", "", cls.modulePath);
    hive.SetString(base + "\\InprocServer32", "ThreadingModel", cls.threadingModel);
    // With a null progId no ProgID keys are written, and the class is reachable only by its CLSID.
    if (cls.progId != nullptr) {
      hive.SetString(base + "\\ProgID", "", cls.progId);
      // The ProgID key sits directly under the classes root, beside CLSID rather than inside it.
      hive.SetString(Key({cls.progId}), "", cls.typeName);
      hive.SetString(Key({cls.progId, "CLSID"}), "", clsid);
    }
    if (cls.control) {
      // Only the key's existence is written here, with no value.
      hive.CreateKey(base + "\\Control");
      // Holds the module path, a comma and the bitmap number in decimal, for example "/opt/m.so,
      // 1".
      hive.SetString(base + "\\ToolboxBitmap32", "", cls.modulePath + ", " + std::to_string(cls.toolboxBitmap));
      hive.SetString(base + "\\MiscStatus", "", "0");
      hive.SetString(base + "\\MiscStatus\\1", "", std::to_string(cls.miscStatus));
      hive.SetString(base + "\\TypeLib", "", GuidToString(cls.libid));
      hive.SetString(base + "\\Version", "", VersionText(cls.majorVersion, cls.minorVersion));
    }
    return ERROR_SUCCESS;
  });
}

int32_t UnregisterServerClass(const CLSID& clsid, const char* progId) {
  const std::string text = GuidToString(clsid);
  return qz::registry::UpdateRegistry([&](Hive& hive) {
    // Removes the class's whole subtree, including InprocServer32 and any control keys.
    hive.DeleteTree(Key({"CLSID", text}));
    // A ProgID that another class took over since stays.
    std::string named;
    // The ProgID tree is deleted only when its CLSID default value parses as a GUID equal to
    // clsid; a missing value or text that does not parse leaves it in place.
    if (progId != nullptr && hive.GetString(Key({progId, "CLSID"}), "", &named)) {
      const auto parsed = ParseGuid(named);
      if (parsed && *parsed == clsid) hive.DeleteTree(Key({progId}));
    }
    return ERROR_SUCCESS;
  });
}

int32_t RegisterTypeLib(const TypeLibInfo& lib, const std::string& modulePath) {
  const std::string libid = GuidToString(lib.libid);
  const std::string version = VersionText(lib.majorVersion, lib.minorVersion);
  return qz::registry::UpdateRegistry([&](Hive& hive) {
    // One key per major.minor, for example TypeLib\{lib}\1.0, so that several versions of one
    // library can sit side by side.
    const std::string base = Key({"TypeLib", libid, version});
    hive.SetString(base, "", lib.helpString);
    hive.SetString(base + "\\0\\" + kTypeLibPlatform, "", modulePath);
    hive.SetString(base + "\\FLAGS", "", "0");
    // Empty when modulePath holds no slash.
    hive.SetString(base + "\\HELPDIR", "", FolderOf(modulePath));
    // Each entry of lib.interfaces is dereferenced, so none may be null. The TypeLib subkey's
    // default value holds libid, and that is the value UnregisterTypeLib matches on.
    for (const TypeInfo* type : lib.interfaces) {
      const std::string key = Key({"Interface", GuidToString(type->iid)});
      hive.SetString(key, "", type->name);
      hive.SetString(key + "\\TypeLib", "", libid);
      hive.SetString(key + "\\TypeLib", "Version", version);
    }
    return ERROR_SUCCESS;
  });
}

int32_t UnregisterTypeLib(const GUID& libid, uint16_t majorVersion, uint16_t minorVersion) {
  const std::string text = GuidToString(libid);
  return qz::registry::UpdateRegistry([&](Hive& hive) {
    hive.DeleteTree(Key({"TypeLib", text, VersionText(majorVersion, minorVersion)}));
    // Runs after the version is gone, so the library key goes only when no other version is left
    // under it.
    hive.DeleteKeyIfEmpty(Key({"TypeLib", text}));
    const std::string interfaces = Key({"Interface"});
    // No interface list is given here, so every Interface key is scanned. Any key whose TypeLib
    // names this libid is removed, whatever its Version value says.
    for (const std::string& name : hive.SubKeyNames(interfaces)) {
      std::string owner;
      const std::string key = interfaces + "\\" + name;
      // Interfaces with no TypeLib default value are left alone.
      if (!hive.GetString(key + "\\TypeLib", "", &owner)) continue;
      const auto parsed = ParseGuid(owner);
      if (parsed && *parsed == libid) hive.DeleteTree(key);
    }
    return ERROR_SUCCESS;
  });
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  // Empty when the loader knows no module for the address.
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string();
  // The loader reports the name the module was loaded by, which may be relative;
  // the main program may have no name there at all.
  const char* name = info.dli_fname[0] != '\0' ? info.dli_fname : "/proc/self/exe";
  char resolved[PATH_MAX];
  // Resolves relative parts and symlinks into resolved, which holds PATH_MAX bytes; the result is
  // empty when resolution fails, for example when the file is gone.
  if (realpath(name, resolved) == nullptr) return std::string();
  return resolved;
}

}  // namespace qz::com
