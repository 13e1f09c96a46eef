// The measurement program's settings file: golden bytes of the layout, a round
// trip, the load fix-ups (bad magic, truncation at every byte, intervals, line
// width, colours, formats, unit counts), the long string form, and a failed save
// that keeps the old file.
#include "apps/measurement/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/shared/atomic_file_writer.h"
#include "platform/debugout/user_notice.h"
#include "platform/strings/string_table.h"
#include "tests/apps/shared/app_test_support.h"

namespace quantora {
namespace {

// Home "/qz": the documents folder is "/qz/Documents" (there is no user-dirs file).
class QuantoraConfigTest : public testing::Test {
 protected:
  // Members are built in declaration order and torn down in reverse. So the private homes are in
  // place before HOME changes, and HOME is restored before they go.
  qzt::TempHome temp;  // data and config homes in a private folder
  // Every default folder in these tests is derived from this HOME. That is why the expectations
  // compare against "/qz/Documents".
  qzt::ScopedEnv home{"HOME", "/qz"};

  // Serializes into an in-memory archive so that layouts can be compared byte for byte without a
  // file. Most tests compare two configs through this rather than member by member.
  std::vector<uint8_t> Bytes(const CConfig& config) {
    qz::app::ArchiveWriter out;
    config.Serialize(out);
    return out.Data();
  }
  // Each test gets its file inside its own fixture's private folder, so a file left by one test
  // never reaches another.
  std::string File() const { return temp.Path() + "/Quantora.dat"; }
};

// The string "/qz/Documents" in the wide form.
constexpr const char* kDocuments = "ff feff 0d 2f00 7100 7a00 2f00 4400 6f00 6300 7500 6d00 6500 6e00 7400 7300";

// Pins the layout byte for byte, so any reordering, resizing or new field in Serialize breaks this
// golden first. The header is 4 magic, 8 frame, 20 pane, 16 flag, 16 colour and 4 line-width
// bytes. That puts the unit count at byte 68 and the reserved index at 72, the offsets that later
// tests patch.
TEST_F(QuantoraConfigTest, DefaultsAreWrittenInTheFileLayout) {
  CConfig config;
  const std::string golden = std::string(
                                 "31323334"                  // magic
                                 "00000000 00000000"         // frame flags
                                 "01000000 01000000 01000000 01000000 01000000"  // pane flags
                                 "00000000 00000000 00000000 00000000"           // grid, ruler, scale bar, random
                                 "00ff0000 ff000000 0000ff00 0000ff00"           // grid, ruler, scale bar, pen colours
                                 "01000000"                  // line width
                                 "00000000"                  // no saved units
                                 "ffffffff") +               // reserved index
                             kDocuments +                    // snapshot folder
                             "ff feff 03 6200 6d00 7000"     // "bmp"
                             "e8030000 00000000" +           // interval 1000, timed off
                             kDocuments +                    // record folder
                             "01000000 01000000"             // measuring text enabled, shown
                             "ff feff 00 0000000000005940 0000000000005940"  // current unit: "", 100, 100
                             "ff feff 05 5000 6900 7800 6500 6c00 000000000000f03f"  // "Pixel", 1.0
                             "00000000";                     // jumbo tip
  EXPECT_EQ(Bytes(config), qzt::Hex(golden));
}

// Moves each kind of member away from its default and checks that it lands where the defaults'
// layout put it. The unit list follows its count, and the current unit is written near the end
// after the measuring-text flags, so the same unit's bytes appear twice.
TEST_F(QuantoraConfigTest, UnitsAndChangedMembersAreWrittenInOrder) {
  CConfig config;
  config.mFrameFlag1 = 7;
  config.mLineWidth = 3;
  CUnit unit(50.0, 2.0, 25.0);
  unit.mName = "A";
  unit.mUnit = "mm";
  config.mUnits = {unit, CUnit()};
  config.SetSnapshotFolder("/s");
  config.SetSnapshotFormat("png");
  config.mSnapshotInterval = 500;
  config.mTimedSnapshot = 1;
  config.SetRecordFolder("/r");
  config.mShowMeasureText = 0;
  config.mCurUnit = unit;
  config.mNoJumboTip = 1;
  const std::string unitA = "ff feff 01 4100 0000000000004940 0000000000000040 ff feff 02 6d00 6d00 0000000000003940";
  const std::string golden =
      "31323334 07000000 00000000 01000000 01000000 01000000 01000000 01000000"
      "00000000 00000000 00000000 00000000 00ff0000 ff000000 0000ff00 0000ff00"
      "03000000 02000000" +
      unitA +
      "ff feff 00 0000000000005940 0000000000005940 ff feff 05 5000 6900 7800 6500 6c00 000000000000f03f"
      "ffffffff ff feff 02 2f00 7300 ff feff 03 7000 6e00 6700 f4010000 01000000 ff feff 02 2f00 7200"
      "01000000 00000000" +
      unitA + "01000000";
  EXPECT_EQ(Bytes(config), qzt::Hex(golden));
}

// A round trip through SaveFile and LoadFile, with multi-byte UTF-8 names and folders to show that
// non-ASCII text survives the wide form. Comparing Bytes covers every serialized member at once,
// and mUnitCount is set by the load from the count it read.
TEST_F(QuantoraConfigTest, SavedFileLoadsBackIntoEveryMember) {
  CConfig saved;
  saved.mFrameFlag2 = 1;
  saved.mShowStatistics = 0;
  saved.mShowRuler = 1;
  saved.mGridColor = 0x00123456;
  saved.mLineWidth = 4;
  saved.mReservedIndex = 3;
  saved.mUnits = {CUnit(10, 1, 10), CUnit(3, 4, 0.75)};
  saved.mUnits[1].mName = "\xE5\x8D\x95\xE4\xBD\x8D";  // 单位
  saved.mCurUnit = saved.mUnits[1];
  saved.SetSnapshotFolder("/pictures/\xE5\x9B\xBE");
  saved.SetSnapshotFormat("jpg");
  saved.SetRecordFolder("/videos");
  saved.mSnapshotInterval = 250;
  saved.mNoJumboTip = 1;
  ASSERT_EQ(saved.SaveFile(File()), 0);

  CConfig loaded;
  loaded.LoadFile(File());
  EXPECT_EQ(Bytes(loaded), Bytes(saved));
  EXPECT_EQ(loaded.mUnitCount, 2);
  EXPECT_EQ(loaded.mUnits, saved.mUnits);
  EXPECT_EQ(loaded.mCurUnit, saved.mCurUnit);
  EXPECT_EQ(loaded.SnapshotFolder(), "/pictures/\xE5\x9B\xBE");
}

// A missing file and a file whose magic differs must both leave a fresh object. The second config
// is made non-default so that reading even one field past the magic would make the bytes differ.
TEST_F(QuantoraConfigTest, NoFileOrABadMagicKeepsEveryDefault) {
  CConfig defaults;
  CConfig missing;
  missing.LoadFile(File());
  EXPECT_EQ(Bytes(missing), Bytes(defaults));
  EXPECT_EQ(missing.SnapshotFolder(), "/qz/Documents");
  EXPECT_EQ(missing.SnapshotFormat(), "bmp");

  CConfig other;
  other.mSnapshotInterval = 5;  // would be fixed up to 10 if fix-ups ran
  other.mLineWidth = 3;
  std::vector<uint8_t> bytes = Bytes(other);
  bytes[0] = 0x30;  // "0234"
  qzt::WriteBytes(File(), bytes);
  CConfig loaded;
  loaded.LoadFile(File());
  EXPECT_EQ(Bytes(loaded), Bytes(defaults));
}

// Each case saves one out-of-range value, loads it back and checks the result. Intervals under 10
// rise to 10 (0 and 9 become 10, 10 stays), and line widths are held to 1..4 (0 gives 1, 9 gives
// 4). Colours lose their top byte (0xFF123456 gives 0x00123456), and empty folders fall back to
// the documents folder.
TEST_F(QuantoraConfigTest, LoadedValuesAreFixedUp) {
  struct Case {
    const char* name;
    void (*change)(CConfig&);
    void (*check)(const CConfig&);
  } cases[] = {
      {"interval 0", [](CConfig& c) { c.mSnapshotInterval = 0; },
       [](const CConfig& c) { EXPECT_EQ(c.mSnapshotInterval, 10); }},
      {"interval 9", [](CConfig& c) { c.mSnapshotInterval = 9; },
       [](const CConfig& c) { EXPECT_EQ(c.mSnapshotInterval, 10); }},
      {"interval 10", [](CConfig& c) { c.mSnapshotInterval = 10; },
       [](const CConfig& c) { EXPECT_EQ(c.mSnapshotInterval, 10); }},
      {"line width 0", [](CConfig& c) { c.mLineWidth = 0; }, [](const CConfig& c) { EXPECT_EQ(c.mLineWidth, 1); }},
      {"line width 9", [](CConfig& c) { c.mLineWidth = 9; }, [](const CConfig& c) { EXPECT_EQ(c.mLineWidth, 4); }},
      {"colours", [](CConfig& c) { c.mGridColor = 0xFF123456; c.mPenColor = 0x80000001; },
       [](const CConfig& c) {
         EXPECT_EQ(c.mGridColor, 0x00123456u);
         EXPECT_EQ(c.mPenColor, 0x00000001u);
       }},
      {"empty texts",
       [](CConfig& c) {
         c.SetSnapshotFolder("");
         c.SetRecordFolder("");
       },
       [](const CConfig& c) {
         EXPECT_EQ(c.SnapshotFolder(), "/qz/Documents");
         EXPECT_EQ(c.RecordFolder(), "/qz/Documents");
       }},
  };
  // A fresh pair of objects for each case, so that one case's result can never hide another's;
  // SCOPED_TRACE names the case in any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CConfig saved;
    c.change(saved);
    ASSERT_EQ(saved.SaveFile(File()), 0);
    CConfig loaded;
    loaded.LoadFile(File());
    c.check(loaded);
  }
}

// A format that would escape the folder or forge an extension, written by hand
// (the setter would not keep it).
TEST_F(QuantoraConfigTest, AFormatWithASlashOrADotLoadsAsBmp) {
  CConfig saved;
  std::vector<uint8_t> bytes = Bytes(saved);
  const std::vector<uint8_t> bmp = qzt::Hex("ff feff 03 6200 6d00 7000");
  const auto at = std::search(bytes.begin(), bytes.end(), bmp.begin(), bmp.end());
  ASSERT_NE(at, bytes.end());
  // Each damaged copy swaps another three-character text into the place of "bmp". Every later
  // field therefore keeps its offset, and only the format rule can reject it.
  for (const char* format : {"ff feff 03 2e00 2e00 2f00", "ff feff 03 6100 2e00 6200"}) {
    std::vector<uint8_t> damaged(bytes.begin(), at);
    const std::vector<uint8_t> text = qzt::Hex(format);
    damaged.insert(damaged.end(), text.begin(), text.end());
    damaged.insert(damaged.end(), at + static_cast<std::ptrdiff_t>(bmp.size()), bytes.end());
    qzt::WriteBytes(File(), damaged);
    CConfig loaded;
    loaded.LoadFile(File());
    EXPECT_EQ(loaded.SnapshotFormat(), "bmp");
    EXPECT_EQ(loaded.mSnapshotInterval, 1000);  // the fields after it were read
  }
  // The setter applies the same rule: a format with path characters is replaced by "bmp" rather
  // than stored.
  saved.SetSnapshotFormat("../../x");
  EXPECT_EQ(saved.SnapshotFormat(), "bmp");
}

// The count says three units, but the file stops 20 bytes into the third. The two whole units are
// kept, and the count read stays 3. Every field after the list falls back to its default, so the
// saved "/s" folder and interval 300 are lost.
TEST_F(QuantoraConfigTest, AFileEndingInsideTheUnitListKeepsTheUnitsReadSoFar) {
  CConfig saved;
  saved.mShowGrid = 1;
  saved.mUnits = {CUnit(1, 2, 0.5), CUnit(3, 4, 0.75), CUnit(5, 6, 5.0 / 6)};
  saved.SetSnapshotFolder("/s");
  saved.mSnapshotInterval = 300;
  std::vector<uint8_t> bytes = Bytes(saved);
  // Header (72 bytes), two whole units of 4 + 8 + 8 + 14 + 8 bytes, and half of the third.
  bytes.resize(72 + 2 * 42 + 20);
  qzt::WriteBytes(File(), bytes);
  CConfig loaded;
  loaded.LoadFile(File());
  EXPECT_EQ(loaded.mShowGrid, 1);
  EXPECT_EQ(loaded.mUnitCount, 3);
  ASSERT_EQ(loaded.mUnits.size(), 2u);
  EXPECT_EQ(loaded.mUnits[1], saved.mUnits[1]);
  EXPECT_EQ(loaded.SnapshotFolder(), "/qz/Documents");
  EXPECT_EQ(loaded.mSnapshotInterval, 1000);
  EXPECT_EQ(loaded.RecordFolder(), "/qz/Documents");
}

// The unit count at byte 68 is overwritten in little-endian order, once with a count far beyond
// the file and once with -1. Either must stop the read with no units kept. The interval, which
// follows the list, then stays at its default 1000 instead of the saved 300.
TEST_F(QuantoraConfigTest, AHugeOrNegativeUnitCountStopsTheRead) {
  CConfig saved;
  saved.mSnapshotInterval = 300;
  for (int32_t count : {0x7FFFFFFF, -1}) {
    std::vector<uint8_t> bytes = Bytes(saved);
    for (int i = 0; i < 4; ++i) bytes[68 + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
    qzt::WriteBytes(File(), bytes);
    CConfig loaded;
    loaded.LoadFile(File());
    EXPECT_TRUE(loaded.mUnits.empty());
    EXPECT_EQ(loaded.mSnapshotInterval, 1000);
  }
}

// Feeds every prefix of a full layout, from 0 bytes to all of it, straight to Serialize, so no
// file code is involved. Fields read so far keep their values and later ones stay default. No
// folder is ever left empty, and there is never more than the one saved unit.
TEST_F(QuantoraConfigTest, TruncationAtEveryByteGivesWhatWasReadPlusDefaults) {
  CConfig saved;
  saved.mFrameFlag1 = 1;
  saved.mUnits = {CUnit(1, 2, 0.5)};
  saved.SetSnapshotFolder("/s");
  saved.SetSnapshotFormat("png");
  saved.mSnapshotInterval = 5;
  saved.SetRecordFolder("/r");
  saved.mNoJumboTip = 1;
  const std::vector<uint8_t> full = Bytes(saved);
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    // One byte more than cut, so that even cut 0 has a real buffer; the reader is still told only
    // cut bytes.
    std::unique_ptr<uint8_t[]> prefix(new uint8_t[cut + 1]);
    std::copy(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut), prefix.get());
    qz::app::ArchiveReader in(prefix.get(), cut);
    CConfig loaded;
    loaded.Serialize(in);
    // The magic takes bytes 0..3 and mFrameFlag1 bytes 4..7, so the flag reads as 1 only from cut
    // 8 on. mNoJumboTip is the last field and needs the whole layout.
    EXPECT_EQ(loaded.mFrameFlag1, cut >= 8 ? 1 : 0);
    EXPECT_EQ(loaded.mNoJumboTip, cut == full.size() ? 1 : 0);
    // The interval ends at byte 140 (72 header, one 42-byte unit, reserved index,
    // "/s", "png"); once read, 5 is fixed up to 10.
    EXPECT_EQ(loaded.mSnapshotInterval, cut >= 140 ? 10 : 1000);
    EXPECT_FALSE(loaded.SnapshotFolder().empty());
    EXPECT_FALSE(loaded.RecordFolder().empty());
    EXPECT_LE(loaded.mUnits.size(), 1u);
  }
}

// With no units the header ends at 72 and the reserved index fills 72..75, so the snapshot
// folder's text starts at byte 76. Its first six bytes show the longer length form that a
// 255-character text takes. The 254-character record folder is only checked to round-trip.
TEST_F(QuantoraConfigTest, LongTextsUseTheLongerLengthForm) {
  CConfig config;
  config.SetSnapshotFolder("/" + std::string(254, 'f'));  // 255 characters
  config.SetRecordFolder("/" + std::string(253, 'r'));   // 254 characters
  const std::vector<uint8_t> bytes = Bytes(config);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 76, bytes.begin() + 82), qzt::Hex("ff feff ff ff00"));
  ASSERT_EQ(config.SaveFile(File()), 0);
  CConfig loaded;
  loaded.LoadFile(File());
  EXPECT_EQ(loaded.SnapshotFolder(), config.SnapshotFolder());
  EXPECT_EQ(loaded.RecordFolder(), config.RecordFolder());
}

// Hooked in as the write call: every write fails with ENOSPC, as on a full disk.
ssize_t FullDisk(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// The first save makes a real file. The second fails in every write; it must report -1, leave the
// earlier file's bytes untouched and keep the object's values. The hook is cleared right after the
// call and before any check, so a failing EXPECT cannot leave later saves broken.
TEST_F(QuantoraConfigTest, AFailedSaveKeepsTheOldFile) {
  CConfig first;
  first.mShowGrid = 1;
  ASSERT_EQ(first.SaveFile(File()), 0);
  const std::vector<uint8_t> before = qzt::FileBytes(File());
  CConfig second;
  second.mShowGrid = 0;
  second.mUnits.resize(3);
  qz::app::SetAtomicFileWriteHook(&FullDisk);
  EXPECT_EQ(second.SaveFile(File()), -1);
  qz::app::SetAtomicFileWriteHook(nullptr);
  EXPECT_EQ(qzt::FileBytes(File()), before);
  EXPECT_EQ(second.mUnits.size(), 3u);  // the object keeps its values
}

// A settings file that is there but damaged or unreadable is told to the person
// once, naming it, in the interface language; the settings still fall back to the
// defaults. No file and a whole file are silent.
TEST_F(QuantoraConfigTest, ADamagedOrUnreadableFileIsToldOnceByName) {
  // The saved file has interval 300 and one unit, so the interval shows whether the fields after
  // the unit list were read. It reads 300 for a whole file or one cut only before the last field,
  // and 1000 wherever the read stopped earlier.
  CConfig saved;
  saved.mSnapshotInterval = 300;
  saved.mUnits = {CUnit(1, 2, 0.5)};
  const std::vector<uint8_t> whole = Bytes(saved);
  // Copies the whole layout with a 32-bit value written little-endian at the given offset; offset
  // 0 replaces the magic, and 68 the unit count.
  auto with = [&](size_t at, int32_t value) {
    std::vector<uint8_t> bytes = whole;
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
  };
  const std::string damaged = "The program's settings file " + File() +
                              " is damaged; the settings that could not be read from it are back at their defaults.";
  struct Case {
    const char* what;
    std::optional<std::vector<uint8_t>> file;  // none: no file at all
    bool told;
    int32_t interval;  // what was read, or the default
  } cases[] = {
      {"no file", std::nullopt, false, 1000},
      {"a whole file", whole, false, 300},
      {"an empty file", std::vector<uint8_t>{}, true, 1000},
      {"another magic number", with(0, 0x30333231), true, 1000},
      {"cut inside the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 30), true, 1000},
      {"cut inside a unit", std::vector<uint8_t>(whole.begin(), whole.begin() + 90), true, 1000},
      {"cut before the last field", std::vector<uint8_t>(whole.begin(), whole.end() - 4), true, 300},
      {"a negative unit count", with(68, -1), true, 1000},
      {"a unit count beyond the file", with(68, 0x7FFFFFFF), true, 1000},
  };
  // Each case starts with the file removed, then loads it twice while one capture runs. The
  // expected list holds the notice at most once, so the second load of the same damaged file stays
  // silent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(File());
    if (c.file) qzt::WriteBytes(File(), *c.file);
    qz::notice::CapturingNotices notices;
    CConfig loaded;
    loaded.LoadFile(File());
    CConfig again;
    again.LoadFile(File());
    EXPECT_EQ(notices.Texts(), c.told ? std::vector<std::string>{damaged} : std::vector<std::string>{});
    EXPECT_EQ(loaded.mSnapshotInterval, c.interval);
  }
  {
    // A folder where the file should be gets its own wording. It is removed afterwards so it does
    // not stay in the path the later block writes to.
    SCOPED_TRACE("a folder in the file's place");
    std::filesystem::remove(File());
    std::filesystem::create_directory(File());
    qz::notice::CapturingNotices notices;
    CConfig loaded;
    loaded.LoadFile(File());
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{"The program's settings file " + File() +
                                                        " is a folder, not a file; the program uses its default "
                                                        "settings."});
    std::filesystem::remove(File());
  }
  {
    // The language is set before the load and reset right after it, before the check, so a failing
    // check cannot leave the language changed.
    SCOPED_TRACE("told in the interface language");
    qzt::WriteBytes(File(), with(68, -1));
    qz::notice::CapturingNotices notices;
    qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
    CConfig loaded;
    loaded.LoadFile(File());
    qz::strings::ResetLanguage();
    EXPECT_EQ(notices.Texts(),
              std::vector<std::string>{"程序的设置文件 " + File() + " 已损坏；无法从中读取的设置已恢复为默认值。"});
  }
}

// The only test that touches the process's singleton.
TEST_F(QuantoraConfigTest, GetConfigLoadsOnceFromTheDataHomeAndSaveConfigWritesThere) {
  // The singleton reads its file from the data home that TempHome set up, under a Quantora folder.
  // The file is written there first so that the first GetConfig has something to load.
  const std::string path = temp.Path() + "/data/Quantora/Quantora.dat";
  EXPECT_EQ(ConfigFilePath(), path);
  std::filesystem::create_directories(temp.Path() + "/data/Quantora");
  CConfig onDisk;
  onDisk.mShowScaleBar = 1;
  ASSERT_EQ(onDisk.SaveFile(path), 0);

  CConfig* config = GetConfig();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->mShowScaleBar, 1);
  // A second call returns the same object rather than a new one.
  EXPECT_EQ(GetConfig(), config);
  // Removing the whole data folder checks that SaveConfig makes the missing folders again. The
  // reread file must carry both the loaded value and the newly changed one.
  std::filesystem::remove_all(temp.Path() + "/data");
  config->mNoJumboTip = 1;
  ASSERT_EQ(SaveConfig(config), 0);  // the folder is made again
  CConfig reread;
  reread.LoadFile(path);
  EXPECT_EQ(reread.mNoJumboTip, 1);
  EXPECT_EQ(reread.mShowScaleBar, 1);
}

}  // namespace
}  // namespace quantora
