// comhost: activates a control by ProgID (or class id) through the registry
// stand-in and calls its dispatch methods from the command line, as a host
// program would:
//
//   comhost [--window] CLASS METHOD [ARG...] [--sleep=MS] METHOD ...
//   comhost --methods CLASS
//
// e.g. comhost QZCAMOCX.QZCamCtrl.1 CameraInit 0 CameraPlay CameraGetImageSize CameraSaveJpg /tmp/a
// Headless by default: the control shows its pictures in its own off-screen
// window. With --window the host opens a window of its own for the control.
// Exit status: 0 every call made and none answered FALSE, 1 a call refused (the
// calls after it are not made), 2 bad usage, 3 no such class or the object cannot be
// made, 4 every call made but one or more answered FALSE (failed at its work).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "call_script.h"
#include "host_window.h"
#include "platform/com/activation.h"
#include "platform/com/guids.h"
#include "platform/registry/registry_store.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: comhost [--window] CLASS METHOD [ARG...] [--sleep=MS] ...\n"
               "       comhost --methods CLASS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = false;
  bool listOnly = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--window") == 0) {
      window = true;
    } else if (std::strcmp(argv[i], "--methods") == 0) {
      listOnly = true;
    } else {
      return Usage();
    }
  }
  if (i >= argc) return Usage();
  const std::string name = argv[i++];
  const std::vector<std::string> words(argv + i, argv + argc);

  using namespace qz::com;
  ComPtr<IDispatch> object;
  if (const HRESULT hr = CreateInstanceByName(name, IID_IDispatch, object.Out()); Failed(hr)) {
    std::fprintf(stderr, "comhost: %s cannot be made: 0x%08X\n", name.c_str(), static_cast<unsigned>(hr));
    // Classes are found through the registry file: say what is wrong with it, if anything.
    if (const std::string problem = qz::registry::RegistryFileProblem(false); !problem.empty()) {
      std::fprintf(stderr, "comhost: %s\n", problem.c_str());
    }
    return 3;
  }
  const TypeInfo* type = nullptr;
  if (Failed(object->GetTypeInfo(0, &type)) || type == nullptr) {
    std::fprintf(stderr, "comhost: %s describes no interface\n", name.c_str());
    return 3;
  }
  if (listOnly) {
    comhost::PrintMembers(*type, std::cout);
    return 0;
  }
  std::vector<comhost::Step> steps;
  std::string error;
  if (!comhost::ParseSteps(*type, words, &steps, &error)) {
    std::fprintf(stderr, "comhost: %s\n", error.c_str());
    return 2;
  }
  const comhost::RunResult result =
      window ? comhost::RunInWindow(object, *type, steps, name.c_str(), argc, argv)
             : comhost::RunSteps(object.Get(), *type, steps, std::cout, std::cerr);
  switch (result) {
    case comhost::RunResult::kDone:
      return 0;
    case comhost::RunResult::kRefused:
      return 1;
    case comhost::RunResult::kCallFailed:
      std::fprintf(stderr, "comhost: a call answered FALSE\n");
      return 4;
  }
  return 1;
}
