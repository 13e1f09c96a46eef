/*
 * Checks the BMP, PNG, JPEG and raw snapshot writers by writing small images of each handled media
 * type and reading them back with Python's imaging library, pngcheck and jpeginfo, then checks the
 * refusal codes for bad input, a missing folder and a write cut short by a file size limit. Each
 * test runs in a fresh temporary folder made in SetUp and removed in TearDown. FilesInDir counts
 * what is left there, so a failed write can be shown to leave no file behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "camera/media_types.h"
#include "control/bmp_writer.h"
#include "control/jpeg_writer.h"
#include "control/png_writer.h"
#include "control/raw_writer.h"
#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

using qz::testing::RunTool;
using qz::testing::ShellQuote;

// Filled from the reader's two printed lines: format, mode and size first, then every pixel byte
// as hex.
struct Decoded {
  std::string format, mode;
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
};

// What Python's imaging library reads from the file.
Decoded DecodeWithPil(const std::string& path) {
  // Standard error is merged into the output, so if the reader fails, its error text lands in
  // these fields and the comparisons fail rather than pass.
  auto r = RunTool(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); im.load(); "
      "print(im.format, im.mode, im.size[0], im.size[1]); print(im.tobytes().hex())\" " +
      ShellQuote(path) + " 2>&1");
  Decoded d;
  std::istringstream in(r.out);
  std::string hex;
  in >> d.format >> d.mode >> d.width >> d.height >> hex;
  // Two hex digits make one byte; an odd trailing digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) d.bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return d;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class SnapshotWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = qzt::TempPattern("qzsnap");
    // mkdtemp makes the folder and writes its name into the template in place, so every test
    // starts with a new, empty folder.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  size_t FilesInDir() const {
    size_t n = 0;
    // Counts every entry, not only regular files.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
  std::string dir_;
};

// A 5 x 3 image (odd width, so BMP rows need padding) of each handled type and
// the grey or red-green-blue samples every file must show.
struct TypeCase {
  uint32_t mediaType;
  std::vector<uint8_t> image;
  std::string pilMode;
  std::vector<uint8_t> expected;  // grey or RGB samples, top row first
};

std::vector<TypeCase> TypeCases() {
  // 15 pixels, 5 wide by 3 high.
  const int n = 15;
  std::vector<TypeCase> cases;
  TypeCase mono8{CAMERA_MEDIA_TYPE_MONO8, {}, "L", {}};
  TypeCase mono12{CAMERA_MEDIA_TYPE_MONO12, {}, "L", {}};
  TypeCase rgb{CAMERA_MEDIA_TYPE_RGB8, {}, "RGB", {}};
  TypeCase bgr{CAMERA_MEDIA_TYPE_BGR8, {}, "RGB", {}};
  TypeCase rgba{CAMERA_MEDIA_TYPE_RGBA8, {}, "RGB", {}};
  TypeCase bgra{CAMERA_MEDIA_TYPE_BGRA8, {}, "RGB", {}};
  for (int i = 0; i < n; ++i) {
    // For example, pixel 0 is r=10, g=200, b=0 and pixel 14 is r=234, g=74, b=42.
    const uint8_t r = static_cast<uint8_t>(10 + i * 16), g = static_cast<uint8_t>(200 - i * 9),
                  b = static_cast<uint8_t>(i * 3);
    mono8.image.push_back(r);
    mono8.expected.push_back(r);
    // 0x0ABC-style samples: the top 8 of 12 bits; pixel 14 carries more than
    // 12 bits and is clamped.
    const uint16_t v12 = i == 14 ? 0xFFFF : static_cast<uint16_t>(0x0A0C + i * 0x10 + 0xB0);
    // Low byte first. Pixel 1 is 0x0ACC and should show as 0xAC.
    mono12.image.push_back(static_cast<uint8_t>(v12));
    mono12.image.push_back(static_cast<uint8_t>(v12 >> 8));
    mono12.expected.push_back(i == 14 ? 255 : static_cast<uint8_t>(v12 >> 4));
    rgb.image.insert(rgb.image.end(), {r, g, b});
    bgr.image.insert(bgr.image.end(), {b, g, r});
    // The alpha of 77 is not in the expected samples, so every writer must drop it.
    rgba.image.insert(rgba.image.end(), {r, g, b, 77});
    bgra.image.insert(bgra.image.end(), {b, g, r, 77});
    for (auto* c : {&rgb, &bgr, &rgba, &bgra}) c->expected.insert(c->expected.end(), {r, g, b});
  }
  EXPECT_EQ(mono12.expected[0], 0xAB);  // 0x0ABC becomes 0xAB
  return {mono8, mono12, rgb, bgr, rgba, bgra};
}

TEST_F(SnapshotWriters, BmpOfEveryTypeDecodesToTheImageWithPaddedRowsTopDown) {
  for (const auto& c : TypeCases()) {
    SCOPED_TRACE(c.mediaType);
    const std::string path = dir_ + "/s.bmp";
    ASSERT_EQ(WriteBmpFile(c.image.data(), path, 5, 3, c.mediaType), 0);
    Decoded d = DecodeWithPil(path);
    EXPECT_EQ(d.format, "BMP");
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 3);
    // An 8-bit file has a grey palette (P or L in the reader); compare as grey/RGB.
    auto grey = RunTool("/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('" +
                        c.pilMode + "'); print(im.tobytes().hex())\" " + ShellQuote(path));
    std::string expectHex;
    char buf[3];
    for (uint8_t v : c.expected) {
      std::snprintf(buf, sizeof buf, "%02x", v);
      expectHex += buf;
    }
    EXPECT_EQ(grey.out, expectHex + "\n");

    auto file = ReadFile(path);
    const bool eight = c.pilMode == "L";
    // Bits 16 to 23 of the media type give the bits per pixel: 32 means 4 bytes, anything else 3.
    const uint32_t bpp = eight ? 1 : (c.mediaType >> 16 & 0xFF) == 32 ? 4 : 3;
    // Each row is padded to 4 bytes: 5 grey bytes become 8, 15 RGB bytes become 16 and 20 RGBA
    // bytes stay 20.
    const uint32_t row = (5 * bpp + 3) & ~3u;
    // 1078 is the 54-byte header plus a 256-entry, 4-byte palette.
    const uint32_t offset = eight ? 1078 : 54;
    ASSERT_EQ(file.size(), offset + row * 3);
    EXPECT_EQ(file[10] | file[11] << 8, static_cast<int>(offset));
    int32_t height = 0;
    std::memcpy(&height, &file[22], 4);
    // A negative height marks rows stored top row first.
    EXPECT_EQ(height, -3);
    if (eight) {
      // Entry 200 of the palette starts with 200, as a grey ramp would.
      EXPECT_EQ(file[54 + 4 * 200], 200);  // grey palette
    }
    if (c.mediaType == CAMERA_MEDIA_TYPE_RGB8) {
      // RGB8 input is stored blue first, so the first file byte is the image's third byte.
      EXPECT_EQ(file[54], c.image[2]);  // blue first in the file
      EXPECT_EQ(file[56], c.image[0]);
    }
  }
}

TEST_F(SnapshotWriters, PngOfEveryTypeIsCleanAndHoldsGreyOrRgbSamples) {
  for (const auto& c : TypeCases()) {
    SCOPED_TRACE(c.mediaType);
    const std::string path = dir_ + "/s.png";
    ASSERT_EQ(WritePngImage(c.image.data(), path, 5, 3, c.mediaType), 0);
    EXPECT_EQ(RunTool("pngcheck -q " + ShellQuote(path)).exitCode, 0);
    Decoded d = DecodeWithPil(path);
    EXPECT_EQ(d.format, "PNG");
    EXPECT_EQ(d.mode, c.pilMode);
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.bytes, c.expected);  // BGR8 in comes out red, green, blue
  }
}

TEST_F(SnapshotWriters, JpegOfEveryTypeIsCleanAndCloseToTheImage) {
  for (const auto& c : TypeCases()) {
    SCOPED_TRACE(c.mediaType);
    // Flat blocks survive compression nearly unchanged: repeat each pixel's
    // colour over a 16 x 16 block.
    const int bw = 5 * 16, bh = 3 * 16;
    // Bytes per pixel, since every case holds 15 pixels.
    const size_t inBytes = c.image.size() / 15;
    std::vector<uint8_t> big(static_cast<size_t>(bw) * bh * inBytes);
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x)
        std::memcpy(&big[(static_cast<size_t>(y) * bw + x) * inBytes], &c.image[((y / 16) * 5 + x / 16) * inBytes],
                    inBytes);
    const std::string path = dir_ + "/s.jpg";
    ASSERT_EQ(WriteJpegFile(big.data(), path, bw, bh, c.mediaType), 0);
    EXPECT_EQ(RunTool("jpeginfo -c " + ShellQuote(path) + " | grep -q OK").exitCode, 0);
    Decoded d = DecodeWithPil(path);
    EXPECT_EQ(d.format, "JPEG");
    EXPECT_EQ(d.mode, c.pilMode);
    ASSERT_EQ(d.width, bw);
    ASSERT_EQ(d.height, bh);
    const size_t comps = c.pilMode == "L" ? 1 : 3;
    ASSERT_EQ(d.bytes.size(), static_cast<size_t>(bw) * bh * comps);
    for (int p = 0; p < 15; ++p) {
      // The block centre lies 8 pixels from every edge, away from where neighbouring blocks bleed
      // in.
      const int x = (p % 5) * 16 + 8, y = (p / 5) * 16 + 8;  // block centre
      for (size_t k = 0; k < comps; ++k) {
        EXPECT_NEAR(d.bytes[(static_cast<size_t>(y) * bw + x) * comps + k], c.expected[p * comps + k], 6)
            << "pixel " << p << " sample " << k;
      }
    }
  }
}

TEST_F(SnapshotWriters, UnhandledTypesAndImpossibleSizesAreRefusedBeforeAnyFileIsMade) {
  std::vector<uint8_t> tiny(64, 1);
  const uint32_t bayer = CAMERA_MEDIA_TYPE_BAYGR8;
  // A Bayer type is handled by none of the writers and gives -4 from each.
  EXPECT_EQ(WriteBmpFile(tiny.data(), dir_ + "/a.bmp", 4, 4, bayer), -4);
  EXPECT_EQ(WriteJpegFile(tiny.data(), dir_ + "/a.jpg", 4, 4, bayer), -4);
  EXPECT_EQ(WritePngImage(tiny.data(), dir_ + "/a.png", 4, 4, bayer), -4);
  // Beyond what JPEG can describe: refused without reading the pixels.
  EXPECT_EQ(WriteJpegFile(tiny.data(), dir_ + "/wide.jpg", 70000, 1, CAMERA_MEDIA_TYPE_MONO8), -1);
  EXPECT_EQ(SaveJpegFile(70000, 1, 1, tiny.data(), dir_ + "/wide.jpg"), -1);
  EXPECT_EQ(SaveJpegFile(4, 4, 3, tiny.data(), dir_ + "/cs.jpg"), -1);
  // Null pixels and a zero width both give -6.
  EXPECT_EQ(WriteBmpFile(nullptr, dir_ + "/n.bmp", 4, 4, CAMERA_MEDIA_TYPE_MONO8), -6);
  EXPECT_EQ(WriteBmpFile(tiny.data(), dir_ + "/z.bmp", 0, 4, CAMERA_MEDIA_TYPE_MONO8), -6);
  // 70000 by 70000 at 3 bytes per pixel is refused with -4 before any memory or file is used.
  EXPECT_EQ(WriteBmpFile(tiny.data(), dir_ + "/huge.bmp", 70000, 70000, CAMERA_MEDIA_TYPE_BGR8), -4);
  EXPECT_EQ(write_png_file(4, 4, 1, tiny.data(), dir_ + "/ct.png"), -1);
  // None of the refused calls left a file.
  EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(SnapshotWriters, AMissingFolderGivesEachWritersCodeAndNoFile) {
  std::vector<uint8_t> img(16 * 16 * 3, 9);
  const std::string base = dir_ + "/missing/s";
  // The codes differ by writer: BMP and raw give -13, JPEG and PNG give -1.
  EXPECT_EQ(WriteBmpFile(img.data(), base + ".bmp", 16, 16, CAMERA_MEDIA_TYPE_BGR8), -13);
  EXPECT_EQ(WriteJpegFile(img.data(), base + ".jpg", 16, 16, CAMERA_MEDIA_TYPE_BGR8), -1);
  EXPECT_EQ(WritePngImage(img.data(), base + ".png", 16, 16, CAMERA_MEDIA_TYPE_BGR8), -1);
  EXPECT_EQ(WriteRawFile(img.data(), img.size(), base + ".raw"), -13);
  EXPECT_EQ(FilesInDir(), 0u);
}

// Runs a write in a child whose file size limit stands in for a full disk, so
// the write fails part-way (inside libjpeg and libpng too).
int WriteOnAFullDisk(const std::function<int()>& write, rlim_t limit) {
  // The file size limit and the ignored signal stay in the child, so the test process keeps
  // writing normally.
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{limit, limit};
    // Returns -100 to the parent when the limit cannot be set.
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(100);
    ::_exit(-write());  // the process lives through the library's error
  }
  int status = 0;
  // 999 covers a failed wait and a child killed by a signal.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 999;
  return -WEXITSTATUS(status);
}

TEST_F(SnapshotWriters, AWriteThatFailsPartWayLeavesNoFileAndKeepsAnOlderOne) {
  // A noisy image, so compressed files are far above the limit.
  std::vector<uint8_t> img(256 * 256 * 3);
  uint32_t seed = 1;
  // A fixed linear congruential sequence, using its top byte, so every run writes the same bytes.
  for (auto& v : img) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  struct Case {
    const char* name;
    std::function<int(const std::string&)> write;
    int code;
  };
  const Case cases[] = {
      {"s.bmp", [&](const std::string& p) { return WriteBmpFile(img.data(), p, 256, 256, CAMERA_MEDIA_TYPE_BGR8); }, -13},
      {"s.jpg", [&](const std::string& p) { return WriteJpegFile(img.data(), p, 256, 256, CAMERA_MEDIA_TYPE_BGR8); }, -1},
      {"s.png", [&](const std::string& p) { return WritePngImage(img.data(), p, 256, 256, CAMERA_MEDIA_TYPE_BGR8); }, -1},
      {"s.raw", [&](const std::string& p) { return WriteRawFile(img.data(), img.size(), p); }, -13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + c.name;
    // A 20000-byte limit against 196608 image bytes makes each write fail part-way.
    EXPECT_EQ(WriteOnAFullDisk([&] { return c.write(path); }, 20000), c.code);
    EXPECT_EQ(FilesInDir(), 0u);
    { std::ofstream(path) << "older"; }
    EXPECT_EQ(WriteOnAFullDisk([&] { return c.write(path); }, 20000), c.code);
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{'o', 'l', 'd', 'e', 'r'}));
    EXPECT_EQ(FilesInDir(), 1u);
    // Removed so the next case again starts from an empty folder.
    std::filesystem::remove(path);
  }
}

TEST_F(SnapshotWriters, RawFilesHoldTheBytesUnchanged) {
  // Bytes include 0 and 250, so nothing may be dropped or changed on the way to the file.
  std::vector<uint8_t> img = {1, 2, 3, 250, 0, 7};
  ASSERT_EQ(WriteRawFile(img.data(), img.size(), dir_ + "/r.raw"), 0);
  EXPECT_EQ(ReadFile(dir_ + "/r.raw"), img);
}

}  // namespace
