// The viewer's settings file: golden bytes, round trip, the fix-ups (bad tag,
// truncation at every byte, interval and count limits), the long string form and
// a failed save that keeps the old file.
#include "apps/viewer/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/shared/atomic_file_writer.h"
#include "platform/debugout/user_notice.h"
#include "platform/file/regular_file.h"
#include "platform/strings/string_table.h"
#include "tests/apps/shared/app_test_support.h"
#include "tests/fixtures/fifo_reader_guard.h"

namespace qzcameraapp {
namespace {

// HOME is pinned so the default folders are known, and the temporary folder holds the settings
// file each test writes.
class ViewerConfigTest : public testing::Test {
 protected:
  qzt::TempHome temp;
  qzt::ScopedEnv home{"HOME", "/qz"};  // documents folder "/qz/Documents"

  // Serializes into memory, so tests compare layouts without touching the disk.
  std::vector<uint8_t> Bytes(const CConfig& config) {
    qz::app::ArchiveWriter out;
    config.Serialize(out);
    return out.Data();
  }
  std::string File() const { return temp.Path() + "/QZCameraApp.dat"; }
};

// The default documents folder in the archive's string form; the default layout holds it twice,
// once for snapshots and once for records.
constexpr const char* kDocuments = "ff feff 0d 2f00 7100 7a00 2f00 4400 6f00 6300 7500 6d00 6500 6e00 7400 7300";

// Field order, as the second expectation confirms: tag, two reserved ints, snapshot folder,
// format, interval (1000, e8030000 little-endian), timed snapshot, record folder, jumbo tip,
// stop-after flag and count (10).
TEST_F(ViewerConfigTest, DefaultsAndChangedValuesAreWrittenInTheFileLayout) {
  CConfig config;
  EXPECT_EQ(Bytes(config), qzt::Hex(std::string("33323334 00000000 00000000") + kDocuments +
                                    "ff feff 03 6200 6d00 7000 e8030000 00000000" + kDocuments +
                                    "00000000 00000000 0a000000"));
  // Every field is given a value different from its default, so each one's position shows in the
  // bytes.
  config.mReserved1 = 1;
  config.mReserved2 = -2;
  config.SetSnapshotFolder("/s");
  config.SetSnapshotFormat("raw");
  config.mSnapshotInterval = 40;
  config.mTimedSnapshot = 1;
  // One character becomes one UTF-16 unit, hence the length byte 01 before c689.
  config.SetRecordFolder("\xE8\xA7\x86");  // 视
  config.mNoJumboTip = 1;
  config.mStopAfterCount = 1;
  config.mSnapshotCount = 3;
  EXPECT_EQ(Bytes(config), qzt::Hex("33323334 01000000 feffffff ff feff 02 2f00 7300 ff feff 03 7200 6100 7700"
                                    "28000000 01000000 ff feff 01 c689 01000000 01000000 03000000"));
}

TEST_F(ViewerConfigTest, SavedFileLoadsBack) {
  CConfig saved;
  saved.SetSnapshotFolder("/pictures");
  saved.SetSnapshotFormat("png");
  saved.SetRecordFolder("/videos");
  saved.mSnapshotInterval = 2000;
  saved.mTimedSnapshot = 1;
  saved.mStopAfterCount = 1;
  saved.mSnapshotCount = 7;
  ASSERT_EQ(saved.SaveFile(File()), 0);
  CConfig loaded;
  loaded.LoadFile(File());
  // Comparing serialized bytes checks every field at once.
  EXPECT_EQ(Bytes(loaded), Bytes(saved));
}

TEST_F(ViewerConfigTest, NoFileOrABadTagKeepsEveryDefault) {
  CConfig defaults;
  CConfig missing;
  missing.LoadFile(File());
  EXPECT_EQ(Bytes(missing), Bytes(defaults));

  CConfig other;
  other.mSnapshotInterval = 5;
  other.mSnapshotCount = 0;
  std::vector<uint8_t> bytes = Bytes(other);
  // Only the tag's fourth byte changes, yet the whole file is refused; interval 5 and count 0
  // never reach the loaded object.
  bytes[3] = 0x35;  // "3235"
  qzt::WriteBytes(File(), bytes);
  CConfig loaded;
  loaded.LoadFile(File());
  EXPECT_EQ(Bytes(loaded), Bytes(defaults));
}

// A named pipe in the settings file's place does not hold the viewer at start: it is
// no settings file, and every default stays.
TEST_F(ViewerConfigTest, ANamedPipeForTheFileKeepsEveryDefaultAtOnce) {
  // A pipe that no one writes to; ReturnsWithoutAWriter checks that LoadFile comes back rather
  // than waiting on it.
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  CConfig defaults;
  CConfig loaded;
  EXPECT_TRUE(qzt::ReturnsWithoutAWriter(File(), [&] { loaded.LoadFile(File()); }));
  EXPECT_EQ(Bytes(loaded), Bytes(defaults));
}

// The viewer's settings file, damaged or not a file, is told to the person once by
// name in the interface language, and every setting it could not give keeps its
// default; no file and a whole file are silent.
TEST_F(ViewerConfigTest, ADamagedOrUnreadableFileIsToldOnceByName) {
  CConfig saved;
  saved.mSnapshotInterval = 300;
  const std::vector<uint8_t> whole = Bytes(saved);
  std::vector<uint8_t> otherTag = whole;
  otherTag[3] = 0x35;
  // The expected English notice.
  const std::string damaged = "The program's settings file " + File() +
                              " is damaged; the settings that could not be read from it are back at their defaults.";
  struct Case {
    const char* what;
    bool present;
    std::vector<uint8_t> file;
    std::vector<std::string> told;
  } cases[] = {
      {"no file", false, {}, {}},
      {"a whole file", true, whole, {}},
      {"another tag", true, otherTag, {damaged}},
      {"cut before the last field", true, std::vector<uint8_t>(whole.begin(), whole.end() - 2), {damaged}},
  };
  // Each case loads the same file into two fresh objects but expects at most one notice, so a
  // second load of the same damaged file tells nothing more.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the file first gives each case a clean start, including the "no file" case.
    std::filesystem::remove(File());
    if (c.present) qzt::WriteBytes(File(), c.file);
    qz::notice::CapturingNotices notices;
    CConfig loaded;
    loaded.LoadFile(File());
    CConfig again;
    again.LoadFile(File());
    EXPECT_EQ(notices.Texts(), c.told);
  }
  {
    SCOPED_TRACE("a named pipe, in Chinese");
    std::filesystem::remove(File());
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    qz::notice::CapturingNotices notices;
    // The language is set before the load and reset only after the refusal text is built, so both
    // the notice and `why` are in Chinese.
    qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
    CConfig loaded;
    EXPECT_TRUE(qzt::ReturnsWithoutAWriter(File(), [&] { loaded.LoadFile(File()); }));
    const std::string why = qz::notice::FileRefusalText(qz::file::kNotARegularFile);
    qz::strings::ResetLanguage();
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{"程序的设置文件 " + File() + " " + why + "；程序将使用默认设置。"});
    EXPECT_EQ(loaded.mSnapshotInterval, 1000);
  }
}

TEST_F(ViewerConfigTest, IntervalsAndCountsAreFixedUp) {
  struct Case {
    int32_t interval, count;
    int32_t loadedInterval, loadedCount;
  } cases[] = {{5, 0, 10, 10}, {9, -3, 10, 10}, {10, 1, 10, 1}, {1000, 10, 1000, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    CConfig saved;
    saved.mSnapshotInterval = c.interval;
    saved.mSnapshotCount = c.count;
    ASSERT_EQ(saved.SaveFile(File()), 0);
    CConfig loaded;
    loaded.LoadFile(File());
    EXPECT_EQ(loaded.mSnapshotInterval, c.loadedInterval);
    EXPECT_EQ(loaded.mSnapshotCount, c.loadedCount);
  }
}

TEST_F(ViewerConfigTest, AFileEndingAfterTheRecordFolderKeepsTheLaterDefaults) {
  CConfig saved;
  saved.SetRecordFolder("/videos");
  saved.mNoJumboTip = 1;
  saved.mStopAfterCount = 1;
  saved.mSnapshotCount = 4;
  std::vector<uint8_t> bytes = Bytes(saved);
  // Each of the last three fields is a 4-byte int, so removing 12 bytes ends the file just after
  // the record folder.
  bytes.erase(bytes.end() - 12, bytes.end());  // the last three fields
  qzt::WriteBytes(File(), bytes);
  CConfig loaded;
  loaded.LoadFile(File());
  EXPECT_EQ(loaded.RecordFolder(), "/videos");
  EXPECT_EQ(loaded.mNoJumboTip, 0);
  EXPECT_EQ(loaded.mStopAfterCount, 0);
  EXPECT_EQ(loaded.mSnapshotCount, 10);
}

TEST_F(ViewerConfigTest, TruncationAtEveryByteGivesWhatWasReadPlusDefaults) {
  CConfig saved;
  saved.mReserved1 = 9;
  saved.SetSnapshotFolder("");  // written empty: the fix-up brings the documents folder back
  saved.SetSnapshotFormat("jpg");
  saved.mSnapshotCount = 2;
  const std::vector<uint8_t> full = Bytes(saved);
  // Every cut from an empty buffer to the whole file, both ends included.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    // One spare byte keeps the array non-empty, so the pointer is valid even when the cut is 0.
    std::unique_ptr<uint8_t[]> prefix(new uint8_t[cut + 1]);
    std::copy(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut), prefix.get());
    qz::app::ArchiveReader in(prefix.get(), cut);
    CConfig loaded;
    loaded.Serialize(in);
    // The tag and the first reserved int take 4 bytes each, so `mReserved1` is only read from a
    // cut of 8 on.
    EXPECT_EQ(loaded.mReserved1, cut >= 8 ? 9 : 0);
    EXPECT_EQ(loaded.SnapshotFolder(), "/qz/Documents");
    // "jpg" is read once its 10 bytes after the 16-byte start are in.
    EXPECT_EQ(loaded.SnapshotFormat(), cut >= 26 ? "jpg" : "bmp");
    // The count is the last field, so only the whole file gives 2.
    EXPECT_EQ(loaded.mSnapshotCount, cut == full.size() ? 2 : 10);
  }
}

TEST_F(ViewerConfigTest, AFolderOf255CharactersUsesTheLongerLengthForm) {
  CConfig config;
  config.SetSnapshotFolder("/" + std::string(254, 'f'));
  const std::vector<uint8_t> bytes = Bytes(config);
  // Bytes 12 to 17 follow the tag and the two reserved ints: the marker, then ff, then the length
  // 255 as two little-endian bytes.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 18), qzt::Hex("ff feff ff ff00"));
}

ssize_t FullDisk(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

TEST_F(ViewerConfigTest, AFailedSaveKeepsTheOldFile) {
  CConfig first;
  first.mTimedSnapshot = 1;
  ASSERT_EQ(first.SaveFile(File()), 0);
  const std::vector<uint8_t> before = qzt::FileBytes(File());
  CConfig second;
  // The hook is cleared right after the save, so later writes are real. The -1 result together
  // with the unchanged bytes shows the old file survived.
  qz::app::SetAtomicFileWriteHook(&FullDisk);
  EXPECT_EQ(second.SaveFile(File()), -1);
  qz::app::SetAtomicFileWriteHook(nullptr);
  EXPECT_EQ(qzt::FileBytes(File()), before);
}

// GetConfig returns the same object on the second call, so it is loaded only once. Removing the
// data folder before SaveConfig shows the save creates its folder again, since the reread finds
// count 5.
TEST_F(ViewerConfigTest, GetConfigLoadsOnceFromTheDataHomeAndSaveConfigWritesThere) {
  const std::string path = temp.Path() + "/data/QZCameraApp/QZCameraApp.dat";
  EXPECT_EQ(ConfigFilePath(), path);
  std::filesystem::create_directories(temp.Path() + "/data/QZCameraApp");
  CConfig onDisk;
  onDisk.mStopAfterCount = 1;
  ASSERT_EQ(onDisk.SaveFile(path), 0);
  CConfig* config = GetConfig();
  EXPECT_EQ(config->mStopAfterCount, 1);
  EXPECT_EQ(GetConfig(), config);
  std::filesystem::remove_all(temp.Path() + "/data");
  // A change made through the returned pointer is what SaveConfig writes, and the loaded
  // stop-after flag survives alongside it.
  config->mSnapshotCount = 5;
  ASSERT_EQ(SaveConfig(), 0);
  CConfig reread;
  reread.LoadFile(path);
  EXPECT_EQ(reread.mSnapshotCount, 5);
  EXPECT_EQ(reread.mStopAfterCount, 1);
}

}  // namespace
}  // namespace qzcameraapp
