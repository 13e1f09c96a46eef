// `cmake --install` of the build tree into a fresh prefix: the programs and
// tools a user runs and the three shared libraries, no test program; the
// programs' run path finds the libraries in the prefix; the desktop entries
// pass desktop-file-validate; the MIME types of the prefix name a project
// (*.mea) and a camera path (*.dev) as the programs' own (xdg-mime with the
// prefix's data folder); and the installed viewer loads the camera SDK library
// from the prefix.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/apps/shared/app_test_support.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int code = -1;
  std::string out;
};

// Runs a shell command (arguments quoted by the caller), stdout and stderr together.
RunResult Shell(const std::string& command) {
  RunResult r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class Installed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new qzt::TempHome;
    prefix_ = home_->Path() + "/prefix";
    install_ = Shell("cmake --install " + Quote(QZCAM_BUILD_DIR) + " --prefix " + Quote(prefix_));
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  static qzt::TempHome* home_;
  static std::string prefix_;
  static RunResult install_;
};
qzt::TempHome* Installed::home_ = nullptr;
std::string Installed::prefix_;
RunResult Installed::install_;

TEST_F(Installed, ProgramsAndLibrariesButNoTests) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  for (const char* program : {"quantora", "qzcameraapp", "camtool", "comhost", "qzcam-sim", "qzupgrade", "regsvr"}) {
    const fs::path p = fs::path(prefix_) / "bin" / program;
    EXPECT_TRUE(fs::is_regular_file(p)) << p;
    EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
  }
  for (const char* library : {"libQZCamOCX.so", "libQZCameraDLL.so", "libQZMeasureDll.so"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(prefix_) / "lib" / library)) << library;
  }
  for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find("_test"), std::string::npos) << entry.path();
    EXPECT_EQ(name.find("bench"), std::string::npos) << entry.path();
  }
}

TEST_F(Installed, ProgramsFindTheirLibrariesInThePrefix) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  const RunResult elf = Shell("readelf -d " + Quote(prefix_ + "/bin/quantora"));
  EXPECT_NE(elf.out.find("$ORIGIN/../lib"), std::string::npos) << elf.out;
  // The measurement library the program links comes from the prefix, not the build tree.
  const RunResult ldd = Shell("ldd " + Quote(prefix_ + "/bin/quantora"));
  EXPECT_NE(ldd.out.find(prefix_ + "/bin/../lib/libQZMeasureDll.so"), std::string::npos) << ldd.out;
  EXPECT_EQ(ldd.out.find("not found"), std::string::npos) << ldd.out;
  // The viewer loads the camera SDK library at run time from the prefix's
  // library folder: a missing library ends it at once with "cannot be loaded";
  // found, it runs until it is stopped.
  const RunResult viewer = Shell("cd " + Quote(home_->Path()) + " && env -u QZCAM_SIM QT_QPA_PLATFORM=offscreen QZCAM_REGISTRY=" +
                           Quote(home_->Path() + "/registry") + " timeout 5 " + Quote(prefix_ + "/bin/qzcameraapp") +
                           " --run 0 --output " + Quote(home_->Path() + "/out"));
  EXPECT_EQ(viewer.out.find("cannot be loaded"), std::string::npos) << viewer.out;
}

TEST_F(Installed, DesktopEntriesAndMimeTypes) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  const std::string share = prefix_ + "/share";
  for (const char* entry : {"quantora.desktop", "qzcameraapp.desktop"}) {
    const std::string path = share + "/applications/" + entry;
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    const RunResult check = Shell("desktop-file-validate " + Quote(path));
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_TRUE(check.out.empty()) << check.out;
  }
  struct Case {
    const char* file;
    const char* type;
  } cases[] = {{"x.mea", "application/x-quantora-project"}, {"SIM0001.dev", "application/x-qzcamera-device"}};
  for (const Case& c : cases) {
    const std::string file = home_->Path() + "/" + c.file;
    std::ofstream(file) << "QZ";
    // The prefix's data folder first, as a desktop started with it would see it.
    const RunResult type = Shell("env XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME=" + Quote(home_->Path() + "/empty") +
                           " XDG_DATA_DIRS=" + Quote(share + ":/usr/share") + " xdg-mime query filetype " + Quote(file));
    EXPECT_EQ(type.code, 0) << type.out;
    EXPECT_EQ(type.out, std::string(c.type) + "\n") << c.file;
  }
  // The measurement program is the one that takes a project.
  std::ifstream entry(share + "/applications/quantora.desktop");
  std::string text((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("MimeType=application/x-quantora-project;"), std::string::npos);
  EXPECT_NE(text.find("Exec=quantora %f"), std::string::npos);
}

}  // namespace
