// The control as a host program meets it: regsvr registers the shared module,
// comhost activates the control by its ProgID and calls its methods on a
// simulated camera; the snapshot files are read back by PIL. Runs in a private
// network namespace (the camera stack starts GigE discovery), which the two tools
// inherit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/tools/tool_runner.h"

namespace {

using qz::testing::RunTool;
using qz::testing::ShellQuote;

// One printed call: "Method(args) -> result name=value ...".
struct CallLine {
  std::string method;
  std::string result;
  std::map<std::string, std::string> values;
};

std::vector<CallLine> ParseCalls(const std::string& out) {
  std::vector<CallLine> calls;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t open = line.find('(');
    const size_t close = line.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos || open == 0) continue;
    CallLine call;
    call.method = line.substr(0, open);
    std::istringstream rest(line.substr(close + 1));
    std::string word;
    while (rest >> word) {
      if (word == "->") {
        rest >> call.result;
      } else if (const size_t eq = word.find('='); eq != std::string::npos) {
        call.values[word.substr(0, eq)] = word.substr(eq + 1);
      }
    }
    calls.push_back(call);
  }
  return calls;
}

class ComhostOnSimulatedCamera : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.Ok());
    dir_ = temp_.Path();
    // The test's folder is also the window system's runtime folder (private, as Qt
    // wants it): otherwise Qt leaves one of its own in the temporary folder.
    env_ = "QZCAM_REGISTRY=" + ShellQuote(dir_ + "/registry") + " XDG_CONFIG_HOME=" + ShellQuote(dir_ + "/config") +
           " XDG_RUNTIME_DIR=" + ShellQuote(dir_) + " QZCAM_GIGE_ADAPTERS= ";
  }

  qz::testing::ToolResult Regsvr(const std::string& flags) {
    return RunTool("env " + env_ + ShellQuote(QZCAM_REGSVR) + " " + flags + " " + ShellQuote(QZCAM_OCX_MODULE) +
                   " 2>&1");
  }
  qz::testing::ToolResult Comhost(const std::string& sim, const std::string& args) {
    return RunTool("env " + env_ + "QZCAM_SIM=" + ShellQuote(sim) + " " + ShellQuote(QZCAM_COMHOST) + " " + args +
                   " 2>&1");
  }
  // What PIL decodes: format, size and mode, and for a BMP the bits per pixel
  // its header declares.
  std::string Pil(const std::string& path) {
    return RunTool("/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); im.load(); "
                   "b=open(sys.argv[1],'rb').read(30); "
                   "print(im.format, im.size[0], im.size[1], im.mode, b[28] if im.format=='BMP' else 8)\" " +
                   ShellQuote(path))
        .out;
  }
  qzt::ScopedTempDir temp_{"qzcomhost"};
  std::string dir_;
  std::string env_;
};

TEST_F(ComhostOnSimulatedCamera, RegisteredControlStreamsPullsSavesAndTriggersACamera) {
  ASSERT_EQ(Regsvr("").exitCode, 0);
  const std::string a = dir_ + "/a", b = dir_ + "/b", c = dir_ + "/c";
  const auto run = Comhost("usb:imx178:110:SIM0001",
                           "QZCAMOCX.QZCamCtrl.1 CameraInit 0 CameraInit 0 CameraPlay CameraGetImageSize "
                           "CameraGetImage 24 CameraGetImage 32 CameraGetImageFormat CameraSaveBmp " + a +
                           " CameraSaveJpg " + a + " CameraGetImage 24 CameraGetImageFormat CameraSaveBmp " + b +
                           " CameraDisplayImage '$' 0 0 24 CameraSetTriggerMode 1 CameraGetTriggerMode "
                           "CameraSoftTrigger CameraGetImage 24 CameraSaveJpg " + c +
                           " CameraSetTriggerMode 0 CameraGetTriggerMode CameraPause CameraUnInit CameraGetImage 24");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::vector<CallLine> calls = ParseCalls(run.out);
  ASSERT_EQ(calls.size(), 23u) << run.out;
  EXPECT_EQ(calls[0].result, "TRUE");
  EXPECT_EQ(calls[1].result, "TRUE") << "a second open keeps the camera and reports success";
  const int width = std::stoi(calls[3].values.at("pWidth"));
  const int height = std::stoi(calls[3].values.at("pHeight"));
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  const auto pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // The host reads each whole image at the depth it asked for.
  for (int i : {4, 9, 16}) {
    EXPECT_NE(calls[i].result, "0x0") << run.out;
    EXPECT_EQ(calls[i].values.at("pWidth"), std::to_string(width));
    EXPECT_EQ(calls[i].values.at("bytes"), std::to_string(pixels * 3));
  }
  EXPECT_NE(calls[5].result, "0x0");
  EXPECT_EQ(calls[5].values.at("bytes"), std::to_string(pixels * 4));
  EXPECT_EQ(calls[6].result, std::to_string(0x02200015)) << "BGR8 became BGRA8";
  EXPECT_EQ(calls[10].result, std::to_string(0x02180015)) << "and back to BGR8";
  EXPECT_EQ(calls[12].result, "0") << "the pulled image shown";
  EXPECT_EQ(calls[14].result, "1");
  EXPECT_EQ(calls[19].result, "0");
  EXPECT_EQ(calls[22].result, "0x0") << "no image once closed";

  const std::string size = " " + std::to_string(width) + " " + std::to_string(height) + " ";
  EXPECT_EQ(Pil(a + ".bmp"), "BMP" + size + "RGB 32\n");  // saved from the 32-bit image
  EXPECT_EQ(Pil(a + ".jpg"), "JPEG" + size + "RGB 8\n");
  EXPECT_EQ(Pil(b + ".bmp"), "BMP" + size + "RGB 24\n");
  EXPECT_EQ(Pil(c + ".jpg"), "JPEG" + size + "RGB 8\n") << "the soft-triggered frame";
}

// A colour sensor answers less behind its red and blue filters; the factory gains the
// stack applies make up for it, so the very first snapshot of a grey scene is grey,
// before any white balance, on a USB and on a GigE camera.
TEST_F(ComhostOnSimulatedCamera, TheFirstSnapshotOfAColourCameraIsGrey) {
  ASSERT_EQ(Regsvr("").exitCode, 0);
  struct Case {
    const char* sim;
    bool gige;  // served by the simulator daemon on loopback
  } cases[] = {{"usb:imx178:110:GREY1", false}, {"gige:imx290:201:GREY2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sim);
    std::unique_ptr<qzt::BackgroundTool> daemon;
    if (c.gige) {
      daemon = std::make_unique<qzt::BackgroundTool>(
          qzt::ToolPath("qzcam-sim"), std::vector<std::string>{"--camera", c.sim, "--seconds", "120"},
          dir_ + "/sim.log");
      ASSERT_TRUE(daemon->WaitFor("at 127.0.0.2")) << daemon->Log();
    }
    const std::string shot = dir_ + "/first" + (c.gige ? "-gige" : "-usb");
    const std::string args = "QZCAMOCX.QZCamCtrl.1 CameraInit 0 CameraPlay CameraGetImage 24 CameraSaveBmp " + shot;
    // Discovery listens for a bounded time: on a loaded machine a pass can end before
    // the daemon's answer is read, so a run that found no camera is tried again.
    const std::string plainEnv = env_;
    if (c.gige) env_ += "QZCAM_GIGE_ADAPTERS=lo ";  // the later assignment wins
    qz::testing::ToolResult run;
    for (int attempt = 0; attempt < 5; ++attempt) {
      run = Comhost(c.sim, args);
      if (run.exitCode == 0 || !c.gige) break;
    }
    env_ = plainEnv;
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string means =
        RunTool("/usr/bin/python3 -c \"import sys; from PIL import Image, ImageStat; "
                "print(*[round(m, 2) for m in ImageStat.Stat(Image.open(sys.argv[1]).convert('RGB')).mean])\" " +
                ShellQuote(shot + ".bmp"))
            .out;
    std::istringstream in(means);
    double r = 0, g = 0, b = 0;
    ASSERT_TRUE(in >> r >> g >> b) << means;
    ASSERT_GT(g, 10.0) << means;
    EXPECT_NEAR(r / g, 1.0, 0.05) << "R G B means " << means;
    EXPECT_NEAR(b / g, 1.0, 0.05) << "R G B means " << means;
  }
}

TEST_F(ComhostOnSimulatedCamera, WithoutACameraInitReturnsFalseAndNothingElseHappens) {
  ASSERT_EQ(Regsvr("").exitCode, 0);
  const auto run = Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraInit 0 CameraInitEx 0 CameraPlay CameraGetImage 24 "
                               "CameraSaveBmp " + dir_ + "/none");
  // Every call is made; the exit status says that some failed.
  ASSERT_EQ(run.exitCode, 4) << run.out;
  EXPECT_NE(run.out.find("comhost: a call answered FALSE"), std::string::npos) << run.out;
  const auto calls = ParseCalls(run.out);
  ASSERT_EQ(calls.size(), 5u) << run.out;
  EXPECT_EQ(calls[0].result, "FALSE");
  EXPECT_EQ(calls[1].result, "FALSE");
  EXPECT_EQ(calls[3].result, "0x0");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/none.bmp"));
}

// A camera the setting cannot attach (its model has no FPGA design for the sensor) is
// refused where the setting is read, with the reason, and the failed open shows in
// the exit status.
TEST_F(ComhostOnSimulatedCamera, ASensorTheModelCannotCarryIsRefusedAndTheFailedInitShowsInTheExitStatus) {
  ASSERT_EQ(Regsvr("").exitCode, 0);
  const auto run = Comhost("usb:imx290:110:X", "QZCAMOCX.QZCamCtrl.1 CameraInit 0");
  EXPECT_EQ(run.exitCode, 4) << run.out;
  EXPECT_NE(run.out.find("QZCAM_SIM entry \"usb:imx290:110:X\": a model 110 camera cannot carry sensor IMX290C"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("CameraInit(0) -> FALSE\n"), std::string::npos) << run.out;
}

TEST_F(ComhostOnSimulatedCamera, ActivationNeedsARegistrationThatNamesAModuleByItsFullPath) {
  EXPECT_EQ(Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraPlay").exitCode, 3) << "not registered yet";
  ASSERT_EQ(Regsvr("").exitCode, 0);
  EXPECT_EQ(Comhost("", "QZCAMOCX.NoSuchCtrl.1 CameraPlay").exitCode, 3);
  // By class id too.
  EXPECT_EQ(Comhost("", "'{449F9E84-62B4-4347-9D42-5E23859DC5BB}' CameraPlay").exitCode, 0);
  // Bad calls: an unknown method, a word a parameter cannot take.
  EXPECT_EQ(Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraFly").exitCode, 2);
  EXPECT_EQ(Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraInit zero").exitCode, 1);
  EXPECT_EQ(Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraDisplayImage '$' 0 0 24").exitCode, 1) << "no address yet";
  const auto methods = Comhost("", "--methods QZCAMOCX.QZCamCtrl.1");
  ASSERT_EQ(methods.exitCode, 0);
  EXPECT_NE(methods.out.find("15 long CameraDisplayImage(int64 BufferAddr, long ImageWdith, long ImageHeight, long bpp)"),
            std::string::npos)
      << methods.out;
  EXPECT_NE(methods.out.find("14 int64 CameraGetImage(long* pWidth, long* pHeight, long bpp)"), std::string::npos);

  // A server entry that is not an absolute path is never loaded.
  const std::string registry = dir_ + "/registry";
  const auto edited = RunTool("sed -i 's|^@=sz:\"/[^\"]*libQZCamOCX.so\"$|@=sz:\"libQZCamOCX.so\"|' " +
                              ShellQuote(registry) + " && grep -c '^@=sz:\"libQZCamOCX.so\"$' " + ShellQuote(registry));
  ASSERT_EQ(edited.exitCode, 0);
  const auto relative = Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraPlay");
  EXPECT_EQ(relative.exitCode, 3);
  EXPECT_NE(relative.out.find("0x800401F8"), std::string::npos) << relative.out;

  ASSERT_EQ(Regsvr("").exitCode, 0);
  ASSERT_EQ(Regsvr("-u").exitCode, 0);
  EXPECT_EQ(Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraPlay").exitCode, 3) << "unregistered";
  EXPECT_EQ(RunTool("env " + env_ + ShellQuote(QZCAM_REGSVR) + " /no/such/module.so 2>&1").exitCode, 3);

  // A named pipe as the module, named to regsvr or by the registry, is refused at
  // once (bounded, so a loader waiting for a writer shows as a failure).
  const std::string fifo = dir_ + "/fifo.so";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto piped = RunTool("env " + env_ + "timeout 60 " + ShellQuote(QZCAM_REGSVR) + " " + ShellQuote(fifo) +
                             " 2>&1");
  EXPECT_EQ(piped.exitCode, 3);
  EXPECT_NE(piped.out.find("regsvr: " + fifo + " is not a regular file"), std::string::npos) << piped.out;
  ASSERT_EQ(Regsvr("").exitCode, 0);
  ASSERT_EQ(RunTool("sed -i 's|^@=sz:\"/[^\"]*libQZCamOCX.so\"$|@=sz:\"" + fifo + "\"|' " + ShellQuote(registry))
                .exitCode,
            0);
  const auto pipedServer =
      RunTool("env " + env_ + "timeout 60 " + ShellQuote(QZCAM_COMHOST) + " QZCAMOCX.QZCamCtrl.1 CameraPlay 2>&1");
  EXPECT_EQ(pipedServer.exitCode, 3) << pipedServer.out;
}

// A registry path that is a symbolic link: registration writes through it, and the
// control is found through it.
TEST_F(ComhostOnSimulatedCamera, ARegistryThatIsALinkIsWrittenThroughAndKeepsTheLink) {
  const std::string target = dir_ + "/elsewhere/registry";
  std::filesystem::create_directories(dir_ + "/elsewhere");
  std::filesystem::create_symlink(target, dir_ + "/registry");
  ASSERT_EQ(Regsvr("").exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/registry"));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
  EXPECT_EQ(Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraPlay").exitCode, 0);
  ASSERT_EQ(Regsvr("-u").exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/registry"));
  EXPECT_EQ(Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraPlay").exitCode, 3) << "unregistered in the target";
}

// A registry file that cannot be used: both tools name it and say why, and a named
// pipe in its place blocks neither.
TEST_F(ComhostOnSimulatedCamera, ARegistryFileThatCannotBeUsedIsNamedWithTheReason) {
  const std::string registry = dir_ + "/registry";
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    const char* says;
  } cases[] = {
      {"damaged", [](const std::string& path) { std::ofstream(path) << "QZRegistry 1\nnot a key\n"; },
       "is damaged: it is not wholly a registry file"},
      {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "is not a regular file (a pipe, device or socket)"},
      {"a folder", [](const std::string& path) { std::filesystem::create_directories(path + "/x"); },
       "is a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(registry);
    c.make(registry);
    const std::string named = "the registry file \"" + registry + "\" " + c.says;
    // Bounded, so a tool that waited for a writer would show as a failure here.
    const auto registered = RunTool("env " + env_ + "timeout 60 " + ShellQuote(QZCAM_REGSVR) + " " +
                                    ShellQuote(QZCAM_OCX_MODULE) + " 2>&1");
    EXPECT_EQ(registered.exitCode, 1) << registered.out;
    EXPECT_NE(registered.out.find("0x80040200 SELFREG_E_TYPELIB"), std::string::npos) << registered.out;
    EXPECT_NE(registered.out.find("regsvr: " + named + "\n"), std::string::npos) << registered.out;
    const auto made = RunTool("env " + env_ + "timeout 60 " + ShellQuote(QZCAM_COMHOST) +
                              " QZCAMOCX.QZCamCtrl.1 CameraPlay 2>&1");
    EXPECT_EQ(made.exitCode, 3) << made.out;
    EXPECT_NE(made.out.find("comhost: " + named + "\n"), std::string::npos) << made.out;
  }
  // A sound file gets no such line.
  std::filesystem::remove_all(registry);
  const auto unregistered = Comhost("", "QZCAMOCX.QZCamCtrl.1 CameraPlay");
  EXPECT_EQ(unregistered.exitCode, 3);
  EXPECT_EQ(unregistered.out.find("the registry file"), std::string::npos) << unregistered.out;
}

TEST_F(ComhostOnSimulatedCamera, AskedForAWindowTheHostShowsTheControlsPicturesInIt) {
  ASSERT_EQ(Regsvr("").exitCode, 0);
  const std::string shot = dir_ + "/window.png";
  const auto run = RunTool("env " + env_ + "QT_QPA_PLATFORM=offscreen QZCAM_COMHOST_LINGER_MS=200 " +
                           "QZCAM_COMHOST_SCREENSHOT=" + ShellQuote(shot) + " QZCAM_SIM=usb:5:3:SIM0003 " +
                           ShellQuote(QZCAM_COMHOST) +
                           " --window QZCAMOCX.QZCamCtrl.1 CameraInitEx 0 CameraPlay --sleep=1500 2>&1");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // An 800 x 600 client area; the 752 x 480 picture fills its width, kept in
  // proportion between white bands.
  const auto pixels = RunTool("/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1])"
                              ".convert('RGB'); print(im.size[0], im.size[1], im.getpixel((400, 5)), "
                              "len(set(im.crop((0, 100, 800, 500)).getdata())) > 16)\" " +
                              ShellQuote(shot));
  EXPECT_EQ(pixels.out, "800 600 (255, 255, 255) True\n") << run.out;
}

}  // namespace
