// Where FPGA images come from: the built-in placeholders, or replacement files in
// the folder of QZCAM_FPGA_IMAGE_DIR (absolute paths only, files by image key).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera/usb/fpga_embedded_images.h"
#include "camera/usb/fpga_image_store.h"
#include "camera/usb/fpga_image_table.h"
#include "platform/debugout/user_notice.h"
#include "platform/strings/string_table.h"
#include "tests/fixtures/fifo_reader_guard.h"
#include "tests/fixtures/scoped_temp_dir.h"

using qz::usb::FpgaImage;
using qz::usb::FpgaImageInfoOf;

namespace {

// Null and empty mean no folder; an absolute path is kept as given, with a trailing slash or a
// name merely starting with "..", while relative paths, "~" and any ".." step are refused.
TEST(FpgaImageFolderSetting, OnlyAbsolutePathsWithoutParentSteps) {
  struct Case {
    const char* value;
    bool ok;
    const char* folder;
  };
  const Case cases[] = {
      {nullptr, true, ""},
      {"", true, ""},
      {"/opt/fpga", true, "/opt/fpga"},
      {"/opt/fpga/", true, "/opt/fpga/"},
      {"/opt/..x/fpga", true, "/opt/..x/fpga"},
      {"fpga", false, ""},
      {".", false, ""},
      {"./fpga", false, ""},
      {"~/fpga", false, ""},
      {"/opt/../etc", false, ""},
      {"/opt/fpga/..", false, ""},
  };
  for (const Case& k : cases) {
    // Starting from "stale" shows the folder is overwritten in every case, refused ones included.
    std::string folder = "stale";
    EXPECT_EQ(qz::usb::FpgaImageFolderFromSetting(k.value, &folder), k.ok) << (k.value ? k.value : "null");
    EXPECT_EQ(folder, k.folder) << (k.value ? k.value : "null");
  }
}

// Each test gets a fresh folder from mkdtemp; TearDown clears the folder setting and deletes the
// folder, so no test sees another's files or setting.
class FpgaImageStore : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = qzt::TempPattern("qzcam_fpga_store");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    unsetenv(qz::usb::kFpgaImageDirSetting);
    std::filesystem::remove_all(dir_);
  }
  // Overwrites any folder setting already in the environment.
  void UseFolder(const std::string& value) { setenv(qz::usb::kFpgaImageDirSetting, value.c_str(), 1); }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Compresses into a compressBound-sized buffer, then trims it to the length compress reports.
  static std::vector<uint8_t> Packed(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
  }
  static std::vector<uint8_t> Embedded(FpgaImage image) {
    const auto e = qz::usb::EmbeddedFpgaImageData(image);
    return {e.data, e.data + e.size};
  }
  std::string dir_;
};

// A replacement file takes the place of only the image it is named for.
TEST_F(FpgaImageStore, ReplacementFileWinsOverTheBuiltInImage) {
  const auto& info = FpgaImageInfoOf(FpgaImage::kModel102);
  const std::vector<uint8_t> design(5000, 0x5A);
  Put("model102.zlib", Packed(design));
  UseFolder(dir_);
  std::vector<uint8_t> out;
  ASSERT_EQ(qz::usb::InflateFpgaImage(info, &out), 0);
  EXPECT_EQ(out, design);
  // Images without a file keep the built-in one.
  std::vector<uint8_t> packed;
  ASSERT_EQ(qz::usb::ReadCompressedFpgaImage(FpgaImageInfoOf(FpgaImage::kModel103), &packed), 0);
  EXPECT_EQ(packed, Embedded(FpgaImage::kModel103));
  // Without the setting, the built-in image.
  unsetenv(qz::usb::kFpgaImageDirSetting);
  ASSERT_EQ(qz::usb::ReadCompressedFpgaImage(info, &packed), 0);
  EXPECT_EQ(packed, Embedded(FpgaImage::kModel102));
}

TEST_F(FpgaImageStore, BadSettingsAndFilesGiveNoImage) {
  const auto& info = FpgaImageInfoOf(FpgaImage::kModel102);
  std::vector<uint8_t> out;
  {
    SCOPED_TRACE("a relative folder is refused, not looked up in the current directory");
    // The working directory is the folder holding the file, so a lookup relative to it would
    // succeed if the relative setting were accepted.
    std::filesystem::current_path(dir_);
    Put("model102.zlib", Packed(std::vector<uint8_t>(100, 1)));
    UseFolder(".");
    EXPECT_EQ(qz::usb::InflateFpgaImage(info, &out), -59);
    UseFolder(std::filesystem::path(dir_).filename().string());
    EXPECT_EQ(qz::usb::InflateFpgaImage(info, &out), -59);
    EXPECT_TRUE(out.empty());
  }
  UseFolder(dir_);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  // One byte more than 1 MiB once inflated.
  std::vector<uint8_t> tooLargeDesign((1u << 20) + 1, 0);
  const std::vector<uint8_t> builtIn = Embedded(FpgaImage::kModel102);
  const Case cases[] = {
      {"not a zlib stream", {1, 2, 3, 4}},
      {"a truncated stream", std::vector<uint8_t>(builtIn.begin(), builtIn.begin() + 200)},
      {"inflates beyond 1 MiB", Packed(tooLargeDesign)},
      {"an empty file", {}},
      {"a file beyond the size limit", std::vector<uint8_t>(qz::usb::kFpgaImageFileLimit + 1, 0x78)},
  };
  const std::string file = dir_ + "/model102.zlib";
  // Each refusal is told to the user once, naming the file.
  auto toldOnce = [&](const qz::notice::CapturingNotices& notices) {
    const auto texts = notices.Texts();
    return texts.size() == 1 && texts[0].find(file) != std::string::npos;
  };
  for (const Case& k : cases) {
    qz::notice::CapturingNotices notices;
    Put("model102.zlib", k.file);
    // The second call also fails but must not add a second notice.
    EXPECT_EQ(qz::usb::InflateFpgaImage(info, &out), -59) << k.what;
    EXPECT_EQ(qz::usb::InflateFpgaImage(info, &out), -59) << k.what;
    EXPECT_TRUE(out.empty()) << k.what;
    EXPECT_TRUE(toldOnce(notices)) << k.what;
  }
  {
    SCOPED_TRACE("a folder in the file's place");
    qz::notice::CapturingNotices notices;
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(qz::usb::InflateFpgaImage(info, &out), -59);
    EXPECT_TRUE(toldOnce(notices));
    std::filesystem::remove(file);
  }
  // A named pipe, or a link to a device that never ends, is refused at once.
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each target is linked as the file; ReturnsWithoutAWriter checks that the call returns even
  // though nothing ever writes to the pipe.
  for (const std::string& target : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    SCOPED_TRACE(target);
    qz::notice::CapturingNotices notices;
    std::filesystem::remove(file);
    std::filesystem::create_symlink(target, file);
    int status = 0;
    ASSERT_TRUE(qzt::ReturnsWithoutAWriter(fifo, [&] { status = qz::usb::InflateFpgaImage(info, &out); }));
    EXPECT_EQ(status, -59);
    EXPECT_TRUE(toldOnce(notices));
    EXPECT_NE(notices.Texts().at(0).find("is not a regular file"), std::string::npos);
  }
  {
    SCOPED_TRACE("told in the interface language");
    using qz::strings::Language;
    struct Told {
      Language language;
      std::vector<uint8_t> file;
      // The pattern is already in the target language; FormatString puts the file path in for %1.
      const char* pattern;  // %1 the file
    } told[] = {
        {Language::English, {}, "The FPGA image file %1 is empty; a camera that needs it cannot be opened."},
        {Language::SimplifiedChinese, {}, "FPGA 映像文件 %1 是空文件；需要它的相机无法打开。"},
        {Language::English, {1, 2, 3, 4},
         "The FPGA image file %1 does not inflate to an FPGA image of at most 1 MiB; a camera that needs it cannot "
         "be opened."},
        {Language::SimplifiedChinese, {1, 2, 3, 4}, "FPGA 映像文件 %1 无法解压为不超过 1 MiB 的 FPGA 映像；需要它的相机无法打开。"},
        {Language::SimplifiedChinese, std::vector<uint8_t>(qz::usb::kFpgaImageFileLimit + 1, 0x78),
         "FPGA 映像文件 %1 太大；需要它的相机无法打开。"},
    };
    for (const Told& t : told) {
      SCOPED_TRACE(t.pattern);
      qz::notice::CapturingNotices notices;
      std::filesystem::remove(file);
      Put("model102.zlib", t.file);
      // The language is reset right after the call, so the rest of the test runs in the default
      // language.
      qz::strings::SetLanguage(t.language);
      EXPECT_EQ(qz::usb::InflateFpgaImage(info, &out), -59);
      qz::strings::ResetLanguage();
      EXPECT_EQ(notices.Texts(), std::vector<std::string>{qz::strings::FormatString(t.pattern, {file})});
    }
  }
  {
    SCOPED_TRACE("an unreadable file");
    std::filesystem::remove_all(dir_ + "/model103.zlib");
    Put("model103.zlib", Packed(std::vector<uint8_t>(100, 1)));
    chmod((dir_ + "/model103.zlib").c_str(), 0);
    // chmod 0 does not stop the superuser from reading, so the check runs only for other users.
    if (geteuid() != 0) {
      EXPECT_EQ(qz::usb::InflateFpgaImage(FpgaImageInfoOf(FpgaImage::kModel103), &out), -59);
    }
  }
}

}  // namespace
