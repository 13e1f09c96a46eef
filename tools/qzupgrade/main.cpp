// qzupgrade: lists the attached cameras and upgrades one of them from an upgrade
// package file, with a text progress bar.
//   qzupgrade list
//   qzupgrade upgrade <camera: list index or serial number> <package file>
// USB cameras are found through the USB driver; with no kernel driver on the
// machine these are the simulated cameras the QZCAM_SIM setting attaches.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/device_records.h"
#include "camera/status_codes.h"
#include "camera/usb/win_usb_camera.h"
#include "platform/usbdrv/usb_driver.h"

namespace {

// Characters in the progress bar; ShowProgress draws from a string of exactly this many '#', so
// the two must match.
constexpr int kBarWidth = 40;

std::string DriverVersionText(const qz::usbdrv::DeviceInterface& d) {
  if (!d.hasDriverVersion) return "";
  char text[32];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", d.driverVersion[0], d.driverVersion[1], d.driverVersion[2],
                d.driverVersion[3]);
  return text;
}

const char* TypeText(uint32_t cameraType) {
  switch (cameraType) {
    case DEVICE_TYPE_USB2:
      return "USB2";
    case DEVICE_TYPE_USB3:
      return "USB3";
    default:
      return "?";
  }
}

// Turns an UpgradeFirmware status into a sentence; any status not listed gets the default text.
const char* ResultText(int status) {
  switch (status) {
    case CAMERA_STATUS_SUCCESS:
      return "upgrade finished";
    case CAMERA_STATUS_PACKAGE_OPEN_FAILED:
      return "the package file cannot be opened";
    case CAMERA_STATUS_FILE_OPEN_FAILED:
      return "the package header cannot be read";
    case CAMERA_STATUS_UNSUPPORTED:
      return "the file is no upgrade package, the package is not meant for this camera or holds nothing for it, "
             "or the camera cannot be upgraded (the camera was not changed)";
    case CAMERA_STATUS_PACKAGE_READ_FAILED:
      // Every element is read and checked (a fuse file parsed) before anything is written.
      return "the package is damaged or holds an element the camera cannot use, and was refused before anything "
             "was written (the camera was not changed)";
    case CAMERA_STATUS_UPGRADE_WRITE_FAILED:
      return "writing an element to the camera failed part way (the camera may need the upgrade again)";
    default:
      return "the camera did not answer as expected";
  }
}

// One enumerated interface and its device object. `info` is filled only when `opened`, and the
// destructor closes only an opened device.
struct Camera {
  qz::usbdrv::DeviceInterface interface;
  std::shared_ptr<CWinUsbCamera> device;
  DeviceInfo info{};
  bool opened = false;
  ~Camera() {
    if (opened) device->CloseDevice();
  }
};

// Opens every attached USB camera and reads its record.
std::vector<std::unique_ptr<Camera>> OpenCameras() {
  std::vector<std::unique_ptr<Camera>> cameras;
  std::vector<qz::usbdrv::DeviceInterface> interfaces;
  if (!qz::usbdrv::EnumerateInterfaces(&interfaces)) return cameras;
  for (const qz::usbdrv::DeviceInterface& d : interfaces) {
    auto c = std::make_unique<Camera>();
    c->interface = d;
    c->device = std::make_shared<CWinUsbCamera>(d.path.c_str(), d.description.c_str(), DriverVersionText(d).c_str());
    // A camera that cannot be opened is still kept, so list indexes and upgrade indexes refer to
    // the same cameras.
    c->opened = c->device->OpenDevice(nullptr) == CAMERA_STATUS_SUCCESS;
    if (c->opened) c->device->GetDeviceInfo(&c->info, nullptr);
    cameras.push_back(std::move(c));
  }
  return cameras;
}

void PrintNoCameras() {
  const char* sim = std::getenv("QZCAM_SIM");
  std::printf("no cameras attached%s\n",
              sim == nullptr ? " (set QZCAM_SIM to attach simulated ones, e.g. usb:imx178:110:SIM0001)" : "");
}

// Prints one line per interface in enumeration order; an empty list is not an error here, unlike
// in Upgrade.
int List() {
  const auto cameras = OpenCameras();
  if (cameras.empty()) {
    PrintNoCameras();
    return 0;
  }
  std::printf("%-3s %-5s %-16s %-24s %s\n", "#", "type", "serial", "model", "firmware");
  for (size_t i = 0; i < cameras.size(); ++i) {
    const Camera& c = *cameras[i];
    if (!c.opened) {
      std::printf("%-3zu %-5s (cannot be opened: %s)\n", i, "?", c.interface.path.c_str());
      continue;
    }
    // Four 4-bit fields, highest first: 0x1234 prints as v1.2.3.4.
    const uint16_t v = c.info.mFirmwareVersion;
    std::printf("%-3zu %-5s %-16.31s %-24.31s v%u.%u.%u.%u\n", i, TypeText(c.info.mCameraType), c.info.mSerialNumber,
                c.info.mModelName, v >> 12, (v >> 8) & 15, (v >> 4) & 15, v & 15);
  }
  std::printf("(GigE cameras are not listed here yet; they come with the camera manager)\n");
  return 0;
}

// True while a bar has been drawn but has not reached 100%, so Upgrade knows to end that line
// itself.
bool progressShown = false;

// The second argument is ignored. At 25%, filled = 25 * 40 / 100 = 10: ten '#' then 30 spaces. The
// line is redrawn in place through '\r' until 100% ends it.
void ShowProgress(int percent, int) {
  progressShown = percent < 100;
  const int filled = percent * kBarWidth / 100;
  std::printf("\r[%.*s%*s] %3d%%", filled, "########################################", kBarWidth - filled, "", percent);
  if (percent >= 100) std::printf("\n");
  std::fflush(stdout);
}

// A serial match among opened cameras wins over an index, so the text "2" picks a camera whose
// serial is "2" before list entry 2. Otherwise the whole text must be a decimal index below the
// camera count; an index may select an unopened camera, which Upgrade refuses.
Camera* Choose(const std::vector<std::unique_ptr<Camera>>& cameras, const char* which) {
  for (const auto& c : cameras) {
    if (c->opened && std::strncmp(c->info.mSerialNumber, which, sizeof(c->info.mSerialNumber)) == 0) return c.get();
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long index = std::strtoul(which, &end, 10);
  // With three cameras, "1" gives cameras[1]; "1x", "" and "3" give null.
  if (errno == 0 && end != which && *end == '\0' && index < cameras.size()) return cameras[index].get();
  return nullptr;
}

int Upgrade(const char* which, const char* package) {
  const auto cameras = OpenCameras();
  if (cameras.empty()) {
    PrintNoCameras();
    return 1;
  }
  Camera* camera = Choose(cameras, which);
  if (camera == nullptr) {
    std::fprintf(stderr, "qzupgrade: no camera \"%s\" (see qzupgrade list)\n", which);
    return 1;
  }
  if (!camera->opened) {
    std::fprintf(stderr, "qzupgrade: camera \"%s\" cannot be opened\n", which);
    return 1;
  }
  std::printf("upgrading %s %.31s (%.31s) from %s\n", TypeText(camera->info.mCameraType), camera->info.mModelName,
              camera->info.mSerialNumber, package);
  // ShowProgress is called with the percentage as the upgrade proceeds.
  const int status = camera->device->UpgradeFirmware(package, ShowProgress, 0);
  // Ends the unfinished bar line when the upgrade stopped before reporting 100%.
  if (progressShown) std::printf("\n");
  std::printf("%s (status %d)\n", ResultText(status), status);
  return status == CAMERA_STATUS_SUCCESS ? 0 : 1;
}

void Usage() {
  std::fprintf(stderr,
               "usage: qzupgrade list\n"
               "       qzupgrade upgrade <camera> <package file>\n"
               "  <camera> is a number from the list or a serial number.\n");
}

}  // namespace

// Any other argument count or command prints the usage and exits with 2.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "list") == 0) return List();
  if (argc == 4 && std::strcmp(argv[1], "upgrade") == 0) return Upgrade(argv[2], argv[3]);
  Usage();
  return 2;
}
