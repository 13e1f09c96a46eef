/*
 * Lists and drives Video4Linux2 capture nodes. The backend scans the device folder for video<N>
 * nodes, keeps those able to capture and stream, and opens one through libv4l2 as a V4l2Device.
 * The device answers format and control queries with ioctls under lock_. Start maps a ring of
 * kernel buffers, starts streaming and launches Run on its own thread, which hands each sound
 * frame to the callback and queues the buffer back. Stop wakes that thread through an eventfd,
 * joins it, then stops streaming and unmaps the buffers; the destructor calls Stop before closing
 * both descriptors.
 */
#include "platform/capture/v4l2_backend.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qz::capture {

namespace {

namespace fs = std::filesystem;

// The driver may grant a different count, and Start uses whatever it grants.
constexpr int kBufferCount = 4;
// Run's poll times out after this many milliseconds, so stop_ is rechecked even when neither
// descriptor becomes ready.
constexpr int kPollMs = 200;

// Retries a libv4l2 ioctl interrupted by a signal. The result is 0 on success, or negative with
// errno set.
int Ioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = v4l2_ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}

// V4L2 text fields are fixed-size and need not end in a zero byte, so the length stops at the
// first zero or at the field width, whichever comes first.
std::string CText(const uint8_t* text, size_t width) {
  size_t n = 0;
  while (n < width && text[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(text), n);
}

// "video12" -> 12; -1 for anything else.
int NodeNumber(const std::string& name) {
  // "video" alone and names with more than four digits are rejected, which also keeps n within
  // int. For example, "video9999" gives 9999, while "video12a" and "videoX" give -1.
  if (name.rfind("video", 0) != 0 || name.size() == 5 || name.size() > 9) return -1;
  int n = 0;
  for (size_t i = 5; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

uint32_t Caps(const v4l2_capability& cap) {
  // Per-node capabilities, when reported, replace those of the whole physical device. This keeps a
  // metadata node that shares a camera with a capture node out of the list.
  return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
}

}  // namespace

V4l2Backend::V4l2Backend(std::string devRoot, std::string sysRoot)
    : devRoot_(std::move(devRoot)), sysRoot_(std::move(sysRoot)) {}

bool V4l2Backend::UsbVendorOf(const std::string& node, uint16_t* vendor) const {
  std::error_code ec;
  // canonical resolves the sysfs "device" link to the real device path. A missing node or link
  // gives false.
  fs::path at = fs::canonical(fs::path(sysRoot_) / node / "device", ec);
  if (ec) return false;
  // Walk up from the interface to the USB device that carries idVendor.
  for (int depth = 0; depth < 8 && !at.empty() && at != at.root_path(); ++depth, at = at.parent_path()) {
    std::ifstream in(at / "idVendor");
    if (!in) continue;
    std::string text;
    in >> text;
    // The vendor must be one to four hex digits with nothing after them; "1a2b" gives 0x1a2b.
    // Anything else returns false instead of looking further up.
    if (text.empty() || text.size() > 4) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (end == nullptr || *end != '\0') return false;
    *vendor = static_cast<uint16_t>(v);
    return true;
  }
  return false;
}

std::vector<DeviceDescriptor> V4l2Backend::Enumerate() {
  std::vector<std::pair<int, std::string>> nodes;
  std::error_code ec;
  // An error while reading the folder ends the scan, keeping the nodes found so far.
  for (fs::directory_iterator it(devRoot_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int n = NodeNumber(name);
    if (n >= 0) nodes.emplace_back(n, name);
  }
  // Sorting the pairs by number lists video2 before video10, which sorting by name would not.
  std::sort(nodes.begin(), nodes.end());
  std::vector<DeviceDescriptor> list;
  for (const auto& [n, name] : nodes) {
    const std::string path = devRoot_ + "/" + name;
    // A plain open is enough to ask what the node is; nothing streams.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Only the capability query is made, through plain open and ioctl rather than libv4l2. Nodes
    // that cannot be opened or queried are left out.
    if (fd < 0) continue;
    v4l2_capability cap{};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!ok) continue;
    const uint32_t caps = Caps(cap);
    if ((caps & V4L2_CAP_VIDEO_CAPTURE) == 0 || (caps & V4L2_CAP_STREAMING) == 0) continue;
    DeviceDescriptor d;
    d.backend = kV4l2BackendName;
    d.id = path;
    d.name = CText(cap.card, sizeof(cap.card));
    d.bus = CText(cap.bus_info, sizeof(cap.bus_info));
    // usb is true only when an idVendor was found.
    d.usb = UsbVendorOf(name, &d.usbVendor);
    list.push_back(d);
  }
  return list;
}

std::unique_ptr<CaptureDevice> V4l2Backend::Open(const DeviceDescriptor& device, int* status) {
  auto fail = [&](int code) -> std::unique_ptr<CaptureDevice> {
    if (status != nullptr) *status = code;
    return nullptr;
  };
  if (device.backend != kV4l2BackendName) return fail(kCaptureNoDevice);
  // Only nodes of our own device folder are opened, whatever the descriptor says.
  const fs::path path(device.id);
  // The id must name a direct child of devRoot_ of the form video<N>. A nested path or a path
  // through ".." is refused before anything is opened.
  if (path.parent_path() != fs::path(devRoot_) || NodeNumber(path.filename().string()) < 0) {
    return fail(kCaptureBadArgument);
  }
  const int fd = v4l2_open(device.id.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // EBUSY maps to kCaptureBusy; any other open failure reports no device.
  if (fd < 0) return fail(errno == EBUSY ? kCaptureBusy : kCaptureNoDevice);
  if (status != nullptr) *status = kCaptureOk;
  // The device takes the descriptor and closes it in its destructor.
  return std::make_unique<V4l2Device>(device, fd);
}

V4l2Device::V4l2Device(DeviceDescriptor descriptor, int fd) : descriptor_(std::move(descriptor)), fd_(fd) {
  // If eventfd fails, wakeFd_ stays -1 and Start refuses with kCaptureFailed.
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

V4l2Device::~V4l2Device() {
  // Stop runs first so the stream thread is joined and the buffers are unmapped before the
  // descriptors close.
  Stop();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (fd_ >= 0) v4l2_close(fd_);
}

std::vector<PixelFormat> V4l2Device::Formats() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<PixelFormat> list;
  // Formats, sizes and intervals are enumerated by index until the driver refuses one. The caps
  // are 64 formats, 256 sizes and 64 intervals per size.
  for (uint32_t i = 0; i < 64; ++i) {
    v4l2_fmtdesc desc{};
    desc.index = i;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_, VIDIOC_ENUM_FMT, &desc) != 0) break;
    PixelFormat format;
    format.fourcc = desc.pixelformat;
    format.description = CText(desc.description, sizeof(desc.description));
    for (uint32_t s = 0; s < 256; ++s) {
      v4l2_frmsizeenum size{};
      size.index = s;
      size.pixel_format = desc.pixelformat;
      if (Ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
      FrameSize fs;
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        fs.width = static_cast<int>(size.discrete.width);
        fs.height = static_cast<int>(size.discrete.height);
      } else {
        // A range is offered as its largest size, the one users want most.
        fs.width = static_cast<int>(size.stepwise.max_width);
        fs.height = static_cast<int>(size.stepwise.max_height);
      }
      for (uint32_t k = 0; k < 64; ++k) {
        v4l2_frmivalenum ival{};
        ival.index = k;
        ival.pixel_format = desc.pixelformat;
        ival.width = static_cast<uint32_t>(fs.width);
        ival.height = static_cast<uint32_t>(fs.height);
        if (Ioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &ival) != 0) break;
        if (ival.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
          fs.intervals.push_back({ival.discrete.numerator, ival.discrete.denominator});
        } else {
          // A continuous or stepwise interval range is offered as its shortest interval, the
          // highest rate, and ends the interval list.
          fs.intervals.push_back({ival.stepwise.min.numerator, ival.stepwise.min.denominator});
          break;
        }
      }
      format.sizes.push_back(fs);
      // A stepwise size range yields a single FrameSize, so size enumeration stops after it.
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
    }
    list.push_back(format);
  }
  return list;
}

int V4l2Device::GetFormat(StreamFormat* format) {
  if (format == nullptr) return kCaptureBadArgument;
  std::lock_guard<std::mutex> lock(lock_);
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd_, VIDIOC_G_FMT, &f) != 0) return kCaptureFailed;
  format->fourcc = f.fmt.pix.pixelformat;
  format->width = static_cast<int>(f.fmt.pix.width);
  format->height = static_cast<int>(f.fmt.pix.height);
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // When the driver cannot set the time per frame, the interval is left empty.
  if (Ioctl(fd_, VIDIOC_G_PARM, &parm) == 0 && (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME) != 0) {
    format->interval = {parm.parm.capture.timeperframe.numerator, parm.parm.capture.timeperframe.denominator};
  } else {
    format->interval = {};
  }
  return kCaptureOk;
}

int V4l2Device::SetFormat(const StreamFormat& format) {
  // Format changes are refused while streaming, because the buffers were mapped for the running
  // format.
  if (streaming_.load()) return kCaptureBusy;
  if (format.width <= 0 || format.height <= 0) return kCaptureBadArgument;
  std::lock_guard<std::mutex> lock(lock_);
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  f.fmt.pix.width = static_cast<uint32_t>(format.width);
  f.fmt.pix.height = static_cast<uint32_t>(format.height);
  // Frames always come as BGR24; libv4l2 converts from the device's own format.
  f.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
  f.fmt.pix.field = V4L2_FIELD_ANY;
  // VIDIOC_S_FMT writes back what the driver accepted, but only the pixel format is checked. If
  // BGR24 cannot be delivered, the result is kCaptureUnsupported.
  if (Ioctl(fd_, VIDIOC_S_FMT, &f) != 0) return kCaptureFailed;
  if (f.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24) return kCaptureUnsupported;
  // An interval with a zero part, such as the dialog's device-default choice, leaves the rate as
  // it is.
  if (format.interval.numerator != 0 && format.interval.denominator != 0) {
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe.numerator = format.interval.numerator;
    parm.parm.capture.timeperframe.denominator = format.interval.denominator;
    Ioctl(fd_, VIDIOC_S_PARM, &parm);  // a device without rates keeps its own
  }
  return kCaptureOk;
}

std::vector<ControlInfo> V4l2Device::Controls() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<ControlInfo> list;
  v4l2_queryctrl q{};
  // NEXT_CTRL on id 0 asks for the first control. Each round then asks for the control after the
  // last id, and the guard stops after 1024 rounds.
  q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  for (int guard = 0; guard < 1024 && Ioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0; ++guard) {
    const uint32_t id = q.id;
    // Disabled and read-only controls, and any type other than integer, boolean or menu, are
    // skipped but still advance the enumeration.
    const bool usable = (q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) == 0 &&
                        (q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN ||
                         q.type == V4L2_CTRL_TYPE_MENU);
    if (usable) {
      ControlInfo c;
      c.id = id;
      c.name = CText(q.name, sizeof(q.name));
      c.type = q.type == V4L2_CTRL_TYPE_BOOLEAN ? ControlType::Boolean
               : q.type == V4L2_CTRL_TYPE_MENU  ? ControlType::Menu
                                                : ControlType::Integer;
      c.minimum = q.minimum;
      c.maximum = q.maximum;
      // A zero step is reported as 1 so sliders and spin boxes can move.
      c.step = q.step > 0 ? q.step : 1;
      c.defaultValue = q.default_value;
      v4l2_control value{};
      value.id = id;
      // If the current value cannot be read, the driver's default is reported instead.
      c.value = Ioctl(fd_, VIDIOC_G_CTRL, &value) == 0 ? value.value : q.default_value;
      if (c.type == ControlType::Menu) {
        // Menu indices from minimum to maximum are queried, at most 64, and any index the driver
        // refuses is left out. With minimum 0, maximum 3 and index 1 refused, the items are 0, 2
        // and 3.
        for (int32_t m = q.minimum; m <= q.maximum && m - q.minimum < 64; ++m) {
          v4l2_querymenu menu{};
          menu.id = id;
          menu.index = static_cast<uint32_t>(m);
          if (Ioctl(fd_, VIDIOC_QUERYMENU, &menu) == 0) c.menu.emplace_back(m, CText(menu.name, sizeof(menu.name)));
        }
      }
      list.push_back(c);
    }
    // The struct is cleared before the next query because the driver filled its fields.
    q = v4l2_queryctrl{};
    q.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  return list;
}

int V4l2Device::SetControl(uint32_t id, int32_t value) {
  // Controls may change while streaming; lock_ keeps this ioctl from interleaving with Start, Stop
  // or other queries.
  std::lock_guard<std::mutex> lock(lock_);
  v4l2_control c{};
  c.id = id;
  c.value = value;
  return Ioctl(fd_, VIDIOC_S_CTRL, &c) == 0 ? kCaptureOk : kCaptureFailed;
}

void V4l2Device::ReleaseBuffers() {
  for (Mapped& m : buffers_) {
    // Every mapping is undone, then a request for zero buffers frees the driver's buffers. Every
    // failure path of Start and Stop use this.
    if (m.start != nullptr) v4l2_munmap(m.start, m.length);
  }
  buffers_.clear();
  v4l2_requestbuffers req{};
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  req.count = 0;
  Ioctl(fd_, VIDIOC_REQBUFS, &req);
}

int V4l2Device::Start(FrameCallback callback) {
  if (!callback) return kCaptureBadArgument;
  // streaming_ stays true from a successful Start until Stop, so a second Start is refused with
  // kCaptureBusy.
  if (streaming_.load()) return kCaptureBusy;
  if (wakeFd_ < 0) return kCaptureFailed;
  std::lock_guard<std::mutex> lock(lock_);
  // Asking for BGR24 at the current size makes libv4l2 convert every frame.
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd_, VIDIOC_G_FMT, &f) != 0) return kCaptureFailed;
  if (f.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24) {
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    if (Ioctl(fd_, VIDIOC_S_FMT, &f) != 0 || f.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24) return kCaptureUnsupported;
  }
  const int width = static_cast<int>(f.fmt.pix.width);
  const int height = static_cast<int>(f.fmt.pix.height);
  size_t stride = f.fmt.pix.bytesperline;
  // The stride is raised to at least three bytes per pixel. A 640-pixel row with a smaller
  // bytesperline gets 1920.
  if (stride < static_cast<size_t>(width) * 3) stride = static_cast<size_t>(width) * 3;

  v4l2_requestbuffers req{};
  req.count = kBufferCount;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  // The driver may grant fewer buffers than asked; granting none counts as failure.
  if (Ioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count == 0) return kCaptureFailed;
  buffers_.assign(req.count, Mapped{});
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = i;
    if (Ioctl(fd_, VIDIOC_QUERYBUF, &b) != 0) {
      ReleaseBuffers();
      return kCaptureFailed;
    }
    // Each buffer is mapped through libv4l2 at the offset the driver reports and queued at once.
    // All buffers are therefore waiting for frames before STREAMON.
    void* start = v4l2_mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
    if (start == MAP_FAILED) {
      ReleaseBuffers();
      return kCaptureFailed;
    }
    buffers_[i] = {start, b.length};
    if (Ioctl(fd_, VIDIOC_QBUF, &b) != 0) {
      ReleaseBuffers();
      return kCaptureFailed;
    }
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
    ReleaseBuffers();
    return kCaptureFailed;
  }
  uint64_t drain = 0;
  // Draining the eventfd removes a wake count left by an earlier Stop, which would otherwise end
  // the new Run at its first poll.
  while (::read(wakeFd_, &drain, sizeof(drain)) > 0) {
  }
  // Both flags are set before the thread exists so Run never sees a stale stop_.
  stop_ = false;
  streaming_ = true;
  // Width, height and stride go to Run by value, fixed for the whole stream.
  thread_ = std::thread(&V4l2Device::Run, this, std::move(callback), width, height, stride);
  return kCaptureOk;
}

void V4l2Device::Stop() {
  // With no stream thread, Stop does nothing, so repeated calls and the destructor's call are
  // no-ops.
  if (!thread_.joinable()) return;
  stop_ = true;
  // Writing to the eventfd raises its counter, which makes the poll in Run report it readable and
  // end the loop.
  const uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof(one));
  thread_.join();
  // STREAMOFF and unmapping happen only after the join, so Run never touches an unmapped buffer.
  std::lock_guard<std::mutex> lock(lock_);
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  Ioctl(fd_, VIDIOC_STREAMOFF, &type);
  ReleaseBuffers();
  streaming_ = false;
}

void V4l2Device::Run(FrameCallback callback, int width, int height, size_t stride) {
  // The first entry watches the device for a filled buffer; the second watches the eventfd that
  // Stop writes.
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  while (!stop_.load()) {
    fds[0].revents = fds[1].revents = 0;
    const int n = ::poll(fds, 2, kPollMs);
    // An interrupted poll is retried; any other poll error ends the thread.
    if (n < 0 && errno != EINTR) break;
    if (stop_.load() || (fds[1].revents & POLLIN) != 0) break;
    // Timeouts and wake-ups without a readable device loop back to recheck stop_.
    if (n <= 0 || (fds[0].revents & (POLLIN | POLLERR)) == 0) continue;
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd_, VIDIOC_DQBUF, &b) != 0) {
      // On the non-blocking descriptor, EAGAIN means no buffer was ready yet. After any other
      // failure, streaming_ stays true until Stop joins the finished thread.
      if (errno == EAGAIN) continue;
      break;  // the device went away; the program sees no more frames
    }
    if (b.index < buffers_.size()) {
      const Mapped& m = buffers_[b.index];
      // bytesused is clamped to the mapping length so the size FrameIsSound checks never exceeds
      // the mapped memory.
      const size_t used = std::min<size_t>(b.bytesused, m.length);
      if (FrameIsSound(used, width, height, stride, (b.flags & V4L2_BUF_FLAG_ERROR) != 0)) {
        Frame frame;
        // The frame points into the mapped buffer, which is queued back right after the callback
        // returns, so the callback must copy any pixels it keeps.
        frame.bgr = static_cast<const uint8_t*>(m.start);
        frame.stride = stride;
        frame.width = width;
        frame.height = height;
        frame.sequence = b.sequence;
        callback(frame);
      }
    }
    // Every dequeued buffer, delivered or not, is queued again so the driver keeps all buffers in
    // circulation.
    Ioctl(fd_, VIDIOC_QBUF, &b);
  }
}

}  // namespace qz::capture
