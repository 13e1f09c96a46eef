// JEDEC fuse files: rows into configuration and UFM pages by device, the feature
// row and bits in reversed digit order, and refusal of files that are not usable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camera/upgrade/lattice_bin.h"
#include "tests/camera/upgrade/jedec_generator.h"

namespace {

using qzt::JedecSpec;
using qzt::MakeJedec;

const std::string kStx = "\x02";
const std::string kEtx = "\x03";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Parsed {
  int status;
  std::unique_ptr<CLatticeBin> bin;
};

// The status comes back together with the parser, so tests can still query Parsed and the sizes
// after a failed parse.
Parsed Parse(const std::string& text) {
  auto bin = std::make_unique<CLatticeBin>(text.data(), text.size());
  const int status = bin->ParseJedec();
  return {status, std::move(bin)};
}

// A small file written by hand: one row of the pattern "one, fourteen zeros, one",
// a feature row ending in a single '1', feature bits "0000000000000001".
const std::string kHandWritten = kStx + "*\r\n" +
                                 "NOTE DEVICE NAME: LCMXO2-640HC-4TG100*\r\n" +
                                 "QF128*\r\n"
                                 "L000000\r\n" +
                                 Repeat("1000000000000001", 8) + "\r\n" +
                                 "*\r\n"
                                 "E" + std::string(63, '0') + "1\r\n" +
                                 std::string(15, '0') + "1*\r\n" +
                                 "C00FF*\r\n" + kEtx + "\r\n";

TEST(LatticeBin, HandWrittenFileGivesRowFeatureRowAndBits) {
  Parsed p = Parse(kHandWritten);
  ASSERT_EQ(p.status, 0);
  EXPECT_TRUE(p.bin->Parsed());
  // The "LCMXO2-640HC" prefix maps to index 1, as the device-name table in
  // DeviceNameChoosesConfigurationPageCount also expects.
  EXPECT_EQ(p.bin->DeviceIndex(), 1);
  ASSERT_EQ(p.bin->ConfigBytes(), 16u);
  EXPECT_EQ(p.bin->UfmBytes(), 0u);
  // The row is "1000000000000001" eight times, 128 digits. Each 16-digit group splits into bytes
  // 10000000 = 0x80 and 00000001 = 0x01, so even bytes hold 0x80 and odd bytes 0x01.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(p.bin->ConfigData()[k], k % 2 == 0 ? 0x80 : 0x01) << k;
  const uint8_t row[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
  // The feature row is 63 zeros then '1'. Fields are read last digit first, so that '1' becomes
  // the top bit of byte 0, giving 0x80.
  EXPECT_EQ(std::memcmp(p.bin->FeatureRow(), row, 8), 0);
  // The last digit is the most significant bit of byte 0.
  EXPECT_EQ(p.bin->FeatureBits()[0], 0x80);
  EXPECT_EQ(p.bin->FeatureBits()[1], 0x00);
}

TEST(LatticeBin, GeneratedFileRoundTrips) {
  JedecSpec spec;
  spec.rows = 40;
  spec.featureRow = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  spec.featureBits = {0x5A, 0xC3};
  // Both line-end styles must give identical bytes.
  for (bool crlf : {true, false}) {
    spec.crlf = crlf;
    const qzt::Jedec j = MakeJedec(spec);
    Parsed p = Parse(j.text);
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(p.bin->ConfigBytes(), 40u * 16);
    for (size_t r = 0; r < j.rows.size(); ++r) {
      EXPECT_EQ(std::memcmp(p.bin->ConfigData() + 16 * r, j.rows[r].data(), 16), 0) << r;
    }
    EXPECT_EQ(std::memcmp(p.bin->FeatureRow(), spec.featureRow.data(), 8), 0);
    EXPECT_EQ(std::memcmp(p.bin->FeatureBits(), spec.featureBits.data(), 2), 0);
  }
}

TEST(LatticeBin, FeatureRowIsReportedOnlyWhenTheFileHoldsOne) {
  JedecSpec spec;
  // A default spec writes the NOTE FEATURE_ROW block; turning feature off drops it.
  EXPECT_TRUE(Parse(MakeJedec(spec).text).bin->HasFeatureRow());
  spec.feature = false;
  Parsed p = Parse(MakeJedec(spec).text);
  ASSERT_EQ(p.status, 0);  // the rows are still read
  EXPECT_FALSE(p.bin->HasFeatureRow());
}

TEST(LatticeBin, DeviceNameChoosesConfigurationPageCount) {
  struct Case {
    const char* name;
    int index;
    uint32_t pages;
  };
  // LCMXO3-1300 and an empty name both fall back to index 3, the 1200's split.
  const Case cases[] = {
      {"LCMXO2-256HC", 0, 575},   {"LCMXO2-640HC", 1, 1152},  {"LCMXO2-1200ZE", 3, 2175},
      {"LCMXO2-2000HC", 5, 3200}, {"LCMXO2-4000HC", 7, 5760}, {"LCMXO2-7000HE", 8, 9216},
      {"LCMXO3-1300", 3, 2175},   {"", 3, 2175},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceIndexFromName(c.name, nullptr), c.index) << c.name;
    EXPECT_EQ(MachXO2ConfigPages(c.index), c.pages) << c.name;
  }
  // Index 2 shares the 1200's 2175 pages; indices outside 0..8 give 0 pages.
  EXPECT_EQ(MachXO2ConfigPages(2), 2175u);
  EXPECT_EQ(MachXO2ConfigPages(9), 0u);
  EXPECT_EQ(MachXO2ConfigPages(-1), 0u);
}

TEST(LatticeBin, RowsBeyondTheConfigurationPagesGoToUfm) {
  struct Case {
    const char* device;  // "" for a file without a device name
    uint32_t rows;
    uint32_t configRows;
  };
  // 2176 rows on the default 2175 pages leave one UFM row. 575 rows exactly fill a 256's
  // configuration and leave no UFM. 2048 UFM rows × 16 bytes = 32768 bytes, the whole 32 KiB
  // buffer.
  const Case cases[] = {
      {"", 2176, 2175},             // the default split is an LCMXO2-1200's
      {"LCMXO2-256HC", 576, 575},   // the 576th row of a 256 is UFM
      {"LCMXO2-256HC", 575, 575},
      {"LCMXO2-1200HC", 2175 + 2048, 2175},  // UFM full to the last byte
  };
  for (const Case& c : cases) {
    JedecSpec spec;
    spec.deviceName = c.device;
    spec.rows = c.rows;
    const qzt::Jedec j = MakeJedec(spec);
    Parsed p = Parse(j.text);
    ASSERT_EQ(p.status, 0) << c.device << " " << c.rows;
    EXPECT_EQ(p.bin->RowCount(), c.rows);
    ASSERT_EQ(p.bin->ConfigBytes(), c.configRows * 16);
    ASSERT_EQ(p.bin->UfmBytes(), (c.rows - c.configRows) * 16);
    if (c.rows > c.configRows) {
      // The first UFM bytes must be file row configRows, and the last 16 bytes the file's last
      // row, so the split keeps rows in order.
      EXPECT_EQ(std::memcmp(p.bin->UfmData(), j.rows[c.configRows].data(), 16), 0);
      EXPECT_EQ(std::memcmp(p.bin->UfmData() + p.bin->UfmBytes() - 16, j.rows.back().data(), 16), 0);
    } else {
      EXPECT_EQ(p.bin->UfmData(), nullptr);
    }
  }
}

TEST(LatticeBin, UfmBeyondItsBufferIsRefused) {
  // One row more than the 32 KiB UFM buffer holds.
  JedecSpec spec;
  // 2049 UFM rows × 16 = 32784 bytes, 16 past the 32768-byte buffer, so the parse fails and Parsed
  // stays false.
  spec.rows = 2175 + 2049;
  Parsed p = Parse(MakeJedec(spec).text);
  EXPECT_EQ(p.status, -1);
  EXPECT_FALSE(p.bin->Parsed());
}

TEST(LatticeBin, RefusesUnusableFiles) {
  // Each row is "01" repeated, 128 digits. The cases below change one thing each: a length, a
  // digit, the STX placement or the feature lines.
  const std::string row = Repeat("01", 64);
  const std::string feature = "E" + std::string(64, '0') + "\n" + std::string(16, '1') + "\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"only line ends", "\r\n\r\n"},
      {"no STX", "*\n" + row + "\n"},
      {"STX not first on its line", " \x02\n" + row + "\n"},
      {"row of 127 digits", kStx + "\n" + row.substr(1) + "\n"},
      {"row of 129 digits", kStx + "\n" + row + "0\n"},
      {"row with a foreign digit", kStx + "\n" + row.substr(0, 127) + "2\n"},
      {"row with a space", kStx + "\n" + row.substr(0, 64) + " " + row.substr(64) + "\n"},
      {"row after a longer one", kStx + "\n" + row + "\n" + "0101\n"},
      {"row longer than a line", kStx + "\n" + std::string(1500, '0') + "\n"},
      {"feature row short", kStx + "\nE" + std::string(63, '0') + "\n" + std::string(16, '0') + "\n"},
      {"feature row not binary", kStx + "\nE" + std::string(63, '0') + "x\n" + std::string(16, '0') + "\n"},
      {"feature bits missing", kStx + "\nE" + std::string(64, '0') + "\n"},
      {"feature bits short", kStx + "\nE" + std::string(64, '0') + "\n" + std::string(15, '0') + "*\n"},
      {"feature bits followed by more", kStx + "\nE" + std::string(64, '0') + "\n" + std::string(16, '0') + "1\n"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(p.status, -1) << c.what;
    EXPECT_FALSE(p.bin->Parsed()) << c.what;
  }
  // The same row followed by a complete feature block parses, so each refusal above comes from its
  // own defect.
  EXPECT_EQ(Parse(kStx + "\n" + row + "\n" + feature).status, 0);
}

TEST(LatticeBin, LineHandling) {
  const std::string row = Repeat("10", 64);
  struct Case {
    const char* what;
    std::string text;
    uint32_t rows;
  };
  // Every case must parse with status 0; rows counts the 16-byte configuration rows expected.
  const Case cases[] = {
      {"blank lines between", kStx + "\r\n\r\n\n" + row + "\n\n\r\n" + row + "\r\n", 2},
      {"last line without its end", kStx + "\n" + row, 1},
      {"rows after ETX are not read", kStx + "\n" + row + "\n" + kEtx + "\n" + row + "\n", 1},
      {"no ETX at all", kStx + "\n" + row + "\n" + row + "\n", 2},
      {"row closed by '*'", kStx + "\n" + row + "*\n", 1},
      {"other fields ignored", kStx + "\nC1234*\nG0*\nD\nU0\nQF256*\nL0000\n" + row + "\n", 1},
      {"short note", kStx + "\nNOTE\nNOTE \nNOTE DEVICE\n" + row + "\n", 1},
      {"NUL inside an ignored line", kStx + std::string("\nC\0\0x\n", 6) + row + "\n", 1},
      {"STX line alone", kStx, 0},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    ASSERT_EQ(p.status, 0) << c.what;
    EXPECT_EQ(p.bin->ConfigBytes(), c.rows * 16) << c.what;
  }
}

TEST(LatticeBin, DeviceNameMayChangeTheSplitMidway) {
  // Rows are placed with the device known when each is read: 580 rows as the
  // default device's configuration, then the name of a 256, whose 575 pages are
  // already exceeded, sends the rest to UFM.
  JedecSpec spec;
  spec.deviceName = "";
  spec.rows = 600;
  std::string text = MakeJedec(spec).text;
  // Adding 9, the length of "L000000\r\n", gives the offset of the first row line.
  const size_t firstRow = text.find("L000000\r\n") + 9;
  // Each row line is 128 digits plus "\r\n", 130 bytes, so the note lands right after row 580.
  // Those 580 rows fit the default 2175 pages; the 256's 575 pages are already exceeded, so the
  // last 20 rows go to UFM.
  text.insert(firstRow + 580 * 130, "NOTE DEVICE NAME: LCMXO2-256HC*\r\n");
  Parsed p = Parse(text);
  ASSERT_EQ(p.status, 0);
  // DeviceIndex reports the last name read, the 256's index 0, even though most configuration rows
  // were placed under the default device.
  EXPECT_EQ(p.bin->DeviceIndex(), 0);
  EXPECT_EQ(p.bin->ConfigBytes(), 580u * 16);
  EXPECT_EQ(p.bin->UfmBytes(), 20u * 16);
}

}  // namespace
