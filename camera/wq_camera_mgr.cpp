#include "camera/wq_camera_mgr.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "camera/device_records.h"
#include "camera/gige/gige_net_info.h"
#include "camera/startup_locks.h"
#include "camera/status_codes.h"
#include "camera/timer_mng.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_out.h"
#include "platform/debugout/debug_trace.h"
#include "platform/net/net_provider.h"

namespace {

std::atomic<WQCameraMgr*> gCameraMgr{nullptr};

// Camera series whose older cameras (version word 0x0206 or lower) cannot be
// switched from a persistent address to automatic addressing.
constexpr const char* kNoAutoAddressingSeries[] = {"QG100", "QG200", "QG300", "QG500"};
constexpr uint16_t kLastVersionWithoutAutoAddressing = 0x0206;

bool KeepsCamera(int status) {
  return status == CAMERA_STATUS_SUCCESS || status == CAMERA_STATUS_EEPROM_NOT_WRITTEN ||
         status == CAMERA_STATUS_DEVICE_PARAMS_MISSING;
}

bool FieldEquals(const char* field, size_t width, const char* text) {
  return strnlen(field, width) == std::strlen(text) && std::strncmp(field, text, width) == 0;
}

}  // namespace

bool IsAutoAddressingRefused(const char* seriesName, uint16_t versionWord) {
  if (seriesName == nullptr || versionWord > kLastVersionWithoutAutoAddressing) return false;
  for (const char* series : kNoAutoAddressingSeries) {
    if (std::strcmp(seriesName, series) == 0) return true;
  }
  return false;
}

// Ends the stack when the process exits or the module is unloaded, while the
// objects its threads use still exist: static objects go in the reverse order they
// were made, and this one is made after the manager and after the lazily made
// objects of the platform layer its threads reach (the network adapter list, the
// debug output sink).
namespace {
struct StackEnd {
  ~StackEnd() { ShutdownCameraStack(); }
};
}  // namespace

WQCameraMgr* WQCameraMgr::GetCameraMgr() {
  if (WQCameraMgr* mgr = gCameraMgr.load(std::memory_order_acquire)) return mgr;
  std::lock_guard<std::mutex> lock(CameraMgrStartupLock());
  if (gCameraMgr.load(std::memory_order_relaxed) == nullptr) {
    qz::net::SystemNet();
    qz::debugout::Output({});
    gCameraMgr.store(new WQCameraMgr(), std::memory_order_release);
    static StackEnd end;
  }
  return gCameraMgr.load(std::memory_order_relaxed);
}

void ShutdownCameraStack() {
  WQCameraMgr* mgr = nullptr;
  {
    std::lock_guard<std::mutex> lock(CameraMgrStartupLock());
    mgr = gCameraMgr.exchange(nullptr, std::memory_order_acq_rel);
  }
  if (mgr != nullptr) {
    mgr->CloseAllCameras();
    delete mgr;  // stops and joins the keep-alive, discovery and completion threads
  }
  // The cameras' timers went with them; the worker is joined last.
  StopTimerMngWorkers();
}

void WQCameraMgr::CloseAllCameras() {
  std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
  std::vector<OpenCamera> open;
  open.swap(mOpenCameras);
  for (const OpenCamera& c : open) {
    c.camera->UnInit();
    delete c.camera;
  }
}

WQCameraMgr::WQCameraMgr() = default;

WQCameraMgr::~WQCameraMgr() {
  std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
  mOpenCameras.clear();
  mOpening.clear();
}

int WQCameraMgr::CameraEnumerateDevice(int* count) {
  EnumerateDevices();
  const size_t n = DeviceCount();
  if (count != nullptr) *count = static_cast<int>(n);
  if (n > 0) return CAMERA_STATUS_SUCCESS;
  DebugTraceW(L"No camera was found!!!!\n");
  return CAMERA_STATUS_NO_CAMERA;
}

bool WQCameraMgr::HeldHereLocked(const CWQDevice* device) {
  if (device == nullptr) return false;
  for (const OpenCamera& c : mOpenCameras) {
    if (c.device.lock().get() == device) return true;
  }
  for (const auto& d : mOpening) {
    if (d.lock().get() == device) return true;
  }
  return false;
}

int WQCameraMgr::CameraGetDeviceInfo(int index, DeviceInfo* out) {
  std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
  const int64_t count = static_cast<int64_t>(DeviceCount());
  if (out == nullptr || index >= count) return CAMERA_STATUS_BAD_ARGUMENT;
  std::memset(out, 0, sizeof(*out));
  const uint32_t i = static_cast<uint32_t>(index);  // a negative index is refused by the range checks below
  const int status = GetDeviceInfo(i, out);
  // Opened by another client, or by a camera of this process: either way it
  // cannot be opened again.
  out->mOpened = (IsDeviceOpened(i) || HeldHereLocked(DeviceAt(i).get())) ? 1 : 0;
  return status;
}

int WQCameraMgr::TakeDeviceLocked(uint32_t index, std::shared_ptr<CWQDevice>* out) {
  std::shared_ptr<CWQDevice> device;
  const int status = GetDevice(index, &device);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The driver's flag (or a GigE camera's acknowledge) shows only other clients,
  // and an acknowledge only from the next discovery pass on: a camera this process
  // already has open is refused here, so no second camera object attaches to it.
  if (HeldHereLocked(device.get())) return CAMERA_STATUS_ALREADY_OPEN;
  *out = std::move(device);
  return CAMERA_STATUS_SUCCESS;
}

int WQCameraMgr::MakeCamera(const std::shared_ptr<CWQDevice>& device, std::unique_ptr<CameraObject>* camera,
                            bool* keep) {
  *keep = false;
  const CameraObjectMaker maker = GetCameraObjectMaker();
  if (maker == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  std::unique_ptr<CameraObject> made = maker(this);
  if (!made) return CAMERA_STATUS_FAILED;
  const int status = made->Init(device);
  if (KeepsCamera(status)) {
    *keep = true;
    *camera = std::move(made);
  }
  // Otherwise the object is deleted here; its destructor ends what Init began.
  return status;
}

int WQCameraMgr::CameraDevInit(CameraObject** out, int index) {
  if (out == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
  std::shared_ptr<CWQDevice> device;
  int status = TakeDeviceLocked(static_cast<uint32_t>(index), &device);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  std::unique_ptr<CameraObject> camera;
  bool keep = false;
  status = MakeCamera(device, &camera, &keep);
  if (keep) {
    *out = camera.get();
    mOpenCameras.push_back({camera.release(), device});
    DebugTraceW(L"CameraInit, camera control:%p\n", static_cast<void*>(*out));
  }
  return status;  // the manager's own reference to the device goes here
}

int WQCameraMgr::CameraDevInitByName(CameraObject** out, const char* name) {
  if (out == nullptr || name == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::shared_ptr<CWQDevice> device;
  {
    std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
    // The device-list lock is held from the search to the taking of the device, so
    // an enumeration on another thread cannot move another camera under the index.
    std::lock_guard<std::recursive_mutex> listLock(DeviceListLock());
    int match = -1;
    for (uint32_t i = 0; i < DeviceCount(); ++i) {
      DeviceInfo info;
      if (CameraGetDeviceInfo(static_cast<int>(i), &info) != CAMERA_STATUS_SUCCESS) continue;
      if (!FieldEquals(info.mFriendlyName, sizeof(info.mFriendlyName), name)) continue;
      match = static_cast<int>(i);
      break;
    }
    if (match < 0) return CAMERA_STATUS_BAD_ARGUMENT;
    const int status = TakeDeviceLocked(static_cast<uint32_t>(match), &device);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    mOpening.push_back(device);  // reserved while Init runs outside the lock
  }

  std::unique_ptr<CameraObject> camera;
  bool keep = false;
  const int status = MakeCamera(device, &camera, &keep);

  std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
  auto reserved = std::find_if(mOpening.begin(), mOpening.end(),
                               [&](const std::weak_ptr<CWQDevice>& d) { return d.lock() == device; });
  if (reserved != mOpening.end()) mOpening.erase(reserved);
  if (keep) {
    *out = camera.get();
    mOpenCameras.push_back({camera.release(), device});
  }
  return status;
}

int WQCameraMgr::CameraDevUnInit(CameraObject* camera) {
  DebugTraceA("CameraDevUnInit %p\r\n", static_cast<void*>(camera));
  std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
  auto it = std::find_if(mOpenCameras.begin(), mOpenCameras.end(),
                         [&](const OpenCamera& c) { return camera != nullptr && c.camera == camera; });
  if (it == mOpenCameras.end()) return CAMERA_STATUS_BAD_ARGUMENT;
  mOpenCameras.erase(it);
  camera->UnInit();
  delete camera;
  return CAMERA_STATUS_SUCCESS;
}

int WQCameraMgr::FindSerialLocked(const char* serial, DeviceInfo* record) {
  if (serial == nullptr) return -1;
  for (uint32_t i = 0; i < DeviceCount(); ++i) {
    if (CameraGetDeviceInfo(static_cast<int>(i), record) != CAMERA_STATUS_SUCCESS) continue;
    if (FieldEquals(record->mSerialNumber, sizeof(record->mSerialNumber), serial)) return static_cast<int>(i);
  }
  return -1;
}

int WQCameraMgr::CameraGetGigeNetConfig(const char* serial, GigeNetInfo* out) {
  std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
  DeviceInfo record;
  const int index = FindSerialLocked(serial, &record);
  if (index < 0) return CAMERA_STATUS_BAD_ARGUMENT;
  return GetNetworkConfig(static_cast<uint32_t>(index), out);
}

int WQCameraMgr::CameraSetGigeNetConfig(const char* serial, const GigeNetInfo* config) {
  std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
  DeviceInfo record;
  const int index = FindSerialLocked(serial, &record);
  if (index < 0) return CAMERA_STATUS_BAD_ARGUMENT;
  if (config == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  if (config->mPersistentIp == 0) {
    const std::string series(record.mSeriesName, strnlen(record.mSeriesName, sizeof(record.mSeriesName)));
    if (IsAutoAddressingRefused(series.c_str(), record.mDeviceType)) return CAMERA_STATUS_UNSUPPORTED;
  }
  return SetNetworkConfig(static_cast<uint32_t>(index), config);
}

size_t WQCameraMgr::OpenCameraCount() {
  std::lock_guard<std::recursive_mutex> lock(mCameraMgrLock);
  return mOpenCameras.size();
}
