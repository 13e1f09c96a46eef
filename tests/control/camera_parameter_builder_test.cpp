// Camera parameter files: names (and names built from hostile camera names), the
// exact bytes of a version-4 file, the readers of versions 3 and 2 and of the older
// layout, the normalisation after a read, damaged files, and writes that fail
// part-way (the old file stays).
#include "control/camera_parameter_builder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/fifo_reader_guard.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector, which
// then simply fails the comparison.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter byte list fully replaces a longer file written earlier under the
// same name.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian pokes at literal offsets, independent of the block's struct.
void Put32(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The double's bit pattern is copied with memcpy into a 64-bit integer and then stored low byte
// first, like Put32.
void Put64(std::vector<uint8_t>& b, size_t offset, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// snprintf cuts each text at its field size and always terminates it, so over-long inputs cannot
// overrun the record.
DeviceInfo Info(const char* model, const char* friendly, const char* serial) {
  DeviceInfo info{};
  std::snprintf(info.mModelName, sizeof(info.mModelName), "%s", model);
  std::snprintf(info.mFriendlyName, sizeof(info.mFriendlyName), "%s", friendly);
  std::snprintf(info.mSerialNumber, sizeof(info.mSerialNumber), "%s", serial);
  return info;
}

// Each test gets its own config folder and builder, plus three 4096-entry tables filled with
// 0x1111, 0x2222 and 0x3333. These distinct patterns show exactly which table a read overwrote.
class ParameterFiles : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return home.Path() + "/" + name; }
  qzt::TempConfigHome home;
  CameraParameterBuilder builder;
  std::vector<uint16_t> t1 = std::vector<uint16_t>(4096, 0x1111);
  std::vector<uint16_t> t2 = std::vector<uint16_t>(4096, 0x2222);
  std::vector<uint16_t> t3 = std::vector<uint16_t>(4096, 0x3333);
};

// Key mode 2 names the file by serial number, 1 by friendly name, and any other value (0, 5, -1)
// by model name. Groups 0..3 become A..D, 255 becomes SAVE, and any other group (7, -1) falls back
// to A.
TEST_F(ParameterFiles, NamesByKeyModeAndGroup) {
  const DeviceInfo info = Info("QZ-178", "Bench camera", "A123");
  struct Case {
    int32_t keyMode, group;
    const char* name;
  } cases[] = {
      {2, 3, "A123_Cfg_D.bin"},       {2, 255, "A123_Cfg_SAVE.bin"}, {2, 7, "A123_Cfg_A.bin"},
      {0, 0, "QZ-178_Cfg_A.bin"},     {1, 1, "Bench camera_Cfg_B.bin"}, {5, 2, "QZ-178_Cfg_C.bin"},
      {-1, -1, "QZ-178_Cfg_A.bin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(builder.MakeParameterFileName("/cfg", c.keyMode, c.group, info), std::string("/cfg/") + c.name)
        << c.keyMode << "/" << c.group;
  }
}

// Path separators, tabs, newlines and leading dots all become underscores. The parent folder is
// checked as well, so no name can climb out of or sit above the given folder.
TEST_F(ParameterFiles, NamesFromHostileCameraNamesStayInTheFolder) {
  struct Case {
    const char* friendly;
    const char* key;
  } cases[] = {
      {"../x", "___x"},
      {"..", "__"},
      {".hidden", "_hidden"},
      {"a\\b/c", "a_b_c"},
      {"tab\there\n", "tab_here_"},
      {"/etc/passwd", "_etc_passwd"},
  };
  for (const Case& c : cases) {
    const std::string name = builder.MakeParameterFileName(home.Path(), 1, 0, Info("M", c.friendly, "S"));
    EXPECT_EQ(name, home.Path() + "/" + c.key + "_Cfg_A.bin") << c.friendly;
    EXPECT_EQ(fs::path(name).parent_path(), fs::path(home.Path())) << c.friendly;
  }
  // A 63-byte friendly name is cut to the key limit.
  DeviceInfo longName = Info("M", "", "S");
  // The whole array is filled, so the builder has to bound its read by the array itself and then
  // cut the key to kParameterFileKeyMax characters.
  std::memset(longName.mFriendlyName, 'n', sizeof(longName.mFriendlyName));  // not terminated at all
  const std::string name = builder.MakeParameterFileName(home.Path(), 1, 0, longName);
  EXPECT_EQ(fs::path(name).filename().string(), std::string(kParameterFileKeyMax, 'n') + "_Cfg_A.bin");
}

// The file is compared byte for byte with a buffer built only from literal offsets. It is a
// 1216-byte block followed by three tables of 4096 16-bit entries, 8192 bytes each, for 25792
// bytes in all.
TEST_F(ParameterFiles, Version4GoldenBytes) {
  CameraParameterBlock block{};
  block.mVersion = 2;  // stamped 4 on write
  block.mCameraType = 0x2001;
  block.mAeMeteringMode = 1;
  block.mCustomResolution.mIndex = 255;
  block.mCustomResolution.mWidth = 640;
  block.mCrossLines[8].mColour = 0x00FF00;
  block.mImage.mAeOn = 1;
  block.mImage.mExposureTime = 12500.5;
  block.mImage.mWbGain[2] = 150;
  block.mImage.mOutputFormat = 0x02180014;
  block.mImage.mDeadPixel = 1;
  block.mImage.mWdr = 1;
  block.mInputs[1].mDebounce = 777;
  block.mOutputs[3].mPwmCycle = 4000;
  block.mPacketSize = 8192;
  block.mCoolerOn = 1;
  block.mChannelMask = -1;  // as a read normalises them
  block.mImage.mMainsFrequency = 2;
  const std::string path = Path("golden.bin");
  // Writing stamps the magic and version into the caller's block as well, which the two checks
  // after it show.
  ASSERT_EQ(builder.WriteParameterFile(path, &block, t1.data(), t2.data(), t3.data()), 0);
  EXPECT_EQ(block.mMagic, 0xAB673EF1u);
  EXPECT_EQ(block.mVersion, 4);

  std::vector<uint8_t> expected(1216 + 3 * 8192, 0);
  Put32(expected, 0, 0xAB673EF1u);
  Put32(expected, 4, 4);
  Put32(expected, 8, 0x2001);
  Put32(expected, 12, 1);
  Put32(expected, 28, 255);
  Put32(expected, 28 + 68, 640);
  Put32(expected, 420 + 8 * 16 + 8, 0x00FF00);
  // The image settings start at 568. The exposure double is at +8, and the three 4-byte
  // white-balance gains start at +84, so gain 2 lands at +92.
  Put32(expected, 568 + 0, 1);
  Put64(expected, 568 + 8, 12500.5);
  Put32(expected, 568 + 84 + 8, 150);
  Put32(expected, 568 + 156, 0x02180014);
  // Dead pixel and WDR are single bytes at image offsets 236 and 237, not 32-bit fields.
  expected[568 + 236] = 1;
  expected[568 + 237] = 1;
  // Inputs are 12-byte records from 816, and outputs are 28-byte records from 840, so output 3's
  // PWM cycle is at 840+84+24.
  Put32(expected, 816 + 12 + 8, 777);
  Put32(expected, 840 + 3 * 28 + 24, 4000);
  Put32(expected, 568 + 60, 2);
  Put32(expected, 956, 8192);
  // A channel mask of -1 is stored as all four bytes 0xFF.
  Put32(expected, 968, 0xFFFFFFFFu);
  Put32(expected, 976, 1);
  // The tables follow the block in red, green, blue order, each entry stored low byte first.
  for (size_t i = 0; i < 4096; ++i) {
    const uint16_t v[3] = {0x1111, 0x2222, 0x3333};
    for (size_t t = 0; t < 3; ++t) {
      expected[1216 + t * 8192 + 2 * i] = static_cast<uint8_t>(v[t]);
      expected[1216 + t * 8192 + 2 * i + 1] = static_cast<uint8_t>(v[t] >> 8);
    }
  }
  EXPECT_EQ(ReadFile(path), expected);

  // Read back as written.
  CameraParameterBlock back{};
  std::vector<uint16_t> r1(4096), r2(4096), r3(4096);
  ASSERT_EQ(builder.ReadParameterFile(path, &back, r1.data(), r2.data(), r3.data()), 0);
  // The block that was written, with its stamped magic and version, and the block that was read
  // back must match over every byte, padding included.
  EXPECT_EQ(std::memcmp(&back, &block, sizeof(block)), 0);
  EXPECT_EQ(r1, t1);
  EXPECT_EQ(r3, t3);
}

// Version-3 gains are in 1/128 units and come back scaled to hundredths: 128 becomes 100, 256
// becomes 200 and 192 becomes 150. The file ends right after the block, so no table is read.
TEST_F(ParameterFiles, Version3GainsAreRescaledAndVersion2KeepsDefaults) {
  // Version 3: gains in 1/128 units.
  std::vector<uint8_t> v3(1216, 0);
  Put32(v3, 0, 0xAB673EF1u);
  Put32(v3, 4, 3);
  Put32(v3, 568 + 84, 128);
  Put32(v3, 568 + 88, 256);
  Put32(v3, 568 + 92, 192);
  Put32(v3, 956, 3000);
  WriteBytes(Path("v3.bin"), v3);
  CameraParameterBlock block{};
  ASSERT_EQ(builder.ReadParameterFile(Path("v3.bin"), &block, t1.data(), t2.data(), t3.data()), 0);
  EXPECT_EQ(block.mImage.mWbGain[0], 100);
  EXPECT_EQ(block.mImage.mWbGain[1], 200);
  EXPECT_EQ(block.mImage.mWbGain[2], 150);
  EXPECT_EQ(block.mPacketSize, 3000u);
  // No tables in the file: the buffers keep what they held.
  EXPECT_EQ(t1[0], 0x1111);
  EXPECT_EQ(t3[4095], 0x3333);

  // Version 2: a 1096-byte record; the trigger values sit at 808 and 816.
  std::vector<uint8_t> v2(1096 + 8192, 0);
  Put32(v2, 0, 0xAB673EF1u);
  Put32(v2, 4, 2);
  Put32(v2, 8, 0x2001);
  Put32(v2, 568 + 20, 90);  // AE target
  Put32(v2, 808, 5);
  Put32(v2, 816, 1200);
  // Only the even bytes are set, so each little-endian entry reads 0x0044.
  for (size_t i = 0; i < 8192; i += 2) v2[1096 + i] = 0x44;
  WriteBytes(Path("v2.bin"), v2);
  // Pre-filling with 0x77 shows that every field not read from the record is replaced. The packet
  // size, channel mask and debounce come back as 9000, -1 and 50000.
  std::memset(&block, 0x77, sizeof(block));
  ASSERT_EQ(builder.ReadParameterFile(Path("v2.bin"), &block, t1.data(), t2.data(), t3.data()), 0);
  EXPECT_EQ(block.mCameraType, 0x2001u);
  EXPECT_EQ(block.mImage.mAeTarget, 90);
  EXPECT_EQ(block.mTriggerFrameCount, 5);
  EXPECT_EQ(block.mTriggerDelay, 1200);
  EXPECT_EQ(block.mPacketSize, 9000u);
  EXPECT_EQ(block.mChannelMask, -1);
  EXPECT_EQ(block.mInputs[0].mDebounce, 50000);  // a default: not in the record
  EXPECT_EQ(t1[0], 0x0044);
  EXPECT_EQ(t2[0], 0x2222);  // only one table in the file
}

// Builds the older layout. It is a 1640-byte record holding the signature text at 1568 (with its
// terminator) and the camera type at 1632. After it come 256 bytes the reader skips, then one
// 8192-byte table at 1896.
std::vector<uint8_t> LegacyFile(const char* signature) {
  std::vector<uint8_t> f(1640 + 256 + 8192, 0);
  Put32(f, 1632, 0x2001);   // camera type
  Put32(f, 48, 2);          // AE metering mode
  Put32(f, 52, 1);          // white-balance switch
  Put32(f, 420, 255);       // custom region index
  Put32(f, 420 + 68, 800);  // its output width
  f[308] = 1;               // AE window shown
  Put32(f, 656 + 92, 1);    // AE reference mirror
  Put32(f, 512 + 16, 33);   // cross line 1 x
  Put32(f, 64 + 20, 120);   // image settings: AE target
  Put32(f, 64 + 176, 2);    // LUT mode (reset by the reader)
  std::memcpy(f.data() + 1568, signature, std::strlen(signature) + 1);
  for (size_t i = 0; i < 8192; i += 2) f[1896 + i] = 0x55;
  return f;
}

// The older layout is converted into the current block, stamped with the magic and version 3. Its
// LUT mode is reset to 0, and gamma, dead pixel, input signal mode and strobe width take the
// values checked here instead of the file's.
TEST_F(ParameterFiles, LegacyLayoutWithItsSignature) {
  WriteBytes(Path("legacy.bin"), LegacyFile("WQCamera Better And Better!"));
  CameraParameterBlock block{};
  ASSERT_EQ(builder.ReadParameterFile(Path("legacy.bin"), &block, t1.data(), t2.data(), t3.data()), 0);
  EXPECT_EQ(block.mMagic, 0xAB673EF1u);
  EXPECT_EQ(block.mVersion, 3);
  EXPECT_EQ(block.mCameraType, 0x2001u);
  EXPECT_EQ(block.mAeMeteringMode, 2);
  EXPECT_EQ(block.mCustomResolution.mIndex, 255);
  EXPECT_EQ(block.mCustomResolution.mWidth, 800);
  EXPECT_EQ(block.mAeWindowShown, 1);
  EXPECT_EQ(block.mAeReferenceMirror, 1);
  EXPECT_EQ(block.mCrossLines[1].mX, 33);
  EXPECT_EQ(block.mImage.mAeTarget, 120);
  EXPECT_EQ(block.mImage.mLutMode, 0);
  EXPECT_EQ(block.mImage.mGamma, 100);
  EXPECT_EQ(block.mImage.mDeadPixel, 1);
  EXPECT_EQ(block.mInputs[0].mSignalMode, 0);
  EXPECT_EQ(block.mOutputs[0].mStrobePulseWidth, 1000);
  EXPECT_EQ(t1[0], 0x0055);  // the table after the 256 skipped bytes
}

// Each refused file must leave the block (pre-filled with 0x3C) and the first table exactly as
// they were, and the reason must be traced and also handed back to the caller.
TEST_F(ParameterFiles, DamagedFilesChangeNothing) {
  std::vector<uint8_t> v4(1216, 0);
  Put32(v4, 0, 0xAB673EF1u);
  Put32(v4, 4, 4);
  // Cutting the 1216-byte version-4 block at 1000 bytes gives the "1000 of 1216" reason.
  std::vector<uint8_t> truncated(v4.begin(), v4.begin() + 1000);
  std::vector<uint8_t> v9 = v4;
  Put32(v9, 4, 9);
  std::vector<uint8_t> v2(500, 0);
  Put32(v2, 0, 0xAB673EF1u);
  Put32(v2, 4, 2);
  // Each refusal is traced with the file and the reason.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"legacy without its signature", LegacyFile("WQCamera Better And Better?"),
       "no parameter file header, and no signature of the older layout"},
      {"version 4 cut short", truncated, "version 4 block cut short (1000 of 1216 bytes)"},
      {"version 2 cut short", v2, "version 2 record cut short (500 of 1096 bytes)"},
      {"unknown version", v9, "unknown version 9"},
      {"no header, short", std::vector<uint8_t>(100, 7), "too short for the older layout (100 bytes)"},
      {"header only", std::vector<uint8_t>(v4.begin(), v4.begin() + 6), "shorter than its header (6 bytes)"},
      {"empty", {}, "shorter than its header (0 bytes)"},
  };
  // Tracing is switched on so that the refusal text reaches the capturing sink. It is switched
  // back off after the loop so later tests are not affected.
  DebugTraceEnabled = 1;
  for (const Case& c : cases) {
    // A new sink is made for each case, so Contains only sees the text of that case's read.
    qz::debugout::CapturingSink trace;
    WriteBytes(Path("damaged.bin"), c.bytes);
    CameraParameterBlock block;
    std::memset(&block, 0x3C, sizeof(block));
    const CameraParameterBlock before = block;
    EXPECT_EQ(builder.ReadParameterFile(Path("damaged.bin"), &block, t1.data(), t2.data(), t3.data()), -1) << c.name;
    EXPECT_EQ(std::memcmp(&block, &before, sizeof(block)), 0) << c.name;
    EXPECT_EQ(t1[0], 0x1111) << c.name;
    EXPECT_TRUE(trace.Contains("parameter file " + Path("damaged.bin") + " refused: ")) << c.name;
    EXPECT_TRUE(trace.Contains(c.reason)) << c.name;
    // The caller gets the reason too, to tell the user.
    std::string why;
    // Null tables are accepted on this call, and the refusal reason is still the same.
    EXPECT_EQ(builder.ReadParameterFile(Path("damaged.bin"), &block, nullptr, nullptr, nullptr, &why), -1);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  DebugTraceEnabled = 0;
  CameraParameterBlock block{};
  std::string why = "stale";
  // A file that does not exist gives -23 rather than -1, and the reason is cleared from "stale" to
  // empty.
  EXPECT_EQ(builder.ReadParameterFile(Path("missing.bin"), &block, nullptr, nullptr, nullptr, &why), -23);
  EXPECT_EQ(why, "");  // a missing file is no refusal
  // A null block is refused with -1.
  EXPECT_EQ(builder.ReadParameterFile(Path("v.bin"), nullptr, nullptr, nullptr, nullptr), -1);
}

// What is not a regular file cannot be opened as one, and a named pipe nobody writes
// to does not hold the camera's open.
TEST_F(ParameterFiles, ANamedPipeOrAFolderIsNotOpened) {
  // The pipe and the folder both carry a .bin name, so only their file type can stop the read.
  ASSERT_EQ(::mkfifo(Path("fifo.bin").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.bin"));
  const struct {
    const char* name;
    const char* why;
  } cases[] = {{"fifo.bin", "it is not a regular file (a pipe, device or socket)"},
               {"folder.bin", "it is a folder, not a file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraParameterBlock block;
    std::memset(&block, 0x3C, sizeof(block));
    const CameraParameterBlock before = block;
    int status = 0;
    std::string why;
    EXPECT_TRUE(qzt::ReturnsWithoutAWriter(Path("fifo.bin"), [&] {
      status = builder.ReadParameterFile(Path(c.name), &block, t1.data(), t2.data(), t3.data(), &why);
    }));
    // Both non-regular paths return -23, the same code as a file that does not exist, but each
    // comes with its own reason.
    EXPECT_EQ(status, -23);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(std::memcmp(&block, &before, sizeof(block)), 0);
  }
}

// Each row gives the file values followed by the expected values. For example, the packet size
// goes 1502 to 1500, 9100 to 9000 and 100 to 1500. A delay of 1500 becomes 1000 while 999 stays.
// Mains 0 and 3 become 1, and a channel mask of 0 becomes -1. The ring mode is always 0, dead
// pixel 7 becomes 1, and WDR 9 becomes 0.
TEST_F(ParameterFiles, NormalisedAfterEveryRead) {
  struct Case {
    uint32_t packetSize, packetDelay;
    int32_t mains, channelMask, ringMode;
    uint8_t deadPixel, wdr;
    uint32_t wantPacket, wantDelay;
    int32_t wantMains, wantMask;
    uint8_t wantDeadPixel, wantWdr;
  } cases[] = {
      {1502, 0, 1, 3, 0, 0, 1, 1500, 0, 1, 3, 0, 1},
      {9100, 1500, 2, 0, 5, 1, 0, 9000, 1000, 2, -1, 1, 0},
      {3000, 999, 3, -1, 0, 7, 9, 3000, 999, 1, -1, 1, 0},
      {100, 0, 0, 1, 0, 0, 0, 1500, 0, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> v4(1216, 0);
    Put32(v4, 0, 0xAB673EF1u);
    Put32(v4, 4, 4);
    Put32(v4, 956, c.packetSize);
    Put32(v4, 964, c.packetDelay);
    Put32(v4, 568 + 60, static_cast<uint32_t>(c.mains));
    Put32(v4, 968, static_cast<uint32_t>(c.channelMask));
    Put32(v4, 960, static_cast<uint32_t>(c.ringMode));
    v4[568 + 236] = c.deadPixel;
    v4[568 + 237] = c.wdr;
    WriteBytes(Path("n.bin"), v4);
    CameraParameterBlock block{};
    // Null tables let the block be read without any table being taken.
    ASSERT_EQ(builder.ReadParameterFile(Path("n.bin"), &block, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(block.mPacketSize, c.wantPacket) << c.packetSize;
    EXPECT_EQ(block.mPacketDelay, c.wantDelay) << c.packetSize;
    EXPECT_EQ(block.mImage.mMainsFrequency, c.wantMains) << c.packetSize;
    EXPECT_EQ(block.mChannelMask, c.wantMask) << c.packetSize;
    EXPECT_EQ(block.mFrameRingMode, 0) << c.packetSize;
    EXPECT_EQ(block.mImage.mDeadPixel, c.wantDeadPixel) << c.packetSize;
    EXPECT_EQ(block.mImage.mWdr, c.wantWdr) << c.packetSize;
  }
}

TEST_F(ParameterFiles, PartialTablesAreNotTaken) {
  // The file holds the block, one whole table and 100 bytes of the next. Only the whole table is
  // taken, so t2 keeps 0x2222 even at index 10, whose two bytes lie inside that 100-byte fragment.
  std::vector<uint8_t> f(1216 + 8192 + 100, 0);
  Put32(f, 0, 0xAB673EF1u);
  Put32(f, 4, 4);
  for (size_t i = 1216; i < f.size(); ++i) f[i] = 0x09;
  WriteBytes(Path("partial.bin"), f);
  CameraParameterBlock block{};
  ASSERT_EQ(builder.ReadParameterFile(Path("partial.bin"), &block, t1.data(), t2.data(), t3.data()), 0);
  EXPECT_EQ(t1[0], 0x0909);
  EXPECT_EQ(t2[0], 0x2222);
  EXPECT_EQ(t2[10], 0x2222);
}

// Makes every write after the first `allowed` bytes fail as a full disk does.
long FullDiskWrite(int /*fd*/, const void* /*data*/, unsigned long /*bytes*/) {
  // Fails at once with ENOSPC, so not even the first byte of the replacement is written.
  errno = ENOSPC;
  return -1;
}
// Writes at most 4096 bytes per call, so the builder has to handle short writes. Once 5000 bytes
// are counted, the next call fails with ENOSPC. For example, two calls of 4096 bring the count to
// 8192 and the third call fails. The counter then resets, so a later save starts counting from
// zero.
long ShortThenFullWrite(int fd, const void* data, unsigned long bytes) {
  static thread_local unsigned long written = 0;
  if (written >= 5000) {
    written = 0;
    errno = ENOSPC;
    return -1;
  }
  const unsigned long n = bytes < 4096 ? bytes : 4096;
  written += n;
  return ::write(fd, data, n);
}

// The first save makes the good file. Each hook then makes a changed save fail, and the old bytes
// must still be there.
TEST_F(ParameterFiles, AFailedWriteKeepsTheOldFile) {
  const DeviceInfo info = Info("QZ-178", "Bench", "A1");
  CameraParameterBlock block{};
  block.mImage.mAeTarget = 111;
  ASSERT_EQ(builder.SaveParameterGroup(home.Path(), &block, 0, 1, info, t1.data(), t2.data(), t3.data()), 0);
  const std::string path = builder.MakeParameterFileName(home.Path(), 0, 1, info);
  const std::vector<uint8_t> old = ReadFile(path);
  // 25792 is the 1216-byte block plus three 8192-byte tables.
  ASSERT_EQ(old.size(), 25792u);

  for (ParameterFileWriteFn hook : {&FullDiskWrite, &ShortThenFullWrite}) {
    SetParameterFileWriteHook(hook);
    block.mImage.mAeTarget = 222;
    EXPECT_EQ(builder.SaveParameterGroup(home.Path(), &block, 0, 1, info, t1.data(), t2.data(), t3.data()), -1);
    // The hook is removed before reading back, so the check itself uses ordinary writes.
    SetParameterFileWriteHook(nullptr);
    EXPECT_EQ(ReadFile(path), old);
  }
  // No temporary file is left behind.
  size_t files = 0;
  // Only the one parameter file may remain; any temporary file from the failed saves must be gone.
  for (const auto& entry : fs::directory_iterator(home.Path())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

TEST_F(ParameterFiles, NoFolderMeansNoFile) {
  const DeviceInfo info = Info("QZROOTTEST", "B", "S");
  CameraParameterBlock block{};
  // An empty folder is refused, with -1 on save and -23 on load, instead of writing a name that
  // begins with "/".
  EXPECT_EQ(builder.SaveParameterGroup("", &block, 0, 0, info, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(builder.LoadParameterGroup(0, 0, info, "", &block, nullptr, nullptr, nullptr), -23);
  // With key mode 0 and group 0 the name would be the model plus "_Cfg_A.bin", so an empty folder
  // would have put it at the root.
  EXPECT_FALSE(fs::exists("/QZROOTTEST_Cfg_A.bin"));
  // A folder that does not exist cannot take a file either.
  EXPECT_EQ(builder.SaveParameterGroup(home.Path() + "/missing", &block, 0, 0, info, nullptr, nullptr, nullptr), -1);
  // A block without tables is 1216 bytes.
  ASSERT_EQ(builder.SaveParameterGroup(home.Path(), &block, 0, 0, info, nullptr, nullptr, nullptr), 0);
  // Null tables are simply left out, so the file is the 1216-byte block alone.
  EXPECT_EQ(fs::file_size(builder.MakeParameterFileName(home.Path(), 0, 0, info)), 1216u);
}

}  // namespace
