// The stored FPGA images: which image a camera gets, which versions count as
// current, and the images built into the program (each inflates, with our zlib and
// with Python's, to exactly its table size and is the placeholder of its name).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "camera/usb/fpga_embedded_images.h"
#include "camera/usb/fpga_image_store.h"
#include "camera/usb/fpga_image_table.h"
#include "sim/usb/fpga_placeholder.h"
#include "tests/fixtures/scoped_temp_dir.h"

using qz::usb::FpgaImagePurpose;

namespace {

// Turns the table lookup into a string so every row can be checked with EXPECT_STREQ, with "none"
// standing for a null result; a lookup that finds no image then prints readably in the failure
// message.
const char* KeyOf(FpgaImagePurpose purpose, DeviceModelCode model, SensorTypeCode sensor) {
  const qz::usb::FpgaImageInfo* image = qz::usb::SelectFpgaImage(purpose, model, sensor);
  return image != nullptr ? image->key : "none";
}

// Each row gives purpose, model and sensor and the key the table must pick. The rows sit on range
// edges: for model 100, sensors 24 and 27 both give model100_s24_27, while 36 and 40 fall through
// to model100_other. Model 7 picks by purpose alone: the configuration port gives stage 1 and
// flash gives stage 2. Models 1, 2, 101 and 109 share "default", and 107/40, 108/30, 110/3 and
// 111/17 get no image.
TEST(FpgaImageTable, Selection) {
  using P = FpgaImagePurpose;
  // key is the expected image key, or "none" when no image is to be selected.
  struct Case {
    P purpose;
    DeviceModelCode model;
    SensorTypeCode sensor;
    const char* key;
  };
  const Case cases[] = {
      {P::kConfigPort, 3, 1, "model3"},
      {P::kConfigPort, 6, 99, "model6"},
      {P::kConfigPort, 7, 5, "model7_stage1"},
      {P::kConfigFlash, 7, 5, "model7_stage2"},
      {P::kConfigFlash, 100, 22, "none"},
      {P::kConfigPort, 100, 23, "model100_s22_23"},
      {P::kConfigPort, 100, 24, "model100_s24_27"},
      {P::kConfigPort, 100, 27, "model100_s24_27"},
      {P::kConfigPort, 100, 29, "model100_s28_29"},
      {P::kConfigPort, 100, 31, "model100_s30_31"},
      {P::kConfigPort, 100, 35, "model100_s32_35"},
      {P::kConfigPort, 100, 47, "model100_s46_47"},
      {P::kConfigPort, 100, 57, "model100_s57"},
      {P::kConfigPort, 100, 58, "model100_s58"},
      {P::kConfigPort, 100, 36, "model100_other"},
      {P::kConfigPort, 100, 40, "model100_other"},
      {P::kConfigPort, 102, 1, "model102"},
      {P::kConfigPort, 105, 1, "model105"},
      {P::kConfigPort, 106, 37, "model106_s14_37"},
      {P::kConfigPort, 106, 41, "model106_s40_41"},
      {P::kConfigPort, 106, 55, "model106_s55_56"},
      {P::kConfigPort, 106, 19, "model106_other"},
      {P::kConfigPort, 107, 38, "model107_s38"},
      {P::kConfigPort, 107, 39, "model107_s39"},
      {P::kConfigPort, 107, 40, "none"},
      {P::kCommandPort, 108, 9, "model108_s8_9"},
      {P::kCommandPort, 108, 14, "model108_s14_37"},
      {P::kCommandPort, 108, 30, "none"},
      {P::kConfigPort, 110, 8, "model110_s8_9"},
      {P::kConfigPort, 110, 21, "model110_s17_21"},
      {P::kConfigPort, 110, 20, "model110_s19_20"},
      {P::kConfigPort, 110, 22, "model110_s22_23"},
      {P::kConfigPort, 110, 30, "model110_s30_31"},
      {P::kConfigPort, 110, 34, "model110_s32_35"},
      {P::kConfigPort, 110, 69, "model110_s40_41_68_69"},
      {P::kConfigPort, 110, 46, "model110_s46_47"},
      {P::kConfigPort, 110, 54, "model110_s53_54"},
      {P::kConfigPort, 110, 59, "model110_s57_59"},
      {P::kConfigPort, 110, 58, "model110_111_s58"},
      {P::kConfigPort, 111, 58, "model110_111_s58"},
      {P::kConfigPort, 110, 67, "model110_s67"},
      {P::kConfigPort, 110, 71, "model110_s71_72"},
      {P::kConfigPort, 110, 3, "none"},
      {P::kConfigPort, 110, 68, "model110_s40_41_68_69"},
      {P::kConfigPort, 111, 57, "model111_s57_59"},
      {P::kConfigPort, 111, 73, "model111_s73"},
      {P::kConfigPort, 111, 17, "none"},
      {P::kConfigPort, 1, 5, "default"},
      {P::kConfigPort, 2, 5, "default"},
      {P::kConfigPort, 101, 22, "default"},
      {P::kConfigPort, 109, 22, "default"},
      {P::kConfigPort, 4, 200, "model4"},
  };
  for (const Case& k : cases) {
    // The streamed model/sensor pair tells which row failed, since all rows run in one test.
    EXPECT_STREQ(KeyOf(k.purpose, k.model, k.sensor), k.key) << k.model << "/" << k.sensor;
  }
  using qz::usb::FpgaLoadPath;
  // Model 108 alone loads a first stage; 8, 9, 300, 303 and 306 only compare versions and are
  // never sent data; the rest, model 7 included, go through the configuration port.
  EXPECT_EQ(qz::usb::FpgaLoadPathFor(108), FpgaLoadPath::kFirstStage);
  for (DeviceModelCode m : {8, 9, 300, 303, 306}) EXPECT_EQ(qz::usb::FpgaLoadPathFor(m), FpgaLoadPath::kCompareOnly);
  for (DeviceModelCode m : {1, 7, 100, 107, 109, 110, 111, 307}) {
    EXPECT_EQ(qz::usb::FpgaLoadPathFor(m), FpgaLoadPath::kConfigPort) << m;
  }
}

// Whether a running design version counts as current for a model and sensor. For example, model 3
// takes 0x1207 but not 0x1206, and 100/22 takes 0x1301 but not 0x1305. The rows for 101, 109 and
// 108 are false for the versions tried.
TEST(FpgaImageTable, AcceptedVersions) {
  struct Case {
    DeviceModelCode model;
    SensorTypeCode sensor;
    uint16_t version;
    bool accepted;
  };
  const Case cases[] = {
      {1, 9, 0x1207, true},    {3, 9, 0x1207, true},   {3, 9, 0x1206, false}, {4, 9, 0x1407, true},
      {5, 9, 0x1504, true},    {6, 9, 0x1305, true},   {7, 9, 0x120A, true},  {7, 9, 0x1207, false},
      {100, 22, 0x1301, true}, {100, 23, 0x1306, true}, {100, 22, 0x1305, false},
      {100, 24, 0x1305, true}, {100, 35, 0x1306, true}, {100, 46, 0x1305, true}, {100, 58, 0x1305, true},
      {100, 36, 0x1305, false}, {100, 40, 0x1306, true}, {100, 40, 0x1305, false},
      {102, 1, 0x1302, true},  {103, 1, 0x1305, true},  {104, 1, 0x1301, true}, {105, 1, 0x1304, true},
      {106, 14, 0x1300, true}, {106, 20, 0x1300, true}, {106, 40, 0x1303, true}, {106, 56, 0x1301, true},
      {106, 30, 0x1300, false}, {107, 38, 0x1205, true}, {107, 38, 0x1204, false}, {107, 39, 0x1204, true},
      {110, 3, 0x2300, true},  {110, 21, 0x2300, true}, {110, 24, 0x2300, false}, {110, 69, 0x2300, true},
      {110, 70, 0x2300, false}, {110, 72, 0x2300, true}, {111, 73, 0x2300, true}, {111, 58, 0x2300, false},
      {8, 1, 0x2201, true},    {303, 1, 0x2201, true},  {306, 1, 0x2200, false},
      {101, 22, 0x1207, false}, {109, 22, 0x1306, false}, {108, 8, 0x2201, false},
  };
  for (const Case& k : cases) {
    // The version is streamed in hex so the failure reads like the table, e.g. "107/38 0x1204".
    EXPECT_EQ(qz::usb::FpgaVersionAccepted(k.model, k.sensor, k.version), k.accepted)
        << k.model << "/" << k.sensor << " 0x" << std::hex << k.version;
  }
  EXPECT_FALSE(qz::usb::FpgaVersionAccepted(106, 30, 0));  // "no version" never matches
}

TEST(FpgaImageTable, KeysAreFileNamesAndUnique) {
  std::set<std::string> keys;
  // Pins the table at 43 images, so adding or removing one means updating this test as well as the
  // loop's checks.
  ASSERT_EQ(qz::usb::FpgaImages().size(), 43u);
  for (const auto& image : qz::usb::FpgaImages()) {
    EXPECT_TRUE(qz::usb::ValidFpgaImageKey(image.key)) << image.key;
    // set::insert returns false in .second when the key is already there, so a repeated key fails
    // here.
    EXPECT_TRUE(keys.insert(image.key).second) << image.key;
    EXPECT_LT(image.inflatedBytes, qz::usb::kFpgaInflateLimit) << image.key;
  }
  // Empty keys, path parts, capitals, an extension and spaces are all rejected, because a key
  // becomes a file name in the image folder.
  for (const char* bad : {"", "../default", "a/b", "Default", "x.zlib", "a b"}) {
    EXPECT_FALSE(qz::usb::ValidFpgaImageKey(bad)) << bad;
  }
  EXPECT_FALSE(qz::usb::ValidFpgaImageKey(nullptr));
}

// For every image, the embedded data must inflate without error to exactly the table's size. It
// must also carry a placeholder header that names the same key and size, with its body unaltered.
TEST(EmbeddedFpgaImages, InflateToTheirPlaceholders) {
  for (const auto& image : qz::usb::FpgaImages()) {
    SCOPED_TRACE(image.key);
    std::vector<uint8_t> design;
    ASSERT_EQ(qz::usb::InflateFpgaImage(image, &design), 0);
    ASSERT_EQ(design.size(), image.inflatedBytes);
    qzsim::PlaceholderImageInfo info;
    ASSERT_TRUE(qzsim::ParsePlaceholderHeader(design.data(), design.size(), &info));
    EXPECT_EQ(info.key, image.key);
    EXPECT_EQ(info.bytes, image.inflatedBytes);
    EXPECT_TRUE(qzsim::PlaceholderBodyIntact(design.data(), design.size(), info));
  }
  // The kNone entry has no embedded bytes, so looking it up gives a null pointer.
  EXPECT_EQ(qz::usb::EmbeddedFpgaImageData(qz::usb::FpgaImage::kNone).data, nullptr);
}

// An independent inflater: Python's zlib must give every built-in image exactly the
// table's size.
TEST(EmbeddedFpgaImages, PythonZlibInflatesEachToItsTableSize) {
  // std::system returns nonzero when python3 is absent or cannot import zlib, and the test is then
  // skipped rather than failed.
  if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 with zlib missing";
  // The images in a folder of their own, the script beside them in another.
  qzt::ScopedTempDir images("qzcam-fpga-py");
  // The script decompresses every file it lists in the images folder, so inflate.py must live
  // elsewhere or it would be read as an image.
  qzt::ScopedTempDir scripts("qzcam-fpga-py");
  ASSERT_TRUE(images.Ok() && scripts.Ok());
  const std::string& dir = images.Path();
  std::map<std::string, uint32_t> expected;
  for (const auto& image : qz::usb::FpgaImages()) {
    const auto embedded = qz::usb::EmbeddedFpgaImageData(image.id);
    ASSERT_NE(embedded.data, nullptr) << image.key;
    // Each file is named key plus ".zlib"; the script's n[:-5] strips those five characters back
    // off, so "model3.zlib" is reported as "model3".
    std::ofstream(dir + "/" + image.key + ".zlib", std::ios::binary)
        .write(reinterpret_cast<const char*>(embedded.data), static_cast<std::streamsize>(embedded.size));
    expected[image.key] = image.inflatedBytes;
  }
  // For each file the script prints its name, its inflated length and bytes 16 to 56 of the
  // inflated data with trailing NULs removed. That field is the key the placeholder header
  // records.
  const std::string script =
      "import sys, os, zlib\n"
      "d = sys.argv[1]\n"
      "for n in sorted(os.listdir(d)):\n"
      "    raw = zlib.decompress(open(os.path.join(d, n), 'rb').read())\n"
      "    print(n[:-5], len(raw), raw[16:56].rstrip(b'\\0').decode())\n";
  const std::string scriptPath = scripts.File("inflate.py");
  std::ofstream(scriptPath) << script;
  // stderr is merged into the pipe, so a Python traceback arrives as lines that fail the
  // three-field parse and are reported below.
  FILE* pipe = popen(("python3 " + scriptPath + " " + dir + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::map<std::string, uint32_t> got;
  char line[256];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    // Buffers of 64 with a %63s width leave room for the terminating NUL.
    char name[64] = {}, key[64] = {};
    unsigned size = 0;
    if (std::sscanf(line, "%63s %u %63s", name, &size, key) == 3) {
      got[name] = size;
      EXPECT_STREQ(name, key) << "the image's own header names another image";
    } else {
      ADD_FAILURE() << "python: " << line;
    }
  }
  // A script that raised exits nonzero, which shows up here even if some lines parsed.
  EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0);
  // Comparing whole maps catches a missing or extra image as well as a wrong size.
  EXPECT_EQ(got, expected);
}

}  // namespace
