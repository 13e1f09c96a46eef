// The viewer's offscreen run (qzcameraapp --run) as ./run.sh starts it: its
// recording holds a few frames, not the whole run, and a second run into the same
// folder replaces the first run's files instead of adding to them, leaving every
// other file alone. Runs in a private network namespace (the camera stack starts
// GigE discovery), which the program inherits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/viewer/main_job.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/tools/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using qzcameraapp::MainJob;

std::string ViewerPath() {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "apps" / "viewer" / "qzcameraapp").string();
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(ViewerRun, ARunRecordsAFewFramesAndReplacesThePreviousRunsFiles) {
  qzt::ScopedTempDir temp{"qzcam-viewer-run"};
  ASSERT_TRUE(temp.Ok());
  const std::string out = temp.File("out");
  const std::string run = "cd " + temp.Path() + " && XDG_CONFIG_HOME=" + temp.File("config") +
                          " XDG_RUNTIME_DIR=" + temp.Path() +
                          " QZCAM_SIM=usb:5:3:RUN1 QZCAM_GIGE_ADAPTERS= QT_QPA_PLATFORM=offscreen " +
                          ViewerPath() + " --wait-cameras 15 --run 3 --output " + out + " RUN1.dev";
  const qzt::ToolResult first = qzt::RunTool(run);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const std::vector<std::string> firstFiles = Lines(out + "/" + MainJob::kRunFilesName);
  ASSERT_EQ(firstFiles.size(), 2u) << first.output;
  std::vector<std::string> written = FilesIn(out + "/recordings");
  for (const std::string& f : FilesIn(out + "/snapshots")) written.push_back(f);
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, firstFiles);

  // What the run did not write stays: a file of the user's beside the run's, and
  // names the list may hold that lie outside the run's folders.
  const std::string mine = out + "/recordings/mine.avi";
  const std::string outside = out + "/keep.txt";
  std::ofstream(mine) << "kept";
  std::ofstream(outside) << "kept";
  std::ofstream(out + "/" + MainJob::kRunFilesName, std::ios::app)
      << outside << "\n" << out << "/recordings/../keep.txt\n" << out << "/recordings\n";

  const qzt::ToolResult second = qzt::RunTool(run);
  ASSERT_EQ(second.exitCode, 0) << second.output;
  const std::vector<std::string> secondFiles = Lines(out + "/" + MainJob::kRunFilesName);
  ASSERT_EQ(secondFiles.size(), 2u) << second.output;
  for (const std::string& f : firstFiles) EXPECT_FALSE(fs::exists(f)) << f << " of the first run is still there";
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(outside));
  for (const std::string& f : secondFiles) {
    ASSERT_TRUE(fs::exists(f)) << f;
    if (f.ends_with(".avi")) {
      const int64_t frames = MainJob::AviFrameCount(f);
      EXPECT_GT(frames, 0) << f;
      // The stop comes within a few frames of the count, never at the end of the run.
      EXPECT_LE(frames, static_cast<int64_t>(MainJob::kRunRecordFrames) + 10) << f;
    }
  }
  EXPECT_EQ(FilesIn(out + "/recordings").size(), 2u);  // this run's and the user's
  EXPECT_EQ(FilesIn(out + "/snapshots").size(), 1u);
}

// Without a display the viewer prints its usage when asked, and says there is no
// display otherwise, instead of Qt's abort (and core file).
TEST(ViewerRun, HelpAndNoDisplayAnswerWithoutAWindowSystem) {
  const std::string bare = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  const qzt::ToolResult help = qzt::RunTool(bare + ViewerPath() + " --help");
  EXPECT_EQ(help.exitCode, 0) << help.output;
  EXPECT_EQ(help.output.rfind("usage: qzcameraapp", 0), 0u) << help.output;
  for (const std::string args : {"", " --run 3 --output /tmp/unused SIM1.dev"}) {
    const qzt::ToolResult none = qzt::RunTool(bare + ViewerPath() + args);
    EXPECT_EQ(none.exitCode, 2) << args << ": " << none.output;
    EXPECT_EQ(none.output.rfind("qzcameraapp: no display", 0), 0u) << args << ": " << none.output;
  }
}

}  // namespace
