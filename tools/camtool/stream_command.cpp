#include "tools/camtool/stream_command.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/device_records.h"
#include "camera/frame_bucket.h"
#include "camera/media_type_list.h"
#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "camera/wq_device.h"
#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "platform/clock/clock.h"
#include "platform/file/atomic_file_writer.h"
#include "sensors/sensor_factory.h"
#include "sim/usb_bus.h"
#include "tools/camtool/manager_session.h"

namespace camtool {

namespace {

constexpr int kFramePoolSlots = 6;
constexpr int kMaxFrameWaits = 5;      // --device: consecutive 1 s waits without a frame before giving up
constexpr uint32_t kLostPollMs = 100;  // between two asks while the stack reconnects

// The signal that ended the stream (SIGINT for Ctrl+C, SIGTERM), 0 while none came.
volatile sig_atomic_t gStopSignal = 0;

void OnStopSignal(int signal) { gStopSignal = signal; }

// Ctrl+C and SIGTERM end the stream between two frames, so the camera is closed
// (and a GigE camera's control given back) rather than left to its heartbeat.
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  action.sa_flags = SA_RESTART;  // the stack's threads, which may take the signal, go on as they were
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Exit code of a stream ended by a signal, as a shell reports a process it killed.
int Interrupted(int got) {
  std::printf("interrupted after %d frames\n", got);
  std::fflush(stdout);
  return 128 + static_cast<int>(gStopSignal);
}

bool ParseInt(const char* text, long min, long max, int* out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseDouble(const char* text, double min, double max, double* out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < min || v > max) return false;
  *out = v;
  return true;
}

bool ParseSize(const char* text, int* width, int* height) {
  if (text == nullptr) return false;
  const char* x = std::strpbrk(text, "xX");
  if (x == nullptr) return false;
  const std::string w(text, x);
  return ParseInt(w.c_str(), 32, 65535, width) && ParseInt(x + 1, 32, 65535, height);
}

const char* MediaTypeName(uint32_t type) {
  const char* name = MediaTypeNameMapFind(type);
  return name != nullptr ? name : kUnknownMediaTypeName;
}

// Mean sample value of a frame: bytes for 8-bit types, little-endian 16-bit words for
// the others.
double MeanSample(const uint8_t* pixels, size_t bytes, bool wide) {
  if (bytes == 0) return 0.0;
  uint64_t sum = 0;
  size_t count = 0;
  if (wide) {
    for (size_t i = 0; i + 1 < bytes; i += 2, ++count) sum += pixels[i] | pixels[i + 1] << 8;
  } else {
    for (size_t i = 0; i < bytes; ++i, ++count) sum += pixels[i];
  }
  return count ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
}

// What is in the way of the output file: empty when the path is free or names a
// regular file (which the save replaces), else why it is refused. The save replaces
// the name by a rename, so a device node, a symbolic link or a folder there would be
// swapped for a plain file; nothing of the kind is touched.
std::string OutputRefusal(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : path + ": " + std::strerror(errno);
  if (S_ISREG(st.st_mode)) return "";
  const char* kind = S_ISLNK(st.st_mode)   ? "a symbolic link"
                     : S_ISDIR(st.st_mode) ? "a folder"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISFIFO(st.st_mode) ? "a pipe"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "not a regular file";
  return "will not replace " + path + ": it is " + kind + ", not a regular file";
}

// Writes the file through a temporary file in the same folder and a rename, so a
// reader never sees half a frame (the temporary's name fits beside a name of any
// length the file system takes).
bool SaveRaw(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
  *error = OutputRefusal(path);
  if (!error->empty()) return false;
  if (qz::file::WriteFileAtomically(path, data.data(), data.size()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The simulated cameras' frame threads run until told otherwise; they are stopped
// before the process ends so nothing runs while it tears down.
void StopSimulatedFrames() {
  for (const auto& camera : qzsim::ProcessUsbBus().Cameras()) camera->SetAutoFrames(false);
}

int Fail(const char* what, int status) {
  std::fprintf(stderr, "camtool stream: %s failed (status %d)\n", what, status);
  return 1;
}

int NoCamera(const StreamOptions& o) {
  const char* sim = std::getenv("QZCAM_SIM");
  const std::string which = o.camera.empty() ? "no camera" : "no camera " + o.camera;
  if (sim == nullptr || *sim == '\0') {
    std::fprintf(stderr,
                 "camtool stream: %s found (QZCAM_SIM is not set: only cameras "
                 "that are really there)\n",
                 which.c_str());
  } else {
    std::fprintf(stderr, "camtool stream: %s found (QZCAM_SIM=%s)\n", which.c_str(), sim);
  }
  return 1;
}

// An open refused as unsupported is another maker's camera, not a broken one; one
// refused as already open is held by another program (this one opens it once).
int FailOpen(WQCameraMgr* mgr, int index, int status) {
  if (status != CAMERA_STATUS_UNSUPPORTED && status != CAMERA_STATUS_ALREADY_OPEN) {
    return Fail("opening the camera", status);
  }
  DeviceInfo info{};
  mgr->CameraGetDeviceInfo(index, &info);
  if (status == CAMERA_STATUS_ALREADY_OPEN) {
    std::fprintf(stderr, "camtool stream: camera %s is open in another program; close it there first (status %d)\n",
                 info.mSerialNumber, status);
    return 1;
  }
  std::fprintf(stderr, "camtool stream: camera %s (%s) is not a supported camera (status %d)\n", info.mSerialNumber,
               info.mModelName, status);
  return 1;
}

// Follows a camera through losses: says when the stack found it lost and when
// it is back, and tells the stream loop when it has waited long enough. The
// wait runs from the last frame (or the start) for the camera's own loss limit
// -- the time without a frame after which the stack takes it for lost, longer
// at long exposures -- plus the stated number of seconds.
class LostCameraWatch {
 public:
  LostCameraWatch(const char* serial, int lostWaitSeconds)
      : mSerial(serial), mLostWaitMs(int64_t{lostWaitSeconds} * 1000), mLastFrameMs(qz::NowMs()) {}

  void FrameCame() {
    const uint64_t now = qz::NowMs();
    if (mLost) {
      std::printf("camera %s is back after %.1f s without frames\n", mSerial.c_str(), (now - mLastFrameMs) / 1000.0);
      std::fflush(stdout);
    }
    mLost = false;
    mLastFrameMs = now;
  }

  // After a wait without a frame; `lost`: the stack answered that the camera is
  // lost.
  bool StillWaiting(bool lost, double framePeriodUs, double exposureUs, int got) {
    const int64_t limitMs = CameraControl::LossLimitMs(framePeriodUs, exposureUs) + mLostWaitMs;
    if (lost && !mLost) {
      mLost = true;
      std::printf(
          "camera %s lost: the camera stack is reconnecting it; "
          "waiting up to %lld s for it (Ctrl+C ends)\n",
          mSerial.c_str(), static_cast<long long>((mLastFrameMs + limitMs - qz::NowMs()) / 1000));
      std::fflush(stdout);
    }
    const uint64_t silentMs = qz::NowMs() - mLastFrameMs;
    if (static_cast<int64_t>(silentMs) < limitMs) return true;
    std::fprintf(stderr,
                 "camtool stream: camera %s delivered no frame for %.0f s "
                 "(after %d frames); giving up\n",
                 mSerial.c_str(), silentMs / 1000.0, got);
    return false;
  }

 private:
  std::string mSerial;
  int64_t mLostWaitMs;
  uint64_t mLastFrameMs;
  bool mLost = false;
};

// A window of the requested size centred on the sensor, with offsets kept even.
ResolutionEntry CentredWindow(int width, int height, int maxWidth, int maxHeight) {
  ResolutionEntry e{};
  e.mIndex = kCustomResolutionIndex;
  CopyTextField(e.mName, sizeof(e.mName), "custom");
  e.mWidth = e.mSensorWidth = width;
  e.mHeight = e.mSensorHeight = height;
  e.mOffsetX = ((maxWidth - width) / 2) & ~1;
  e.mOffsetY = ((maxHeight - height) / 2) & ~1;
  return e;
}

// A camera opened through the camera manager, with its stream; closed in reverse.
struct OpenCamera {
  WQCameraMgr* manager = nullptr;
  CameraObject* object = nullptr;
  CWQDevice* camera = nullptr;
  std::shared_ptr<CFrameBucket> bucket;
  FrameReader* reader = nullptr;
  ~OpenCamera() {
    if (camera) {
      camera->Img_Disable();
      camera->StopCapture();
      camera->CloseStream();
    }
    if (object) manager->CameraDevUnInit(object);
    if (bucket && reader) bucket->RemoveReader(reader);
  }
};

// The index of the camera to stream: the one with the serial number asked for, else
// the first USB camera in display order, else the first camera; -1 when none fits.
int ChooseCamera(WQCameraMgr* mgr, int count, const std::string& serial) {
  int firstUsb = -1;
  for (int i = 0; i < count; ++i) {
    DeviceInfo info;
    if (mgr->CameraGetDeviceInfo(i, &info) != CAMERA_STATUS_SUCCESS) continue;
    if (!serial.empty()) {
      if (serial == info.mSerialNumber) return i;
      continue;
    }
    if (firstUsb < 0 && info.mCameraType != DEVICE_TYPE_GIGE) firstUsb = i;
  }
  if (!serial.empty()) return -1;
  return firstUsb >= 0 ? firstUsb : (count > 0 ? 0 : -1);
}

int Stream(const StreamOptions& o) {
  WQCameraMgr* mgr = CameraManager();
  int count = 0;
  mgr->CameraEnumerateDevice(&count);
  const int index = ChooseCamera(mgr, count, o.camera);
  if (index < 0) {
    return NoCamera(o);
  }
  OpenCamera open;
  open.manager = mgr;
  int status = mgr->CameraDevInit(&open.object, index);
  if (status != CAMERA_STATUS_SUCCESS) return FailOpen(mgr, index, status);
  open.camera = static_cast<ToolCamera*>(open.object)->Device();
  CWQDevice& cam = *open.camera;

  DeviceInfo info{};
  if ((status = cam.GetDeviceInfo(&info, nullptr)) != CAMERA_STATUS_SUCCESS) return Fail("reading the device record", status);
  int code = 0;
  if ((status = cam.GetSensorType(&code)) != CAMERA_STATUS_SUCCESS) return Fail("reading the sensor type", status);
  const SensorTypeEntry* type = FindSensorType(code);

  // The sensor's limits and media types on this camera, from a driver that does not
  // touch the hardware.
  std::unique_ptr<SensorInf> probe = CreateSensorDriverNoProbe(code, &cam);
  if (probe == nullptr) {
    std::fprintf(stderr, "camtool stream: no driver for sensor type %d\n", code);
    return 1;
  }
  SensorCapability cap{};
  probe->GetSensorCapability(&cap);
  SensorDefaults defaults;
  probe->GetDefaults(&defaults);
  probe.reset();

  uint32_t mediaType = 0;
  for (uint32_t t : defaults.mMediaTypes) {
    const bool wide = MediaTypeBitsPerPixel(t) != 8;
    if (wide == (o.bits == 12)) {
      mediaType = t;
      break;
    }
  }
  if (mediaType == 0) {
    std::fprintf(stderr, "camtool stream: the sensor offers no %d-bit media type on this camera\n", o.bits);
    return 1;
  }
  const int width = o.width ? o.width : cap.mMaxWidth;
  const int height = o.height ? o.height : cap.mMaxHeight;
  if (width > cap.mMaxWidth || height > cap.mMaxHeight || width < cap.mMinWidth || height < cap.mMinHeight) {
    std::fprintf(stderr, "camtool stream: size %dx%d is outside %dx%d..%dx%d\n", width, height, cap.mMinWidth,
                 cap.mMinHeight, cap.mMaxWidth, cap.mMaxHeight);
    return 1;
  }

  std::printf("camera %s: %s, model %u, sensor %s (code %d)\n", info.mSerialNumber, info.mDevicePath,
              static_cast<unsigned>(cam.GetModelCode()), type ? type->name : "?", code);

  SensorInitParams params{};
  params.mResolution = CentredWindow(width, height, cap.mMaxWidth, cap.mMaxHeight);
  params.mFrameSpeedParam = o.speed;
  params.mMediaTypeParam = mediaType;
  params.mRingMode = 1;

  open.bucket = std::make_shared<CFrameBucket>(kFramePoolSlots);
  open.reader = open.bucket->AddReader();
  if ((status = cam.OpenStream(open.bucket->GetWriter(), &params)) != CAMERA_STATUS_SUCCESS) {
    return Fail("opening the stream", status);
  }
  if ((status = cam.SetExposureTime(o.exposureUs)) != CAMERA_STATUS_SUCCESS) return Fail("setting the exposure", status);
  if ((status = cam.SetAnalogGain(o.gain)) != CAMERA_STATUS_SUCCESS) return Fail("setting the gain", status);
  // Reads are queued only once the sensor runs, so no frame of the standby reaches the pool.
  if ((status = cam.StartDeviceStream()) != CAMERA_STATUS_SUCCESS) return Fail("starting the camera stream", status);
  if ((status = cam.Img_Enable()) != CAMERA_STATUS_SUCCESS) return Fail("releasing the sensor", status);
  if ((status = cam.StartCapture()) != CAMERA_STATUS_SUCCESS) return Fail("starting the capture", status);

  double exposure = 0.0;
  double framePeriod = 0.0;
  int gain = 0;
  cam.GetExposureTime(&exposure);
  cam.GetFramePeriod(&framePeriod);
  cam.GetAnalogGain(&gain);
  std::printf("streaming %d frames: %dx%d %s, exposure %.1f us, gain x%.2f, frame period %.1f ms\n", o.frames, width,
              height, MediaTypeName(mediaType), exposure, gain / 1000.0, framePeriod / 1000.0);

  std::vector<uint8_t> last;
  FrameHead lastHead{};
  uint32_t lastNumber = 0;
  int waits = 0;
  for (int got = 0; got < o.frames;) {
    if (gStopSignal != 0) return Interrupted(got);
    std::shared_ptr<CFrameBuffer> frame;
    status = open.reader->GetFrame(&frame, 1000);
    if (status == CAMERA_STATUS_TIMEOUT && ++waits < kMaxFrameWaits) continue;
    if (status != CAMERA_STATUS_SUCCESS) return Fail("waiting for a frame", status);
    waits = 0;
    const FrameHead head = frame->mFrameHead;
    const size_t expected = head.mDataBytes > 0 ? static_cast<size_t>(head.mDataBytes) : 0;
    if (frame->mReceivedSize < frame->mDataOffset || frame->mReceivedSize - frame->mDataOffset < expected) {
      std::fprintf(stderr, "camtool stream: frame %u is short (%u bytes)\n", frame->mFrameNumber, frame->mReceivedSize);
      open.reader->ReturnFrame(std::move(frame));
      return 1;
    }
    const bool wide = MediaTypeBitsPerPixel(head.mMediaType) != 8;
    const double mean = MeanSample(frame->Pixels(), expected, wide);
    std::printf("frame %4u  %dx%d  %8d bytes  %-12s exposure %9.1f us  mean %7.1f\n", frame->mFrameNumber, head.mWidth,
                head.mHeight, head.mDataBytes, MediaTypeName(head.mMediaType), head.mExposureTimeUs, mean);
    std::fflush(stdout);
    last.assign(frame->Pixels(), frame->Pixels() + expected);
    lastHead = head;
    lastNumber = frame->mFrameNumber;
    open.reader->ReturnFrame(std::move(frame));
    ++got;
  }

  if (!o.output.empty()) {
    std::string error;
    if (!SaveRaw(o.output, last, &error)) {
      std::fprintf(stderr, "camtool stream: %s\n", error.c_str());
      return 1;
    }
    std::printf("saved frame %u (%dx%d %s, %zu bytes) to %s\n", lastNumber, lastHead.mWidth, lastHead.mHeight,
                MediaTypeName(lastHead.mMediaType), last.size(), o.output.c_str());
  }
  return 0;
}

// The camera control's way: the manager makes a CameraControl, which opens the stream
// with every stored setting; the options go into its parameters before the stream is
// reopened, and frames come through its frame wait.
int StreamThroughControl(const StreamOptions& o) {
  InstallCameraControlMaker();
  WQCameraMgr* mgr = WQCameraMgr::GetCameraMgr();
  int count = 0;
  mgr->CameraEnumerateDevice(&count);
  const int index = ChooseCamera(mgr, count, o.camera);
  if (index < 0) {
    return NoCamera(o);
  }
  CameraObject* object = nullptr;
  int status = mgr->CameraDevInit(&object, index);
  struct Closer {
    WQCameraMgr* manager;
    CameraObject* object;
    ~Closer() {
      if (object) manager->CameraDevUnInit(object);
    }
  } closer{mgr, object};
  if (status != CAMERA_STATUS_SUCCESS) return FailOpen(mgr, index, status);
  auto* control = dynamic_cast<CameraControl*>(object);
  if (control == nullptr) return Fail("making the camera control", CAMERA_STATUS_FAILED);

  {
    const CameraSettingsSnapshot settings = CameraSettingsAccess::SettingsWithCapability(*control);
    uint32_t mediaType = 0;
    for (const MediaTypeEntry& e : settings.mCapability.mRawMediaTypes) {
      if ((MediaTypeBitsPerPixel(e.mMediaType) != 8) == (o.bits == 12)) {
        mediaType = e.mMediaType;
        break;
      }
    }
    if (mediaType == 0) {
      std::fprintf(stderr, "camtool stream: the camera offers no %d-bit media type\n", o.bits);
      return 1;
    }
    const SensorCapability& cap = settings.mSensor;
    CameraStreamSettings stream;
    stream.mRawMediaType = mediaType;
    stream.mFrameSpeed = o.speed;
    stream.mExposureTime = o.exposureUs;
    stream.mAnalogGain = o.gain;
    if (o.width != 0) {
      if (o.width > cap.mMaxWidth || o.height > cap.mMaxHeight || o.width < cap.mMinWidth ||
          o.height < cap.mMinHeight) {
        std::fprintf(stderr, "camtool stream: size %dx%d is outside %dx%d..%dx%d\n", o.width, o.height,
                     cap.mMinWidth, cap.mMinHeight, cap.mMaxWidth, cap.mMaxHeight);
        return 1;
      }
      stream.mUseRegion = true;
      stream.mRegion = CentredWindow(o.width, o.height, cap.mMaxWidth, cap.mMaxHeight);
    }
    // Closing, storing and reopening are one hold of the camera's state lock.
    status = CameraSettingsAccess::ApplyStreamSettings(*control, stream);
    if (status != CAMERA_STATUS_SUCCESS) return Fail("opening the stream", status);
  }

  const DeviceInfo& info = control->DeviceRecord();
  const ResolutionEntry& resolution = control->CurrentResolution();
  // A GigE record carries no sensor code (only its description); the camera's own
  // storage names the sensor for every kind.
  int sensorCode = info.mSensorTypeCode;
  if (std::shared_ptr<CWQDevice> device = control->AttachedDevice()) {
    int stored = 0;
    if (device->GetSensorType(&stored) == CAMERA_STATUS_SUCCESS && stored != 0) sensorCode = stored;
  }
  const SensorTypeEntry* type = FindSensorType(sensorCode);
  std::printf("camera %s: %s, sensor %s, through the camera control\n", info.mSerialNumber, info.mDevicePath,
              type ? type->name : "?");
  if ((status = control->CameraPlay()) != CAMERA_STATUS_SUCCESS) return Fail("playing", status);
  double exposure = 0.0, framePeriod = 0.0;
  int gain = 0;
  control->GetExposureTime(&exposure);
  control->GetFramePeriod(&framePeriod);
  control->GetAnalogGain(&gain);
  const uint32_t mediaType = CameraSettingsAccess::Settings(*control).mParameters.mRawMediaType;
  std::printf("streaming %d frames: %dx%d %s, exposure %.1f us, gain x%.2f, frame period %.1f ms\n", o.frames,
              resolution.mWidth, resolution.mHeight, MediaTypeName(mediaType), exposure, gain / 1000.0,
              framePeriod / 1000.0);

  std::vector<uint8_t> last;
  FrameHead lastHead{};
  uint32_t lastNumber = 0;
  // A camera that stops delivering is the stack's to find lost and to reconnect
  // (its frame wait answers "device lost" meanwhile); camtool waits for it, and
  // gives up only when no frame has come for the camera's own loss limit plus
  // --lost-wait.
  LostCameraWatch watch(info.mSerialNumber, o.lostWaitSeconds);
  for (int got = 0; got < o.frames;) {
    if (gStopSignal != 0) {
      control->CameraPause();
      return Interrupted(got);
    }
    std::shared_ptr<CFrameBuffer> frame;
    status = control->CameraGetRawFrame(&frame, 1000);
    if (status == CAMERA_STATUS_TIMEOUT || status == CAMERA_STATUS_DEVICE_LOST) {
      control->GetExposureTime(&exposure);
      control->GetFramePeriod(&framePeriod);
      if (!watch.StillWaiting(status == CAMERA_STATUS_DEVICE_LOST, framePeriod, exposure, got)) return 1;
      if (status == CAMERA_STATUS_DEVICE_LOST) qz::SleepMs(kLostPollMs);
      continue;
    }
    if (status != CAMERA_STATUS_SUCCESS) return Fail("waiting for a frame", status);
    watch.FrameCame();
    FrameHead head{};
    const uint8_t* pixels = control->CameraGetFrameData(frame.get(), &head);
    const size_t bytes = head.mDataBytes > 0 ? static_cast<size_t>(head.mDataBytes) : 0;
    // The frame's own pixels are checked against what was received; a resized
    // frame is the control's own buffer, which it made to the size the head
    // gives.
    const bool ownPixels = frame->Data() != nullptr && pixels == frame->Data() + frame->mDataOffset;
    if (pixels == nullptr || (ownPixels && (frame->mReceivedSize < frame->mDataOffset ||
                                            frame->mReceivedSize - frame->mDataOffset < bytes))) {
      std::fprintf(stderr, "camtool stream: frame %u is short (%u bytes)\n", frame->mFrameNumber, frame->mReceivedSize);
      control->CameraReleaseRawFrame(frame.get());
      return 1;
    }
    const bool wide = MediaTypeBitsPerPixel(head.mMediaType) != 8;
    std::printf("frame %4u  %dx%d  %8d bytes  %-12s exposure %9.1f us  mean %7.1f\n", frame->mFrameNumber, head.mWidth,
                head.mHeight, head.mDataBytes, MediaTypeName(head.mMediaType), head.mExposureTimeUs,
                MeanSample(pixels, bytes, wide));
    std::fflush(stdout);
    last.assign(pixels, pixels + bytes);
    lastHead = head;
    lastNumber = frame->mFrameNumber;
    control->CameraReleaseRawFrame(frame.get());
    ++got;
  }
  control->CameraPause();

  if (!o.output.empty()) {
    std::string error;
    if (!SaveRaw(o.output, last, &error)) {
      std::fprintf(stderr, "camtool stream: %s\n", error.c_str());
      return 1;
    }
    std::printf("saved frame %u (%dx%d %s, %zu bytes) to %s\n", lastNumber, lastHead.mWidth, lastHead.mHeight,
                MediaTypeName(lastHead.mMediaType), last.size(), o.output.c_str());
  }
  return 0;
}

}  // namespace

const char* StreamUsage() {
  return "camtool stream [--frames N] [--exposure MICROSECONDS] [--gain X1000] "
         "[--size WIDTHxHEIGHT]\n"
         "               [--bits 8|12] [--speed 0|1|2] [--camera SERIAL] "
         "[--output FILE] [--device]\n"
         "               [--lost-wait SECONDS]\n"
         "  Opens a camera through the camera manager -- the one with that "
         "serial number, else\n"
         "  the first USB camera listed (simulated cameras only as QZCAM_SIM "
         "lists them) --\n"
         "  streams it through its camera control and prints each frame; "
         "--output saves the\n"
         "  last frame's raw pixels; --device drives the device layer directly "
         "instead (without\n"
         "  reconnection). A camera the stack finds lost is waited for while "
         "it reconnects it:\n"
         "  the stream ends on its frame count, Ctrl+C, or a camera that "
         "delivered nothing for\n"
         "  its loss limit (5 s, longer at long exposures) plus --lost-wait "
         "seconds (default 60).\n";
}

bool ParseStreamOptions(int argc, char** argv, StreamOptions* o, std::string* error) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    if (arg == "--frames") {
      ok = ParseInt(value, 1, 1000000, &o->frames);
    } else if (arg == "--exposure") {
      ok = ParseDouble(value, 1.0, 3600e6, &o->exposureUs);
    } else if (arg == "--gain") {
      ok = ParseInt(value, 1000, 1000000, &o->gain);
    } else if (arg == "--size") {
      ok = ParseSize(value, &o->width, &o->height);
    } else if (arg == "--bits") {
      ok = ParseInt(value, 8, 12, &o->bits) && (o->bits == 8 || o->bits == 12);
    } else if (arg == "--speed") {
      ok = ParseInt(value, 0, 2, &o->speed);
    } else if (arg == "--camera") {
      ok = value != nullptr && *value != '\0';
      if (ok) o->camera = value;
    } else if (arg == "--lost-wait") {
      ok = ParseInt(value, 0, 86400, &o->lostWaitSeconds);
    } else if (arg == "--device") {
      o->device = true;
      continue;
    } else if (arg == "--output" || arg == "-o") {
      ok = value != nullptr && *value != '\0';
      if (ok) o->output = value;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
    if (!ok) {
      *error = "bad or missing value for " + arg;
      return false;
    }
    ++i;
  }
  return true;
}

int RunStream(const StreamOptions& options) {
  // Refused before any camera is opened, so nothing is streamed for nothing.
  if (!options.output.empty()) {
    const std::string refusal = OutputRefusal(options.output);
    if (!refusal.empty()) {
      std::fprintf(stderr, "camtool stream: %s\n", refusal.c_str());
      return 1;
    }
  }
  CatchStopSignals();
  // The stream's reads complete on the camera manager's completion pool.
  const int result = options.device ? Stream(options) : StreamThroughControl(options);
  StopSimulatedFrames();
  return result;
}

}  // namespace camtool
