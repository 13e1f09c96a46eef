// The end of a host process: comhost opens a simulated camera through the control,
// streams, pulls an image, closes it and returns from main, many times over. The
// camera stack's threads (discovery, completion workers, keep-alive, timers) must be
// stopped and joined before the static objects they use are destroyed, or a run
// ends with a crash, a sanitizer report or a hang. The runs go a few at a time, each
// with a bound that ends a hung one. Runs in a private network namespace (the stack
// starts GigE discovery), which the tools inherit.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

using qz::testing::RunTool;
using qz::testing::ShellQuote;

// 200 runs in all, in four cases of 50. A crash at exit shows only in some runs, so
// the count matters where crashes are what the sanitizer sees (AddressSanitizer, or
// none). ThreadSanitizer reports an unordered access in the run that makes it, not
// only in the run where it bites, and costs several times as much a run: a fifth of
// the runs there.
constexpr int kShards = 4;
#if defined(__SANITIZE_THREAD__)
constexpr int kRunsPerShard = 10;
#else
constexpr int kRunsPerShard = 50;
#endif
constexpr int kAtATime = 6;
// Ends a hung run (a normal one takes a second or two, also under the sanitizers);
// never a measurement.
constexpr int kRunBoundSeconds = 120;

class ComhostExit : public testing::TestWithParam<int> {};

TEST_P(ComhostExit, TheCallListEndsCleanlyEveryTime) {
  qzt::ScopedTempDir temp("qzcomhost-exit");
  ASSERT_TRUE(temp.Ok());
  const std::string env = "env QZCAM_REGISTRY=" + ShellQuote(temp.File("registry")) +
                          " XDG_CONFIG_HOME=" + ShellQuote(temp.File("config")) +
                          " QZCAM_GIGE_ADAPTERS=lo QZCAM_SIM=usb:5:3:SIM0003 ";
  const auto reg = RunTool(env + ShellQuote(QZCAM_REGSVR) + " " + ShellQuote(QZCAM_OCX_MODULE) + " 2>&1");
  ASSERT_EQ(reg.exitCode, 0) << reg.out;
  const std::string command = env + "timeout -k 5 " + std::to_string(kRunBoundSeconds) + " " +
                              ShellQuote(QZCAM_COMHOST) +
                              " QZCAMOCX.QZCamCtrl.1 CameraInit 0 CameraPlay CameraGetImage 24 CameraPause "
                              "CameraUnInit 2>&1";

  std::atomic<int> next{0};
  std::mutex lock;
  std::vector<std::string> failures;  // under lock
  auto worker = [&] {
    for (int run = next++; run < kRunsPerShard; run = next++) {
      const auto r = RunTool(command);
      // Every call printed its line, the last one included, and the process ended
      // with 0: no crash, no sanitizer report, no hang.
      const bool whole = r.out.find("CameraInit(0) -> TRUE") != std::string::npos &&
                         r.out.find("CameraUnInit()") != std::string::npos;
      if (r.exitCode != 0 || !whole) {
        std::lock_guard<std::mutex> guard(lock);
        failures.push_back("run " + std::to_string(run) + ": exit " + std::to_string(r.exitCode) + "\n" + r.out);
      }
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < kAtATime; ++i) workers.emplace_back(worker);
  for (std::thread& t : workers) t.join();

  EXPECT_EQ(failures.size(), 0u) << (failures.empty() ? std::string() : failures.front());
}

INSTANTIATE_TEST_SUITE_P(Runs, ComhostExit, testing::Range(0, kShards));

}  // namespace
