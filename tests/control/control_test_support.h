#pragma once
// Pieces the camera-control tests share: a keep-alive registry whose present devices
// the test sets, and a private configuration folder for the camera's files.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "camera/dev_keep_alive.h"

namespace qzt {

class TestKeepAliveRegistry : public CDevKeepAliveMgr {
 public:
  ~TestKeepAliveRegistry() override { StopMonitor(); }
  int EnumLiveDevices(LiveDeviceList* out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    *out = devices_;
    ++passes_;
    return 0;
  }
  void SetLiveDevices(LiveDeviceList devices) {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_ = std::move(devices);
  }
  // Ends the worker and waits for it (a later registration starts a new one).
  void JoinWorkers() { StopMonitor(); }
  int Passes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return passes_;
  }

 private:
  std::mutex mutex_;
  LiveDeviceList devices_;
  int passes_ = 0;
};

// Points the user's configuration folder at a fresh temporary folder while it lives.
class TempConfigHome {
 public:
  TempConfigHome() {
    char pattern[] = "/tmp/qzcam-control-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made != nullptr ? made : "/tmp";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
  }
  ~TempConfigHome() {
    if (hadOld_) {
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code error;
    if (path_ != "/tmp") std::filesystem::remove_all(path_, error);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace qzt
