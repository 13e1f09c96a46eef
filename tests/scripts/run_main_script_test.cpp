// scripts/run-main.sh with the measurement program: its language switch starts a new
// instance of the program and ends the old one, so the script must keep the GigE
// simulator it started for as long as an instance started from this run lives, and
// end it after the last one. The script runs on a build folder of stand-ins: a
// simulator that waits to be killed and a program whose first instance starts a
// detached successor (as the language switch does) and ends.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/fixtures/wait_until.h"
#include "tests/tools/tool_runner.h"

namespace {

namespace fs = std::filesystem;

void WriteScript(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0755);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int PidIn(const std::string& path) {
  try {
    return std::stoi(ReadFile(path));
  } catch (...) {
    return 0;
  }
}

bool Alive(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

TEST(RunMainScript, TheSimulatorOutlivesTheProgramsFirstInstanceUntilItsSuccessorEnds) {
  qzt::ScopedTempDir temp{"qzcam-run-main"};
  ASSERT_TRUE(temp.Ok());
  const std::string dir = temp.Path();
  const std::string build = temp.File("build");
  WriteScript(build + "/tools/qzcam-sim/qzcam-sim", "#!/bin/sh\necho $$ > '" + dir + "/sim.pid'\nexec sleep 600\n");
  // The first instance starts its successor in a session of its own (as a detached
  // start does) and ends once the successor runs. The successor runs until told to
  // stop, then notes whether the simulator was still there.
  WriteScript(build + "/apps/measurement/quantora",
              "#!/bin/sh\n"
              "d='" + dir + "'\n"
              "if [ ! -e \"$d/first.pid\" ]; then\n"
              "  echo $$ > \"$d/first.pid\"\n"
              "  setsid -f \"$0\" </dev/null >/dev/null 2>&1\n"
              "  while [ -d \"$d\" ] && [ ! -e \"$d/second.pid\" ]; do sleep 0.05; done\n"
              "  exit 0\n"
              "fi\n"
              "echo $$ > \"$d/second.pid\"\n"
              "while [ -d \"$d\" ] && [ ! -e \"$d/stop\" ]; do sleep 0.05; done\n"
              "if kill -0 \"$(cat \"$d/sim.pid\")\" 2>/dev/null; then echo alive; else echo gone; fi > \"$d/result.tmp\"\n"
              "mv \"$d/result.tmp\" \"$d/result\"\n");

  const fs::path script = fs::path(QZCAM_SOURCE_DIR) / "scripts" / "run-main.sh";
  qzt::ToolResult result;
  std::atomic<bool> ended{false};
  std::thread run([&] {
    result = qzt::RunTool("DISPLAY=:999 QZCAM_SIM='usb:imx178:110:A;gige:imx290:201:B' " + script.string() + " " +
                          build + " quantora");
    ended = true;
  });
  // Whatever the test finds, the successor is told to stop and the script is waited for.
  struct Finish {
    std::string stop;
    std::thread& run;
    ~Finish() {
      std::ofstream(stop) << "";
      if (run.joinable()) run.join();
    }
  } finish{dir + "/stop", run};

  ASSERT_TRUE(qzt::WaitUntil([&] { return Alive(PidIn(dir + "/second.pid")); }));
  const int first = PidIn(dir + "/first.pid");
  EXPECT_TRUE(qzt::WaitUntil([&] { return !Alive(first); }));
  const int sim = PidIn(dir + "/sim.pid");
  ASSERT_TRUE(Alive(sim));
  // The first instance has ended; the script is still there and so is its simulator
  // (a script that ended with the first instance takes the simulator at once).
  EXPECT_FALSE(qzt::WaitUntil([&] { return ended.load() || !Alive(sim); }, std::chrono::milliseconds(2000)));

  std::ofstream(dir + "/stop") << "";
  run.join();
  EXPECT_EQ(result.exitCode, 0) << result.output;
  ASSERT_TRUE(qzt::WaitUntil([&] { return fs::exists(dir + "/result"); }));
  EXPECT_EQ(ReadFile(dir + "/result"), "alive\n");
  // The last instance gone, the script ended its simulator.
  EXPECT_TRUE(qzt::WaitUntil([&] { return !Alive(sim); }));
}

}  // namespace
