/*
 * Drives one USB camera through two driver handles: a control handle on the device path for vendor
 * requests, resets and queries, and a stream pipe whose reads a CUsbFrameReceiver keeps queued on
 * the completion pool. OpenDevice and CloseDevice are counted, so only the first open and the last
 * close touch the hardware. OpenStream needs the device open and builds the pipe, sensor setup and
 * receiver in a fixed order; CloseStream takes them down in reverse. Every step that touches a
 * handle runs under the recursive transport lock, which lets CloseDevice and the destructor call
 * CloseStream while already holding it.
 */
#include "camera/usb/win_usb_camera.h"

#include <cstring>
#include <string>

#include "camera/status_codes.h"
#include "camera/storage/storage_factory.h"
#include "camera/usb/usb_transport_records.h"
#include "camera/usb/usb_vendor_requests.h"
#include "platform/debugout/debug_trace.h"
#include "platform/usbdrv/usb_driver.h"
#include "platform/usbdrv/usb_driver_records.h"

using namespace qz::usbdrv;

namespace {
constexpr size_t kInitialScratchBytes = 1024;
constexpr uint32_t kReadSlack = 4096;  // a longer frame shows as a wrong length
}  // namespace

CWinUsbCamera::CWinUsbCamera(const char* path, const char* name, const char* driverVersion,
                             CIOPoolMgr* pool)
    : CUsbCamera(path, name, driverVersion), mScratch(kInitialScratchBytes), mPool(pool) {}

CWinUsbCamera::~CWinUsbCamera() {
  // Background work stops first, then the stream is closed while the control handle still exists,
  // because CloseStream sends the stop-stream request; the storage object, created with this
  // camera, goes before the handle.
  StopBackgroundWork();
  CloseStream();
  mStorage.reset();
  CloseDeviceHandle();
}

// ---- control calls ----

int CWinUsbCamera::VendorRequest(uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                 uint16_t inLength, void* inBuffer, uint16_t outLength,
                                 const void* outData) {
  std::lock_guard<std::recursive_mutex> lock(TransportLock());
  if (!mDevice) return CAMERA_STATUS_FILE_CREATE_FAILED;
  if (inLength != 0 && inBuffer == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const size_t needed = qz::usb::VendorRequestInputBytes(inLength, outLength);
  // The scratch buffer only grows, so after one large request later small ones reuse it without
  // allocating.
  if (mScratch.size() < needed) mScratch.assign(needed, 0);  // grows, never shrinks
  const size_t inputBytes = qz::usb::EncodeVendorRequest(mScratch.data(), mScratch.size(), bRequest,
                                                         wValue, wIndex, inLength, outLength, outData);
  // The encoder reports 0 when the request does not fit or its arguments do not agree; nothing is
  // sent then.
  if (inputBytes == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  uint32_t returned = 0;
  if (!mDevice->Control(IOCTL_USBCAM_VENDOR_REQUEST, mScratch.data(), static_cast<uint32_t>(inputBytes),
                        inBuffer, inLength, &returned)) {
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  // A reply shorter than asked would leave the caller with bytes the camera never sent.
  if (returned < inLength) return CAMERA_STATUS_FILE_CREATE_FAILED;
  return CAMERA_STATUS_SUCCESS;
}

int CWinUsbCamera::StartDeviceStream() { return InStatus(qz::usb::kReqStartStream, 0, 0); }

int CWinUsbCamera::StopDeviceStream() { return InStatus(qz::usb::kReqStopStream, 0, 0); }

int CWinUsbCamera::ResetSystemDevice() {
  std::lock_guard<std::recursive_mutex> lock(TransportLock());
  if (!mDevice) return CAMERA_STATUS_NOT_PRESENT;
  if (!mDevice->Control(IOCTL_USBCAM_RESET_DEVICE, nullptr, 0, nullptr, 0, nullptr)) {
    DebugTraceW(L"ResetSystemDevice Fail!!! \n");
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CWinUsbCamera::ResetPIPE() {
  if (!mStream) return CAMERA_STATUS_NOT_PRESENT;
  std::lock_guard<std::recursive_mutex> lock(TransportLock());
  // mStream is tested again under the lock because another thread may have closed the stream
  // between the first test and taking the lock.
  if (!mStream || !mStream->Control(IOCTL_USBCAM_RESET_PIPE, nullptr, 0, nullptr, 0, nullptr)) {
    DebugTraceW(L"ResetPIPE Fail!!! \n");
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CWinUsbCamera::GetDriverInfo(DriverInfo* info) {
  if (info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::recursive_mutex> lock(TransportLock());
  if (!mDevice) return CAMERA_STATUS_NOT_PRESENT;
  uint8_t reply[kDriverInfoReplyBytes] = {};
  uint32_t returned = 0;
  // Decoding only runs when the control call succeeded, and it is given the byte count the driver
  // actually returned.
  if (!mDevice->Control(IOCTL_USBCAM_GET_DRIVER_INFO, nullptr, 0, reply, sizeof(reply), &returned) ||
      !qz::usb::DecodeDriverInfo(reply, returned, info)) {
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CWinUsbCamera::GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) {
  const int result = CUsbCamera::GetDeviceInfo(info, version);
  if (result != CAMERA_STATUS_SUCCESS) return result;
  std::lock_guard<std::recursive_mutex> lock(TransportLock());
  // The interface text is an extra on top of the base record: with no handle, or if the descriptor
  // query or text lookup fails, the base result is returned unchanged.
  if (!mDevice) return result;
  uint8_t descriptor[kDeviceDescriptorBytes] = {};
  uint32_t returned = 0;
  if (mDevice->Control(IOCTL_USBCAM_GET_DEVICE_DESCRIPTOR, nullptr, 0, descriptor,
                       sizeof(descriptor), &returned)) {
    if (const char* text = qz::usb::InterfaceTextFromDescriptor(descriptor, returned)) {
      CopyTextField(info->mInterfaceText, sizeof(info->mInterfaceText), text);
    }
  }
  return result;
}

// ---- device open and close ----

void CWinUsbCamera::CloseDeviceHandle() {
  std::lock_guard<std::recursive_mutex> lock(TransportLock());
  if (!mDevice) return;
  DebugTraceA("Close usb device handle %p\r\n", static_cast<void*>(mDevice.get()));
  mDevice.reset();
}

int CWinUsbCamera::OpenDevice(void*) {
  // fetch_add returns the previous count, so only the caller that moves it from 0 to 1 opens the
  // handle; later callers only add to the count.
  if (mOpenCount.fetch_add(1) != 0) return CAMERA_STATUS_SUCCESS;
  std::lock_guard<std::recursive_mutex> lock(TransportLock());

  // Undoes a partial open after the handle exists: the storage object, the handle and this
  // caller's count.
  auto fail = [this](int status) {
    mStorage.reset();
    CloseDeviceHandle();
    mOpenCount.fetch_sub(1);
    return status;
  };

  mDevice = OpenFile(mDevicePath.c_str(), false);
  if (!mDevice) {
    DebugTraceA("Open usb device handle failed, symbol name %s\r\n", mDevicePath.c_str());
    DebugTraceA("open device failed\n");
    // Nothing but the count needs undoing here, since no handle or storage object exists yet.
    mOpenCount.fetch_sub(1);
    return CAMERA_STATUS_OPEN_FAILED;
  }
  DebugTraceA("Open usb device handle successfully, device handle %p\r\n",
              static_cast<void*>(mDevice.get()));

  mStorage = CreateStorage(this, nullptr);
  if (!mStorage) {
    DebugTraceW(L"Make EEPROM instance failed\n");
    return fail(CAMERA_STATUS_OPEN_FAILED);
  }
  int status = mStorage->ReadIdRecord(mSerialNumber, 0);
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceW(L"Get device SN failed\n");
    return fail(status);
  }
  status = ReadPropertyConfig();
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceW(L"Read device property configure failed\n");
    return fail(status);
  }
  mUserDataSize = mStorage->GetUserDataSize();
  mModelCode = qz::usb::UsbModelFromBoardId(mPropertyConfig.mBoardId);
  status = FillDeviceInfo();
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceW(L"Get stable param from file failed\n");
    return fail(status);
  }
  DebugTraceW(L"open device:%p!\n", static_cast<void*>(this));
  return CAMERA_STATUS_SUCCESS;
}

int CWinUsbCamera::CloseDevice() {
  // A close without an open is ignored: the count never goes below 0.
  int32_t count = mOpenCount.load();
  // The compare-exchange loop lowers the count only while it is above 0; on failure count is
  // reloaded with the current value. Example: after two opens, the first close sees 2 and just
  // decrements, the second sees 1 and tears down.
  do {
    if (count <= 0) return CAMERA_STATUS_SUCCESS;
  } while (!mOpenCount.compare_exchange_weak(count, count - 1));
  if (count != 1) return CAMERA_STATUS_SUCCESS;
  // The lock is recursive, so CloseStream and CloseDeviceHandle can take it again below.
  std::lock_guard<std::recursive_mutex> lock(TransportLock());
  CloseStream();
  mStorage.reset();
  CloseDeviceHandle();
  return CAMERA_STATUS_SUCCESS;
}

// ---- stream open and close ----

int CWinUsbCamera::CreateReceiver(uint32_t frameBytes, int requestCount) {
  // Each read is sized frameBytes plus the slack, and the header size comes from the model code
  // set during OpenDevice.
  auto receiver = std::make_unique<CUsbFrameReceiver>(
      this, mStream.get(), frameBytes, frameBytes + kReadSlack, qz::usb::UsbFrameHeaderSize(GetModelCode()),
      requestCount);
  receiver->CreateRequests();
  // Without a pool or a stream the requests cannot complete anywhere, so they are freed and the
  // receiver is dropped when this returns; mReceiver is set only on success.
  if (mPool == nullptr || !mStream || !mPool->Associate(*mStream, receiver.get())) {
    DebugTraceA("Usb stream handle attach to completion port failed\r\n");
    receiver->FreeRequests();
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  mReceiver = std::move(receiver);
  return CAMERA_STATUS_SUCCESS;
}

int CWinUsbCamera::OpenStream(FrameWriter* writer, SensorInitParams* params) {
  if (writer == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::recursive_mutex> lock(TransportLock());
  if (!mDevice) {
    DebugTraceW(L"No open device handle\n");
    return CAMERA_STATUS_STREAM_OPEN_FAILED;
  }
  if (mStream || mReceiver) {
    // The pipe is held exclusively: a second open would fail after resetting the
    // device under the running stream.
    DebugTraceA("Open stream handle failed\r\n");
    return CAMERA_STATUS_STREAM_OPEN_FAILED;
  }
  // The device is reset and any running stream stopped before the pipe is opened and configured.
  int status = ResetSystemDevice();
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("Reset system device failed\r\n");
    return status;
  }
  if (StopDeviceStream() != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("Stop stream failed\r\n");
    return CAMERA_STATUS_STREAM_OPEN_FAILED;
  }
  const std::string pipePath = mDevicePath + kStreamPipeSuffix;
  // true opens the pipe for overlapped reads, unlike the control handle opened with false.
  mStream = OpenFile(pipePath.c_str(), true);
  if (!mStream) {
    DebugTraceA("Open stream handle failed\r\n");
    return CAMERA_STATUS_STREAM_OPEN_FAILED;
  }
  DebugTraceA("Open usb stream handle successfully, stream handle %p\r\n",
              static_cast<void*>(mStream.get()));

  // Failures after the pipe is open release only the pipe handle; mReceiver is still null on those
  // paths.
  auto closeStream = [this](int result) {
    mStream.reset();
    return result;
  };
  if (InitSensor(params) != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("Sensor initialize failed\r\n");
    return closeStream(CAMERA_STATUS_STREAM_OPEN_FAILED);
  }
  FrameHead head{};
  // The frame size is derived from mDataBytes, so a zero or negative size is refused here.
  if (GetFrameInfo(&head) != CAMERA_STATUS_SUCCESS || head.mDataBytes <= 0) {
    DebugTraceA("Get image information failed\r\n");
    return closeStream(CAMERA_STATUS_STREAM_OPEN_FAILED);
  }
  const uint32_t frameBytes = qz::usb::UsbStreamFrameBytes(GetModelCode(), head.mDataBytes);
  uint8_t setup[12];
  // The setup derived from the frame byte count is encoded into the 12 bytes the stream-setup
  // control call takes.
  qz::usb::EncodeStreamSetup(qz::usb::MakeStreamSetup(frameBytes), setup);
  if (!mStream->Control(IOCTL_USBCAM_STREAM_SETUP, setup, sizeof(setup), nullptr, 0, nullptr)) {
    DebugTraceA("Camera stream setting failed\r\n");
    return closeStream(CAMERA_STATUS_STREAM_OPEN_FAILED);
  }
  ResetPIPE();
  // Without params the receiver is asked for 0 requests.
  if (CreateReceiver(frameBytes, params != nullptr ? params->mReadRequestCount : 0) !=
      CAMERA_STATUS_SUCCESS) {
    DebugTraceA("Create usb frame receiver failed\r\n");
    return closeStream(CAMERA_STATUS_FAILED);
  }
  mReceiver->AttachWriter(writer);
  return CUsbCamera::OpenStream(writer, params);
}

// Safe to call with no stream open: both receiver and pipe steps are skipped, and the base close
// and UninitSensor still run.
int CWinUsbCamera::CloseStream() {
  std::lock_guard<std::recursive_mutex> lock(TransportLock());
  CUsbCamera::CloseStream();
  // The receiver is stopped before the pipe is reset and closed.
  if (mReceiver) mReceiver->Stop();
  if (mStream) {
    ResetPIPE();
    StopDeviceStream();
    DebugTraceA("Close usb stream handle %p\r\n", static_cast<void*>(mStream.get()));
    // Pending reads are cancelled before the handle is closed.
    mStream->CancelIo();
    mStream.reset();  // what is still queued completes as cancelled
    DebugTraceW(L"close stream handle\n");
  }
  if (mReceiver) {
    DebugTraceA("Close and destroy usb frame receiver\r\n");
    // The receiver waits until it is idle before its requests are freed, so none is freed while
    // its read is still pending.
    mReceiver->WaitIdle();
    mReceiver->FreeRequests();
    mReceiver.reset();
  }
  UninitSensor();
  return CAMERA_STATUS_SUCCESS;
}

// ---- capture ----

int CWinUsbCamera::StartCapture() {
  if (!mReceiver) return CAMERA_STATUS_FAILED;
  return mReceiver->Start();
}

int CWinUsbCamera::StopCapture() {
  if (!mReceiver) return CAMERA_STATUS_FAILED;
  mReceiver->Stop();
  return CAMERA_STATUS_SUCCESS;
}

int CWinUsbCamera::SetReadRequestCount(int count) {
  if (!mReceiver) return CAMERA_STATUS_FAILED;
  return mReceiver->SetRequestCount(count);
}

int CWinUsbCamera::GetReadRequestCount(int* count) {
  if (!mReceiver) return CAMERA_STATUS_FAILED;
  // A missing receiver is reported before a null pointer, so a null count with no stream gives
  // CAMERA_STATUS_FAILED.
  if (count == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *count = mReceiver->RequestCount();
  return CAMERA_STATUS_SUCCESS;
}
