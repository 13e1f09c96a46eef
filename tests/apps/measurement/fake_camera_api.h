#pragma once
// A camera SDK library of the test's own, bound like the real one: scripted
// frames, frame counters and processed formats, with a ledger of every frame
// lent and released and of the recordings started (written with the real AVI
// layer so their files can be probed). One instance per process at a time.
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "apps/shared/qz_camera_api.h"
#include "apps/measurement/video/video_grab.h"
#include "platform/avi/avi_writer.h"

namespace fakecam {

struct State {
  std::mutex lock;
  int width = 64;
  int height = 48;
  std::vector<DeviceInfo> devices;
  std::atomic<uint32_t> captured{0};        // the statistic's second word
  std::atomic<bool> framesReady{true};      // 20 answers with a frame
  std::atomic<int> nonBgrLeft{0};           // processed frames still in RGB8 until 90 is called
  std::atomic<int> plays{0}, pauses{0};
  std::atomic<int> closes{0}, closedWhileStreaming{0};  // 6, and 6 before the thread paused the camera
  std::atomic<uint64_t> lent{0}, released{0}, doubleReleases{0}, shownNonBgr{0};
  std::set<void*> out;                      // lent and not yet released
  std::vector<int> tokens = std::vector<int>(64);
  size_t nextToken = 0;
  std::vector<uint8_t> raw = std::vector<uint8_t>(64 * 48);
  std::map<int, std::unique_ptr<qz::avi::AviWriter>> records;
  std::vector<std::string> recordPaths;
  std::vector<int> recordRates;
  uint64_t recordLimit = qz::avi::kRiffLimit;
  int openHandles = 0;
  // The record of the camera open under each handle (UI thread only).
  std::map<int, DeviceInfo> opened;
  // Serial numbers of cameras held exclusively while open (as USB cameras are):
  // an enumeration does not see them then.
  std::set<std::string> heldExclusively;
};

// The devices an enumeration sees now.
inline std::vector<DeviceInfo> Visible(const State& s) {
  std::vector<DeviceInfo> visible;
  for (const DeviceInfo& d : s.devices) {
    bool held = false;
    for (const auto& [handle, info] : s.opened) {
      held = held || std::strcmp(info.mSerialNumber, d.mSerialNumber) == 0;
    }
    if (!held || s.heldExclusively.count(d.mSerialNumber) == 0) visible.push_back(d);
  }
  return visible;
}

inline State*& Current() {
  static State* state = nullptr;
  return state;
}

extern "C" {
inline int EnumerateDevice(int* count) {
  *count = static_cast<int>(Visible(*Current()).size());
  return 0;
}
inline int DevInit(int* handle, int index) {
  State& s = *Current();
  const std::vector<DeviceInfo> visible = Visible(s);
  if (index < 0 || index >= static_cast<int>(visible.size())) return -16;
  *handle = ++s.openHandles;
  s.opened[*handle] = visible[static_cast<size_t>(index)];
  return 0;
}
inline int DevInitBySn(int*, const char*) { return -16; }
inline int DevUnInit(int handle) {
  State& s = *Current();
  s.opened.erase(handle);
  ++s.closes;
  if (s.plays.load() != s.pauses.load()) ++s.closedWhileStreaming;
  return 0;
}
inline int GetDeviceInfo(int index, DeviceInfo* info) {
  const std::vector<DeviceInfo> visible = Visible(*Current());
  if (index < 0 || index >= static_cast<int>(visible.size())) return -6;
  if (visible[static_cast<size_t>(index)].mSerialNumber[0] == '!') return -1;  // unreadable record
  *info = visible[static_cast<size_t>(index)];
  return 0;
}
inline int DrawOverlay(int, uint8_t*, FrameHead*) { return 0; }
inline int GetRawFrame(int, void** frame, int) {
  State& s = *Current();
  if (!s.framesReady.load()) return -12;
  std::lock_guard<std::mutex> lock(s.lock);
  void* token = &s.tokens[s.nextToken++ % s.tokens.size()];
  if (s.out.count(token) != 0) return -28;  // every token out: the pool is empty
  s.out.insert(token);
  *frame = token;
  ++s.lent;
  ++s.captured;
  return 0;
}
inline uint8_t* GetFrameData(int, void*, FrameHead* head) {
  State& s = *Current();
  head->mWidth = s.width;
  head->mHeight = s.height;
  head->mDataBytes = s.width * s.height;
  head->mMediaType = 0x01080000;
  return s.raw.data();
}
inline int ReleaseRawFrame(int, void* frame) {
  State& s = *Current();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.out.erase(frame) == 0) {
    ++s.doubleReleases;
  } else {
    ++s.released;
  }
  return 0;
}
inline int ProcessFrame(int, FrameHead* head, uint8_t*, uint8_t* out) {
  State& s = *Current();
  const size_t bytes = static_cast<size_t>(head->mWidth) * static_cast<size_t>(head->mHeight) * 3;
  std::memset(out, 0x80, bytes);
  head->mDataBytes = static_cast<int32_t>(bytes);
  int left = s.nonBgrLeft.load();
  head->mMediaType = left > 0 ? CAMERA_MEDIA_TYPE_RGB8 : CAMERA_MEDIA_TYPE_BGR8;
  // The first byte tells the test which format the frame was processed in.
  out[0] = left > 0 ? 1 : 0;
  return 0;
}
inline int Pause(int) {
  ++Current()->pauses;
  return 0;
}
inline int Play(int) {
  ++Current()->plays;
  return 0;
}
inline int SetAeState(int, int) { return 0; }
inline int GetAeState(int, int* on) {
  *on = 1;
  return 0;
}
inline int OneShotWb(int) { return 0; }
inline int GetFrameSpeed(int, int* s) {
  *s = 2;
  return 0;
}
inline int GetImageSize(int, int* w, int* h) {
  *w = Current()->width;
  *h = Current()->height;
  return 0;
}
inline int SetIspOutFormat(int, uint32_t type) {
  if (type == CAMERA_MEDIA_TYPE_BGR8) Current()->nonBgrLeft = 0;
  return 0;
}
inline int GetFrameStatistic(int, CameraFrameStatistic* statistic) {
  statistic->mHandedOut = 0;
  statistic->mCaptured = Current()->captured.load();
  statistic->mLost = 0;
  return 0;
}
inline int SaveImage(int, const char*, uint8_t*, FrameHead*, int, int) { return 0; }
inline int GetTriggerMode(int, int* mode) {
  *mode = 0;
  return 0;
}
inline int SoftTrigger(int) { return 0; }
inline int GetFriendlyName(int, char* text) {
  text[0] = 0;
  return 0;
}
inline int GetSdkVersion(char* text) {
  text[0] = 0;
  return 0;
}
inline int GetCameraInfo(int handle, CameraInfo* info) {
  State& s = *Current();
  const auto it = s.opened.find(handle);
  if (it != s.opened.end()) std::memcpy(info->mDevice, &it->second, sizeof(info->mDevice));
  return 0;
}
inline int ShowConfigDialog(int, int) { return 0; }
inline int SetConfigPages(int, int, int) { return 0; }
inline int CreateConfigDialog(int) { return 0; }
inline int GetGigeNetConfig(const char*, GigeNetInfo*) { return -4; }
inline int SetGigeNetConfig(const char*, GigeNetInfo*) { return -4; }
inline int GetPacketSize(int, int* bytes) {
  *bytes = 1500;
  return 0;
}
inline int StartRecord(int handle, const char* path, int, int, int fps) {
  State& s = *Current();
  if (fps <= 0) return -6;
  std::lock_guard<std::mutex> lock(s.lock);
  auto writer = std::make_unique<qz::avi::AviWriter>();
  if (writer->Open(path, s.width, s.height, fps, s.recordLimit) != 0) return -13;
  s.records[handle] = std::move(writer);
  s.recordPaths.push_back(path);
  s.recordRates.push_back(fps);
  return 0;
}
inline int RecordFrame(int handle, uint8_t* image, FrameHead* head) {
  State& s = *Current();
  std::lock_guard<std::mutex> lock(s.lock);
  auto it = s.records.find(handle);
  if (it == s.records.end() || head->mMediaType != CAMERA_MEDIA_TYPE_BGR8) return -1;
  return it->second->AddFrame(image, static_cast<size_t>(head->mWidth) * 3) == 0 ? 0 : -1;
}
inline int StopRecord(int handle) {
  State& s = *Current();
  std::lock_guard<std::mutex> lock(s.lock);
  auto it = s.records.find(handle);
  if (it == s.records.end()) return -1;
  it->second->Close();
  s.records.erase(it);
  return 0;
}
inline int GetParameter(int, int, int* v) {
  *v = 0;
  return 0;
}
inline int SetParameter(int, int, int) { return 0; }
}

// The table bound to the functions above, with `state` in force while it lives.
class FakeCameraApi {
 public:
  FakeCameraApi() {
    Current() = &state;
    api.CameraEnumerateDevice = EnumerateDevice;
    api.CameraDevInit = DevInit;
    api.CameraDevInitBySn = DevInitBySn;
    api.CameraDevUnInit = DevUnInit;
    api.CameraGetDeviceInfo = GetDeviceInfo;
    api.CameraDrawOverlay = DrawOverlay;
    api.CameraGetRawFrame = GetRawFrame;
    api.CameraGetFrameData = GetFrameData;
    api.CameraReleaseRawFrame = ReleaseRawFrame;
    api.CameraProcessFrame = ProcessFrame;
    api.CameraPause = Pause;
    api.CameraPlay = Play;
    api.CameraSetAeState = SetAeState;
    api.CameraGetAeState = GetAeState;
    api.CameraOneShotWb = OneShotWb;
    api.CameraGetFrameSpeed = GetFrameSpeed;
    api.CameraGetImageSize = GetImageSize;
    api.CameraSetIspOutFormat = SetIspOutFormat;
    api.CameraGetFrameStatistic = GetFrameStatistic;
    api.CameraSaveImage = SaveImage;
    api.CameraGetTriggerMode = GetTriggerMode;
    api.CameraSoftTrigger = SoftTrigger;
    api.CameraGetFriendlyName = GetFriendlyName;
    api.CameraGetSdkVersion = GetSdkVersion;
    api.CameraGetCameraInfo = GetCameraInfo;
    api.CameraShowConfigDialog = ShowConfigDialog;
    api.CameraSetConfigPages = SetConfigPages;
    api.CameraCreateConfigDialog = CreateConfigDialog;
    api.CameraGetGigeNetConfig = GetGigeNetConfig;
    api.CameraSetGigeNetConfig = SetGigeNetConfig;
    api.CameraGetPacketSize = GetPacketSize;
    api.CameraStartRecord = StartRecord;
    api.CameraRecordFrame = RecordFrame;
    api.CameraStopRecord = StopRecord;
    api.CameraGetParameter = GetParameter;
    api.CameraSetParameter = SetParameter;
  }
  ~FakeCameraApi() { Current() = nullptr; }
  FakeCameraApi(const FakeCameraApi&) = delete;
  FakeCameraApi& operator=(const FakeCameraApi&) = delete;

  static DeviceInfo Device(const char* serial, const char* name) {
    DeviceInfo d{};
    std::strncpy(d.mSerialNumber, serial, sizeof d.mSerialNumber - 1);
    std::strncpy(d.mFriendlyName, name, sizeof d.mFriendlyName - 1);
    return d;
  }

  State state;
  qz::app::QzCameraApi api;
};

// Time that moves only when the capture thread sleeps (each sleep also yields
// real time, so the test's own thread runs), or when the test moves it.
class SteppingClock : public quantora::CGrabClock {
 public:
  uint64_t NowMs() override { return now_.load(); }
  void SleepMs(uint32_t ms) override {
    now_ += ms;
    ++sleeps_;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::time_t Wall() override { return 1700000000; }  // every name in the same second
  void Advance(uint64_t ms) { now_ += ms; }
  uint64_t Sleeps() const { return sleeps_.load(); }

 private:
  std::atomic<uint64_t> now_{1000};
  std::atomic<uint64_t> sleeps_{0};
};

// Counts what a capture thread posts.
class CountingPoster : public quantora::CViewPoster {
 public:
  void PostNewFrame() override { ++frames; }
  void PostUpdateFps(float capture, float display) override {
    std::lock_guard<std::mutex> lock(m);
    captureRates.push_back(capture);
    displayRates.push_back(display);
  }
  std::vector<float> Captures() {
    std::lock_guard<std::mutex> lock(m);
    return captureRates;
  }
  std::atomic<uint64_t> frames{0};
  std::mutex m;
  std::vector<float> captureRates;
  std::vector<float> displayRates;
};

}  // namespace fakecam
