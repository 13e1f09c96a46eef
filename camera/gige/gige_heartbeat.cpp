/*
 * Keeps the control privilege alive and detects a lost camera. The timer callback runs
 * CheckHeartbeat on the timer thread, which makes one register access and feeds its outcome to
 * ApplyHeartbeat. When that reports a loss, the frame writer's bucket is marked device-lost and
 * the disconnect callback runs under the device lock.
 */
#include "camera/gige/gige_heartbeat.h"

#include <mutex>

#include "camera/camera_models.h"
#include "camera/frame_bucket.h"
#include "camera/frame_writer.h"
#include "camera/gige/gige_camera.h"
#include "camera/gige/gige_registers.h"
#include "camera/status_codes.h"

namespace gige {

bool ApplyHeartbeat(bool ok, int timeoutMs, bool streamOpen, std::atomic<int>* failures) {
  if (ok) {
    failures->store(0);
    return false;
  }
  // A call with timeoutMs 0 or less still clears the count on success but never counts a miss. For
  // example, three counted misses with a stream open return true on the third and reset the count
  // to 0.
  if (timeoutMs > 0) failures->fetch_add(1);
  if (failures->load() >= kHeartbeatMissesForLoss && streamOpen) {
    failures->store(0);
    return true;
  }
  return false;
}

}  // namespace gige

int CGigeCamera::CheckHeartbeat(int timeoutMs) {
  bool ok;
  // Some models renew the privilege by writing it; the others read it and check it.
  if (qz::CameraModelInfoFor(mModelCode).writesHeartbeat) {
    ok = GvcpWriteReg(gige::REG_CCP, gige::kCcpControlAccess) == CAMERA_STATUS_SUCCESS;
  } else {
    uint32_t ccp = 0;
    // One try only; a negative time-out becomes 0.
    ok = GvcpReadReg(gige::REG_CCP, &ccp, static_cast<uint32_t>(timeoutMs > 0 ? timeoutMs : 0), 1) ==
             CAMERA_STATUS_SUCCESS &&
         (ccp & gige::kCcpControlAccess) != 0;
  }
  FrameWriter* writer = mFrameWriter.load();
  // The stream counts as open when a frame writer is set, so writer is non-null past this line.
  if (!gige::ApplyHeartbeat(ok, timeoutMs, writer != nullptr, &mHeartbeatFailures)) return CAMERA_STATUS_SUCCESS;
  writer->Bucket().SetStatus(CAMERA_STATUS_DEVICE_LOST);
  std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
  if (mDisconnectCallback != nullptr) mDisconnectCallback(0, 0, mDisconnectUser);
  return CAMERA_STATUS_SUCCESS;
}

int HeartbeatTimerProc(TimerHandle, void* camera) {
  static_cast<CGigeCamera*>(camera)->CheckHeartbeat(gige::kHeartbeatTimerWaitMs);
  return 0;
}
