// Upgrades of USB cameras through the USB driver stand-in and simulated cameras:
// the USB3 flash images beside the factory block, the USB2 EEPROM image, MachXO2
// programming over I2C with its verify and exit paths, and the configuration-flash
// sequence on the FPGA configuration port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "camera/upgrade/upgrade_u2_camera.h"
#include "camera/usb/win_usb_camera.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"
#include "platform/debugout/debug_out.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/machxo2.h"
#include "sim/usb_bus.h"
#include "tests/camera/upgrade/jedec_generator.h"
#include "tests/camera/upgrade/package_builder.h"
#include "tests/camera/usb/recording_usb_camera.h"

namespace {

using qzt::PackageBuilder;
using qzt::PatternBytes;
using qzt::TempFile;

constexpr SensorTypeCode kSensor = 17;

// Attaches one simulated camera of the given model to its own simulated bus and wraps it in a
// CWinUsbCamera; the init list builds scoped from bus, which works because bus is declared before
// scoped, and sim and cam are only filled in the body.
struct UsbRig {
  explicit UsbRig(DeviceModelCode model) : scoped(bus) {
    qzsim::SimUsbCameraConfig config;
    config.model = model;
    config.sensorType = kSensor;
    // The serial is "UPG" plus the model number, so model 110 gives "UPG110", the text the full
    // USB3 test reads back after the upgrade.
    config.serial = "UPG" + std::to_string(model);
    sim = bus.Attach(config);
    cam = std::make_shared<CWinUsbCamera>(sim->InterfacePath().c_str(), "USB camera", "1.0.0.0");
  }
  // Closes every outstanding open in the destructor body, which runs before any member is
  // destroyed, so the closes still reach the simulated bus through the installed backend.
  ~UsbRig() {
    while (cam->OpenCount() > 0) cam->CloseDevice();
  }
  // The package names the simulated camera's device type and one compatible pair, kSensor and the
  // board id of the rig's model, so a package built here matches the attached camera.
  PackageBuilder Package() const {
    PackageBuilder p(sim->Hardware().Identity().deviceType);
    p.Compatible(kSensor, qzsim::BoardIdForModel(sim->Config().model));
    return p;
  }
  // The temp file lives until the call returns, the recorded progress is emptied first so each
  // test sees only this upgrade's percents, and the manual clock is installed only for the length
  // of the call.
  int Upgrade(const std::vector<uint8_t>& package) {
    TempFile file(package);
    qzt::ProgressSeen().clear();
    qz::ScopedClock scoped(clock);  // the programming waits, recorded instead of slept
    return cam->UpgradeFirmware(file.Path(), qzt::RecordProgress, 3);
  }
  // Keeps every logged memory access except EEPROM and flash reads, so an empty result means the
  // hardware memory was never changed.
  std::vector<qzsim::MemoryAccess> Writes() const {
    std::vector<qzsim::MemoryAccess> out;
    for (const auto& a : sim->Hardware().MemoryLog()) {
      if (a.kind != qzsim::MemoryAccess::kEepromRead && a.kind != qzsim::MemoryAccess::kFlashRead) out.push_back(a);
    }
    return out;
  }

  // Declaration order matters: bus must exist before scoped is built from it, and cam is destroyed
  // first, before the backend is uninstalled.
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend scoped;
  qz::ManualClock clock;
  std::shared_ptr<qzsim::SimUsbCamera> sim;
  std::shared_ptr<CWinUsbCamera> cam;
};

// True only when each value is strictly greater than the one before it; an empty or one-element
// list counts as rising.
bool Rising(const std::vector<int>& seen) {
  for (size_t i = 1; i < seen.size(); ++i) {
    if (seen[i] <= seen[i - 1]) return false;
  }
  return true;
}

// ---------------------------------------------------------------- choice of class

TEST(UsbUpgrade, OnlyUsb2AndUsb3CamerasAreUpgraded) {
  // The trace switch is a global, so it is turned on for this test only and turned back off when
  // the scope ends.
  struct TraceOn {
    TraceOn() { DebugTraceEnabled = 1; }
    ~TraceOn() { DebugTraceEnabled = 0; }
  } trace;
  qz::debugout::CapturingSink sink;
  qzt::RecordingUsbCamera other;
  // A GigE device type gets CAMERA_STATUS_UNSUPPORTED and the debug message, before any file is
  // opened.
  other.deviceType = DEVICE_TYPE_GIGE;
  EXPECT_EQ(other.UpgradeFirmware("/nonexistent", nullptr, 0), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_TRUE(sink.Contains("this camera Does not support upgrade\n"));
  qzt::RecordingUsbCamera silent;
  silent.FailAlways(0xB9);
  EXPECT_EQ(silent.UpgradeFirmware("/nonexistent", nullptr, 0), CAMERA_STATUS_FILE_CREATE_FAILED);
  // The chosen class opens the package: a missing file is reported as such.
  qzt::RecordingUsbCamera usb3;
  EXPECT_EQ(usb3.UpgradeFirmware("/nonexistent", nullptr, 0), CAMERA_STATUS_PACKAGE_OPEN_FAILED);
}

// ---------------------------------------------------------------- USB3

TEST(UsbUpgrade, FullUsb3UpgradeKeepsTheFactoryBlockAndTheCameraOpens) {
  // Model 110 is used as the USB3 camera; it is opened before the upgrade, and the 64 KiB at
  // 0x10000 are kept to compare afterwards.
  UsbRig rig(110);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  const std::vector<uint8_t> storageBefore = rig.sim->Hardware().PeekFlash(0x10000, 0x10000);
  // Exactly 0x10000 bytes, which ends right where the block kept in storageBefore begins.
  const std::vector<uint8_t> firmware = PatternBytes(0x10000, 1);  // all the room there is
  const std::vector<uint8_t> image = PatternBytes(300000, 2);
  rig.sim->Hardware().ClearMemoryLog();
  // Element 1 lands at 0, element 2 at 0x20000; the 100-byte element 6 is accepted and its
  // placement is not checked.
  ASSERT_EQ(rig.Upgrade(rig.Package().Element(1, firmware).Element(6, PatternBytes(100, 3)).Element(2, image).Bytes()),
            0);
  EXPECT_EQ(rig.sim->Hardware().PeekFlash(0, firmware.size()), firmware);
  EXPECT_EQ(rig.sim->Hardware().PeekFlash(0x20000, image.size()), image);
  EXPECT_EQ(rig.sim->Hardware().PeekFlash(0x10000, 0x10000), storageBefore);
  // Every write must end at or below 0x10000 or lie in 0x20000 to 0xC0000; the 300000-byte image
  // spans 0x20000 to 0x693E0, inside the second range.
  for (const auto& w : rig.Writes()) {
    const bool firmwareArea = w.address + w.length <= 0x10000;
    const bool imageArea = w.address >= 0x20000 && w.address + w.length <= 0xC0000;
    EXPECT_TRUE(firmwareArea || imageArea) << w.ToString();
  }
  const std::vector<int>& seen = qzt::ProgressSeen();
  // Progress must start at 0, pass 99 last before reaching 100, and never repeat or fall back.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen[seen.size() - 2], 99);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(Rising(seen));

  // The camera still opens and reads its identity from the untouched blocks.
  while (rig.cam->OpenCount() > 0) rig.cam->CloseDevice();
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  char serial[32];
  ASSERT_EQ(rig.cam->GetSerialNumber(serial), 0);
  EXPECT_STREQ(serial, "UPG110");
}

TEST(UsbUpgrade, Usb3RefusalsAndFailures) {
  struct Case {
    const char* what;
    uint32_t type;
    size_t bytes;
    uint32_t stuckAt;  // 0: none
    int status;
    bool anythingWritten;
  };
  // 0x10001 bytes reach one byte into the block at 0x10000; 0xA0001 bytes from 0x20000 end at
  // 0xC0001, one past 0xC0000; both are refused before a write, while the stuck bit at byte 3000
  // of the image is only found once writing has begun.
  const Case cases[] = {
      {"firmware reaching the factory block", 1, 0x10001, 0, CAMERA_STATUS_PACKAGE_READ_FAILED, false},
      {"image reaching the bulk data", 2, 0xA0001, 0, CAMERA_STATUS_PACKAGE_READ_FAILED, false},
      {"stuck flash bit", 2, 5000, 0x20000 + 3000, CAMERA_STATUS_UPGRADE_WRITE_FAILED, true},
  };
  for (const Case& c : cases) {
    UsbRig rig(110);
    ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
    std::vector<uint8_t> payload(c.bytes, 0xFF);  // a stuck-at-zero bit shows under 0xFF
    if (c.stuckAt != 0) rig.sim->Hardware().SetFlashStuckZero(c.stuckAt, 0x04);
    rig.sim->Hardware().ClearMemoryLog();
    EXPECT_EQ(rig.Upgrade(rig.Package().Element(c.type, payload).Bytes()), c.status) << c.what;
    EXPECT_EQ(!rig.Writes().empty(), c.anythingWritten) << c.what;
    // In every case progress stops short of 100.
    EXPECT_NE(qzt::ProgressSeen().back(), 100) << c.what;
  }
}

// ---------------------------------------------------------------- USB2 EEPROM

TEST(UsbUpgrade, Usb2EepromImageIsWrittenIn1024BytePieces) {
  // Model 1 is a USB2 camera; its identity lies in the 0x400 EEPROM bytes at 0x3800 and must
  // survive every upgrade below.
  UsbRig rig(1);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  const std::vector<uint8_t> identity = rig.sim->Hardware().PeekEeprom(0x3800, 0x400);
  const std::vector<uint8_t> image = PatternBytes(2500, 5);
  rig.sim->Hardware().ClearMemoryLog();
  ASSERT_EQ(rig.Upgrade(rig.Package().Element(1, image).Element(2, PatternBytes(500, 1)).Bytes()), 0);
  EXPECT_EQ(rig.sim->Hardware().PeekEeprom(0, image.size()), image);
  EXPECT_EQ(rig.sim->Hardware().PeekEeprom(0x3800, 0x400), identity);
  // 2500 bytes split into 1024-byte writes: 1024, 1024 and the remaining 452.
  const std::vector<qzsim::MemoryAccess> expected = {
      {qzsim::MemoryAccess::kEepromWrite, 0, 1024},
      {qzsim::MemoryAccess::kEepromWrite, 1024, 1024},
      {qzsim::MemoryAccess::kEepromWrite, 2048, 452},
  };
  EXPECT_EQ(rig.Writes(), expected);
  // Type 2 is skipped but counted: 2500 of 3000 bytes is 82 percent.
  EXPECT_EQ(qzt::ProgressSeen(), (std::vector<int>{0, 33, 67, 82, 99, 100}));

  // An image that would reach the identity at 0x3800 is refused whole.
  rig.sim->Hardware().ClearMemoryLog();
  // 0x3801 bytes written from address 0 would cover the first identity byte at 0x3800.
  EXPECT_EQ(rig.Upgrade(rig.Package().Element(1, PatternBytes(0x3801, 5)).Bytes()), CAMERA_STATUS_PACKAGE_READ_FAILED);
  EXPECT_TRUE(rig.Writes().empty());
  // The largest image ends right below it.
  const std::vector<uint8_t> largest = PatternBytes(0x3800, 6);
  ASSERT_EQ(rig.Upgrade(rig.Package().Element(1, largest).Bytes()), 0);
  EXPECT_EQ(rig.sim->Hardware().PeekEeprom(0, 0x3800), largest);
  EXPECT_EQ(rig.sim->Hardware().PeekEeprom(0x3800, 0x400), identity);
}

// ---------------------------------------------------------------- MachXO2

struct XO2Rig : UsbRig {
  // Builds on the USB2 rig: a simulated MachXO2 with 575 configuration pages answers at I2C
  // address 0x40, and the fuse file is generated from spec with 580 rows; the default feature row
  // and bits are the ones the matching-row test expects to find in that file.
  explicit XO2Rig(std::array<uint8_t, 8> deviceFeatureRow = {}, std::array<uint8_t, 2> deviceFeatureBits = {0x60, 0x04})
      : UsbRig(1) {
    qzsim::SimMachXO2Config config;
    config.configPages = 575;
    config.featureRow = deviceFeatureRow;
    config.featureBits = deviceFeatureBits;
    xo2 = std::make_shared<qzsim::SimMachXO2>(config);
    sim->Hardware().AttachI2cSlave(0x40, xo2);
    spec.deviceName = "LCMXO2-256HC";
    spec.rows = 580;  // 575 configuration pages and 5 UFM pages
    jedec = qzt::MakeJedec(spec);
  }
  // The fuse file text goes into the package as element 3.
  int Program() { return Upgrade(Package().Element(3, qzt::Bytes(jedec.text)).Bytes()); }
  // Returns the last n commands in order, or the whole log when it holds fewer than n.
  std::vector<std::string> Tail(size_t n) const {
    const std::vector<std::string> all = xo2->Commands();
    return std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
  }
  std::shared_ptr<qzsim::SimMachXO2> xo2;
  qzt::JedecSpec spec;
  qzt::Jedec jedec;
};

// The commands from the last "26 00 00" on, status polls left out.
std::vector<std::string> Ending(const std::vector<std::string>& all) {
  std::vector<std::string> out;
  // Walking backward stops after taking the last "26 00 00"; with none in the log, the whole log
  // without polls is returned.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (*it != "3C 00 00 00") out.insert(out.begin(), *it);
    if (*it == "26 00 00") break;
  }
  return out;
}

TEST(MachXO2Program, MatchingFeatureRowEndsWithRefresh) {
  XO2Rig rig;
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  ASSERT_EQ(rig.Program(), 0);
  // Rows 0 to 574 of the fuse file go to configuration pages and rows 575 to 579 to the five UFM
  // pages.
  for (uint32_t p = 0; p < 575; ++p) ASSERT_EQ(rig.xo2->ConfigPage(p), rig.jedec.rows[p]) << p;
  for (uint32_t p = 0; p < 5; ++p) ASSERT_EQ(rig.xo2->UfmPage(p), rig.jedec.rows[575 + p]) << p;
  EXPECT_EQ(rig.xo2->RefreshCount(), 1u);
  EXPECT_FALSE(rig.xo2->InConfigMode());
  // A single refresh leaves the device out of configuration mode, and these six commands end the
  // log in this order.
  EXPECT_EQ(rig.Tail(6), (std::vector<std::string>{"5E 00 00 00", "CE 00 00 00", "3C 00 00 00", "26 00 00",
                                                    "79 00 00", "3C 00 00 00"}));
  const std::vector<std::string> all = rig.xo2->Commands();
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
            (std::vector<std::string>{"74 08 00", "E7 00 00 00", "FB 00 00 00", "0E 0C 00 00"}));
  // The erase waits a second before its first busy poll.
  const std::vector<uint64_t> sleeps = rig.clock.SleepsMs();
  // The manual clock records requested sleeps instead of waiting, so the one-second wait shows up
  // as 1000 in its list.
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 1000u), sleeps.end());
  const std::vector<int>& seen = qzt::ProgressSeen();
  EXPECT_TRUE(Rising(seen));
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(seen[seen.size() - 2], 99);
}

TEST(MachXO2Program, DifferentFeatureRowIsProgrammedWithoutRefresh) {
  // A device feature row unlike the file's is rewritten from the file, and the session ends
  // without a refresh.
  XO2Rig rig({1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  ASSERT_EQ(rig.Program(), 0);
  EXPECT_EQ(rig.xo2->RefreshCount(), 0u);
  EXPECT_EQ(rig.xo2->FeatureRow(), rig.spec.featureRow);
  EXPECT_EQ(rig.xo2->FeatureBits(), rig.spec.featureBits);
  EXPECT_EQ(Ending(rig.xo2->Commands()),
            (std::vector<std::string>{"26 00 00", "C6 08 00", "E4 00 00 00 +8", "F8 00 00 00 +2"}));
}

TEST(MachXO2Program, UnreadableFeatureRowCountsAsDifferent) {
  XO2Rig rig;  // the device holds the file's feature row, but it cannot be read
  // Failing feature reads take the same path as a differing row: the row is programmed and no
  // refresh follows.
  rig.xo2->SetFeatureReadsFail(true);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  ASSERT_EQ(rig.Program(), 0);
  EXPECT_EQ(rig.xo2->RefreshCount(), 0u);
  EXPECT_EQ(Ending(rig.xo2->Commands()),
            (std::vector<std::string>{"26 00 00", "C6 08 00", "E4 00 00 00 +8", "F8 00 00 00 +2"}));
}

TEST(MachXO2Program, FailuresLeaveConfigurationModeThroughTheErrorExit) {
  const std::vector<std::string> errorExit = {"26 00 00", "FF"};
  struct Case {
    const char* what;
    void (*spoil)(qzsim::SimMachXO2&);
    uint32_t ufmPagesProgrammed;
  };
  // Only the last case gets as far as the UFM, so it is the only one with all 5 UFM pages
  // programmed before the failure.
  const Case cases[] = {
      {"verify mismatch", [](qzsim::SimMachXO2& x) { x.SetConfigStuckZero(300, 5, 0xFF); }, 0},
      {"fail bit", [](qzsim::SimMachXO2& x) { x.SetFailBit(true); }, 0},
      {"busy for ever", [](qzsim::SimMachXO2& x) { x.SetStuckBusy(true); }, 0},
      {"reads fail", [](qzsim::SimMachXO2& x) { x.SetReadsFail(true); }, 0},
      // 0x0300 passes the check after programming but not the one after the refresh.
      {"status 0x0300 after refresh", [](qzsim::SimMachXO2& x) { x.SetExtraStatusBits(0x0200); }, 5},
  };
  for (const Case& c : cases) {
    XO2Rig rig;
    ASSERT_NE(rig.jedec.rows[300][5], 0);  // so the stuck byte shows
    ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
    // The fault is set after the open, so opening the camera is not affected.
    c.spoil(*rig.xo2);
    EXPECT_EQ(rig.Program(), CAMERA_STATUS_UPGRADE_WRITE_FAILED) << c.what;
    EXPECT_EQ(rig.Tail(2), errorExit) << c.what;
    EXPECT_FALSE(rig.xo2->InConfigMode()) << c.what;
    EXPECT_EQ(rig.xo2->UfmPagesProgrammed(), c.ufmPagesProgrammed) << c.what;
    EXPECT_NE(qzt::ProgressSeen().back(), 100) << c.what;
  }
}

// Passes everything to the MachXO2 and sets its fail bit once the feature row has
// been sent, so only the wait after the feature-row programming sees a failure.
class FailAfterFeatureRow : public qzsim::I2cSlave {
 public:
  explicit FailAfterFeatureRow(std::shared_ptr<qzsim::SimMachXO2> inner) : inner_(std::move(inner)) {}
  // The write is forwarded first, so the E4 command itself succeeds and only later status reads
  // see the fail bit; the length check keeps data[0] from being read on an empty write.
  bool Write(const uint8_t* data, size_t length, bool stop) override {
    const bool ok = inner_->Write(data, length, stop);
    if (length > 0 && data[0] == 0xE4) inner_->SetFailBit(true);
    return ok;
  }
  bool Read(uint8_t* data, size_t length) override { return inner_->Read(data, length); }

 private:
  std::shared_ptr<qzsim::SimMachXO2> inner_;
};

TEST(MachXO2Program, FailedFeatureRowProgramIsAFailure) {
  // A feature row of 9 followed by zeros differs from the file's, so the feature row is programmed
  // and the wrapper's fault is reached.
  XO2Rig rig({9});
  // The wrapper sits in front of the same simulated device, so rig.xo2 still records every command
  // and its state.
  rig.sim->Hardware().AttachI2cSlave(0x40, std::make_shared<FailAfterFeatureRow>(rig.xo2));
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  EXPECT_EQ(rig.Program(), CAMERA_STATUS_UPGRADE_WRITE_FAILED);
  EXPECT_EQ(rig.Tail(2), (std::vector<std::string>{"26 00 00", "FF"}));
  EXPECT_FALSE(rig.xo2->InConfigMode());
  EXPECT_NE(qzt::ProgressSeen().back(), 100);
}

TEST(MachXO2Program, UnusableFuseFilesAreRefusedBeforeTheDeviceHearsAnything) {
  // Dropping the first character of a generated file removes its STX.
  std::string noStx = qzt::MakeJedec({}).text.substr(1);
  qzt::JedecSpec oversize;
  oversize.deviceName = "LCMXO2-256HC";
  oversize.rows = 575 + 2049;  // one UFM row more than the UFM holds
  qzt::JedecSpec empty;
  empty.rows = 0;
  qzt::JedecSpec noFeatureRow;  // would end by programming zeros as the feature row
  noFeatureRow.deviceName = "LCMXO2-256HC";
  noFeatureRow.rows = 580;
  noFeatureRow.feature = false;
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"no STX", noStx},
      {"UFM beyond its buffer", qzt::MakeJedec(oversize).text},
      {"no configuration rows", qzt::MakeJedec(empty).text},
      {"no feature row", qzt::MakeJedec(noFeatureRow).text},
  };
  for (const Case& c : cases) {
    XO2Rig rig;
    ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
    // An EEPROM image first: it must not be written either.
    EXPECT_EQ(rig.Upgrade(rig.Package().Element(1, PatternBytes(100, 1)).Element(3, qzt::Bytes(c.text)).Bytes()),
              CAMERA_STATUS_PACKAGE_READ_FAILED)
        << c.what;
    // The whole package is refused before any element is used: the device hears no command and the
    // EEPROM image ahead of the fuse file is not written.
    EXPECT_TRUE(rig.xo2->Commands().empty()) << c.what;
    EXPECT_TRUE(rig.Writes().empty()) << c.what;
  }
}

TEST(MachXO2Program, FuseFileWithoutAFeatureRowIsNotProgrammed) {
  // Called directly, past the package's checks: still nothing reaches the device.
  XO2Rig rig({1, 2, 3, 4, 5, 6, 7, 8});
  // The file is regenerated from the same spec, now without a feature row.
  rig.spec.feature = false;
  rig.jedec = qzt::MakeJedec(rig.spec);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  CUpgradeU2Camera upgrade(rig.cam.get());
  std::vector<int> percents;
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  // Calling ProgramMachXO2 directly returns -1 without reporting any progress or sending a
  // command, and the device keeps its own feature row.
  EXPECT_EQ(upgrade.ProgramMachXO2(static_cast<uint32_t>(rig.jedec.text.size()),
                                   reinterpret_cast<const uint8_t*>(rig.jedec.text.data()),
                                   [&](int p) { percents.push_back(p); }),
            -1);
  EXPECT_TRUE(rig.xo2->Commands().empty());
  EXPECT_TRUE(percents.empty());
  EXPECT_EQ(rig.xo2->FeatureRow(), (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---------------------------------------------------------------- configuration flash

// A USB2 camera whose FPGA configuration port answers from a script: the 32-bit
// status reads in turn (the last one repeats) and the erase result.
class ConfigPortCamera : public qzt::RecordingUsbCamera {
 public:
  ConfigPortCamera() { deviceType = DEVICE_TYPE_USB2; }
  std::deque<uint32_t> statusWords;
  uint8_t eraseResult = 0;

  // The base call records the request; only a successful 0xE3 request with an input buffer gets a
  // scripted reply, either a status word or the erase result byte.
  int VendorRequest(uint8_t code, uint16_t value, uint16_t index, uint16_t inLength, void* in, uint16_t outLength,
                    const void* out) override {
    const int r = RecordingUsbCamera::VendorRequest(code, value, index, inLength, in, outLength, out);
    if (r != 0 || code != 0xE3 || inLength == 0) return r;
    auto* reply = static_cast<uint8_t*>(in);
    if (index == 0xA3 && inLength == 4) {
      // The front word is taken but popped only while more than one remains, so the last word
      // repeats; an empty script reads as 0.
      const uint32_t s = statusWords.empty() ? 0 : statusWords.front();
      if (statusWords.size() > 1) statusWords.pop_front();
      // Little-endian: 0x2000 is sent as 00 20 00 00.
      for (int i = 0; i < 4; ++i) reply[i] = static_cast<uint8_t>(s >> (8 * i));
    } else if (index == 0xA4) {
      reply[0] = eraseResult;
    }
    return r;
  }

  // Turns each 0xE3 request into short text: index 0xA2 as "cmd" with its value, a 4-byte read at
  // 0xA3 as "status", other 0xA3 requests as "out" with value and byte count, and any other index
  // as its bare number.
  std::vector<std::string> PortLog() const {
    std::vector<std::string> out;
    for (const qzt::UsbRequest& r : Requests()) {
      if (r.code != 0xE3) continue;
      char text[64];
      if (r.index == 0xA2) {
        std::snprintf(text, sizeof(text), "cmd %X", r.value);
      } else if (r.index == 0xA3 && r.inLength == 4) {
        std::snprintf(text, sizeof(text), "status");
      } else if (r.index == 0xA3) {
        std::snprintf(text, sizeof(text), "out %X [%zu]", r.value, r.out.size());
      } else {
        std::snprintf(text, sizeof(text), "%X", r.index);
      }
      out.push_back(text);
    }
    return out;
  }
};

TEST(ConfigFlash, WriteSequenceOfAOnePageImage) {
  ConfigPortCamera cam;
  cam.statusWords = {0x2000, 0, 0x2000};  // a design runs; erased; reloaded
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  CUpgradeU2Camera upgrade(&cam);
  // Ten bytes give two whole words; the two extra bytes 9 and 10 are not written.
  const std::vector<uint8_t> image = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // two words and two bytes
  std::vector<int> steps;
  ASSERT_EQ(upgrade.WriteConfigFlash(image.data(), static_cast<uint32_t>(image.size()),
                                     [&](int p) { steps.push_back(p); }),
            0);
  // Each status read is the single 32-bit read, with no command of its own before it.
  const std::vector<std::string> expected = {
      "A0",      "status",   "cmd 515", "cmd 505", "cmd 502", "cmd 509", "cmd 502", "cmd 53A", "cmd 502",
      "cmd 515", "cmd 575",  "A4",      "cmd 53A", "cmd 502", "cmd 53C", "cmd 502", "status",
      "cmd 515", "cmd 815",  "cmd C871", "out C800 [4]", "out 1A00 [256]",
      "cmd 53A", "cmd 502",  "cmd 53C", "cmd 502", "status",  "A1",
  };
  EXPECT_EQ(cam.PortLog(), expected);
  std::vector<uint8_t> page;
  for (const qzt::UsbRequest& r : cam.Requests()) {
    if (r.code == 0xE3 && r.value == 0x1A00) page = r.out;
  }
  ASSERT_EQ(page.size(), 256u);
  // Each word goes in with its bytes reversed, so 1,2,3,4 becomes 4,3,2,1; after the two words the
  // page is filled with 0xFF.
  const std::vector<uint8_t> head = {0x4E, 0x31, 0x57, 0x47, 4, 3, 2, 1, 8, 7, 6, 5, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 14), head);
  EXPECT_EQ(page.back(), 0xFF);
  // A single-page image reports only 100.
  EXPECT_EQ(steps, std::vector<int>{100});
}

TEST(ConfigFlash, PagesAndPercentOfALongerImage) {
  ConfigPortCamera cam;
  cam.statusWords = {0, 0, 0x2000};  // nothing runs at the start: no SRAM erase
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  CUpgradeU2Camera upgrade(&cam);
  // The first 256-byte page holds 63 words, one fewer than the others, so 200 words need four
  // pages.
  const std::vector<uint8_t> image = PatternBytes(4 * 200, 7);  // 200 words: 63 + 64 + 64 + 9
  std::vector<int> steps;
  ASSERT_EQ(upgrade.WriteConfigFlash(image.data(), 800, [&](int p) { steps.push_back(p); }), 0);
  // Percent is words written out of 200, rounded down: 63 gives 31, 127 gives 63, 191 gives 95,
  // 200 gives 100.
  EXPECT_EQ(steps, (std::vector<int>{31, 63, 95, 100}));
  std::vector<uint32_t> addresses;
  for (const qzt::UsbRequest& r : cam.Requests()) {
    // The first two bytes of each address request, read little-endian, step by 64 for each page.
    if (r.code == 0xE3 && r.value == 0xC800) addresses.push_back(r.out[0] | r.out[1] << 8);
  }
  EXPECT_EQ(addresses, (std::vector<uint32_t>{0, 64, 128, 192}));
  const std::vector<std::string> log = cam.PortLog();
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3), (std::vector<std::string>{"A0", "status", "cmd 515"}));
}

TEST(ConfigFlash, UpgradeOnTheSimulatedCamera) {
  UsbRig rig(1);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  const std::vector<uint8_t> design = PatternBytes(3000, 11);
  ASSERT_EQ(rig.Upgrade(rig.Package().Element(4, design).Bytes()), 0);
  // The stored design may be longer than the image, so only its first 3000 bytes are compared.
  const std::vector<uint8_t> stored = rig.sim->FpgaPort().ConfigFlashDesign();
  ASSERT_GE(stored.size(), design.size());
  EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(design.size())), design);
  EXPECT_TRUE(rig.sim->Hardware().FpgaConfigured());  // reloaded from the new flash
  const std::vector<int>& seen = qzt::ProgressSeen();
  EXPECT_TRUE(Rising(seen));
  EXPECT_EQ(seen[seen.size() - 2], 99);
  EXPECT_EQ(seen.back(), 100);

  // An image without a whole word would leave the flash erased and empty: refused.
  EXPECT_EQ(rig.Upgrade(rig.Package().Element(4, {1, 2, 3}).Bytes()), CAMERA_STATUS_PACKAGE_READ_FAILED);
  EXPECT_EQ(rig.sim->FpgaPort().ConfigFlashDesign(), stored);
}

TEST(ConfigFlash, FailuresEndThePortAndGiveMinus13) {
  struct Case {
    const char* what;
    std::deque<uint32_t> status;
    uint8_t eraseResult;
    size_t pages;
  };
  // A nonzero erase result and a design still running after the erase both end the sequence before
  // any page is sent; with status 0 after the reload, the one page has already been written.
  const Case cases[] = {
      {"erase not confirmed", {0}, 1, 0},
      {"design still running after the erase", {0x2000}, 0, 0},
      {"no design after the reload", {0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    ConfigPortCamera cam;
    cam.statusWords = c.status;
    cam.eraseResult = c.eraseResult;
    qz::ManualClock clock;
    qz::ScopedClock scoped(clock);
    CUpgradeU2Camera upgrade(&cam);
    const std::vector<uint8_t> image(64, 0x5A);
    EXPECT_EQ(upgrade.WriteConfigFlash(image.data(), 64, nullptr), CAMERA_STATUS_FILE_CREATE_FAILED) << c.what;
    const std::vector<std::string> log = cam.PortLog();
    // Every failure still ends with the closing "A1".
    EXPECT_EQ(log.back(), "A1") << c.what;
    EXPECT_EQ(std::count(log.begin(), log.end(), "out 1A00 [256]"), static_cast<long>(c.pages)) << c.what;
    if (c.pages != 0) {
      // Two status reads come before the page, followed by twenty more while waiting for the
      // reloaded design, which never appears.
      EXPECT_EQ(std::count(log.begin(), log.end(), "status"), 2 + 20) << c.what;
    }
  }
}

}  // namespace
