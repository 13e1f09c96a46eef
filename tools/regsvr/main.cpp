// regsvr: registers an in-process server module in the registry stand-in, or
// removes it, by calling the module's DllRegisterServer or DllUnregisterServer.
//
//   regsvr [-u] [-s] MODULE
//     -u  unregister
//     -s  print nothing; the exit status tells
// Exit status: 0 done, 1 the module refused (its code is printed, and what is wrong
// with the registry file when something is), 2 bad usage, 3 the module cannot be
// loaded or lacks the entry point.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/com_status.h"
#include "platform/com/unknown.h"
#include "platform/file/regular_file.h"
#include "platform/registry/registry_store.h"

namespace {

const char* CodeName(qz::com::HRESULT hr) {
  using namespace qz::com;
  switch (hr) {
    case S_OK:
      return "S_OK";
    case SELFREG_E_TYPELIB:
      return "SELFREG_E_TYPELIB";
    case SELFREG_E_CLASS:
      return "SELFREG_E_CLASS";
    default:
      return "";
  }
}

int Usage() {
  std::fprintf(stderr, "usage: regsvr [-u] [-s] MODULE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool silent = false;
  const char* module = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
    } else if (std::strcmp(argv[i], "-s") == 0) {
      silent = true;
    } else if (argv[i][0] == '-' || module != nullptr) {
      return Usage();
    } else {
      module = argv[i];
    }
  }
  if (module == nullptr) return Usage();

  // The module registers the path it was loaded by: load it by its absolute path,
  // never by a bare name the loader would look up along its search path.
  char path[PATH_MAX];
  if (realpath(module, path) == nullptr) {
    if (!silent) std::fprintf(stderr, "regsvr: %s: no such module\n", module);
    return 3;
  }
  // Only a regular file is handed to the loader, which would wait on a named pipe
  // for a writer, or read a device without end.
  int why = 0;
  const int probe = qz::file::OpenRegularFile(path, &why);
  if (probe < 0) {
    if (!silent) std::fprintf(stderr, "regsvr: %s %s\n", path, qz::file::RefusalText(why).c_str());
    return 3;
  }
  ::close(probe);
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    if (!silent) std::fprintf(stderr, "regsvr: %s: cannot be loaded: %s\n", path, dlerror());
    return 3;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto call = reinterpret_cast<qz::com::DllRegisterServerFn>(dlsym(handle, entry));
  if (call == nullptr) {
    if (!silent) std::fprintf(stderr, "regsvr: %s has no %s\n", path, entry);
    return 3;
  }
  const qz::com::HRESULT hr = call();
  if (!silent) {
    if (qz::com::Succeeded(hr)) {
      std::printf("%s in %s succeeded.\n", entry, path);
    } else {
      std::fprintf(stderr, "%s in %s failed: 0x%08X %s\n", entry, path, static_cast<unsigned>(hr), CodeName(hr));
      // The module reports only a code; the usual cause is the registry file.
      if (const std::string problem = qz::registry::RegistryFileProblem(true); !problem.empty()) {
        std::fprintf(stderr, "regsvr: %s\n", problem.c_str());
      }
    }
  }
  return qz::com::Succeeded(hr) ? 0 : 1;
}
