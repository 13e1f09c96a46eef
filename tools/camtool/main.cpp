// camtool: a small command-line host of the camera stack.
//   camtool sensors   one line per sensor type code: code, chip name, description,
//                     driver class, whether that driver is built, whether it probes.
//   camtool list      the cameras the camera manager finds, USB and GigE, in display order.
//   camtool stream    opens a camera through the camera manager and streams it (see StreamUsage).
#include <cstdio>
#include <cstring>
#include <string>

#include "sensors/sensor_factory.h"
#include "tools/camtool/manager_session.h"
#include "tools/camtool/stream_command.h"

namespace {

int ListSensors() {
  std::printf("%-4s %-14s %-14s %-13s %-6s %s\n", "code", "sensor", "description", "class", "built", "probe");
  for (SensorTypeCode code = 1; code <= 74; ++code) {
    const SensorTypeEntry* e = FindSensorType(code);
    if (e == nullptr) {
      std::printf("%-4d %-14s %-14s %-13s %-6s %s\n", code, "-", "-", "-", "-", "-");
      continue;
    }
    const ChipProbeRow* probe = FindChipProbe(e->className);
    const char* probeText = probe == nullptr ? "no" : (probe->passOnModel != 0 ? "yes*" : "yes");
    std::printf("%-4d %-14s %-14s %-13s %-6s %s\n", code, e->name, e->description, e->className,
                IsSensorClassBuilt(e->className) ? "yes" : "no", probeText);
  }
  std::printf("(* the probe passes without a chip read on model %d)\n",
              FindChipProbe("CAR0234") ? FindChipProbe("CAR0234")->passOnModel : 0);
  return 0;
}

void Usage() {
  std::fprintf(stderr, "usage: camtool sensors\n       camtool list\n       %s", camtool::StreamUsage());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  if (std::strcmp(argv[1], "sensors") == 0) return ListSensors();
  if (std::strcmp(argv[1], "list") == 0) return camtool::EndSession(camtool::ListCameras());
  if (std::strcmp(argv[1], "stream") == 0) {
    camtool::StreamOptions options;
    std::string error;
    if (!camtool::ParseStreamOptions(argc - 2, argv + 2, &options, &error)) {
      std::fprintf(stderr, "camtool stream: %s\n", error.c_str());
      Usage();
      return 2;
    }
    return camtool::EndSession(camtool::RunStream(options));
  }
  Usage();
  return 2;
}
