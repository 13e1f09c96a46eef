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
