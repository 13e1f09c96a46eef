// qzcam-sim: runs simulated GigE Vision cameras that answer GVCP on this host until
// it is stopped (SIGINT or SIGTERM) or its run time is over.
//
//   qzcam-sim [--camera gige:SENSOR:MODEL:SERIAL]... [--address A.B.C.D] [--port N]
//             [--hardware-version TEXT] [--seconds N]
//
// Cameras come from --camera entries, else from the GigE entries of QZCAM_SIM.
// They take consecutive addresses from --address (default 127.0.0.2); the port is
// --port (1 to 65535), else the GVCP port setting (QZCAM_GVCP_PORT, default 13956).
// --seconds N (a whole number from 1) ends the run after N seconds; without it the
// simulator runs until it is stopped. A camera address and port that another program
// already answers on is refused.
#include <arpa/inet.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "camera/gige/gvcp_header.h"
#include "sim/gige/sim_gige_camera.h"
#include "sim/gige/sim_gige_network.h"
#include "sim/hardware_model.h"
#include "sim/sim_setting.h"
#include "sensors/sensor_factory.h"
#include "sim/factory_config.h"
#include "sim/storage_builder.h"

namespace {

// Board identifiers the cameras store for each GigE model.
struct ModelBoard {
  DeviceModelCode model;
  uint32_t boardId;
};
constexpr ModelBoard kModelBoards[] = {{200, 0xAA310001}, {201, 0xAA310003}, {202, 0xAA310004},
                                       {203, 0xAA310005}, {204, 0xAA310006}, {205, 0xAA320001}};

uint32_t BoardFor(DeviceModelCode model) {
  for (const ModelBoard& row : kModelBoards) {
    if (row.model == model) return row.boardId;
  }
  return 0;
}

// A whole decimal number from min to max, nothing else (no sign, no trailing text).
bool ParseWholeNumber(const char* text, long min, long max, long* out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < min || value > max) return false;
  *out = value;
  return true;
}

// How many UDP sockets of this network namespace are bound to exactly ip:port
// (ip in network order), or -1 when the kernel's table cannot be read.
int UdpSocketsBoundTo(uint32_t ip, uint16_t port) {
  std::FILE* table = std::fopen("/proc/net/udp", "re");
  if (table == nullptr) return -1;
  char line[512];
  int count = 0;
  if (std::fgets(line, sizeof(line), table) == nullptr) {  // the heading
    std::fclose(table);
    return -1;
  }
  while (std::fgets(line, sizeof(line), table) != nullptr) {
    unsigned slot = 0, address = 0, localPort = 0;
    // The address is printed as the 32-bit word it is stored as, the port in host order.
    if (std::sscanf(line, " %u: %8X:%4X", &slot, &address, &localPort) == 3 && address == ip &&
        localPort == port) {
      ++count;
    }
  }
  std::fclose(table);
  return count;
}

// Runs until SIGINT or SIGTERM, or until `seconds` have passed when it is above 0.
// A wait cut short by something else (the process stopped and continued, say) is
// resumed for the time that is left.
void WaitForStop(const sigset_t& stopSignals, long seconds) {
  timespec deadline {};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += seconds;
  for (;;) {
    timespec wait = {3600, 0};
    if (seconds > 0) {
      timespec now {};
      clock_gettime(CLOCK_MONOTONIC, &now);
      long long left = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000000000LL +
                       (deadline.tv_nsec - now.tv_nsec);
      if (left <= 0) return;
      wait.tv_sec = static_cast<time_t>(left / 1000000000LL);
      wait.tv_nsec = static_cast<long>(left % 1000000000LL);
    }
    if (sigtimedwait(&stopSignals, nullptr, &wait) > 0) return;
    // EAGAIN (the wait ran out) and EINTR both go round: the deadline decides.
  }
}

int Usage(const char* message) {
  std::fprintf(stderr, "qzcam-sim: %s\n", message);
  std::fprintf(stderr,
               "usage: qzcam-sim [--camera gige:SENSOR:MODEL:SERIAL]... [--address A.B.C.D] [--port N]\n"
               "                 [--hardware-version TEXT] [--seconds N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<qzsim::SimCameraEntry> entries;
  std::string address = "127.0.0.2";
  std::string hardwareVersion = "v4.0";
  uint16_t port = gige::GvcpPort();
  long seconds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
    const char* value = argv[++i];
    if (arg == "--camera") {
      std::vector<qzsim::SimCameraEntry> one;
      std::string error;
      if (qzsim::ParseSimSetting(value, &one, &error) != 0) return Usage(error.c_str());
      // A serial names one camera: given again in another --camera, as within one
      // value, the second camera could never be reached.
      for (const qzsim::SimCameraEntry& e : one) {
        const bool taken = std::any_of(entries.begin(), entries.end(), [&](const qzsim::SimCameraEntry& other) {
          return other.kind == e.kind && other.serial == e.serial;
        });
        if (taken) return Usage(("--camera \"" + std::string(value) + "\": serial " + e.serial + " used twice").c_str());
      }
      entries.insert(entries.end(), one.begin(), one.end());
    } else if (arg == "--address") {
      address = value;
    } else if (arg == "--port") {
      long number = 0;
      if (!ParseWholeNumber(value, 1, 65535, &number)) {
        return Usage(("--port must be a port number from 1 to 65535, not \"" + std::string(value) + "\"").c_str());
      }
      port = static_cast<uint16_t>(number);
    } else if (arg == "--hardware-version") {
      hardwareVersion = value;
    } else if (arg == "--seconds") {
      // Up to about 30 years: far enough for any run, near enough to add to a clock.
      if (!ParseWholeNumber(value, 1, 1000000000L, &seconds)) {
        return Usage(("--seconds must be a whole number of seconds from 1, not \"" + std::string(value) + "\"").c_str());
      }
    } else {
      return Usage(("unknown option " + arg).c_str());
    }
  }
  if (entries.empty()) {
    std::string error;
    if (qzsim::LoadSimSetting(&entries, &error) != 0) return Usage(error.c_str());
  }
  std::erase_if(entries, [](const qzsim::SimCameraEntry& e) { return e.kind != qzsim::SimCameraKind::kGige; });
  if (entries.empty()) return Usage("no GigE camera given (--camera or QZCAM_SIM)");
  in_addr first;
  if (inet_pton(AF_INET, address.c_str(), &first) != 1) return Usage("bad --address");

  // Stop on a signal, handled synchronously below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  qzsim::SimGigeNetwork network(port);
  if (!network.Running()) {
    std::fprintf(stderr, "qzcam-sim: cannot listen on UDP port %u\n", port);
    return 1;
  }
  std::vector<std::unique_ptr<qzsim::SimGigeCamera>> cameras;
  for (size_t i = 0; i < entries.size(); ++i) {
    const qzsim::SimCameraEntry& e = entries[i];
    qzsim::HardwareIdentity identity;
    identity.deviceType = DEVICE_TYPE_GIGE;
    identity.model = e.model;
    identity.sensorType = e.sensorType;
    identity.boardId = BoardFor(e.model);
    auto hardware = std::make_shared<qzsim::HardwareModel>(identity);
    qzsim::StorageContents contents;
    contents.serial = e.serial;
    contents.modelName = "QZ-GE" + std::to_string(e.model);
    contents.seriesName = "QG";
    contents.friendlyName = e.serial;
    contents.interfaceText = "GigE";
    contents.typeWord = static_cast<uint32_t>(DEVICE_TYPE_GIGE) << 16 | (static_cast<uint32_t>(e.sensorType) & 0xFFFF);
    contents.sensorType = e.sensorType;
    const SensorTypeEntry* sensor = FindSensorType(e.sensorType);
    const bool mono = sensor != nullptr && sensor->name[0] != '\0' &&
                      sensor->name[std::strlen(sensor->name) - 1] == 'M';
    contents.config = qzsim::FactoryPropertyConfig(e.sensorType, mono);
    contents.config.mBoardId = identity.boardId;
    qzsim::WriteFlashBlocks(*hardware, qzsim::FlashLayoutFor(DEVICE_TYPE_GIGE, hardwareVersion), contents);

    qzsim::SimGigeCameraConfig config;
    config.ip = htonl(ntohl(first.s_addr) + static_cast<uint32_t>(i));
    config.mask = inet_addr("255.255.255.0");
    config.gvcpPort = port;
    config.serialNumber = e.serial;
    config.userName = e.serial;
    config.modelName = contents.modelName;
    config.hardwareVersion = hardwareVersion;
    config.mac[4] = static_cast<uint8_t>(i >> 8);
    config.mac[5] = static_cast<uint8_t>(i + 1);
    auto camera = std::make_unique<qzsim::SimGigeCamera>(config, hardware, &network);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &config.ip, text, sizeof(text));
    if (!camera->Running()) {
      std::fprintf(stderr, "qzcam-sim: cannot bind %s:%u for camera %s\n", text, port, e.serial.c_str());
      return 1;
    }
    // A camera's socket shares its port with the broadcast listener on every
    // address, so it is bound to be shared, and binding alone would not stop a
    // second simulator on the same address and port: two cameras answering as one
    // would confuse every client. Counted after binding, so of two simulators
    // started at once neither stays.
    if (UdpSocketsBoundTo(config.ip, port) > 1) {
      std::fprintf(stderr, "qzcam-sim: %s:%u is already in use by another program (another qzcam-sim?); "
                   "choose another --address or --port\n", text, port);
      return 1;
    }
    std::printf("qzcam-sim: camera %s (model %d, sensor %d) at %s:%u\n", e.serial.c_str(), e.model,
                e.sensorType, text, port);
    cameras.push_back(std::move(camera));
  }
  std::fflush(stdout);

  WaitForStop(stopSignals, seconds);
  cameras.clear();
  std::printf("qzcam-sim: stopped\n");
  return 0;
}
