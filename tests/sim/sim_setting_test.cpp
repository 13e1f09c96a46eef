/*
 * Tests the simulated-camera setting: ParseSimSetting turns kind:sensor:model:serial entries into
 * SimCameraEntry values, and LoadSimSetting reads that text from the QZCAM_SIM environment
 * variable or, when the value starts with @, from the named file. Sensors may be named or given by
 * code, and names resolve to the sensor code. Every failure returns -6, empties the output and
 * leaves a message in the error string; the tests match fragments of those messages.
 */
#include "sim/sim_setting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

using qzsim::SimCameraEntry;
using qzsim::SimCameraKind;

TEST(SimSetting, ParsesEntries) {
  struct Case {
    const char* text;
    std::vector<SimCameraEntry> expected;
  };
  // Entries split on ';' or newlines; spaces around fields and empty entries are dropped, '#'
  // comments run to the end of the line, and a CR before LF is ignored. Kind and sensor names
  // match in any case: imx178 is 17, imx178m is 21, imx290 and imx290c are both 14.
  const Case cases[] = {
      {"usb:17:110:SIM0001", {{SimCameraKind::kUsb, 17, 110, "SIM0001"}}},
      {"usb:imx178:110:SIM0001", {{SimCameraKind::kUsb, 17, 110, "SIM0001"}}},
      {"USB:IMX178M:110:a-b_c.d", {{SimCameraKind::kUsb, 21, 110, "a-b_c.d"}}},
      {" usb : imx290 : 4 : X ;; gige:imx290c:201:X ",
       {{SimCameraKind::kUsb, 14, 4, "X"}, {SimCameraKind::kGige, 14, 201, "X"}}},
      {"# cameras\nusb:mt9p031:300:P1   # the old one\r\nusb:3:305:P2\n",
       {{SimCameraKind::kUsb, 3, 300, "P1"}, {SimCameraKind::kUsb, 3, 305, "P2"}}},
      // Sensors with a design of their own, or under a model's common one.
      {"usb:imx290:106:A;usb:58:110:B;usb:5:3:C",
       {{SimCameraKind::kUsb, 14, 106, "A"}, {SimCameraKind::kUsb, 58, 110, "B"}, {SimCameraKind::kUsb, 5, 3, "C"}}},
      {"", {}},
  };
  for (const Case& k : cases) {
    std::vector<SimCameraEntry> out;
    std::string error;
    EXPECT_EQ(qzsim::ParseSimSetting(k.text, &out, &error), 0) << k.text << ": " << error;
    EXPECT_EQ(out, k.expected) << k.text;
  }
}

TEST(SimSetting, RejectsBadEntriesWithAClearMessage) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  // Model codes are checked per kind (110 passes for usb, fails for gige), a non-numeric model
  // reads as no such model, a 34-character serial or one with a space is refused, and a serial
  // repeated under another sensor still counts as twice.
  const Case cases[] = {
      {"usb:17:110", "expected kind:sensor:model:serial"},
      {"usb:17:110:S:extra", "expected kind:sensor:model:serial"},
      {"firewire:17:110:S", "kind must be usb or gige"},
      {"usb:imx999:110:S", "unknown sensor \"imx999\""},
      {"usb:44:110:S", "unknown sensor"},
      {"usb:17:200:S", "no such model code"},
      {"gige:17:110:S", "no such model code"},
      {"usb:17:11x:S", "no such model code"},
      {"usb:17:110:", "serial must be"},
      {"usb:17:110:bad serial", "serial must be"},
      {"usb:17:110:S;usb:21:110:S", "serial used twice"},
      {"usb:17:110:0123456789012345678901234567890123", "serial must be"},
      // Sensors the model has no FPGA design for: the camera could never stream.
      {"usb:imx290:110:X", "a model 110 camera cannot carry sensor IMX290C (code 14): it has no FPGA design for it"},
      {"usb:17:111:X", "a model 111 camera cannot carry sensor"},
      {"usb:17:107:X", "a model 107 camera cannot carry sensor"},
      {"usb:17:108:X", "a model 108 camera cannot carry sensor"},
      {"usb:imx178:110:A;usb:imx290:110:B", "entry \"usb:imx290:110:B\": a model 110 camera cannot carry"},
      // Sensors whose driver does not run on the model: the camera would be listed but
      // could never open its stream.
      {"usb:imx178:106:X", "a model 106 camera cannot carry sensor IMX178C (code 17): its driver does not run on that model"},
      {"usb:imx178:7:X", "a model 7 camera cannot carry sensor IMX178C (code 17): its driver does not run"},
      {"usb:imx290:7:X", "a model 7 camera cannot carry sensor IMX290C (code 14): its driver does not run"},
      {"usb:imx290:1:X", "a model 1 camera cannot carry sensor IMX290C"},
      {"gige:imx392:203:X", "a model 203 camera cannot carry sensor IMX392C"},
      {"usb:58:111:X", "a model 111 camera cannot carry sensor IMX487U (code 58): its driver does not run"},
  };
  for (const Case& k : cases) {
    // The output starts with a stale entry so the check below proves a failed parse empties it
    // rather than keeping earlier contents.
    std::vector<SimCameraEntry> out = {{SimCameraKind::kUsb, 1, 1, "old"}};
    std::string error;
    EXPECT_EQ(qzsim::ParseSimSetting(k.text, &out, &error), -6) << k.text;
    EXPECT_TRUE(out.empty()) << k.text;
    EXPECT_NE(error.find(k.fragment), std::string::npos) << k.text << " -> " << error;
  }
}

TEST(SimSetting, ReadsTheEnvironmentOrAFile) {
  std::vector<SimCameraEntry> out;
  std::string error;
  // Passing nullptr leaves QZCAM_SIM unset for the test's span; an unset variable is success with
  // no cameras.
  qzt::ScopedEnv sim("QZCAM_SIM", nullptr);
  EXPECT_EQ(qzsim::LoadSimSetting(&out, &error), 0);
  EXPECT_TRUE(out.empty());
  sim.Set("usb:imx178:110:SIM0001");
  EXPECT_EQ(qzsim::LoadSimSetting(&out, &error), 0);
  ASSERT_EQ(out.size(), 1u);
  qzt::ScopedTempDir dir("qzcam-sim-setting");
  ASSERT_TRUE(dir.Ok());
  const std::string path = dir.File("qzcam_sim_setting.txt");
  {
    std::ofstream file(path);
    file << "usb:17:110:F1\nusb:57:111:F2\n";
  }
  // The @ prefix makes the rest of the value a file path; the file's two entries replace the
  // earlier single one, so out holds two, not three.
  sim.Set(("@" + path).c_str());
  EXPECT_EQ(qzsim::LoadSimSetting(&out, &error), 0) << error;
  EXPECT_EQ(out.size(), 2u);
  std::remove(path.c_str());
  // Once the file is gone, the same setting fails with -6 instead of falling back to an empty
  // list.
  EXPECT_EQ(qzsim::LoadSimSetting(&out, &error), -6);
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// Only a regular file of at most 64 KiB is read; everything else is refused with the
// reason, and none of it blocks or grows without bound.
TEST(SimSetting, FileSettingRefusesWhatIsNotASmallRegularFile) {
  const std::string dir = ::testing::TempDir() + "qzcam_sim_refusals";
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/fifo";
  ::unlink(fifo.c_str());
  // With no writer, opening the FIFO for reading would block, so this case only finishes if the
  // loader refuses it without waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody ever writes to it
  const std::string large = dir + "/large.txt";
  {
    std::ofstream file(large);
    file << "usb:17:110:F1\n" << std::string(64 * 1024, '#');  // a comment: valid text, too long
  }
  const std::string exact = dir + "/exact.txt";
  {
    std::ofstream file(exact);
    const std::string entry = "usb:17:110:F1\n";
    // Spaces pad the file to exactly 65536 bytes, so the case shows the 64 KiB limit is inclusive.
    file << entry << std::string(64 * 1024 - entry.size(), ' ');
  }
  struct Case {
    std::string path;
    int status;
    const char* fragment;
  } cases[] = {
      {"/dev/zero", -6, "not a regular file"},
      {fifo, -6, "not a regular file"},
      {dir, -6, "is a folder"},
      {large, -6, "larger than 65536 bytes"},
      {exact, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // QZCAM_SIM is overwritten on each pass with setenv and only removed after the loop.
    setenv("QZCAM_SIM", ("@" + c.path).c_str(), 1);
    std::vector<SimCameraEntry> out;
    std::string error;
    EXPECT_EQ(qzsim::LoadSimSetting(&out, &error), c.status);
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    // Only the accepted 64 KiB file yields its single entry; each refusal must leave out empty.
    EXPECT_EQ(out.size(), c.status == 0 ? 1u : 0u);
  }
  unsetenv("QZCAM_SIM");
  std::filesystem::remove_all(dir);
}

}  // namespace
