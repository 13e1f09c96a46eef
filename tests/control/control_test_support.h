#pragma once
// Pieces the camera-control tests share: a keep-alive registry whose present devices
// the test sets, and a private configuration folder for the camera's files.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "camera/dev_keep_alive.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/scoped_temp_dir.h"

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
// When no folder could be made the setting points at a path that does not exist, so
// nothing the camera saves lands in the shared temporary folder.
class TempConfigHome {
 public:
  TempConfigHome() : env_("XDG_CONFIG_HOME", Target(dir_).c_str()) {}
  const std::string& Path() const { return dir_.Path(); }
  bool Ok() const { return dir_.Ok(); }

 private:
  static std::string Target(const ScopedTempDir& dir) {
    return dir.Ok() ? dir.Path() : "/nonexistent/qzcam-control-config";
  }

  ScopedTempDir dir_{"qzcam-control"};  // made before the setting points at it
  ScopedEnv env_;
};

}  // namespace qzt
