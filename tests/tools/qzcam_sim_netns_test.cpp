// The qzcam-sim daemon as a user and ./run.sh start it: what it refuses on its
// command line, a second daemon on an address and port already served, and a run
// time that survives the process being stopped and continued.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/tools/tool_runner.h"
#include "tests/fixtures/wait_until.h"

namespace {

const char* const kCamera = "gige:imx290:201:SIMG1";

std::string Sim() { return qzt::ToolPath("qzcam-sim") + " --camera " + kCamera; }

TEST(QzcamSim, RefusesPortsAndRunTimesItCannotUse) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--port 0", "--port must be a port number from 1 to 65535, not \"0\""},
      {"--port 70000", "--port must be a port number from 1 to 65535, not \"70000\""},
      {"--port abc", "not \"abc\""},
      {"--port 13956x", "not \"13956x\""},
      {"--port -1", "not \"-1\""},
      {"--port ''", "not \"\""},
      {"--seconds abc", "--seconds must be a whole number of seconds from 1, not \"abc\""},
      {"--seconds -5", "not \"-5\""},
      {"--seconds 0", "not \"0\""},
      {"--seconds 5s", "not \"5s\""},
      {"--seconds 99999999999999999999", "not \"99999999999999999999\""},
      {"--camera gige:imx290:201:SIMD1 --camera gige:imx290:201:SIMD1",
       "--camera \"gige:imx290:201:SIMD1\": serial SIMD1 used twice"},
      {"--camera 'gige:imx290:201:SIMD1;gige:imx290:201:SIMD1'", "serial used twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // A run that were taken would end by itself: the bad option comes first, a good
    // --seconds after it, and the test never hangs.
    const qzt::ToolResult r = qzt::RunTool("timeout 20 " + Sim() + " " + c.args + " --seconds 1");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("at 127.0.0.2"), std::string::npos) << r.output;
  }
}

TEST(QzcamSim, ASecondDaemonOnAnAddressAndPortAlreadyServedIsRefused) {
  qzt::ScopedTempDir dir("qzcam-sim-clash");
  ASSERT_TRUE(dir.Ok());
  qzt::BackgroundTool first(qzt::ToolPath("qzcam-sim"),
                            {"--camera", kCamera, "--port", "14100", "--seconds", "600"}, dir.File("first.log"));
  ASSERT_TRUE(first.WaitFor("at 127.0.0.2:14100")) << first.Log();

  const qzt::ToolResult second = qzt::RunTool("timeout 20 " + Sim() + " --port 14100 --seconds 1");
  EXPECT_EQ(second.exitCode, 1) << second.output;
  EXPECT_NE(second.output.find("127.0.0.2:14100 is already in use"), std::string::npos) << second.output;

  // Another address on the same port, or the same address on another port, is free.
  for (const std::string& args : {std::string("--address 127.0.0.3 --port 14100"), std::string("--port 14101")}) {
    SCOPED_TRACE(args);
    const qzt::ToolResult other = qzt::RunTool("timeout 20 " + Sim() + " " + args + " --seconds 1");
    EXPECT_EQ(other.exitCode, 0) << other.output;
    EXPECT_NE(other.output.find("qzcam-sim: stopped"), std::string::npos) << other.output;
  }
  // The first one was left serving.
  EXPECT_EQ(first.Stop(), 0) << first.Log();
}

// The main thread is asleep in its wait (it prints its cameras just before).
bool Waiting(pid_t pid) {
  return qzt::WaitUntil(
      [&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
      },
      qzt::kWaitBound, std::chrono::milliseconds(20));
}

TEST(QzcamSim, ARunTimeIsNotEndedByStoppingAndContinuingTheDaemon) {
  qzt::ScopedTempDir dir("qzcam-sim-stop");
  ASSERT_TRUE(dir.Ok());
  qzt::BackgroundTool sim(qzt::ToolPath("qzcam-sim"), {"--camera", kCamera, "--port", "14102", "--seconds", "600"},
                          dir.File("sim.log"));
  ASSERT_TRUE(sim.WaitFor("at 127.0.0.2:14102")) << sim.Log();
  ASSERT_TRUE(Waiting(sim.Pid()));
  ASSERT_EQ(::kill(sim.Pid(), SIGSTOP), 0);
  ASSERT_EQ(::kill(sim.Pid(), SIGCONT), 0);
  // Ending at all is the fault; a daemon that took the interruption for the end of
  // its time does so at once.
  int code = -1;
  EXPECT_FALSE(sim.Ended(2000, &code)) << "ended with " << code << ": " << sim.Log();
  EXPECT_EQ(sim.Stop(), 0) << sim.Log();

  // Its time, once over, still ends it.
  qzt::BackgroundTool brief(qzt::ToolPath("qzcam-sim"), {"--camera", kCamera, "--port", "14103", "--seconds", "1"},
                            dir.File("brief.log"));
  ASSERT_TRUE(brief.WaitFor("at 127.0.0.2:14103")) << brief.Log();
  ASSERT_TRUE(Waiting(brief.Pid()));
  ASSERT_EQ(::kill(brief.Pid(), SIGSTOP), 0);
  ASSERT_EQ(::kill(brief.Pid(), SIGCONT), 0);
  EXPECT_TRUE(brief.Ended(30000, &code)) << brief.Log();
  EXPECT_EQ(code, 0);
}

}  // namespace
