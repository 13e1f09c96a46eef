// The windows (ocx/), the programs and libraries (apps/) and the tools (tools/)
// reach a camera's settings only through the settings access: none of their
// sources takes the camera's state lock or touches its parameter block or device
// record itself, so the lock order stays with control/. The three are private to
// the camera; the tests reach them through CameraControlInternals, which nothing
// outside tests/ names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "control/camera_control.h"

namespace {

namespace fs = std::filesystem;

// Whether code outside control/ (as this file is) may call the accessor.
template <typename T>
concept OpenStateLock = requires(T& camera) { camera.StateLock(); };
template <typename T>
concept OpenParameters = requires(T& camera) { camera.Parameters(); };
template <typename T>
concept OpenMutableDeviceRecord = requires(T& camera) { camera.MutableDeviceRecord(); };

TEST(SettingsAccessBoundary, TheLockTheParametersAndTheDeviceRecordArePrivate) {
  EXPECT_FALSE(OpenStateLock<CameraControl>);
  EXPECT_FALSE(OpenParameters<CameraControl>);
  EXPECT_FALSE(OpenMutableDeviceRecord<CameraControl>);
  // The read-only record stays open, so the checks above tell access from absence.
  EXPECT_TRUE(requires(const CameraControl& camera) { camera.DeviceRecord(); });
}

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc";
}

TEST(SettingsAccessBoundary, WindowsAppsAndToolsNeverTakeTheStateLockOrTouchTheParameters) {
  const fs::path root = QZCAM_SOURCE_DIR;
  const std::regex forbidden(
      R"((\.|->)\s*(StateLock|Parameters|MutableDeviceRecord)\s*\(\s*\)|\bCameraStateLock\b|\bCameraControlInternals\b)");
  std::vector<std::string> found;
  size_t scanned = 0;
  bool sawControl = false, sawSdk = false, sawTool = false;
  for (const char* folder : {"ocx", "apps", "tools"}) {
    std::error_code error;
    ASSERT_TRUE(fs::is_directory(root / folder, error)) << (root / folder);
    for (fs::recursive_directory_iterator it(root / folder, error), end; !error && it != end; it.increment(error)) {
      if (!it->is_regular_file() || !IsSource(it->path())) continue;
      ++scanned;
      const std::string relative = fs::relative(it->path(), root).generic_string();
      sawControl = sawControl || relative == "ocx/qzcam_ctrl.cpp";
      sawSdk = sawSdk || relative == "apps/qzcameradll/qz_camera_sdk.cpp";
      sawTool = sawTool || relative == "tools/camtool/stream_command.cpp";
      std::ifstream in(it->path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        if (std::regex_search(line, forbidden)) found.push_back(relative + ":" + std::to_string(number) + ": " + line);
      }
    }
    ASSERT_FALSE(error) << error.message();
  }
  // The scan saw the sources it guards, so an empty result means something.
  EXPECT_GT(scanned, 50u);
  EXPECT_TRUE(sawControl);
  EXPECT_TRUE(sawSdk);
  EXPECT_TRUE(sawTool);
  for (const std::string& hit : found) ADD_FAILURE() << "use control/camera_settings_access.h: " << hit;
}

}  // namespace
