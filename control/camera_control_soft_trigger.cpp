// CameraControl: the software trigger. A device that cannot trigger itself is
// emulated in trigger mode 1: the device stream stays stopped at stream open and no
// frames are owed; each trigger wakes the sensor, starts the device stream and owes
// one more frame; the frame wait delivers one frame per owed frame and gives every
// further frame back (-50); releasing a frame when none is owed any more stops the
// device stream again.
#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "platform/clock/clock.h"

namespace {

// The sensor needs this long out of standby before the stream starts.
constexpr uint32_t kWakeUpMs = 10;

}  // namespace

int CameraControl::CameraSoftTrigger() {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (mParams.mImage.mTriggerMode != 1) return CAMERA_STATUS_FAILED;
  if (mSoftTriggerEmulation == 0) return SoftTrigger();
  Img_Enable();
  qz::SleepMs(kWakeUpMs);
  StartDeviceStream();
  ++mSoftTriggerOwed;
  return CAMERA_STATUS_SUCCESS;
}
