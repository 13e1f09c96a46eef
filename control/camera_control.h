#pragma once
// CameraControl: one open camera behind the camera API; its address is the camera
// handle. It attaches itself to one device of the device layer, takes the camera's
// stored settings (or the device's defaults), opens the device stream into a frame
// pool with every setting pushed in a fixed order, plays and pauses, hands frames to
// the host or to its own callback thread, runs the per-frame pipeline (automatic
// exposure, white balance, image processing), notices a lost device and re-attaches
// it when the keep-alive registry finds it again.
//
// The camera manager creates it through the camera-object seam, runs CameraInit,
// keeps it in its list and deletes it after CameraUninit.
//
// Locks, in order: the keep-alive registry's lock (held by its worker while it offers
// devices), this camera's state lock, the device-attachment lock, the device's own
// lock, the frame pool's locks. The frame wait takes the state lock only after the
// pool answered; only the snapshot waits for a frame with the state lock held, and
// that wait is bounded. Registering with the keep-alive registry never happens with
// the state lock held.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "camera/camera_capability.h"
#include "camera/camera_object_seam.h"
#include "camera/dev_keep_alive.h"
#include "camera/device_records.h"
#include "control/bayer_downscale.h"
#include "control/camera_exposure.h"
#include "control/camera_info.h"
#include "control/camera_parameter_block.h"
#include "control/camera_parameter_builder.h"
#include "control/camera_state_lock.h"
#include "control/camera_white_balance.h"
#include "control/camera_window_map.h"
#include "control/camera_file_type.h"
#include "control/cwq_cam_object.h"
#include "control/display.h"
#include "control/isp/camera_isp.h"
#include "platform/avi/avi_writer.h"
#include "platform/gdi/dc.h"
#include "sensors/sensor_records.h"

class CFrameBucket;
class CFrameBuffer;
class FrameReader;
class CameraControl;

// Frame handler of the callback mode: (camera, raw pixels, their head, context); the
// result is ignored. Pixels and head are valid only during the call.
using CameraFrameCallback = int32_t (*)(CameraControl* camera, uint8_t* data, FrameHead* head, void* context);

// The four flags of the capability the pipeline needs.
struct CapabilityExtract {
  int32_t mMono = 0;          // monochrome sensor (its frames may still be labelled Bayer)
  int32_t mOneShotWb = 0;     // one-shot white balance allowed
  int32_t mAutoWb = 0;        // continuous white balance allowed
  int32_t mAeSupported = 0;   // automatic exposure supported
};

constexpr size_t kFramePoolSlots = 6;

class CameraControl : public CWQCamObject,
                      public CDevKeepAliveObj,
                      public std::enable_shared_from_this<CameraControl>,
                      public CameraObject {
 public:
  // manager: the keep-alive registry lost cameras register with (the camera manager).
  explicit CameraControl(CDevKeepAliveMgr* manager);
  ~CameraControl() override;
  CameraControl(const CameraControl&) = delete;
  CameraControl& operator=(const CameraControl&) = delete;

  // ---- lifecycle ----
  // Opens the camera on the device: 0; -51 when the camera's stored parameters were
  // never written (the camera then stays detached and unusable); the attach status
  // (-52); -1 when the device parameters cannot be read; the stream open's status.
  int CameraInit(std::shared_ptr<CWQDevice> device);
  // Ends the thread, switches the cooler off, closes the stream, frees the buffers,
  // leaves the keep-alive registry, detaches and drops the pool reader. 0.
  int CameraUninit();
  int CameraPlay();   // -5 not initialised, -1 device parameters not valid, else 0
  int CameraPause();  // -5 not initialised, else 0
  int CameraGetCameraDevParam();
  int CameraGetCameraSensorParam();
  // Installs the frame handler of the callback mode (null: none); -28 while playing.
  int CameraSetFrameCallback(CameraFrameCallback callback, void* context);

  // ---- stream steps, shared with the setters (call with the state lock held) ----
  void ResetState();
  int OpenStreamAndApply(SensorInitParams* params);
  int CloseStreamAndSave();
  int ReopenStream(bool updateFramePeriod);
  // The same at a given geometry instead of the one the resolution index names.
  int ReopenStreamAt(const ResolutionEntry& entry, bool updateFramePeriod);
  // index 255 is the custom region of the parameters; a preset must be enabled in
  // the resolution masks and listed in the capability. 0, -6 or -1.
  int GetResolutionEntry(int32_t index, ResolutionEntry* out) const;

  // ---- frame path ----
  // The next frame of the pool; the caller owns one reader count on it until
  // CameraReleaseRawFrame. 0; -12 no frame (also the wait that finds a loss); -38
  // while the device is lost; -50 a frame dropped by the software-trigger emulation.
  int CameraGetRawFrame(std::shared_ptr<CFrameBuffer>* frame, int waitMs);
  // The frame's pixels and head, down-scaled when the resolution asks for a software
  // resize (8-bit frames only). Null for a null argument.
  uint8_t* CameraGetFrameData(CFrameBuffer* frame, FrameHead* head);
  int CameraReleaseRawFrame(CFrameBuffer* frame);  // -6 for null
  // One pass of the pipeline into out (outCapacity bytes); head becomes the output's.
  int CameraProcessFrame(FrameHead* head, uint8_t* raw, uint8_t* out, size_t outCapacity);
  // The next processed image (valid until the next call); null in callback mode or
  // without a frame.
  uint8_t* CameraGetImage(FrameHead* head);
  // One frame at the snapshot resolution when one is set: 0, -5, -1, -12.
  int CameraSnapToBuffer(std::shared_ptr<CFrameBuffer>* frame, FrameHead* head, uint8_t** pixels);
  // Trigger mode 1 only (-1 otherwise): one software trigger, emulated when the
  // device has none.
  int CameraSoftTrigger();
  // On the keep-alive worker while this camera is lost: 0 when it re-attached to a
  // device of the list (also when the reopen then failed), else -1.
  int KeepAliveCheck(const LiveDeviceList* devices) override;

  // Milliseconds without frames after which a continuously streaming camera counts
  // as lost, from its frame period and exposure time (microseconds).
  static uint32_t LossLimitMs(double framePeriodUs, double exposureUs);

  // ---- camera API: exposure (camera_control_exposure.cpp) ----
  // Results: 0; -5 not initialised; -1 device parameters not valid; -6 a value the
  // current state does not allow. Clamps never fail.
  int CameraSetAeState(uint8_t on);
  int CameraSetAeTarget(int32_t target);
  int CameraSetAnalogGain(int32_t gain);           // 1/1000; -6 while automatic exposure is on
  int CameraSetExposureTime(double microseconds);  // -6 while automatic exposure is on
  // Windows are in displayed-image pixels; a width or height <= 0 means no window.
  int CameraSetAeWindow(int32_t left, int32_t top, int32_t width, int32_t height);
  int CameraGetAeWindow(int32_t* left, int32_t* top, int32_t* width, int32_t* height);
  int CameraSetAntiFlicker(uint8_t on);
  int CameraSetFlickerFrequency(int32_t frequency);  // 1 = 50 Hz, 2 = 60 Hz
  int CameraSetAeExposureRange(double min, double max);
  int CameraGetAeExposureRange(double* min, double* max);
  int CameraSetAeAnalogGainRange(int32_t min, int32_t max);

  // ---- camera API: white balance (camera_control_white_balance.cpp) ----
  int CameraSetWbMode(uint8_t mode);  // 1 automatic, 0 manual
  int CameraSetWbGain(uint16_t red, uint16_t green, uint16_t blue);  // -6 in automatic mode
  static int CameraGetWbGain(CameraControl* handle, uint16_t* red, uint16_t* green, uint16_t* blue);
  // -4 when the camera has no one-shot white balance, -6 in automatic mode; in
  // continuous trigger mode waits (at most 1000 ms) until the request was served.
  int CameraOneShotWb();
  int CameraSetWbWindow(int32_t left, int32_t top, int32_t width, int32_t height);
  int CameraGetWbWindow(int32_t* left, int32_t* top, int32_t* width, int32_t* height);

  // ---- camera API: image processing (camera_control_image.cpp) ----
  int CameraSetSharpness(int32_t value);
  int CameraSetSaturation(int32_t value);
  int CameraSetContrast(int32_t value);
  static int CameraSetGamma(CameraControl* handle, int32_t value);        // x100
  static int CameraSetLutContrast(CameraControl* handle, int32_t value);  // x100
  int CameraSetIspOutFormat(uint32_t mediaType);  // -4 for a type no converter writes
  int CameraSetMirror(int32_t direction, uint8_t on);  // 0 horizontal mirror, 1 vertical flip
  int CameraSetMonochrome(uint8_t on);
  int CameraSetDeadPixelCorrection(uint8_t on);

  // ---- camera API: stream and geometry (camera_control_geometry.cpp) ----
  int CameraSetFrameSpeed(int32_t speed);  // 0 low, 1 medium, 2 high
  int CameraSetResolution();               // the stored custom region
  int CameraSetResolutionEx(const ResolutionEntry* entry);
  int CameraSetSnapshotResolution(const ResolutionEntry* entry);
  int CameraSetMediaType(uint32_t rawMediaType);  // -4 when the camera does not list it
  int CameraSetTriggerMode(int32_t mode);         // 0 continuous, 1 software, 2 hardware
  int CameraSetPacketSize(int32_t bytes);

  // ---- camera API: trigger inputs and output lines (camera_control_io.cpp) ----
  int CameraSetTriggerDebounce(int32_t input, int32_t microseconds);
  int CameraSetTriggerInputMode(int32_t input, int32_t signalMode);
  static int CameraGetTriggerInputMode(CameraControl* handle, int32_t* signalMode);
  int CameraSetInputIoMode(int32_t input, int32_t ioMode);
  int CameraSetStrobeMode(int32_t output, int32_t mode);
  int CameraSetStrobeDelay(int32_t output, int32_t microseconds);
  int CameraSetStrobePolarity(int32_t output, int32_t polarity);
  int CameraSetStrobePulseWidth(int32_t output, int32_t microseconds);
  int CameraSetOutputIoMode(int32_t output, int32_t ioMode);
  int CameraSetOutputIoLevel(int32_t output, int32_t level);
  int CameraSetOutputIoPwm(int32_t output, int32_t cycle, int32_t high);
  static int CameraGetOutputIoPwm(CameraControl* handle, int32_t output, int32_t* cycle, int32_t* high);

  // ---- camera API: parameters (camera_control_parameters.cpp) ----
  int CameraSaveParameter(int32_t group);  // groups 0..3 in use; others save as group 0's file
  int CameraLoadParameter(const char* path);
  int CameraSetParameterGroup(int32_t group);  // 0..3, or 255 for the factory defaults
  int CameraSetParameter(int32_t id, int32_t value);
  int CameraGetParameter(int32_t id, int32_t* value);

  // ---- camera API: information, cross lines, dialog (camera_control_info.cpp) ----
  int CameraGetCameraInfo(CameraInfo* out);
  int CameraSetCrossLine(int32_t index, int32_t x, int32_t y, uint32_t colour, uint8_t shown);
  static int CameraGetCrossLine(CameraControl* handle, int32_t index, int32_t* x, int32_t* y, uint32_t* colour,
                                uint8_t* shown);
  static int CameraGetFirmwareVersion(CameraControl* handle, char text[32]);
  // Through the registered dialog provider; -4 when none is registered.
  int CameraShowConfigDialog(uint8_t show);
  void SetConfigDialogParent(void* window) { mDialogParent = window; }
  // The pages the dialog creates (bit n: page n) and the page it opens on, taken
  // the next time it is shown.
  void SetConfigPages(int32_t pageMask, int32_t firstPage) {
    std::lock_guard<CameraStateLock> lock(mStateLock);
    mPageMask = pageMask;
    mFirstPage = firstPage;
  }
  void* ConfigDialogParent() const { return mDialogParent; }
  int32_t ConfigPageMask() const { return mPageMask; }
  int32_t ConfigFirstPage() const { return mFirstPage; }

  // ---- display and overlays (camera_control_display.cpp) ----
  // Binds a new presenter to the window at the current image size: 0; -5 not
  // initialised; -1 when the presenter cannot be made or bound (also for no window).
  int CameraSetDisplayWindow(DisplayWindow window);
  // Converts, copies, draws the overlays and presents one processed image: 0
  // (also without a presenter); -5 not initialised; -6 for a missing image or a
  // head whose data is shorter than its size says.
  int CameraDisplayFrame(const uint8_t* image, const FrameHead* head);
  // Letterbox the whole image (the control turns it on): 0, or -5 without a presenter.
  int CameraSetDisplayKeepAspect(bool on);
  // 32-bit pixels (blue, green, red, 0) of the image into out (width x height x 4
  // bytes); types it does not know leave out as it was.
  static void ConvertForDisplay(uint8_t* out, const uint8_t* image, const FrameHead& head);
  // Cross lines and metering windows straight into a 24-bit or 32-bit RGB or BGR
  // image: 0 (other types are left unchanged); -6 for a missing image or short data.
  int CameraDrawOverlay(uint8_t* image, const FrameHead* head);
  // The same overlays through a device context: image size and where it is shown.
  int DrawOverlayGdi(qz::gdi::Dc* dc, int width, int height, const qz::gdi::Rect& dest);
  Display* GetDisplay() { return mDisplay.get(); }
  bool DisplayActive() const { return mDisplayActive; }

  // ---- snapshots and recording (camera_control_save_image.cpp) ----
  // Writes "<path>.raw" (type 4, single-component images only), ".bmp" (2),
  // ".png" (8) or ".jpg" (1): the writer's result; -6 for a missing image, another
  // type, or data shorter than the head's size.
  int CameraSaveImage(const char* path, const uint8_t* image, const FrameHead* head, int32_t type, int32_t unused);
  // The recording slot: nothing in the stack opens a writer; CameraUninit closes one.
  void SetRecordingWriter(std::unique_ptr<qz::avi::AviWriter> writer);
  qz::avi::AviWriter* RecordingWriter() { return mAviWriter.get(); }

  // ---- window mapping (hold the state lock) ----
  // A stored window to raw-frame pixels of the current stream, and to displayed
  // pixels of the current image; {0, 0, 0, 0} for no window.
  SensorRect WindowToSensor(const WindowRect& window, const ResolutionEntry& reference, int32_t referenceMirror,
                            int32_t referenceFlip) const;
  SensorRect WindowToImage(const WindowRect& window, const ResolutionEntry& reference, int32_t referenceMirror,
                           int32_t referenceFlip) const;

  // ---- the camera-object seam ----
  int Init(std::shared_ptr<CWQDevice> device) override { return CameraInit(std::move(device)); }
  void UnInit() override { CameraUninit(); }
  CDevKeepAliveObj* KeepAlive() override { return this; }

  // ---- state, for the setters (hold the state lock) ----
  // The lock, the parameter block and the mutable device record are private: the
  // windows, the SDK library and the tools read and change them through
  // CameraSettingsAccess (control/camera_settings_access.h), which takes the lock in
  // the documented order.
  const ResolutionEntry& CurrentResolution() const { return mCurrentResolution; }
  // A software resize size is none (0 x 0) or within the sensor's width and height
  // limits, as a region's size is.
  bool ResizeFits(const ResolutionEntry& entry) const;
  const ResolutionEntry& DefaultResolution() const { return mDefaultResolution; }
  const CameraCapability& Capability() const { return mCapability; }
  const SensorCapability& GetSensorCapabilityRecord() const { return mSensorCapability; }
  const DeviceInfo& DeviceRecord() const { return mDeviceInfo; }
  const DeviceVersionInfo& VersionInfo() const { return mVersionInfo; }
  const DevicePropertyConfig& PropertyConfig() const { return mPropertyConfig; }
  const CapabilityExtract& Extract() const { return mExtract; }
  const std::string& ConfigFolder() const { return mConfigFolder; }
  bool Initialised() const { return mInitialised; }
  bool DeviceParamsValid() const { return mDeviceParamsValid; }
  bool Playing() const { return mPlaying; }
  int32_t CoolerPower() const { return mCoolerPower; }
  int32_t SoftTriggerEmulation() const { return mSoftTriggerEmulation; }
  int32_t SoftTriggerOwed() const { return mSoftTriggerOwed; }
  uint32_t CurrentRawMediaType() const { return mCurrentRawMediaType; }
  bool CallbackThreadRunning() const { return mCamThread != nullptr; }
  // The frame pool (null before CameraInit and after CameraUninit).
  const std::shared_ptr<CFrameBucket>& FramePool() const { return mBucket; }
  CameraExposure& Exposure() { return mExposure; }
  CameraWhiteBalance& WhiteBalance() { return mWb; }
  CameraISP& Isp() { return mIsp; }
  const CameraParameterBuilder& ParameterBuilder() const { return mParameterBuilder; }
  std::mutex& WaitMutex() { return mWaitMutex; }
  std::condition_variable& FrameProcessed() { return mFrameProcessed; }

 private:
  // The settings access takes the lock and changes the parameters for the windows,
  // the SDK library and the tools; the tests reach the same three through
  // CameraControlInternals (tests/fixtures/camera_control_internals.h).
  friend class CameraSettingsAccess;
  friend class CameraControlInternals;
  CameraStateLock& StateLock() { return mStateLock; }
  CameraParameterBlock& Parameters() { return mParams; }
  // The device's identity record, for the rename (CameraSettingsAccess::ApplyFriendlyName).
  DeviceInfo& MutableDeviceRecord() { return mDeviceInfo; }

  // Lifecycle helpers.
  // Step 5 of CameraInit: the "_SAVE" set and the group file it names, or the
  // device's defaults; true when the parameters came from a file.
  bool LoadStoredParameters();
  void BuildSensorInitParams(SensorInitParams* params) const;
  void InitComponents();
  void UpdateFramePeriod();
  void StartCallbackThread();
  void StopCallbackThreadLocked(std::unique_lock<CameraStateLock>& lock);
  void CallbackThread(std::shared_ptr<std::atomic<bool>> stop);
  void FreeBuffers();
  // A loss found under the state lock: close, detach, mark for reconnection; the
  // registry is brought in line when the lock is let go.
  void HandleDeviceLostLocked();
  // Brings the keep-alive registry in line, now or (with the state lock held) after
  // the outermost unlock.
  void SyncKeepAlive();
  int64_t NowNs() const;
  bool LossRuleSaysLostLocked(int status);
  void MapMeteringWindows();

  // The camera API's common check: 0, -5 not initialised, -1 device parameters not valid.
  int ReadyStatus() const;
  // Closes the stream, runs change (which stores the new value), reopens the stream
  // at the stored geometry with the frame period updated; the reopen's status.
  template <typename Change>
  int ReopenWith(Change&& change) {
    std::lock_guard<CameraStateLock> lock(mStateLock);
    CloseStreamAndSave();
    change();
    return ReopenStream(true);
  }
  bool ValidInput(int32_t input) const;
  // One body of the four strobe setters (field: mode, delay, polarity, pulse width).
  int SetStrobeValue(int field, int32_t output, int32_t value);
  bool ValidOutput(int32_t output) const;
  bool HardwareTriggerAllowed() const { return (mPropertyConfig.mTriggerModeMask & 4u) != 0; }
  // All three decimation modes of the entry are offered by the sensor.
  bool DecimationAllowed(const ResolutionEntry& entry) const;
  // The checks every region passes: output size times the decimation factor is the
  // sensor size, sizes within the sensor's limits, region inside the sensor.
  bool RegionFits(const ResolutionEntry& entry) const;
  // A preset index stays when the preset exists with the entry's output size.
  int32_t PresetOrCustom(const ResolutionEntry& entry) const;
  // Stores a metering window with the current geometry as its reference; the mapped
  // window for the metering component is returned.
  SensorRect StoreWindow(WindowRect* stored, ResolutionEntry* reference, int32_t* referenceMirror,
                         int32_t* referenceFlip, int32_t left, int32_t top, int32_t width, int32_t height);
  void ReportWindow(const WindowRect& window, const ResolutionEntry& reference, int32_t referenceMirror,
                    int32_t referenceFlip, int32_t* left, int32_t* top, int32_t* width, int32_t* height) const;
  // Parameters read from a file, brought in line with what this camera offers.
  void CheckLoadedParameters(CameraParameterBlock* block) const;
  // Takes a parameter block over (keeping the key mode and group when asked) and the
  // lookup tables, re-initialises the components and reopens the stream.
  int CommitParameters(const CameraParameterBlock& block, bool keepGroup, const uint16_t* const tables[3]);
  // Traces that the file of a key mode and group was refused as another camera type's.
  void TraceForeignFile(int32_t keyMode, int32_t group, uint32_t cameraType) const;
  // Tells the user once that the parameter file of a group exists but was refused.
  void TellRefusedFile(int32_t keyMode, int32_t group, const std::string& why) const;
  // Tells the user once that the stored custom region or its resize was cleared.
  void TellClearedRegion(const ResolutionEntry& stored, const ResolutionEntry& checked) const;

  // Set on the keep-alive worker while it runs a check: the registry lock is held
  // there already, so bringing the registry in line must not wait for anything.
  static thread_local bool tInKeepAliveCheck;

  CameraStateLock mStateLock;

  // Output of CameraGetImage, grown on demand.
  std::unique_ptr<uint8_t[]> mRGBFrame;
  size_t mRGBFrameSize = 0;
  CameraExposure mExposure;
  CameraWhiteBalance mWb;
  CameraISP mIsp;
  CameraParameterBuilder mParameterBuilder;

  std::unique_ptr<std::thread> mCamThread;
  std::shared_ptr<std::atomic<bool>> mCallbackStop;  // the running thread's own stop token

  std::unique_ptr<uint8_t[]> mResizeBuffer;
  size_t mResizeBufferSize = 0;
  std::unique_ptr<Display> mDisplay;
  DisplayWindow mDisplayWindow = nullptr;
  std::unique_ptr<uint8_t[]> mDisplayBuffer;  // 32-bit pixels handed to the display
  size_t mDisplayBufferSize = 0;
  bool mDisplayActive = false;
  bool mKeepAspect = false;
  std::unique_ptr<qz::avi::AviWriter> mAviWriter;  // the recording slot
  BayerDownscaler mDownscaler;

  CameraFrameCallback mFrameCallback = nullptr;
  void* mFrameCallbackContext = nullptr;
  std::string mConfigFolder;  // at most 255 bytes

  CameraCapability mCapability;
  SensorCapability mSensorCapability{};
  DeviceInfo mDeviceInfo{};
  CapabilityExtract mExtract;
  DevicePropertyConfig mPropertyConfig{};
  DeviceVersionInfo mVersionInfo{};

  std::mutex mWaitMutex;  // one-shot white balance waits for the next processed frame
  std::condition_variable mFrameProcessed;

  uint32_t mCurrentRawMediaType = 0;
  CameraParameterBlock mParams{};
  int32_t mCallbackMode = 0;
  bool mInitialised = false;
  bool mDeviceParamsValid = false;
  bool mPlaying = false;
  ResolutionEntry mCurrentResolution{};
  ResolutionEntry mDefaultResolution{};
  int32_t mSoftTriggerEmulation = 0;
  int32_t mSoftTriggerOwed = 0;
  int64_t mLastFrameTimeNs = 0;
  std::shared_ptr<CFrameBucket> mBucket;
  FrameReader* mReader = nullptr;
  int32_t mLensFocus = 0;
  int32_t mLensValue = 0;
  uint8_t mResendEnable = 1;
  int32_t mResendValues[3] = {10, 30, 3};
  int32_t mReadRequests = 0;
  int32_t mHeartbeat = 0;
  int32_t mCoolerPower = 0;
  void* mDialogParent = nullptr;
  int32_t mPageMask = 255;
  int32_t mFirstPage = 0;
};

// Makes the camera manager create CameraControl objects (also done when the stack's
// library is linked whole; a program that links only what it uses calls this).
void InstallCameraControlMaker();

// Where the camera's parameter files live: the user's roaming configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) followed by "/QZConfig", created when missing;
// empty when there is no such folder.
std::string CameraConfigFolder();
