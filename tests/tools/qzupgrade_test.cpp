// qzupgrade run as a user runs it against a simulated USB3 camera: what it says for
// packages that change nothing, and for damaged ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sim/usb_camera.h"
#include "tests/camera/upgrade/package_builder.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/tools/tool_runner.h"

namespace {

// The USB3 camera type the package is built for; together with kSensor and the board of model 110
// it matches the simulated camera that Upgrade names in QZCAM_SIM.
constexpr uint32_t kUsb3Type = 0x1301;
constexpr uint32_t kSensor = 17;  // IMX178 on model 110
// Type and sensor for the second simulated camera, 'usb:5:1:SIM0002', used only by the fuse-file
// case below.
constexpr uint32_t kUsb2Type = 0x1201;
constexpr uint32_t kUsb2Sensor = 5;  // on model 1

// Each call returns a fresh builder whose compatibility entry matches SIM0001, so a case fails
// only on the damage it adds itself.
qzt::PackageBuilder Usb3Package() {
  qzt::PackageBuilder p(kUsb3Type);
  p.Compatible(kSensor, qzsim::BoardIdForModel(110));
  return p;
}

// The package is written to a temporary file that lives until RunTool returns; the tool upgrades
// serial SIM0001, the one camera QZCAM_SIM attaches, and its stdout and stderr come back together.
qzt::ToolResult Upgrade(const std::vector<uint8_t>& package) {
  qzt::TempFile file(package);
  return qzt::RunTool("QZCAM_SIM='usb:imx178:110:SIM0001' " + qzt::ToolPath("qzupgrade") + " upgrade SIM0001 " +
                      file.Path());
}

TEST(Qzupgrade, PackagesThatWouldChangeNothingOrAreDamagedAreNotReportedFinished) {
  // One payload shared by the cases, so each package differs from a good one only in the named
  // fault.
  const std::vector<uint8_t> image = qzt::PatternBytes(600, 1);
  // what labels the trace, bytes is the whole package file, and says is text the output must
  // contain.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"every element of an unknown type", Usb3Package().Element(7, image).Element(9, image).Bytes(),
       "holds nothing for it"},
      {"wrong magic", Usb3Package().Magic(0xBB7863D2).Element(1, image).Bytes(), "the file is no upgrade package"},
      {"compatibility table cut short", Usb3Package().CompatibilityCount(1000).Element(1, image).Bytes(),
       "the package is damaged"},
      {"element longer than its flash area", Usb3Package().Element(1, std::vector<uint8_t>(0x10001)).Bytes(),
       "the package is damaged"},
      {"element longer than the file", Usb3Package().Element([] {
         // The element declares 100000 bytes but carries only 4, so its stated end lies past the
         // end of the file.
         qzt::PackageElementSpec e;
         e.payload = {1, 2, 3, 4};
         e.length = 100000;
         return e;
       }()).Bytes(),
       "the package is damaged"},
  };
  // Each damaged package must fail, name its fault, say the camera was not changed, and show
  // neither "upgrade finished" nor "100%".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const qzt::ToolResult r = Upgrade(c.bytes);
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the camera was not changed"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("upgrade finished"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("100%"), std::string::npos) << r.output;
  }
  // A USB2 camera's fuse file that does not parse is refused before the camera hears
  // anything: no write is reported as failed.
  {
    // Compatible with the USB2 camera, so element 3's content is the only thing wrong.
    qzt::PackageBuilder u2(kUsb2Type);
    u2.Compatible(kUsb2Sensor, qzsim::BoardIdForModel(1));
    const std::string notFuses = "this is no fuse file";
    qzt::TempFile file(u2.Element(3, std::vector<uint8_t>(notFuses.begin(), notFuses.end())).Bytes());
    const qzt::ToolResult r = qzt::RunTool("QZCAM_SIM='usb:5:1:SIM0002' " + qzt::ToolPath("qzupgrade") +
                                           " upgrade SIM0002 " + file.Path());
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("was refused before anything was written (the camera was not changed)"), std::string::npos)
        << r.output;
    // Neither text may appear, which shows no write to the camera was started.
    EXPECT_EQ(r.output.find("writing"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("written to the camera"), std::string::npos) << r.output;
  }
  // A named pipe given as the package is refused at once, not waited on.
  {
    qzt::ScopedTempDir dir("qzupgrade-fifo");
    ASSERT_TRUE(dir.Ok());
    // Opening a pipe for reading would block until a writer came; timeout 60 bounds the run if the
    // tool waited on it.
    ASSERT_EQ(::mkfifo(dir.File("package").c_str(), 0600), 0);
    const qzt::ToolResult r = qzt::RunTool("QZCAM_SIM='usb:imx178:110:SIM0001' timeout 60 " +
                                           qzt::ToolPath("qzupgrade") + " upgrade SIM0001 " + dir.File("package"));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("the package file cannot be opened (status -22)"), std::string::npos) << r.output;
  }
  // A package the camera takes is finished at 100 %.
  const qzt::ToolResult ok = Upgrade(Usb3Package().Element(2, image).Bytes());
  // The same builder with element 2 is taken, so the failures above come from their damage and not
  // from the setup.
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  EXPECT_NE(ok.output.find("100%"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find("upgrade finished (status 0)"), std::string::npos) << ok.output;
}

}  // namespace
