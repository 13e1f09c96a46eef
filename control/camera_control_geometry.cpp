// CameraControl: the camera API of the stream and its geometry: frame speed, preset
// and custom resolutions, the snapshot resolution, the raw media type, the trigger
// mode and the GigE packet size. Each of these needs a new stream: the stream is
// closed, the value stored and the stream opened again with every setting, all under
// the state lock. Moving a custom region without changing its size is the exception:
// the sensor moves its window while streaming.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/debug_trace.h"

namespace {

constexpr int32_t kPacketSizeMin = 1500;
constexpr int32_t kPacketSizeMax = 9000;

bool ModeAllowed(int32_t mode, uint32_t mask) { return mode >= 0 && mode <= 2 && ((mask >> mode) & 1u) != 0; }

// A decimation mode is allowed when it is 0 or the sensor's mask for it has bit v - 1.
bool DecimationModeAllowed(int32_t mode, uint32_t mask) {
  if (mode == 0) return true;
  return mode >= 1 && mode <= 3 && ((mask >> (mode - 1)) & 1u) != 0;
}

int32_t MakeEven(int32_t v) { return v - (v & 1); }

// The entry a host hands in: its name is terminated, the size fields made even the
// way every region is (output width a multiple of 4).
void NormaliseRegion(ResolutionEntry* e) {
  e->mName[sizeof(e->mName) - 1] = '\0';
  e->mSensorWidth = MakeEven(e->mSensorWidth);
  e->mSensorHeight = MakeEven(e->mSensorHeight);
  e->mWidth -= e->mWidth & 3;
  e->mHeight = MakeEven(e->mHeight);
}

// Equal in every field but the region's offsets.
bool SameButOffsets(ResolutionEntry a, ResolutionEntry b) {
  a.mOffsetX = b.mOffsetX;
  a.mOffsetY = b.mOffsetY;
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

}  // namespace

bool CameraControl::DecimationAllowed(const ResolutionEntry& e) const {
  // The third mode has the sensor's own mask; the first and second the two after it.
  return DecimationModeAllowed(e.mDecimation2, mSensorCapability.mDecimationModes2) &&
         DecimationModeAllowed(e.mDecimation3, mSensorCapability.mDecimationModes3) &&
         DecimationModeAllowed(e.mDecimation, mSensorCapability.mDecimationModes);
}

bool CameraControl::RegionFits(const ResolutionEntry& e) const {
  const SensorCapability& s = mSensorCapability;
  const int64_t factor = int64_t{1} + e.mDecimation2 + e.mDecimation3 + e.mDecimation;
  const auto within = [](int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; };
  return int64_t{e.mWidth} * factor == e.mSensorWidth && int64_t{e.mHeight} * factor == e.mSensorHeight &&
         within(e.mWidth, s.mMinWidth, s.mMaxWidth) && within(e.mHeight, s.mMinHeight, s.mMaxHeight) &&
         within(e.mSensorWidth, s.mMinWidth, s.mMaxWidth) && within(e.mSensorHeight, s.mMinHeight, s.mMaxHeight) &&
         e.mOffsetX >= 0 && e.mOffsetY >= 0 && int64_t{e.mOffsetX} + e.mWidth <= s.mMaxWidth &&
         int64_t{e.mOffsetY} + e.mHeight <= s.mMaxHeight;
}

bool CameraControl::ResizeFits(const ResolutionEntry& e) const {
  if (e.mResizeWidth == 0 && e.mResizeHeight == 0) return true;
  const SensorCapability& s = mSensorCapability;
  const auto within = [](int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; };
  return within(e.mResizeWidth, s.mMinWidth, s.mMaxWidth) && within(e.mResizeHeight, s.mMinHeight, s.mMaxHeight);
}

int32_t CameraControl::PresetOrCustom(const ResolutionEntry& e) const {
  if (e.mIndex == kCustomResolutionIndex) return kCustomResolutionIndex;
  ResolutionEntry preset{};
  if (GetResolutionEntry(e.mIndex, &preset) == CAMERA_STATUS_SUCCESS &&
      preset.mWidth == e.mWidth && preset.mHeight == e.mHeight) {
    return e.mIndex;
  }
  return kCustomResolutionIndex;
}

int CameraControl::CameraSetFrameSpeed(int32_t speed) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  if (!ModeAllowed(speed, mPropertyConfig.mFrameSpeedMask)) return CAMERA_STATUS_BAD_ARGUMENT;
  if (speed == mParams.mImage.mFrameSpeed) return CAMERA_STATUS_SUCCESS;
  // The speed stays stored even when the stream does not come back; the caller
  // learns that the camera delivers nothing until the next reopen.
  const int status = ReopenWith([&] { mParams.mImage.mFrameSpeed = speed; });
  DebugTraceA("CameraSetFrameSpeed:%d\n", speed);
  return status;
}

int CameraControl::CameraSetResolution() {
  DebugTraceA("CameraSetResolution start!!!\n");
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  if (mParams.mCustomResolution.mWidth == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  CloseStreamAndSave();
  mParams.mImage.mResolutionIndex = kCustomResolutionIndex;
  DebugTraceA("CameraSetResolution mid!!!\n");
  const int status = ReopenStream(true);
  DebugTraceA("CameraSetResolution ok ResolutionMode:%d!!!\n", mParams.mImage.mResolutionIndex);
  return status;
}

int CameraControl::CameraSetResolutionEx(const ResolutionEntry* entry) {
  DebugTraceA("CameraSetResolution start!!!\n");
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  if (entry == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  ResolutionEntry e = *entry;
  if (!DecimationAllowed(e)) return CAMERA_STATUS_BAD_ARGUMENT;
  if (e.mResizeWidth == 0 || e.mResizeHeight == 0) e.mResizeWidth = e.mResizeHeight = 0;
  // Offsets of a mirrored image are given in displayed coordinates.
  const SensorCapability& s = mSensorCapability;
  if (mParams.mImage.mMirror != 0) e.mOffsetX = s.mMaxWidth - e.mSensorWidth - e.mOffsetX;
  if (mParams.mImage.mFlip != 0) e.mOffsetY = s.mMaxHeight - e.mSensorHeight - e.mOffsetY;
  if (e.mOffsetX < 0 || e.mOffsetY < 0) return CAMERA_STATUS_BAD_ARGUMENT;
  NormaliseRegion(&e);
  if (!RegionFits(e)) return CAMERA_STATUS_BAD_ARGUMENT;
  e.mResizeHeight = MakeEven(e.mResizeHeight);
  e.mResizeWidth -= e.mResizeWidth & 3;
  // Every frame is scaled into a buffer of the resize size: it keeps to the sizes the
  // sensor itself could deliver.
  if (!ResizeFits(e)) return CAMERA_STATUS_BAD_ARGUMENT;
  e.mIndex = PresetOrCustom(e);
  mParams.mImage.mResolutionIndex = e.mIndex;

  if (e.mIndex == kCustomResolutionIndex) {
    const bool offsetsOnly = SameButOffsets(e, mCurrentResolution);
    mParams.mCustomResolution = e;
    if (offsetsOnly) {
      DebugTraceA("=============================== just startx and starty is different\r\n");
      // The open stream's region has moved: its geometry follows, so the metering
      // windows keep mapping onto the region actually read.
      mCurrentResolution = e;
      SetRoiOffset(e.mOffsetX, e.mOffsetY);
      return CAMERA_STATUS_SUCCESS;
    }
  }
  CloseStreamAndSave();
  DebugTraceA("CameraSetResolution mid!!!\n");
  const int status = ReopenStream(true);
  DebugTraceA("CameraSetResolution ok,ResolutionMode:%d,width:%d,height:%d\n", e.mIndex,
              mParams.mCustomResolution.mWidth, mParams.mCustomResolution.mHeight);
  return status;
}

int CameraControl::CameraSetSnapshotResolution(const ResolutionEntry* entry) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  if (entry == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  ResolutionEntry e = *entry;
  e.mName[sizeof(e.mName) - 1] = '\0';
  if (!DecimationAllowed(e)) return CAMERA_STATUS_BAD_ARGUMENT;
  if (e.mWidth == 0 || e.mHeight == 0) {
    // No size: snapshots are taken at the preview's resolution.
    e.mIndex = mParams.mImage.mResolutionIndex;
    ResolutionEntry preset{};
    if (e.mIndex != kCustomResolutionIndex && GetResolutionEntry(e.mIndex, &preset) == CAMERA_STATUS_SUCCESS) {
      mParams.mSnapshotResolution = preset;
    } else {
      mParams.mSnapshotResolution = e;
    }
    return CAMERA_STATUS_SUCCESS;
  }
  NormaliseRegion(&e);
  e.mResizeWidth = e.mResizeHeight = 0;
  if (!RegionFits(e)) return CAMERA_STATUS_BAD_ARGUMENT;
  e.mIndex = PresetOrCustom(e);
  ResolutionEntry preset{};
  if (e.mIndex != kCustomResolutionIndex && GetResolutionEntry(e.mIndex, &preset) == CAMERA_STATUS_SUCCESS) {
    mParams.mSnapshotResolution = preset;
  } else {
    mParams.mSnapshotResolution = e;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetMediaType(uint32_t rawMediaType) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (rawMediaType == mParams.mRawMediaType) return CAMERA_STATUS_SUCCESS;
  const auto& types = mCapability.mRawMediaTypes;
  const bool listed = std::any_of(types.begin(), types.end(),
                                  [&](const MediaTypeEntry& m) { return m.mMediaType == rawMediaType; });
  if (!listed) return CAMERA_STATUS_UNSUPPORTED;
  return ReopenWith([&] { mParams.mRawMediaType = rawMediaType; });
}

int CameraControl::CameraSetTriggerMode(int32_t mode) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  if (!ModeAllowed(mode, mPropertyConfig.mTriggerModeMask)) return CAMERA_STATUS_BAD_ARGUMENT;
  if (mode == mParams.mImage.mTriggerMode) return CAMERA_STATUS_SUCCESS;
  const int status = ReopenWith([&] { mParams.mImage.mTriggerMode = mode; });
  DebugTraceA("CameraSetTriggerMode  %d\n", mode);
  return status;
}

int CameraControl::CameraSetPacketSize(int32_t bytes) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  bytes -= bytes & 3;  // down to a multiple of 4 (also for a negative value)
  const auto size = static_cast<uint32_t>(std::clamp(bytes, kPacketSizeMin, kPacketSizeMax));
  if (size == mParams.mPacketSize) return CAMERA_STATUS_SUCCESS;
  return ReopenWith([&] { mParams.mPacketSize = size; });
}
