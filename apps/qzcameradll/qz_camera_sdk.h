#pragma once
// The camera SDK over the camera manager and CameraControl: integer handles for
// open cameras, the frames lent to the program, and one AVI recording per camera.
// Every entry point of the library is one member here; the exported functions
// call the process's instance.
//
// Handles start at 1 and grow; 0 and -1 are never handed out. A call on a handle
// holds the camera for its duration, so a close (6) from another thread waits for
// calls in progress (a frame wait ends within its time-out) before the camera is
// closed; calls that come after the close find no camera (-6).
//
// Every frame lent by GetRawFrame is remembered until ReleaseRawFrame gives it
// back, so each is released exactly once: a second release, or a pointer that was
// never lent, is refused (-6), and closing a camera releases what is still lent.
//
// Locks: the table lock guards the handle table and the in-progress counts; a
// camera's own lock guards its lent frames and its recording. Neither is held
// while the camera control is called, except that a camera's lock is held over
// one recording write (no camera lock is taken under it).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "apps/qzcameradll/qz_camera_dll.h"

class WQCameraMgr;
class CameraControl;

class QzCameraSdk {
 public:
  // Over the given manager (the process's manager for the library itself).
  explicit QzCameraSdk(WQCameraMgr* manager);
  // Closes every camera still open.
  ~QzCameraSdk();
  QzCameraSdk(const QzCameraSdk&) = delete;
  QzCameraSdk& operator=(const QzCameraSdk&) = delete;

  // The library's instance over the process's camera manager; never destroyed.
  static QzCameraSdk& Instance();

  int EnumerateDevice(int* count);
  // 0 with *handle >= 1; otherwise *handle = -1 and the camera is not open (a
  // camera whose stored parameters are missing, -51 / -58, is closed again, since
  // the programs never close a handle they were refused).
  int DevInit(int* handle, int index);
  int DevInitBySn(int* handle, const char* serialNumber);
  int DevUnInit(int handle);
  int GetDeviceInfo(int index, DeviceInfo* info);
  int DrawOverlay(int handle, uint8_t* image, FrameHead* head);
  int GetRawFrame(int handle, void** frame, int waitMs);
  uint8_t* GetFrameData(int handle, void* frame, FrameHead* head);
  int ReleaseRawFrame(int handle, void* frame);
  int ProcessFrame(int handle, FrameHead* head, uint8_t* pixels, uint8_t* out);
  int Pause(int handle);
  int Play(int handle);
  int SetAeState(int handle, int on);
  int GetAeState(int handle, int* on);
  int OneShotWb(int handle);
  int GetFrameSpeed(int handle, int* speed);
  int GetImageSize(int handle, int* width, int* height);
  int SetIspOutFormat(int handle, uint32_t mediaType);
  int GetFrameStatistic(int handle, CameraFrameStatistic* statistic);
  int SaveImage(int handle, const char* path, uint8_t* image, FrameHead* head, int fileType, int quality);
  int GetTriggerMode(int handle, int* mode);
  int SoftTrigger(int handle);
  int GetFriendlyName(int handle, char* text);
  static int GetSdkVersion(char* text);
  int GetCameraInfo(int handle, CameraInfo* info);
  int ShowConfigDialog(int handle, int show);
  int SetConfigPages(int handle, int pageMask, int firstPage);
  int CreateConfigDialog(int handle);
  int GetGigeNetConfig(const char* serialNumber, GigeNetInfo* info);
  // -18 while a camera with that serial number is open (in this process).
  int SetGigeNetConfig(const char* serialNumber, GigeNetInfo* info);
  int GetPacketSize(int handle, int* bytes);
  // Creates the AVI file at the camera's current image size: 0; -6 for fps <= 0,
  // no path or an unknown handle; -13 when the file cannot be created. A file
  // still open is closed first. format and quality are not used (frames are
  // stored uncompressed). fps is the file's rate until it is closed; closing
  // writes the rate that the frames recorded and the time from start to stop
  // give, so the file plays as long as it was recorded.
  int StartRecord(int handle, const char* path, int format, int quality, int fps);
  // Appends one BGR8 image: 0; nonzero asks for a new file: -6 when the image is
  // not BGR8, its size is not the file's or its data is short; -1 when no file is
  // open, the frame would take the file past kRecordFileLimit (nothing written),
  // or the write failed.
  int RecordFrame(int handle, uint8_t* image, FrameHead* head);
  // Closes the file with its index, final counts and rate: 0; -1 when none was
  // open or the closing writes failed (a file whose index did not fit still
  // plays the frames written).
  int StopRecord(int handle);
  int GetParameter(int handle, int id, int* value);
  int SetParameter(int handle, int id, int value);

  // For tests: the camera control behind a handle (null when not open), the
  // number of frames it has lent out, and the number of open cameras.
  CameraControl* ControlOf(int handle);
  size_t LentFrames(int handle);
  size_t OpenCount();
  // The file size a recording stops at (kRecordFileLimit), smaller in tests.
  void SetRecordFileLimitForTest(uint64_t bytes) { mRecordLimit = bytes; }

 private:
  struct Camera;

  // Open through the manager's index; the camera joins the table.
  int OpenIndex(int* handle, int index);
  // Holds the camera for one call; null when the handle is not open.
  std::shared_ptr<Camera> Enter(int handle);
  void Leave();
  // Runs call(camera) while the camera is held; missing when not open.
  template <typename Result, typename Call>
  Result With(int handle, Result missing, Call&& call);
  int NextHandleLocked();
  // Releases lent frames, ends a recording and closes the camera through the manager.
  void Close(Camera& camera);
  // A camera with this serial number is open: here, or as the manager's records show.
  bool SerialOpen(const char* serialNumber);
  bool OpenHere(const std::string& serialNumber);

  WQCameraMgr* const mManager;
  std::mutex mOpenLock;  // one open at a time: an index is found and opened together
  std::mutex mLock;      // the table and the in-progress counts
  std::condition_variable mIdle;
  std::map<int, std::shared_ptr<Camera>> mCameras;
  int mNextHandle = 1;
  std::atomic<uint64_t> mRecordLimit{kRecordFileLimit};
};
