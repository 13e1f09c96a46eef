// Opening and closing a GigE camera.
#include <cstdlib>
#include <cstring>

#include "camera/gige/gige_camera.h"
#include "camera/gige/gige_heartbeat.h"
#include "camera/gige/gige_model.h"
#include "camera/gige/gige_open_settings.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_header.h"
#include "camera/gige/gvcp_register_access.h"
#include "camera/status_codes.h"
#include "camera/storage/storage_factory.h"
#include "camera/timer_mng.h"
#include "platform/debugout/debug_trace.h"

using namespace gige;

namespace {

constexpr int kReachabilityRounds = 3;

}  // namespace

int CGigeCamera::OpenDevice(void*) {
  // Another maker's camera speaks none of our vendor commands and keeps none of our
  // storage: it is refused before anything is sent to it.
  if (!IsSupportedCamera()) {
    DebugTraceA("GigE camera %s is not a supported camera\r\n", mSerialNumber);
    return CAMERA_STATUS_UNSUPPORTED;
  }
  // Only the first open does the work; later opens just add to the count. A refused camera never
  // adds to it.
  if (mOpenCount.fetch_add(1) != 0) return CAMERA_STATUS_SUCCESS;

  auto closeSocket = [this] {
    std::lock_guard<std::mutex> lock(mCommandLock);
    mControlSocket.close();
    mConnectedIp = 0;
  };
  // Every failure path closes the socket and gives back the count added on entry, so a later open
  // starts again from the beginning.
  auto fail = [&](int status) {
    closeSocket();
    mOpenCount.fetch_sub(1);
    return status;
  };
  // After the privilege was taken, every failure gives it back first.
  auto failReleased = [&](int status) {
    mStorage.reset();
    GvcpWriteReg(REG_CCP, 0);
    return fail(status);
  };

  try {
    std::lock_guard<std::mutex> lock(mCommandLock);
    mControlSocket.open();
    mControlSocket.bind(static_cast<uint16_t>(0));
    mControlSocket.set_dontfragment();
    mConnectedIp = 0;  // a new socket, tied to the camera at its first send
    // Request ids restart at 1 with each new socket.
    mRequestId = 1;
  } catch (const YQComponent::SocketException&) {
    // -2 means the socket could not be opened, bound or configured.
    return fail(-2);
  }

  // The check runs only while the setting is non-zero, and it defaults to 1. It makes up to three
  // rounds of three 100 ms tries before the address repair is offered, and the open goes on
  // whatever the repair did.
  if (ReadIniInt(kOpenSettingsFile, kOpenSettingsSection, kShowIpDialogKey, 1) != 0) {
    bool answered = false;
    for (int round = 0; round < kReachabilityRounds && !answered; ++round) {
      uint32_t value = 0;
      answered = GvcpReadReg(REG_CCP, &value, 100, 3) == CAMERA_STATUS_SUCCESS;
    }
    if (!answered) RepairIpConflict();
  }

  const uint32_t heartbeat = HeartbeatTimeoutFromSetting(std::getenv(kHeartbeatSetting));
  // Taking control, setting the heartbeat time-out and clearing the GVCP configuration go in one
  // write. When it fails, no privilege is held, so only the socket is closed.
  if (GvcpWriteRegs({REG_CCP, kCcpControlAccess, REG_HEARTBEAT_TIMEOUT, heartbeat, REG_GVCP_CONFIGURATION, 0}) !=
      CAMERA_STATUS_SUCCESS) {
    return fail(CAMERA_STATUS_FAILED);
  }

  uint32_t capability = 0;
  // An unreadable capability register leaves 0. The two stream capability flags likewise stay off
  // when their register cannot be read.
  mGvcpCapability = GvcpReadReg(REG_GVCP_CAPABILITY, &capability, 100, 3) == CAMERA_STATUS_SUCCESS ? capability : 0;
  mStartStopRegisters = 0;
  mProbeSupported = 0;
  uint32_t streamCapability = 0;
  if (GvcpReadReg(REG_SCC0, &streamCapability, 100, 3) == CAMERA_STATUS_SUCCESS) {
    mStartStopRegisters = (streamCapability & kSccStartStopRegisters) != 0 ? 1 : 0;
    mProbeSupported = (streamCapability & kSccPacketSizeProbe) != 0 ? 1 : 0;
  }

  // The extra byte keeps the text terminated whatever the camera returns.
  char hardwareVersion[kHardwareVersionBytes + 1] = {};
  ReadHardwareVersion(hardwareVersion);
  mStorage = CreateStorage(this, hardwareVersion);
  if (!mStorage) {
    DebugTraceW(L"Make EEPROM instance failed\r\n");
    return failReleased(CAMERA_STATUS_OPEN_FAILED);
  }
  int status = ReadPropertyConfig();
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceW(L"Read device property configure failed\r\n");
    return failReleased(status);
  }
  mUserDataSize = mStorage->GetUserDataSize();
  // An unknown board gives model 0.
  mModelCode = GigeModelFromBoardId(mPropertyConfig.mBoardId);
  status = FillDeviceInfo();
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceW(L"Get stable param from file failed\r\n");
    return failReleased(status);
  }

  // The count is cleared before the timer exists, so the first tick starts from zero. The timer
  // receives this camera as its user value.
  mHeartbeatFailures = 0;
  mHeartbeatTimer = GetTimerMng()->AddTimer({HeartbeatTimerProc, kHeartbeatTimerMs, this});
  if (mHeartbeatTimer == nullptr) {
    DebugTraceA("Create gvcp timer failed\r\n");
    return failReleased(CAMERA_STATUS_FAILED);
  }
  mStreamOpen = false;
  mDeviceStream = false;
  DebugTraceA("GigE Camera open successfully!\n");
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::CloseDevice() {
  // A close without an open is ignored: the count never goes below 0.
  int32_t count = mOpenCount.load();
  // On contention the compare-exchange reloads count and the check is repeated, so two closes
  // racing on a count of 1 release the camera only once.
  do {
    if (count <= 0) return CAMERA_STATUS_SUCCESS;
  } while (!mOpenCount.compare_exchange_weak(count, count - 1));
  // Only the close that took the count from 1 to 0 tears the camera down.
  if (count != 1) return CAMERA_STATUS_SUCCESS;
  return ReleaseCamera();
}

int CGigeCamera::ReleaseCamera() {
  // The order is stream, storage, heartbeat timer, then the privilege and the socket. Each step
  // tolerates having already been done, as when the destructor follows a last close.
  CloseStream();
  mStorage.reset();
  if (mHeartbeatTimer != nullptr) {
    GetTimerMng()->RemoveTimer(static_cast<TimerHandle>(mHeartbeatTimer));
    mHeartbeatTimer = nullptr;
  }
  bool open;
  {
    std::lock_guard<std::mutex> lock(mCommandLock);
    // When the socket is already closed, nothing is sent and the kept status is left as it is.
    open = mControlSocket.is_open();
  }
  if (open) {
    GvcpWriteReg(REG_CCP, 0);
    {
      std::lock_guard<std::mutex> lock(mAckLock);
      // The cleared status is what CGigeCameraByFilter hands to its driver after the close.
      mAck.mStatus = 0;
    }
    std::lock_guard<std::mutex> lock(mCommandLock);
    mControlSocket.close();
    mConnectedIp = 0;
  }
  DebugTraceA("GigE Camera close\r\n");
  return CAMERA_STATUS_SUCCESS;
}
