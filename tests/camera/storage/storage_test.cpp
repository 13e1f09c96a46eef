// Camera storage against simulated camera memory: the images the independent
// builder writes are read back item by item, and what the storage classes write is
// compared byte for byte with the builder's images.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "camera/status_codes.h"
#include "camera/storage/eeprom_data.h"
#include "camera/storage/flash_data.h"
#include "camera/storage/storage_factory.h"
#include "platform/debugout/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "sim/storage_builder.h"
#include "tests/camera/storage/sim_memory_device.h"

namespace {

using qzsim::StorageContents;

// Sets the global trace flag for one test's scope, so trace lines reach a CapturingSink. The flag
// is cleared again at scope exit, even when an assertion returns early.
struct TraceOn {
  TraceOn() { DebugTraceEnabled = 1; }
  ~TraceOn() { DebugTraceEnabled = 0; }
};

// Each item gets a distinct value, so an item read from the wrong place cannot match by chance.
StorageContents SampleContents() {
  StorageContents c;
  c.serial = "SN-000123";
  c.idRecord1 = "first record";
  c.idRecord2 = "second record";
  c.friendlyName = "Bench camera";
  c.seriesName = "QZ USB";
  c.modelName = "QZ110-IMX178C";
  c.interfaceText = "USB3.0";
  c.storageValue = 0x01020304;
  c.typeWord = 0x13010011;
  c.sensorType = 17;
  // Byte i of the configuration block holds i*7 modulo 256, e.g. byte 3 is 21 and byte 40 is 24.
  // The board id set next is what the offset tests look for.
  for (size_t i = 0; i < sizeof(c.config); ++i) reinterpret_cast<uint8_t*>(&c.config)[i] = static_cast<uint8_t>(i * 7);
  c.config.mBoardId = 0xAA22000A;
  return c;
}

// Reads at most 32 bytes, so a text stored without a terminator still gives a bounded string.
std::string Text(const char* field) { return std::string(field, strnlen(field, 32)); }

// The same bounded read, applied at an offset in a raw memory image.
std::string Field(const std::vector<uint8_t>& bytes, size_t offset) {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset,
                     strnlen(reinterpret_cast<const char*>(bytes.data()) + offset, 32));
}

// memcpy avoids an unaligned read. The word comes back in host byte order.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// A camera on a private bus with a device that reaches its memory by vendor requests.
struct Rig {
  // The camera is attached to this rig's own bus, and only then does the device open its interface
  // path. With writeStorage false the flash starts erased, as the blank rig in the selection tests
  // shows.
  explicit Rig(uint16_t deviceType, bool writeStorage = false, int layout = 1) {
    qzsim::SimUsbCameraConfig config;
    config.deviceType = deviceType;
    config.model = deviceType == DEVICE_TYPE_USB2 ? 1 : 110;
    config.eepromLayout = layout;
    config.writeStorage = writeStorage;
    // fixture is declared before camera and device, so its backend is installed before this
    // constructor body runs.
    camera = fixture.bus.Attach(config);
    device = std::make_unique<qzt::SimMemoryDevice>(camera->InterfacePath());
  }
  qzsim::HardwareModel& hw() { return camera->Hardware(); }
  // Vendor requests since the last ClearTranscript with this bRequest.
  std::vector<qzsim::UsbRequestRecord> Requests(uint8_t bRequest) const {
    // Filters the camera's transcript, so the result counts every request of that kind since the
    // last ClearTranscript.
    std::vector<qzsim::UsbRequestRecord> out;
    for (const auto& r : camera->Transcript()) {
      if (r.IsVendor(bRequest)) out.push_back(r);
    }
    return out;
  }
  qzt::SimBusFixture fixture;
  std::shared_ptr<qzsim::SimUsbCamera> camera;
  std::unique_ptr<qzt::SimMemoryDevice> device;
};

// Reads the four payload bytes back in the same order SimMemoryDevice::EraseFlashSector packed
// them.
uint32_t EraseAddress(const qzsim::UsbRequestRecord& r) {
  uint32_t a = 0;
  std::memcpy(&a, r.outData.data(), 4);
  return a;
}

// Every item a storage reads back holds what the builder wrote; the sensor type is
// given apart, as not every layout stores it in a field of its own.
void ExpectEveryItem(CStorageData& storage, const StorageContents& c, int sensorType) {
  // 32 bytes, the size every text item uses.
  char text[32];
  const std::string ids[] = {c.serial, c.idRecord1, c.idRecord2};
  // Type 0 is the serial, and types 1 and 2 are the two id records.
  for (int type = 0; type < 3; ++type) {
    ASSERT_EQ(storage.ReadIdRecord(text, type), 0) << type;
    EXPECT_EQ(Text(text), ids[type]);
  }
  ASSERT_EQ(storage.ReadFriendlyName(text), 0);
  EXPECT_EQ(Text(text), c.friendlyName);
  ASSERT_EQ(storage.ReadSeriesName(text), 0);
  EXPECT_EQ(Text(text), c.seriesName);
  ASSERT_EQ(storage.ReadModelName(text), 0);
  EXPECT_EQ(Text(text), c.modelName);
  ASSERT_EQ(storage.ReadInterfaceText(text), 0);
  EXPECT_EQ(Text(text), c.interfaceText);
  uint32_t word = 0;
  ASSERT_EQ(storage.ReadTypeWord(&word), 0);
  EXPECT_EQ(word, c.typeWord);
  ASSERT_EQ(storage.ReadStorageValue(&word), 0);
  EXPECT_EQ(word, c.storageValue);
  int sensor = 0;
  ASSERT_EQ(storage.GetSensorType(&sensor), 0);
  EXPECT_EQ(sensor, sensorType);
  DevicePropertyConfig config;
  ASSERT_EQ(storage.ReadPropertyConfig(&config), 0);
  // Compared byte for byte, so every field of the 712-byte block must come back as the builder
  // stored it.
  EXPECT_EQ(std::memcmp(&config, &c.config, sizeof(config)), 0);
}

// ---------------------------------------------------------------- EEPROM

class EepromLayouts : public ::testing::TestWithParam<int> {};

// Runs once per EEPROM layout. The image written decides which class CreateStorage returns,
// checked by dynamic type below.
TEST_P(EepromLayouts, ReadsEveryItemOfABuilderImage) {
  const int layout = GetParam();
  Rig rig(DEVICE_TYPE_USB2);
  StorageContents c = SampleContents();
  // The low half 0x0015 differs from the sample's sensor type of 17, so layout 0's derived sensor
  // type cannot pass by accident.
  c.typeWord = 0x12010015;
  qzsim::WriteEepromLayout(rig.hw(), layout, c);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(typeid(*storage), layout == 1 ? typeid(CEEPromData1) : typeid(CEEPromData0));

  // Layout 0 has no sensor field: the low half of the type word stands for it.
  ExpectEveryItem(*storage, c, layout == 1 ? c.sensorType : 0x15);
}

TEST_P(EepromLayouts, WritesTheBuilderImage) {
  const int layout = GetParam();
  Rig rig(DEVICE_TYPE_USB2);
  // Layout 1 images start with this magic word (see the offsets test). Zero leaves the layout 0
  // choice to CreateStorage.
  const uint32_t magic = layout == 1 ? 0xEEAA0001 : 0;
  rig.hw().PokeEeprom(0x3800, &magic, 4);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  StorageContents c = SampleContents();
  c.typeWord = 0x12010015;
  if (layout == 0) c.sensorType = 0;  // layout 0 has no field of its own
  // Fields start zeroed in the builder's image; the EEPROM starts erased.
  std::vector<uint8_t> zero(1024, 0);
  // Cleared after the storage object exists. Selection has seen the magic, but the image compared
  // at the end holds only what Format and the writes put there.
  rig.hw().PokeEeprom(0x3800, zero.data(), 1024);
  ASSERT_EQ(storage->Format(), 0);
  char record[32] = {};
  const std::string ids[] = {c.serial, c.idRecord1, c.idRecord2};
  for (int type = 0; type < 3; ++type) {
    std::memset(record, 0, 32);
    std::memcpy(record, ids[type].data(), ids[type].size());
    ASSERT_EQ(storage->WriteIdRecord(record, type), 0);
  }
  ASSERT_EQ(storage->WriteFriendlyName(c.friendlyName.c_str()), 0);
  ASSERT_EQ(storage->WriteSeriesName(c.seriesName.c_str()), 0);
  ASSERT_EQ(storage->WriteModelName(c.modelName.c_str()), 0);
  ASSERT_EQ(storage->WriteInterfaceText(c.interfaceText.c_str()), 0);
  ASSERT_EQ(storage->WriteTypeWord(c.typeWord), 0);
  ASSERT_EQ(storage->WriteStorageValue(c.storageValue), 0);
  // Layout 0 has no sensor field, so the sample's sensor type was zeroed above to match the
  // builder's image.
  ASSERT_EQ(storage->SetSensorType(c.sensorType), layout == 1 ? 0 : CAMERA_STATUS_UNSUPPORTED);
  ASSERT_EQ(storage->WritePropertyConfig(&c.config), 0);
  // The whole 1024-byte area from 0x3800 is compared, unused bytes included.
  EXPECT_EQ(rig.hw().PeekEeprom(0x3800, 1024), qzsim::EepromLayoutImage(layout, c));
}

INSTANTIATE_TEST_SUITE_P(Storage, EepromLayouts, ::testing::Values(0, 1));

TEST(EepromStorage, LayoutOffsetsSitWhereTheFormatPutsThem) {
  // Literal positions, so that builder and storage cannot share one mistake.
  Rig rig(DEVICE_TYPE_USB2);
  StorageContents c = SampleContents();
  qzsim::WriteEepromLayout(rig.hw(), 1, c);
  // In layout 1, a word 1 follows the magic, the serial sits at 8, and the configuration block
  // begins at 248.
  const auto e = rig.hw().PeekEeprom(0x3800, 1024);
  EXPECT_EQ(Word(e, 0), 0xEEAA0001u);
  EXPECT_EQ(Word(e, 4), 1u);
  EXPECT_EQ(Field(e, 8), c.serial);
  EXPECT_EQ(Field(e, 104), c.friendlyName);
  EXPECT_EQ(Field(e, 200), c.interfaceText);
  EXPECT_EQ(Word(e, 236), c.typeWord);
  // 17 is the sample's sensor type, stored in a field of its own in layout 1.
  EXPECT_EQ(Word(e, 240), 17u);
  EXPECT_EQ(Word(e, 248 + 516), 0xAA22000Au);  // BoardId of the configuration block
  qzsim::WriteEepromLayout(rig.hw(), 0, c);
  const auto z = rig.hw().PeekEeprom(0x3800, 1024);
  EXPECT_EQ(Field(z, 0), c.serial);
  EXPECT_EQ(Field(z, 160), c.modelName);
  // Layout 0 puts the configuration block at 192.
  EXPECT_EQ(Word(z, 192 + 516), 0xAA22000Au);
  // Layout 0 keeps the storage value, the interface text and the type word at its end. The type
  // word at 1020 is the last word of the area.
  EXPECT_EQ(Word(z, 984), c.storageValue);
  EXPECT_EQ(Field(z, 988), c.interfaceText);
  EXPECT_EQ(Word(z, 1020), c.typeWord);
}

TEST(EepromStorage, EachItemIsOneRequestAndTheConfigurationIsCached) {
  Rig rig(DEVICE_TYPE_USB2, true, 1);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  rig.camera->ClearTranscript();
  DevicePropertyConfig config;
  // The first read fetches the whole 712-byte block from 0x3800 + 248 in one request. The second
  // read sends nothing.
  ASSERT_EQ(storage->ReadPropertyConfig(&config), 0);
  ASSERT_EQ(storage->ReadPropertyConfig(&config), 0);
  auto reads = rig.Requests(0xA9);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].wValue, 0x3800 + 248);
  EXPECT_EQ(reads[0].inLength, 712);
  config.mMaxWidth = 3096;
  // The write also refreshes the cache, so the next read returns 3096 without a request.
  ASSERT_EQ(storage->WritePropertyConfig(&config), 0);
  rig.camera->ClearTranscript();
  DevicePropertyConfig again;
  ASSERT_EQ(storage->ReadPropertyConfig(&again), 0);
  EXPECT_EQ(again.mMaxWidth, 3096);
  EXPECT_TRUE(rig.Requests(0xA9).empty());  // served from the refreshed cache
}

TEST(EepromStorage, UserDataRangesAndPieces) {
  Rig rig(DEVICE_TYPE_USB2, true, 1);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  std::vector<uint8_t> data(1300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  struct Case {
    uint32_t offset;
    uint32_t length;
    int expected;
  };
  // A range ending exactly at 0x4000 passes, and one byte more fails. Zero length is rejected. An
  // offset and length whose sum wraps past 2^32 is rejected rather than taken as a small end.
  const Case cases[] = {
      {0x4000 - 10, 10, 0},
      {0x4000 - 10, 11, CAMERA_STATUS_BAD_ARGUMENT},
      {0, 0, CAMERA_STATUS_BAD_ARGUMENT},
      {0xFFFFFFF0u, 0x20, CAMERA_STATUS_BAD_ARGUMENT},  // wraps around
      {0x4000, 1, CAMERA_STATUS_BAD_ARGUMENT},
  };
  for (const Case& k : cases) {
    // Each range goes through both the writer and the reader, and both must give the same verdict.
    EXPECT_EQ(storage->WriteUserData(k.offset, data.data(), k.length), k.expected) << k.offset << "+" << k.length;
    EXPECT_EQ(storage->ReadUserData(k.offset, data.data(), k.length), k.expected) << k.offset << "+" << k.length;
  }
  EXPECT_EQ(storage->WriteUserData(0, nullptr, 4), CAMERA_STATUS_BAD_ARGUMENT);

  rig.camera->ClearTranscript();
  // 1300 bytes at offset 100 go out as pieces of at most 512: 512 + 512 + 276.
  ASSERT_EQ(storage->WriteUserData(100, data.data(), 1300), 0);
  auto writes = rig.Requests(0xA9);
  ASSERT_EQ(writes.size(), 3u);
  // User data begins 1024 bytes past 0x3800, just after the layout area, so offset 100 is 0x3C64.
  const uint16_t expectAddress[] = {0x3800 + 1024 + 100, 0x3800 + 1024 + 612, 0x3800 + 1024 + 1124};
  const uint16_t expectLength[] = {512, 512, 276};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(writes[i].wValue, expectAddress[i]);
    EXPECT_EQ(writes[i].outLength, expectLength[i]);
  }
  std::vector<uint8_t> back(1300);
  ASSERT_EQ(storage->ReadUserData(100, back.data(), 1300), 0);
  EXPECT_EQ(back, data);
  // Also read straight from the simulated EEPROM, so a reader and writer agreeing on the same
  // wrong address would still fail.
  EXPECT_EQ(rig.hw().PeekEeprom(0x3800 + 1024 + 100, 1300), data);
}

TEST(EepromStorage, LayoutSpecifics) {
  Rig rig(DEVICE_TYPE_USB2, true, 0);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->Format(), 0);
  EXPECT_EQ(storage->SetSensorType(5), CAMERA_STATUS_UNSUPPORTED);
  uint8_t bulk[4];
  EXPECT_EQ(storage->WriteBulkData(bulk, 4), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(storage->ReadBulkData(bulk, 4), CAMERA_STATUS_UNSUPPORTED);
  char record[32] = {};
  // Id record types run 0 to 2, so 3 and -1 are both outside the range.
  EXPECT_EQ(storage->WriteIdRecord(record, 3), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(storage->ReadIdRecord(record, -1), CAMERA_STATUS_BAD_ARGUMENT);
  // A failing type-word read makes the layout-0 sensor type -1.
  rig.camera->FailNextRequests(1, 0xA9);
  int sensor = 0;
  // Layout 0 derives the sensor type from the type word, so the failed EEPROM request shows up
  // here as CAMERA_STATUS_FAILED.
  EXPECT_EQ(storage->GetSensorType(&sensor), CAMERA_STATUS_FAILED);
  // A failing device access returns the device's result unchanged.
  rig.camera->FailNextRequests(1, 0xA9);
  // CAMERA_STATUS_FILE_CREATE_FAILED is what SimMemoryDevice gives for any failed control call.
  EXPECT_EQ(storage->WriteModelName("x"), CAMERA_STATUS_FILE_CREATE_FAILED);
}

TEST(EepromStorage, NamesAreTerminatedAndLongTextsCut) {
  Rig rig(DEVICE_TYPE_USB2, true, 1);
  StorageContents c = SampleContents();
  c.modelName = std::string(40, 'M');  // the builder keeps 32 bytes, no terminator
  qzsim::WriteEepromLayout(rig.hw(), 1, c);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  char name[32];
  // Filled with 'x', so a reader that left the last byte unset would show.
  std::memset(name, 'x', sizeof(name));
  ASSERT_EQ(storage->ReadModelName(name), 0);
  // Of the 32 stored 'M' bytes, the reader keeps 31 and puts the terminator at index 31.
  EXPECT_EQ(name[31], '\0');
  EXPECT_EQ(std::string(name), std::string(31, 'M'));
  // A writer stores 32 bytes at most: the text and its terminator.
  rig.camera->ClearTranscript();
  ASSERT_EQ(storage->WriteSeriesName(std::string(50, 'S').c_str()), 0);
  ASSERT_EQ(storage->WriteFriendlyName("abc"), 0);
  auto writes = rig.Requests(0xA9);
  ASSERT_EQ(writes.size(), 2u);
  // 50 characters are cut to 31 plus a terminator, making 32 bytes. "abc" goes out as 4 bytes, not
  // padded to 32.
  EXPECT_EQ(writes[0].outLength, 32);
  EXPECT_EQ(writes[1].outLength, 4);
}

// ---------------------------------------------------------------- flash

TEST(FlashStorage, ReadsEveryItemOfBuilderBlocks) {
  Rig rig(DEVICE_TYPE_USB3);
  const StorageContents c = SampleContents();
  // An empty version string gives the block addresses used for USB3.
  qzsim::WriteFlashBlocks(rig.hw(), qzsim::FlashLayoutFor(DEVICE_TYPE_USB3, ""), c);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(typeid(*storage), typeid(CFlashData));
  // Flash has a sensor field of its own, so the sample's 17 comes back unchanged.
  ExpectEveryItem(*storage, c, 17);
  // 0xB000 bytes, or 45056.
  EXPECT_EQ(storage->GetUserDataSize(), 0xB000u);
}

TEST(FlashStorage, BlockImagesSitWhereTheFormatPutsThem) {
  Rig rig(DEVICE_TYPE_USB3);
  const StorageContents c = SampleContents();
  qzsim::WriteFlashBlocks(rig.hw(), qzsim::FlashLayoutFor(DEVICE_TYPE_USB3, ""), c);
  // The factory block sits in the sector at 0x10000. 4096 bytes is one sector.
  const auto f = rig.hw().PeekFlash(0x10000, 4096);
  EXPECT_EQ(Word(f, 0), 0x55AA0002u);
  EXPECT_EQ(Word(f, 4), 0u);
  EXPECT_EQ(Field(f, 8), c.serial);
  EXPECT_EQ(Field(f, 40), c.seriesName);
  EXPECT_EQ(Field(f, 72), c.modelName);
  EXPECT_EQ(Field(f, 104), c.interfaceText);
  // The sensor type is at 144, and the configuration block begins at 152.
  EXPECT_EQ(Word(f, 144), 17u);
  EXPECT_EQ(Word(f, 152 + 516), 0xAA22000Au);
  // The check byte at 864 (see the rejection test) brings the sum of the first 872 bytes to 0xFF.
  EXPECT_EQ(StorageByteSum(f.data(), 872), 0xFF);
  EXPECT_EQ(f[1023], 0);       // block padded with zeros to 1024 bytes
  EXPECT_EQ(f[1024], 0xFF);    // the rest of the sector stays erased
  // The user block sits in the next sector. It is 256 bytes long, and its checked part is the
  // first 108 bytes.
  const auto u = rig.hw().PeekFlash(0x11000, 4096);
  EXPECT_EQ(Word(u, 0), 0x55AA0001u);
  EXPECT_EQ(Field(u, 8), c.idRecord1);
  EXPECT_EQ(Field(u, 40), c.idRecord2);
  EXPECT_EQ(Field(u, 72), c.friendlyName);
  EXPECT_EQ(StorageByteSum(u.data(), 108), 0xFF);
  EXPECT_EQ(u[255], 0);
  EXPECT_EQ(u[256], 0xFF);
}

// The factory-block writes stay pending until the id record 2 write. The writes after that save
// the user block again.
TEST(FlashStorage, SaveWritesTheBuilderImages) {
  Rig rig(DEVICE_TYPE_USB3, true);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  StorageContents c = SampleContents();
  char record[32] = {};
  std::memcpy(record, c.serial.data(), c.serial.size());
  ASSERT_EQ(storage->WriteIdRecord(record, 0), 0);
  ASSERT_EQ(storage->WriteSeriesName(c.seriesName.c_str()), 0);
  ASSERT_EQ(storage->WriteModelName(c.modelName.c_str()), 0);
  ASSERT_EQ(storage->WriteInterfaceText(c.interfaceText.c_str()), 0);
  ASSERT_EQ(storage->WriteStorageValue(c.storageValue), 0);
  ASSERT_EQ(storage->WriteTypeWord(c.typeWord), 0);
  ASSERT_EQ(storage->SetSensorType(c.sensorType), 0);
  ASSERT_EQ(storage->WritePropertyConfig(&c.config), 0);
  std::memset(record, 0, 32);
  std::memcpy(record, c.idRecord2.data(), c.idRecord2.size());
  ASSERT_EQ(storage->WriteIdRecord(record, 2), 0);  // saves both blocks
  std::memset(record, 0, 32);
  std::memcpy(record, c.idRecord1.data(), c.idRecord1.size());
  ASSERT_EQ(storage->WriteIdRecord(record, 1), 0);
  ASSERT_EQ(storage->WriteFriendlyName(c.friendlyName.c_str()), 0);
  // Each expected sector is the builder's block followed by erased 0xFF bytes up to 4096.
  std::vector<uint8_t> factory(4096, 0xFF), user(4096, 0xFF);
  const auto fi = qzsim::FactoryBlockImage(c), ui = qzsim::UserBlockImage(c);
  std::copy(fi.begin(), fi.end(), factory.begin());
  std::copy(ui.begin(), ui.end(), user.begin());
  EXPECT_EQ(rig.hw().PeekFlash(0x10000, 4096), factory);
  EXPECT_EQ(rig.hw().PeekFlash(0x11000, 4096), user);
  auto* flash = dynamic_cast<CFlashData*>(storage.get());
  ASSERT_NE(flash, nullptr);
  // After the last save, neither block is waiting to be written.
  EXPECT_FALSE(flash->FactoryDirty());
  EXPECT_FALSE(flash->UserDirty());
}

TEST(FlashStorage, ACheckByteSummingToFEIsRejected) {
  Rig rig(DEVICE_TYPE_USB3, true);
  const auto f = rig.hw().PeekFlash(0x10000, 1024);
  ASSERT_EQ(StorageByteSum(f.data(), 872), 0xFF);
  // Lowering the check byte by one makes the sum wrong. Read directly, the block fails, and
  // CreateStorage then gives no storage at all.
  const uint8_t check = static_cast<uint8_t>(f[864] - 1);  // the sum becomes 0xFE
  rig.hw().PokeFlash(0x10000 + 864, &check, 1);
  // Built directly, so ReadFactoryBlock can be called without going through CreateStorage.
  CFlashData flash(rig.device.get());
  FlashFactoryBlock block;
  EXPECT_EQ(flash.ReadFactoryBlock(0x10000, &block), CAMERA_STATUS_FAILED);
  EXPECT_EQ(CreateStorage(rig.device.get(), nullptr), nullptr);
  // A wrong magic with a good sum is rejected as well.
  Rig other(DEVICE_TYPE_USB3, true);
  // The two patches cancel in the sum, so only the magic check can reject this image.
  const uint8_t patched[2] = {0x03, static_cast<uint8_t>(f[864] - 1)};
  other.hw().PokeFlash(0x10000, &patched[0], 1);         // magic 0x55AA0003: sum + 1
  other.hw().PokeFlash(0x10000 + 864, &patched[1], 1);   // sum - 1
  EXPECT_EQ(CreateStorage(other.device.get(), nullptr), nullptr);
}

TEST(FlashStorage, ADamagedUserBlockGivesDefaultsThatAreNotWritten) {
  TraceOn trace;
  qz::debugout::CapturingSink sink;
  Rig rig(DEVICE_TYPE_USB3, true);
  const uint8_t bad = 0x07;
  rig.hw().PokeFlash(0x11000, &bad, 1);  // user magic 0x55AA0007
  // Taken before CreateStorage, so the last check proves the default user block was never written
  // to flash.
  const auto userSector = rig.hw().PeekFlash(0x11000, 4096);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(sink.Contains("flash param error, use default param\n"));
  auto* flash = dynamic_cast<CFlashData*>(storage.get());
  ASSERT_NE(flash, nullptr);
  // The default image carries the valid user magic in memory only.
  EXPECT_EQ(flash->UserImage().mMagic, 0x55AA0001u);
  EXPECT_FALSE(flash->UserDirty());
  char text[32];
  ASSERT_EQ(storage->ReadIdRecord(text, 1), 0);
  // Both id records default to all zero bytes.
  EXPECT_EQ(std::string(text, 32), std::string(32, '\0'));
  ASSERT_EQ(storage->ReadIdRecord(text, 2), 0);
  EXPECT_EQ(std::string(text, 32), std::string(32, '\0'));
  ASSERT_EQ(storage->ReadFriendlyName(text), 0);
  // The default friendly name is the camera's stored model name.
  EXPECT_EQ(Text(text), rig.camera->Storage().modelName);
  EXPECT_EQ(rig.hw().PeekFlash(0x11000, 4096), userSector);
}

TEST(FlashStorage, WriteFlashRangeCoversWholeSectors) {
  Rig rig(DEVICE_TYPE_USB3, true);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  auto* flash = dynamic_cast<CFlashData*>(storage.get());
  std::vector<uint8_t> before(8192);
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>(i ^ 0x5C);
  // Two sectors get a pattern, so any byte outside the 10 written ones that the write disturbs
  // would show.
  rig.hw().PokeFlash(0x15000, before.data(), 8192);
  rig.camera->ClearTranscript();
  const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The 10 bytes at 0x15FFC run to 0x16005, crossing into the sector at 0x16000. Both sectors are
  // read whole, erased, and written back with the new bytes merged in.
  ASSERT_EQ(flash->WriteFlashRange(0x15FFC, data, sizeof(data)), 0);

  auto erases = rig.Requests(0xBC);
  ASSERT_EQ(erases.size(), 2u);
  EXPECT_EQ(EraseAddress(erases[0]), 0x15000u);
  EXPECT_EQ(EraseAddress(erases[1]), 0x16000u);
  uint32_t read = 0, written = 0;
  for (const auto& r : rig.Requests(0xBD)) read += r.inLength;
  for (const auto& r : rig.Requests(0xBE)) {
    EXPECT_LE(r.outLength, 512);
    written += r.outLength;
  }
  EXPECT_EQ(read, 8192u);
  EXPECT_EQ(written, 8192u);
  std::vector<uint8_t> expect = before;
  std::copy(std::begin(data), std::end(data), expect.begin() + 0xFFC);
  EXPECT_EQ(rig.hw().PeekFlash(0x15000, 8192), expect);
  // Through the user-data accessor the same range is offset 0xFFC.
  std::vector<uint8_t> back(10);
  // User data starts at flash address 0x15000, so offset 0xFFC maps to 0x15FFC.
  ASSERT_EQ(storage->ReadUserData(0xFFC, back.data(), 10), 0);
  EXPECT_EQ(back, std::vector<uint8_t>(std::begin(data), std::end(data)));
}

TEST(FlashStorage, SaveWithReadBackMismatchRetriesThenFailsAndStaysDirty) {
  Rig rig(DEVICE_TYPE_USB3, true);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  auto* flash = dynamic_cast<CFlashData*>(storage.get());
  // A bit of the model-name field that no erase can raise again.
  rig.hw().SetFlashStuckZero(0x10000 + 72, 0x40);
  // This write only changes the factory block in memory. The stuck bit matters once the block is
  // saved.
  ASSERT_EQ(storage->WriteModelName("Zebra"), 0);  // 'Z' = 0x5A needs bit 0x40
  rig.camera->ClearTranscript();
  // The friendly-name write starts a save. The factory block goes first, its read-back never
  // matches, and the call fails.
  EXPECT_EQ(storage->WriteFriendlyName("after"), CAMERA_STATUS_FAILED);
  EXPECT_TRUE(flash->FactoryDirty());
  EXPECT_TRUE(flash->UserDirty());  // the user block waits behind the factory block
  // Three save attempts, each with three erase-write-verify attempts.
  size_t factoryErases = 0;
  // Only erases of the factory sector are counted.
  for (const auto& r : rig.Requests(0xBC)) factoryErases += EraseAddress(r) == 0x10000;
  EXPECT_EQ(factoryErases, 9u);
}

TEST(FlashStorage, ModelNameReachesFlashOnlyWithTheNextSave) {
  Rig rig(DEVICE_TYPE_USB3, true);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  const auto before = rig.hw().PeekFlash(0x10000, 4096);
  rig.camera->ClearTranscript();
  // The change stays in memory: there are no erase requests and the sector is unchanged.
  ASSERT_EQ(storage->WriteModelName("Renamed"), 0);
  EXPECT_EQ(rig.hw().PeekFlash(0x10000, 4096), before);
  EXPECT_TRUE(rig.Requests(0xBC).empty());
  char name[32];
  // Served from the pending block, not from flash.
  ASSERT_EQ(storage->ReadModelName(name), 0);
  EXPECT_EQ(Text(name), "Renamed");
  // Saving the user block also writes the pending factory block, so both names reach flash.
  ASSERT_EQ(storage->WriteFriendlyName("Friendly"), 0);
  EXPECT_EQ(Field(rig.hw().PeekFlash(0x10000, 1024), 72), "Renamed");
  EXPECT_EQ(Field(rig.hw().PeekFlash(0x11000, 256), 72), "Friendly");
}

TEST(FlashStorage, IdRecordWritesReportWhetherTheSaveWorked) {
  Rig rig(DEVICE_TYPE_USB3, true);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  char record[32] = "kept";
  ASSERT_EQ(storage->WriteIdRecord(record, 1), 0);
  EXPECT_EQ(Field(rig.hw().PeekFlash(0x11000, 256), 8), "kept");
  // Every flash write fails: the record never reaches the flash, and says so.
  rig.camera->FailNextRequests(1000, 0xBE);
  char other[32] = "lost";
  // Each failed save returns the device's error and leaves the user block dirty. The flash still
  // holds "kept".
  EXPECT_EQ(storage->WriteIdRecord(other, 2), CAMERA_STATUS_FILE_CREATE_FAILED);
  EXPECT_EQ(storage->WriteIdRecord(other, 1), CAMERA_STATUS_FILE_CREATE_FAILED);
  EXPECT_NE(Field(rig.hw().PeekFlash(0x11000, 256), 8), "lost");
  EXPECT_TRUE(dynamic_cast<CFlashData&>(*storage).UserDirty());
  // Type 3 is rejected by its range check.
  EXPECT_EQ(storage->WriteIdRecord(other, 3), CAMERA_STATUS_BAD_ARGUMENT);
}

TEST(FlashStorage, NamesReadBackTerminated) {
  Rig rig(DEVICE_TYPE_USB3);
  StorageContents c = SampleContents();
  // 32 characters fill each field with no terminator.
  c.modelName = std::string(32, 'N');
  c.friendlyName = std::string(32, 'F');
  qzsim::WriteFlashBlocks(rig.hw(), qzsim::FlashLayoutFor(DEVICE_TYPE_USB3, ""), c);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  char name[32];
  ASSERT_EQ(storage->ReadModelName(name), 0);
  EXPECT_EQ(std::string(name), std::string(31, 'N'));
  ASSERT_EQ(storage->ReadFriendlyName(name), 0);
  EXPECT_EQ(std::string(name), std::string(31, 'F'));
}

TEST(FlashStorage, BulkAndUserDataLimits) {
  Rig rig(DEVICE_TYPE_USB3, true);
  auto storage = CreateStorage(rig.device.get(), nullptr);
  ASSERT_NE(storage, nullptr);
  // Bulk writes reject both 0x40001 bytes and zero bytes. A user-data range ending at 0xB000 - 4 +
  // 5 = 0xB001 is one byte over its size.
  std::vector<uint8_t> big(0x40001, 0xA5);
  EXPECT_EQ(storage->WriteBulkData(big.data(), 0x40001), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(storage->WriteBulkData(big.data(), 0), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(storage->WriteUserData(0xB000 - 4, big.data(), 5), CAMERA_STATUS_BAD_ARGUMENT);
  ASSERT_EQ(storage->WriteBulkData(big.data(), 5000), 0);
  std::vector<uint8_t> back(5000);
  ASSERT_EQ(storage->ReadBulkData(back.data(), 5000), 0);
  EXPECT_EQ(back, std::vector<uint8_t>(5000, 0xA5));
  // Bulk data lives at flash address 0xC0000 on this camera.
  EXPECT_EQ(rig.hw().PeekFlash(0xC0000, 5000), back);
}

// ---------------------------------------------------------------- selection

struct SelectionCase {
  const char* name;
  uint16_t deviceType;
  // Passed to CreateStorage as is. Null gives no version.
  const char* hardwareVersion;
  // Only for USB2: true writes the layout 1 image with its magic, false writes layout 0.
  bool eepromMagic;
  const std::type_info* expected;  // null: no storage
};

// Lets gtest name a failing case by its name field.
void PrintTo(const SelectionCase& k, std::ostream* os) { *os << k.name; }

class StorageSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(StorageSelection, ChoosesTheClassByTypeAndVersion) {
  const SelectionCase& k = GetParam();
  Rig rig(k.deviceType);
  const StorageContents c = SampleContents();
  if (k.deviceType == DEVICE_TYPE_USB2) {
    qzsim::WriteEepromLayout(rig.hw(), k.eepromMagic ? 1 : 0, c);
  } else {
    // The same version string chooses the builder's flash layout, so the image sits where the
    // chosen class reads.
    qzsim::WriteFlashBlocks(rig.hw(), qzsim::FlashLayoutFor(k.deviceType, k.hardwareVersion ? k.hardwareVersion : ""), c);
  }
  auto storage = CreateStorage(rig.device.get(), k.hardwareVersion);
  if (k.expected == nullptr) {
    EXPECT_EQ(storage, nullptr);
    return;
  }
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(typeid(*storage), *k.expected);
  char serial[32];
  ASSERT_EQ(storage->ReadIdRecord(serial, 0), 0);
  EXPECT_EQ(Text(serial), c.serial);
}

// The version must match exactly: "v3.0 " with a trailing space falls back to CGigeFlashData, as
// no version does. Type 0x1101 gets no storage at all.
INSTANTIATE_TEST_SUITE_P(
    Storage, StorageSelection,
    ::testing::Values(SelectionCase{"Usb2Layout1", DEVICE_TYPE_USB2, nullptr, true, &typeid(CEEPromData1)},
                      SelectionCase{"Usb2Layout0", DEVICE_TYPE_USB2, nullptr, false, &typeid(CEEPromData0)},
                      SelectionCase{"Usb3", DEVICE_TYPE_USB3, nullptr, false, &typeid(CFlashData)},
                      SelectionCase{"GigeV4", DEVICE_TYPE_GIGE, "v4.0", false, &typeid(CGigeFlash4MDataEF)},
                      SelectionCase{"GigeV3", DEVICE_TYPE_GIGE, "v3.0", false, &typeid(CGigeFlash4MData)},
                      SelectionCase{"GigeOther", DEVICE_TYPE_GIGE, "v3.0 ", false, &typeid(CGigeFlashData)},
                      SelectionCase{"GigeNoVersion", DEVICE_TYPE_GIGE, nullptr, false, &typeid(CGigeFlashData)},
                      SelectionCase{"OtherType", 0x1101, nullptr, false, nullptr}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST(StorageSelection, UnreadableCamerasGetNoStorage) {
  Rig usb2(DEVICE_TYPE_USB2, true, 1);
  // Failing only the first EEPROM request is enough to give no storage.
  usb2.camera->FailNextRequests(1, 0xA9);
  EXPECT_EQ(CreateStorage(usb2.device.get(), nullptr), nullptr);
  Rig usb3(DEVICE_TYPE_USB3, true);
  // A failed device-type request (0xB9) gives no storage for USB3.
  usb3.camera->FailNextRequests(1, 0xB9);
  EXPECT_EQ(CreateStorage(usb3.device.get(), nullptr), nullptr);
  Rig blank(DEVICE_TYPE_USB3, false);  // erased flash: no factory block
  EXPECT_EQ(CreateStorage(blank.device.get(), nullptr), nullptr);
  // A null device gives no storage.
  EXPECT_EQ(CreateStorage(nullptr, nullptr), nullptr);
}

TEST(GigeFlashStorage, IdentityRecordsAreCut) {
  Rig rig(DEVICE_TYPE_GIGE);
  StorageContents c = SampleContents();
  c.serial = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
  c.idRecord1 = std::string(32, 'R');
  qzsim::WriteFlashBlocks(rig.hw(), qzsim::FlashLayoutFor(DEVICE_TYPE_GIGE, ""), c);
  // "v2.1" matches neither version of the four-megabyte classes, so CreateStorage returns
  // CGigeFlashData, as in the selection cases.
  auto storage = CreateStorage(rig.device.get(), "v2.1");
  ASSERT_NE(storage, nullptr);
  char record[32];
  ASSERT_EQ(storage->ReadIdRecord(record, 0), 0);
  // The GigE serial keeps 15 of its 20 characters, and the rest of the 32-byte record is zeroed.
  EXPECT_EQ(std::string(record), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(std::string(record + 15, 17), std::string(17, '\0'));
  ASSERT_EQ(storage->ReadIdRecord(record, 1), 0);
  // 31 'R' characters and a terminator.
  EXPECT_EQ(std::string(record), std::string(31, 'R'));
  uint8_t bulk[4] = {};
  EXPECT_EQ(storage->WriteBulkData(bulk, 4), CAMERA_STATUS_UNSUPPORTED);
  // These GigE classes have 4096 bytes of user data and no bulk data.
  EXPECT_EQ(storage->GetUserDataSize(), 4096u);
}

TEST(GigeFlashStorage, FourMegabyteClassesSaveWithThreeRoundsAndTheirOwnTrace) {
  TraceOn trace;
  qz::debugout::CapturingSink sink;
  Rig rig(DEVICE_TYPE_GIGE);
  StorageContents c = SampleContents();
  const auto layout = qzsim::FlashLayoutFor(DEVICE_TYPE_GIGE, "v4.0");
  qzsim::WriteFlashBlocks(rig.hw(), layout, c);
  // A zero first byte spoils the user magic, so the storage starts with default user values.
  const uint8_t bad = 0;
  rig.hw().PokeFlash(layout.userBlock, &bad, 1);
  auto storage = CreateStorage(rig.device.get(), "v4.0");
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(sink.Contains("read hardware version v4.0\n"));
  EXPECT_TRUE(sink.Contains("gige flash param error, use default param\n"));
  ASSERT_EQ(storage->WriteModelName("Four"), 0);
  rig.camera->ClearTranscript();
  ASSERT_EQ(storage->WriteFriendlyName("Meg"), 0);
  size_t factoryErases = 0, userErases = 0;
  for (const auto& r : rig.Requests(0xBC)) {
    factoryErases += EraseAddress(r) == layout.factoryBlock;
    userErases += EraseAddress(r) == layout.userBlock;
  }
  // With nothing failing, one save erases the factory sector three times and the user sector once.
  EXPECT_EQ(factoryErases, 3u);
  EXPECT_EQ(userErases, 1u);
  EXPECT_EQ(Field(rig.hw().PeekFlash(layout.factoryBlock, 1024), 72), "Four");
  EXPECT_EQ(Field(rig.hw().PeekFlash(layout.userBlock, 256), 72), "Meg");
  std::vector<uint8_t> bulk(300, 0x3C);
  ASSERT_EQ(storage->WriteBulkData(bulk.data(), 300), 0);
  // Bulk data sits at the layout's bulkData address.
  EXPECT_EQ(rig.hw().PeekFlash(layout.bulkData, 300), bulk);
}

}  // namespace
