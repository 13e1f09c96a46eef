#pragma once
// The heartbeat's bookkeeping, apart from the wire: how a heartbeat's outcome moves
// the failure count and when it reports the camera lost.
#include <atomic>

#include "camera/timer_mng.h"

namespace gige {

// Missed heartbeats (counted ones) after which an open stream is reported lost.
constexpr int kHeartbeatMissesForLoss = 3;
// Timer interval from the open until a stream sets its own.
constexpr int32_t kHeartbeatTimerMs = 3000;
// How much sooner than the camera's time-out the timer fires.
constexpr int32_t kHeartbeatMarginMs = 2000;
// Wait for the timer's heartbeat acknowledge.
constexpr int kHeartbeatTimerWaitMs = 100;

// Applies one heartbeat to the failure count: a success clears it; a miss adds one
// when timeoutMs is positive. True when the device-lost handling is due (count at
// least 3 with a stream open); the count then starts again from 0.
bool ApplyHeartbeat(bool ok, int timeoutMs, bool streamOpen, std::atomic<int>* failures);

}  // namespace gige

// Timer callback: CheckHeartbeat(100) on the camera given as user value; keeps the timer.
int HeartbeatTimerProc(TimerHandle timer, void* camera);
