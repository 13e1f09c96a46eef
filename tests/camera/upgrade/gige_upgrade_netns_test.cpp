// GigE camera upgrades over GVCP against the simulated camera: the device's
// UpgradeFirmware chooses the flash layout by model and writes the image and the
// marker through the camera's flash commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "camera/storage/storage_factory.h"
#include "sim/storage_builder.h"
#include "tests/camera/upgrade/package_builder.h"
#include "tests/sim/gige/gige_rig.h"

namespace {

// The storage contents and the package both carry this sensor and board, so the first upgrade
// matches; kBoard + 1 makes the second one mismatch.
constexpr int kSensor = 14;
constexpr uint32_t kBoard = 0xAA310003;

// The rig's camera with the storage object its open would make.
class StorageGigeCamera : public qzt::TestGigeCamera {
 public:
  using qzt::TestGigeCamera::TestGigeCamera;
  // Returns -52 when CreateStorage yields no object for this hardware version.
  int UseStorage(const char* hardwareVersion) {
    mStorage = CreateStorage(this, hardwareVersion);
    return mStorage ? 0 : -52;
  }
};

// Reads four bytes from the given offset as little-endian, with b[at] as the least significant
// byte.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(GigeUpgrade, ModelChoosesTheFlashLayout) {
  struct Case {
    DeviceModelCode model;
    const char* hardware;
    uint32_t image;
    uint32_t marker;
  };
  // Each model is paired with the hardware version whose storage layout is written, and with the
  // flash addresses where the image and the marker are expected.
  const Case cases[] = {
      {201, "v2.0", 0x70000, 0x5B000},
      {203, "v3.0", 0x1C5000, 0x184000},
      {204, "v3.0", 0x1C5000, 0x184000},
      {205, "v4.0", 0x138000, 0x2B1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    qzt::GigeRig rig("127.0.0.2", c.model);
    ASSERT_TRUE(rig.Ready());
    qzsim::StorageContents contents;
    contents.serial = "GE0001";
    contents.modelName = "QZ-GE";
    contents.sensorType = kSensor;
    // The device type goes in the upper 16 bits and the sensor in the lower 16.
    contents.typeWord = uint32_t{DEVICE_TYPE_GIGE} << 16 | kSensor;
    contents.config.mBoardId = kBoard;
    contents.config.mWrittenFlag = 1;
    // Storage is written into the simulated flash before the camera opens, so UseStorage reads a
    // populated configuration holding the board id.
    qzsim::WriteFlashBlocks(*rig.hardware, qzsim::FlashLayoutFor(DEVICE_TYPE_GIGE, c.hardware), contents);

    auto camera = std::make_shared<StorageGigeCamera>("GE0001", "QZ-GE200", "v1.2", "lo", rig.sim->CurrentAck());
    camera->OpenDevice(nullptr);
    camera->SetModel(c.model);
    ASSERT_EQ(camera->UseStorage(c.hardware), 0);

    // The pattern is seeded with the model, so each case writes different image bytes.
    const std::vector<uint8_t> image = qzt::PatternBytes(1500, c.model);
    qzt::PackageBuilder package(DEVICE_TYPE_GIGE);
    package.Compatible(kSensor, kBoard).Element(2, image);
    qzt::TempFile file(package.Bytes());
    qzt::ProgressSeen().clear();
    ASSERT_EQ(camera->UpgradeFirmware(file.Path(), qzt::RecordProgress, 0), 0);
    EXPECT_EQ(rig.hardware->PeekFlash(c.image, 1500), image);
    // The marker check reads the 32-bit word at offset 4 of the 8 bytes at the marker address.
    EXPECT_EQ(Le32(rig.hardware->PeekFlash(c.marker, 8), 4), 0x20190719u);
    EXPECT_EQ(qzt::ProgressSeen(), (std::vector<int>{0, 33, 67, 99, 100}));

    // A package for another board changes nothing.
    rig.hardware->ClearMemoryLog();
    qzt::PackageBuilder other(DEVICE_TYPE_GIGE);
    other.Compatible(kSensor, kBoard + 1).Element(2, image);
    qzt::TempFile otherFile(other.Bytes());
    // The board mismatch must be refused before any flash erase or write, which the loop over the
    // memory log checks.
    EXPECT_EQ(camera->UpgradeFirmware(otherFile.Path(), nullptr, 0), CAMERA_STATUS_UNSUPPORTED);
    for (const auto& a : rig.hardware->MemoryLog()) {
      EXPECT_NE(a.kind, qzsim::MemoryAccess::kFlashErase);
      EXPECT_NE(a.kind, qzsim::MemoryAccess::kFlashWrite);
    }
  }
}

}  // namespace
