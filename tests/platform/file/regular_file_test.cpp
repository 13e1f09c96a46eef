// Only regular files are opened for reading whole: pipes, devices and folders are
// refused with the reason, at once, and a link to a regular file is followed.
#include "platform/file/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/fifo_reader_guard.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

TEST(RegularFile, OpensRegularFilesAndRefusesEverythingElseAtOnce) {
  qzt::ScopedTempDir dir("qzcam-regular-file");
  ASSERT_TRUE(dir.Ok());
  std::ofstream(dir.File("plain")) << "text";
  std::filesystem::create_symlink(dir.File("plain"), dir.File("link"));
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);  // nobody ever writes to it
  std::filesystem::create_symlink(dir.File("fifo"), dir.File("link-to-fifo"));
  struct Case {
    std::string path;
    int why;
    const char* says;
  } cases[] = {
      {dir.File("plain"), 0, ""},
      {dir.File("link"), 0, ""},
      {dir.File("fifo"), qz::file::kNotARegularFile, "is not a regular file (a pipe, device or socket)"},
      {dir.File("link-to-fifo"), qz::file::kNotARegularFile, "is not a regular file"},
      {"/dev/zero", qz::file::kNotARegularFile, "is not a regular file"},
      {dir.File("folder"), EISDIR, "is a folder, not a file"},
      {dir.File("missing"), ENOENT, "cannot be opened: No such file or directory"},
      {dir.File("plain/below"), ENOTDIR, "cannot be opened: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int why = 12345;
    int fd = -1;
    ASSERT_TRUE(qzt::ReturnsWithoutAWriter(dir.File("fifo"), [&] { fd = qz::file::OpenRegularFile(c.path, &why); }));
    EXPECT_EQ(why, c.why);
    if (c.why != 0) {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(qz::file::RefusalText(why).rfind(c.says, 0), 0u) << qz::file::RefusalText(why);
      std::FILE* stream = reinterpret_cast<std::FILE*>(1);
      ASSERT_TRUE(qzt::ReturnsWithoutAWriter(dir.File("fifo"),
                                             [&] { stream = qz::file::OpenRegularFileStream(c.path, &why); }));
      EXPECT_EQ(stream, nullptr);
      EXPECT_EQ(why, c.why);
      continue;
    }
    ASSERT_GE(fd, 0);
    char text[8] = {};
    EXPECT_EQ(::read(fd, text, sizeof text), 4);
    EXPECT_STREQ(text, "text");
    ::close(fd);
    std::FILE* stream = qz::file::OpenRegularFileStream(c.path, &why);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fread(text, 1, sizeof text, stream), 4u);
    std::fclose(stream);
  }
}

}  // namespace

namespace {

// A whole-file read takes at most its limit: a longer file, one that is not a
// regular file, or one that never ends is refused with the reason, at once.
TEST(RegularFile, ReadsWholeFilesWithinTheirLimitOnly) {
  qzt::ScopedTempDir dir("qzcam-regular-read");
  ASSERT_TRUE(dir.Ok());
  std::ofstream(dir.File("ten")) << "0123456789";
  std::ofstream(dir.File("empty")).flush();
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    size_t limit;
    int why;
    const char* holds;
  } cases[] = {
      {dir.File("ten"), 10, 0, "0123456789"},
      {dir.File("ten"), 1000, 0, "0123456789"},
      {dir.File("empty"), 0, 0, ""},
      {dir.File("ten"), 9, qz::file::kFileTooLarge, ""},
      {dir.File("fifo"), 1 << 20, qz::file::kNotARegularFile, ""},
      {"/dev/zero", 1 << 20, qz::file::kNotARegularFile, ""},
      {"/dev/urandom", 1 << 20, qz::file::kNotARegularFile, ""},
      {dir.File("missing"), 10, ENOENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "stale";
    std::vector<uint8_t> bytes{1, 2};
    int why = 12345;
    bool read = false;
    ASSERT_TRUE(qzt::ReturnsWithoutAWriter(
        dir.File("fifo"), [&] { read = qz::file::ReadRegularFile(c.path, c.limit, &text, &why); }));
    EXPECT_EQ(read, c.why == 0);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(text, c.holds);
    ASSERT_TRUE(qzt::ReturnsWithoutAWriter(dir.File("fifo"),
                                           [&] { read = qz::file::ReadRegularFile(c.path, c.limit, &bytes); }));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.holds);
  }
  EXPECT_EQ(qz::file::RefusalText(qz::file::kFileTooLarge), "is too large");
  // A file whose size the system does not know ahead (as /proc's) is read to its end.
  std::string status;
  EXPECT_TRUE(qz::file::ReadRegularFile("/proc/self/status", 1 << 20, &status));
  EXPECT_NE(status.find("Pid:"), std::string::npos);
}

}  // namespace
