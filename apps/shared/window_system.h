#pragma once
// Whether a desktop program can reach a window system. Qt ends a program that has
// none with an abort (and a core file); the programs check first and say so.
// Header only: the programs' main files use it before Qt starts.
#include <cstdlib>

namespace qz::app {

inline bool HaveWindowSystem() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;  // the platform named decides
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace qz::app
