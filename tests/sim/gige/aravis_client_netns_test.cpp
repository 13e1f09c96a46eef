// An independent GigE Vision client against the simulator: Aravis, as Debian packages
// it (arv-tool-0.8 from aravis-tools-cli, the library through its Python binding
// gir1.2-aravis-0.8 with python3-gi), talks to qzcam-sim on the standard GVCP port.
// It must read the image format camtool streams, and receive complete frames. The
// tools are not installed at run time: without them the test is skipped. The binding
// is that of the system's Python (/usr/bin/python3), where Debian installs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/tools/tool_runner.h"

namespace {

constexpr const char* kSerial = "SIMARV1";
constexpr const char* kEntry = "gige:imx290:201:SIMARV1";
constexpr const char* kAddress = "127.0.0.2";
constexpr const char* kStandardPort = "3956";

bool HaveAravis(std::string* missing) {
  if (::access("/usr/bin/arv-tool-0.8", X_OK) != 0) {
    *missing = "arv-tool-0.8 (package aravis-tools-cli)";
    return false;
  }
  const qzt::ToolResult r =
      qzt::RunTool("/usr/bin/python3 -c \"import gi; gi.require_version('Aravis', '0.8'); from gi.repository import Aravis\"");
  if (r.exitCode != 0) {
    *missing = "the Aravis Python binding (packages gir1.2-aravis-0.8, python3-gi)";
    return false;
  }
  return true;
}

// "Name = value" lines of arv-tool's control command.
std::map<std::string, std::string> Features(const std::string& output) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) {
      const size_t start = line.find_first_not_of(' ');
      std::string value = line.substr(eq + 3);
      // Units or comments after the value are not part of it.
      value = value.substr(0, value.find(' '));
      out[line.substr(start, eq - start)] = value;
    }
    at = end + 1;
  }
  return out;
}

// camtool's format names and the standard ones.
const std::map<std::string, std::string> kStandardNames = {
    {"Bayer GRBG8", "BayerGR8"}, {"Bayer GRBG12", "BayerGR12"}, {"Mono8", "Mono8"}, {"Mono12", "Mono12"}};

// Streams through the library: a stream, buffers pushed, acquisition started, and
// complete buffers counted until `frames` arrived or the time is up.
constexpr const char* kStreamScript = R"(import sys, time
import gi
gi.require_version('Aravis', '0.8')
from gi.repository import Aravis
want = int(sys.argv[2])
camera = Aravis.Camera.new(sys.argv[1])
camera.set_acquisition_mode(Aravis.AcquisitionMode.CONTINUOUS)
payload = camera.get_payload()
stream = camera.create_stream(None, None)
for i in range(8):
    stream.push_buffer(Aravis.Buffer.new_allocate(payload))
camera.start_acquisition()
complete = 0
other = 0
size = None
deadline = time.time() + 60
while complete < want and time.time() < deadline:
    buffer = stream.timeout_pop_buffer(1000000)
    if buffer is None:
        continue
    if buffer.get_status() == Aravis.BufferStatus.SUCCESS:
        complete += 1
        size = (buffer.get_image_width(), buffer.get_image_height(), len(buffer.get_data()))
    else:
        other += 1
    stream.push_buffer(buffer)
camera.stop_acquisition()
print('complete %d incomplete %d size %s payload %d' % (complete, other, size, payload))
sys.exit(0 if complete >= want else 1)
)";

TEST(AravisClient, StandardClientReadsTheFormatAndStreamsFromTheSimulator) {
  std::string missing;
  if (!HaveAravis(&missing)) GTEST_SKIP() << "GigE Vision client tools absent: " << missing;
  const std::string dir = ::testing::TempDir() + "aravis_client/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  qzt::BackgroundTool sim(qzt::ToolPath("qzcam-sim"),
                          {"--camera", kEntry, "--address", kAddress, "--port", kStandardPort, "--seconds", "300"},
                          dir + "sim.log");
  ASSERT_TRUE(sim.WaitFor(std::string("at ") + kAddress)) << sim.Log();

  // What camtool streams from the camera (it leaves the camera programmed so).
  const std::string env = std::string("QZCAM_SIM='") + kEntry + "' QZCAM_GIGE_ADAPTERS=lo QZCAM_GVCP_PORT=" +
                          kStandardPort + " ";
  qzt::ToolResult cam;
  for (int attempt = 0; attempt < 5; ++attempt) {
    cam = qzt::RunTool(env + qzt::ToolPath("camtool") + " stream --camera " + kSerial + " --frames 2");
    if (cam.output.find("no camera") == std::string::npos) break;
  }
  ASSERT_EQ(cam.exitCode, 0) << cam.output;
  const size_t line = cam.output.find("\nframe ");
  ASSERT_NE(line, std::string::npos) << cam.output;
  unsigned number = 0;
  int width = 0, height = 0, bytes = 0;
  char family[32] = {}, arrangement[32] = {};
  ASSERT_EQ(std::sscanf(cam.output.c_str() + line + 1, "frame %u %dx%d %d bytes %31[^ ] %31[^ ]", &number, &width,
                        &height, &bytes, family, arrangement),
            6)
      << cam.output;
  const std::string camtoolFormat = std::string(family) + " " + arrangement;
  ASSERT_EQ(kStandardNames.count(camtoolFormat), 1u) << camtoolFormat;

  // The standard tool reads the same format from the description's features.
  const qzt::ToolResult arv = qzt::RunTool(std::string("arv-tool-0.8 -a ") + kAddress +
                                           " control Width Height PixelFormat PayloadSize");
  ASSERT_EQ(arv.exitCode, 0) << arv.output;
  const auto features = Features(arv.output);
  EXPECT_EQ(features.count("Width") ? features.at("Width") : "", std::to_string(width)) << arv.output;
  EXPECT_EQ(features.count("Height") ? features.at("Height") : "", std::to_string(height)) << arv.output;
  EXPECT_EQ(features.count("PixelFormat") ? features.at("PixelFormat") : "", kStandardNames.at(camtoolFormat))
      << arv.output;
  EXPECT_EQ(features.count("PayloadSize") ? features.at("PayloadSize") : "", std::to_string(bytes)) << arv.output;

  // The library receives complete frames on the standard port.
  const std::string script = dir + "stream.py";
  std::ofstream(script) << kStreamScript;
  const qzt::ToolResult stream = qzt::RunTool("/usr/bin/python3 " + script + " " + kAddress + " 30");
  EXPECT_EQ(stream.exitCode, 0) << stream.output;
  EXPECT_NE(stream.output.find("size (" + std::to_string(width) + ", " + std::to_string(height) + ", " +
                               std::to_string(bytes) + ")"),
            std::string::npos)
      << stream.output;
  EXPECT_EQ(sim.Stop(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
