// qzcam-sim: runs simulated GigE Vision cameras that answer GVCP on this host until
// it is stopped (SIGINT or SIGTERM) or its run time is over.
//
//   qzcam-sim [--camera gige:SENSOR:MODEL:SERIAL]... [--address A.B.C.D] [--port N]
//             [--hardware-version TEXT] [--seconds N]
//
// Cameras come from --camera entries, else from the GigE entries of QZCAM_SIM.
// They take consecutive addresses from --address (default 127.0.0.2); the port is
// --port, else the GVCP port setting (QZCAM_GVCP_PORT, default 13956).
#include <arpa/inet.h>
#include <signal.h>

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
      entries.insert(entries.end(), one.begin(), one.end());
    } else if (arg == "--address") {
      address = value;
    } else if (arg == "--port") {
      port = gige::GvcpPortFromSetting(value);
    } else if (arg == "--hardware-version") {
      hardwareVersion = value;
    } else if (arg == "--seconds") {
      seconds = std::strtol(value, nullptr, 10);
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
    std::printf("qzcam-sim: camera %s (model %d, sensor %d) at %s:%u\n", e.serial.c_str(), e.model,
                e.sensorType, text, port);
    cameras.push_back(std::move(camera));
  }
  std::fflush(stdout);

  timespec wait = {seconds > 0 ? seconds : 3600, 0};
  for (;;) {
    const int signal = sigtimedwait(&stopSignals, nullptr, &wait);
    if (signal > 0 || seconds > 0) break;
  }
  cameras.clear();
  std::printf("qzcam-sim: stopped\n");
  return 0;
}
