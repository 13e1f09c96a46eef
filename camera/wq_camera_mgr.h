#pragma once
// The camera manager: the single entry point of the camera stack. Callers
// enumerate cameras, read their records, open a camera by index or by friendly name
// (which creates and initialises its camera object through the camera-object seam),
// close it again, and read or change a GigE camera's network settings by serial.
//
// Lock order: camera-manager lock, then the device-list lock, then a device's own
// locks. CameraEnumerateDevice takes only the device-list lock.
#include <memory>
#include <mutex>
#include <vector>

#include "camera/camera_object_seam.h"
#include "camera/wq_device_mgr.h"

struct DeviceInfo;
struct GigeNetInfo;

class WQCameraMgr : public CWQDeviceMgr {
 public:
  // The process's manager, created on first use under CameraMgrStartupLock. It
  // lives until ShutdownCameraStack, which also runs by itself when the process
  // exits or the module holding the stack is unloaded.
  static WQCameraMgr* GetCameraMgr();

  // The product uses GetCameraMgr; a separate instance is for tests.
  WQCameraMgr();
  // Forgets the open cameras without deleting them.
  ~WQCameraMgr() override;

  // Enumerates; 0 with at least one camera, -16 (count 0) with none.
  int CameraEnumerateDevice(int* count);
  // The 600-byte record with the opened flag at +596; -6 for a null record or an
  // index at or beyond the number of devices.
  int CameraGetDeviceInfo(int index, DeviceInfo* out);
  // Opens device index: -6 / -18 from the device, -5 when no camera-object maker is
  // installed, -1 when it made nothing, else the object's Init result. On 0, -58
  // and -51 *out receives the camera, which stays open until CameraDevUnInit.
  int CameraDevInit(CameraObject** out, int index);
  // Opens the first device, in display order, whose friendly name equals name
  // (case-sensitive); -6 when none does. Results as CameraDevInit.
  int CameraDevInitByName(CameraObject** out, const char* name);
  // Closes an open camera: 0, or -6 for one that is not open here (null included).
  int CameraDevUnInit(CameraObject* camera);
  // Network settings of the first device with this serial number: -6 when none
  // has it, -4 from a USB device.
  int CameraGetGigeNetConfig(const char* serial, GigeNetInfo* out);
  // -6 when no device has the serial; -4 when automatic addressing is asked of an
  // old camera of a series that cannot switch to it.
  int CameraSetGigeNetConfig(const char* serial, const GigeNetInfo* config);

  size_t OpenCameraCount();
  // Closes every camera still open here (UnInit, then the object is deleted), in the
  // order they were opened.
  void CloseAllCameras();

 private:
  struct OpenCamera {
    CameraObject* camera;
    std::weak_ptr<CWQDevice> device;
  };

  // Under the camera-manager lock: the device is in use by a camera of this
  // manager (open, or being opened by name outside the lock).
  bool HeldHereLocked(const CWQDevice* device);
  // Under the camera-manager lock: GetDevice, and -18 for a device held here.
  int TakeDeviceLocked(uint32_t index, std::shared_ptr<CWQDevice>* out);
  // Creates and initialises the camera object; *keep tells whether the manager
  // keeps it (0, -58, -51). Without any lock of the manager's own.
  int MakeCamera(const std::shared_ptr<CWQDevice>& device, std::unique_ptr<CameraObject>* camera, bool* keep);
  // Index of the first device whose record's serial number is serial, or -1.
  int FindSerialLocked(const char* serial, DeviceInfo* record);

  std::vector<OpenCamera> mOpenCameras;  // in the order they were opened
  std::vector<std::weak_ptr<CWQDevice>> mOpening;  // taken by name, Init running
  std::recursive_mutex mCameraMgrLock;
};

// Whether a camera of this series and version word (+390 of its record) cannot be
// switched to automatic addressing.
bool IsAutoAddressingRefused(const char* seriesName, uint16_t versionWord);

// Ends the camera stack of this process (or module) in order: the cameras still
// open are closed, the manager's threads (completion workers, discovery, keep-alive)
// are stopped and joined and the manager is deleted, then the timer worker is
// stopped and joined. No camera object or manager pointer may be used across it;
// the next GetCameraMgr starts a new manager. Safe to call more than once, and
// when the stack was never started.
void ShutdownCameraStack();
