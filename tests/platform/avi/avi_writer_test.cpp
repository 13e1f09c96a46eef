#include "platform/avi/avi_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/clock/clock.h"
#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/fifo_reader_guard.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace qz::avi {
namespace {

using qz::testing::RunTool;
using qz::testing::ShellQuote;

class AviWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = qzt::TempPattern("qzavi");
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A frame whose every byte tells its frame, row, column and channel apart.
  static std::vector<uint8_t> Frame(int w, int h, int index) {
    std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          f[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(index * 50 + y * 7 + x * 3 + c * 80);
    return f;
  }

  // ffprobe's view of the first video stream as key=value pairs.
  static std::map<std::string, std::string> Probe(const std::string& path) {
    auto r = RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                     "stream=codec_name,width,height,r_frame_rate,nb_read_frames,pix_fmt -of default=nw=1 " +
                     ShellQuote(path));
    std::map<std::string, std::string> kv;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
      auto eq = line.find('=');
      if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
    }
    kv["exit"] = std::to_string(r.exitCode);
    return kv;
  }

  // Every frame decoded by ffmpeg as top-down BGR rows.
  static std::string Decode(const std::string& path) {
    return RunTool("ffmpeg -v error -i " + ShellQuote(path) + " -f rawvideo -pix_fmt bgr24 -").out;
  }

  std::string dir_;
};

TEST_F(AviWriterTest, FfprobeReadsCodecSizeRateAndFramesAndFfmpegDecodesTheRowsInOrder) {
  struct Case {
    int w, h;
    double fps;
    int frames;
    const char* rate;
  };
  // 13 x 3 = 39 bytes per row needs one pad byte; 16 x 3 needs none; fps 0 is
  // recorded as 1.
  const Case cases[] = {{13, 7, 25.0, 3, "25/1"}, {16, 4, 30.0, 2, "30/1"}, {5, 3, 0.0, 1, "1/1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    const std::string path = dir_ + "/clip.avi";
    AviWriter writer;
    ASSERT_EQ(writer.Open(path, c.w, c.h, c.fps), 0);
    std::string expected;
    for (int i = 0; i < c.frames; ++i) {
      auto f = Frame(c.w, c.h, i);
      ASSERT_EQ(writer.AddFrame(f.data(), static_cast<size_t>(c.w) * 3), 0);
      expected.append(f.begin(), f.end());
    }
    ASSERT_EQ(AVI_close(&writer), 0);
    auto kv = Probe(path);
    EXPECT_EQ(kv["exit"], "0");
    EXPECT_EQ(kv["codec_name"], "rawvideo");
    EXPECT_EQ(kv["pix_fmt"], "bgr24");
    EXPECT_EQ(kv["width"], std::to_string(c.w));
    EXPECT_EQ(kv["height"], std::to_string(c.h));
    EXPECT_EQ(kv["r_frame_rate"], c.rate);
    EXPECT_EQ(kv["nb_read_frames"], std::to_string(c.frames));
    EXPECT_TRUE(Decode(path) == expected) << "decoded frames differ";
    const uint64_t padded = ((static_cast<uint64_t>(c.w) * 3 + 3) & ~3ull) * c.h;
    EXPECT_EQ(std::filesystem::file_size(path), kHeaderBytes + c.frames * (8 + padded) + 8 + 16ull * c.frames);
  }
}

TEST_F(AviWriterTest, AnUnclosedRecordingStillPlaysItsWholeFrames) {
  const std::string path = dir_ + "/crash.avi";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Records two frames and dies without closing, as a crashed host would.
    AviWriter* writer = new AviWriter;
    if (writer->Open(path, 8, 6, 10.0) != 0) ::_exit(1);
    for (int i = 0; i < 2; ++i) {
      auto f = Frame(8, 6, i);
      if (writer->AddFrame(f.data(), 24) != 0) ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  auto kv = Probe(path);
  EXPECT_EQ(kv["codec_name"], "rawvideo");
  EXPECT_EQ(kv["nb_read_frames"], "2");
  auto a = Frame(8, 6, 0), b = Frame(8, 6, 1);
  EXPECT_TRUE(Decode(path) == std::string(a.begin(), a.end()) + std::string(b.begin(), b.end()));
}

TEST_F(AviWriterTest, TheSizeLimitIsCheckedBeforeEachFrameAndTheFileStaysWithinIt) {
  const std::string path = dir_ + "/limited.avi";
  const uint64_t frameChunk = 8 + 12 * 4;  // 4 x 3 pixels, 12-byte rows
  const uint64_t limit = kHeaderBytes + 2 * frameChunk + 8 + 2 * 16;
  AviWriter writer;
  ASSERT_EQ(writer.Open(path, 4, 4, 5.0, limit), 0);
  auto f = Frame(4, 4, 0);
  EXPECT_EQ(writer.AddFrame(f.data(), 12), 0);
  EXPECT_EQ(writer.AddFrame(f.data(), 12), 0);
  EXPECT_EQ(writer.AddFrame(f.data(), 12), -1);
  EXPECT_EQ(writer.Frames(), 2u);
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_EQ(std::filesystem::file_size(path), limit);
  EXPECT_EQ(Probe(path)["nb_read_frames"], "2");
}

TEST_F(AviWriterTest, BadSizesAndUnwritableFoldersAreRefusedWithoutAFile) {
  AviWriter writer;
  EXPECT_EQ(writer.Open(dir_ + "/a.avi", 0, 10, 25), -1);
  EXPECT_EQ(writer.Open(dir_ + "/a.avi", 10, -1, 25), -1);
  EXPECT_EQ(writer.Open(dir_ + "/a.avi", 70000, 10, 25), -1);
  // A frame larger than the limit allows.
  EXPECT_EQ(writer.Open(dir_ + "/a.avi", 100, 100, 25, 4096), -1);
  EXPECT_EQ(writer.Open(dir_ + "/no/such/folder/a.avi", 10, 10, 25), -1);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.avi"));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(writer.AddFrame(nullptr, 0), -1);
  EXPECT_EQ(AVI_close(&writer), -1);
  EXPECT_EQ(AVI_close(nullptr), -1);
  EXPECT_EQ(AVI_add_chunk(nullptr, "JUNK", nullptr, 0), -1);
}

// An existing name is replaced only when it is a regular file: a named pipe (with
// or without a reader) or a device there is refused at once and left as it was.
TEST_F(AviWriterTest, AnExistingNameThatIsNotARegularFileIsRefusedAtOnce) {
  const std::string fifo = dir_ + "/pipe.avi";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  AviWriter writer;
  int status = 0;
  ASSERT_TRUE(qzt::ReturnsWithoutAWriter(fifo, [&] { status = writer.Open(fifo, 10, 10, 25); }));
  EXPECT_EQ(status, -1);
  // With a reader waiting on the pipe, the writer still does not write into it.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(writer.Open(fifo, 10, 10, 25), -1);
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
  EXPECT_FALSE(writer.IsOpen());
  struct stat info {};
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  // A regular file is replaced.
  const std::string plain = dir_ + "/plain.avi";
  { std::ofstream(plain) << "old contents that are longer than nothing"; }
  ASSERT_EQ(writer.Open(plain, 10, 10, 25), 0);
  EXPECT_EQ(writer.Close(), 0);
}

TEST_F(AviWriterTest, AFailedFrameWriteCutsTheFileBackToItsLastWholeFrame) {
  const std::string path = dir_ + "/full.avi";
  const long frameChunk = 8 + 12 * 4;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file size limit stands in for a full disk: writes past it fail.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{static_cast<rlim_t>(kHeaderBytes + frameChunk + frameChunk / 2),
               static_cast<rlim_t>(kHeaderBytes + frameChunk + frameChunk / 2)};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(10);
    AviWriter writer;
    if (writer.Open(path, 4, 4, 5.0) != 0) ::_exit(1);
    auto f = Frame(4, 4, 0);
    if (writer.AddFrame(f.data(), 12) != 0) ::_exit(2);
    if (writer.AddFrame(f.data(), 12) != -1) ::_exit(3);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_size != static_cast<off_t>(kHeaderBytes + frameChunk)) ::_exit(4);
    // The index still fits within the limit: the file closes with one frame.
    if (writer.Close() != 0) ::_exit(5);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Probe(path)["nb_read_frames"], "1");
}

// ffprobe's duration of the first video stream in seconds (-1 when unreadable).
double ProbeDuration(const std::string& path) {
  auto r = RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 " +
                   ShellQuote(path));
  return r.exitCode == 0 && !r.out.empty() ? std::atof(r.out.c_str()) : -1;
}

constexpr uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX

// dwFlags of the file's "avih" main header (the fourth word of its body).
uint32_t MainHeaderFlags(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(kHeaderBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  const size_t at = head.find("avih");
  if (at == std::string::npos || at + 8 + 16 > head.size()) {
    ADD_FAILURE() << "no avih in " << path;
    return 0xFFFFFFFFu;
  }
  const auto* b = reinterpret_cast<const uint8_t*>(head.data() + at + 8 + 12);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

TEST_F(AviWriterTest, ALiveRecordingPlaysForTheTimeItWasRecordedWhateverRateItWasOpenedWith) {
  struct Case {
    const char* what;
    bool live;
    double fps;                  // given to Open
    std::vector<int> gapsMs;     // clock steps before each frame
    int tailMs;                  // after the last frame, before close
    double seconds;              // ffprobe's duration
  };
  const Case cases[] = {
      // Opened at the measured 22 fps, but only 16 frames in 2 s were written.
      {"dropped frames", true, 22.0, {0, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125},
       125, 2.0},
      // A recorder stalled for a second in the middle: the pause is in the file.
      {"stall", true, 10.0, {0, 100, 1100, 100}, 100, 1.4},
      // Faster than opened for.
      {"faster", true, 5.0, {0, 20, 20, 20, 20}, 20, 0.1},
      // No time passed: the rate given stays.
      {"no time", true, 4.0, {0, 0}, 0, 0.5},
      // Not a live recording: the rate given stays, whatever the clock did.
      {"given rate", false, 4.0, {0, 700, 700}, 700, 0.75},
  };
  ManualClock clock;
  ScopedClock use(clock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ + "/live.avi";
    AviWriter writer;
    writer.SetRateFromElapsedTime(c.live);
    ASSERT_EQ(writer.Open(path, 8, 6, c.fps), 0);
    const auto f = Frame(8, 6, 1);
    for (int gap : c.gapsMs) {
      clock.Advance(std::chrono::milliseconds(gap));
      ASSERT_EQ(writer.AddFrame(f.data(), 24), 0);
    }
    clock.Advance(std::chrono::milliseconds(c.tailMs));
    ASSERT_EQ(writer.Close(), 0);
    EXPECT_NEAR(ProbeDuration(path), c.seconds, 1e-3);
    EXPECT_EQ(Probe(path)["nb_read_frames"], std::to_string(c.gapsMs.size()));
  }
}

TEST_F(AviWriterTest, AFileWhoseIndexDoesNotFitStillCarriesItsFramesAndRate) {
  const std::string path = dir_ + "/noindex.avi";
  const long frameChunk = 8 + 12 * 4;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Two frames reach the size limit exactly: the index has no room left.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = kHeaderBytes + 2 * frameChunk;
    rlimit lim{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(10);
    ManualClock clock;
    ScopedClock use(clock);
    AviWriter writer;
    writer.SetRateFromElapsedTime(true);
    if (writer.Open(path, 4, 4, 30.0) != 0) ::_exit(1);
    auto f = Frame(4, 4, 0);
    for (int i = 0; i < 2; ++i) {
      if (writer.AddFrame(f.data(), 12) != 0) ::_exit(2);
      clock.Advance(std::chrono::milliseconds(500));
    }
    if (writer.Close() != -1) ::_exit(3);  // the index is missing, and the close says so
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::filesystem::file_size(path), kHeaderBytes + 2 * 56u);
  auto kv = Probe(path);
  EXPECT_EQ(kv["exit"], "0");
  EXPECT_EQ(kv["nb_read_frames"], "2");
  EXPECT_EQ(kv["r_frame_rate"], "2/1");
  EXPECT_NEAR(ProbeDuration(path), 1.0, 1e-3);
  // The main header does not claim the index that is not there.
  EXPECT_EQ(MainHeaderFlags(path) & kHasIndex, 0u);
}

TEST_F(AviWriterTest, AClosedFileWithItsIndexSaysSo) {
  const std::string path = dir_ + "/indexed.avi";
  AviWriter writer;
  ASSERT_EQ(writer.Open(path, 4, 4, 30.0), 0);
  const auto f = Frame(4, 4, 0);
  ASSERT_EQ(writer.AddFrame(f.data(), 12), 0);
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_EQ(MainHeaderFlags(path) & kHasIndex, kHasIndex);
}

TEST_F(AviWriterTest, HeaderBlockIsExactlyTheReservedSizeAndEndsWithTheMoviList) {
  AviWriter writer;
  ASSERT_EQ(writer.Open(dir_ + "/h.avi", 640, 480, 30.0), 0);
  auto h = writer.BuildHeader(3, 4096, 100);
  ASSERT_EQ(h.size(), kHeaderBytes);
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(h.end() - 4, h.end()), "movi");
  EXPECT_EQ(std::string(h.end() - 12, h.end() - 8), "LIST");
  // avih: microseconds per frame from the rate.
  const uint32_t usPerFrame = h[32] | h[33] << 8 | h[34] << 16 | h[35] << 24;
  EXPECT_EQ(usPerFrame, 33333u);
  writer.Close();
}

}  // namespace
}  // namespace qz::avi
