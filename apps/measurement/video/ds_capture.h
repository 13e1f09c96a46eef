#pragma once
// The video-device road, without windows: CSampleGrabberCB hands each frame of
// the device's streaming thread to its view as a BGR8 frame head and rows;
// CDSCaptureGraph connects the device to that callback in the steps users know
// (with the same failure messages) and tears it down; CDSFramePath is what the
// view does with a frame on the streaming thread (a pooled buffer, the
// recording, the display queue).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "apps/measurement/video/avi_recorder.h"
#include "apps/measurement/video/video_grab.h"
#include "platform/capture/capture_device.h"
#include "sensors/sensor_records.h"

namespace quantora {

// (user value, rows, bytes, head {width, height, bytes, BGR8}, row stride).
using SampleFrameCallback = void (*)(void* user, const uint8_t* buffer, size_t length, const FrameHead& head,
                                     size_t stride);

class CSampleGrabberCB {
 public:
  CSampleGrabberCB() = default;
  void SetCallback(SampleFrameCallback callback, void* user) {
    mCallback = callback;
    mUser = user;
  }
  void SetSize(int width, int height) {
    mWidth = width;
    mHeight = height;
  }
  // Samples are taken by buffer only.
  int SampleCB(double, const void*) { return 0; }
  // One frame: the callback, when set, with the frame head built from the
  // connected size. Always 0.
  int BufferCB(double sampleTime, const uint8_t* buffer, size_t length, size_t stride);

 private:
  SampleFrameCallback mCallback = nullptr;
  void* mUser = nullptr;
  int mWidth = 0;
  int mHeight = 0;
};

class CDSCaptureGraph {
 public:
  using MessageFn = std::function<void(const std::string&)>;

  // filter: the document's device (it outlives the graph). message shows a
  // failure to the user.
  CDSCaptureGraph(qz::capture::CaptureDevice* filter, MessageFn message);
  ~CDSCaptureGraph() { TearDown(); }
  CDSCaptureGraph(const CDSCaptureGraph&) = delete;
  CDSCaptureGraph& operator=(const CDSCaptureGraph&) = delete;

  void SetCallback(SampleFrameCallback callback, void* user);
  // Connects and runs the stream; each failing step shows its message and ends
  // the build (false).
  bool Build();
  // Stops the stream (joining the streaming thread) and releases the connection.
  void TearDown();

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // The device's own frame rate for the connected format (0 when unknown).
  double NominalFps() const { return mNominalFps; }
  bool Running() const { return mRunning; }

 private:
  qz::capture::CaptureDevice* mFilter;
  MessageFn mMessage;
  std::unique_ptr<CSampleGrabberCB> mGrabber;
  SampleFrameCallback mCallback = nullptr;
  void* mUser = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  double mNominalFps = 0;
  bool mRunning = false;
};

// The failure messages of the build, in their order.
extern const char* const kGraphMessageInterfaces;
extern const char* const kGraphMessageGrabber;
extern const char* const kGraphMessageRenderer;
extern const char* const kGraphMessageMediaType;
extern const char* const kGraphMessagePutGrabber;
extern const char* const kGraphMessageBuild;
extern const char* const kGraphMessageConnected;
extern const char* const kGraphMessageRun;

class CDSFramePath {
 public:
  CDSFramePath(CViewShared* shared, CViewPoster* poster, std::string friendlyName,
               std::function<std::string()> recordFolder, CGrabClock* clock = nullptr,
               uint64_t rolloverBytes = kRecordRolloverBytes);

  // Streaming thread: one frame. With every buffer waiting for display the
  // frame is neither shown nor recorded. The pixels are copied outside the
  // queue lock, the recording is written by this thread alone.
  void OnFrame(const uint8_t* data, size_t length, const FrameHead& head, size_t stride);
  static void Callback(void* user, const uint8_t* buffer, size_t length, const FrameHead& head, size_t stride);

  // The view's display rate (timer 3) and the device's nominal rate.
  void SetRates(float displayFps, double nominalFps) {
    mDisplayFps.store(displayFps);
    mNominalFps.store(nominalFps);
  }
  RecordStatus Status() const { return mRecorder.Status(); }
  uint64_t Dropped() const { return mDropped.load(); }
  uint64_t FramesRecorded() const { return mRecorder.FramesWritten(); }
  // After the stream stopped: completes an open file.
  void Finish() { mRecorder.Stop(); }

 private:
  CViewShared* mShared;
  CViewPoster* mPoster;
  std::string mName;
  std::function<std::string()> mRecordFolder;
  CGrabClock* mClock;
  CAviRecorder mRecorder;
  std::atomic<float> mDisplayFps{0};
  std::atomic<double> mNominalFps{0};
  std::atomic<uint64_t> mDropped{0};
};

}  // namespace quantora
