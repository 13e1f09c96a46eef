// CameraControl: construction, the device parameters, CameraInit and CameraUninit,
// play and pause, and the callback thread.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "control/camera_control.h"
#include "control/config_dialog_provider.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

namespace {

// A folder path of this many characters or more makes CameraConfigFolder return an empty string.
constexpr size_t kConfigFolderCapacity = 256;

// The callback thread asks for the highest priority an unprivileged thread may take
// (the lowest nice value the process's limit allows); a refusal is ignored.
void RaiseCallbackThreadPriority() {
  // The soft RLIMIT_NICE value r allows a nice value as low as 20 - r; r is capped at 40 so the
  // result never goes below -20. For example, r = 25 gives -5, and r = 0 gives 20, which is never
  // below the current nice value, so nothing changes.
  rlimit limit{};
  if (getrlimit(RLIMIT_NICE, &limit) != 0) return;
  const long lowestNice = 20 - static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 40));
  // The kernel thread id is passed with PRIO_PROCESS, so on Linux only this thread's priority
  // changes. errno is cleared first because getpriority can legitimately return -1.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  // Only ever lowers the nice value, which raises the priority; a failed read leaves the thread as
  // it is.
  if (errno != 0 || lowestNice >= current) return;
  setpriority(PRIO_PROCESS, tid, static_cast<int>(lowestNice));
}

}  // namespace

// Uses XDG_CONFIG_HOME, else HOME plus "/.config", and returns an empty string when both are unset
// or empty. A failure to create the folder is swallowed through the error_code, and the path is
// returned anyway.
std::string CameraConfigFolder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] != '\0') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::string(home) + "/.config";
  } else {
    return std::string();
  }
  std::string folder = base + "/QZConfig";
  // A path cut to fit would name another folder: no folder then.
  if (folder.size() >= kConfigFolderCapacity) return std::string();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder;
}

// The state lock is built with a hook that runs SyncKeepAlive for this camera.
CameraControl::CameraControl(CDevKeepAliveMgr* manager)
    : CWQCamObject(manager), mStateLock([this] { SyncKeepAlive(); }) {}

// Destruction takes the same teardown path as an explicit CameraUninit.
CameraControl::~CameraControl() { CameraUninit(); }

int64_t CameraControl::NowNs() const { return qz::CurrentClock().Now().count(); }

// A thread that holds the state lock only schedules the sync to run after it releases the lock.
// Otherwise the registration is synced directly, without waiting when the call comes from inside a
// keep-alive check.
void CameraControl::SyncKeepAlive() {
  if (mStateLock.HeldByThisThread()) {
    mStateLock.RunAfterRelease();
    return;
  }
  SyncKeepAliveRegistration(this, /*wait=*/!tInKeepAliveCheck);
}

// Returns every capability record, parameter block and flag to its default, then sets the nonzero
// defaults: metering mode 1, WB switch 1 and ISP value 1. CameraInit calls it after attaching and
// before reading the device parameters, which overwrite mIspCarried. The config folder is
// recomputed on each call.
void CameraControl::ResetState() {
  mResizeBuffer.reset();
  mResizeBufferSize = 0;
  mRGBFrame.reset();
  mRGBFrameSize = 0;

  mExtract = CapabilityExtract{};
  mCapability = CameraCapability{};
  mSensorCapability = SensorCapability{};
  mPropertyConfig = DevicePropertyConfig{};
  mParams = CameraParameterBlock{};
  mDeviceInfo = DeviceInfo{};
  mVersionInfo = DeviceVersionInfo{};
  mCallbackMode = 0;
  mInitialised = false;
  mDeviceParamsValid = false;
  mParams.mAeWindowShown = 0;
  mParams.mWbWindowShown = 0;
  mDisplayActive = false;
  mKeepAspect = false;
  mParams.mImage.mTriggerMode = 0;

  mParams.mAeMeteringMode = 1;
  mParams.mWbSwitch = 1;
  mParams.mIspCarried = 1;
  // The image processing keeps its three lookup tables from its construction on,
  // straight until loaded.
  mConfigFolder = CameraConfigFolder();
}

// When the EEPROM was never written, the parameters are marked invalid and that status is
// returned; CameraInit tolerates it. Other failures return unchanged, so mDeviceParamsValid keeps
// the false value ResetState gave it. On success, the result is that of looking up the default
// resolution for the stored index.
int CameraControl::CameraGetCameraDevParam() {
  const int status = GetDeviceParam(&mCapability, &mDeviceInfo, &mPropertyConfig, &mVersionInfo);
  if (status == CAMERA_STATUS_EEPROM_NOT_WRITTEN) {
    mDeviceParamsValid = false;
    DebugTraceA("Please Write EEprom!!!!\n");
    return status;
  }
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The capability's four flags: mono sensor, one-shot WB, continuous WB, AE.
  mExtract.mMono = mCapability.mMono;
  mExtract.mOneShotWb = mCapability.mWbSupported;
  mExtract.mAutoWb = mCapability.mCarried72[0];
  mExtract.mAeSupported = mCapability.mCarried72[1];
  mParams.mCameraType = mDeviceInfo.mCameraType;
  mParams.mIspCarried = mPropertyConfig.mIspSetupValue;
  mDeviceParamsValid = true;
  // Raw byte copy: the property config must hold a complete ImageSettingBlock at
  // kImageSettingBlockOffset.
  std::memcpy(&mParams.mImage, reinterpret_cast<const uint8_t*>(&mPropertyConfig) + kImageSettingBlockOffset,
              sizeof(mParams.mImage));
  return GetResolutionEntry(mParams.mImage.mResolutionIndex, &mDefaultResolution);
}

// The custom index returns the custom entry when its width is nonzero. A preset index 0..63 needs
// its bit set in the low mask (0-31) or the high mask (32-63), plus an entry with that index in
// the capability list. For example, index 37 tests bit 5 of mResolutionMaskHigh.
int CameraControl::GetResolutionEntry(int32_t index, ResolutionEntry* out) const {
  if (out == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  if (!mDeviceParamsValid) return CAMERA_STATUS_FAILED;
  if (index == kCustomResolutionIndex) {
    if (mParams.mCustomResolution.mWidth == 0) return CAMERA_STATUS_BAD_ARGUMENT;
    *out = mParams.mCustomResolution;
    return CAMERA_STATUS_SUCCESS;
  }
  if (index < 0 || index >= 64) return CAMERA_STATUS_BAD_ARGUMENT;
  const uint32_t mask = index < 32 ? mPropertyConfig.mResolutionMaskLow : mPropertyConfig.mResolutionMaskHigh;
  if (((mask >> (index % 32)) & 1u) == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  for (const ResolutionEntry& entry : mCapability.mResolutions) {
    if (entry.mIndex == index) {
      *out = entry;
      return CAMERA_STATUS_SUCCESS;
    }
  }
  return CAMERA_STATUS_BAD_ARGUMENT;
}

// Stored AE limits that are negative or outside the sensor's range are replaced with the sensor's.
// Exposure limits are line counts times the line time: a maximum of 1000 lines at a line time of
// 20 caps mAeExposureMax at 20000. The function always reports success.
int CameraControl::CameraGetCameraSensorParam() {
  CWQCamObject::GetSensorCapability(&mSensorCapability);
  ImageSettingBlock& image = mParams.mImage;
  if (image.mAeGainMax < 0 || image.mAeGainMax > mSensorCapability.mGainMax) {
    image.mAeGainMax = mSensorCapability.mGainMax;
  }
  if (image.mAeGainMin < 0 || image.mAeGainMin < mSensorCapability.mGainMin) {
    image.mAeGainMin = mSensorCapability.mGainMin;
  }
  double lineTime = 0.0;
  GetLineTime(&lineTime);
  const double longest = mSensorCapability.mExposureLinesMax * lineTime;
  const double shortest = mSensorCapability.mExposureLinesMin * lineTime;
  if (image.mAeExposureMax < 0 || image.mAeExposureMax > longest) image.mAeExposureMax = longest;
  if (image.mAeExposureMin < 0 || image.mAeExposureMin < shortest) image.mAeExposureMin = shortest;
  mSensorCapability.mCurrentResolution = mDefaultResolution;
  return CAMERA_STATUS_SUCCESS;
}

// Zeroes the record, then fills it from mCurrentResolution and the parameters, so the current
// resolution must be chosen before this is called. The read-request count and heartbeat timeout
// are always zero.
void CameraControl::BuildSensorInitParams(SensorInitParams* params) const {
  std::memset(params, 0, sizeof(*params));
  params->mResolution = mCurrentResolution;
  params->mFrameSpeedParam = mParams.mImage.mFrameSpeed;
  params->mMediaTypeParam = mParams.mRawMediaType;
  params->mRingMode = mParams.mFrameRingMode;
  params->mPacketSize = static_cast<int32_t>(mParams.mPacketSize);
  params->mChannelMask = mParams.mChannelMask;
  params->mReadRequestCount = 0;
  params->mHeartbeatTimeoutMs = 0;
}

// The WB limits go in as red, green and blue min/max pairs. The image processing also receives the
// raw type actually delivered, so mCurrentRawMediaType must be read from the frame info first, as
// CameraInit does. A failed image-processing init is only traced.
void CameraControl::InitComponents() {
  const ImageSettingBlock& image = mParams.mImage;
  mExposure.CE_Init(mSensorCapability, image);
  const int32_t limits[6] = {mCapability.mWbRedMin,   mCapability.mWbRedMax,  mCapability.mWbGreenMin,
                             mCapability.mWbGreenMax, mCapability.mWbBlueMin, mCapability.mWbBlueMax};
  mWb.CWB_Init(image, mExtract.mAutoWb, mExtract.mOneShotWb, limits);

  IspInitParams isp;
  isp.mSettings.mLutMode = static_cast<uint8_t>(image.mLutMode);
  isp.mSettings.mGamma = image.mGamma;
  isp.mSettings.mLutContrast = image.mLutContrast;
  isp.mSettings.mLutPreset = image.mLutPreset;
  isp.mSettings.mSharpness = image.mSharpness;
  isp.mSettings.mSaturation = image.mSaturation;
  isp.mSettings.mContrast = image.mContrast;
  isp.mSettings.mOutputType = image.mOutputFormat;
  isp.mSettings.mMirror = image.mMirror;
  isp.mSettings.mFlip = image.mFlip;
  isp.mSettings.mMonochrome = image.mMonochrome;
  isp.mSettings.mDeadPixel = image.mDeadPixel;
  std::memcpy(isp.mColorMatrix, image.mColorMatrix, sizeof(isp.mColorMatrix));
  const int status = mIsp.Init(isp, mExtract.mMono, mParams.mIspCarried, mCurrentRawMediaType);
  if (status != CAMERA_STATUS_SUCCESS) DebugTraceA("CameraISP Init err:%d\n", status);
}

// A changed frame period becomes the exposure maximum; a failed read keeps the old maximum.
void CameraControl::UpdateFramePeriod() {
  double period = 0.0;
  if (GetFramePeriod(&period) != CAMERA_STATUS_SUCCESS) return;
  if (period != mExposure.MaxExposure()) mExposure.CE_SetMaxExposure(period);
}

// The callback thread is stopped before anything else, and the lock may be dropped while it joins.
// Every failure after AttachDevice detaches the device before returning.
int CameraControl::CameraInit(std::shared_ptr<CWQDevice> device) {
  std::unique_lock<CameraStateLock> lock(mStateLock);
  StopCallbackThreadLocked(lock);
  mInitialised = false;
  mPlaying = false;
  SetRegistrationClosed(false);

  int status = AttachDevice(device);
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("attach device failed.\n");
    return status;
  }
  ResetState();

  // Both the unwritten-EEPROM status and the missing-parameters status are let through; the
  // mDeviceParamsValid check below decides what follows.
  status = CameraGetCameraDevParam();
  if (status != CAMERA_STATUS_SUCCESS && status != CAMERA_STATUS_EEPROM_NOT_WRITTEN &&
      status != CAMERA_STATUS_DEVICE_PARAMS_MISSING) {
    DebugTraceA("CameraGetCameraDevParam err:%d\n", status);
    DetachDevice();
    return CAMERA_STATUS_FAILED;
  }
  if (!mDeviceParamsValid) {
    // Without the camera's stored parameters there is no geometry to open a stream
    // at: the camera stays with the manager, detached and unusable, without a
    // stream opened on an undefined resolution first.
    mCallbackMode = 0;
    mInitialised = true;
    DebugTraceA("CameraInit finish:%p\n", static_cast<void*>(this));
    DebugTraceA("Please Write EEprom!!!!\n");
    DetachDevice();
    return CAMERA_STATUS_DEVICE_PARAMS_MISSING;
  }
  // The result decides whether the loaded regions are checked again once the sensor's limits are
  // known.
  const bool fromFile = LoadStoredParameters();
  mReadRequests = 0;
  mHeartbeat = 0;

  // A stored raw type the camera does not list is replaced by the first listed type; an empty list
  // leaves it unchanged.
  if (!mCapability.mRawMediaTypes.empty()) {
    const auto& types = mCapability.mRawMediaTypes;
    const bool listed = std::any_of(types.begin(), types.end(), [&](const MediaTypeEntry& e) {
      return e.mMediaType == mParams.mRawMediaType;
    });
    if (!listed) mParams.mRawMediaType = types.front().mMediaType;
  }

  // A stored index that does not resolve, such as a custom index with width 0 or a preset whose
  // mask bit is clear, falls back to the default resolution.
  if (GetResolutionEntry(mParams.mImage.mResolutionIndex, &mCurrentResolution) != CAMERA_STATUS_SUCCESS) {
    mParams.mImage.mResolutionIndex = mDefaultResolution.mIndex;
    mCurrentResolution = mDefaultResolution;
  }

  // Each init builds a new frame bucket: the old reader is removed from the old bucket before a
  // bucket with kFramePoolSlots slots and a fresh reader replace them.
  if (mBucket) mBucket->RemoveReader(mReader);
  mReader = nullptr;
  mBucket = std::make_shared<CFrameBucket>(kFramePoolSlots);
  mReader = mBucket->AddReader();

  SensorInitParams params;
  BuildSensorInitParams(&params);
  status = OpenStreamAndApply(&params);
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("open camera device failed\n");
    DetachDevice();
    return status;
  }

  // The sensor's limits are read only after the stream is open; a failure closes the stream again.
  status = CameraGetCameraSensorParam();
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("CameraGetCameraSensorParam err:%d\n", status);
    CloseStreamAndSave();
    DetachDevice();
    return CAMERA_STATUS_FAILED;
  }

  if (fromFile) {
    // The regions of a stored set can be checked only now that the sensor's limits
    // are known: a custom region that does not fit is dropped, and the stream is
    // opened again at the default resolution when it was the one in force; a resize
    // size that does not fit is cleared, and the stream opened again at the region
    // without it.
    const ResolutionEntry custom = mParams.mCustomResolution;
    const bool customInForce = mCurrentResolution.mIndex == kCustomResolutionIndex;
    CheckLoadedParameters(&mParams);
    const ResolutionEntry& checked = mParams.mCustomResolution;
    TellClearedRegion(custom, checked);
    // Reopens only when the custom region was in force and its width or resize size changed. A
    // dropped region (width 0) reopens at the default index.
    if (customInForce && (checked.mWidth != custom.mWidth || checked.mResizeWidth != custom.mResizeWidth ||
                          checked.mResizeHeight != custom.mResizeHeight)) {
      if (checked.mWidth == 0) mParams.mImage.mResolutionIndex = mDefaultResolution.mIndex;
      CloseStreamAndSave();
      status = ReopenStream(false);
      if (status != CAMERA_STATUS_SUCCESS) {
        DebugTraceA("open camera device failed\n");
        DetachDevice();
        return status;
      }
    }
  }

  // The raw type is taken from what the stream reports, not from the parameters, before the
  // components are set up.
  FrameHead head{};
  GetFrameInfo(&head);
  mCurrentRawMediaType = head.mMediaType;
  InitComponents();
  UpdateFramePeriod();

  // Every init clears the frame callback, so a host must set it again before playing.
  mFrameCallback = nullptr;
  mFrameCallbackContext = nullptr;
  mCallbackMode = 0;
  mInitialised = true;
  DebugTraceA("CameraInit finish:%p\n", static_cast<void*>(this));
  return CAMERA_STATUS_SUCCESS;
}

// The AVI writer is closed before it is released.
void CameraControl::FreeBuffers() {
  if (mDisplayBuffer) DebugTraceA("del m_pDisplayBuffer:%p\n", static_cast<void*>(mDisplayBuffer.get()));
  mDisplayBuffer.reset();
  mDisplayBufferSize = 0;
  if (mResizeBuffer) DebugTraceA("del m_pResizeBuffer:%p\n", static_cast<void*>(mResizeBuffer.get()));
  mResizeBuffer.reset();
  mResizeBufferSize = 0;
  if (mRGBFrame) DebugTraceA("del mpRGBFrame:%p\n", static_cast<void*>(mRGBFrame.get()));
  mRGBFrame.reset();
  mRGBFrameSize = 0;
  mDisplay.reset();
  if (mAviWriter) qz::avi::AVI_close(mAviWriter.get());
  mAviWriter.reset();
}

int CameraControl::CameraUninit() {
  // A dialog still showing this camera lets go of it before the camera goes.
  if (ConfigDialogProvider* provider = GetConfigDialogProvider()) provider->CameraClosing(*this);
  // Leave the keep-alive registry first, without any lock of this camera: the
  // registry's worker may be inside this camera's check (holding the registry lock
  // and waiting for the state lock). A closing camera is never registered again,
  // however a frame wait still running ends.
  SetRegistrationClosed(true);
  ClearReconnectRegistered();
  if (!mStateLock.HeldByThisThread()) {
    SyncKeepAlive();
    WaitForKeepAlivePass();
  } else {
    mStateLock.RunAfterRelease();
  }

  // Teardown order: stop the callback thread, switch the cooler off, close the stream, free the
  // buffers, detach, then drop the reader and the bucket.
  std::unique_lock<CameraStateLock> lock(mStateLock);
  StopCallbackThreadLocked(lock);
  SetExtParam(CAMERA_PARAM_COOLER_ON, 0);
  CloseStreamAndSave();
  FreeBuffers();
  DetachDevice();
  if (mBucket) {
    mBucket->RemoveReader(mReader);
    mReader = nullptr;
    mBucket.reset();
  }
  mInitialised = false;
  mPlaying = false;
  DebugTraceA("CameraUninit finish\n");
  return CAMERA_STATUS_SUCCESS;
}

// Refused while playing, because the callback thread reads mFrameCallback and its context without
// the lock. Mode 1 exactly when a callback is set; CameraPlay starts the thread only in mode 1.
int CameraControl::CameraSetFrameCallback(CameraFrameCallback callback, void* context) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (mPlaying) return CAMERA_STATUS_BUSY;
  mFrameCallback = callback;
  mFrameCallbackContext = context;
  mCallbackMode = callback != nullptr ? 1 : 0;
  return CAMERA_STATUS_SUCCESS;
}

// Each thread gets its own stop flag through a shared_ptr, so the flag outlives the reset of
// mCallbackStop, including for a detached thread.
void CameraControl::StartCallbackThread() {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  mCamThread = std::make_unique<std::thread>(&CameraControl::CallbackThread, this, stop);
  mCallbackStop = std::move(stop);
}

void CameraControl::StopCallbackThreadLocked(std::unique_lock<CameraStateLock>& lock) {
  if (!mCamThread) return;
  DebugTraceA("m_hCamThread Exit = %p\n", static_cast<void*>(mCamThread.get()));
  // The thread checks the flag only between frame waits, so a join can last up to one wait with a
  // timeout of 1000.
  mCallbackStop->store(true);
  std::unique_ptr<std::thread> thread = std::move(mCamThread);
  mCallbackStop.reset();
  if (thread->get_id() == std::this_thread::get_id()) {
    // Paused from inside its own frame handler: the thread ends after the handler.
    thread->detach();
  } else {
    // The thread takes the state lock in every frame wait: let go of it while joining.
    lock.unlock();
    thread->join();
    lock.lock();
  }
  DebugTraceA("Un WQCamera CamThread!!! = %p\n", static_cast<void*>(nullptr));
}

// A failed wait sleeps 5 ms and retries. Every frame obtained is released after the callback,
// including when no callback is set.
void CameraControl::CallbackThread(std::shared_ptr<std::atomic<bool>> stop) {
  RaiseCallbackThreadPriority();
  while (!stop->load()) {
    std::shared_ptr<CFrameBuffer> frame;
    if (CameraGetRawFrame(&frame, 1000) != CAMERA_STATUS_SUCCESS) {
      qz::SleepMs(5);
      continue;
    }
    if (mFrameCallback != nullptr) {
      FrameHead head{};
      uint8_t* data = CameraGetFrameData(frame.get(), &head);
      mFrameCallback(this, data, &head, mFrameCallbackContext);
    }
    CameraReleaseRawFrame(frame.get());
  }
}

// A thread that fails to start returns FAILED before the sensor is touched. When capture fails to
// start, the stream is closed, the device detached, and a keep-alive sync run if
// MarkReconnectRegistered returns true; the call still marks the camera playing and reports
// success.
int CameraControl::CameraPlay() {
  std::unique_lock<CameraStateLock> lock(mStateLock);
  if (!mInitialised) return CAMERA_STATUS_NOT_INITIALIZED;
  if (!mDeviceParamsValid) return CAMERA_STATUS_FAILED;
  if (mPlaying) return CAMERA_STATUS_SUCCESS;
  if (mCallbackMode != 0 && !mCamThread) {
    try {
      StartCallbackThread();
    } catch (const std::system_error&) {
      return CAMERA_STATUS_FAILED;
    }
  }
  // The sensor leaves its standby before capture starts: the other way round, the
  // first frame can be the black picture of the standby.
  Img_Enable();
  if (StartCapture() != CAMERA_STATUS_SUCCESS) {
    CloseStreamAndSave();
    DebugTraceA("CAMERA_STATUS_DEVICE_LOST!!!!\n");
    DetachDevice();
    if (MarkReconnectRegistered()) SyncKeepAlive();
  }
  mPlaying = true;
  // The play start counts as the time of the last frame.
  mLastFrameTimeNs = NowNs();
  return CAMERA_STATUS_SUCCESS;
}

// Image output is disabled before capture stops, and mPlaying is cleared before the thread is
// stopped. A pause from inside the thread's own callback detaches the thread instead of joining
// it.
int CameraControl::CameraPause() {
  std::unique_lock<CameraStateLock> lock(mStateLock);
  if (!mInitialised) return CAMERA_STATUS_NOT_INITIALIZED;
  if (mPlaying) {
    Img_Disable();
    StopCapture();
    mPlaying = false;
    StopCallbackThreadLocked(lock);
  }
  return CAMERA_STATUS_SUCCESS;
}
