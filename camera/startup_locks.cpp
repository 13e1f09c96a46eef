/*
 * Each lock is a function-local static, created once on first call.
 */
#include "camera/startup_locks.h"

std::mutex& CameraMgrStartupLock() {
  static std::mutex m;
  return m;
}

std::mutex& TimerStartupLock() {
  static std::mutex m;
  return m;
}
