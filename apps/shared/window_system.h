#pragma once
// Whether a desktop program can reach a window system. Qt ends a program that has
// none with an abort (and a core file); the programs check first and say so.
// Header only: the programs' main files use it before Qt starts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// What a program answers before any window system is needed: its usage for --help
// or -h (0), and a clear word when there is no window system (2); -1 to go on.
inline int AnswerBeforeTheWindowSystem(int argc, char** argv, const char* program, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
  }
  if (HaveWindowSystem()) return -1;
  std::fprintf(stderr, "%s: no display (DISPLAY is not set); run it on a desktop, or with QT_QPA_PLATFORM=offscreen\n",
               program);
  std::fputs(usage, stderr);
  return 2;
}

}  // namespace qz::app
