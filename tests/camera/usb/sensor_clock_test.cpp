// The sensor clock of the USB cameras: the PLL counter encoding, the DRP register
// layout against its own keep-masks, DRP programming on a simulated camera (values,
// verify and retry, lock), the PLL register pair and the I2C clock chip.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "camera/usb/drp_tables.h"
#include "tests/camera/usb/fpga_rig.h"
#include "tests/camera/usb/recording_usb_camera.h"

using qz::usb::DrpSource;
using qzt::FpgaRig;
using qzt::RecordingUsbCamera;

namespace {

TEST(PllEncoding, CountAndPhaseWords) {
  struct Case {
    int n;
    uint16_t count;
  };
  const Case counts[] = {
      {5, 0x2083},    // H 2, L 3, odd
      {1, 0x1041},    // H = L = 1, no count
      {2, 0x0041},    // H 1, L 1
      {13, 0x2187},   // H 6, L 7, odd
      {0, 0x0000},
      {256 + 5, 0x2083},  // taken as 8 bits
  };
  for (const Case& k : counts) EXPECT_EQ(qz::usb::PllCountWord(k.n), k.count) << k.n;

  struct PhaseCase {
    int n;
    int32_t phase;
    uint16_t word;
  };
  const PhaseCase phases[] = {
      {2, 180000, 0x001},   // d = 1024
      {1, 180000, 0x100},   // d = 512
      {3, 180000, 0x101},   // d = 1536
      {10, 180000, 0x005},  // d = 5120
      {1, 25000, 0x040},    // d = 71: bit 6 set, 128 added
      {2, -180000, 0x001},  // negative phases turn once
      {7, 0, 0x000},
  };
  for (const PhaseCase& k : phases) {
    EXPECT_EQ(qz::usb::PllPhaseWord(k.n, k.phase), k.word) << k.n << " " << k.phase;
  }
  EXPECT_EQ(qz::usb::PllCounterValue(2, 180000), 0x4041u);
  EXPECT_EQ(qz::usb::PllCounterValue(1, 180000), 0x401041u);
}

TEST(PllEncoding, LockAndFilterTables) {
  struct Case {
    int m;
    uint64_t lock;
    uint16_t filter;
  };
  const Case cases[] = {
      {1, 0x49FE8FA401, 0x2F2}, {2, 0x49FE8FA401, 0x3F5},  {5, 0xB53E8FA401, 0x2FE},
      {7, 0xFF7E8FA401, 0x0FF}, {10, 0xFF7E8FA401, 0x3BE}, {25, 0xFF590FA401, 0x33E},
      {36, 0xFF513FA401, 0x0BD}, {37, 0xFF4FAFA401, 0x13F}, {64, 0xFF4FAFA401, 0x133},
  };
  for (const Case& k : cases) {
    uint64_t lock = 0;
    uint16_t filter = 0;
    ASSERT_TRUE(qz::usb::PllLockEntry(k.m, &lock)) << k.m;
    ASSERT_TRUE(qz::usb::PllFilterValue(k.m, &filter)) << k.m;
    EXPECT_EQ(lock, k.lock) << k.m;
    EXPECT_EQ(filter, k.filter) << k.m;
  }
  uint64_t lock = 0;
  uint16_t filter = 0;
  for (int m = 1; m <= 64; ++m) {
    ASSERT_TRUE(qz::usb::PllLockEntry(m, &lock) && qz::usb::PllFilterValue(m, &filter)) << m;
  }
  EXPECT_FALSE(qz::usb::PllLockEntry(0, &lock));
  EXPECT_FALSE(qz::usb::PllLockEntry(65, &lock));
  EXPECT_FALSE(qz::usb::PllFilterValue(65, &filter));
}

// Every keep-mask is exactly the kept bits of the placement table, and every bit of
// every source lands where it should: once, except c13 (twice) and the bits that
// are not used (b13, D14-D22, filter 4 and 5).
TEST(DrpLayout, KeepMasksMatchThePlacementTable) {
  const auto layouts = qz::usb::DrpRegisters();
  std::map<std::pair<DrpSource, int>, int> uses;
  std::set<int> addresses;
  for (const auto& layout : layouts) {
    EXPECT_TRUE(addresses.insert(layout.address).second) << "address repeated";
    uint16_t kept = 0;
    for (int i = 0; i < 16; ++i) {
      const auto& bit = layout.bits[static_cast<size_t>(i)];
      if (bit.source == DrpSource::kKept) kept = static_cast<uint16_t>(kept | 1u << (15 - i));
      if (bit.source != DrpSource::kKept && bit.source != DrpSource::kZero) ++uses[{bit.source, bit.bit}];
    }
    EXPECT_EQ(kept, layout.keepMask) << "DRP 0x" << std::hex << int(layout.address);
  }
  const std::vector<int> expectedAddresses = {0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                              0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14,
                                              0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1D};
  std::vector<int> order;
  for (const auto& layout : layouts) order.push_back(layout.address);
  EXPECT_EQ(order, expectedAddresses);

  auto expectUses = [&](DrpSource source, int bits, const std::map<int, int>& exceptions, const char* name) {
    for (int b = 0; b < bits; ++b) {
      auto it = exceptions.find(b);
      const int want = it == exceptions.end() ? 1 : it->second;
      auto found = uses.find({source, b});
      EXPECT_EQ(found == uses.end() ? 0 : found->second, want) << name << b;
    }
  };
  expectUses(DrpSource::kM, 23, {}, "M");
  expectUses(DrpSource::kD, 23, {{14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0}, {21, 0}, {22, 0}}, "D");
  expectUses(DrpSource::kB, 23, {{13, 0}}, "b");
  expectUses(DrpSource::kC, 23, {{13, 2}}, "c");
  expectUses(DrpSource::kLowerD, 23, {}, "d");
  expectUses(DrpSource::kE, 23, {}, "e");
  expectUses(DrpSource::kF, 23, {}, "f");
  expectUses(DrpSource::kG, 23, {}, "g");
  expectUses(DrpSource::kLock, 40, {}, "lock");
  expectUses(DrpSource::kFilter, 10, {{4, 0}, {5, 0}}, "filter");
}

// The simulated DRP starts with 0xA5C3 ^ (address * 0x1111) in every register.
uint16_t InitialDrp(int address) { return static_cast<uint16_t>(0xA5C3 ^ ((address * 0x1111) & 0xFFFF)); }

// kDrpClock: counters M 0x2083, D 0x0041, b 0x1041, c 0x4041 (phase word 1),
// d 0x2083, e = f = g 0x1041; lock entry 0xB53E8FA401, filter 0x2FE. Worked out by
// hand from the bit placement, kept bits from the initial contents.
constexpr SensorClockSetting kDrpClock = {.multiplier = 5, .inputDivider = 2, .out0Divider = 1, .out1Divider = 2,
                                          .out2Divider = 5, .out3Divider = 1, .out4Divider = 1, .out5Divider = 1};
const std::map<int, uint16_t> kHandVectors = {
    {0x05, 0x5096}, {0x06, 0x0121}, {0x07, 0xC0A4}, {0x08, 0x0081}, {0x09, 0x0C1A},
    {0x0F, 0x0A08}, {0x10, 0x80A0}, {0x13, 0x4300}, {0x14, 0x3097}, {0x16, 0xF635},
    {0x18, 0xDF5F}, {0x19, 0x4062},
};

TEST(SensorClockDrp, RegistersMatchHandComputedVectors) {
  FpgaRig rig(100, 22, true);
  ASSERT_EQ(rig.cam->SetSensorClock(kDrpClock), 0);
  for (const auto& [address, value] : kHandVectors) {
    EXPECT_EQ(rig.Hw().DrpRegister(static_cast<uint8_t>(address)), value) << "DRP 0x" << std::hex << address;
  }
  // Every register keeps exactly its masked bits.
  for (const auto& layout : qz::usb::DrpRegisters()) {
    EXPECT_EQ(rig.Hw().DrpRegister(layout.address) & layout.keepMask, InitialDrp(layout.address) & layout.keepMask)
        << "DRP 0x" << std::hex << int(layout.address);
  }
  // One attempt: select, 23 reads, 23 writes, 23 verify reads, release, one lock poll.
  EXPECT_EQ(rig.CountRequests(0xD6, 1, 7), 1u);
  EXPECT_EQ(rig.CountRequests(0xD6, 0, 7), 1u);
  EXPECT_EQ(rig.CountRequests(0xD7, -1, 9), 46u);
  EXPECT_EQ(rig.CountRequests(0xD6, 2, 6), 23u);
  EXPECT_EQ(rig.CountRequests(0xD7, -1, 131), 1u);
  EXPECT_TRUE(rig.Hw().ReadFpgaReg(131) & 1u);
}

TEST(SensorClockDrp, WriteSequenceOnTheWire) {
  FpgaRig rig(100, 22, true);
  ASSERT_EQ(rig.cam->SetSensorClock(kDrpClock), 0);
  std::vector<std::string> lines;
  for (const auto& r : rig.sim->Transcript()) {
    char text[48];
    if (r.bRequest == 0xD6) {
      std::snprintf(text, sizeof(text), "W%u=0x%X", r.wIndex, r.wValue);
    } else {
      std::snprintf(text, sizeof(text), "R%u", r.wIndex);
    }
    lines.push_back(text);
  }
  ASSERT_EQ(lines.size(), 1u + 23 * 4 + 23 * 4 + 23 * 4 + 1 + 1);
  // Select, then the first read: address 0x05 -> 0x0B.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"W7=0x1", "W7=0xB", "W6=0x1", "W6=0x0", "R9"}));
  // The first write, after the 23 reads.
  const size_t write = 1 + 23 * 4;
  EXPECT_EQ(std::vector<std::string>(lines.begin() + write, lines.begin() + write + 4),
            (std::vector<std::string>{"W7=0xB", "W8=0x5096", "W6=0x2", "W6=0x0"}));
  // The last register is 0x1D -> 0x3B; then release and the lock poll.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"W6=0x0", "R9", "W7=0x0", "R131"}));
}

TEST(SensorClockDrp, VerifyFailureRetriesThenLocks) {
  FpgaRig rig(100, 22, true);
  rig.Hw().DropNextDrpWrites(1);  // the first write of the first attempt is lost
  ASSERT_EQ(rig.cam->SetSensorClock(kDrpClock), 0);
  EXPECT_EQ(rig.CountRequests(0xD6, 1, 7), 2u);          // two attempts
  EXPECT_EQ(rig.CountRequests(0xD6, 2, 6), 46u);         // 23 writes each
  EXPECT_EQ(rig.CountRequests(0xD7, -1, 131), 1u);       // lock polled after the good one
  EXPECT_EQ(rig.Hw().DrpRegister(0x05), 0x5096);
  EXPECT_EQ(rig.Hw().DrpRegister(0x19), 0x4062);
}

TEST(SensorClockDrp, NeverLockingPllStillReturnsSuccessAfterTenAttempts) {
  FpgaRig rig(100, 22, true);
  rig.Hw().SetPllLockFails(true);
  EXPECT_EQ(rig.cam->SetSensorClock(kDrpClock), 0);
  EXPECT_EQ(rig.CountRequests(0xD6, 1, 7), 10u);
  EXPECT_EQ(rig.CountRequests(0xD7, -1, 131), 100u);  // 10 fresh reads per attempt
  const auto sleeps = rig.clock.SleepsMs();
  EXPECT_EQ(sleeps.size(), 90u);  // 2 ms between the polls of an attempt
  for (uint64_t s : sleeps) ASSERT_EQ(s, 2u);
}

TEST(SensorClockDrp, Failures) {
  {
    SCOPED_TRACE("a failed DRP read ends it with -1");
    FpgaRig rig(100, 22, true);
    rig.sim->FailNextRequests(1, 0xD7);
    EXPECT_EQ(rig.cam->SetSensorClock(kDrpClock), -1);
    EXPECT_EQ(rig.CountRequests(0xD6, 2, 6), 0u);
  }
  {
    SCOPED_TRACE("a multiplier outside the tables: -6, nothing sent");
    FpgaRig rig(100, 22, true);
    SensorClockSetting clock = {.multiplier = 65, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                .out2Divider = 1, .out3Divider = 1, .out4Divider = 1, .out5Divider = 1};
    EXPECT_EQ(rig.cam->SetSensorClock(clock), -6);
    EXPECT_EQ(rig.CountRequests(0xD6), 0u);
    clock.multiplier = 0;
    EXPECT_EQ(rig.cam->SetSensorClock(clock), -6);
  }
}

// ---- register pair, clock chip and models without a clock ----

TEST(SensorClock, PllRegisterPairOfModels9And108) {
  RecordingUsbCamera nine(9);
  EXPECT_EQ(nine.SetSensorClock({.multiplier = 10, .inputDivider = 2, .out0Divider = 20}), 0);
  EXPECT_EQ(nine.Log(), (std::vector<std::string>{"W17=0x36", "W16=0x3e36", "W17=0x8036"}));
  RecordingUsbCamera first(108);
  EXPECT_EQ(first.SetSensorClock({.multiplier = 1, .inputDivider = 6, .out0Divider = 128}), 0);
  EXPECT_EQ(first.Log(), (std::vector<std::string>{"W7=0x0", "W6=0x3a3f", "W7=0x8000"}));
  // out0Divider is taken as 8 bits; a failed write does not change the result.
  RecordingUsbCamera wide(9);
  wide.FailAlways(0xD6);
  EXPECT_EQ(wide.SetSensorClock({.multiplier = 1, .inputDivider = 8, .out0Divider = 256 + 20}), 0);
  EXPECT_EQ(wide.Requests()[0].value, 54u);
}

// Distinct values, so the clock chip's registers show which fields they take.
constexpr SensorClockSetting kChipClock = {.multiplier = 12, .inputDivider = 1, .out0Divider = 3, .out1Divider = 4,
                                           .out2Divider = 7, .out3Divider = 9, .out4Divider = 9, .out5Divider = 9};

TEST(SensorClock, ClockChipModels) {
  struct Case {
    DeviceModelCode model;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {300, {"D4 v=0x41 i=0x1 in=0 out=[200,7]"}},
      {301, {"D4 v=0x41 i=0x1 in=0 out=[200,7]"}},
      {302, {"D4 v=0x41 i=0x1 in=0 out=[200,7]"}},
      {305, {"D4 v=0x41 i=0x1 in=0 out=[200,7]"}},
      {304, {"D4 v=0x41 i=0x1 in=0 out=[198,3]", "D4 v=0x41 i=0x1 in=0 out=[199,4]",
             "D4 v=0x41 i=0x1 in=0 out=[200,7]"}},
      {8, {}},
      {110, {}},
      {111, {}},
      {306, {}},
  };
  for (const Case& k : cases) {
    RecordingUsbCamera cam(k.model);
    EXPECT_EQ(cam.SetSensorClock(kChipClock), 0) << k.model;
    EXPECT_EQ(cam.Log(), k.log) << k.model;
  }
  RecordingUsbCamera failing(304);
  failing.FailNext(0xD4);
  EXPECT_EQ(failing.SetSensorClock(kChipClock), -13);
  EXPECT_EQ(failing.RequestCount(), 1u);
}

TEST(SensorClock, ClockChipOnTheSimulatedCamera) {
  FpgaRig rig(304, 5);
  ASSERT_EQ(rig.cam->SetSensorClock(kChipClock), 0);
  EXPECT_EQ(rig.Hw().ClockChipRegister(0xC6), 3);
  EXPECT_EQ(rig.Hw().ClockChipRegister(0xC7), 4);
  EXPECT_EQ(rig.Hw().ClockChipRegister(0xC8), 7);
}

}  // namespace
