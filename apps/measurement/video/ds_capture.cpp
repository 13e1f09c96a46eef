/*
 * Connects a capture device to a frame callback and prepares frames for display and recording.
 * CDSCaptureGraph::Build tears down any earlier stream, negotiates a BGR24 format, reads back the
 * size the device accepted, and starts the device with a lambda that feeds CSampleGrabberCB. The
 * grabber wraps each frame in a BGR8 frame head and hands it to the callback set by SetCallback;
 * in the view that callback is CDSFramePath::Callback, which forwards to OnFrame. OnFrame runs on
 * the streaming thread and copies packed rows into a pooled buffer, feeds the recorder while
 * recording is on, and queues the buffer for display.
 */
#include "apps/measurement/video/ds_capture.h"

#include <cstring>

namespace quantora {

const char* const kGraphMessageInterfaces = "Failed to get video interfaces!";
const char* const kGraphMessageGrabber = "Fail to create SampleGrabber, maybe qedit.dll is not registered?";
const char* const kGraphMessageRenderer = "Fail to create NullRenderer, maybe qedit.dll is not registered?";
const char* const kGraphMessageMediaType = "Fail to set media type!";
const char* const kGraphMessagePutGrabber = "Fail to put sample grabber in graph";
const char* const kGraphMessageBuild = "Can\u2019t build the graph";
const char* const kGraphMessageConnected = "Failt to read the connected media type";
const char* const kGraphMessageRun = "Couldn't run the graph!";

// The sample time is unused. The head's byte count is clamped to the int32 range, while the
// callback still receives the full length.
int CSampleGrabberCB::BufferCB(double, const uint8_t* buffer, size_t length, size_t stride) {
  if (mCallback == nullptr) return 0;
  FrameHead head{};
  head.mWidth = mWidth;
  head.mHeight = mHeight;
  head.mDataBytes = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(length);
  head.mMediaType = CAMERA_MEDIA_TYPE_BGR8;
  mCallback(mUser, buffer, length, head, stride);
  return 0;
}

CDSCaptureGraph::CDSCaptureGraph(qz::capture::CaptureDevice* filter, MessageFn message)
    : mFilter(filter), mMessage(std::move(message)) {}

void CDSCaptureGraph::SetCallback(SampleFrameCallback callback, void* user) {
  mCallback = callback;
  mUser = user;
}

bool CDSCaptureGraph::Build() {
  // Each failure shows its message first and then tears down, so a failed build leaves no stream
  // running and no grabber.
  auto fail = [this](const char* text) {
    if (mMessage) mMessage(text);
    TearDown();
    return false;
  };
  // Tearing down first means calling Build again stops the earlier stream before the new one
  // starts.
  TearDown();
  // 1-2: the device itself stands for the graph and its capture filter.
  if (mFilter == nullptr) return fail(kGraphMessageInterfaces);
  // 3: the callback object.
  mGrabber = std::make_unique<CSampleGrabberCB>();
  // 4: frames must be offered in some format, which arrives as 24-bit BGR.
  const std::vector<qz::capture::PixelFormat> formats = mFilter->Formats();
  if (formats.empty()) return fail(kGraphMessageMediaType);
  // 5: connect in the device's current format, else in its first one.
  qz::capture::StreamFormat format;
  // A current format that cannot be read, or that reports no size, is replaced by the first size
  // of the first offered format, with its first interval or a default one.
  if (mFilter->GetFormat(&format) != qz::capture::kCaptureOk || format.width <= 0 || format.height <= 0) {
    if (formats.front().sizes.empty()) return fail(kGraphMessageBuild);
    const qz::capture::FrameSize& size = formats.front().sizes.front();
    format = {qz::capture::kFourCcBgr24, size.width, size.height,
              size.intervals.empty() ? qz::capture::FrameInterval{} : size.intervals.front()};
  }
  // The pixel format is forced to BGR24 even when the device's own format is kept, because the
  // grabber labels every frame BGR8.
  format.fourcc = qz::capture::kFourCcBgr24;
  if (mFilter->SetFormat(format) != qz::capture::kCaptureOk) return fail(kGraphMessageBuild);
  // 6: the connected size goes to the graph and the callback.
  qz::capture::StreamFormat connected;
  // The format is read back because the device may have settled on a size other than the one
  // requested; that size is what the head and the display use.
  if (mFilter->GetFormat(&connected) != qz::capture::kCaptureOk || connected.width <= 0 || connected.height <= 0) {
    return fail(kGraphMessageConnected);
  }
  mWidth = connected.width;
  mHeight = connected.height;
  mNominalFps = connected.interval.Fps();
  mGrabber->SetSize(mWidth, mHeight);
  // 7: every frame by buffer.
  mGrabber->SetCallback(mCallback, mUser);
  // 8: run.
  CSampleGrabberCB* grabber = mGrabber.get();
  // The lambda holds a raw grabber pointer; TearDown destroys the grabber only after Stop, and the
  // header says Stop joins the streaming thread.
  const int status = mFilter->Start([grabber](const qz::capture::Frame& frame) {
    grabber->BufferCB(0.0, frame.bgr, frame.Bytes(), frame.stride);
  });
  if (status != qz::capture::kCaptureOk) return fail(kGraphMessageRun);
  mRunning = true;
  return true;
}

void CDSCaptureGraph::TearDown() {
  // The streaming thread has ended when Stop returns; only then does the
  // callback object go.
  if (mFilter != nullptr) mFilter->Stop();
  mRunning = false;
  mGrabber.reset();
}

CDSFramePath::CDSFramePath(CViewShared* shared, CViewPoster* poster, std::string friendlyName,
                           std::function<std::string()> recordFolder, CGrabClock* clock, uint64_t rolloverBytes)
    : mShared(shared),
      mPoster(poster),
      mName(std::move(friendlyName)),
      mRecordFolder(std::move(recordFolder)),
      mClock(clock != nullptr ? clock : &RealGrabClock()),
      mRecorder(rolloverBytes) {}

void CDSFramePath::Callback(void* user, const uint8_t* buffer, size_t length, const FrameHead& head, size_t stride) {
  // Static trampoline for the plain function-pointer callback: user is the CDSFramePath that was
  // registered.
  static_cast<CDSFramePath*>(user)->OnFrame(buffer, length, head, stride);
}

void CDSFramePath::OnFrame(const uint8_t* data, size_t length, const FrameHead& head, size_t stride) {
  // A frame is dropped and counted when it has no data, when the size check fails, when no free
  // buffer is left, or when the buffer cannot grow to the size it needs.
  if (data == nullptr || !qz::capture::FrameIsSound(length, head.mWidth, head.mHeight, stride, false)) {
    mDropped.fetch_add(1);
    return;
  }
  BufferRef buffer = mShared->queues.TakeFree();
  if (!buffer) {
    mDropped.fetch_add(1);
    return;
  }
  // For example 640×480 gives 1920-byte rows and 921600 bytes, whatever the source stride is.
  const size_t row = static_cast<size_t>(head.mWidth) * 3;
  const size_t bytes = row * static_cast<size_t>(head.mHeight);
  if (!buffer->Reserve(bytes)) {
    mShared->queues.ReturnFree(std::move(buffer));
    mDropped.fetch_add(1);
    return;
  }
  // Rows are stored packed (stride = width x 3), which the display and the
  // recording both state explicitly.
  for (int y = 0; y < head.mHeight; ++y) {
    std::memcpy(buffer->Data() + row * static_cast<size_t>(y), data + stride * static_cast<size_t>(y), row);
  }
  buffer->mHead = head;
  // The head describes the packed copy, not the source's padded length.
  buffer->mHead.mDataBytes = static_cast<int32_t>(bytes);
  buffer->mHead.mMediaType = CAMERA_MEDIA_TYPE_BGR8;

  if (mShared->recording.load()) {
    RecordTarget target;
    // The folder is fetched on every frame, so a changed setting applies to the next file the
    // recorder opens.
    target.folder = mRecordFolder ? mRecordFolder() : std::string();
    target.name = mName;
    target.measuredFps = mDisplayFps.load();
    target.nominalFps = mNominalFps.load();
    mRecorder.Frame(target, buffer->Data(), bytes, head.mWidth, head.mHeight, mClock->NowMs(), mClock->Wall());
  } else if (mRecorder.IsOpen()) {
    mRecorder.Stop();
  }
  mShared->queues.PushDisplay(std::move(buffer));
  mPoster->PostNewFrame();
}

}  // namespace quantora
