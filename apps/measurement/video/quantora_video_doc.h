#pragma once
// The camera documents of the measurement program. CQuantoraVideoDoc opens an
// SDK camera from its ".dev" pseudo path and closes it when it goes;
// CQuantoraDSVideoDoc binds a video input device from its ".dsv" pseudo path.
#include <functional>
#include <memory>
#include <string>

#include "apps/shared/qz_camera_api.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "platform/capture/capture_device.h"

namespace quantora {

// What a camera document does before it closes its device: its view's capture
// is stopped and joined first, whichever of the two the window system destroys
// first. The view sets it and clears it when it goes.
using BeforeCloseLink = std::shared_ptr<std::function<void()>>;

// The camera library the program bound at start (null until then).
const qz::app::QzCameraApi* CameraApi();
void SetCameraApi(const qz::app::QzCameraApi* api);

class CQuantoraVideoDoc : public CQuantoraDoc {
 public:
  CQuantoraVideoDoc() = default;
  ~CQuantoraVideoDoc() override;
  // The first camera whose pseudo path equals path exactly is opened.
  bool OnOpenDocument(const std::string& path) override;

  // No camera with the path's serial, or the camera refused to open.
  std::string OpenFailureText() const override;

  int Handle() const { return mHandle; }
  const DeviceInfo& Record() const { return mRecord; }
  void SetBeforeClose(BeforeCloseLink link) { mBeforeClose = std::move(link); }

 private:
  BeforeCloseLink mBeforeClose;
  int mHandle = -1;
  std::string mFailedPath;
  int mOpenStatus = 0;  // of the last open: 0, kNoCamera or the library's status
  DeviceInfo mRecord{};  // the first 596 bytes of the camera's record
};

class CQuantoraDSVideoDoc : public CQuantoraDoc {
 public:
  ~CQuantoraDSVideoDoc() override;
  bool OnOpenDocument(const std::string& path) override;
  std::string OpenFailureText() const override;

  qz::capture::CaptureDevice* Filter() const { return mFilter.get(); }
  const std::string& FriendlyName() const { return mFriendlyName; }
  void SetBeforeClose(BeforeCloseLink link) { mBeforeClose = std::move(link); }

 private:
  BeforeCloseLink mBeforeClose;
  std::unique_ptr<qz::capture::CaptureDevice> mFilter;
  std::string mFriendlyName;
  std::string mFailedPath;
};

}  // namespace quantora
