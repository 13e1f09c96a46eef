#pragma once
// Process-wide locks that guard only the creation of the two singletons of the
// camera stack (the camera manager and the timer manager).
#include <mutex>

std::mutex& CameraMgrStartupLock();
std::mutex& TimerStartupLock();
