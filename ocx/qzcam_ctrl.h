#pragma once
// CQZCamCtrl: the embeddable camera control. A host creates it through its class
// factory, may hand it a window to show pictures in, and calls its dispatch
// methods on its user-interface thread: open one camera by index or by friendly
// name, play and pause it, pull images or show its own, save the last image, set
// the trigger mode, open the camera's configuration dialog.
//
// In callback mode (CameraInitEx) the camera's callback thread runs OnFrame, which
// processes each frame into the control's callback buffer and shows it. The
// callback buffer, the last head and the last pulled image are shared between that
// thread and the host's: the control mutex guards them, taken before the camera's
// state lock (Lock order: control mutex, camera state lock, ...). Closing the
// camera joins its callback thread, so it runs without the control mutex held.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/com/control_interfaces.h"
#include "platform/com/dispatch.h"
#include "platform/com/module_lock.h"
#include "platform/ddraw/headless_target.h"
#include "platform/gdi/dc.h"
#include "sensors/sensor_records.h"

class CameraControl;

class CQZCamCtrl final : public qz::com::IDispatch,
                         public qz::com::IControlWindow,
                         public qz::com::ISpecifyPropertyPages,
                         private qz::com::RefCounted {
 public:
  // The factory's maker: a new control with one reference.
  static qz::com::HRESULT Create(qz::com::IUnknown** out);

  CQZCamCtrl();
  // Closes the camera (the callback thread stops before the control goes).
  ~CQZCamCtrl() override;

  // ---- IUnknown ----
  qz::com::HRESULT QueryInterface(const qz::com::IID& iid, void** out) override;
  uint32_t AddRef() override { return AddRefImpl(); }
  uint32_t Release() override { return ReleaseImpl(); }
  // ---- IDispatch (qzcam_ctrl_dispatch.cpp) ----
  qz::com::HRESULT GetTypeInfoCount(uint32_t* count) override;
  qz::com::HRESULT GetTypeInfo(uint32_t index, const qz::com::TypeInfo** out) override;
  qz::com::HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, qz::com::DISPID* ids) override;
  qz::com::HRESULT Invoke(qz::com::DISPID id, uint16_t flags, qz::com::DispParams* params, qz::com::Variant* result,
                          uint32_t* argErr) override;
  // ---- IControlWindow ----
  qz::com::HRESULT SetWindow(void* window) override;
  qz::com::HRESULT GetWindow(void** window) override;
  // ---- ISpecifyPropertyPages: the control's one property page ----
  qz::com::HRESULT GetPages(qz::com::CLSID* pages, uint32_t capacity, uint32_t* count) override;

  // ---- the dispatch methods of _DQZCamOCX ----
  void AboutBox();
  void CameraPlay();
  bool CameraInit(int32_t deviceIndex);
  void CameraPause();
  void CameraUnInit();
  int32_t CameraSetImageFormat(int32_t format);
  void CameraShowConfigPage();
  void CameraHideConfigPage();
  bool CameraInitEx2(const char* friendlyName);
  int32_t CameraSetTriggerMode(int32_t mode);
  int32_t CameraGetTriggerMode();
  int32_t CameraGetImageSize(int32_t* width, int32_t* height);
  void CameraSaveBmp(std::u16string_view fileName);
  void CameraSaveJpg(std::u16string_view fileName);
  // The image's address (0 when there is none).
  int64_t CameraGetImage(int32_t* width, int32_t* height, int32_t bpp);
  int32_t CameraDisplayImage(int64_t bufferAddr, int32_t imageWidth, int32_t imageHeight, int32_t bpp);
  int32_t CameraGetImageFormat();
  int32_t CameraSoftTrigger();
  bool CameraInitEx(int32_t deviceIndex);

  // ---- opening, frames and saving ----
  bool OpenByIndex(int32_t index);
  bool OpenByIndexWithCallback(int32_t index);
  bool OpenByName(const char* name);
  // On the camera's callback thread: processes the frame into the callback buffer
  // and shows it.
  int OnFrame(uint8_t* raw, FrameHead* head);
  static int32_t FrameCallback(CameraControl* camera, uint8_t* data, FrameHead* head, void* context);
  // The callback buffer (else the last pulled image) to "<path>.bmp" / ".jpg":
  // the save's status; -6 without a camera, for a path that is not text or is longer
  // than the system takes.
  int SaveLastImage(std::u16string_view path, int32_t fileType);

  // Drawing when the host asks for the control's picture: the bounds filled white.
  void OnDraw(qz::gdi::Dc* dc, const qz::gdi::Rect& bounds);

  // ---- state, for the host tools and the tests ----
  bool Opened() const { return opened_; }
  int32_t Paused() const { return paused_; }
  int32_t DeviceCount() const { return deviceCount_; }
  CameraControl* Camera() const { return camera_; }
  uint32_t OutputFormat() const { return outputFormat_; }
  FrameHead LastHead();
  size_t CallbackBufferSize();
  // The window pictures go to: the host's, else the control's own off-screen one.
  qz::ddraw::Target* Window() { return hostWindow_ != nullptr ? hostWindow_ : &ownWindow_; }
  qz::ddraw::HeadlessTarget& OwnWindow() { return ownWindow_; }

 private:
  enum class OpenKind { ByIndex, ByIndexWithCallback, ByName };
  bool Open(OpenKind kind, int32_t index, const char* name);
  // Closes the camera through the camera manager (joining its callback thread)
  // without the control mutex, then forgets it and frees the callback buffer.
  void CloseCamera();

  std::mutex mutex_;  // the control mutex
  bool opened_ = false;
  int32_t paused_ = 1;
  int32_t deviceCount_ = 0;
  CameraControl* camera_ = nullptr;
  FrameHead lastHead_{};
  std::unique_ptr<uint8_t[]> callbackBuffer_;  // grows, never shrinks
  size_t callbackSize_ = 0;
  uint8_t* lastPulled_ = nullptr;  // owned by the camera
  uint32_t outputFormat_ = 0;
  qz::ddraw::HeadlessTarget ownWindow_;
  qz::ddraw::Target* hostWindow_ = nullptr;
};

namespace qzocx {

// The control's own window when the host gives none: the size an embedded
// control starts with.
constexpr int kDefaultWindowWidth = 640;
constexpr int kDefaultWindowHeight = 480;

// Colour depth of an output media type as the control's methods take it: 24, 32,
// 8 for Mono8, else 0.
int ImageDepth(uint32_t mediaType);
// The media type for a requested depth: 8 gives Mono8; otherwise bits 16 to 23
// become 24 (for 24) or 32 (for any other value), turning RGB8 and BGR8 into their
// 32-bit forms and back; Mono8 widens to BGR8 or BGRA8.
uint32_t MediaTypeForDepth(uint32_t mediaType, int32_t bpp);
// width x height x bytes per pixel in 64 bits: false for a size below 1 or a
// product that does not fit in size_t.
bool ImageBytes(int32_t width, int32_t height, uint32_t bytesPerPixel, uint64_t* out);
// A snapshot path in UTF-8 that the system takes with the extension appended: not
// empty, no longer than PATH_MAX with ".ext" and its terminator, and no name in it
// longer than NAME_MAX.
bool SnapshotPathFits(const std::string& path);

}  // namespace qzocx
