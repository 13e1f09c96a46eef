// The helpers both programs build file names and files with: pseudo paths of
// camera documents, device texts made safe as names, unique name reservation and
// the atomic file writer (an injected write failure keeps the old file).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "apps/shared/atomic_file_writer.h"
#include "apps/shared/file_name_text.h"
#include "apps/shared/known_folders.h"
#include "apps/shared/pseudo_path.h"
#include "apps/shared/unique_file_name.h"
#include "tests/apps/shared/app_test_support.h"
#include "tests/fixtures/fifo_reader_guard.h"

namespace qz::app {
namespace {

std::string CurrentFolder() { return std::filesystem::current_path().string(); }

TEST(PseudoPath, BuiltInTheCurrentFolderAndParsedBack) {
  EXPECT_EQ(DevicePseudoPath("QZ1234"), CurrentFolder() + "/QZ1234.dev");
  EXPECT_EQ(DirectShowPseudoPath("USB Video"), CurrentFolder() + "/USB Video.dsv");
  std::string name;
  std::string extension;
  ASSERT_TRUE(ParsePseudoPath(DevicePseudoPath("SN.01"), &name, &extension));
  EXPECT_EQ(name, "SN.01");
  EXPECT_EQ(extension, ".dev");
}

TEST(PseudoPath, ParseTakesTheTextBetweenTheLastSlashAndTheLastDot) {
  struct Case {
    const char* path;
    bool ok;
    const char* name;
    const char* extension;
  } cases[] = {
      {"/home/u/QZ1234.dev", true, "QZ1234", ".dev"},
      {"/w/Cam 1.dsv", true, "Cam 1", ".dsv"},
      {"/a.b/SN.1.dev", true, "SN.1", ".dev"},
      {"QZ1234.dev", false, "", ""},  // no folder
      {"/home/u/QZ1234", false, "", ""},  // no extension
      {"/a.b/QZ1234", false, "", ""},  // the only dot is in the folder
      {"/home/u/.dev", false, "", ""},  // nothing between
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string name = "untouched";
    std::string extension = "untouched";
    EXPECT_EQ(ParsePseudoPath(c.path, &name, &extension), c.ok);
    EXPECT_EQ(name, c.ok ? c.name : "untouched");
    EXPECT_EQ(extension, c.ok ? c.extension : "untouched");
  }
}

TEST(FileNameText, DeviceTextsBecomeOneSafeNameComponent) {
  struct Case {
    std::string text;
    std::string safe;
  } cases[] = {
      {"QZ-Cam 01", "QZ-Cam 01"},
      {"../x", "___x"},
      {"a/b\\c", "a_b_c"},
      {".hidden", "_hidden"},
      {"..", "__"},
      {"tab\there\x7f", "tab_here_"},
      {"\xE7\x9B\xB8\xE6\x9C\xBA", "\xE7\x9B\xB8\xE6\x9C\xBA"},  // 相机 stays
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SanitiseFileNameText(c.text), c.safe);
  }
  EXPECT_EQ(SanitiseFileNameText(std::string(300, 'n')), std::string(kFileNameTextMax, 'n'));
  // A character that would straddle the limit is left out whole.
  EXPECT_EQ(SanitiseFileNameText("ab\xE7\x9B\xB8", 4), "ab");
  EXPECT_EQ(SanitiseFileNameText("ab\xE7\x9B\xB8", 5), "ab\xE7\x9B\xB8");
}

TEST(FileNameText, FieldsAreReadWithinTheirWidth) {
  const char full[8] = {'Q', 'Z', '1', '2', '3', '4', '5', '6'};  // no terminator in the field
  EXPECT_EQ(DeviceFieldText(full, 4), "QZ12");
  EXPECT_EQ(DeviceFieldText(full, sizeof(full)), "QZ123456");
  EXPECT_EQ(DeviceFieldText("ab\0cd", 5), "ab");
  EXPECT_EQ(DeviceFieldText(nullptr, 5), "");
}

TEST(FileNameText, SnapshotFormatsThatWouldLeaveTheNameAreBmp) {
  const std::pair<const char*, const char*> cases[] = {
      {"jpg", "jpg"}, {"png", "png"}, {"raw", "raw"}, {"", "bmp"}, {"../x", "bmp"}, {"jpg.sh", "bmp"}, {"a/b", "bmp"}};
  for (const auto& [format, usable] : cases) EXPECT_EQ(UsableSnapshotFormat(format), usable) << format;
}

class TempFolderTest : public testing::Test {
 protected:
  qzt::TempHome home;
  std::string Folder() const { return home.Path(); }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(TempFolderTest, UniqueNamesNumberTakenNamesBeforeTheExtension) {
  const std::string shot = Folder() + "/cam_20240102.bmp";
  EXPECT_EQ(ReserveUniqueFileName(shot), shot);
  EXPECT_EQ(ReserveUniqueFileName(shot), Folder() + "/cam_20240102_1.bmp");
  EXPECT_EQ(ReserveUniqueFileName(shot), Folder() + "/cam_20240102_2.bmp");
  EXPECT_EQ(std::filesystem::file_size(shot), 0u);
  // A name without an extension is numbered at its end; a dot in the folder is no extension.
  std::filesystem::create_directory(Folder() + "/a.b");
  EXPECT_EQ(ReserveUniqueFileName(Folder() + "/a.b/clip"), Folder() + "/a.b/clip");
  EXPECT_EQ(ReserveUniqueFileName(Folder() + "/a.b/clip"), Folder() + "/a.b/clip_1");
  EXPECT_EQ(ReserveUniqueFileName(Folder() + "/a.b/.avi"), Folder() + "/a.b/.avi");
  EXPECT_EQ(ReserveUniqueFileName(Folder() + "/a.b/.avi"), Folder() + "/a.b/.avi_1");
  EXPECT_EQ(WithoutExtension(Folder() + "/a.b/clip_1.avi"), Folder() + "/a.b/clip_1");
  // A missing folder reserves nothing.
  EXPECT_EQ(ReserveUniqueFileName(Folder() + "/missing/x.avi"), "");
  EXPECT_EQ(ReserveUniqueFileName(""), "");
}

TEST_F(TempFolderTest, AtomicWriterReplacesTheFileWhole) {
  const std::string path = Folder() + "/settings.dat";
  const std::string first = "first contents";
  ASSERT_EQ(WriteFileAtomically(path, first.data(), first.size()), 0);
  const std::string second = "second";
  ASSERT_EQ(WriteFileAtomically(path, second.data(), second.size()), 0);
  const std::vector<uint8_t> bytes = qzt::FileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), second);
  EXPECT_EQ(Names(), std::set<std::string>{"settings.dat"});
  EXPECT_EQ(WriteFileAtomically(Folder() + "/missing/settings.dat", "x", 1), -1);
}

// A name as long as the file system takes (255 bytes) is written, and reserved
// temporaries beside it are valid names too.
TEST_F(TempFolderTest, AtomicWriterTakesNamesOfTheLongestLength) {
  for (const size_t length : {size_t{1}, size_t{240}, size_t{250}, size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string path = Folder() + "/" + std::string(length, 'n');
    ASSERT_EQ(WriteFileAtomically(path, "x", 1), 0) << std::strerror(errno);
    EXPECT_EQ(Names(), std::set<std::string>{std::string(length, 'n')});
    std::string temp;
    ASSERT_TRUE(qz::file::ReserveTemporaryBeside(path, &temp));
    EXPECT_LE(std::filesystem::path(temp).filename().string().size(), qz::file::kNameMax);
    EXPECT_EQ(temp.rfind(Folder() + "/", 0), 0u);
    qz::file::AbandonTemporary(temp);
    std::filesystem::remove(path);
  }
  EXPECT_EQ(qz::file::TemporaryNameBeside("/a/b.c/name", ".tmp1"), "/a/b.c/name.tmp1");
  EXPECT_EQ(qz::file::TemporaryNameBeside("name", ".t"), "name.t");
  EXPECT_EQ(qz::file::TemporaryNameBeside("/d/" + std::string(255, 'x'), ".t"), "/d/" + std::string(253, 'x') + ".t");
}

// The documents folder from the user-dirs file; anything but a regular file in its
// name (a named pipe nobody writes to) is passed over at once, as a missing file is.
TEST(KnownFolders, TheUserDirsFileIsReadOnlyAsARegularFile) {
  qzt::TempHome home;
  std::filesystem::create_directories(home.Path() + "/config");
  const std::string dirs = home.Path() + "/config/user-dirs.dirs";
  {
    std::ofstream(dirs) << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  }
  EXPECT_EQ(DocumentsFolder(), home.Path() + "/Papers");
  std::filesystem::remove(dirs);
  ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
  std::string documents;
  ASSERT_TRUE(qzt::ReturnsWithoutAWriter(dirs, [&] { documents = DocumentsFolder(); }));
  EXPECT_EQ(documents, home.Documents());
}

// Injected failures: a write error at the start, after a partial write, and a
// writer that returns 0 (a full disk); short writes that go on succeed.
ssize_t FailWrite(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}
ssize_t FailAfterFirstByte(int fd, const void* data, size_t length) {
  static thread_local int calls = 0;
  if (calls++ % 2 == 0) return write(fd, data, length > 0 ? 1 : 0);
  errno = EIO;
  return -1;
}
ssize_t WriteNothing(int, const void*, size_t) { return 0; }
ssize_t OneByteAtATime(int fd, const void* data, size_t length) { return write(fd, data, length > 0 ? 1 : 0); }

TEST_F(TempFolderTest, AnInjectedWriteFailureKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string path = Folder() + "/settings.dat";
  const std::string old = "the old settings";
  ASSERT_EQ(WriteFileAtomically(path, old.data(), old.size()), 0);
  const std::string fresh = "new settings that never arrive";
  for (AtomicFileWriteFn hook : {&FailWrite, &FailAfterFirstByte, &WriteNothing}) {
    SetAtomicFileWriteHook(hook);
    EXPECT_EQ(WriteFileAtomically(path, fresh.data(), fresh.size()), -1);
    SetAtomicFileWriteHook(nullptr);
    const std::vector<uint8_t> bytes = qzt::FileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
    EXPECT_EQ(Names(), std::set<std::string>{"settings.dat"});
  }
  SetAtomicFileWriteHook(&OneByteAtATime);
  EXPECT_EQ(WriteFileAtomically(path, fresh.data(), fresh.size()), 0);
  SetAtomicFileWriteHook(nullptr);
  const std::vector<uint8_t> bytes = qzt::FileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), fresh);
}

}  // namespace
}  // namespace qz::app
