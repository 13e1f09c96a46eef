#pragma once
// camtool stream: opens a camera through the camera manager (the first USB
// camera listed unless a serial number is given; simulated cameras only when
// QZCAM_SIM lists them), streams it through its camera control (or, with
// --device, straight from the device layer into a frame pool) and prints one
// line per frame; optionally saves the last frame's raw pixels.
#include <string>

namespace camtool {

struct StreamOptions {
  int frames = 10;
  double exposureUs = 10000.0;
  int gain = 1000;   // x1000
  int width = 0;     // 0: the sensor's full size
  int height = 0;
  int bits = 8;      // 8 or 12 (12-bit data in 16-bit words)
  int speed = 2;     // frame speed 0..2
  std::string camera;  // serial number of the camera; empty: the first USB camera
  std::string output;  // raw file of the last frame; empty: not saved
  bool device = false;  // drive the device layer directly instead of the camera control
  int lostWaitSeconds = 60;  // how long past its loss limit a camera without frames is waited for
};

// Parses the arguments after "stream"; false with a message for a bad one.
bool ParseStreamOptions(int argc, char** argv, StreamOptions* options, std::string* error);

// Runs the stream; the process exit code (0 on success).
int RunStream(const StreamOptions& options);

const char* StreamUsage();

}  // namespace camtool
