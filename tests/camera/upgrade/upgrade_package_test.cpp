// Upgrade packages on a camera with a simulated flash: reading and checking the
// package (codes, compatibility, bad files refused before any erase), the scramble,
// where each GigE class writes each element type, markers and progress.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "camera/upgrade/package_reader.h"
#include "camera/upgrade/upgrade_gige_camera.h"
#include "camera/upgrade/upgrade_package.h"
#include "camera/upgrade/upgrade_u3_camera.h"
#include "platform/debugout/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "tests/camera/upgrade/flash_camera.h"
#include "tests/camera/upgrade/package_builder.h"
#include "tests/fixtures/fifo_reader_guard.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

using qzt::FlashCamera;
using qzt::PackageBuilder;
using qzt::PatternBytes;
using qzt::TempFile;

// Every GigE case puts this type in both the package header and the FlashCamera, so the
// camera-type check passes. A package built for any other type, such as 0x1301 in the refusal
// cases, is refused as unsupported.
constexpr uint32_t kGigeType = DEVICE_TYPE_GIGE;
// The FlashCamera reports this sensor and kBoard as its identity. A package must list this exact
// pair: changing either one alone is refused, as the "board not listed" and "sensor not listed"
// cases show.
constexpr int kSensor = 14;
constexpr uint32_t kBoard = 0xAA310003;

// Switches the global trace flag on for one scope. The destructor sets it to 0 rather than back to
// its earlier value, so nesting two of these leaves tracing off.
struct TraceOn {
  TraceOn() { DebugTraceEnabled = 1; }
  ~TraceOn() { DebugTraceEnabled = 0; }
};

// Lists the camera's pair second, after an unrelated entry, so the upgrade has to search the table
// rather than read only its first entry. Total and counts stay unset, so Bytes() derives them from
// the elements added later.
PackageBuilder GigePackage() {
  PackageBuilder p(kGigeType);
  p.Compatible(3, 0xAA000001).Compatible(kSensor, kBoard);
  return p;
}

// Reads four bytes at `at` as a little-endian word; for example, 78 56 34 12 gives 0x12345678. The
// caller must keep at + 4 <= b.size().
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// The temporary file exists only for this call and is removed when RunUpgrade returns. Progress is
// cleared first so that each case sees only its own callbacks. RecordProgress ignores the user
// value 7.
int RunUpgrade(CUpgrade& upgrade, const std::vector<uint8_t>& bytes) {
  TempFile file(bytes);
  qzt::ProgressSeen().clear();
  return upgrade.Upgrade(file.Path(), qzt::RecordProgress, 7);
}

// ---------------------------------------------------------------- the format

TEST(UpgradePackage, ScrambleOfATenBytePayload) {
  // Ten bytes make two whole words and a two-byte tail, so only keys[0] and keys[1] are used. For
  // word 0, 0x40302010 ^ 0x04030201 = 0x44332211, stored as 11 22 33 44. For word 1, 0x44332211 ^
  // 0x80706050 gives 41 42 43 C4. AB CD is a tail and stays as it is.
  const uint32_t keys[4] = {0x04030201, 0x80706050, 0xDEADBEEF, 0x01234567};
  uint8_t payload[10] = {0x10, 0x20, 0x30, 0x40, 0x11, 0x22, 0x33, 0x44, 0xAB, 0xCD};
  const uint8_t expected[10] = {0x11, 0x22, 0x33, 0x44, 0x41, 0x42, 0x43, 0xC4, 0xAB, 0xCD};
  ScramblePayload(payload, sizeof(payload), keys);
  EXPECT_EQ(std::memcmp(payload, expected, sizeof(payload)), 0);
  // XOR with the same keys is its own inverse, so a second pass restores the plain bytes.
  ScramblePayload(payload, sizeof(payload), keys);
  const uint8_t original[10] = {0x10, 0x20, 0x30, 0x40, 0x11, 0x22, 0x33, 0x44, 0xAB, 0xCD};
  EXPECT_EQ(std::memcmp(payload, original, sizeof(payload)), 0);
}

TEST(UpgradePackage, RecordsDecodeFromTheirBytes) {
  // Every byte of 0x01020304 differs, so a decode with the wrong byte order would fail. With no
  // elements, the element count is 0.
  const std::vector<uint8_t> bytes = PackageBuilder(0x1301).Compatible(17, 0xAA22000A).Total(0x01020304).Bytes();
  const UpgradePackageHeader h = DecodePackageHeader(bytes.data());
  EXPECT_EQ(h.mMagic, kUpgradePackageMagic);
  EXPECT_EQ(h.mCameraType, 0x1301u);
  EXPECT_EQ(h.mTotalBytes, 0x01020304u);
  EXPECT_EQ(h.mElementCount, 0u);
  EXPECT_EQ(h.mCompatibilityCount, 1u);
  // The compatibility table starts right after the header's five words, at byte 20.
  const CompatibilityEntry e = DecodeCompatibilityEntry(bytes.data() + 20);
  EXPECT_EQ(e.mSensorType, 17u);
  EXPECT_EQ(e.mBoardId, 0xAA22000Au);
  uint8_t again[20];
  // Re-encoding the decoded header must give back the first 20 file bytes exactly.
  EncodePackageHeader(h, again);
  EXPECT_EQ(std::memcmp(again, bytes.data(), 20), 0);
}

TEST(UpgradePackage, ReaderGivesElementsThenTheEnd) {
  // Thirteen bytes are three scrambled words plus one tail byte, so the reader must unscramble
  // with the element's own keys and keep the tail as it is.
  const std::vector<uint8_t> payload = PatternBytes(13, 5);
  TempFile file(GigePackage().Element(9, payload).Element(1, {}).Bytes());
  UpgradePackageReader reader;
  UpgradePackageHeader header{};
  ASSERT_EQ(reader.OpenPackage(file.Path(), &header), 0);
  std::vector<CompatibilityEntry> table;
  ASSERT_EQ(reader.ReadCompatibilityTable(header, &table), 0);
  ASSERT_EQ(table.size(), 2u);
  UpgradeElementHeader element{};
  std::vector<uint8_t> got;
  ASSERT_EQ(reader.ReadElement(&element, &got), kElementRead);
  EXPECT_EQ(element.mType, 9u);
  EXPECT_EQ(got, payload);
  // A zero-length element is an element, not the end of the file.
  ASSERT_EQ(reader.ReadElement(&element, &got), kElementRead);
  EXPECT_EQ(element.mType, 1u);
  EXPECT_TRUE(got.empty());
  // After the last element the reader reports kPackageEnd, not an error.
  EXPECT_EQ(reader.ReadElement(&element, &got), kPackageEnd);
}

// ---------------------------------------------------------------- refusals

TEST(UpgradePackage, RefusedPackagesNeverTouchTheFlash) {
  const std::vector<uint8_t> image = PatternBytes(600, 1);
  PackageBuilder good = GigePackage();
  good.Element(1, image);
  // Dropping the final byte leaves the last element one byte shorter than its header's length.
  std::vector<uint8_t> truncatedPayload = good.Bytes();
  truncatedPayload.pop_back();
  qzt::PackageElementSpec badMagic;
  badMagic.type = 2;
  badMagic.payload = image;
  // Differs from the builder's default element magic 0xBB7863DD only in its lowest byte.
  badMagic.magic = 0xBB7863DC;
  qzt::PackageElementSpec lyingLength;
  lyingLength.type = 2;
  lyingLength.payload = image;
  // The header claims 601 bytes while only 600 follow before the file ends.
  lyingLength.length = 601;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int status;
  };
  // Files too short to hold a header give FILE_OPEN_FAILED. Packages for another camera, or with
  // no matching entry, give UNSUPPORTED. Structural damage found anywhere in the file gives
  // PACKAGE_READ_FAILED, even when the damage follows a good first element.
  const Case cases[] = {
      {"10-byte file", std::vector<uint8_t>(10, 0xD1), CAMERA_STATUS_FILE_OPEN_FAILED},
      {"empty file", {}, CAMERA_STATUS_FILE_OPEN_FAILED},
      {"wrong magic", GigePackage().Magic(0xBB7863D2).Element(1, image).Bytes(), CAMERA_STATUS_UNSUPPORTED},
      {"other camera type", PackageBuilder(0x1301).Compatible(kSensor, kBoard).Element(1, image).Bytes(),
       CAMERA_STATUS_UNSUPPORTED},
      {"board not listed", PackageBuilder(kGigeType).Compatible(kSensor, kBoard + 1).Element(1, image).Bytes(),
       CAMERA_STATUS_UNSUPPORTED},
      {"sensor not listed", PackageBuilder(kGigeType).Compatible(kSensor + 1, kBoard).Element(1, image).Bytes(),
       CAMERA_STATUS_UNSUPPORTED},
      {"no compatibility entries", PackageBuilder(kGigeType).Element(1, image).Bytes(), CAMERA_STATUS_UNSUPPORTED},
      {"compatibility table beyond the file", GigePackage().CompatibilityCount(0x20000000).Bytes(),
       CAMERA_STATUS_PACKAGE_READ_FAILED},
      {"fewer elements than counted", GigePackage().Count(2).Element(1, image).Bytes(),
       CAMERA_STATUS_PACKAGE_READ_FAILED},
      {"last payload cut short", truncatedPayload, CAMERA_STATUS_PACKAGE_READ_FAILED},
      {"second element's magic", GigePackage().Element(1, image).Element(badMagic).Bytes(),
       CAMERA_STATUS_PACKAGE_READ_FAILED},
      {"length beyond the file", GigePackage().Element(1, image).Element(lyingLength).Bytes(),
       CAMERA_STATUS_PACKAGE_READ_FAILED},
      {"skipped element beyond the file", GigePackage().Element(1, image).Element([] {
         // An element of unknown type 7 whose header claims 0xFFFFFFF0 bytes while only 3 follow.
         // Even an element the camera skips must have its length checked against the file.
         qzt::PackageElementSpec e;
         e.type = 7;
         e.payload = {1, 2, 3};
         e.length = 0xFFFFFFF0;
         return e;
       }()).Bytes(),
       CAMERA_STATUS_PACKAGE_READ_FAILED},
      {"image larger than its area", GigePackage().Element(1, image).Element(1, std::vector<uint8_t>(0x14001)).Bytes(),
       CAMERA_STATUS_PACKAGE_READ_FAILED},
      // Nothing this camera takes: no upgrade happened, so none is reported finished.
      {"every element of an unknown type", GigePackage().Element(7, image).Element(9, image).Bytes(),
       CAMERA_STATUS_UNSUPPORTED},
  };
  // A fresh FlashCamera per case, so the call counts below start at zero.
  for (const Case& c : cases) {
    FlashCamera camera(kGigeType, kSensor, kBoard);
    CUpgradeGigeCamera upgrade(&camera);
    EXPECT_EQ(RunUpgrade(upgrade, c.bytes), c.status) << c.what;
    // No erase and no write, even where the first element is valid: the whole package is checked
    // before the flash is changed.
    EXPECT_EQ(camera.CountOf("EraseFlashSector"), 0u) << c.what;
    EXPECT_EQ(camera.CountOf("WriteFlash"), 0u) << c.what;
    // Never 100 after a failure.
    for (int p : qzt::ProgressSeen()) EXPECT_LT(p, 100) << c.what;
  }
}

TEST(UpgradePackage, FileWithoutThePackageMagicIsRefusedWithoutAskingTheCamera) {
  const std::vector<uint8_t> image = PatternBytes(600, 1);
  for (uint32_t magic : {0xBB7863D2u, 0u, 0xD16378BBu /* the magic's bytes the other way round */}) {
    FlashCamera camera(kGigeType, kSensor, kBoard);
    CUpgradeGigeCamera upgrade(&camera);
    EXPECT_EQ(RunUpgrade(upgrade, GigePackage().Magic(magic).Element(1, image).Bytes()), CAMERA_STATUS_UNSUPPORTED)
        << std::hex << magic;
    // Zero hardware calls: the package magic is rejected before the camera's identity is read.
    EXPECT_EQ(camera.HardwareCallCount(), 0u) << std::hex << magic;
    // Not even the starting 0 is reported for a file refused by its magic.
    EXPECT_TRUE(qzt::ProgressSeen().empty()) << std::hex << magic;
  }
}

TEST(UpgradePackage, MissingFileAndUnreadableCamera) {
  FlashCamera camera(kGigeType, kSensor, kBoard);
  CUpgradeGigeCamera upgrade(&camera);
  // A missing path, a null path, a directory (/tmp) and an endless device (/dev/zero) all give
  // PACKAGE_OPEN_FAILED. A short regular file in the refusal cases gives FILE_OPEN_FAILED instead.
  EXPECT_EQ(upgrade.Upgrade("/nonexistent/qz-package.bin", nullptr, 0), CAMERA_STATUS_PACKAGE_OPEN_FAILED);
  EXPECT_EQ(upgrade.Upgrade(nullptr, nullptr, 0), CAMERA_STATUS_PACKAGE_OPEN_FAILED);
  EXPECT_EQ(upgrade.Upgrade("/tmp", nullptr, 0), CAMERA_STATUS_PACKAGE_OPEN_FAILED);
  EXPECT_EQ(upgrade.Upgrade("/dev/zero", nullptr, 0), CAMERA_STATUS_PACKAGE_OPEN_FAILED);
  // A named pipe is no package either, and nobody writing to it holds nothing up.
  qzt::ScopedTempDir dir("qz-upgrade-fifo");
  ASSERT_TRUE(dir.Ok());
  const std::string fifo = dir.File("package.bin");
  // The fifo lives in a temporary folder that is removed together with `dir`.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int status = 0;
  // The lambda stores the result in `status` so that it can be checked once ReturnsWithoutAWriter
  // is done.
  EXPECT_TRUE(qzt::ReturnsWithoutAWriter(fifo, [&] { status = upgrade.Upgrade(fifo.c_str(), nullptr, 0); }));
  EXPECT_EQ(status, CAMERA_STATUS_PACKAGE_OPEN_FAILED);

  // One valid package is used for every case; only the camera is spoilt.
  const std::vector<uint8_t> bytes = GigePackage().Element(1, PatternBytes(100, 2)).Bytes();
  struct Case {
    const char* what;
    void (*spoil)(FlashCamera&);
  };
  // Each case makes one part of the camera's identity unreadable. That is reported as UNSUPPORTED,
  // not as an I/O error code.
  const Case cases[] = {
      {"device record", [](FlashCamera& c) { c.FailOn("GetDeviceInfo", -1, -13); }},
      {"configuration block", [](FlashCamera& c) { c.Storage().configStatus = -13; }},
      {"sensor type", [](FlashCamera& c) { c.Storage().sensorTypeStatus = -1; }},
  };
  for (const Case& c : cases) {
    FlashCamera spoilt(kGigeType, kSensor, kBoard);
    c.spoil(spoilt);
    CUpgradeGigeCamera u(&spoilt);
    EXPECT_EQ(RunUpgrade(u, bytes), CAMERA_STATUS_UNSUPPORTED) << c.what;
    // No progress at all, so the identity is read before the starting 0 is reported.
    EXPECT_TRUE(qzt::ProgressSeen().empty()) << c.what;
  }
}

// ---------------------------------------------------------------- where elements go

TEST(UpgradeGige, EachClassWritesEachTypeToItsAddressAndMarker) {
  struct Case {
    const char* cls;
    uint32_t type;
    uint32_t address;  // 0: nothing written
    uint32_t marker;
    int word;          // -1: the marker is not touched
  };
  // Plain and 4M put the type-1 area below the type-2 area. 4MEF puts type 2 below type 1 and
  // places its marker sector right after the type-1 area. On 4MEF, type 3 writes nothing, yet the
  // upgrade still succeeds and reports 100.
  const Case cases[] = {
      {"plain", 1, 0x5C000, 0x5B000, 0},       {"plain", 2, 0x70000, 0x5B000, 1},
      {"plain", 3, 0xF0000, 0x5B000, -1},      {"4M", 1, 0x185000, 0x184000, 0},
      {"4M", 2, 0x1C5000, 0x184000, 1},        {"4M", 3, 0x3C5000, 0x184000, -1},
      {"4MEF", 1, 0x231000, 0x2B1000, 0},      {"4MEF", 2, 0x138000, 0x2B1000, 1},
      {"4MEF", 3, 0, 0x2B1000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " type " + std::to_string(c.type));
    FlashCamera camera(kGigeType, kSensor, kBoard);
    // The marker's other word keeps what it held.
    const uint8_t oldMarker[8] = {0x78, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89};
    camera.hardware.PokeFlash(c.marker, oldMarker, 8);
    std::unique_ptr<CUpgradeGigeCamera> upgrade;
    if (std::string(c.cls) == "plain") upgrade = std::make_unique<CUpgradeGigeCamera>(&camera);
    if (std::string(c.cls) == "4M") upgrade = std::make_unique<CUpgradeGigeCameraFlash4M>(&camera);
    if (std::string(c.cls) == "4MEF") upgrade = std::make_unique<CUpgradeGigeCameraFlash4MEF>(&camera);
    // 5000 bytes = 9 pages of 512 plus 392, so 10 pages (5120 bytes) are written and 120 bytes
    // stay erased. They span two 4 KiB sectors, which is why two sectors are erased.
    const std::vector<uint8_t> image = PatternBytes(5000, c.type);
    ASSERT_EQ(RunUpgrade(*upgrade, GigePackage().Element(c.type, image).Bytes()), 0);
    EXPECT_EQ(qzt::ProgressSeen().back(), 100);

    const std::vector<uint8_t> marker = camera.hardware.PeekFlash(c.marker, 8);
    // A type with no area on this class: no erase or write at all, and the marker is left alone.
    if (c.address == 0) {
      EXPECT_EQ(camera.CountOf("EraseFlashSector") + camera.CountOf("WriteFlash"), 0u);
      continue;
    }
    EXPECT_EQ(camera.hardware.PeekFlash(c.address, 5000), image);
    // The rest of the last page is left erased.
    EXPECT_EQ(camera.hardware.PeekFlash(c.address + 5000, 120), std::vector<uint8_t>(120, 0xFF));
    std::vector<uint32_t> expectedErase = {c.address, c.address + 0x1000};
    // Erase() is compared in order, so the marker sector must be erased after both image sectors.
    if (c.word >= 0) expectedErase.push_back(c.marker);
    EXPECT_EQ(camera.Erased(), expectedErase);
    if (c.word < 0) {
      EXPECT_EQ(Le32(marker, 0), 0x12345678u);
      EXPECT_EQ(Le32(marker, 4), 0x89ABCDEFu);
    } else {
      EXPECT_EQ(Le32(marker, 4 * c.word), kGigeImageMarker);
      // Erasing the marker sector clears both words. The upgrade must therefore read the old
      // marker first and write the untouched word back beside kGigeImageMarker.
      EXPECT_EQ(Le32(marker, 4 * (1 - c.word)), c.word == 0 ? 0x89ABCDEFu : 0x12345678u);
    }
  }
}

TEST(UpgradeGige, PagesAreWrittenWholeAndReadBack) {
  FlashCamera camera(kGigeType, kSensor, kBoard);
  CUpgradeGigeCamera upgrade(&camera);
  // 1000 bytes of type 3 on the plain class fill one sector and two pages. Each page is written as
  // a full 512 bytes and read back before the next page; the second page carries only 488 bytes of
  // data. Type 3 causes no marker access.
  ASSERT_EQ(RunUpgrade(upgrade, GigePackage().Element(3, PatternBytes(1000, 3)).Bytes()), 0);
  std::vector<std::string> calls;
  for (const qzt::DeviceCall& c : camera.Log()) {
    if (c.op.find("Flash") != std::string::npos) calls.push_back(c.ToString());
  }
  const std::vector<std::string> expected = {
      qzt::DeviceCall{"EraseFlashSector", {0xF0000, 0}}.ToString(),
      qzt::DeviceCall{"WriteFlash", {0xF0000, 512}}.ToString(),
      qzt::DeviceCall{"ReadFlash", {0xF0000, 512}}.ToString(),
      qzt::DeviceCall{"WriteFlash", {0xF0200, 512}}.ToString(),
      qzt::DeviceCall{"ReadFlash", {0xF0200, 512}}.ToString(),
  };
  EXPECT_EQ(calls, expected);
}

TEST(UpgradeGige, BothMarkerWordsAfterTwoImages) {
  FlashCamera camera(kGigeType, kSensor, kBoard);
  CUpgradeGigeCameraFlash4MEF upgrade(&camera);
  // Type 2 is written first, then type 1. Each sets its own marker word, and the second image must
  // keep the word the first one set.
  ASSERT_EQ(RunUpgrade(upgrade, GigePackage().Element(2, PatternBytes(700, 1)).Element(1, PatternBytes(900, 2)).Bytes()),
            0);
  const std::vector<uint8_t> marker = camera.hardware.PeekFlash(0x2B1000, 8);
  EXPECT_EQ(Le32(marker, 0), kGigeImageMarker);
  EXPECT_EQ(Le32(marker, 4), kGigeImageMarker);
  // The type-2 image is still intact after the type-1 image and the marker rewrite.
  EXPECT_EQ(camera.hardware.PeekFlash(0x138000, 700), PatternBytes(700, 1));
}

// ---------------------------------------------------------------- size limits

std::unique_ptr<CUpgrade> MakeUpgrade(const std::string& cls, CWQDevice* camera) {
  // Any name not listed here, including "USB3", gives the USB3 upgrader.
  if (cls == "plain") return std::make_unique<CUpgradeGigeCamera>(camera);
  if (cls == "4M") return std::make_unique<CUpgradeGigeCameraFlash4M>(camera);
  if (cls == "4MEF") return std::make_unique<CUpgradeGigeCameraFlash4MEF>(camera);
  return std::make_unique<CUpgradeU3Camera>(camera);
}

TEST(UpgradeLimits, LargestImageOfEachAreaIsWrittenAndOneByteMoreRefused) {
  // Each area ends where the flash layout's next area starts. An image of exactly
  // that size is written whole without a byte beyond the area (the marker apart);
  // one byte more is refused before anything is erased.
  struct Case {
    const char* cls;
    uint32_t type;
    uint32_t address;
    uint32_t nextArea;
    uint32_t marker;  // 0: none
  };
  const Case cases[] = {
      {"plain", 1, 0x5C000, 0x70000, 0x5B000},    // the type-2 image
      {"plain", 2, 0x70000, 0xF0000, 0x5B000},    // the type-3 image
      {"4M", 1, 0x185000, 0x1C5000, 0x184000},    // the type-2 image
      {"4M", 2, 0x1C5000, 0x3C5000, 0x184000},    // the type-3 image
      {"4M", 3, 0x3C5000, 0x400000, 0},           // the end of the 4 MiB chip
      {"4MEF", 1, 0x231000, 0x2B1000, 0x2B1000},  // the marker sector
      {"4MEF", 2, 0x138000, 0x231000, 0x2B1000},  // the type-1 image
      {"USB3", 1, 0x0, 0x10000, 0},               // the factory block
      {"USB3", 2, 0x20000, 0xC0000, 0},           // the bulk data
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " type " + std::to_string(c.type));
    // USB3 uses camera type 0x1301, and every case lists only the camera's own pair.
    const uint32_t cameraType = std::string(c.cls) == "USB3" ? 0x1301 : kGigeType;
    // Built once and copied with PackageBuilder(base) for each run, so the elements of the fitting
    // run do not carry over into the oversized run.
    const PackageBuilder base = [&] {
      PackageBuilder p(cameraType);
      p.Compatible(kSensor, kBoard);
      return p;
    }();
    // For example, plain type 1 gives 0x70000 - 0x5C000 = 0x14000 bytes. That is why the
    // 0x14001-byte image in the refusal cases fails.
    const uint32_t capacity = c.nextArea - c.address;
    const std::vector<uint8_t> image = PatternBytes(capacity, c.type);

    FlashCamera camera(cameraType, kSensor, kBoard);
    ASSERT_EQ(RunUpgrade(*MakeUpgrade(c.cls, &camera), PackageBuilder(base).Element(c.type, image).Bytes()), 0);
    EXPECT_EQ(qzt::ProgressSeen().back(), 100);
    EXPECT_TRUE(camera.hardware.PeekFlash(c.address, capacity) == image);
    // Every erase and write must start inside the area, or exactly at this class's marker sector.
    for (const qzt::DeviceCall& call : camera.Log()) {
      if (call.op != "EraseFlashSector" && call.op != "WriteFlash") continue;
      const int64_t at = call.args[0];
      const bool inArea = at >= c.address && at < c.nextArea;
      const bool marker = c.marker != 0 && at == c.marker;
      EXPECT_TRUE(inArea || marker) << call.ToString();
    }

    FlashCamera other(cameraType, kSensor, kBoard);
    std::vector<uint8_t> larger = image;
    larger.push_back(0x5A);
    // One byte more than the area holds is a damaged package: nothing reaches the flash.
    EXPECT_EQ(RunUpgrade(*MakeUpgrade(c.cls, &other), PackageBuilder(base).Element(c.type, larger).Bytes()),
              CAMERA_STATUS_PACKAGE_READ_FAILED);
    EXPECT_EQ(other.CountOf("EraseFlashSector") + other.CountOf("WriteFlash"), 0u);
  }
}

TEST(UpgradeLimits, PlainLayoutsLastAreaIsBoundedOnlyByTheFlashAddress) {
  // Nothing follows the type-3 area of the plain layout, so no chip size is
  // assumed: an image reaching the end of a 4 MiB chip is written.
  {
    FlashCamera camera(kGigeType, kSensor, kBoard);
    CUpgradeGigeCamera upgrade(&camera);
    // 0x400000 - 0xF0000 = 0x310000 bytes, reaching the end of a 4 MiB chip.
    const std::vector<uint8_t> image = PatternBytes(0x400000 - 0xF0000, 3);
    ASSERT_EQ(RunUpgrade(upgrade, GigePackage().Element(3, image).Bytes()), 0);
    EXPECT_TRUE(camera.hardware.PeekFlash(0xF0000, static_cast<uint32_t>(image.size())) == image);
  }
  // The 32-bit flash address is the only bound: an element running to its very end
  // passes the size check and fails only because the file does not hold it; one byte
  // more is refused by size. Both are a damaged package (-54); neither reaches the
  // flash.
  struct Case {
    uint32_t claimed;
    int status;
  };
  // 0xF0000 + 0xFFF10000 = 0x100000000, so the first length ends exactly at the top of the 32-bit
  // address range. The second length goes one byte past it.
  for (const Case& c : {Case{0xFFF10000, CAMERA_STATUS_PACKAGE_READ_FAILED},
                        Case{0xFFF10001, CAMERA_STATUS_PACKAGE_READ_FAILED}}) {
    qzt::PackageElementSpec e;
    e.type = 3;
    e.payload = PatternBytes(1000, 3);
    // Only 1000 payload bytes actually follow the header in the file.
    e.length = c.claimed;
    FlashCamera camera(kGigeType, kSensor, kBoard);
    CUpgradeGigeCamera upgrade(&camera);
    EXPECT_EQ(RunUpgrade(upgrade, GigePackage().Element(e).Bytes()), c.status) << std::hex << c.claimed;
    EXPECT_EQ(camera.CountOf("EraseFlashSector") + camera.CountOf("WriteFlash"), 0u);
  }
}

// ---------------------------------------------------------------- failures while writing

TEST(UpgradeGige, WriteFailuresGiveMinus55AndNo100) {
  struct Case {
    const char* what;
    void (*spoil)(FlashCamera&);
  };
  // All addresses lie in the plain type-1 area starting at 0x5C000. 0x5D000 is its second sector,
  // and 0x5C200 and 0x5C400 are its second and third pages. 0x5B000 is the marker, which is read
  // after the image is written.
  const Case cases[] = {
      {"stuck flash bit", [](FlashCamera& c) { c.hardware.SetFlashStuckZero(0x5C000 + 700, 0x10); }},
      {"erase fails", [](FlashCamera& c) { c.FailOn("EraseFlashSector", 0x5D000, -14); }},
      {"write fails", [](FlashCamera& c) { c.FailOn("WriteFlash", 0x5C200, -14); }},
      {"read-back fails", [](FlashCamera& c) { c.FailOn("ReadFlash", 0x5C400, -14); }},
      {"marker read fails", [](FlashCamera& c) { c.FailOn("ReadFlash", 0x5B000, -14); }},
  };
  for (const Case& c : cases) {
    FlashCamera camera(kGigeType, kSensor, kBoard);
    c.spoil(camera);
    CUpgradeGigeCamera upgrade(&camera);
    // The pattern's byte at +700 has bit 4 set, so the stuck bit shows.
    const std::vector<uint8_t> image = PatternBytes(6000, 4);
    // Guards this test's own premise: without bit 4 set, the stuck-zero bit would change nothing.
    ASSERT_NE(image[700] & 0x10, 0);
    // The first element fails, so the second element's area at 0x70000 must still read as erased.
    EXPECT_EQ(RunUpgrade(upgrade, GigePackage().Element(1, image).Element(2, image).Bytes()),
              CAMERA_STATUS_UPGRADE_WRITE_FAILED)
        << c.what;
    ASSERT_FALSE(qzt::ProgressSeen().empty());
    // The starting 0 is reported before any flash work, so a write failure still leaves it first.
    EXPECT_EQ(qzt::ProgressSeen().front(), 0) << c.what;
    EXPECT_LT(qzt::ProgressSeen().back(), 100) << c.what;
    // The second image is never started.
    EXPECT_EQ(camera.hardware.PeekFlash(0x70000, 4), std::vector<uint8_t>(4, 0xFF)) << c.what;
  }
}

// ---------------------------------------------------------------- progress

TEST(UpgradeProgress, ByBytes) {
  struct Case {
    const char* what;
    PackageBuilder package;
    std::vector<int> seen;
  };
  std::vector<Case> cases;
  // 1000 bytes in two pages of 512 and 488: 512 * 99 / 1000 = 50.
  cases.push_back({"two pages", GigePackage().Element(1, PatternBytes(1000, 1)), {0, 50, 99, 100}});
  // A skipped element counts as written.
  cases.push_back({"skipped first", GigePackage().Element(7, PatternBytes(500, 1)).Element(3, PatternBytes(500, 2)),
                   {0, 49, 99, 100}});
  // With a zero total, only the start and the end are reported.
  cases.push_back({"no total", GigePackage().Total(0).Element(1, PatternBytes(1000, 1)), {0, 100}});
  // A total smaller than what is written never shows 100 before the end.
  cases.push_back({"total too small", GigePackage().Total(100).Element(1, PatternBytes(1000, 1)), {0, 99, 100}});
  // Even with no elements, 0 and then 100 are reported.
  cases.push_back({"empty package", GigePackage(), {0, 100}});
  for (Case& c : cases) {
    FlashCamera camera(kGigeType, kSensor, kBoard);
    CUpgradeGigeCamera upgrade(&camera);
    // Bytes() is built anew for each case from the stored builder.
    EXPECT_EQ(RunUpgrade(upgrade, c.package.Bytes()), 0) << c.what;
    EXPECT_EQ(qzt::ProgressSeen(), c.seen) << c.what;
  }
}

TEST(UpgradeProgress, SkippedTypeIsTracedAndCounted) {
  TraceOn trace;
  // The checks below look in this sink for the trace lines written while TraceOn is in scope.
  qz::debugout::CapturingSink sink;
  FlashCamera camera(kGigeType, kSensor, kBoard);
  CUpgradeGigeCamera upgrade(&camera);
  // The skipped element goes first, so its bytes are counted before anything is erased.
  EXPECT_EQ(RunUpgrade(upgrade, GigePackage().Element(7, PatternBytes(300, 1)).Element(3, PatternBytes(100, 2)).Bytes()),
            0);
  // The exact line endings ("\n" here, "\r\n" below) are part of the match.
  EXPECT_TRUE(sink.Contains("flash type 7\n"));
  // 300 is the skipped element's size, counted before the type-3 image is handled.
  EXPECT_TRUE(sink.Contains("write total byte size 300\r\n"));
}

TEST(UpgradeProgress, LargePackagesCountIn64Bits) {
  // 48 MiB of a skipped type, then a 1000-byte image: 48 MiB * 99 does not fit in
  // 32 bits. The skipped payload is a hole in a sparse file.
  constexpr uint32_t kSkipped = 48u << 20;
  // Has a 48 MiB length but an empty payload. That is why Count(2) and Total are set by hand: the
  // builder would otherwise count one element and 0 bytes.
  qzt::PackageElementSpec big;
  big.type = 9;
  big.length = kSkipped;
  // Total is 96 MiB. After the skip, 50331648 * 99 = 4982833152, which exceeds 2^32, and /
  // 100663296 gives 49. The extra 1000 bytes still round down to 49, so no call is made until 100.
  const std::vector<uint8_t> head = GigePackage().Total(2 * kSkipped).Count(2).Element(big).Bytes();
  // This builder has no compatibility entries, so its element begins right after its 20-byte
  // header.
  const std::vector<uint8_t> tail = PackageBuilder(kGigeType).Element(1, PatternBytes(1000, 3)).Bytes();
  TempFile file(head);
  const int fd = open(file.Path(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // The tail builder's element starts after its 20-byte header.
  ASSERT_EQ(pwrite(fd, tail.data() + 20, tail.size() - 20, static_cast<off_t>(head.size() + kSkipped)),
            static_cast<ssize_t>(tail.size() - 20));
  close(fd);
  FlashCamera camera(kGigeType, kSensor, kBoard);
  CUpgradeGigeCamera upgrade(&camera);
  qzt::ProgressSeen().clear();
  ASSERT_EQ(upgrade.Upgrade(file.Path(), qzt::RecordProgress, 0), 0);
  EXPECT_EQ(qzt::ProgressSeen(), (std::vector<int>{0, 49, 100}));
  // Type 1 on the plain class lands at 0x5C000.
  EXPECT_EQ(camera.hardware.PeekFlash(0x5C000, 1000), PatternBytes(1000, 3));
}

TEST(UpgradeProgress, ByPercentOfAnElement) {
  // The percent steps of elements written as a whole (MachXO2, configuration flash).
  FlashCamera camera(kGigeType, kSensor, kBoard);
  CUpgradeGigeCamera probe(&camera);
  // Runs an empty package first so the callback and a total are in place.
  TempFile file(GigePackage().Total(1000).Bytes());
  qzt::ProgressSeen().clear();
  // The package has no elements, but its Total of 1000 and the callback stay set for the
  // ReportPercent calls below.
  ASSERT_EQ(probe.Upgrade(file.Path(), qzt::RecordProgress, 0), 0);
  qzt::ProgressSeen().clear();
  // Each call reports (bytes counted so far + percent of the element's size) * 99 / total, rounded
  // down. Only 100 percent adds the element's size to the count.
  probe.ReportPercent(50, 400);   // 200 of 1000: 19
  probe.ReportPercent(100, 400);  // 400: 39, and the element counts as written
  probe.ReportPercent(50, 600);   // 700: 69
  // The percent is unchanged from the previous call, so no callback is made.
  probe.ReportPercent(50, 600);   // unchanged: no call
  EXPECT_EQ(qzt::ProgressSeen(), (std::vector<int>{19, 39, 69}));
}

}  // namespace
