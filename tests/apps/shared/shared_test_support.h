/*
 * Each fake keeps its state in public fields that a test sets before the code under test runs and
 * reads afterwards. FakeSettings only stores values, and its Save writes nothing. FakeHost appends
 * every call to a vector, and its answers come from fields the test fills. FakeLibrary is one
 * object per process, reached through static functions that Api() binds into a QzCameraApi table,
 * so a test calls Reset before scripting it. Device builds the DeviceInfo records that the list
 * and the library return.
 */
#pragma once
// Fakes the shared dialogs' tests hand in: a settings object in memory that
// counts saves, a host that records messages, opened paths and closed children,
// and a camera library whose device list and network answers a test scripts.
#include <cstring>
#include <string>
#include <vector>

#include "apps/shared/qz_camera_api.h"
#include "apps/shared/shared_settings.h"
#include "apps/shared/shared_ui_host.h"
#include "camera/device_records.h"
#include "camera/gige/gige_net_info.h"

namespace qz::app::testing {

class FakeSettings : public SharedSettings {
 public:
  std::string SnapshotFolder() const override { return snapshotFolder; }
  void SetSnapshotFolder(const std::string& f) override { snapshotFolder = f; }
  std::string SnapshotFormat() const override { return snapshotFormat; }
  void SetSnapshotFormat(const std::string& f) override { snapshotFormat = f; }
  int SnapshotInterval() const override { return interval; }
  void SetSnapshotInterval(int ms) override { interval = ms; }
  int StopAfterCount() const override { return stopAfter; }
  void SetStopAfterCount(int on) override { stopAfter = on; }
  int SnapshotCount() const override { return count; }
  void SetSnapshotCount(int c) override { count = c; }
  std::string RecordFolder() const override { return recordFolder; }
  void SetRecordFolder(const std::string& f) override { recordFolder = f; }
  int NoJumboTip() const override { return noJumboTip; }
  void SetNoJumboTip(int v) override { noJumboTip = v; }
  // Nothing is written; a test checks `saves` to see whether the code under test asked for a save.
  void Save() override { ++saves; }

  std::string snapshotFolder = "/home/u/Documents";
  std::string snapshotFormat = "bmp";
  int interval = 1000;
  int stopAfter = 0;
  int count = 10;
  std::string recordFolder = "/home/u/Documents";
  int noJumboTip = 0;
  int saves = 0;
};

struct Message {
  std::string text;
  MessageIcon icon;
};

class FakeHost : public SharedUiHost {
 public:
  void ShowMessage(QWidget*, const std::string& text, MessageIcon icon) override { messages.push_back({text, icon}); }
  // The title is recorded on every call; an empty `pickedFolder` acts as a cancelled picker and
  // leaves `*folder` as it was.
  bool PickFolder(const std::string& title, std::string* folder) override {
    pickerTitles.push_back(title);
    if (pickedFolder.empty()) return false;
    *folder = pickedFolder;
    return true;
  }
  void OpenUrl(const std::string& url) override { urls.push_back(url); }
  // The path is recorded even when `openSucceeds` is false, so a test can see a failed open was
  // tried.
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return openSucceeds;
  }
  std::vector<ChildDocument> ChildrenFromActive() override { return children; }
  void CloseChild(void* window) override { closed.push_back(window); }
  std::vector<OpenCamera> OpenCameras() override { return openCameras; }

  std::vector<Message> messages;
  std::vector<std::string> pickerTitles;
  std::string pickedFolder;
  std::vector<std::string> urls;
  std::vector<std::string> opened;
  bool openSucceeds = true;
  std::vector<ChildDocument> children;
  std::vector<void*> closed;
  std::vector<OpenCamera> openCameras;  // the cameras the program has open
};

// A camera library over a list the test fills.
struct FakeLibrary {
  std::vector<DeviceInfo> devices;
  std::vector<int> failingIndexes;
  GigeNetInfo net{};
  int getNetResult = 0;
  int setNetResult = 0;
  int setNetCalls = 0;
  GigeNetInfo lastSet{};
  std::string lastSerial;

  // A function-local static, so its state carries over from one test to the next until Reset.
  static FakeLibrary& Instance() {
    static FakeLibrary library;
    return library;
  }
  // Assigning a fresh object clears the devices, the failing indexes, the scripted results and the
  // counters together.
  static void Reset() { Instance() = FakeLibrary{}; }

  static int Enumerate(int* count) {
    *count = static_cast<int>(Instance().devices.size());
    return 0;
  }
  // The failing list is checked before the range, so a listed index returns -1 even when it is out
  // of range. An index that is not listed and is out of range returns -6; with two devices, index
  // 2 gives -6.
  static int GetDeviceInfo(int index, DeviceInfo* info) {
    auto& l = Instance();
    for (int f : l.failingIndexes)
      if (f == index) return -1;
    if (index < 0 || index >= static_cast<int>(l.devices.size())) return -6;
    *info = l.devices[static_cast<size_t>(index)];
    return 0;
  }
  // The serial is recorded before the scripted result is checked, and `*info` is left untouched
  // when the result is nonzero.
  static int GetNet(const char* serial, GigeNetInfo* info) {
    Instance().lastSerial = serial;
    if (Instance().getNetResult != 0) return Instance().getNetResult;
    *info = Instance().net;
    return 0;
  }
  // The call is counted and its argument kept even when `setNetResult` reports a failure.
  static int SetNet(const char* serial, GigeNetInfo* info) {
    Instance().lastSerial = serial;
    Instance().setNetCalls++;
    Instance().lastSet = *info;
    return Instance().setNetResult;
  }

  // Only the enumerate, device-info and GigE net-config entries point at the fakes.
  static QzCameraApi Api() {
    QzCameraApi api;
    api.CameraEnumerateDevice = &Enumerate;
    api.CameraGetDeviceInfo = &GetDeviceInfo;
    api.CameraGetGigeNetConfig = &GetNet;
    api.CameraSetGigeNetConfig = &SetNet;
    return api;
  }
};

// N is deduced from the array. Zeroing the whole field first pads a shorter text with terminators.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N);  // a text of N bytes fills the field without a terminator
}

// Every field not set here stays zero after the memset. Only a GigE record gets a device path,
// holding address, mask and gateway separated by colons.
inline DeviceInfo Device(const char* name, const char* serial, uint32_t cameraType = DEVICE_TYPE_USB3) {
  DeviceInfo d;
  std::memset(&d, 0, sizeof(d));
  SetText(d.mSeriesName, "QZ-U3");
  SetText(d.mModelName, "U3-130M");
  SetText(d.mFriendlyName, name);
  SetText(d.mSensorDescription, "CMOS_1.3M");
  SetText(d.mInterfaceText, cameraType == DEVICE_TYPE_GIGE ? "GigE" : "USB3.0");
  SetText(d.mDriverVersion, "2.0.1");
  SetText(d.mSerialNumber, serial);
  d.mCameraType = cameraType;
  d.mDeviceType = static_cast<uint16_t>(cameraType == DEVICE_TYPE_GIGE ? 0x0102 : 0x1301);
  d.mFirmwareVersion = static_cast<uint16_t>(cameraType == DEVICE_TYPE_GIGE ? 0x0304 : 0x1234);
  if (cameraType == DEVICE_TYPE_GIGE) SetText(d.mDevicePath, "192.168.1.20:255.255.255.0:192.168.1.1");
  return d;
}

}  // namespace qz::app::testing
